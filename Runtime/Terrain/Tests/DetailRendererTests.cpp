// The per-camera detail renderer: the patch window, the caches and their eviction, the billboard
// mode on a device without its shader, wave phases, the queued renderers' parameters, dirty
// reloads, shader fallbacks and bad sizes and distances.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tests/DetailTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DetailRendererTestsDetail
{
const ColorRGBA32 kBladeGreen{30, 200, 40, 255};
const char kMissingDetailShaders[] =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics "
    "settings.";

std::set<int> Keys(const DetailRenderer::PatchMap& cache)
{
    std::set<int> keys;
    for (const auto& item : cache)
        keys.insert(item.first);
    return keys;
}

// The keys of the window cx - r .. cx + r, cz - r .. cz + r clamped to the grid.
std::set<int> WindowKeys(int P, int cx, int cz, int r)
{
    std::set<int> keys;
    for (int z = std::max(0, cz - r); z <= std::min(P - 1, cz + r); ++z)
        for (int x = std::max(0, cx - r); x <= std::min(P - 1, cx + r); ++x)
            keys.insert(P * z + x);
    return keys;
}
} // namespace DetailRendererTestsDetail

using DetailRendererTestsDetail::kBladeGreen;
using DetailRendererTestsDetail::kMissingDetailShaders;
using DetailRendererTestsDetail::Keys;
using DetailRendererTestsDetail::WindowKeys;

class DetailRendererTest : public DetailTest
{
protected:
    void SetUp() override
    {
        DetailTest::SetUp();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 160, 120));
    }
    void TearDown() override
    {
        for (Camera* camera : cameras)
            camera->GetIntermediateRenderers().Clear();
        renderers.clear();
        SetIsWorldPlaying(true);
        DetailTest::TearDown();
    }
    // A flat 256 x 256 terrain of 16 x 16 patches of 8 x 8 cells, grass of the mode everywhere.
    TerrainData* MakeMeadow(int mode = 2, int count = 1)
    {
        TerrainData* data = MakeDetailTerrain(16, 8, Vector3f(256, 20, 256));
        data->GetDetailDatabase().SetDetailPrototypes({Grass(MakeSolidTexture(4, 4, kBladeGreen), mode)});
        FillLayer(*data, 0, count);
        return data;
    }
    DetailRenderer& MakeRenderer(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0), int lightmap = -1)
    {
        renderers.emplace_back(new DetailRenderer(data->GetInstanceID(), position, lightmap));
        return *renderers.back();
    }
    Camera* Cam(const Vector3f& position, const Vector3f& lookAt)
    {
        cameras.push_back(MakeCamera("Detail Camera", position, lookAt));
        return cameras.back();
    }

    // A meadow with the detail shaders (kept in meadow), drawn once from a camera (the last of
    // cameras) at position looking at lookAt within the given detail distance.
    DetailRenderer& DrawMeadow(const Vector3f& position, const Vector3f& lookAt, float distance)
    {
        AddDetailShaders();
        meadow = MakeMeadow();
        DetailRenderer& r = MakeRenderer(meadow);
        r.Render(*Cam(position, lookAt), distance, 0, 1);
        return r;
    }

    std::vector<std::unique_ptr<DetailRenderer>> renderers;
    std::vector<Camera*> cameras;
    TerrainData* meadow = nullptr;
};

