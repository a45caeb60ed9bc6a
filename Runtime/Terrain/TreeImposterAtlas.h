#pragma once

// The picture atlas of a terrain's distant trees: one render texture 256 pixels high holding one
// column per tree prototype, each column the prototype's mesh seen from the current camera's pitch
// and yaw through a hidden orthographic camera. Made by the tree renderer for its database (the
// column layout is fixed then: changed prototypes flush the renderers and bring a new atlas);
// UpdateImposters re-renders every column after a turn of a tenth of a degree, and the renderer
// reads the imposter camera's basis and the pitch factors for the billboard shader. An atlas that
// cannot be made (no render textures, no prototypes of any height, too many prototypes for the
// width limit) is unsupported: it holds no camera and no texture and must not be asked to render.
// Main thread only.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

#include <vector>

class Camera;
class GameObject;
class RenderTexture;
class TreeDatabase;

class TreeImposterAtlas
{
public:
    enum
    {
        kTextureHeight = 256,
        kMaxTextureWidth = 2048,
        kTextureHideFlags = 4,
        kCameraHideFlags = 13
    };

    // The columns of a set of prototypes: the texture width and one rectangle per prototype.
    struct Layout
    {
        int width = 0;
        std::vector<Rectf> rectangles;
    };
    // The layout of prototypes of the given aspect ratios (width / height). False, with the
    // layout empty, when there is nothing to lay out or a column would be narrower than two
    // pixels inside the width limit (its inner width would turn negative).
    static bool ComputeLayout(const std::vector<float>& aspectRatios, Layout& layout);

    explicit TreeImposterAtlas(TreeDatabase& database);
    // Destroys the camera's game object and the render texture at once.
    ~TreeImposterAtlas();
    TreeImposterAtlas(const TreeImposterAtlas&) = delete;
    TreeImposterAtlas& operator=(const TreeImposterAtlas&) = delete;

    // Re-renders every column when the camera's pitch or yaw turned by 0.1 degree or more since
    // the last render, on the first call and after the texture lost its device storage. The
    // render state (target, viewport, matrices, current camera) is put back afterwards.
    void UpdateImposters(Camera& camera);
    // Draws one prototype into its column; a record without imposter materials or mesh draws nothing.
    void RenderImposter(const Rectf& rectangle, int prototypeIndex);
    // The billboard shader's pitch factors from the last rendered pitch: a = 1 - cos(pitch),
    // b = a smooth step from 40 to 90 degrees of |pitch|, at least 0.1.
    void GetPitchFactors(float& a, float& b) const;

    bool IsSupported() const { return m_Supported; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetRectangles() const { return m_Rectangles; }
    const Matrix4x4f& GetCameraToWorldMatrix() const { return m_CameraToWorld; }
    float GetLastPitch() const { return m_LastPitch; }
    float GetLastYaw() const { return m_LastYaw; }
    // Number of UpdateImposters calls that rendered.
    int GetRenderCount() const { return m_RenderCount; }

private:
    TreeDatabase* m_Database;
    std::vector<Rectf> m_Rectangles;
    Camera* m_Camera = nullptr;
    GameObject* m_CameraObject = nullptr;
    RenderTexture* m_Texture = nullptr;
    bool m_Supported = false;
    float m_LastPitch;
    float m_LastYaw;
    Matrix4x4f m_CameraToWorld;
    int m_RenderCount = 0;
};
