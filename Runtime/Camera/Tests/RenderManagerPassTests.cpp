// The render manager's two camera passes over real cameras, with recording camera rows: list
// order by depth and target, deferred changes, cameras that change or vanish during culling, the
// current camera, the window rectangles, renderables and the render-object walk.

#include "Runtime/Camera/Tests/CameraTestSupport.h"

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/FakeCameraView.h"

#include <functional>
#include <map>

namespace
{
struct PassRecorder
{
    std::vector<std::string> log;
    std::map<std::string, std::function<void(Camera&)>> onCull;
    std::map<std::string, std::function<void(Camera&)>> onRender;
    const CullResults* culled = nullptr;
    bool renderGotCulledResults = true;
};
PassRecorder* g_Recorder = nullptr;

std::string NameOf(RenderManagerCamera& camera)
{
    return static_cast<Camera&>(camera).GetGameObjectPtr()->GetName();
}

void RecordCull(RenderManagerCamera& listed, CullResults& results)
{
    const std::string name = NameOf(listed);
    const bool current = GetRenderManager().GetCurrentCamera() == static_cast<CameraView*>(&static_cast<Camera&>(listed));
    g_Recorder->log.push_back("cull " + name + (current ? "" : " (not current)"));
    g_Recorder->culled = &results;
    std::map<std::string, std::function<void(Camera&)>>::iterator it = g_Recorder->onCull.find(name);
    if (it != g_Recorder->onCull.end())
        it->second(static_cast<Camera&>(listed));
}

void RecordRender(RenderManagerCamera& listed, CullResults& results, int flags)
{
    const std::string name = NameOf(listed);
    g_Recorder->log.push_back("render " + name + " " + std::to_string(flags));
    g_Recorder->renderGotCulledResults &= g_Recorder->culled == &results;
    std::map<std::string, std::function<void(Camera&)>>::iterator it = g_Recorder->onRender.find(name);
    if (it != g_Recorder->onRender.end())
        it->second(static_cast<Camera&>(listed));
}

void RecordStereo(RenderManagerCamera& listed, int flags)
{
    g_Recorder->log.push_back("stereo " + NameOf(listed) + " " + std::to_string(flags));
}

class RenderManagerPassTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        g_Recorder = &recorder;
        RenderManagerCameraHooks& hooks = GetRenderManagerCameraHooks();
        hooks.CameraCull = &RecordCull;
        hooks.CameraRender = &RecordRender;
        hooks.CameraRenderStereo = &RecordStereo;
    }
    void TearDown() override
    {
        GetRenderManagerCameraHooks() = RenderManagerCameraHooks();
        g_Recorder = nullptr;
        CameraTest::TearDown();
    }

    // One frame's two passes; answers the rows' log and clears it.
    std::vector<std::string> Frame()
    {
        GetRenderManager().RenderOffscreenCameras();
        GetRenderManager().RenderCameras();
        std::vector<std::string> result;
        result.swap(recorder.log);
        return result;
    }

    PassRecorder recorder;
};

typedef std::vector<std::string> Log;

struct PassCase
{
    const char* label;
    // Arranges the cameras ("Main" exists at depth 0) and the callbacks.
    std::function<void(RenderManagerPassTest&, Camera& main)> arrange;
    Log firstFrame;
    Log secondFrame;
};

// Test-side access to the fixture's helpers.
class PassCaseTest : public RenderManagerPassTest
{
public:
    using RenderManagerPassTest::MakeCamera;
    using RenderManagerPassTest::MakeTexture;
    using RenderManagerPassTest::recorder;
};

