#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <optional>

namespace
{
const int kGlobalClasses[kGlobalManagerSlotCount] = {129, 13, 78, 11, 94, 116, 30, 5, 98, 55, 141, 47, 147, 149, 155, 126, 19};
const int kSceneClasses[5] = {29, 104, 127, 157, 196};

// A main data file holding the listed classes, behind the fake persistent manager.
class ManagerLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeleteAllManagers();
        m_Console.emplace(LogRecorder::kConsole);
        // Loading lowers the run-time counter; start above the lowered range to observe it.
        m_SavedCounter = GetRuntimeInstanceIDCounter();
        SetRuntimeInstanceIDCounterForTests(-10);
    }
    void TearDown() override
    {
        m_Console.reset();
        DeleteAllManagers();
        ClearTagAndLayerTables();
        // IDs below the saved value were never handed out, so no later object can meet one in use.
        SetRuntimeInstanceIDCounterForTests(m_SavedCounter);
        InitializeManagerClassIDs();
    }
    void AddMainData(std::vector<int> classIDs)
    {
        std::vector<SerializedObjectInfo> objects;
        int local = 1;
        for (int classID : classIDs)
            objects.push_back({local++, classID});
        m_Persistent->AddFile("mainData", objects);
    }
    static std::vector<int> AllGlobalsExcept(int missing)
    {
        std::vector<int> ids;
        for (int classID : kGlobalClasses)
            if (classID != missing)
                ids.push_back(classID);
        return ids;
    }

    // A listed class this executable cannot produce, whichever stand-ins other tests register,
    // and unrelated to the managers so that no manager counts as an instance of it.
    static int UnproducibleClassID()
    {
        for (int id = 0; id <= GetLargestRegisteredClassID(); ++id)
        {
            const ClassRecord* record = FindClassRecord(id);
            if (record && !record->factory && !IsDerivedFrom(id, ClassID::GameManager) &&
                !IsDerivedFrom(ClassID::GameManager, id))
                return id;
        }
        return -1;
    }

    ScopedPersistentManager m_Persistent;
    std::optional<LogRecorder> m_Console;
    int m_SavedCounter = 0;
};
}

TEST_F(ManagerLoading, PreloadFillsTheFivePreloadSlots)
{
    AddMainData(AllGlobalsExcept(-1));
    std::string error = "stale";
    PreloadGlobalGameManagers(error, "mainData");
    EXPECT_EQ(error, "");
    for (int slot : kPreloadManagerSlots)
    {
        ASSERT_NE(GetManagerFromContext(slot), nullptr) << slot;
        EXPECT_EQ(GetManagerFromContext(slot)->GetCachedClassID(), GetManagerContext().classIDs[slot]);
        EXPECT_GT(GetManagerFromContext(slot)->GetInstanceID(), 0);
    }
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::TagManager), nullptr);
}

TEST_F(ManagerLoading, PreloadWithoutAnInputManagerNamesSlotOneAtPositionOne)
{
    AddMainData(AllGlobalsExcept(ClassID::InputManager));
    std::string error;
    PreloadGlobalGameManagers(error, "mainData");
    EXPECT_EQ(error, "Could..... not preload global game manager #1   i=1");
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::InputManager), nullptr);
}

TEST_F(ManagerLoading, AMissingManagerIsCreatedFromCodeWithAConsoleLine)
{
    AddMainData(AllGlobalsExcept(ClassID::ResourceManager));
    std::string error = "stale";
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "");
    EXPECT_EQ(m_Console->Messages(), std::vector<std::string>({"Loading manager failed, creating from code 147\n"}));
    Object* resources = GetManagerFromContext(ManagerSlot::ResourceManager);
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->GetCachedClassID(), ClassID::ResourceManager);
    EXPECT_LT(resources->GetInstanceID(), 0);
    EXPECT_EQ(resources->GetMemoryLabel(), kMemBaseObject);
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        EXPECT_NE(GetManagerFromContext(slot), nullptr) << slot;
    EXPECT_TRUE(m_Persistent->m_ReservedStartupIDs);
    EXPECT_LE(GetRuntimeInstanceIDCounter(), -10000);
}

TEST_F(ManagerLoading, ATooManyManagerLeavesItsSlotEmptyAndReservesNothing)
{
    AddMainData(AllGlobalsExcept(-1));
    ASSERT_NE(CreateGameManagerFromCode(ClassID::TimeManager), nullptr);
    std::string error;
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "PlayerLoadGlobalManagers:  Too many instances of TimeManager\n");
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::TimeManager), nullptr);
    EXPECT_NE(GetManagerFromContext(ManagerSlot::TagManager), nullptr);
    EXPECT_FALSE(m_Persistent->m_ReservedStartupIDs);
    EXPECT_GT(GetRuntimeInstanceIDCounter(), -10000);
}

TEST_F(ManagerLoading, ProblemsAreListedInSlotOrder)
{
    // Slot 2 asks for a class that is created from code but is no manager, and a second time
    // manager is alive: the missing piece comes first, as slot 2 precedes slot 7.
    AddMainData(AllGlobalsExcept(ClassID::TagManager));
    GetManagerContext().classIDs[ManagerSlot::TagManager] = ClassID::Transform;
    ASSERT_NE(CreateGameManagerFromCode(ClassID::TimeManager), nullptr);
    std::string error;
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "PlayerLoadGlobalManagers:  Missing Transform Too many instances of TimeManager\n");
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::TagManager), nullptr);
    std::vector<Object*> transforms;
    FindObjectsOfClassID(ClassID::Transform, &transforms, false);
    for (Object* transform : transforms)
        DeleteObjectLocked(transform);
}