// The renderer's cases as one table.
TEST_F(DetailRendererTest, WindowCachesModesPhasesAndQueuedParameters)
{
    struct Row
    {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"a camera at the centre with the terrain's width as distance visits every patch",
         [&] {
             DetailRenderer& r = DrawMeadow(Vector3f(128, 5, 128), Vector3f(128, 5, 200), 256);
             EXPECT_EQ(r.GetCache(2).size(), 256u);
             EXPECT_EQ(r.GetCache(1).size(), 256u) << "every mode's entry, empty for modes without layers";
             for (const auto& item : r.GetCache(1))
                 EXPECT_TRUE(item.second.empty && item.second.mesh == nullptr);
         }},
        {"a tiny distance keeps the 5 x 5 window around the camera's patch, fewer at the border",
         [&] {
             DetailRenderer& r = DrawMeadow(Vector3f(128, 5, 128), Vector3f(128, 5, 200), 0.01f);
             Camera* camera = cameras.back();
             EXPECT_EQ(Keys(r.GetCache(2)), WindowKeys(16, 8, 8, 2));
             camera->GetTransformPtr()->SetPosition(Vector3f(1, 5, 255));
             r.Render(*camera, 0.01f, 0, 1);
             EXPECT_EQ(Keys(r.GetCache(2)), WindowKeys(16, 0, 16, 2));
             EXPECT_EQ(r.GetCache(2).size(), 6u);
         }},
        {"a patch leaving the window loses its mesh in the same draw; coming back rebuilds the same",
         [&] {
             DetailRenderer& r = DrawMeadow(Vector3f(24, 5, 24), Vector3f(24, 5, 100), 0.01f);
             Camera* camera = cameras.back();
             ASSERT_EQ(r.GetCache(2).count(0), 1u);
             Mesh* mesh = r.GetCache(2).at(0).mesh;
             ASSERT_NE(mesh, nullptr);
             const int id = mesh->GetInstanceID();
             std::vector<Vector3f> before(mesh->GetVertexCount());
             mesh->CopyVertexPositions(before.data());
             camera->GetTransformPtr()->SetPosition(Vector3f(200, 5, 200));
             r.Render(*camera, 0.01f, 0, 1);
             EXPECT_EQ(r.GetCache(2).count(0), 0u);
             EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);
             camera->GetTransformPtr()->SetPosition(Vector3f(24, 5, 24));
             r.Render(*camera, 0.01f, 0, 1);
             ASSERT_NE(r.GetCache(2).at(0).mesh, nullptr);
             std::vector<Vector3f> after(r.GetCache(2).at(0).mesh->GetVertexCount());
             r.GetCache(2).at(0).mesh->CopyVertexPositions(after.data());
             EXPECT_EQ(after, before);
         }},
        {"the phase advances by strength x delta x 0.05 while playing, never otherwise",
         [&] {
             AddDetailShaders();
             TerrainData* data = MakeMeadow();
             data->GetDetailDatabase().SetWavingGrassStrength(2);
             DetailRenderer& a = MakeRenderer(data);
             DetailRenderer& b = MakeRenderer(data);
             Camera* camera = Cam(Vector3f(128, 5, 128), Vector3f(128, 5, 200));
             time->SetCaptureFramerate(10);
             time->Update();
             time->Update();
             const float delta = time->GetDeltaTime();
             ASSERT_GT(delta, 0.0f);
             a.Render(*camera, 10, 0, 1);
             a.Render(*camera, 10, 0, 1);
             b.Render(*camera, 10, 0, 1);
             EXPECT_FLOAT_EQ(a.GetWavePhase(), 2 * 2 * delta * 0.05f);
             EXPECT_FLOAT_EQ(b.GetWavePhase(), 2 * delta * 0.05f);
             SetIsWorldPlaying(false);
             a.Render(*camera, 10, 0, 1);
             EXPECT_FLOAT_EQ(a.GetWavePhase(), 2 * 2 * delta * 0.05f);
             EXPECT_EQ(a.GetDrawCounter(), 3);
             SetIsWorldPlaying(true);
             time->SetCaptureFramerate(0);
         }},
        {"every queued renderer carries the waving block, the lightmap index and the shadow flags",
         [&] {
             AddDetailShaders();
             TerrainData* data = MakeMeadow();
             DetailDatabase& d = data->GetDetailDatabase();
             d.SetWavingGrassSpeed(0.5f);
             d.SetWavingGrassAmount(0.25f);
             d.SetWavingGrassTint(ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f));
             SetIsWorldPlaying(false);
             const Vector3f position(10, 2, 30);
             DetailRenderer& r = MakeRenderer(data, position, 7);
             Camera* camera = Cam(Vector3f(138, 12, 100), Vector3f(138, 2, 200));
             const float dist = 40;
             r.Render(*camera, dist, 5, 1);
             const IntermediateRendererList& list = camera->GetIntermediateRenderers();
             ASSERT_GT(list.GetCount(), 0u);
             size_t visible = 0;
             for (const auto& item : r.GetCache(2))
                 visible += item.second.visible;
             EXPECT_EQ(list.GetCount(), visible);
             EXPECT_LT(visible, r.GetCache(2).size()) << "distance and frustum cull some patches";
             const Vector3f offset = Vector3f(138, 12, 100) - position;
             for (size_t i = 0; i < list.GetCount(); ++i)
             {
                 auto* renderer = static_cast<MeshIntermediateRenderer*>(list.GetNodes()[i].renderer);
                 EXPECT_EQ(renderer->GetMaterial(0).Get(), r.GetMaterial(2));
                 EXPECT_FALSE(renderer->GetCastShadows());
                 EXPECT_TRUE(renderer->GetReceiveShadows());
                 EXPECT_EQ(renderer->GetLightmapIndex(), 7);
                 EXPECT_EQ(renderer->GetLayer(), 5);
                 EXPECT_EQ(renderer->GetWorldMatrix().GetPosition(), position);
                 const MaterialPropertyBlock* block = renderer->GetPropertyBlockPtr();
                 ASSERT_NE(block, nullptr);
                 EXPECT_NE(renderer->GetPropertiesHash(), 0u);
                 EXPECT_FLOAT_EQ(*block->GetFloat(FastPropertyName("_maxDistanceSqr").index), dist * dist);
                 const float* cameraPosition = block->GetVector(FastPropertyName("_CameraPosition").index);
                 ASSERT_NE(cameraPosition, nullptr);
                 EXPECT_FLOAT_EQ(cameraPosition[0], offset.x);
                 EXPECT_FLOAT_EQ(cameraPosition[1], offset.y);
                 EXPECT_FLOAT_EQ(cameraPosition[2], offset.z);
                 EXPECT_FLOAT_EQ(cameraPosition[3], 1 / (dist * dist));
                 const float* wave = block->GetVector(FastPropertyName("_WaveAndDistance").index);
                 ASSERT_NE(wave, nullptr);
                 EXPECT_FLOAT_EQ(wave[0], 0);
                 EXPECT_FLOAT_EQ(wave[1], 0.5f * 0.4f);
                 EXPECT_FLOAT_EQ(wave[2], 0.25f * 6);
                 EXPECT_FLOAT_EQ(wave[3], dist * dist);
                 float tint[4];
                 ASSERT_TRUE(block->GetColor(FastPropertyName("_WavingTint").index, tint));
                 EXPECT_NEAR(tint[1], 0.4f, 1e-5f);
                 // A camera looking north and down, without roll: right is +x, up is its own up.
                 const float* right = block->GetVector(FastPropertyName("_CameraRight").index);
                 const float* up = block->GetVector(FastPropertyName("_CameraUp").index);
                 ASSERT_TRUE(right && up);
                 const Vector3f cameraUp = camera->GetTransformPtr()->TransformDirection(Vector3f(0, 1, 0));
                 EXPECT_NEAR(right[0], 1, 1e-5f);
                 EXPECT_NEAR(right[3], 0, 1e-6f);
                 EXPECT_NEAR(up[1], cameraUp.y, 1e-5f);
                 EXPECT_NEAR(up[2], cameraUp.z, 1e-5f);
                 EXPECT_GT(up[2], 0.05f) << "tilted with the camera";
             }
         }},
        {"lit meshes get no waving amount",
         [&] {
             AddDetailShaders();
             DetailPrototype fern;
             fern.usePrototypeMesh = 1;
             fern.renderMode = 1;
             fern.prototype = PPtr<GameObject>(MakeMeshPrototypeObject(
                 MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {0, 1, 2}), 1));
             TerrainData* data = MakeDetailTerrain(16, 8, Vector3f(256, 20, 256));
             data->GetDetailDatabase().SetDetailPrototypes({fern});
             FillLayer(*data, 0, 1);
             DetailRenderer& r = MakeRenderer(data);
             Camera* camera = Cam(Vector3f(128, 5, 128), Vector3f(128, 5, 200));
             r.Render(*camera, 30, 0, 1);
             const IntermediateRendererList& list = camera->GetIntermediateRenderers();
             ASSERT_GT(list.GetCount(), 0u);
             const MaterialPropertyBlock* block = list.GetNodes()[0].renderer->GetPropertyBlockPtr();
             EXPECT_EQ(block->GetVector(FastPropertyName("_WaveAndDistance").index)[2], 0.0f);
             EXPECT_EQ(static_cast<MeshIntermediateRenderer*>(list.GetNodes()[0].renderer)->GetMaterial(0).Get(),
                       r.GetMaterial(1));
         }},
        {"a detail write drops exactly the dirty patches' entries while it is in progress",
         [&] {
             DetailRenderer& r = DrawMeadow(Vector3f(128, 5, 128), Vector3f(128, 5, 200), 256);
             TerrainData* data = meadow;
             ASSERT_EQ(r.GetCache(2).size(), 256u);
             GameObject* user = MakeUser();
             data->AddUser(user);
             std::set<int> left;
             TerrainNotices::OnNotice = [&](const TerrainNotice& notice) {
                 if (notice.flags & TerrainChangedFlags::DetailsDropDirty)
                 {
                     r.ReloadDirtyDetails();
                     left = Keys(r.GetCache(2));
                 }
             };
             // Cells 8..23 of row 0: patches 1 and 2 of the first row change.
             std::vector<int> values(16, 3);
             data->GetDetailDatabase().SetLayers(8, 0, 16, 1, 0, values.data());
             TerrainNotices::OnNotice = nullptr;
             std::set<int> expected = WindowKeys(16, 8, 8, 16);
             expected.erase(1);
             expected.erase(2);
             EXPECT_EQ(left, expected);
             EXPECT_EQ(r.GetCache(1).size(), 254u);
         }},
        {"with the shaders: their materials, the cut-off and the atlas",
         [&] {
             AddDetailShaders();
             TerrainData* data = MakeMeadow();
             LogRecorder log;
             DetailRenderer& r = MakeRenderer(data);
             EXPECT_EQ(log.CountExact(kMissingDetailShaders), 0u);
             EXPECT_STREQ(r.GetMaterial(0)->GetShader()->GetName(), "Hidden/TerrainEngine/Details/BillboardWavingDoublePass");
             EXPECT_FLOAT_EQ(r.GetMaterial(1)->GetFloat(FastPropertyName("_Cutoff")), 0.375f);
             Camera* camera = Cam(Vector3f(128, 5, 128), Vector3f(128, 5, 200));
             r.Render(*camera, 10, 0, 1);
             EXPECT_EQ(r.GetMaterial(2)->GetTexture(FastPropertyName("_MainTex")),
                       data->GetDetailDatabase().GetAtlasTexture());
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.run();
        for (Camera* camera : cameras)
            camera->GetIntermediateRenderers().Clear();
        renderers.clear();
    }
}

