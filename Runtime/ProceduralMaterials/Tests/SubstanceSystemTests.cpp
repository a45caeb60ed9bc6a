// The procedural-material system: routing of input values, rebuild merging, removal during a
// computation, cancelled updates, processor bytes and budgets, waiting with progress, the
// wake-up that is never lost, shutdown under signals, and a stress run of both client threads
// against the worker (run under ThreadSanitizer in the tsan build).

#include "Runtime/Objects/Persistence/LoadingProgress.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/ProceduralMaterials/ProceduralCacheServices.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"
#include "Runtime/Startup/ProceduralMaterialServices.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

class SubstanceSystemTest : public ProceduralTest
{
protected:
    // A linked material with 16 x 16 outputs whose first results are uploaded.
    ProceduralMaterial* MakeLinked(const char* prototype)
    {
        ProceduralMaterial* material = MakeMaterial(prototype);
        SubstanceInput* size = material->FindInput("$outputsize");
        size->value.scalar[0] = size->value.scalar[1] = 4;
        LinkAndWait(material);
        EXPECT_NE(material->GetSubstanceHandle(), nullptr);
        return material;
    }

    // Polls (without signalling) until the condition holds; false after the timeout.
    template<class Condition>
    static bool Eventually(Condition condition, double seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
};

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

TEST_F(SubstanceSystemTest, ProcessorBytes)
{
    const struct
    {
        int processors, usage;
        int usedBelow; // processors 0..usedBelow-1 get 9, the rest 1
    } cases[] = {{8, 2, 4}, {1, 2, 1}, {8, 1, 1}, {8, 0, 32}, {8, 3, 32}, {0, 2, 1}};
    for (const auto& c : cases)
    {
        const ProcKitHardResources record = BuildSubstanceHardResources(c.processors, c.usage, 77);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(record.processors[i], i < c.usedBelow ? 9 : 1)
                << c.processors << " processors, usage " << c.usage << ", processor " << i;
        EXPECT_EQ(record.memoryBudget, 77u);
        EXPECT_EQ(record.reserved0, 0u);
    }
}

TEST_F(SubstanceSystemTest, BudgetsNormalRaisedAndBumped)
{
    ProceduralMaterial* wood = MakeLinked("Wood");
    const struct
    {
        int cacheSize;
        bool raise, bump;
        uint32_t budget;
    } steps[] = {{0, false, false, 0x4000000u}, {0, true, false, 0x8000000u}, {0, true, true, 0x10000000u},
                 {0, true, true, 0u},           {4, false, false, 1u},        {4, true, false, 0x4000000u}};
    int lastSize = -1;
    for (const auto& step : steps)
    {
        if (step.cacheSize != lastSize)
            wood->SetCacheSize(step.cacheSize);
        lastSize = step.cacheSize;
        System().ApplyMemoryBudget(wood, step.raise, step.bump);
        EXPECT_EQ(System().GetLastHardResources().memoryBudget, step.budget)
            << "cache size " << step.cacheSize << (step.raise ? " raised" : " normal") << (step.bump ? " bumped" : "");
    }

    System().SetProcessorUsage(2);
    System().ApplyMemoryBudget(wood, false, false);
    EXPECT_EQ(ProceduralMaterial::GetProceduralProcessorUsage(), 2);
    EXPECT_EQ(System().GetLastHardResources().processors[0], 9);
}

TEST_F(SubstanceSystemTest, WaitUntilIdleFeedsTheProgressFromTheLinkQueue)
{
    LoadingProgress progress;
    System().WaitUntilIdle(&progress);
    EXPECT_EQ(progress.totalItems.load(), 0.0f);
    EXPECT_EQ(progress.finishedItems.load(), 0.0f);

    for (int i = 0; i < 4; ++i)
        System().QueueForLinking(MakeMaterial(i % 2 ? "Wood" : "Stone"));
    System().WaitUntilIdle(&progress);
    EXPECT_EQ(progress.totalItems.load(), 4.0f);
    EXPECT_EQ(progress.finishedItems.load(), 4.0f);
    EXPECT_TRUE(System().IsLoadGenerationDone());
}

TEST_F(SubstanceSystemTest, LoadGenerationCountsOnlyTheCurrentLevelsMaterials)
{
    ProceduralMaterial* earlier = MakeLinked("Wood");
    System().IncrementLoadGeneration();
    ProceduralMaterial* level = MakeMaterial("Stone");
    EXPECT_EQ(level->GetLoadGeneration(), earlier->GetLoadGeneration() + 1);
    earlier->GetResolvedTextures()[0]->Invalidate();
    earlier->RebuildTextures();
    EXPECT_TRUE(System().IsLoadGenerationDone()) << "an earlier level's work does not hold this load";
    System().QueueForLinking(level);
    EXPECT_FALSE(System().IsLoadGenerationDone());
    System().WaitUntilIdle(nullptr);
    EXPECT_TRUE(System().IsLoadGenerationDone());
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
        signaller.join();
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

TEST_F(SubstanceSystemTest, PlayerRowsAreFilledWhileTheSystemExists)
{
    RegisterProceduralMaterialServices();
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    ASSERT_NE(hooks.ProceduralMaterialUpdate, nullptr);
    const int generation = System().GetLoadGeneration();
    PlayerHook::ProceduralMaterialCountLevelLoad();
    EXPECT_EQ(System().GetLoadGeneration(), generation + 1);
    EXPECT_FALSE(PlayerHook::ProceduralMaterialHasPendingWork());
    System().QueueForLinking(MakeMaterial("Wood"));
    EXPECT_TRUE(PlayerHook::ProceduralMaterialHasPendingWork()) << "the level's material waits for its link";
    LoadingProgress progress;
    PlayerHook::ProceduralMaterialWaitUntilIdle(&progress);
    EXPECT_FALSE(PlayerHook::ProceduralMaterialHasPendingWork());
    EXPECT_EQ(progress.totalItems.load(), 1.0f);
    EXPECT_EQ(progress.finishedItems.load(), 1.0f);

    // The rows as the destroyed system leaves them, then as a new one fills them.
    FillProceduralMaterialPlayerHooks(nullptr);
    EXPECT_TRUE(hooks.ProceduralMaterialUpdate == nullptr && hooks.ProceduralMaterialCountLevelLoad == nullptr &&
                hooks.ProceduralMaterialHasPendingWork == nullptr && hooks.ProceduralMaterialUpdateStep == nullptr &&
                hooks.ProceduralMaterialWaitUntilIdle == nullptr);
    FillProceduralMaterialPlayerHooks(&System());
    EXPECT_NE(hooks.ProceduralMaterialWaitUntilIdle, nullptr);
    SetProceduralCacheServices(ProceduralCacheServices());
}
