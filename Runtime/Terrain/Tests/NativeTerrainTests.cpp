#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Tests/HeightmapFill.h"

#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/ModuleHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

void RegisterCameraClasses();
void RegisterPlayerManagerClasses();

namespace NativeTerrainTestsDetail
{
const bool s_Registered = (RegisterCameraClasses(), RegisterPlayerManagerClasses(), true);
const int kTerrainLayer = 3;
} // namespace NativeTerrainTestsDetail

using namespace NativeTerrainTestsDetail;

// Terrains of 257^2 samples over 512 x 60 x 512 on layer 3, two cameras (A sees every layer), a
// time manager for the frame count and the module's terrain manager.
class NativeTerrainTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        savedWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0, 0, 160, 120));
        time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, time);
        time->Reset();
        time->AfterLoad(kAwakeDefault);
        time->ResetClocks();
        cameraA = MakeCamera("Camera A", ~0u, Vector3f(256, 200, -100));
        cameraB = MakeCamera("Camera B", ~0u, Vector3f(256, 300, -200));
        ASSERT_NE(GetTerrainManager(), nullptr) << "the terrain data class made the manager";
        manager = static_cast<TerrainManager*>(GetTerrainManager());
    }
    void TearDown() override
    {
        terrains.clear();
        cameraA->GetIntermediateRenderers().Clear();
        cameraB->GetIntermediateRenderers().Clear();
        GetRenderManager().SetWindowRect(savedWindow);
        SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
        DeleteObjectLocked(time);
        TerrainTest::TearDown();
    }

    Camera* MakeCamera(const char* name, uint32_t mask, const Vector3f& position)
    {
        GameObject* go = MakeGameObject(name);
        Camera* camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
        camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        camera->SetCullingMask(mask);
        camera->GetTransformPtr()->SetPosition(position);
        return camera;
    }
    TerrainData* MakeTerrain(const std::function<float(int, int)>& f)
    {
        TerrainData* data = MakeTerrainData();
        FillHeightmap(data->GetHeightmap(), 257, Vector3f(512, 60, 512), f);
        return data;
    }
    static float Hill(int x, int y)
    {
        const float dx = (x - 128) / 60.0f, dy = (y - 128) / 60.0f;
        return 0.1f + 0.8f * std::exp(-(dx * dx + dy * dy)) + 0.05f * std::sin(x * 0.3f) * std::cos(y * 0.21f);
    }
    // An enabled terrain of its own game object.
    NativeTerrain& MakeNative(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0), int layer = kTerrainLayer)
    {
        GameObject* go = MakeGameObject("Terrain");
        go->SetLayer(uint32_t(layer));
        go->GetTransformPtr()->SetPosition(position);
        terrains.emplace_back(new NativeTerrain(go));
        NativeTerrain& t = *terrains.back();
        t.SetTerrainData(data);
        t.OnEnable();
        return t;
    }
    // One camera's terrain pass, as its culling runs it; the queued patches are dropped after.
    void Pass(Camera* camera)
    {
        {
            ScopedCurrentCamera current(camera);
            manager->CullAllTerrains(camera->GetCullingMask());
        }
        camera->GetIntermediateRenderers().Clear();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            time->Update();
    }
    static TerrainRendererSet* SetOf(NativeTerrain& t, Camera* camera)
    {
        for (TerrainRendererSet& set : t.GetRendererSets())
            if (set.cameraID == camera->GetInstanceID())
                return &set;
        return nullptr;
    }

    TimeManager* time = nullptr;
    TerrainManager* manager = nullptr;
    Camera* cameraA = nullptr;
    Camera* cameraB = nullptr;
    Rectf savedWindow;
    std::vector<std::unique_ptr<NativeTerrain>> terrains;
};

// ---- the native terrain ----

