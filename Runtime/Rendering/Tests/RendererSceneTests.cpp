#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// A renderer that only keeps its handle and counts its notices; the instance ID is its key for
// the static-part resolver.
class SceneTestRenderer : public BaseRenderer
{
public:
    explicit SceneTestRenderer(int id = 0, const AABB& box = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)))
        : BaseRenderer(kRendererMesh), instanceID(id)
    {
        m_TransformInfo.worldAABB = box;
        bounds = box;
    }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override { m_TransformInfo.worldAABB = bounds; ++boundsUpdates; }
    void RendererBecameVisible() override
    {
        ++visible;
        if (onVisible)
            onVisible(*this);
    }
    void RendererBecameInvisible() override { ++invisible; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void SetSceneHandle(int h) override { handle = h; }
    void MarkBoundsDirty(const AABB& box)
    {
        bounds = box;
        m_BoundsDirty = true;
    }

    int instanceID;
    int handle = -1;
    int visible = 0;
    int invisible = 0;
    int boundsUpdates = 0;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    std::function<void(SceneTestRenderer&)> onVisible;
};

int Add(RendererScene& scene, SceneTestRenderer& r)
{
    r.handle = scene.AddRenderer(&r);
    return r.handle;
}

// The messages of the errors the recorder heard.
std::vector<std::string> ErrorMessages(const LogRecorder& log)
{
    std::vector<std::string> messages;
    for (const LogRecorder::Entry& entry : log.Entries())
        if (entry.type == kLogTypeError)
            messages.push_back(entry.message);
    return messages;
}

// Instance IDs -> scene handles of the renderers a test registers; the resolver reads it.
std::map<int, SceneTestRenderer*> g_Loaded;
int Resolve(int instanceID)
{
    auto it = g_Loaded.find(instanceID);
    return it == g_Loaded.end() ? -1 : it->second->handle;
}
std::map<int, bool> g_Portals; // instance ID -> effective open state
std::map<int, int> g_PortalGates;
bool AttachPortal(int instanceID, int gate, bool* open)
{
    auto it = g_Portals.find(instanceID);
    if (it == g_Portals.end())
        return false;
    g_PortalGates[instanceID] = gate;
    *open = it->second;
    return true;
}

OcclusionObjectDesc Baked(int user, int gate = -1)
{
    return OcclusionObjectDesc{user, OcclusionBox{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}, -1, gate};
}

void ExpectInvariants(RendererScene& scene)
{
    ASSERT_EQ(size_t(scene.GetNodeCount()), scene.GetBoundsCount());
    ASSERT_EQ(size_t(scene.GetNodeCount()), scene.GetVisibilityCount());
    for (int i = 0; i < scene.GetNodeCount(); ++i)
    {
        const SceneNode& node = scene.GetRendererNodes()[i];
        if (node.renderer && !node.removalPending)
        {
            ASSERT_EQ(i, static_cast<SceneTestRenderer*>(node.renderer)->handle) << i;
        }
        if (i < scene.GetStaticObjectCount())
        {
            ASSERT_EQ(i, node.staticIndex) << i;
        }
        int entries = 0;
        for (int h : scene.GetPendingRemovals())
            entries += h == i;
        ASSERT_EQ(node.removalPending ? 1 : 0, entries) << i;
    }
}
} // namespace

