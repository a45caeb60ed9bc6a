#pragma once

// The list of every enabled light on an active game object, and the per-camera light culling that
// turns it into the camera's active lights, the per-renderer candidate lists and the light scissor
// rectangles. The manager lives from the render settings' class initialisation to its clean-up.
// Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Rendering/ActiveLights.h"

#include <cstdint>
#include <vector>

class Light;
class GfxDevice;
struct LightWorkspace;
class CullResults;
struct CullingParameters;

class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Unlinks the light when it is linked, then appends it at the tail.
    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // The lights of the type whose culling mask has bit layer, in list order; a layer outside
    // 0..31 matches none.
    void GetLights(int type, int layer, std::vector<Light*>& out) const;
    // Walks the list in order: first light, or null; the one after, or null at the tail.
    Light* First() const;
    Light* Next(const Light& light) const;
    int Count() const { return m_Count; }
    // The culling's and the forward lights' working storage (LightWorkspace.h).
    LightWorkspace& GetWorkspace() { return *m_Workspace; }

private:
    friend void CleanupLightManager();
    Light* m_Head; // first light (null when empty)
    Light* m_Tail;
    int m_Count;
    LightWorkspace* m_Workspace;
};

void InitializeLightManager();
// Every light still linked gets an empty link, then the manager is freed.
void CleanupLightManager();
LightManager& GetLightManager();
LightManager* GetLightManagerPtr();

// The camera's active lights from the manager's list.
void CullLights(const CullingParameters& params, ActiveLights& out);

// The screen rectangle (viewport units) of a spot or point light; false when nothing of its
// volume is left in front of the near plane.
bool CalculateLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& outRect);

// Appends, ascending, the indices of the active lights that reach one renderer.
void ComputeRendererLightIndices(const ActiveLights& lights, const AABB& worldAABB, const AABB& localAABB,
                                 const Matrix4x4f& localToWorld, float invScale, int rendererType,
                                 uint32_t layerMask, bool usesBakedLighting, bool dualLightmaps,
                                 DynamicArray<uint32_t>& out);

// The light's rectangle in pixels of the viewport (plus its origin unless the flag is set),
// rounded, flipped for the device, as the device's scissor.
void SetLightScissorRect(const Rectf& rect, const Rectf& viewport, bool intoRenderTexture, GfxDevice& device);
// The scissor when enable is 1, else none.
void SetOrDisableScissor(int enable, const RectInt& rect, GfxDevice& device);

// The light step of the scene culling: lights, per-renderer light lists, shadowed lights.
void SetupLightsAndShadows(const CullingParameters& params, CullResults& results);