const PassCase kPassCases[] = {
    {"EqualDepthsRenderInEnableOrder", [](RenderManagerPassTest& t, Camera&) {
         static_cast<PassCaseTest&>(t).MakeCamera("B");
     },
     {"cull Main", "render Main 2", "cull B", "render B 2"}, {"cull Main", "render Main 2", "cull B", "render B 2"}},
    {"AReEnabledCameraMovesBehindItsDepth", [](RenderManagerPassTest& t, Camera& main) {
         static_cast<PassCaseTest&>(t).MakeCamera("B");
         main.SetEnabled(false);
         main.SetEnabled(true);
     },
     {"cull B", "render B 2", "cull Main", "render Main 2"}, {"cull B", "render B 2", "cull Main", "render Main 2"}},
    {"LowerDepthFirstWhateverTheEnableOrder", [](RenderManagerPassTest& t, Camera& main) {
         static_cast<PassCaseTest&>(t).MakeCamera("B")->SetDepth(-1.0f);
         main.SetDepth(2.0f);
     },
     {"cull B", "render B 2", "cull Main", "render Main 2"}, {"cull B", "render B 2", "cull Main", "render Main 2"}},
    {"ATargetTextureMovesTheCameraToTheOffscreenPass", [](RenderManagerPassTest& t, Camera& main) {
         static_cast<PassCaseTest&>(t).MakeCamera("B")->SetDepth(-5.0f);
         main.SetTargetTexture(static_cast<PassCaseTest&>(t).MakeTexture(32, 32));
     },
     {"cull Main", "render Main 2", "cull B", "render B 2"}, {"cull Main", "render Main 2", "cull B", "render B 2"}},
    {"ACameraEnabledDuringCullingRendersFromTheNextFrame", [](RenderManagerPassTest& t, Camera&) {
         Camera* b = static_cast<PassCaseTest&>(t).MakeCamera("B");
         b->SetDepth(1.0f);
         b->SetEnabled(false);
         static_cast<PassCaseTest&>(t).recorder.onCull["Main"] = [b](Camera&) { b->SetEnabled(true); };
     },
     {"cull Main", "render Main 2"}, {"cull Main", "render Main 2", "cull B", "render B 2"}},
    {"ACameraDisabledInItsPreCullCallbackIsNotRendered", [](RenderManagerPassTest& t, Camera&) {
         static_cast<PassCaseTest&>(t).MakeCamera("B")->SetDepth(1.0f);
         static_cast<PassCaseTest&>(t).recorder.onCull["B"] = [](Camera& self) { self.SetEnabled(false); };
     },
     {"cull Main", "render Main 2", "cull B"}, {"cull Main", "render Main 2"}},
    {"ACameraDestroyedByItsOwnCullingIsNotRenderedAndTheNextOneIs", [](RenderManagerPassTest& t, Camera&) {
         static_cast<PassCaseTest&>(t).MakeCamera("B")->SetDepth(1.0f);
         static_cast<PassCaseTest&>(t).MakeCamera("C")->SetDepth(2.0f);
         static_cast<PassCaseTest&>(t).recorder.onCull["B"] = [](Camera& self) {
             DestroyGameObjectHierarchy(*self.GetGameObjectPtr());
         };
     },
     {"cull Main", "render Main 2", "cull B", "cull C", "render C 2"}, {"cull Main", "render Main 2", "cull C", "render C 2"}},
    {"ACameraDestroyedBeforeItsTurnIsSkipped", [](RenderManagerPassTest& t, Camera&) {
         Camera* b = static_cast<PassCaseTest&>(t).MakeCamera("B");
         b->SetDepth(1.0f);
         const int id = b->GetGameObjectPtr()->GetInstanceID();
         static_cast<PassCaseTest&>(t).recorder.onCull["Main"] = [id](Camera&) {
             if (GameObject* gameObject = InstanceIDToObjectOfClass<GameObject>(id))
                 DestroyGameObjectHierarchy(*gameObject);
         };
     },
     {"cull Main", "render Main 2"}, {"cull Main", "render Main 2"}},
};

class RenderManagerPassCases : public PassCaseTest, public ::testing::WithParamInterface<PassCase>
{
};
} // namespace

TEST_P(RenderManagerPassCases, RendersInListOrderAndDefersChanges)
{
    GetParam().arrange(*this, *camera);
    EXPECT_EQ(GetParam().firstFrame, Frame());
    EXPECT_EQ(GetParam().secondFrame, Frame());
    EXPECT_FALSE(GetRenderManager().IsRendering());
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderManagerPassCases, ::testing::ValuesIn(kPassCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.label); });