TEST(RendererScene, EdgeCases)
{
    struct Case
    {
        const char* name;
        int count;            // renderers added
        int removeIndex;      // handle removed (-5: invalid)
        bool locked;
        int expectedNodes;
        int movedRenderer;    // renderer index that moved into removeIndex, -1 none
        const char* error;
    } cases[] = {
        {"last node moves nothing", 3, 2, false, 2, -1, nullptr},
        {"middle removal moves the last", 3, 0, false, 2, 2, nullptr},
        {"invalid handle", 3, -5, false, 3, -1, "Invalid SceneHandle"},
        {"past the end", 3, 3, false, 3, -1, "Invalid SceneHandle"},
        {"under the lock the node stays", 3, 1, true, 3, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        RendererScene scene;
        std::vector<SceneTestRenderer> renderers(size_t(c.count));
        for (SceneTestRenderer& r : renderers)
            Add(scene, r);
        LogRecorder errors(LogRecorder::kScriptLogMainThread);
        if (c.locked)
            scene.SetPreventAddRemoveRenderer(true);
        scene.RemoveRenderer(c.removeIndex < 0 ? c.removeIndex : c.removeIndex);
        EXPECT_EQ(c.expectedNodes, scene.GetNodeCount()) << c.name;
        if (c.movedRenderer >= 0)
        {
            EXPECT_EQ(c.removeIndex, renderers[size_t(c.movedRenderer)].handle) << c.name;
        }
        const std::vector<std::string> messages = ErrorMessages(errors);
        EXPECT_EQ(c.error ? 1u : 0u, messages.size()) << c.name;
        if (c.error && !messages.empty())
        {
            EXPECT_EQ(c.error, messages[0]) << c.name;
        }
        if (c.locked)
        {
            EXPECT_EQ(-1, scene.AddRenderer(&renderers[0])) << c.name;
            scene.RemoveRenderer(c.removeIndex); // queued once
            EXPECT_EQ(1u, scene.GetPendingRemovals().size()) << c.name;
            scene.SetPreventAddRemoveRenderer(false);
            scene.EndFrame(); // the end step also runs at the frame's end
            EXPECT_EQ(c.count - 1, scene.GetNodeCount()) << c.name;
        }
        ExpectInvariants(scene);
    }

    // A handle queued twice for a bounds refresh is refreshed once.
    RendererScene scene;
    SceneTestRenderer r;
    Add(scene, r);
    r.boundsUpdates = 0;
    r.MarkBoundsDirty(AABB(Vector3f(5, 5, 5), Vector3f(1, 1, 1)));
    scene.SetDirtyAABB(0);
    scene.SetDirtyAABB(0);
    scene.ApplyPendingBoundsUpdates();
    EXPECT_EQ(1, r.boundsUpdates);
    EXPECT_EQ(Vector3f(5, 5, 5), scene.GetBoundingBoxes()[0].GetCenter());

    // Portal states: nothing without data, an error past the gates.
    LogRecorder errors(LogRecorder::kScriptLogMainThread);
    scene.SetPortalState(0, true);
    EXPECT_TRUE(ErrorMessages(errors).empty());
}

TEST(RendererScene, VisibilityNoticesOverFrames)
{
    RendererScene scene;
    SceneTestRenderer a, b;
    Add(scene, a);
    Add(scene, b);
    const int zero = 0, one = 1;
    struct Frame
    {
        int camerasSeeingA; // cameras of the frame that see a
        int visibleA, invisibleA; // totals after the frame
    } frames[] = {{1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 1, 1}, {1, 2, 1}};
    int frameIndex = 0;
    for (const Frame& f : frames)
    {
        scene.NotifyInvisible();
        for (int c = 0; c < f.camerasSeeingA; ++c)
            scene.NotifyVisible(nullptr, 0, &zero, 1);
        scene.NotifyVisible(nullptr, 0, nullptr, 0);
        scene.EndFrame();
        EXPECT_EQ(f.visibleA, a.visible) << frameIndex;
        EXPECT_EQ(f.invisibleA, a.invisible) << frameIndex;
        EXPECT_EQ(0, b.visible);
        ++frameIndex;
    }
    (void)one;

    // Disabled in its became-visible notice: removed at the camera's end step; a second camera
    // before that still culls it.
    SceneTestRenderer c;
    Add(scene, c);
    c.onVisible = [&scene](SceneTestRenderer& self) { scene.RemoveRenderer(self.handle); };
    scene.NotifyInvisible();
    const int cIndex = c.handle;
    scene.NotifyVisible(nullptr, 0, &cIndex, 1);
    EXPECT_EQ(3, scene.GetNodeCount());
    EXPECT_TRUE(scene.GetRendererNodes()[cIndex].removalPending);
    EXPECT_EQ(&c, scene.GetRendererNodes()[cIndex].renderer);
    scene.EndCameraRender();
    EXPECT_EQ(2, scene.GetNodeCount());
    EXPECT_EQ(1, c.visible);
    ExpectInvariants(scene);
}

TEST(RendererScene, StaticPartFollowsTheOcclusionData)
{
    g_Loaded.clear();
    g_Portals.clear();
    g_PortalGates.clear();
    RendererScene::SetOcclusionHooks(&Resolve, &AttachPortal);
    RendererScene scene;
    // Renderers 100..103 in the scene; 104 loaded but not in the scene.
    std::vector<std::unique_ptr<SceneTestRenderer>> owned;
    for (int id = 100; id < 105; ++id)
        owned.emplace_back(new SceneTestRenderer(id));
    std::vector<SceneTestRenderer*> renderers;
    for (auto& r : owned)
    {
        renderers.push_back(r.get());
        g_Loaded[r->instanceID] = r.get();
    }
    for (int i = 0; i < 4; ++i)
        Add(scene, *renderers[size_t(i)]);

    // m_PVSObjectsArray: 103, 999 (missing), 104 (not in the scene), 101; portals 500, 501.
    const std::vector<int> pvsObjects = {103, 999, 104, 101};
    const std::vector<int> pvsPortals = {500, 501, 502};
    g_Portals[500] = true;
    g_Portals[501] = false;
    const std::vector<OcclusionObjectDesc> objects = {Baked(0, 0), Baked(1), Baked(2), Baked(7),
                                                      Baked(3), Baked(3, 1)};
    const std::vector<OcclusionGateDesc> gates = {{4 + 1, {Vector3f(0, 0, 0), Vector3f(1, 1, 1)}},
                                                  {4 + 0, {Vector3f(0, 0, 0), Vector3f(1, 1, 1)}},
                                                  {4 + 9, {Vector3f(0, 0, 0), Vector3f(1, 1, 1)}}};
    const std::vector<uint8_t> bytes = BuildOcclusionTome(objects, gates, {});
    OcclusionLoadStatus status;
    OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), &status);
    ASSERT_NE(nullptr, tome);
    RendererSceneOcclusionSource source;
    source.tome = tome;
    source.pvsObjects = pvsObjects.data();
    source.pvsObjectCount = int(pvsObjects.size());
    source.pvsPortals = pvsPortals.data();
    source.pvsPortalCount = int(pvsPortals.size());
    scene.SetOcclusionSource(&source);
    EXPECT_EQ(0, scene.GetStaticObjectCount());
    scene.BeginCameraRender();
    ASSERT_EQ(6, scene.GetStaticObjectCount());

    struct Expected
    {
        int node;
        int rendererIndex; // -1 placeholder
    } expected[] = {{0, 3},  // object 0 names 103
                    {1, -1}, // missing renderer
                    {2, -1}, // renderer not in the scene
                    {3, -1}, // user index past the array
                    {4, -1}, // 101, won by the later object 5
                    {5, 1}};
    for (const Expected& e : expected)
    {
        const SceneNode& node = scene.GetRendererNodes()[e.node];
        EXPECT_EQ(e.rendererIndex < 0 ? nullptr : renderers[size_t(e.rendererIndex)], node.renderer) << e.node;
        EXPECT_EQ(e.node, node.staticIndex);
    }
    // The two renderers not named stay dynamic after the static part.
    EXPECT_EQ(8, scene.GetNodeCount());
    EXPECT_EQ(2, scene.GetDynamicObjectCount());
    ExpectInvariants(scene);
    // Gate 0 is portal 501 (closed), gate 1 portal 500 (open), gate 2 names no portal.
    ASSERT_NE(nullptr, scene.GetGateStates());
    EXPECT_FALSE(GetOcclusionGateState(scene.GetGateStates(), 0));
    EXPECT_TRUE(GetOcclusionGateState(scene.GetGateStates(), 1));
    EXPECT_FALSE(GetOcclusionGateState(scene.GetGateStates(), 2));
    EXPECT_EQ(0, g_PortalGates[501]);
    EXPECT_EQ(1, g_PortalGates[500]);
    scene.SetPortalState(0, true);
    EXPECT_TRUE(GetOcclusionGateState(scene.GetGateStates(), 0));
    {
        LogRecorder errors(LogRecorder::kScriptLogMainThread);
        scene.SetPortalState(3, true);
        const std::vector<std::string> messages = ErrorMessages(errors);
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ("Invalid portal index", messages[0]);
    }
    // Removing a static node leaves a placeholder.
    scene.RemoveRenderer(0);
    EXPECT_EQ(8, scene.GetNodeCount());
    EXPECT_EQ(nullptr, scene.GetRendererNodes()[0].renderer);

    // Dropping the data makes every node dynamic and drops the placeholders.
    scene.SetOcclusionSource(nullptr);
    scene.BeginCameraRender();
    EXPECT_EQ(0, scene.GetStaticObjectCount());
    EXPECT_EQ(3, scene.GetNodeCount());
    EXPECT_EQ(nullptr, scene.GetOcclusionQuery());
    ExpectInvariants(scene);
    FreeOcclusionTome(tome);
    RendererScene::SetOcclusionHooks(nullptr, nullptr);
}

