#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
Object* MakeObject(int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return Object::Produce(ClassID::TagManager, instanceID, kMemBaseObject, mode);
}

// The counter rules: (counter before, lowered first?, IDs of the next two run-time objects).
struct CounterCase
{
    int counterBefore;
    bool lower;
    int firstID;
    int secondID;
};

class RuntimeInstanceIDs : public ::testing::TestWithParam<CounterCase>
{
protected:
    // Put back the counter seen before, so later objects cannot take IDs still in use.
    void SetUp() override { m_SavedCounter = GetRuntimeInstanceIDCounter(); }
    void TearDown() override { SetRuntimeInstanceIDCounterForTests(m_SavedCounter); }
    int m_SavedCounter = 0;
};
}

TEST_P(RuntimeInstanceIDs, CounterStepsByMinusTwoAndIsLoweredOnce)
{
    const CounterCase& c = GetParam();
    SetRuntimeInstanceIDCounterForTests(c.counterBefore);
    if (c.lower)
        LowerRuntimeInstanceIDCounter();
    ScopedObject first(MakeObject());
    ScopedObject second(MakeObject());
    EXPECT_EQ(first.Get()->GetInstanceID(), c.firstID);
    EXPECT_EQ(second.Get()->GetInstanceID(), c.secondID);
    EXPECT_EQ(GetRuntimeInstanceIDCounter(), c.secondID);
}

INSTANTIATE_TEST_SUITE_P(Table, RuntimeInstanceIDs,
                         ::testing::Values(CounterCase{-10, false, -12, -14},   // the start value
                                           CounterCase{-14, true, -10002, -10004},
                                           CounterCase{-9998, true, -10002, -10004},
                                           CounterCase{-10000, true, -10002, -10004},
                                           CounterCase{-20000, true, -20002, -20004},
                                           CounterCase{-10, true, -10002, -10004}));

TEST(InstanceIDMap, LoadingThreadObjectsStayOutOfTheMapUntilIntegrated)
{
    Object* object = MakeObject(1234, kCreateObjectFromNonMainThread);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetInstanceID(), 1234);
    EXPECT_EQ(object->GetCachedClassID(), ClassID::TagManager);
    EXPECT_EQ(InstanceIDToObjectNoLock(1234), nullptr);
    RegisterLoadedObject(*object);
    EXPECT_EQ(InstanceIDToObjectNoLock(1234), object);
    DeleteObjectLocked(object);
    EXPECT_EQ(InstanceIDToObjectNoLock(1234), nullptr);
}

TEST(InstanceIDMap, EnteringAnIDTwiceKeepsTheFirstObject)
{
    Object* first = MakeObject(2000, kCreateObjectDefault);
    Object* second = MakeObject(2000, kCreateObjectDefault);
    EXPECT_EQ(InstanceIDToObjectNoLock(2000), first);
    // Deleting the object that never got the entry leaves the first one reachable.
    DeleteObjectLocked(second);
    EXPECT_EQ(InstanceIDToObjectNoLock(2000), first);
    DeleteObjectLocked(first);
    EXPECT_EQ(InstanceIDToObjectNoLock(2000), nullptr);
}

// The removal count moves exactly when an ID's map entry goes, so a pointer kept for an ID is
// dropped only then.
TEST(InstanceIDMap, RemovalCountMovesOnlyWhenAnEntryLeavesTheMap)
{
    const uint32_t before = GetObjectRemovalCount();
    Object* first = MakeObject(2002, kCreateObjectDefault);
    Object* second = MakeObject(2002, kCreateObjectDefault);
    Object* unregistered = MakeObject(2004, kCreateObjectFromNonMainThread);
    EXPECT_EQ(before, GetObjectRemovalCount()) << "creating objects";
    DeleteObjectLocked(second);
    DeleteObjectLocked(unregistered);
    EXPECT_EQ(before, GetObjectRemovalCount()) << "deleting objects that never had the entry";
    DeleteObjectLocked(first);
    EXPECT_EQ(before + 1, GetObjectRemovalCount());
}

TEST(InstanceIDMap, FindObjectsOfClassZeroListsEverythingSortedNegativesFirst)
{
    ScopedObject a(MakeObject(40, kCreateObjectDefault));
    ScopedObject b(MakeObject());
    ScopedObject c(MakeObject(20, kCreateObjectDefault));
    ScopedObject d(MakeObject());
    std::vector<int> ids;
    const size_t count = FindObjectIDsOfClassID(ClassID::Object, &ids, true);
    EXPECT_EQ(count, ids.size());
    EXPECT_EQ(count, GetLiveObjectCount());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    ASSERT_GE(ids.size(), 4u);
    EXPECT_LT(ids.front(), 0);
    EXPECT_EQ(FindObjectIDsOfClassID(ClassID::TagManager, nullptr, false), count);
    EXPECT_EQ(FindObjectIDsOfClassID(ClassID::Component, nullptr, false), 0u);
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::GlobalGameManager, &objects, true);
    ASSERT_EQ(objects.size(), count);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->GetInstanceID(), ids[i]);
}