TEST_F(RenderManagerPassTest, OneFrameFollowsThePassAlgorithms)
{
    RendererScene& scene = GetRendererScene();
    Camera* offscreen = MakeCamera("T");
    offscreen->SetTargetTexture(MakeTexture(32, 32));
    Camera* late = MakeCamera("Late");
    late->SetDepth(5.0f);
    const RectInt window(0, 0, 640, 480);
    GetRenderManager().SetWindowPixelRect(window);
    scene.SetOcclusionDataDirty();

    // The off-screen camera draws with its own viewport; screen cameras see the window's again,
    // and each begins with the scene's camera-begin step (the occlusion flag is consumed).
    recorder.onRender["T"] = [&](Camera&) { GetRenderManager().SetWindowPixelRect(RectInt(0, 0, 32, 32)); };
    std::vector<std::string> seen;
    recorder.onCull["T"] = [&](Camera&) { seen.push_back(scene.IsOcclusionDataDirty() ? "T dirty" : "T clean"); };
    recorder.onCull["Main"] = [&](Camera&) {
        seen.push_back(GetRenderManager().GetWindowPixelRect() == window ? "window" : "texture");
        seen.push_back(scene.IsOcclusionDataDirty() ? "Main dirty" : "Main clean");
        // Destroys the later camera: its turn is skipped with the current camera none.
        DestroyGameObjectHierarchy(*late->GetGameObjectPtr());
    };
    EXPECT_EQ(Log({"cull T", "render T 2", "cull Main", "render Main 2"}), Frame());
    EXPECT_EQ(Log({"T dirty", "window", "Main clean"}), seen);
    EXPECT_TRUE(recorder.renderGotCulledResults);
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
    EXPECT_EQ(std::vector<int>({camera->GetInstanceID()}), GetRenderManager().GetOnscreenCameraIDs());

    // A stereo device: screen cameras through the stereo row (which culls itself), texture cameras
    // through the plain one.
    recorder.onCull.clear();
    recorder.onRender.clear();
    device.stereo = 1;
    EXPECT_EQ(Log({"cull T", "render T 2", "stereo Main 2"}), Frame());
    device.stereo = 0;
    EXPECT_EQ(static_cast<CameraView*>(camera), GetRenderManager().GetCurrentCamera());
}

TEST_F(RenderManagerPassTest, TheEndStepRunsAfterEveryScreenCameraEvenAVanishedOne)
{
    RendererScene& scene = GetRendererScene();
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Camera* b = MakeCamera("B");
    b->SetDepth(1.0f);
    // Main's culling removes a node under the add/remove lock (deferred to the camera's end step)
    // and destroys B, whose turn is skipped; the removal is applied once the pass is over.
    std::vector<size_t> pending;
    recorder.onCull["Main"] = [&](Camera&) {
        const int handle = scene.AddNode(nullptr, 0, box);
        scene.SetPreventAddRemoveRenderer(true);
        scene.RemoveRenderer(handle);
        scene.SetPreventAddRemoveRenderer(false);
        pending.push_back(scene.GetPendingRemovals().size());
        DestroyGameObjectHierarchy(*b->GetGameObjectPtr());
    };
    recorder.onRender["Main"] = [&](Camera&) { pending.push_back(scene.GetPendingRemovals().size()); };
    const int nodes = scene.GetNodeCount();
    EXPECT_EQ(Log({"cull Main", "render Main 2"}), Frame());
    EXPECT_EQ(std::vector<size_t>({1, 1}), pending);
    EXPECT_EQ(0u, scene.GetPendingRemovals().size());
    EXPECT_EQ(nodes, scene.GetNodeCount());
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
}

