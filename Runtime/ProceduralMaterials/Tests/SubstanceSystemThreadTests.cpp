// The procedural-material system's worker against its client threads: input values travelling
// with their job, removal during a computation, cancelled updates, the wake-up that is never lost,
// shutdown under signals, and a stress run of the main and the loading thread against the worker.
// These are the tests test.sh runs under ThreadSanitizer (the tsan tree builds this file alone).

#include "Runtime/Objects/Persistence/LoadingProgress.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

TEST_F(SubstanceSystemTest, InputValuesTravelWithTheirJob)
{
    ProceduralMaterial* wood = MakeLinked("Wood");

    // A value on a linked, idle material without a rebuild is dropped at the next update.
    wood->SetProceduralFloat("grain", 0.9f);
    EXPECT_EQ(System().GetPendingCount(), 1u);
    System().Update(0);
    EXPECT_EQ(System().GetPendingCount(), 0u);
    EXPECT_FLOAT_EQ(wood->GetProceduralFloat("grain"), 0.5f);

    // A value and several rebuilds in one frame: one job, the value applied when the worker starts
    // it. The worker is held in another material's computation meanwhile, so it cannot take the job.
    ProceduralMaterial* blocker = MakeLinked("Wood");
    blocker->GetResolvedTextures()[0]->Invalidate();
    ProcKitTestControlsArmLatch("HandleStart");
    blocker->RebuildTextures();
    System().Update(0);
    ProcKitTestControlsWaitUntilHeld();
    const uint32_t starts = ProcKitTestControlsCallCount("HandleStart");
    wood->SetProceduralFloat("grain", 0.8f);
    wood->SetProceduralFloat("grain", 0.7f);
    for (int i = 0; i < 3; ++i)
        wood->RebuildTextures();
    EXPECT_EQ(System().GetRenderQueueLength(), 1u);
    EXPECT_EQ(System().GetPendingCount(), 0u);
    EXPECT_FLOAT_EQ(wood->GetProceduralFloat("grain"), 0.5f) << "not applied before the job starts";
    ProcKitTestControlsReleaseLatch();
    System().WaitUntilIdle(nullptr);
    EXPECT_FLOAT_EQ(wood->GetProceduralFloat("grain"), 0.7f) << "the later value replaced the earlier";
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleStart"), starts + 1) << "computed once";

    // A material in the link queue takes the value at once.
    ProceduralMaterial* stone = MakeMaterial("Stone");
    System().QueueForLinking(stone);
    stone->SetProceduralFloat("tiles", 6);
    EXPECT_FLOAT_EQ(stone->GetProceduralFloat("tiles"), 6.0f);
    EXPECT_TRUE(System().IsProcessing(stone));
    System().WaitUntilIdle(nullptr);
    EXPECT_FALSE(System().IsProcessing(stone));
}

TEST_F(SubstanceSystemTest, RemovalDuringTheCurrentJobWaitsAndUploadsNothingOfIt)
{
    ProceduralMaterial* wood = MakeLinked("Wood");
    ProceduralTexture* texture = wood->GetResolvedTextures()[0];
    texture->Invalidate();
    ProcKitTestControlsArmLatch("HandleStart");
    wood->RebuildTextures();
    System().Update(0);
    ProcKitTestControlsWaitUntilHeld();
    ASSERT_TRUE(System().IsProcessing(wood));

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        System().RemoveMaterial(wood);
        removed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(removed.load()) << "the removal waits for the current job";
    ProcKitTestControlsReleaseLatch();
    remover.join();
    EXPECT_TRUE(wood->HasFlag(kProceduralRemoved));
    EXPECT_EQ(System().GetFinishedCount(), 0u);
    ProceduralTestDevice().ClearLog();
    System().Update(0);
    EXPECT_TRUE(ProceduralTestDevice().Log().empty()) << "none of its finished jobs is uploaded";
    EXPECT_EQ(texture->GetUploadedWidth(), 0);
    EXPECT_FALSE(System().IsProcessing(wood));
}

TEST_F(SubstanceSystemTest, CancelEmptiesTheRenderQueueButLetsTheCurrentJobFinish)
{
    ProceduralMaterial* wood = MakeLinked("Wood");
    ProceduralMaterial* stone = MakeLinked("Stone");
    wood->GetResolvedTextures()[0]->Invalidate();
    stone->GetResolvedTextures()[0]->Invalidate();
    ProcKitTestControlsArmLatch("HandleStart");
    wood->RebuildTextures();
    System().Update(0);
    ProcKitTestControlsWaitUntilHeld();
    stone->RebuildTextures();
    System().Update(1);
    EXPECT_EQ(System().GetRenderQueueLength(), 0u);
    ProcKitTestControlsReleaseLatch();
    ASSERT_TRUE(Eventually([&] { return System().GetFinishedCount() == 1; }));
    System().Update(0);
    EXPECT_EQ(wood->GetResolvedTextures()[0]->GetUploadState(), kProceduralUploadGenerated);
    EXPECT_EQ(stone->GetResolvedTextures()[0]->GetUploadedWidth(), 0) << "the cancelled job never ran";
    EXPECT_TRUE(System().IsIdle());
}

