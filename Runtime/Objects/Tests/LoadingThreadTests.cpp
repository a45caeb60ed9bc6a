#include "Runtime/Objects/Persistence/LockOrder.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"

#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace
{
const bool s_LoadingThreadClassesRegistered = RegisterPersistenceTestClassesOnce();

class LoadingThreadTest : public PersistenceTest
{
protected:
    // count Materials with path IDs 1..count and values equal to their path IDs, each referring
    // to the next one.
    std::string WriteChain(const std::string& name, int count)
    {
        FixtureFile file;
        std::vector<Object*> objects;
        for (int path = 1; path <= count; ++path)
            objects.push_back(&file.Add<ClassID::Material>(path, path));
        for (int i = 0; i + 1 < count; ++i)
            static_cast<TestAsset<ClassID::Material>*>(objects[size_t(i)])->refs.push_back(PPtr<Object>(objects[size_t(i) + 1]->GetInstanceID()));
        EXPECT_TRUE(file.Write(m_Folder.File(name)));
        return name;
    }
};

TEST_F(LoadingThreadTest, TenThousandObjectsIntegrateOnTheMainThreadWithinTheBudget)
{
    ASSERT_TRUE(s_LoadingThreadClassesRegistered);
    const int kCount = 10000;
    const std::string path = WriteChain("big.assets", kCount);
    LoadingProgress progress;
    std::atomic<bool> finished{false};
    std::thread loader([&] {
        EXPECT_FALSE(PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, &progress));
        PM().AllowIntegrationAndWait();
        finished = true;
    });
    // With a budget of 0 every call integrates exactly the first waiting object, unless the
    // clock did not move between two objects.
    size_t calls = 0;
    size_t largestStep = 0;
    while (!finished.load())
    {
        const size_t before = AwakeLog().size();
        PM().IntegrateThreadedObjects(0.0f);
        const size_t step = AwakeLog().size() - before;
        if (step)
        {
            ++calls;
            largestStep = std::max(largestStep, step);
        }
    }
    loader.join();

    ASSERT_EQ(AwakeLog().size(), size_t(kCount));
    EXPECT_GE(calls, size_t(kCount) / 2);
    EXPECT_LE(largestStep, 16u);
    EXPECT_EQ(progress.totalItems.load(), float(kCount));
    EXPECT_EQ(progress.finishedItems.load(), float(kCount));
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
    for (size_t i = 0; i < AwakeLog().size(); ++i)
    {
        const AwakeRecord& record = AwakeLog()[i];
        EXPECT_EQ(record.mode, kAwakeThreadedIntegrated);
        auto* object = static_cast<TestAsset<ClassID::Material>*>(InstanceIDToObjectNoLock(record.instanceID));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->value, int(i) + 1);  // list order is file order
        EXPECT_TRUE(object->loadingThreadHookRan);
        EXPECT_TRUE(object->IsPersistent());
    }
}

TEST_F(LoadingThreadTest, IntegratingEverythingAtOnceAwakesInClassOrder)
{
    FixtureFile file;
    file.Add<ClassID::Animator>(1);
    file.Add<ClassID::Material>(2);
    file.Add<ClassID::TerrainData>(3);
    file.Add<ClassID::Canvas>(4);
    file.Add<ClassID::Projector>(5);
    file.Add<ClassID::Mesh>(6);
    file.Add<ClassID::Animator>(7);
    ASSERT_TRUE(file.Write(m_Folder.File("scene.assets")));

    std::thread loader([&] { EXPECT_FALSE(PM().LoadFileCompletelyThreaded("scene.assets", nullptr, nullptr, -1, false, nullptr)); });
    loader.join();
    EXPECT_TRUE(PM().HasThreadedObjectsToIntegrate());
    const int first = PM().InstanceIDFromPathAndLocalID("scene.assets", 1);
    EXPECT_EQ(InstanceIDToObjectNoLock(first), nullptr);  // not visible before integration
    EXPECT_TRUE(PM().IsInThreadedLoad(first));
    EXPECT_TRUE(PM().IsObjectAvailable(first));
    EXPECT_NE(PM().FindThreadedObject(first), nullptr);

    PM().IntegrateAllThreadedObjects();
    std::vector<int> classes;
    std::vector<int> ids;
    for (const AwakeRecord& record : AwakeLog())
    {
        classes.push_back(record.classID);
        ids.push_back(record.instanceID);
        EXPECT_EQ(record.mode, kAwakeThreadedIntegrated);
    }
    const std::vector<int> expected = {ClassID::Material, ClassID::Mesh,     ClassID::Canvas,     ClassID::Projector,
                                       ClassID::Animator, ClassID::Animator, ClassID::TerrainData};
    EXPECT_EQ(classes, expected);
    ASSERT_EQ(ids.size(), 7u);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[4], ids[5]);
    EXPECT_NE(InstanceIDToObjectNoLock(first), nullptr);
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
}

