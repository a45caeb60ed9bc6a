#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/FastMutex.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SemaphoreLock.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{

void* ReturnUserData(void* userData)
{
    return userData;
}

void* SpinUntilQuit(void* userData)
{
    Thread* self = static_cast<Thread*>(userData);
    while (!self->IsQuitSignaled())
        Thread::Sleep(0.0005);
    return nullptr;
}

TEST(Thread, WaitForExitOnANeverStartedThreadReturnsAtOnce)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(kThreadPriorityNormal, thread.GetPriority());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
}

TEST(Thread, RunsTheEntryAndJoinsWithTheQuitRequest)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread));
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());

    // A joined thread can run again; Run clears the old quit request.
    int value = 0;
    ASSERT_TRUE(thread.Run(ReturnUserData, &value, 256 * 1024));
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, RunningFlagDropsWhenTheEntryReturns)
{
    Thread thread;
    ASSERT_TRUE(thread.Run(ReturnUserData, nullptr));
    while (thread.IsRunning())
        Thread::Sleep(0.0005);
    thread.WaitForExit(false);
}

TEST(Thread, CreationFailureIsLoggedAndReported)
{
    LogRecorder log(LogRecorder::kConsole);
    Thread thread;
    thread.SetName("Enormous");
    // No address space holds a stack this size.
    EXPECT_FALSE(thread.Run(ReturnUserData, nullptr, size_t(1) << 60));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_NE(std::string::npos, log.Text().find("Failed to create thread 'Enormous'")) << log.Text();
    thread.WaitForExit(true);
}

struct SelfJoinState
{
    Thread thread;
    Semaphore done;
};

void* JoinSelf(void* userData)
{
    SelfJoinState* state = static_cast<SelfJoinState*>(userData);
    state->thread.WaitForExit(false);
    state->done.Signal();
    return nullptr;
}

TEST(Thread, JoiningItselfLogsTheNameAndTheJoinError)
{
    LogRecorder log(LogRecorder::kConsole);
    // The thread still runs its exit path after the test: its object must outlive the test.
    static SelfJoinState state;
    state.thread.SetName("Ouroboros");
    ASSERT_TRUE(state.thread.Run(JoinSelf, &state));
    state.done.WaitForSignal();
    const std::string text = log.Text();
    EXPECT_NE(std::string::npos, text.find("***Thread 'Ouroboros' tried to join itself!***")) << text;
    EXPECT_NE(std::string::npos, text.find(FormatString("Error joining threads: %d", EDEADLK))) << text;
    EXPECT_FALSE(state.thread.IsRunning());
    state.thread.WaitForExit(false);  // the handle is gone: nothing left to join
}

TEST(Thread, SleepNeverReturnsEarly)
{
    const auto start = std::chrono::steady_clock::now();
    Thread::Sleep(0.02);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    Thread::Sleep(0.0);
    Thread::Sleep(-1.0);
}

TEST(Thread, MainThreadIsTheRecordedOne)
{
    Thread::SetMainThread();
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(Thread::GetCurrentThreadID()));
    std::atomic<bool> workerIsMain{true};
    std::thread([&] { workerIsMain = Thread::CurrentThreadIsMainThread(); }).join();
    EXPECT_FALSE(workerIsMain.load());
}

// A scheduler that reports fixed values and records every change.
struct FakeScheduler
{
    static int policyMinimum;
    static int policyMaximum;
    static int currentPriority;
    static int getResult;
    static std::vector<int> applied;

    static int GetParam(pthread_t, int* policy, int* priority)
    {
        *policy = 7;
        *priority = currentPriority;
        return getResult;
    }
    static int SetParam(pthread_t, int policy, int priority)
    {
        EXPECT_EQ(7, policy);
        applied.push_back(priority);
        currentPriority = priority;
        return 0;
    }
    static int Min(int policy) { return policy == 7 ? policyMinimum : -1000; }
    static int Max(int policy) { return policy == 7 ? policyMaximum : -1000; }
};
int FakeScheduler::policyMinimum;
int FakeScheduler::policyMaximum;
int FakeScheduler::currentPriority;
int FakeScheduler::getResult;
std::vector<int> FakeScheduler::applied;

const ThreadScheduler kFakeScheduler = {FakeScheduler::GetParam, FakeScheduler::SetParam, FakeScheduler::Min,
                                        FakeScheduler::Max};

struct PriorityCase
{
    int priority;
    int creationPriority;
    int minimum;
    int maximum;
    int expectedApplied;  // -1: nothing applied
};

class ThreadPriorityTest : public ::testing::TestWithParam<PriorityCase>
{
protected:
    void SetUp() override
    {
        const PriorityCase& c = GetParam();
        FakeScheduler::policyMinimum = c.minimum;
        FakeScheduler::policyMaximum = c.maximum;
        FakeScheduler::currentPriority = c.creationPriority;
        FakeScheduler::getResult = 0;
        FakeScheduler::applied.clear();
    }
};

TEST_P(ThreadPriorityTest, SetPriorityOnARunningThreadAppliesTheTarget)
{
    const PriorityCase& c = GetParam();
    Thread thread;
    thread.SetScheduler(kFakeScheduler);
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread));
    EXPECT_TRUE(FakeScheduler::applied.empty());  // priority 2 is not applied at creation
    thread.SetPriority(c.priority);
    thread.WaitForExit(true);
    if (c.expectedApplied < 0)
        EXPECT_TRUE(FakeScheduler::applied.empty());
    else
        EXPECT_EQ(std::vector<int>{c.expectedApplied}, FakeScheduler::applied);
}