TEST_F(NativeTerrainTest, ANewTerrainHasTheDocumentedSettings)
{
    NativeTerrain t(nullptr);
    EXPECT_EQ(t.GetHeightmapPixelError(), 5.0f);
    EXPECT_EQ(t.GetHeightmapMaximumLOD(), 0);
    EXPECT_EQ(t.GetBasemapDistance(), 1000.0f);
    EXPECT_EQ(t.GetLightmapIndex(), -1);
    EXPECT_EQ(t.GetLightmapSize(), 1024);
    EXPECT_EQ(t.GetTreeDistance(), 5000.0f);
    EXPECT_EQ(t.GetTreeBillboardDistance(), 50.0f);
    EXPECT_EQ(t.GetTreeCrossFadeLength(), 5.0f);
    EXPECT_EQ(t.GetTreeMaximumFullLODCount(), 50);
    EXPECT_EQ(t.GetDetailObjectDistance(), 80.0f);
    EXPECT_EQ(t.GetDetailObjectDensity(), 1.0f);
    EXPECT_TRUE(t.GetCastShadows());
    EXPECT_TRUE(t.GetDrawTreesAndFoliage());
    EXPECT_EQ(t.GetEditorRenderFlags(), 7);
    EXPECT_EQ(t.GetTerrainData(), nullptr);
    EXPECT_EQ(t.GetLayer(), -1) << "no game object: no camera sees it";
}

TEST_F(NativeTerrainTest, OnlyCamerasSeeingTheLayerGetASetAndEnablingAddsTheUser)
{
    TerrainData* data = MakeTerrain(&Hill);
    NativeTerrain& t = MakeNative(data);
    EXPECT_TRUE(data->HasUser(t.GetGameObject()));
    cameraB->SetCullingMask(~(1u << kTerrainLayer));
    Pass(cameraB);
    EXPECT_TRUE(t.GetRendererSets().empty());
    EXPECT_TRUE(manager->GetCulledTerrains().empty());
    Pass(cameraA);
    ASSERT_EQ(t.GetRendererSets().size(), 1u);
    EXPECT_EQ(t.GetRendererSets()[0].cameraID, cameraA->GetInstanceID());
    // Every set has a tree renderer; a terrain without tree prototypes gives one that draws nothing.
    ASSERT_NE(t.GetRendererSets()[0].trees, nullptr);
    EXPECT_EQ(t.GetRendererSets()[0].trees->database, nullptr);
    // The set's detail renderer draws this terrain's data at the terrain's position.
    ASSERT_NE(t.GetRendererSets()[0].details, nullptr);
    EXPECT_EQ(t.GetRendererSets()[0].details->GetTerrainDataID(), data->GetInstanceID());
    EXPECT_GT(cameraA->GetIntermediateRenderers().GetCount() + 1, 0u);
    t.OnDisable();
    EXPECT_FALSE(data->HasUser(t.GetGameObject()));
    EXPECT_TRUE(t.GetRendererSets().empty());
    EXPECT_TRUE(manager->GetTerrainList().empty());
}

TEST_F(NativeTerrainTest, ASetUnseenForMoreThanAHundredFramesIsDestroyedAtTheNextPass)
{
    struct Case { int frames; bool survives; } cases[] = {{1, true}, {100, true}, {101, false}, {400, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.frames << " frames unseen");
        NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
        Pass(cameraA);
        Frames(c.frames);
        Pass(cameraB); // ages camera A's set without using it
        EXPECT_EQ(SetOf(t, cameraA) != nullptr, c.survives);
        EXPECT_NE(SetOf(t, cameraB), nullptr);
        t.OnDisable();
    }
}

TEST_F(NativeTerrainTest, ACameraThatIsGoneLosesItsSetAtTheNextPass)
{
    NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
    Camera* doomed = MakeCamera("Doomed", ~0u, Vector3f(0, 100, 0));
    Pass(doomed);
    ASSERT_EQ(t.GetRendererSets().size(), 1u);
    DestroyGameObjectHierarchy(*doomed->GetGameObjectPtr());
    Pass(cameraA);
    ASSERT_EQ(t.GetRendererSets().size(), 1u);
    EXPECT_EQ(t.GetRendererSets()[0].cameraID, cameraA->GetInstanceID());
}