// The loading thread is held inside the second object's loading-thread hook, so the first entry
// is complete and the second is not.
TEST_F(LoadingThreadTest, PerFrameIntegrationStallsAtAnIncompleteEntry)
{
    const std::string path = WriteChain("three.assets", 3);
    static Semaphore* s_Reached;
    static Semaphore* s_Release;
    Semaphore reached, release;
    s_Reached = &reached;
    s_Release = &release;
    LoadingThreadHook().store([](Object& object) {
        if (static_cast<TestAsset<ClassID::Material>&>(object).value == 2)
        {
            s_Reached->Signal();
            s_Release->WaitForSignal();
        }
    });
    PM().SetIntegrationAllowed(true);
    std::thread loader([&] { PM().LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr); });
    reached.WaitForSignal();
    {
        LogRecorder log;
        PM().IntegrateThreadedObjects(10.0f);
        EXPECT_TRUE(log.Contains("Stalling Integration because ThreadAwake for object is not completed"));
    }
    ASSERT_EQ(AwakeLog().size(), 1u);
    release.Signal();
    loader.join();
    LoadingThreadHook().store(nullptr);

    // A main-thread load takes a completed entry out of order.
    const int third = PM().InstanceIDFromPathAndLocalID(path, 3);
    Object* object = DereferencePPtr(third);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(AwakeLog().size(), 2u);
    EXPECT_EQ(AwakeLog()[1].instanceID, third);
    EXPECT_EQ(AwakeLog()[1].mode, kAwakeThreadedIntegrated);

    PM().IntegrateThreadedObjects(10.0f);
    EXPECT_EQ(AwakeLog().size(), 3u);
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
    PM().SetIntegrationAllowed(false);
}

TEST_F(LoadingThreadTest, PreallocatedFilesGetIDsFromStartPlusTwicePathID)
{
    FixtureFile file;
    TestAsset<ClassID::Material>& first = file.Add<ClassID::Material>(1, 1);
    TestAsset<ClassID::Material>& second = file.Add<ClassID::Material>(2, 2);
    file.Add<ClassID::Material>(5, 5);
    first.refs.push_back(PPtr<Object>(second.GetInstanceID()));
    ASSERT_TRUE(file.Write(m_Folder.File("level0")));
    PM().ReserveStartupInstanceIDs();
    const size_t mapped = PM().GetRemapper().GetMappedCount();

    const int32_t pathIDs[3] = {1, 2, 5};
    int ids[3] = {0, 0, 0};
    std::thread loader([&] { EXPECT_FALSE(PM().LoadFileCompletelyThreaded("level0", pathIDs, ids, 3, true, nullptr)); });
    loader.join();
    EXPECT_EQ(ids[0], 10004);
    EXPECT_EQ(ids[1], 10006);
    EXPECT_EQ(ids[2], 10012);
    EXPECT_EQ(PM().GetRemapper().GetHighestInstanceID(), 10012);
    EXPECT_EQ(PM().GetRemapper().GetMappedCount(), mapped);
    EXPECT_FALSE(PM().GetRemapper().HasPreallocatedRange());

    AwakeQueue queue;
    queue.Init(kMemTempAlloc);
    PM().MoveThreadedObjectsToAwakeQueue(queue);
    RegisterAwakeQueueInstanceIDs(queue);
    PM().AwakeThreadedQueue(queue);
    auto* loaded = static_cast<TestAsset<ClassID::Material>*>(InstanceIDToObjectNoLock(10004));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->IsPersistent());
    ASSERT_EQ(loaded->refs.size(), 1u);
    EXPECT_EQ(loaded->refs[0].GetInstanceID(), 10006);
    EXPECT_EQ(AwakeLog().size(), 3u);
    // The next ID issued lies past the range.
    EXPECT_EQ(PM().InstanceIDFromPathAndLocalID("other", 1), 10014);
}