TEST_P(ThreadPriorityTest, PriorityStoredBeforeRunIsAppliedAtCreation)
{
    const PriorityCase& c = GetParam();
    Thread thread;
    thread.SetScheduler(kFakeScheduler);
    thread.SetStartPriority(c.priority);
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread));
    thread.WaitForExit(true);
    if (c.expectedApplied < 0 || c.priority == kThreadPriorityNormal)
        EXPECT_TRUE(FakeScheduler::applied.empty());
    else
        EXPECT_EQ(std::vector<int>{c.expectedApplied}, FakeScheduler::applied);
}

INSTANTIATE_TEST_SUITE_P(Targets, ThreadPriorityTest,
                         ::testing::Values(PriorityCase{1, 31, 15, 47, 23},    // halfway down, integer division
                                           PriorityCase{4, 31, 15, 47, 47},    // maximum
                                           PriorityCase{0, 31, 15, 47, 15},    // minimum
                                           PriorityCase{3, 31, 15, 47, 15},    // unknown values: minimum
                                           PriorityCase{-5, 31, 15, 47, 15},
                                           PriorityCase{2, 31, 15, 47, -1},    // same as the stored one
                                           PriorityCase{4, 47, 15, 47, -1},    // target is the current one
                                           PriorityCase{1, 20, 15, 47, 17}));

TEST(ThreadPriority, SetPriorityOnAThreadThatIsNotRunningIsIgnored)
{
    FakeScheduler::applied.clear();
    Thread thread;
    thread.SetScheduler(kFakeScheduler);
    thread.SetPriority(kThreadPriorityHigh);
    EXPECT_EQ(kThreadPriorityNormal, thread.GetPriority());
    EXPECT_TRUE(FakeScheduler::applied.empty());
}

TEST(ThreadPriority, FailingSchedulerQueryIsLoggedAndItsValuesUsed)
{
    FakeScheduler::policyMinimum = 1;
    FakeScheduler::policyMaximum = 99;
    FakeScheduler::currentPriority = 50;
    FakeScheduler::applied.clear();
    Thread thread;
    thread.SetScheduler(kFakeScheduler);
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread));
    FakeScheduler::getResult = EPERM;
    {
        LogRecorder log(LogRecorder::kConsole);
        thread.SetPriority(kThreadPriorityHigh);
        EXPECT_NE(std::string::npos, log.Text().find("pthread_getschedparam(m_Thread, &policy, &param)"));
    }
    FakeScheduler::getResult = 0;
    thread.WaitForExit(true);
    EXPECT_EQ(std::vector<int>{99}, FakeScheduler::applied);
}

TEST(ThreadPriority, PlatformSchedulerAcceptsTheDefaultPolicy)
{
    // Under the default time-sharing policy every target is the one priority there is.
    LogRecorder log(LogRecorder::kConsole);
    Thread thread;
    ASSERT_TRUE(thread.Run(SpinUntilQuit, &thread));
    thread.SetPriority(kThreadPriorityHigh);
    thread.SetPriority(kThreadPriorityLow);
    thread.WaitForExit(true);
    EXPECT_EQ("", log.Text());
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_FALSE(mutex.IsHeldByOtherThread());
    std::atomic<bool> otherAcquired{true};
    std::atomic<bool> otherSeesHeld{false};
    std::thread([&] {
        otherSeesHeld = mutex.IsHeldByOtherThread();
        otherAcquired = mutex.TryLock();
    }).join();
    EXPECT_TRUE(otherSeesHeld.load());
    EXPECT_FALSE(otherAcquired.load());
    mutex.Unlock();
    std::thread([&] { otherAcquired = mutex.TryLock(); if (otherAcquired) mutex.Unlock(); }).join();
    EXPECT_FALSE(otherAcquired.load());  // still held once
    mutex.Unlock();
    std::thread([&] {
        otherSeesHeld = mutex.IsHeldByOtherThread();
        otherAcquired = mutex.TryLock();
        if (otherAcquired)
            mutex.Unlock();
    }).join();
    EXPECT_FALSE(otherSeesHeld.load());
    EXPECT_TRUE(otherAcquired.load());
}

template<class Lock>
class LockExclusionTest : public ::testing::Test
{
};
typedef ::testing::Types<Mutex, SemaphoreLock, FastMutex> LockTypes;
TYPED_TEST_SUITE(LockExclusionTest, LockTypes);

TYPED_TEST(LockExclusionTest, ContendedCounterLosesNoIncrement)
{
    TypeParam lock;
    long counter = 0;  // plain: only the lock orders the increments
    const int kThreads = 6;
    const int kIncrements = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i)
            {
                ScopedLock<TypeParam> hold(lock);
                ++counter;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(long(kThreads) * kIncrements, counter);
}

TEST(Semaphore, CountsSignalsBeforeWaits)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    std::atomic<bool> woke{false};
    std::thread waiter([&] { semaphore.WaitForSignal(); woke = true; });
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke.load());
}
}  // namespace