TEST_F(RenderManagerPassTest, PendingRemovalsApplyBeforeAdditions)
{
    // Main disables C (still current after its own turn) and enables B, which sorts first: C's
    // removal hands the current camera to Main before B's addition applies.
    Camera* b = MakeCamera("B");
    b->SetDepth(-1.0f);
    b->SetEnabled(false);
    Camera* c = MakeCamera("C");
    c->SetDepth(1.0f);
    recorder.onCull["Main"] = [&](Camera&) {
        c->SetEnabled(false);
        b->SetEnabled(true);
    };
    EXPECT_EQ(Log({"cull Main", "render Main 2"}), Frame());
    EXPECT_EQ(static_cast<CameraView*>(camera), GetRenderManager().GetCurrentCamera());
    EXPECT_EQ(std::vector<int>({b->GetInstanceID(), camera->GetInstanceID()}),
              GetRenderManager().GetOnscreenCameraIDs());
    // Added and removed again inside one pass: removed.
    recorder.onCull.clear();
    recorder.onCull["B"] = [&](Camera&) {
        c->SetEnabled(true);
        c->SetEnabled(false);
    };
    EXPECT_EQ(Log({"cull B", "render B 2", "cull Main", "render Main 2"}), Frame());
    EXPECT_EQ(std::vector<int>({b->GetInstanceID(), camera->GetInstanceID()}),
              GetRenderManager().GetOnscreenCameraIDs());
}

TEST_F(RenderManagerPassTest, RemovingTheCurrentCameraHandsOnToTheFirstScreenCamera)
{
    Camera* b = MakeCamera("B");
    b->SetDepth(1.0f);
    Camera* textured = MakeCamera("T");
    textured->SetTargetTexture(MakeTexture(16, 16));
    GetRenderManager().SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(static_cast<CameraView*>(camera), GetRenderManager().GetCurrentCamera());
    camera->SetEnabled(false);
    // The texture camera is no screen camera: none is current.
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
    // Removing a camera that is not current leaves the current one alone.
    camera->SetEnabled(true);
    GetRenderManager().SetCurrentCamera(camera);
    textured->SetEnabled(false);
    EXPECT_EQ(static_cast<CameraView*>(camera), GetRenderManager().GetCurrentCamera());
}

TEST_F(RenderManagerPassTest, ADestroyedCurrentCameraReadsAsNone)
{
    Camera* b = MakeCamera("B");
    FakeCameraView view;
    {
        ScopedCurrentCamera outer(b);
        {
            ScopedCurrentCamera inner(&view);
            DestroyGameObjectHierarchy(*b->GetGameObjectPtr());
            // A view that is no object is answered as set.
            EXPECT_EQ(&view, GetRenderManager().GetCurrentCamera());
        }
        // The restored view belongs to a destroyed camera.
        EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
    }
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera());
}

TEST_F(RenderManagerPassTest, TheWindowRectangleResetsOnlyImplicitScreenAspects)
{
    Camera* fixed = MakeCamera("Fixed");
    fixed->SetAspect(2.0f);
    Camera* textured = MakeCamera("T");
    textured->SetTargetTexture(MakeTexture(64, 16));
    const float texturedAspect = textured->GetAspect();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 300.0f, 100.0f));
    EXPECT_FLOAT_EQ(3.0f, camera->GetAspect());
    EXPECT_FLOAT_EQ(2.0f, fixed->GetAspect());
    EXPECT_FLOAT_EQ(texturedAspect, textured->GetAspect());
    // The pixel rectangle is the platform's to set.
    GetRenderManager().SetWindowPixelRect(RectInt(1, 2, 3, 4));
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_EQ(RectInt(1, 2, 3, 4), GetRenderManager().GetWindowPixelRect());
}

TEST_F(RenderManagerPassTest, ScriptOrderListsScreenCamerasThenTextureCameras)
{
    Camera* textured = MakeCamera("T");
    textured->SetDepth(-10.0f);
    textured->SetTargetTexture(MakeTexture(16, 16));
    Camera* b = MakeCamera("B");
    b->SetDepth(3.0f);
    const std::vector<RenderManagerCamera*> expected = {camera, b, textured};
    EXPECT_EQ(expected, GetRenderManager().GetCameras());
    EXPECT_EQ(static_cast<RenderManagerCamera*>(textured), GetRenderManager().FindCamera(textured->GetInstanceID()));
    b->SetEnabled(false);
    EXPECT_EQ(nullptr, GetRenderManager().FindCamera(b->GetInstanceID()));
}

