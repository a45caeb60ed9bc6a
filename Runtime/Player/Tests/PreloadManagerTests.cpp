// The loading thread and its operations, with operations made for the tests: the order of work,
// activation held back, waiting for all work, the integration budget per priority, completion
// callbacks, stopping with work queued, the processing lock and the reference counts.

#include "Runtime/Player/PreloadManager.h"

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Objects/Object.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Entries from both threads, in the order they happened.
class OperationLog
{
public:
    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(entry);
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

std::atomic<int> s_LiveOperations{0};

class TestOperation : public PreloadManagerOperation
{
public:
    TestOperation(OperationLog& log, const char* name, int priority = 0) : m_Log(log), m_Name(name)
    {
        SetPriority(priority);
        ++s_LiveOperations;
    }
    ~TestOperation() override { --s_LiveOperations; }

    void Perform() override
    {
        performing = true;
        m_Log.Add(std::string("perform ") + m_Name);
        if (reached)
            reached->Signal();
        if (gate)
            gate->WaitForSignal();
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        threadName = name;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            pthread_attr_getstacksize(&attributes, &stackSize);
            pthread_attr_destroy(&attributes);
        }
        if (hasIntegrate)
            SetProgress(0.9f);
        else
            MarkDone();
        performing = false;
    }
    void IntegrateMainThread() override
    {
        m_Log.Add(std::string("integrate ") + m_Name);
        integratedOnMainThread = Thread::CurrentThreadIsMainThread();
        MarkDone();
    }
    bool HasIntegrateMainThread() override { return hasIntegrate; }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation = allow; }

    bool hasIntegrate = false;
    bool mustComplete = false;
    std::atomic<bool> allowActivation{true};
    std::atomic<bool> performing{false};
    Semaphore* gate = nullptr;
    Semaphore* reached = nullptr;
    std::string threadName;
    size_t stackSize = 0;
    bool integratedOnMainThread = false;

private:
    OperationLog& m_Log;
    const char* m_Name;
};

// Completion callbacks record into the log their user data names.
OperationLog* s_CallbackLog = nullptr;
void RecordCompletion(Object* target, void* userData)
{
    s_CallbackLog->Add(std::string("complete ") + static_cast<const char*>(userData) + (target ? " with target" : ""));
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
}
void RecordCleanup(void* userData) { s_CallbackLog->Add(std::string("cleanup ") + static_cast<const char*>(userData)); }

std::vector<float> s_Budgets;
void RecordBudget(float budgetSeconds) { s_Budgets.push_back(budgetSeconds); }

// A gate that the next UpdateStep opens (once): it lets a held operation go only when the main
// thread is already inside the call that must wait for it.
std::atomic<Semaphore*> s_GateOfNextStep{nullptr};
void RecordBudgetAndOpenTheGate(float budgetSeconds)
{
    RecordBudget(budgetSeconds);
    if (Semaphore* gate = s_GateOfNextStep.exchange(nullptr))
        gate->Signal();
}
void OpenAtTheNextStep(Semaphore& gate)
{
    s_GateOfNextStep = &gate;
    SetThreadedObjectIntegrationFunction(&RecordBudgetAndOpenTheGate);
}

class PreloadManagerTest : public ::testing::Test
{
protected:
    PreloadManagerTest() : m_Manager(new PreloadManager())
    {
        s_CallbackLog = &m_Log;
        s_Budgets.clear();
        SetThreadedObjectIntegrationFunction(&RecordBudget);
    }
    ~PreloadManagerTest() override
    {
        m_Manager.reset();
        SetThreadedObjectIntegrationFunction(nullptr);
        s_GateOfNextStep = nullptr;
        s_CallbackLog = nullptr;
        EXPECT_EQ(s_LiveOperations.load(), 0);
    }

    // A new operation queued; the test keeps no reference.
    TestOperation* Queue(const char* name, int priority = 0)
    {
        TestOperation* operation = new TestOperation(m_Log, name, priority);
        m_Manager->AddToQueue(operation);
        ThreadSharedObjectRelease(operation);
        return operation;
    }
    void Step(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_Manager->UpdateStep(false);
            Thread::Sleep(0.002);
        }
    }
    // Steps until the loading thread waits for the main thread to integrate the operation: its
    // Perform is over (progress 0.9) and the thread has let go of the processing lock, which it
    // does only once the operation awaits integration. A loaded machine may take long to get
    // there, so the bound is generous.
    bool StepUntilAwaitingIntegration(TestOperation* operation)
    {
        for (int i = 0; i < 10000 && operation->GetProgress() < 0.9f; ++i)
            Step(1);
        if (operation->GetProgress() < 0.9f)
            return false;
        m_Manager->LockPreloading();
        m_Manager->UnlockPreloading();
        return true;
    }

    OperationLog m_Log;
    std::unique_ptr<PreloadManager> m_Manager;
};