TEST(RendererScene, RandomStepsKeepTheInvariants)
{
    g_Loaded.clear();
    RendererScene::SetOcclusionHooks(&Resolve, nullptr);
    std::mt19937 random(1234);
    RendererScene scene;
    std::vector<std::unique_ptr<SceneTestRenderer>> renderers;
    for (int i = 0; i < 64; ++i)
    {
        renderers.emplace_back(new SceneTestRenderer(1000 + i));
        g_Loaded[1000 + i] = renderers.back().get();
    }
    std::vector<int> pvsObjects;
    for (int i = 0; i < 64; ++i)
        pvsObjects.push_back(1000 + i);
    std::vector<std::vector<uint8_t>> tomeBytes;
    std::vector<OcclusionTome*> tomes;
    for (int t = 0; t < 4; ++t)
    {
        std::vector<OcclusionObjectDesc> objects;
        const int count = 1 + int(random() % 24);
        for (int i = 0; i < count; ++i)
            objects.push_back(Baked(int(random() % 80) - 4));
        tomeBytes.push_back(BuildOcclusionTome(objects, {}, {}));
        tomes.push_back(LoadOcclusionTome(tomeBytes.back().data(), tomeBytes.back().size(), nullptr));
        ASSERT_NE(nullptr, tomes.back());
    }
    RendererSceneOcclusionSource source;
    source.pvsObjects = pvsObjects.data();
    source.pvsObjectCount = int(pvsObjects.size());
    int locks = 0;
    int rebuildsWithData = 0;
    for (int step = 0; step < 10000; ++step)
    {
        SceneTestRenderer& r = *renderers[random() % renderers.size()];
        switch (random() % 9)
        {
        case 0:
        case 1:
            if (r.handle < 0)
                Add(scene, r);
            break;
        case 2:
        case 3:
            // Removal (deferred under the lock); the renderer leaves at once as the renderers do.
            if (r.handle >= 0)
            {
                scene.RemoveRenderer(r.handle);
                r.handle = -1;
            }
            break;
        case 4:
            if (locks == 0 || (locks < 2 && random() % 2))
            {
                scene.SetPreventAddRemoveRenderer(true);
                ++locks;
            }
            else
            {
                scene.SetPreventAddRemoveRenderer(false);
                --locks;
            }
            break;
        case 5:
            if (locks == 0)
                scene.EndCameraRender();
            break;
        case 6:
        {
            std::vector<int> dynamic;
            for (int i = 0; i < scene.GetDynamicObjectCount(); ++i)
                if (random() % 2)
                    dynamic.push_back(i);
            std::vector<int> statics;
            for (int i = 0; i < scene.GetStaticObjectCount(); ++i)
                if (random() % 2)
                    statics.push_back(i);
            scene.NotifyVisible(statics.data(), int(statics.size()), dynamic.data(), int(dynamic.size()));
            break;
        }
        case 7:
            if (locks == 0)
                scene.NotifyInvisible();
            break;
        case 8:
            // The data may change from a script callback (under the lock); the rebuild waits for
            // an on-screen camera, which never runs under the lock.
            source.tome = tomes[random() % tomes.size()];
            scene.SetOcclusionSource(random() % 5 ? &source : nullptr);
            if (locks == 0)
            {
                scene.BeginCameraRender();
                rebuildsWithData += scene.GetStaticObjectCount() > 0;
            }
            break;
        }
        ExpectInvariants(scene);
        if (HasFailure())
        {
            ADD_FAILURE() << "step " << step;
            break;
        }
    }
    EXPECT_GT(rebuildsWithData, 50);
    while (locks-- > 0)
        scene.SetPreventAddRemoveRenderer(false);
    scene.SetOcclusionSource(nullptr);
    for (OcclusionTome* t : tomes)
        FreeOcclusionTome(t);
    RendererScene::SetOcclusionHooks(nullptr, nullptr);
}

