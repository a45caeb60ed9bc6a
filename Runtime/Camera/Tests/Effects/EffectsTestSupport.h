#pragma once

// The camera-effect tests (shadows, skybox, image filters): the lighting tests' environment over
// the recording device with a camera at the origin looking down +z (60 degrees, near 0.3, far
// 1000, 640 x 480 window), quality values the test sets, renderers made as scene nodes of a
// culling-parameter record the test owns, and shader texts with and without caster passes.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Rendering/RendererScene.h"

#include <vector>

struct EffectsQuality
{
    int shadows = 2;
    int projection = 1;
    int cascades = 1;
    int resolution = 3;
    float distance = 50.0f;
};
EffectsQuality& Quality();

// A shader whose only pass casts shadows (its pass writes the colour property).
extern const char kCasterShaderBody[];
// A shader without any caster pass.
extern const char kNoCasterShaderBody[];

class EffectsTest : public LightingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // A test renderer at the position with half-size extents, with the materials, entered as a
    // node of the dynamic source.
    RendererTestClasses::ClothRenderer* AddCaster(const Vector3f& position, const std::vector<Material*>& materials,
                                                  float halfSize = 0.5f, int layer = 0);
    // Culling parameters whose dynamic source holds the added nodes.
    CullingParameters& Parameters();
    ShadowCullData MakeCullData();

    Camera* camera = nullptr;
    Shader* casterShader = nullptr;
    Material* casterMaterial = nullptr;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CullingParameters parameters;
    GraphicsCaps savedCaps;
};