TEST_F(PreloadManagerTest, HigherPriorityRunsFirstAndEqualPrioritiesInQueueOrder)
{
    Queue("low", 0);
    Queue("high", 5);
    Queue("first of equals", 1);
    Queue("second of equals", 1);
    EXPECT_TRUE(m_Manager->IsLoading());  // queued, thread not started yet
    EXPECT_FALSE(m_Manager->IsThreadRunning());
    m_Manager->WaitForAllOperations();
    EXPECT_FALSE(m_Manager->IsLoading());
    const std::vector<std::string> expected = {"perform high", "perform first of equals", "perform second of equals",
                                               "perform low"};
    EXPECT_EQ(m_Log.Entries(), expected);
}

TEST_F(PreloadManagerTest, TheThreadIsNamedAndHasItsStack)
{
    TestOperation* operation = new TestOperation(m_Log, "probe");
    m_Manager->AddToQueue(operation);
    m_Manager->WaitForAllOperations();
    EXPECT_EQ(operation->threadName, "VorelPreload");
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtimes enlarge the stacks of the threads they start.
    EXPECT_GE(operation->stackSize, size_t(512 * 1024));
    EXPECT_LT(operation->stackSize, size_t(8 * 1024 * 1024));
#else
    EXPECT_EQ(operation->stackSize, size_t(512 * 1024));
#endif
    EXPECT_TRUE(operation->IsDone());
    ThreadSharedObjectRelease(operation);
}

TEST_F(PreloadManagerTest, AnUnusedAssetCollectionQueuedWhileALevelLoadsRunsAfterIt)
{
    Semaphore reached, gate;
    TestOperation* level = Queue("level");
    level->hasIntegrate = true;
    level->reached = &reached;
    level->gate = &gate;
    CallbackRecordInit(level, &RecordCompletion, nullptr, const_cast<char*>("level"), &RecordCleanup);
    m_Manager->UpdateStep(false);  // starts the thread
    reached.WaitForSignal();

    UnloadUnusedAssetsOperation* unload = new UnloadUnusedAssetsOperation();
    CallbackRecordInit(unload, &RecordCompletion, nullptr, const_cast<char*>("unload"), &RecordCleanup);
    m_Manager->AddToQueue(unload);
    gate.Signal();
    m_Manager->WaitForAllOperations();
    m_Manager->UpdateStep(false);  // completion callbacks of the last finished operation
    EXPECT_TRUE(unload->IsDone());
    EXPECT_EQ(unload->GetProgress(), 1.0f);
    ThreadSharedObjectRelease(unload);
    const std::vector<std::string> expected = {"perform level", "integrate level", "complete level", "cleanup level",
                                               "complete unload", "cleanup unload"};
    EXPECT_EQ(m_Log.Entries(), expected);
}

TEST_F(PreloadManagerTest, HeldActivationStaysAtNinetyPercentUntilAllowed)
{
    TestOperation* level = Queue("level");
    level->hasIntegrate = true;
    level->allowActivation = false;
    ThreadSharedObjectRetain(level);
    ASSERT_TRUE(StepUntilAwaitingIntegration(level));
    Step(50);
    EXPECT_FALSE(level->IsDone());
    EXPECT_EQ(level->GetProgress(), 0.9f);
    EXPECT_TRUE(m_Manager->IsLoading());
    level->SetAllowSceneActivation(true);
    m_Manager->UpdateStep(false);
    EXPECT_TRUE(level->IsDone());
    EXPECT_TRUE(level->integratedOnMainThread);
    EXPECT_EQ(level->GetProgress(), 1.0f);
    ThreadSharedObjectRelease(level);
}

TEST_F(PreloadManagerTest, StoppingIntegratesAnOperationHeldFromActivation)
{
    TestOperation* level = Queue("level");
    level->hasIntegrate = true;
    level->allowActivation = false;
    ThreadSharedObjectRetain(level);
    ASSERT_TRUE(StepUntilAwaitingIntegration(level));
    ASSERT_FALSE(level->IsDone());
    m_Manager->Stop();
    EXPECT_TRUE(level->IsDone());
    EXPECT_FALSE(m_Manager->IsThreadRunning());
    ThreadSharedObjectRelease(level);
}

