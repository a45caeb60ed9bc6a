// The hill of the terrain test bundle in a perspective view on the ES 2.0 and ES 3.0 devices:
// a terrain renderer selects, balances and queues its patches for the camera, and the camera's
// own render (culling of the intermediate renderers, the forward loop with one directional light)
// draws them, near patches with the two splat passes of six layers, far ones with the base map.
// Each frame matches its golden per device.

#include "Runtime/Terrain/Tests/Pixels/TerrainPixelFixture.h"

#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <set>

void RegisterCameraClasses();

namespace TerrainHillDetail
{
const bool s_HillClasses = (RegisterCameraClasses(), RegisterLightingClasses(), RegisterForwardRenderLoop(), true);
const int kHillTarget = 160;
const int kHillWidth = 160, kHillHeight = 120;
const int kHillAlphaResolution = 32;

// Two tints of one hue per layer, in 2 x 2 texel checks: the tiling shows on screen.
const ColorRGBA32 kHillLayerColors[6][2] = {
    {{70, 170, 50, 255}, {50, 130, 35, 255}},    {{180, 90, 40, 255}, {140, 65, 30, 255}},
    {{140, 140, 145, 255}, {100, 100, 105, 255}}, {{230, 210, 70, 255}, {190, 170, 50, 255}},
    {{50, 90, 210, 255}, {35, 65, 160, 255}},     {{240, 240, 245, 255}, {200, 200, 210, 255}},
};
} // namespace TerrainHillDetail
using namespace TerrainHillDetail;

struct TerrainHillCase
{
    const char* golden;
    float basemapDistance;
    int materialsPerPatch; // 2 for the splat passes of six layers, 1 for the base map
};

class TerrainHillPixelTest : public TerrainPixelTest
{
protected:
    void TearDown() override
    {
        TerrainPixelTest::TearDown();
        if (hill)
            if (Object* o = InstanceIDToObjectNoLock(hill))
                DeleteObjectLocked(o);
    }

    // The bundle's "Hills" (257 x 257 samples, 256 x 20 x 256), as the player loads assets.
    TerrainData* LoadHill()
    {
        const std::string file = "terrain-pixels-sharedassets0.assets";
        GetPersistentManager().SetPathRemap(file, std::string(VOREL_TERRAIN_TEST_DATA) + "/terrain/Data/sharedassets0.assets");
        TerrainData* data = dynamic_cast<TerrainData*>(
            InstanceIDToObjectOrLoad(GetPersistentManager().InstanceIDFromPathAndLocalID(file, 1)));
        if (data)
            hill = data->GetInstanceID();
        return data;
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
    // Six layers of 4-unit checks; the weights run from layer 0 to layer 5 and back along the
    // terrain's diagonal from (0, max) to (max, 0), two neighbouring layers blended at every point.
    // The 32 x 32 base map (8 units a texel) averages the checks away.
    void AddSplats(TerrainData& data)
    {
        SplatDatabase& s = data.GetSplatDatabase();
        s.SetAlphamapResolution(kHillAlphaResolution);
        s.SetBaseMapResolution(32);
        std::vector<SplatPrototype> layers(6);
        for (int i = 0; i < 6; ++i)
        {
            layers[i].texture = PPtr<Texture2D>(Checker(kHillLayerColors[i]));
            layers[i].tileSize = Vector2f(16, 16);
        }
        s.SetSplatPrototypes(layers);
        for (const PPtr<Texture2D>& map : s.GetAlphaTextures())
            objects.push_back(map.GetInstanceID());
        std::vector<float> weights(size_t(kHillAlphaResolution) * kHillAlphaResolution * 6, 0.0f);
        for (int y = 0; y < kHillAlphaResolution; ++y)
            for (int x = 0; x < kHillAlphaResolution; ++x)
            {
                const float phase = std::fabs(std::fmod(float(x - y + kHillAlphaResolution), 16.0f) - 8.0f) / 8.0f;
                const float t = 5.0f * (1.0f - phase);
                const int lo = std::min(int(t), 4);
                float* w = &weights[(size_t(y) * kHillAlphaResolution + x) * 6];
                w[lo] = 1.0f - (t - float(lo));
                w[lo + 1] = t - float(lo);
            }
        s.SetAlphamaps(0, 0, kHillAlphaResolution, kHillAlphaResolution, weights.data());
        s.RecalculateBasemapIfDirty();
    }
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
    // The camera low over the hill's south-western foot, looking up at its top: the patches around
    // it split finer than the far ones.
    void PlaceCamera()
    {
        camera->SetFarClipPlane(1000);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(1, 0, 1, 1));
        Transform& t = *camera->GetTransformPtr();
        const Vector3f eye(40, 6, 40), target(128, 10, 128);
        t.SetPosition(eye);
        Quaternionf q;
        ASSERT_TRUE(LookRotationToQuaternion(target - eye, Vector3f(0, 1, 0), q));
        t.SetRotation(q);
    }