namespace
{
class QueueRenderable : public Renderable
{
public:
    void RenderRenderable(const CullResults&) override {}
};

std::vector<std::string>* g_RenderObjectLog = nullptr;
std::map<Behaviour*, std::function<void()>>* g_RenderObjectActions = nullptr;

void RecordRenderObject(Behaviour& behaviour)
{
    g_RenderObjectLog->push_back(behaviour.GetGameObjectPtr()->GetName());
    std::map<Behaviour*, std::function<void()>>::iterator it = g_RenderObjectActions->find(&behaviour);
    if (it != g_RenderObjectActions->end())
        it->second();
}
} // namespace

TEST_F(RenderManagerPassTest, RenderablesComeBackInQueueOrder)
{
    QueueRenderable halo, projector, second;
    RenderManager& manager = GetRenderManager();
    manager.AddCameraRenderable(&halo, 3000);
    manager.AddCameraRenderable(&projector, 2501);
    manager.AddCameraRenderable(&second, 2501);
    manager.AddCameraRenderable(&halo, 1000);
    std::vector<std::pair<int, Renderable*>> order(manager.GetRenderables().begin(), manager.GetRenderables().end());
    const std::vector<std::pair<int, Renderable*>> expected = {
        {1000, &halo}, {2501, &projector}, {2501, &second}, {3000, &halo}};
    EXPECT_EQ(expected, order);
    // Removal takes every entry of the renderable, whatever its queue.
    manager.RemoveCameraRenderable(&halo);
    manager.RemoveCameraRenderable(&second);
    ASSERT_EQ(1u, manager.GetRenderables().size());
    EXPECT_EQ(&projector, manager.GetRenderables().begin()->second);
    manager.RemoveCameraRenderable(&projector);
}

TEST_F(RenderManagerPassTest, TheRenderObjectWalkSurvivesBehavioursLeavingTheList)
{
    // Cameras stand in for behaviours: the walk only needs list nodes with owners.
    Camera* b = MakeCamera("B");
    Camera* c = MakeCamera("C");
    Camera* d = MakeCamera("D");
    BehaviourListNode nodes[4] = {BehaviourListNode(camera), BehaviourListNode(b), BehaviourListNode(c),
                                  BehaviourListNode(d)};
    RenderManager& manager = GetRenderManager();
    for (BehaviourListNode& node : nodes)
        manager.AddOnRenderObject(node);
    std::vector<std::string> calls;
    std::map<Behaviour*, std::function<void()>> actions;
    // B leaves the list and takes C with it (as destroying itself and the next one would).
    actions[b] = [&] {
        nodes[1].Unlink();
        nodes[2].Unlink();
    };
    g_RenderObjectLog = &calls;
    g_RenderObjectActions = &actions;
    SetRenderObjectCallback(&RecordRenderObject);
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(Log({"Main", "B", "D"}), calls);
    calls.clear();
    actions.clear();
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(Log({"Main", "D"}), calls);
    // Re-adding links a node at the end.
    manager.AddOnRenderObject(nodes[0]);
    calls.clear();
    manager.InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(Log({"D", "Main"}), calls);
    SetRenderObjectCallback(nullptr);
    for (BehaviourListNode& node : nodes)
        node.Unlink();
    g_RenderObjectLog = nullptr;
    g_RenderObjectActions = nullptr;
}

TEST_F(RenderManagerPassTest, ResetEmptiesTheListsAndKeepsTheRectangles)
{
    QueueRenderable projector;
    RenderManager& manager = GetRenderManager();
    manager.AddCameraRenderable(&projector, 2501);
    manager.SetCurrentCamera(camera);
    manager.SetWindowPixelRect(RectInt(0, 0, 7, 9));
    const Rectf window = manager.GetWindowRect();
    manager.Reset();
    EXPECT_TRUE(manager.GetCameras().empty());
    EXPECT_TRUE(manager.GetRenderables().empty());
    EXPECT_EQ(nullptr, manager.GetCurrentCamera());
    EXPECT_EQ(RectInt(0, 0, 7, 9), manager.GetWindowPixelRect());
    EXPECT_EQ(window, manager.GetWindowRect());
    // The cameras enter again as they are enabled.
    camera->SetEnabled(false);
    camera->SetEnabled(true);
    EXPECT_EQ(1u, manager.GetCameras().size());
}