TEST_F(PreloadManagerTest, AMustCompleteOperationBehindAHeldOneMakesTheFrameWaitAndTheWaitEnds)
{
    TestOperation* held = Queue("held");
    held->hasIntegrate = true;
    held->allowActivation = false;
    TestOperation* blocking = Queue("blocking");
    blocking->mustComplete = true;
    ThreadSharedObjectRetain(held);
    ThreadSharedObjectRetain(blocking);
    m_Manager->UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(blocking->IsDone());
    EXPECT_FALSE(m_Manager->IsLoading());
    ThreadSharedObjectRelease(held);
    ThreadSharedObjectRelease(blocking);
}

struct BudgetCase
{
    int priority;
    float budgetSeconds;
};

class PreloadBudgetTest : public PreloadManagerTest, public ::testing::WithParamInterface<BudgetCase>
{
};

TEST_P(PreloadBudgetTest, ThePriorityGivesTheIntegrationBudget)
{
    m_Manager->SetThreadPriority(GetParam().priority);
    EXPECT_EQ(m_Manager->GetThreadPriority(), GetParam().priority);
    m_Manager->UpdatePreloading();
    ASSERT_EQ(s_Budgets.size(), 1u);
    EXPECT_FLOAT_EQ(s_Budgets[0], GetParam().budgetSeconds);
}

INSTANTIATE_TEST_SUITE_P(Priorities, PreloadBudgetTest,
                         ::testing::Values(BudgetCase{0, 0.002f}, BudgetCase{1, 0.004f}, BudgetCase{2, 0.010f},
                                           BudgetCase{4, 0.050f}, BudgetCase{3, 0.004f}));

// Scheduling calls of the loading thread, observed.
std::atomic<int> s_AppliedPriority{-1};
int FakeGetParam(pthread_t, int* policy, int* priority)
{
    *policy = 0;
    *priority = 50;
    return 0;
}
int FakeSetParam(pthread_t, int, int priority)
{
    s_AppliedPriority = priority;
    return 0;
}
int FakeMinimum(int) { return 1; }
int FakeMaximum(int) { return 99; }
const ThreadScheduler kRecordingScheduler = {&FakeGetParam, &FakeSetParam, &FakeMinimum, &FakeMaximum};

TEST_F(PreloadManagerTest, APrioritySetBeforeTheThreadRunsIsKeptAndAppliedWhenItStarts)
{
    s_AppliedPriority = -1;
    m_Manager->SetThreadScheduler(kRecordingScheduler);
    m_Manager->SetThreadPriority(kThreadPriorityHigh);
    EXPECT_EQ(m_Manager->GetThreadPriority(), int(kThreadPriorityHigh));
    EXPECT_EQ(s_AppliedPriority.load(), -1);
    Queue("work");
    m_Manager->WaitForAllOperations();
    EXPECT_EQ(s_AppliedPriority.load(), 99);  // high: the policy's maximum
    EXPECT_FLOAT_EQ(s_Budgets.back(), 0.050f);
    // A running thread takes a new priority at once.
    m_Manager->SetThreadPriority(kThreadPriorityLow);
    EXPECT_EQ(s_AppliedPriority.load(), 1);
}

TEST_F(PreloadManagerTest, CompletionCallbacksRunOnceOnTheMainThreadAndOnlyWhileTheTargetExists)
{
    Object* target = Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault);
    Object* doomed = Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(doomed, nullptr);
    TestOperation* kept = Queue("kept");
    TestOperation* gone = Queue("gone");
    CallbackRecordInit(kept, &RecordCompletion, target, const_cast<char*>("kept"), &RecordCleanup);
    CallbackRecordInit(gone, &RecordCompletion, doomed, const_cast<char*>("gone"), &RecordCleanup);
    DeleteObjectLocked(doomed);
    m_Manager->WaitForAllOperations();
    Step(3);
    std::vector<std::string> callbacks;
    for (const std::string& entry : m_Log.Entries())
        if (entry.compare(0, 8, "perform ") != 0)
            callbacks.push_back(entry);
    const std::vector<std::string> expected = {"complete kept with target", "cleanup kept", "cleanup gone"};
    EXPECT_EQ(callbacks, expected);
    DeleteObjectLocked(target);
}

TEST_F(PreloadManagerTest, StopGivesQueuedOperationsOnlyTheirCleanUp)
{
    Semaphore reached, gate;
    TestOperation* running = Queue("running");
    running->reached = &reached;
    running->gate = &gate;
    CallbackRecordInit(running, &RecordCompletion, nullptr, const_cast<char*>("running"), &RecordCleanup);
    m_Manager->UpdateStep(false);
    reached.WaitForSignal();
    TestOperation* waiting = Queue("waiting");
    CallbackRecordInit(waiting, &RecordCompletion, nullptr, const_cast<char*>("waiting"), &RecordCleanup);
    EXPECT_TRUE(m_Manager->IsLoading());
    // Released from inside Stop, after it asked the thread to quit.
    OpenAtTheNextStep(gate);
    m_Manager->Stop();
    const std::vector<std::string> expected = {"perform running", "complete running", "cleanup running",
                                               "cleanup waiting"};
    EXPECT_EQ(m_Log.Entries(), expected);
    EXPECT_FALSE(m_Manager->IsLoading());
}