// One object stored far up the path IDs reserves a span sized by the object count, and the
// instance IDs left over serve the next file.
TEST_F(LoadingThreadTest, OneObjectAtAHugePathIDDoesNotUseUpTheInstanceIDs)
{
    FixtureFile far;
    far.Add<ClassID::Material>(0x3FFFFFFF, 7);
    ASSERT_TRUE(far.Write(m_Folder.File("far.assets")));
    FixtureFile next;
    for (int32_t pathID = 1; pathID <= 3; ++pathID)
        next.Add<ClassID::Material>(pathID, pathID);
    ASSERT_TRUE(next.Write(m_Folder.File("next.assets")));
    PM().ReserveStartupInstanceIDs();

    const int32_t pathIDs[1] = {0x3FFFFFFF};
    int ids[1] = {0};
    std::thread loader([&] { EXPECT_FALSE(PM().LoadFileCompletelyThreaded("far.assets", pathIDs, ids, 1, true, nullptr)); });
    loader.join();
    PM().IntegrateAllThreadedObjects();
    auto* loaded = static_cast<TestAsset<ClassID::Material>*>(InstanceIDToObjectNoLock(ids[0]));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->value, 7);
    EXPECT_LT(PM().GetRemapper().GetHighestInstanceID(), 20000 + 2 * int(kPreallocatedPathIDSlack));

    for (int32_t pathID = 1; pathID <= 3; ++pathID)
    {
        auto* object = static_cast<TestAsset<ClassID::Material>*>(
            InstanceIDToObjectOrLoad(PM().InstanceIDFromPathAndLocalID("next.assets", pathID)));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->value, pathID);
    }
}

struct SpanRefusal
{
    const char* name;
    int32_t pathID;
    int highest;
};

class PreallocationRefusal : public LoadingThreadTest, public ::testing::WithParamInterface<SpanRefusal>
{
};

TEST_P(PreallocationRefusal, LeavesNoEntriesAndNoRange)
{
    FixtureFile file;
    file.Add<ClassID::Material>(GetParam().pathID == 0 ? 1 : GetParam().pathID, 1);
    ASSERT_TRUE(file.Write(m_Folder.File("level1")));
    PM().GetRemapper().RaiseHighestInstanceID(GetParam().highest);
    const int32_t pathIDs[1] = {GetParam().pathID};
    int ids[1] = {0};
    LogRecorder log;
    EXPECT_TRUE(PM().LoadFileCompletelyThreaded("level1", pathIDs, ids, 1, true, nullptr));
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_FALSE(PM().HasThreadedObjectsToIntegrate());
    EXPECT_FALSE(PM().GetRemapper().HasPreallocatedRange());
    EXPECT_EQ(PM().GetRemapper().GetHighestInstanceID(), GetParam().highest);
}

INSTANTIATE_TEST_SUITE_P(Rows, PreallocationRefusal,
                         ::testing::Values(SpanRefusal{"ZeroPathID", 0, 10000}, SpanRefusal{"NegativePathID", -3, 10000},
                                           SpanRefusal{"Overflow", 4, std::numeric_limits<int>::max() - 9}),
                         [](const ::testing::TestParamInfo<SpanRefusal>& info) { return std::string(info.param.name); });

TEST_F(LoadingThreadTest, BatchesSkipLoadedAndUnknownIDsButCountThem)
{
    const std::string path = WriteChain("batch.assets", 3);
    const int loaded = PM().InstanceIDFromPathAndLocalID(path, 1);
    ASSERT_NE(DereferencePPtr(loaded), nullptr);
    AwakeLog().clear();
    const int ids[5] = {loaded, 0, 999998, PM().InstanceIDFromPathAndLocalID(path, 3), PM().InstanceIDFromPathAndLocalID("gone", 1)};
    LoadingProgress progress;
    std::thread loader([&] { PM().LoadObjectsThreaded(ids, 5, &progress); });
    loader.join();
    EXPECT_EQ(progress.finishedItems.load(), 5.0f);
    EXPECT_FALSE(PM().IsInThreadedLoad(loaded));
    EXPECT_TRUE(PM().IsInThreadedLoad(ids[3]));
    PM().IntegrateAllThreadedObjects();
    ASSERT_EQ(AwakeLog().size(), 1u);
    EXPECT_EQ(AwakeLog()[0].instanceID, ids[3]);
}