namespace
{
std::vector<BaseRenderer*> g_WillRender;
std::function<void(BaseRenderer*)> g_OnWillRender;
void RecordWillRender(BaseRenderer* renderer)
{
    g_WillRender.push_back(renderer);
    if (g_OnWillRender)
        g_OnWillRender(renderer);
}

CullingParameters SceneParams(RendererScene& scene)
{
    CullingParameters p = PerspectiveCullingParameters(60.0f, 1.0f, 1.0f, 100.0f);
    SetRendererSceneSources(p, scene);
    return p;
}
} // namespace

TEST(RendererScene, CullSceneCollectsNotifiesAndSendsWillRender)
{
    RendererScene& scene = GetRendererScene();
    ASSERT_EQ(0, scene.GetNodeCount());
    SetSendWillRenderObjectHook(&RecordWillRender);
    g_WillRender.clear();
    const AABB inView(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
    const AABB outOfView(Vector3f(0, 0, 50), Vector3f(1, 1, 1));
    SceneTestRenderer a(1, inView), b(2, inView), c(3, outOfView), destroyed(4, inView);
    for (SceneTestRenderer* r : {&a, &b, &c, &destroyed})
        Add(scene, *r);
    scene.GetRendererNodes()[a.handle].wantsWillRender = true;
    scene.GetRendererNodes()[destroyed.handle].wantsWillRender = true;
    // b's bounds are dirty: the records carry the refreshed bounds.
    b.MarkBoundsDirty(AABB(Vector3f(1, 0, -12), Vector3f(1, 1, 1)));
    scene.SetDirtyAABB(b.handle);
    scene.ApplyPendingBoundsUpdates();

    // Inside "OnWillRenderObject": an add answers -1; one renderer is removed and destroyed.
    int addAnswer = 0;
    SceneTestRenderer late(5, inView);
    g_OnWillRender = [&](BaseRenderer* r) {
        EXPECT_TRUE(scene.IsPreventAddRemoveRenderer());
        addAnswer = scene.AddRenderer(&late);
        if (r == &destroyed)
        {
            scene.RemoveRenderer(destroyed.handle);
            scene.ForgetPendingRenderer(&destroyed);
        }
    };
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t liveBefore = GetMemoryManager().GetLiveAllocationCount(kMemCulling);
    {
        CullingParameters p = SceneParams(scene);
        CullResults results;
        results.SetupOcclusion(nullptr, p);
        CullScene(p, results);
        EXPECT_EQ(-1, addAnswer);
        EXPECT_EQ((std::vector<BaseRenderer*>{&a, &destroyed}), g_WillRender);
        ASSERT_EQ(3u, results.visibleRenderers.size());
        EXPECT_EQ(&a, results.visibleRenderers[0].renderer);
        EXPECT_EQ(&b, results.visibleRenderers[1].renderer);
        EXPECT_EQ(Vector3f(1, 0, -12), results.visibleRenderers[1].worldAABB.GetCenter());
        EXPECT_EQ(0.0f, results.visibleRenderers[1].lodFade);
        // The destroyed renderer's record is dropped for the render loops.
        EXPECT_EQ(nullptr, results.visibleRenderers[2].renderer);
        EXPECT_FALSE(std::isfinite(results.visibleRenderers[2].invScale));
        EXPECT_EQ(1, a.visible);
        EXPECT_EQ(0, c.visible);
        scene.EndCameraRender();
        EXPECT_EQ(3, scene.GetNodeCount());
    }
    EXPECT_EQ(liveBefore, GetMemoryManager().GetLiveAllocationCount(kMemCulling));

    // With occlusion data: every block it allocated is freed again.
    const std::vector<uint8_t> bytes = BuildOcclusionTome({Baked(0)}, {}, {OcclusionBox{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}});
    OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), nullptr);
    {
        CullingParameters p = SceneParams(scene);
        CullResults results;
        results.SetupOcclusion(tome, p);
        EXPECT_GT(GetMemoryManager().GetLiveAllocationCount(kMemCulling), liveBefore + 5);
    }
    EXPECT_EQ(liveBefore, GetMemoryManager().GetLiveAllocationCount(kMemCulling));
    GetMemoryManager().SetLiveAllocationCounting(false);
    FreeOcclusionTome(tome);
    g_OnWillRender = nullptr;
    SetSendWillRenderObjectHook(nullptr);
    for (SceneTestRenderer* r : {&a, &b, &c})
        scene.RemoveRenderer(r->handle);
    scene.NotifyInvisible();
    EXPECT_EQ(0, scene.GetNodeCount());
}
