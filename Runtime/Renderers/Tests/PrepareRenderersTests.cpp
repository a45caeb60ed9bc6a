// The frame's renderer preparation: the particle jobs' row first, then every renderer of the
// pending-update list into or out of the renderer scene before any camera culls; and the player
// rows that hold it and the camera passes.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

namespace
{
std::vector<int>* g_PendingAtSync = nullptr;

void RecordSyncJobs()
{
    g_PendingAtSync->push_back(GetPendingRendererCount());
}

class PrepareRenderersTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        saved = GetPlayerLoopHooks();
        g_PendingAtSync = &pendingAtSync;
        GetPlayerLoopHooks().ParticleSystemSyncJobs = &RecordSyncJobs;
    }
    void TearDown() override
    {
        GetPlayerLoopHooks() = saved;
        g_PendingAtSync = nullptr;
        RenderersTest::TearDown();
    }

    // The renderers a camera at the origin looking down -z keeps.
    std::vector<BaseRenderer*> Cull()
    {
        RendererScene& scene = GetRendererScene();
        CullingParameters p = PerspectiveCullingParameters(60.0f, 1.0f, 1.0f, 100.0f);
        scene.ApplyPendingBoundsUpdates();
        SetRendererSceneSources(p, scene);
        CullResults results;
        results.AllocateVisibleLists(p);
        CullScene(p, results);
        std::vector<BaseRenderer*> visible;
        for (size_t i = 0; i < results.visibleRenderers.size(); ++i)
            visible.push_back(results.visibleRenderers[i].renderer);
        scene.EndFrame();
        return visible;
    }

    PlayerLoopHooks saved;
    std::vector<int> pendingAtSync;
};
} // namespace

TEST_F(PrepareRenderersTest, SyncsParticlesFirstThenEmptiesThePendingList)
{
    Renderer* joining = MakeTestRenderer("Joining");
    Renderer* leaving = MakeTestRenderer("Leaving");
    joining->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    leaving->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    PrepareRenderersForFrame();
    ASSERT_TRUE(leaving->IsInScene());
    pendingAtSync.clear();

    // A script's Update enables one renderer (queued), disables another (out at once) and queues a
    // third that it disables again before the frame: the walk brings the first in and keeps the
    // third out, before the frame's first camera culls.
    joining->SetEnabled(false);
    PrepareRenderersForFrame();
    ASSERT_FALSE(joining->IsInScene());
    pendingAtSync.clear();
    Renderer* undecided = MakeTestRenderer("Undecided");
    undecided->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
    joining->SetEnabled(true);
    leaving->SetEnabled(false);
    undecided->SetEnabled(false);
    EXPECT_EQ(2, GetPendingRendererCount());
    PrepareRenderersForFrame();
    EXPECT_EQ(std::vector<int>({2}), pendingAtSync);
    EXPECT_EQ(0, GetPendingRendererCount());
    EXPECT_TRUE(joining->IsInScene());
    EXPECT_FALSE(leaving->IsInScene());
    EXPECT_FALSE(undecided->IsInScene());
    EXPECT_EQ(std::vector<BaseRenderer*>({joining}), Cull());
    // Nothing pending: only the row runs.
    PrepareRenderersForFrame();
    EXPECT_EQ(std::vector<int>({2, 0}), pendingAtSync);
}

TEST_F(PrepareRenderersTest, TheRowsHoldThePreparationAndTheCameraPasses)
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.PrepareRenderersForFrame = nullptr;
    hooks.RenderManagerPrepareCameras = nullptr;
    hooks.RenderManagerRenderCameras = nullptr;
    const ScriptingNeighbourHooks savedScripting = GetScriptingNeighbourHooks();
    RegisterRenderManagerPlayerHooks();
    EXPECT_NE(nullptr, GetScriptingNeighbourHooks().RenderManagerAddOnRenderObject);
    EXPECT_EQ(&PrepareRenderersForFrame, hooks.PrepareRenderersForFrame);
    EXPECT_EQ(&RenderManagerRenderOffscreenCameras, hooks.RenderManagerPrepareCameras);
    EXPECT_EQ(&RenderManagerRenderCameras, hooks.RenderManagerRenderCameras);
    // The passes run their bookkeeping with empty camera rows and no cameras.
    PlayerHook::RenderManagerPrepareCameras();
    PlayerHook::RenderManagerRenderCameras();
    EXPECT_FALSE(GetRenderManager().IsRendering());
    SetRenderObjectCallback(nullptr);
    GetScriptingNeighbourHooks() = savedScripting;
}