TEST_F(SubstanceSystemTest, NoWakeUpIsLost)
{
    ProceduralMaterial* wood = MakeLinked("Wood");
    for (int i = 0; i < 300; ++i)
    {
        wood->GetResolvedTextures()[0]->Invalidate();
        wood->RebuildTextures();
        System().Signal();
        ASSERT_TRUE(Eventually([&] { return System().GetFinishedCount() == 1; })) << "iteration " << i;
        System().Update(0);
    }
}

TEST_F(SubstanceSystemTest, ShutdownJoinsTheWorkerWhileSignalsArrive)
{
    for (int i = 0; i < 1000; ++i)
    {
        SubstanceSystem* system = new SubstanceSystem();
        std::atomic<bool> go{false};
        std::thread signaller([&] {
            while (!go.load())
            {
            }
            for (int n = 0; n < 20; ++n)
                system->Signal();
        });
        go = true;
        system->StopWorker();
        // Joined, whatever the signals did meanwhile; signals after the stop start nothing.
        EXPECT_FALSE(system->IsWorkerRunning()) << i;
        signaller.join();
        system->Signal();
        EXPECT_FALSE(system->IsWorkerRunning()) << i;
        delete system;
    }
}

TEST_F(SubstanceSystemTest, StressFromTheMainAndTheLoadingThread)
{
    std::vector<ProceduralMaterial*> shared;
    for (const char* prototype : {"Wood", "Stone", "Wood"})
        shared.push_back(MakeLinked(prototype));
    std::atomic<bool> stop{false};
    std::thread loading([&] {
        std::mt19937 random(7);
        LoadingProgress progress;
        for (int i = 0; i < 3000 && !stop.load(); ++i)
        {
            ProceduralMaterial* m = shared[random() % shared.size()];
            switch (random() % 4)
            {
            case 0: System().QueueForLinking(m); break;
            case 1: m->SetProceduralFloat(m->GetInputs()[0].name, float(random() % 100) / 100.0f); break;
            case 2: System().QueueRebuild(m); break;
            default:
                if (i % 300 == 0)
                    System().WaitUntilIdle(&progress);
            }
        }
    });
    std::mt19937 random(11);
    std::vector<ProceduralMaterial*> own;
    for (int i = 0; i < 7000; ++i)
    {
        const int op = int(random() % 10);
        if (op == 0 || own.empty())
        {
            ProceduralMaterial* m = MakeMaterial(random() % 2 ? "Wood" : "Stone");
            m->FindInput("$outputsize")->value.scalar[0] = 3;
            m->FindInput("$outputsize")->value.scalar[1] = 3;
            System().QueueForLinking(m);
            own.push_back(m);
            continue;
        }
        ProceduralMaterial* m = own[random() % own.size()];
        switch (op)
        {
        case 1: m->SetProceduralFloat(m->GetInputs()[0].name, float(random() % 10)); break;
        case 2: m->RebuildTextures(); break;
        case 3:
        {
            Destroy(m);
            own.erase(std::find(own.begin(), own.end(), m));
            break;
        }
        case 4:
            if (random() % 50 == 0)
                System().RemoveArchive(archive);
            break;
        case 5:
            if (random() % 100 == 0)
                System().WaitUntilIdle(nullptr);
            break;
        default: System().Update(0);
        }
    }
    stop = true;
    loading.join();
    System().WaitUntilIdle(nullptr);
    EXPECT_TRUE(System().IsIdle());
}

namespace
{
std::atomic<bool> s_TransitParked{false};
std::atomic<bool> s_TransitReleased{false};

void ParkInLinkTransit()
{
    s_TransitParked = true;
    while (!s_TransitReleased)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

// A material between the pending list and the link queue is still work: a waiter on another
// thread does not see the system idle or the load generation done, and the material's value is
// kept through the link.
TEST_F(SubstanceSystemTest, AMaterialOnItsWayToTheLinkQueueKeepsTheSystemBusy)
{
    ProceduralMaterial* stone = MakeMaterial("Stone");
    stone->SetProceduralFloat("tiles", 7);
    s_TransitParked = false;
    s_TransitReleased = false;
    SubstanceSystem::SetLinkTransitHookForTests(&ParkInLinkTransit);
    std::thread queueing([&] { System().QueueForLinking(stone); });
    while (!s_TransitParked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(System().GetLinkQueueLength(), 0u);
    bool idle = true, done = true;
    std::thread waiter([&] {
        idle = System().IsIdle();
        done = System().IsLoadGenerationDone();
    });
    waiter.join();
    EXPECT_FALSE(idle);
    EXPECT_FALSE(done);
    s_TransitReleased = true;
    queueing.join();
    SubstanceSystem::SetLinkTransitHookForTests(nullptr);
    EXPECT_TRUE(System().IsInLinkQueue(stone));
    System().WaitUntilIdle(nullptr);
    EXPECT_TRUE(System().IsIdle());
    EXPECT_FLOAT_EQ(stone->GetProceduralFloat("tiles"), 7.0f);
}
