// The procedural-material system: processor bytes and budgets, waiting with progress, load
// generations and the player's rows. The worker against its client threads is tested in
// SubstanceSystemThreadTests.cpp.

#include "Runtime/Objects/Persistence/LoadingProgress.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/ProceduralMaterials/ProceduralCacheServices.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"
#include "Runtime/Startup/ProceduralMaterialServices.h"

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