// Loading thread, main-thread loads and per-frame integration at the same time (the scenario the
// ThreadSanitizer build runs).
TEST_F(LoadingThreadTest, LoadingThreadMainThreadLoadsAndIntegrationRunTogether)
{
    const std::string background = WriteChain("background.assets", 2000);
    const std::string foreground = WriteChain("foreground.assets", 300);
    std::vector<int> backgroundIDs;
    for (int path = 1; path <= 2000; ++path)
        backgroundIDs.push_back(PM().InstanceIDFromPathAndLocalID(background, path));
    std::atomic<bool> finished{false};
    std::thread loader([&] {
        for (size_t i = 0; i < backgroundIDs.size(); i += 100)
            PM().LoadObjectsThreaded(&backgroundIDs[i], 100, nullptr);
        PM().AllowIntegrationAndWait();
        finished = true;
    });
    int path = 1;
    while (!finished.load() || path <= 300)
    {
        PM().IntegrateThreadedObjects(0.0005f);
        if (path <= 300)
        {
            auto* object = static_cast<TestAsset<ClassID::Material>*>(DereferencePPtr(PM().InstanceIDFromPathAndLocalID(foreground, path)));
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->value, path);
            ++path;
        }
    }
    loader.join();
    PM().IntegrateAllThreadedObjects();
    for (int id : backgroundIDs)
        EXPECT_NE(InstanceIDToObjectNoLock(id), nullptr);
}

// Lock order: rows of (locks held, lock taken, violation).
struct LockOrderCase
{
    const char* name;
    std::vector<PersistentLockKind> held;
    PersistentLockKind taking;
    bool violation;
};

std::vector<std::pair<PersistentLockKind, PersistentLockKind>>& Violations()
{
    static std::vector<std::pair<PersistentLockKind, PersistentLockKind>> violations;
    return violations;
}

class LockOrderRows : public ::testing::TestWithParam<LockOrderCase>
{
protected:
    void SetUp() override
    {
        Violations().clear();
        LockOrder::SetViolationHandler([](PersistentLockKind taking, PersistentLockKind holding) {
            Violations().push_back(std::make_pair(taking, holding));
        });
    }
    void TearDown() override { LockOrder::SetViolationHandler(nullptr); }
};

TEST_P(LockOrderRows, ManagerThenIntegrationThenObjectCreation)
{
    for (PersistentLockKind kind : GetParam().held)
        LockOrder::NoteAcquire(kind);
    ASSERT_TRUE(Violations().empty());
    LockOrder::NoteAcquire(GetParam().taking);
    EXPECT_EQ(!Violations().empty(), GetParam().violation);
    LockOrder::NoteRelease(GetParam().taking);
    for (PersistentLockKind kind : GetParam().held)
        LockOrder::NoteRelease(kind);
    for (int kind = 0; kind < kPersistentLockKindCount; ++kind)
        EXPECT_EQ(LockOrder::HeldCount(PersistentLockKind(kind)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LockOrderRows,
    ::testing::Values(LockOrderCase{"ManagerThenIntegration", {kLockManager}, kLockIntegration, false},
                      LockOrderCase{"AllThreeInOrder", {kLockManager, kLockIntegration}, kLockObjectCreation, false},
                      LockOrderCase{"ManagerThenStreamPaths", {kLockManager}, kLockStreamPaths, false},
                      LockOrderCase{"ReenteringTheManager", {kLockManager, kLockIntegration}, kLockManager, false},
                      LockOrderCase{"RecursiveIntegration", {kLockIntegration}, kLockIntegration, false},
                      LockOrderCase{"IntegrationThenManager", {kLockIntegration}, kLockManager, true},
                      LockOrderCase{"CreationThenIntegration", {kLockObjectCreation}, kLockIntegration, true},
                      LockOrderCase{"CreationThenManager", {kLockObjectCreation}, kLockManager, true},
                      LockOrderCase{"IntegrationThenStreamPaths", {kLockIntegration}, kLockStreamPaths, true}),
    [](const ::testing::TestParamInfo<LockOrderCase>& info) { return std::string(info.param.name); });

// The manager's own locks go through the check in debug and sanitizer builds.
TEST_F(LoadingThreadTest, TheManagersLocksAreChecked)
{
    if (!LockOrder::IsEnabled())
        GTEST_SKIP() << "lock-order checks are compiled out of release builds";
    Violations().clear();
    LockOrder::SetViolationHandler([](PersistentLockKind taking, PersistentLockKind holding) {
        Violations().push_back(std::make_pair(taking, holding));
    });
    {
        ObjectCreationLock creation;
        EXPECT_FALSE(PM().IsStreamLoaded("x"));  // takes the manager mutex under the creation lock
    }
    LockOrder::SetViolationHandler(nullptr);
    ASSERT_EQ(Violations().size(), 1u);
    EXPECT_EQ(Violations()[0].first, kLockManager);
    EXPECT_EQ(Violations()[0].second, kLockObjectCreation);
}
}
