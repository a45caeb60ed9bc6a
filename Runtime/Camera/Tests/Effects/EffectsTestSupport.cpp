#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"

namespace EffectsTestDetail
{
const bool s_Registered = (RegisterCameraClasses(), RegisterSkyboxClass(), true);
EffectsQuality g_Quality;
int Shadows() { return g_Quality.shadows; }
int Projection() { return g_Quality.projection; }
int Cascades() { return g_Quality.cascades; }
int Resolution() { return g_Quality.resolution; }
float Distance() { return g_Quality.distance; }
} // namespace EffectsTestDetail

using namespace EffectsTestDetail;

EffectsQuality& Quality()
{
    return g_Quality;
}

const char kCasterShaderBody[] =
    "Properties { _Color (\"c\", Color) = (1,1,1,1) }\n"
    "SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" }\n"
    "  Program \"vp\" { SubProgram \"gles \" { Vector 0 [_Color] \"!!GLES\" } } } }";
const char kNoCasterShaderBody[] = "SubShader { Pass { } }";

void EffectsTest::SetUp()
{
    LightingTest::SetUp();
    savedCaps = GetGraphicsCaps();
    g_Quality = EffectsQuality();
    LightingServices& services = GetLightingServices();
    services.GetShadows = &Shadows;
    services.GetShadowProjection = &Projection;
    services.GetShadowCascades = &Cascades;
    services.GetShadowResolution = &Resolution;
    services.GetShadowDistance = &Distance;
    MaterialsTestDevice().CreateBackBuffer(640, 480);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 640, 480)));
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    gameObjects.push_back(eye->GetInstanceID());
    camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    GetRenderManager().SetCurrentCamera(camera);
    casterShader = MakeShader(ShaderText("Test/Caster", kCasterShaderBody));
    casterMaterial = MakeMaterial(casterShader);
    nodes.clear();
    bounds.clear();
    parameters = CullingParameters();
}

void EffectsTest::TearDown()
{
    GetRenderManager().SetCurrentCamera(nullptr);
    GetLightingServices() = LightingServices();
    GetGraphicsCaps() = savedCaps;
    LightingTest::TearDown();
}

RendererTestClasses::ClothRenderer* EffectsTest::AddCaster(const Vector3f& position,
                                                           const std::vector<Material*>& materials, float halfSize,
                                                           int layer)
{
    RendererTestClasses::ClothRenderer* renderer = MakeTestRenderer("Caster");
    renderer->GetGameObject().QueryComponent<Transform>()->SetPosition(position);
    renderer->localBounds = AABB(Vector3f(0, 0, 0), Vector3f(halfSize, halfSize, halfSize));
    renderer->SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
    renderer->UpdateTransformInfo();
    renderer->ClearDirtyFlags();
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    nodes.push_back(node);
    bounds.push_back(renderer->GetWorldAABBCached());
    return renderer;
}

CullingParameters& EffectsTest::Parameters()
{
    parameters.sources[kDynamicRenderers].nodes = nodes.data();
    parameters.sources[kDynamicRenderers].bounds = bounds.data();
    parameters.sources[kDynamicRenderers].count = int(nodes.size());
    return parameters;
}

ShadowCullData EffectsTest::MakeCullData()
{
    camera->FillCullingParameters(Parameters());
    Parameters();
    ShadowCullData data;
    SetupShadowCullData(*camera, camera->GetPosition(), nullptr, 0, false, &parameters, data);
    return data;
}
