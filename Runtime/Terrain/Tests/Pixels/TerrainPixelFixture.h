#pragma once

// The quad-tree renderer's pixel tests: Mesa's ES 2.0 device (parameter 2) or ES 3.0 device
// (parameter 3) on a square back buffer with a smaller window rectangle in its lower left corner,
// a script mapper holding the built-in Diffuse shader and the two splat shaders, a camera game
// object clearing to magenta, six splat layers, one directional light, the camera's own render
// (culling and the forward loop), and every object a test makes destroyed at tear-down (the
// camera's intermediate list first, then the terrain renderers).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

void RegisterCameraClasses();

namespace TerrainPixelDetail
{
inline bool RegisterPixelTestClasses()
{
    RegisterCameraClasses();
    RegisterLightingClasses();
    RegisterForwardRenderLoop();
    return true;
}
const bool s_PixelTestClasses = RegisterPixelTestClasses();
const int kTerrainAlphaResolution = 32;

// Two tints of one hue per layer, in 2 x 2 texel checks: the tiling shows on screen.
const ColorRGBA32 kTerrainLayerColors[6][2] = {
    {{70, 170, 50, 255}, {50, 130, 35, 255}},    {{180, 90, 40, 255}, {140, 65, 30, 255}},
    {{140, 140, 145, 255}, {100, 100, 105, 255}}, {{230, 210, 70, 255}, {190, 170, 50, 255}},
    {{50, 90, 210, 255}, {35, 65, 160, 255}},     {{240, 240, 245, 255}, {200, 200, 210, 255}},
};
} // namespace TerrainPixelDetail

class TerrainPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        Shader::UnloadDefaultShader();
        savedCaps = GetGraphicsCaps();
        savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
        savedWindow = GetRenderManager().GetWindowRect();
    }
    void TearDown() override
    {
        if (camera)
            camera->GetIntermediateRenderers().Clear();
        renderers.clear();
        for (int id : objects)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DestroyObjectImmediate(o, false);
        objects.clear();
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
        if (mapper)
            DestroyObjectImmediate(mapper, false);
        Shader::UnloadDefaultShader();
        GetRenderManager().SetWindowRect(savedWindow);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = savedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    // The device of the parameter's level on a size x size back buffer, the window rectangle
    // width x height, the three shaders and a perspective camera (field of view 60, near 0.3, far
    // 5000) clearing to magenta.
    bool Start(int size, int width, int height)
    {
        if (GetParam() == 3 ? !StartDevice30(size) : !StartDevice(size))
            return false;
        windowWidth = width;
        windowHeight = height;
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
        mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
        LoadShader("Game/Data/Builtin/Diffuse.shader", "Diffuse");
        LoadShader("Game/Data/Builtin/TerrainSplatAddPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
        LoadShader("Game/Data/Builtin/TerrainSplatFirstPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
        GameObject* go = CreateGameObjectWithComponents("Terrain Camera", {"Transform", "Camera"});
        objects.push_back(go->GetInstanceID());
        camera = static_cast<Camera*>(go->QueryComponentExactClass(ClassID::Camera));
        camera->SetFieldOfView(60);
        camera->SetNearClipPlane(0.3f);
        camera->SetFarClipPlane(5000);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(1, 0, 1, 1));
        return true;
    }
    void PlaceCamera(const Vector3f& eye, const Vector3f& forward, const Vector3f& up)
    {
        Transform& t = *camera->GetTransformPtr();
        t.SetPosition(eye);
        Quaternionf q;
        ASSERT_TRUE(LookRotationToQuaternion(forward, up, q));
        t.SetRotation(q);
    }
    // The camera's render of what the terrain renderers queued, read back from the window
    // rectangle (top-down rows).
    std::vector<uint8_t> RenderFrame()
    {
        camera->StandaloneRender(RenderManager::kPassRenderFlags, nullptr, "");
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, windowWidth, windowHeight);
    }
    static int CountMagenta(const std::vector<uint8_t>& picture)
    {
        int count = 0;
        for (size_t p = 0; p + 3 < picture.size(); p += 4)
            count += picture[p] == 255 && picture[p + 1] == 0 && picture[p + 2] == 255;
        return count;
    }

    Texture2D* Checker(const ColorRGBA32 (&tints)[2])
    {
        Texture2D* texture = Keep(NewTexture2DObject(0));
        texture->Resize(8, 8, kTexFormatRGBA32, true);
        std::vector<ColorRGBA32> pixels(64);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                pixels[size_t(y * 8 + x)] = tints[((x >> 1) + (y >> 1)) & 1];
        texture->SetPixels32(0, pixels.data(), pixels.size());
        texture->Apply(true, false);
        return texture;
    }
    // Six layers of checks (tiles of 16 terrain units); the weights run from layer 0 to layer 5
    // and back along the terrain's diagonal from (0, max) to (max, 0), two neighbouring layers
    // blended at every point. The base map has 32 x 32 texels.
    void AddSplats(TerrainData& data)
    {
        using namespace TerrainPixelDetail;
        SplatDatabase& s = data.GetSplatDatabase();
        s.SetAlphamapResolution(kTerrainAlphaResolution);
        s.SetBaseMapResolution(32);
        std::vector<SplatPrototype> layers(6);
        for (int i = 0; i < 6; ++i)
        {
            layers[i].texture = PPtr<Texture2D>(Checker(kTerrainLayerColors[i]));
            layers[i].tileSize = Vector2f(16, 16);
        }
        s.SetSplatPrototypes(layers);
        for (const PPtr<Texture2D>& map : s.GetAlphaTextures())
            objects.push_back(map.GetInstanceID());
        std::vector<float> weights(size_t(kTerrainAlphaResolution) * kTerrainAlphaResolution * 6, 0.0f);
        for (int y = 0; y < kTerrainAlphaResolution; ++y)
            for (int x = 0; x < kTerrainAlphaResolution; ++x)
            {
                const float phase = std::fabs(std::fmod(float(x - y + kTerrainAlphaResolution), 16.0f) - 8.0f) / 8.0f;
                const float t = 5.0f * (1.0f - phase);
                const int lo = std::min(int(t), 4);
                float* w = &weights[(size_t(y) * kTerrainAlphaResolution + x) * 6];
                w[lo] = 1.0f - (t - float(lo));
                w[lo + 1] = t - float(lo);
            }
        s.SetAlphamaps(0, 0, kTerrainAlphaResolution, kTerrainAlphaResolution, weights.data());
        s.RecalculateBasemapIfDirty();
    }
    // One directional light, warm white at intensity 0.8, shining down and along +x.
    void AddLight()
    {
        GameObject* go = CreateGameObjectWithComponents("Sun", {"Transform", "Light"});
        objects.push_back(go->GetInstanceID());
        Light* light = static_cast<Light*>(go->QueryComponentExactClass(ClassID::Light));
        light->SetType(kLightTypeDirectional);
        light->SetColor(ColorRGBA(1.0f, 0.95f, 0.85f, 1.0f));
        light->SetIntensity(0.8f);
        Quaternionf q;
        ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0.7f, -0.5f, -0.2f), Vector3f(0, 1, 0), q));
        go->QueryComponent<Transform>()->SetRotation(q);
    }

    template<class T>
    T* Keep(T* object)
    {
        objects.push_back(object->GetInstanceID());
        return object;
    }
    static std::string SourceFile(const char* relative)
    {
        std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void LoadShader(const char* file, const char* name)
    {
        Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault)));
        shader->SetScript(SourceFile(file));
        mapper->AddShader(shader, name);
    }
    TerrainRenderer* MakeRenderer(const TerrainData& data, const Vector3f& position)
    {
        renderers.emplace_back(new TerrainRenderer(data.GetInstanceID(), position, -1));
        return renderers.back().get();
    }
    // The drawn nodes of a renderer, finest first.
    static std::vector<const TerrainNode*> Drawn(TerrainRenderer& renderer)
    {
        std::vector<const TerrainNode*> drawn;
        for (const TerrainNode& node : renderer.GetNodes())
            if (node.state == kNodeDrawn)
                drawn.push_back(&node);
        return drawn;
    }

    GraphicsCaps savedCaps;
    Object* savedMapper = nullptr;
    ScriptMapper* mapper = nullptr;
    Rectf savedWindow;
    Camera* camera = nullptr;
    int windowWidth = 0, windowHeight = 0;
    std::vector<std::unique_ptr<TerrainRenderer>> renderers;
    std::vector<int> objects;
};