// Sizes and distances that give no window: no float-to-int conversion of an out-of-range value.
TEST_F(DetailRendererTest, BadSizesAndDistancesGiveAnEmptyWindow)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        Vector3f size;
        Vector3f offset;
        float distance;
        bool empty;
    };
    const Row rows[] = {
        {Vector3f(256, 20, 256), Vector3f(128, 0, 128), 10, false},
        {Vector3f(0, 20, 256), Vector3f(128, 0, 128), 10, true},
        {Vector3f(256, 20, 0), Vector3f(128, 0, 128), 10, true},
        {Vector3f(256, 20, 256), Vector3f(128, 0, 128), inf, true},
        {Vector3f(256, 20, 256), Vector3f(128, 0, 128), nan, true},
        {Vector3f(256, 20, 256), Vector3f(nan, 0, 128), 10, true},
        {Vector3f(1e-30f, 20, 256), Vector3f(128, 0, 128), 10, false},
        {Vector3f(256, 20, 256), Vector3f(1e30f, 0, -1e30f), 3e38f, false},
    };
    for (const Row& row : rows)
    {
        const DetailRenderer::Window w = DetailRenderer::ComputeWindow(16, row.size, row.offset, row.distance);
        SCOPED_TRACE(testing::Message() << row.size.x << " " << row.size.z << " " << row.offset.x << " " << row.distance);
        EXPECT_EQ(w.x1 < w.x0 || w.z1 < w.z0, row.empty);
        if (!row.empty)
            EXPECT_TRUE(w.x0 >= 0 && w.x1 <= 15 && w.z0 >= 0 && w.z1 <= 15);
    }
    // No terrain reaches the renderer with a width of 0: the size refuses it (the terrain keeps
    // its width, with a warning); the window of such a size is empty (the rows above).
    LogRecorder log;
    TerrainData* data = MakeDetailTerrain(16, 8, Vector3f(0, 20, 256));
    EXPECT_GT(data->GetHeightmap().GetSize().x, 0);
    EXPECT_EQ(data->GetHeightmap().GetSize().z, 256);
    EXPECT_EQ(log.Count("zero or non-finite"), 1u);
}