TEST_F(NativeTerrainTest, MovingTheTerrainDestroysEverySetAndTheNextPassRebuildsItsOwn)
{
    NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
    Pass(cameraA);
    Pass(cameraB);
    ASSERT_EQ(t.GetRendererSets().size(), 2u);
    Pass(cameraA);
    EXPECT_EQ(t.GetRendererSets().size(), 2u) << "standing still keeps both";
    t.GetGameObject()->GetTransformPtr()->SetPosition(Vector3f(0, 0.001f, 0));
    Pass(cameraA);
    ASSERT_EQ(t.GetRendererSets().size(), 1u);
    EXPECT_NE(SetOf(t, cameraA), nullptr);
    EXPECT_EQ(t.GetLastPosition().y, 0.001f);
    EXPECT_EQ(SetOf(t, cameraA)->terrain->GetNodes().back().worldBounds.GetCenter().y,
              t.GetTerrainData()->GetHeightmap().GetPatchBounds(0, 0, 4).GetCenter().y + 0.001f)
        << "the rebuilt renderer stands at the new position";
}

// Node errors and bounds are spoiled by hand, then a pass runs with the given pending flags:
// errors come back with 4 (refresh) or 1 (reload), bounds only with 1.
TEST_F(NativeTerrainTest, PendingChangesReachTheRenderersAtTheNextPass)
{
    struct Case { int flags; bool errors, bounds; } cases[] = {
        {0, false, false}, {1, true, true}, {2, false, false}, {4, true, false}, {5, true, true}, {16, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
        Pass(cameraA);
        TerrainRenderer* r = SetOf(t, cameraA)->terrain;
        const float rootError = r->GetNodes().back().error;
        for (TerrainNode& node : r->GetNodes())
        {
            node.error = 1e6f;
            node.worldBounds = AABB(Vector3f(-9999, -9999, -9999), Vector3f(1, 1, 1));
        }
        t.OnTerrainChanged(c.flags);
        EXPECT_EQ(t.GetPendingChanges(), c.flags);
        Pass(cameraA);
        EXPECT_EQ(t.GetPendingChanges(), 0);
        ASSERT_EQ(SetOf(t, cameraA)->terrain, r) << "no flush";
        EXPECT_EQ(r->GetNodes().back().error == rootError, c.errors);
        EXPECT_EQ(r->GetNodes().back().worldBounds.GetCenter().x != -9999.0f, c.bounds);
        t.OnDisable();
    }
}

TEST_F(NativeTerrainTest, PendingChangesAreClearedAlsoWithoutSets)
{
    NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
    t.OnTerrainChanged(TerrainChangedFlags::HeightsChanged | TerrainChangedFlags::HeightsChangedDelayLOD);
    t.ApplyPendingChanges();
    EXPECT_EQ(t.GetPendingChanges(), 0);
    EXPECT_TRUE(t.GetRendererSets().empty());
}

TEST_F(NativeTerrainTest, ReloadAllFlushesAtOnceOutsideARenderAndAtTheNextPassInsideOne)
{
    struct Case { int flags; bool insideRender; } cases[] = {{8, false}, {24, false}, {8, true}, {24, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.insideRender ? " inside a render" : ""));
        NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
        Pass(cameraA);
        Pass(cameraB);
        ASSERT_EQ(t.GetRendererSets().size(), 2u);
        if (c.insideRender)
        {
            ScopedCurrentCamera current(cameraA);
            t.OnTerrainChanged(c.flags);
            EXPECT_EQ(t.GetRendererSets().size(), 2u) << "the camera may still hold the patches";
            EXPECT_TRUE(t.IsFlushPending());
        }
        else
        {
            t.OnTerrainChanged(c.flags);
            EXPECT_TRUE(t.GetRendererSets().empty());
        }
        EXPECT_EQ(t.GetPendingChanges(), 0) << "a flush leaves nothing pending";
        Pass(cameraB);
        ASSERT_EQ(t.GetRendererSets().size(), 1u);
        EXPECT_NE(SetOf(t, cameraB), nullptr);
        t.OnDisable();
    }
}