    int hill = 0;
};

TEST_P(TerrainHillPixelTest, ThePerspectiveViewMatchesItsGoldenWithSplatsAndWithTheBaseMap)
{
    if (!Start(kHillTarget, kHillWidth, kHillHeight))
        GTEST_SKIP() << "no GL ES context";
    TerrainData* data = LoadHill();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetHeightmap().GetWidth(), 257);
    AddSplats(*data);
    AddLight();
    PlaceCamera();
    TerrainRenderer* renderer = MakeRenderer(*data, Vector3f(0, 0, 0));

    const TerrainHillCase cases[] = {{"TerrainHill-Splat", 1000.0f, 2}, {"TerrainHill-Basemap", 0.0f, 1}};
    std::vector<std::vector<uint8_t>> pictures;
    for (const TerrainHillCase& c : cases)
    {
        SCOPED_TRACE(c.golden);
        renderer->SelectLOD(*camera, 0, 5, c.basemapDistance);
        renderer->FixNeighborLevels();
        const std::vector<const TerrainNode*> drawn = Drawn(*renderer);
        std::set<int> levels;
        for (const TerrainNode* node : drawn)
            levels.insert(node->level);
        // A perspective view: near patches finer than far ones.
        EXPECT_GE(levels.size(), 2u);
        renderer->Render(camera, 0, false, nullptr);
        IntermediateRendererList& list = camera->GetIntermediateRenderers();
        ASSERT_EQ(list.GetCount(), drawn.size() * size_t(c.materialsPerPatch));
        std::set<std::string> shaders;
        for (size_t i = 0; i < list.GetCount(); ++i)
            shaders.insert(list.GetNodes()[i].renderer->GetMaterial(0).Get()->GetShader()->GetName());
        if (c.materialsPerPatch == 2)
            EXPECT_EQ(shaders, (std::set<std::string>{"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
                                                       "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass"}));
        else
            EXPECT_EQ(shaders, std::set<std::string>{"Diffuse"});

        m_Device->ResetFrameStats();
        const int queued = int(list.GetCount());
        camera->StandaloneRender(RenderManager::kPassRenderFlags, nullptr, "");
        // The camera culls the patches behind it away and draws the others once each.
        const int draws = m_Device->GetFrameStats().counters.drawCalls;
        EXPECT_GT(draws, 0);
        EXPECT_LE(draws, queued);
        EXPECT_EQ(list.GetCount(), 0u) << "the camera's render clears its list";
        EXPECT_EQ(QuadTreeNodeRenderer::GetLiveBlockCount(), 0u);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        const std::vector<uint8_t> picture = ReadPixelsTopDown(0, 0, kHillWidth, kHillHeight);
        int clear = 0;
        for (size_t p = 0; p < picture.size(); p += 4)
            clear += picture[p] == 255 && picture[p + 1] == 0 && picture[p + 2] == 255;
        // The sky above the horizon is the clear; the terrain covers the lower part.
        EXPECT_GT(clear, 0);
        EXPECT_LT(clear, kHillWidth * kHillHeight / 2);
        EXPECT_TRUE(MatchesGolden(std::string(c.golden) + (GetParam() == 3 ? "-es3" : "-es2"), kHillWidth, kHillHeight, picture));
        pictures.push_back(picture);
    }
    // The layers' checks show near the camera with the splat passes; the base map averages them.
    EXPECT_GT(CompareRGBA8(pictures[0], pictures[1], nullptr), 40);
}

INSTANTIATE_TEST_SUITE_P(Levels, TerrainHillPixelTest, ::testing::Values(2, 3));