// Through the terrain: each camera's set has its own detail renderer, cache and phase; the
// density, the delayed heightmap edit and a heights change reset the caches; the lightmap index
// reaches the detail renderers; the pool's nodes all come back.
TEST_F(DetailRendererTest, EachCameraHasItsOwnDetailRendererAndTheTerrainResetsThem)
{
    AddDetailShaders();
    TerrainData* data = MakeMeadow();
    GameObject* go = MakeGameObject("Terrain");
    const size_t liveBefore = DetailRendererPool::GetLiveNodeCount();
    {
        NativeTerrain terrain(go);
        terrain.SetTerrainData(data);
        terrain.OnEnable();
        Camera* a = Cam(Vector3f(128, 5, 128), Vector3f(128, 5, 200));
        Camera* b = Cam(Vector3f(20, 5, 20), Vector3f(20, 5, 200));
        TerrainManager* manager = static_cast<TerrainManager*>(GetTerrainManager());
        auto pass = [&](Camera* camera) {
            {
                ScopedCurrentCamera current(camera);
                manager->CullAllTerrains(camera->GetCullingMask());
            }
            camera->GetIntermediateRenderers().Clear();
        };
        time->SetCaptureFramerate(10);
        time->Update();
        pass(a);
        pass(a);
        pass(b);
        ASSERT_EQ(terrain.GetRendererSets().size(), 2u);
        DetailRenderer* da = terrain.GetRendererSets()[0].details;
        DetailRenderer* db = terrain.GetRendererSets()[1].details;
        ASSERT_TRUE(da && db && da != db);
        EXPECT_EQ(da->GetDrawCounter(), 2);
        EXPECT_EQ(db->GetDrawCounter(), 1);
        EXPECT_NE(da->GetWavePhase(), db->GetWavePhase());
        EXPECT_NE(Keys(da->GetCache(2)), Keys(db->GetCache(2)));
        EXPECT_GT(DetailRendererPool::GetLiveNodeCount(), liveBefore);

        // A detail write reaches the terrain as its component passes the notice on: the dirty
        // patches (0 and 1 of the first row, in camera B's window only) leave the caches at once.
        GameObject* user = MakeUser();
        data->AddUser(user);
        TerrainNotices::OnNotice = [&](const TerrainNotice& notice) { terrain.OnTerrainChanged(notice.flags); };
        const size_t beforeA = da->GetCache(2).size(), beforeB = db->GetCache(2).size();
        ASSERT_EQ(db->GetCache(2).count(0) + db->GetCache(2).count(1), 2u);
        std::vector<int> values(16, 2);
        data->GetDetailDatabase().SetLayers(0, 0, 16, 1, 0, values.data());
        TerrainNotices::OnNotice = nullptr;
        EXPECT_EQ(db->GetCache(2).count(0) + db->GetCache(2).count(1), 0u);
        EXPECT_EQ(db->GetCache(2).size(), beforeB - 2);
        EXPECT_EQ(da->GetCache(2).size(), beforeA);

        terrain.SetLightmapIndex(4);
        EXPECT_EQ(da->GetLightmapIndex(), 4);
        terrain.SetDetailObjectDensity(0.5f);
        EXPECT_TRUE(da->GetCache(2).empty() && db->GetCache(2).empty());
        pass(a);
        EXPECT_FALSE(da->GetCache(2).empty());
        terrain.SetDetailObjectDensity(0.5f);
        EXPECT_FALSE(da->GetCache(2).empty()) << "the same density resets nothing";
        terrain.OnTerrainChanged(TerrainChangedFlags::HeightsChanged);
        terrain.ApplyPendingChanges();
        EXPECT_TRUE(da->GetCache(2).empty());
        time->SetCaptureFramerate(0);
        terrain.OnDisable();
    }
    EXPECT_EQ(DetailRendererPool::GetLiveNodeCount(), liveBefore);
}