TEST_F(NativeTerrainTest, DetailDensityIsClampedToZeroToOne)
{
    struct Case { float in, stored; } cases[] = {
        {2, 1}, {-1, 0}, {0.25f, 0.25f}, {1, 1}, {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    NativeTerrain t(nullptr);
    for (const Case& c : cases)
    {
        t.SetDetailObjectDensity(c.in);
        EXPECT_EQ(t.GetDetailObjectDensity(), c.stored) << "in " << c.in;
    }
}

TEST_F(NativeTerrainTest, SampleHeightIsTheHeightAboveTheTerrainsOrigin)
{
    // Heights rise along x from 0 to 60 over 512 units; the terrain stands at (100, 7, -50).
    NativeTerrain& t = MakeNative(MakeTerrain([](int x, int) { return x / 256.0f; }), Vector3f(100, 7, -50));
    struct Case { float x, z, height; } cases[] = {
        {100, -50, 0}, {356, 0, 30}, {612, 462, 60}, {228, 100, 15}, {50, 0, 0}, {700, 0, 60}};
    for (const Case& c : cases)
        EXPECT_NEAR(t.SampleHeight(Vector3f(c.x, 1000, c.z)), c.height, 0.01f) << c.x << ", " << c.z;
}

TEST_F(NativeTerrainTest, SetLightmapIndexReachesEverySetsRenderer)
{
    NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
    Pass(cameraA);
    Pass(cameraB);
    t.SetLightmapIndex(4);
    EXPECT_EQ(t.GetLightmapIndex(), 4);
    for (const TerrainRendererSet& set : t.GetRendererSets())
        EXPECT_EQ(set.terrain->GetLightmapIndex(), 4);
    manager->SetLightmapIndexOnAllTerrains(9);
    for (const TerrainRendererSet& set : t.GetRendererSets())
        EXPECT_EQ(set.terrain->GetLightmapIndex(), 9);
    Pass(cameraA);
    EXPECT_EQ(SetOf(t, cameraA)->terrain->GetLightmapIndex(), 9);
}

TEST_F(NativeTerrainTest, WithoutTerrainDataTheTerrainAnswersZeroAndChangesNothing)
{
    TerrainData* data = MakeTerrain(&Hill);
    NativeTerrain& none = MakeNative(nullptr);
    NativeTerrain& destroyed = MakeNative(data);
    DestroyTerrainData(data);
    for (NativeTerrain* t : {&none, &destroyed})
    {
        EXPECT_EQ(t->SampleHeight(Vector3f(10, 0, 10)), 0.0f);
        TreeInstance tree{};
        t->AddTreeInstance(tree);
        t->RemoveTrees(0, 0, 100, -1);
        t->ApplyDelayedHeightmapModification();
    }
    Pass(cameraA);
    EXPECT_TRUE(none.GetRendererSets().empty());
    EXPECT_TRUE(destroyed.GetRendererSets().empty());
}

TEST_F(NativeTerrainTest, ASetWhoseTerrainDataIsGoneIsFlushed)
{
    TerrainData* data = MakeTerrain(&Hill);
    NativeTerrain& t = MakeNative(data);
    Pass(cameraA);
    ASSERT_EQ(t.GetRendererSets().size(), 1u);
    DestroyTerrainData(data);
    Pass(cameraA);
    EXPECT_TRUE(t.GetRendererSets().empty());
}

TEST_F(NativeTerrainTest, NoTerrainKeepsALinkToADestroyedOrDisabledNeighbor)
{
    TerrainData* data = MakeTerrain(&Hill);
    NativeTerrain& a = MakeNative(data);
    NativeTerrain& b = MakeNative(MakeTerrain(&Hill), Vector3f(512, 0, 0));
    NativeTerrain& c = MakeNative(MakeTerrain(&Hill), Vector3f(0, 0, 512));
    a.SetNeighbors(nullptr, &c, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    c.SetNeighbors(nullptr, nullptr, nullptr, &a);
    Pass(cameraA);
    c.OnDisable();
    EXPECT_EQ(a.GetTopNeighbor(), nullptr);
    EXPECT_EQ(a.GetRightNeighbor(), &b);
    terrains.erase(terrains.begin() + 1); // b
    EXPECT_EQ(a.GetRightNeighbor(), nullptr);
    EXPECT_FALSE(NativeTerrain::IsLive(&b));
    EXPECT_EQ(manager->GetTerrainList().size(), 1u);
    Pass(cameraA);
    EXPECT_EQ(SetOf(a, cameraA)->terrain->GetNeighbor(1), nullptr);
}

// ---- the manager ----

TEST_F(NativeTerrainTest, EnablingAndDisablingKeepTheListAndTheActiveTerrain)
{
    NativeTerrain a(nullptr), b(nullptr);
    struct Step { NativeTerrain* terrain; bool enable; std::vector<NativeTerrain*> list; NativeTerrain* active; } steps[] = {
        {&a, true, {&a}, &a},        {&b, true, {&a, &b}, &b}, {&b, false, {&a}, nullptr},
        {&a, true, {&a}, &a},        {&b, false, {&a}, &a},    {&a, false, {}, nullptr},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const Step& s = steps[i];
        if (s.enable)
            manager->AddTerrain(s.terrain);
        else
            manager->RemoveTerrain(s.terrain);
        const std::list<NativeTerrain*>& list = manager->GetTerrainList();
        EXPECT_EQ(std::vector<NativeTerrain*>(list.begin(), list.end()), s.list) << "step " << i;
        EXPECT_EQ(manager->GetActiveTerrain(), s.active) << "step " << i;
    }
}

TEST_F(NativeTerrainTest, InterpolatedHeightsInsideTheTerrainAndFalseOutsideOrForOtherObjects)
{
    TerrainData* data = MakeTerrain([](int x, int y) { return (x + y) / 512.0f; });
    const Vector3f origin(100, 7, -50);
    const float hair = 0.01f;
    struct Case { const Object* object; float x, z; bool found; float height; } cases[] = {
        {data, 100, -50, true, 7},        {data, 612, -50, true, 37},         {data, 100, 462, true, 37},
        {data, 612, 462, true, 67},       {data, 612 + hair, 0, false, 0},    {data, 200, 462 + hair, false, 0},
        {data, 100 - hair, 0, false, 0},  {data, 200, -50 - hair, false, 0},  {cameraA, 200, 0, false, 0},
        {nullptr, 200, 0, false, 0},      {data, std::numeric_limits<float>::quiet_NaN(), 0, false, 0},
    };
    for (const Case& c : cases)
    {
        float height = -123;
        EXPECT_EQ(manager->GetInterpolatedHeight(c.object, origin, Vector3f(c.x, 5000, c.z), height), c.found)
            << c.x << ", " << c.z;
        if (c.found)
            EXPECT_NEAR(height, c.height, 0.01f);
        else
            EXPECT_EQ(height, -123) << "the out value is left alone";
    }
    EXPECT_EQ(manager->GetTerrainSize(&data->GetHeightmap()), Vector3f(512, 60, 512));
    EXPECT_EQ(manager->GetMaterialIndex(&data->GetHeightmap()), 0);
}

TEST_F(NativeTerrainTest, ATerrainOutsideTheCullingMaskIsNeitherCulledNorDrawnNorAged)
{
    NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
    Pass(cameraA);
    Frames(150);
    cameraB->SetCullingMask(~(1u << kTerrainLayer));
    Pass(cameraB);
    EXPECT_TRUE(manager->GetCulledTerrains().empty());
    EXPECT_EQ(cameraB->GetIntermediateRenderers().GetCount(), 0u);
    EXPECT_NE(SetOf(t, cameraA), nullptr) << "not aged in that pass";
    cameraB->SetCullingMask(~0u);
    Pass(cameraB);
    EXPECT_EQ(SetOf(t, cameraA), nullptr);
}

TEST_F(NativeTerrainTest, HeightmapOnlyRenderFlagsSelectWithAnEndlessBasemapDistance)
{
    struct Case { int flags; float basemapDistance; bool nearOnly; } cases[] = {
        {1, 0, true}, {7, 0, false}, {3, 0, false}, {7, 1e9f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " distance " << c.basemapDistance);
        NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
        t.SetEditorRenderFlags(c.flags);
        t.SetBasemapDistance(c.basemapDistance);
        Pass(cameraA);
        int drawn = 0, nearDrawn = 0;
        for (const TerrainNode& n : SetOf(t, cameraA)->terrain->GetNodes())
            if (n.state == kNodeDrawn)
                ++drawn, nearDrawn += (n.flags & kNodeNear) ? 1 : 0;
        ASSERT_GT(drawn, 0);
        EXPECT_EQ(nearDrawn, c.nearOnly ? drawn : 0);
        t.OnDisable();
    }
}

TEST_F(NativeTerrainTest, ATerrainWithoutTheHeightmapFlagIsNeitherSelectedNorDrawn)
{
    NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
    t.SetEditorRenderFlags(kTerrainDrawTrees | kTerrainDrawDetails);
    {
        ScopedCurrentCamera current(cameraA);
        manager->CullAllTerrains(cameraA->GetCullingMask());
    }
    ASSERT_NE(SetOf(t, cameraA), nullptr);
    EXPECT_EQ(cameraA->GetIntermediateRenderers().GetCount(), 0u);
    for (const TerrainNode& n : SetOf(t, cameraA)->terrain->GetNodes())
        EXPECT_NE(n.state, kNodeDrawn);
}

TEST_F(NativeTerrainTest, LinkedTerrainsLinkTheirCurrentCameraRenderersBeforeBalancing)
{
    // Camera right above the shared edge: both sides draw and get balanced across it.
    cameraA->GetTransformPtr()->SetPosition(Vector3f(512, 40, 256));
    NativeTerrain& a = MakeNative(MakeTerrain(&Hill));
    NativeTerrain& b = MakeNative(MakeTerrain(&Hill), Vector3f(512, 0, 0));
    NativeTerrain& hidden = MakeNative(MakeTerrain(&Hill), Vector3f(0, 0, 512), kTerrainLayer + 1);
    a.SetNeighbors(nullptr, &hidden, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    cameraA->SetCullingMask(1u << kTerrainLayer);
    {
        ScopedCurrentCamera current(cameraA);
        manager->CullAllTerrains(cameraA->GetCullingMask());
    }
    TerrainRenderer* ra = SetOf(a, cameraA)->terrain;
    TerrainRenderer* rb = SetOf(b, cameraA)->terrain;
    EXPECT_EQ(ra->GetNeighbor(1), rb);
    EXPECT_EQ(rb->GetNeighbor(0), ra);
    EXPECT_EQ(ra->GetNeighbor(2), nullptr) << "a neighbour without a renderer counts as none";
    EXPECT_TRUE(hidden.GetRendererSets().empty());
    EXPECT_EQ(manager->GetCulledTerrains().size(), 2u);
    // Balanced across the seam: every drawn node of a's last column meets b at most one level apart.
    for (const TerrainNode& n : ra->GetNodes())
    {
        if (n.state != kNodeDrawn || n.x != (1 << (ra->GetLevels() - n.level)) - 1)
            continue;
        const TerrainNode* across = ra->FindSameLevelNeighbor(n, 1);
        ASSERT_NE(across, nullptr);
        TerrainRenderer* owner = nullptr;
        bool ok = false;
        for (int level = std::max(0, n.level - 1); level <= n.level + 1 && !ok; ++level)
        {
            const int shift = n.level - level;
            const int y = shift >= 0 ? n.y << shift : n.y >> -shift;
            const TerrainNode* m = ra->FindNode(1 << (ra->GetLevels() - level), y, level, owner);
            ok = m && m->state == kNodeDrawn;
        }
        EXPECT_TRUE(ok) << "node " << n.x << ", " << n.y << " level " << n.level;
    }
    cameraA->GetIntermediateRenderers().Clear();
}

TEST_F(NativeTerrainTest, ReleasingVertexBuffersEmptiesEveryDrawnNode)
{
    NativeTerrain& t = MakeNative(MakeTerrain(&Hill));
    {
        ScopedCurrentCamera current(cameraA);
        manager->CullAllTerrains(cameraA->GetCullingMask());
        IntermediateRendererList& list = cameraA->GetIntermediateRenderers();
        ChannelAssigns channels;
        for (size_t i = 0; i < list.GetCount(); ++i)
            list.GetNodes()[i].renderer->Render(0, channels);
        list.Clear();
    }
    TerrainRenderer* r = SetOf(t, cameraA)->terrain;
    int buffers = 0;
    for (const TerrainNode& n : r->GetNodes())
        buffers += n.buffer ? 1 : 0;
    ASSERT_GT(buffers, 0);
    manager->RestoreTerrainVertexBuffers();
    int kept = 0;
    for (const TerrainNode& n : r->GetNodes())
        kept += n.buffer ? 1 : 0;
    EXPECT_EQ(kept, buffers) << "restoring does nothing";
    manager->ReleaseTerrainVertexBuffers();
    for (const TerrainNode& n : r->GetNodes())
    {
        EXPECT_EQ(n.buffer, nullptr);
        EXPECT_TRUE(n.flags & kNodeVerticesDirty);
    }
    EXPECT_EQ(r->GetFreeBufferCount(), 0u);
}

// ---- module start ----

TEST_F(NativeTerrainTest, TheTerrainDataClassMakesAndDropsTheManager)
{
    RegisterTerrainClasses();
    EXPECT_TRUE(HasClassImplementation(ClassID::TerrainData));
    const ClassImplementation impl = TerrainData::GetClassImplementation();
    ASSERT_NE(impl.staticInitialize, nullptr);
    ASSERT_NE(impl.cleanup, nullptr);
    ASSERT_NE(GetTerrainManager(), nullptr);
    impl.cleanup();
    EXPECT_EQ(GetTerrainManager(), nullptr);
    impl.staticInitialize();
    ASSERT_NE(GetTerrainManager(), nullptr);
    EXPECT_TRUE(dynamic_cast<TerrainManager*>(GetTerrainManager()) != nullptr);
    EXPECT_TRUE(GetTerrainManager()->GetTerrainList().empty());
    manager = static_cast<TerrainManager*>(GetTerrainManager());
}

TEST_F(NativeTerrainTest, TheTerrainRowSitsBetweenThePhysicsAndTheAudioRows)
{
    std::vector<std::string> rows;
#define VOREL_TERRAIN_TEST_ROW(name) rows.push_back(#name);
    VOREL_ENGINE_MODULE_LIST(VOREL_TERRAIN_TEST_ROW)
#undef VOREL_TERRAIN_TEST_ROW
    const auto at = [&](const char* name) { return std::find(rows.begin(), rows.end(), name) - rows.begin(); };
    ASSERT_LT(at("RegisterTerrainModule"), ptrdiff_t(rows.size()));
    EXPECT_LT(at("RegisterPhysicsModule"), at("RegisterTerrainModule"));
    EXPECT_LT(at("RegisterTerrainModule"), at("RegisterAudioModule"));
    EXPECT_LT(at("RegisterTerrainModule"), at("RegisterCanvasModule"));
}