TEST_F(PreloadManagerTest, LockPreloadingReturnsOnlyBetweenTwoPerformCalls)
{
    Semaphore reached, gate;
    TestOperation* first = Queue("first");
    first->reached = &reached;
    first->gate = &gate;
    TestOperation* second = Queue("second");
    ThreadSharedObjectRetain(first);
    ThreadSharedObjectRetain(second);
    m_Manager->UpdateStep(false);
    reached.WaitForSignal();
    EXPECT_TRUE(m_Manager->IsLoading());
    // Released from inside LockPreloading, while the first operation still holds the lock.
    OpenAtTheNextStep(gate);
    m_Manager->LockPreloading();
    EXPECT_FALSE(first->performing.load());
    EXPECT_FALSE(second->performing.load());
    const size_t performedWhenLocked = m_Log.Entries().size();
    Thread::Sleep(0.03);
    // Nothing performs while the lock is held.
    EXPECT_EQ(m_Log.Entries().size(), performedWhenLocked);
    EXPECT_FALSE(second->performing.load());
    m_Manager->UnlockPreloading();
    m_Manager->WaitForAllOperations();
    EXPECT_EQ(m_Log.Entries().size(), 2u);
    ThreadSharedObjectRelease(first);
    ThreadSharedObjectRelease(second);
}

TEST_F(PreloadManagerTest, AnOperationHeldByAScriptAndTheQueueLivesUntilBothReleaseIt)
{
    TestOperation* operation = new TestOperation(m_Log, "shared");
    m_Manager->AddToQueue(operation);  // the queue's reference; the test's stands for the script's
    EXPECT_EQ(operation->GetRefCount(), 2);
    m_Manager->WaitForAllOperations();
    Step(2);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_EQ(s_LiveOperations.load(), 1);
    EXPECT_TRUE(operation->IsDone());
    ThreadSharedObjectRelease(operation);
    EXPECT_EQ(s_LiveOperations.load(), 0);
}

TEST_F(PreloadManagerTest, AnIdleStepNeitherStartsTheThreadNorIntegratesMoreThanItsBudget)
{
    m_Manager->UpdatePreloading();
    EXPECT_FALSE(m_Manager->IsThreadRunning());
    EXPECT_FALSE(m_Manager->IsLoading());
    EXPECT_EQ(s_Budgets.size(), 1u);
}
}

namespace
{
std::atomic<int> s_AttachAttempts{0};
bool RefuseAttach(void*)
{
    ++s_AttachAttempts;
    return false;
}
void NoDetach(void*) { ADD_FAILURE() << "a thread that did not attach detaches"; }
} // namespace

// A loading thread that cannot attach to the scripting runtime runs nothing: the failure is logged
// once, and every operation ends done and failed for its waiter, its completion callback called.
TEST_F(PreloadManagerTest, AFailedRuntimeAttachFailsTheOperationsInsteadOfRunningThem)
{
    s_AttachAttempts = 0;
    SetLoadingThreadAttachFunctions(&RefuseAttach, &NoDetach);
    LogRecorder log;
    TestOperation* level = new TestOperation(m_Log, "level");
    level->hasIntegrate = true;
    CallbackRecordInit(level, &RecordCompletion, nullptr, const_cast<char*>("level"), &RecordCleanup);
    m_Manager->AddToQueue(level);
    TestOperation* plain = new TestOperation(m_Log, "plain");
    m_Manager->AddToQueue(plain);
    m_Manager->WaitForAllOperations();
    m_Manager->UpdateStep(false); // the last finished operation's callback
    EXPECT_TRUE(level->IsDone());
    EXPECT_TRUE(level->HasFailed());
    EXPECT_TRUE(plain->IsDone());
    EXPECT_TRUE(plain->HasFailed());
    EXPECT_EQ(m_Log.Entries(), (std::vector<std::string>{"complete level", "cleanup level"}));
    EXPECT_EQ(1u, log.Count("The loading thread could not attach to the scripting runtime; its load operations fail."));
    m_Manager->Stop();
    EXPECT_EQ(1, s_AttachAttempts.load());
    ThreadSharedObjectRelease(level);
    ThreadSharedObjectRelease(plain);
    SetLoadingThreadAttachFunctions(nullptr, nullptr);
}