// On a device without support for the billboard shader, mode-0 patches are never built and
// nothing of mode 0 is queued, while the other modes draw.
TEST_F(DetailRendererTest, WithoutBillboardSupportNoBillboardPatchIsBuilt)
{
    for (int mode : {1, 2})
    {
        const char* file = mode == 1 ? "Game/Data/Builtin/DetailVertexlit.shader" : "Game/Data/Builtin/DetailWavingDoublePass.shader";
        const char* name = mode == 1 ? "Hidden/TerrainEngine/Details/Vertexlit" : "Hidden/TerrainEngine/Details/WavingDoublePass";
        mapper->AddShader(MakeShader(ReadSource(file)), name);
    }
    // A shader whose text does not parse stands for the billboard shader.
    Shader* unsupported = MakeShader("Shader \"Broken\" { SubShader { Pass {");
    ASSERT_FALSE(unsupported->IsSupported());
    mapper->AddShader(unsupported, "Hidden/TerrainEngine/Details/BillboardWavingDoublePass");
    TerrainData* data = MakeMeadow(0);
    Texture2D* texture = MakeSolidTexture(4, 4, kBladeGreen);
    data->GetDetailDatabase().SetDetailPrototypes({Grass(texture, 0), Grass(texture, 2)});
    FillLayer(*data, 1, 1);
    DetailRenderer& r = MakeRenderer(data);
    Camera* camera = Cam(Vector3f(128, 5, 128), Vector3f(128, 5, 200));
    r.Render(*camera, 40, 0, 1);
    EXPECT_TRUE(r.GetCache(0).empty());
    EXPECT_FALSE(r.GetCache(2).empty());
    const IntermediateRendererList& list = camera->GetIntermediateRenderers();
    ASSERT_GT(list.GetCount(), 0u);
    for (size_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(static_cast<MeshIntermediateRenderer*>(list.GetNodes()[i].renderer)->GetMaterial(0).Get(),
                  r.GetMaterial(2));
}

// Missing detail shaders: every mode draws with Diffuse, after one error.
TEST_F(DetailRendererTest, MissingDetailShadersFallBackToDiffuse)
{
    TerrainData* data = MakeMeadow();
    LogRecorder log;
    DetailRenderer& r = MakeRenderer(data);
    EXPECT_EQ(log.CountExact(kMissingDetailShaders), 1u);
    for (int mode = 0; mode < 3; ++mode)
    {
        ASSERT_NE(r.GetMaterial(mode), nullptr);
        EXPECT_EQ(r.GetMaterial(mode)->GetShader(), diffuse);
        EXPECT_EQ(r.GetMaterial(mode)->GetHideFlags(), 13);
    }
}