// A manager class without a factory in this build counts as a class outside the build: its slot
// stays empty and neither loading step fails for it.
TEST_F(ManagerLoading, AManagerClassWithoutFactoryLeavesItsSlotEmptyWithoutError)
{
    const int unproducible = UnproducibleClassID();
    ASSERT_NE(unproducible, -1);
    AddMainData(AllGlobalsExcept(ClassID::GraphicsSettings));
    GetManagerContext().classIDs[ManagerSlot::GraphicsSettings] = unproducible;
    std::string error = "stale";
    PreloadGlobalGameManagers(error, "mainData");
    EXPECT_EQ(error, "");
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::GraphicsSettings), nullptr);
    EXPECT_NE(GetManagerFromContext(ManagerSlot::QualitySettings), nullptr);

    error = "stale";
    PlayerLoadGlobalManagers(error, "mainData");
    EXPECT_EQ(error, "");
    EXPECT_TRUE(m_Console->Empty());
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::GraphicsSettings), nullptr);
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        if (slot != ManagerSlot::GraphicsSettings)
        {
            EXPECT_NE(GetManagerFromContext(slot), nullptr) << slot;
        }
    }
    EXPECT_TRUE(m_Persistent->m_ReservedStartupIDs);
}

TEST_F(ManagerLoading, BindingCreatesMissingSceneManagersAndReportsDuplicates)
{
    AddMainData(AllGlobalsExcept(-1));
    std::string error;
    PlayerLoadGlobalManagers(error, "mainData");
    ASSERT_EQ(error, "");

    // A loaded scene: two render settings, no lightmap settings.
    Object* first = Object::Produce(ClassID::RenderSettings, 9000, kMemBaseObject, kCreateObjectDefault);
    Object* second = Object::Produce(ClassID::RenderSettings, 9002, kMemBaseObject, kCreateObjectDefault);
    Object* scene = Object::Produce(ClassID::SceneSettings, 9004, kMemBaseObject, kCreateObjectDefault);
    AwakeQueue queue;
    queue.Init(kMemBaseObject);
    queue.Add(*second);
    queue.Add(*first);
    queue.Add(*scene);
    ASSERT_EQ(queue.GetBucket(0).size(), 3u);

    LogRecorder log;
    BindGlobalManagersToContext(queue);
    EXPECT_TRUE(queue.GetBucket(0).empty());
    EXPECT_EQ(log.Count("Multiple managers are loaded of type: RenderSettings"), 1u);
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::RenderSettings), std::min(first, second, std::less<Object*>()));
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::SceneSettings), scene);
    Object* lightmaps = GetManagerFromContext(ManagerSlot::LightmapSettings);
    ASSERT_NE(lightmaps, nullptr);
    EXPECT_EQ(lightmaps->GetCachedClassID(), ClassID::LightmapSettings);
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_NE(GetManagerFromContext(slot), nullptr) << slot;

    std::vector<int> collected;
    CollectGlobalManagers(collected);
    ASSERT_EQ(collected.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(collected[i], GetManagerFromContext(kFirstLevelManagerSlot + i)->GetInstanceID());

    CleanupGlobalManagers();
    for (int slot = kFirstLevelManagerSlot; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(GetManagerFromContext(slot), nullptr) << slot;
    EXPECT_NE(GetManagerFromContext(ManagerSlot::TagManager), nullptr);
}

TEST_F(ManagerLoading, DestroyingAManagerEmptiesItsSlot)
{
    Object* tags = CreateGameManagerFromCode(ClassID::TagManager);
    ASSERT_NE(tags, nullptr);
    SetManagerPtrInContext(ManagerSlot::TagManager, tags);
    SetManagerPtrInContext(ManagerSlot::InputManager, tags);
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::TagManager), tags);
    DeleteObjectLocked(tags);
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::TagManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(ManagerSlot::InputManager), nullptr);
    EXPECT_EQ(GetManagerFromContext(-1), nullptr);
    EXPECT_EQ(GetManagerFromContext(kManagerSlotCount), nullptr);
    EXPECT_TRUE(IsWorldPlaying());
}

TEST(ManagerContext, SlotClassIDsComeFromTheSlotList)
{
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        EXPECT_EQ(context.classIDs[slot], kGlobalClasses[slot]) << slot;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(context.classIDs[kFirstLevelManagerSlot + i], kSceneClasses[i]);
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(IsDerivedFrom(context.classIDs[slot],
                                slot < kGlobalManagerSlotCount ? ClassID::GlobalGameManager : ClassID::LevelGameManager),
                  true)
            << slot;
}

TEST(AwakeQueue, ClassesGoToTheirBuckets)
{
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::Animator), 5);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::MonoBehaviour), 7);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::TerrainData), 6);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::Rigidbody), 2);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::Rigidbody2D), 2);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::Canvas), 3);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::GameObject), 4);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::Transform), 4);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::TagManager), 0);
    EXPECT_EQ(AwakeQueue::BucketForClassID(ClassID::Mesh), 1);
}