TEST(InstanceIDMap, DereferenceLoadsOnlyPositiveIDs)
{
    ScopedPersistentManager persistent;
    persistent->AddFile("level0", {{1, ClassID::TagManager}});
    const int fileID = persistent->InstanceIDFromPathAndLocalID("level0", 1);
    EXPECT_EQ(DereferencePPtr(0), nullptr);
    EXPECT_EQ(DereferencePPtr(-4242), nullptr);
    EXPECT_EQ(persistent->LoadCount(), 0);
    EXPECT_TRUE(IsObjectAvailable(fileID));
    Object* loaded = DereferencePPtr(fileID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), fileID);
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_EQ(DereferencePPtr(fileID), loaded);
    EXPECT_EQ(persistent->LoadCount(), 1);

    int ids[3] = {fileID, 0, fileID + 100};
    ClearLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[2], fileID + 100);

    DeleteObjectAndUnpersist(loaded);
    ASSERT_EQ(persistent->m_Unpersisted.size(), 1u);
    EXPECT_EQ(persistent->m_Unpersisted[0], fileID);
}

TEST(Object, FlagWordHoldsLabelHideFlagsPersistenceAndClassID)
{
    ScopedObject object(Object::Produce(ClassID::TagManager, 0, kMemManager, kCreateObjectDefault));
    Object& o = *object.Get();
    EXPECT_EQ(o.GetFlagWord() & 0x1FFF, uint32_t(kMemManager));
    EXPECT_EQ(o.GetFlagWord() >> 20, uint32_t(ClassID::TagManager));
    o.SetHideFlags(0x1F);
    EXPECT_EQ(o.GetHideFlags(), 0xF);
    EXPECT_EQ((o.GetFlagWord() >> 15) & 0xF, 0xFu);
    Object::SetIsPersistent(o, true);
    EXPECT_EQ((o.GetFlagWord() >> 19) & 1, 1u);
    EXPECT_EQ(o.GetCachedClassID(), ClassID::TagManager);
    EXPECT_EQ(o.GetMemoryLabel(), kMemManager);
    Object::SetIsPersistent(o, false);
    o.SetHideFlags(0);
    EXPECT_EQ(o.GetFlagWord(), (uint32_t(ClassID::TagManager) << 20) | uint32_t(kMemManager));
}

namespace
{
std::vector<std::pair<int, int>> s_DestroyCalls;  // (user data tag, event code)

void RecordDestroy(void* userData, Object*, int code)
{
    s_DestroyCalls.push_back(std::make_pair(int(reinterpret_cast<intptr_t>(userData)), code));
}
}

TEST(Object, DestroyingSendsCodeTwoToEachCallbackOnceNewestFirst)
{
    s_DestroyCalls.clear();
    const int blocksBefore = EventList::GetEventPoolBlocksInUse();
    Object* object = MakeObject();
    const int id = object->GetInstanceID();
    EventList::AddEventCallback(*object, &RecordDestroy, reinterpret_cast<void*>(1));
    EventList::AddEventCallback(*object, &RecordDestroy, reinterpret_cast<void*>(2));
    EventList::AddEventCallback(*object, &RecordDestroy, reinterpret_cast<void*>(3));
    DeleteObjectLocked(object);
    const std::vector<std::pair<int, int>> expected = {{3, 2}, {2, 2}, {1, 2}};
    EXPECT_EQ(s_DestroyCalls, expected);
    EXPECT_EQ(InstanceIDToObjectNoLock(id), nullptr);
    EXPECT_EQ(EventList::GetEventPoolBlocksInUse(), blocksBefore);
}

TEST(InstanceIDMap, ThreadsCreateLookUpAndDeleteUnderTheLock)
{
    const size_t liveBefore = GetLiveObjectCount();
    const int kThreads = 8;
    const int kPerThread = 1500;
    std::vector<std::vector<int>> ids(kThreads);
    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &ids, &failures] {
            std::vector<Object*> mine;
            for (int i = 0; i < kPerThread; ++i)
            {
                Object* object = MakeObject();
                mine.push_back(object);
                ids[t].push_back(object->GetInstanceID());
                if (InstanceIDToObjectThreadSafe(object->GetInstanceID()) != object)
                    ++failures;
            }
            for (size_t i = 0; i < mine.size(); i += 2)
                DeleteObjectLocked(mine[i]);
            for (size_t i = 1; i < mine.size(); i += 2)
                if (LoadObjectFromInstanceIDThreaded(ids[t][i]) != mine[i])
                    ++failures;
            for (size_t i = 0; i < mine.size(); i += 2)
                if (InstanceIDToObjectThreadSafe(ids[t][i]) != nullptr)
                    ++failures;
            for (size_t i = 1; i < mine.size(); i += 2)
                DeleteObjectLocked(mine[i]);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<int> unique;
    for (const std::vector<int>& list : ids)
        for (int id : list)
        {
            EXPECT_LT(id, 0);
            EXPECT_EQ(id % 2, 0);
            unique.insert(id);
        }
    EXPECT_EQ(unique.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(GetLiveObjectCount(), liveBefore);
}
