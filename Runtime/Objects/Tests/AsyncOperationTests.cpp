// Asynchronous operations: the completion contract (a destroyed target runs only the clean-up, a
// second invoke does nothing, cancel runs only the clean-up) and the reference count, also under
// retains and releases from eight threads.

#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
std::atomic<int> s_Deletions{0};

struct CountedOperation : AsyncOperation
{
    ~CountedOperation() override { s_Deletions.fetch_add(1); }
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

struct CallbackLog
{
    int completions = 0;
    int cleanups = 0;
    Object* lastTarget = nullptr;
};

void Complete(Object* target, void* userData)
{
    CallbackLog* log = static_cast<CallbackLog*>(userData);
    ++log->completions;
    log->lastTarget = target;
}

void CleanUp(void* userData) { ++static_cast<CallbackLog*>(userData)->cleanups; }

enum class Finish
{
    InvokeLiveTarget,
    InvokeDestroyedTarget,
    InvokeNoTarget,
    InvokeTwice,
    Cancel,
    CancelThenInvoke,
    InvokeWithoutCallback
};

struct CompletionCase
{
    const char* name;
    Finish finish;
    int completions;
    int cleanups;
};

class AsyncOperationCompletion : public ::testing::TestWithParam<CompletionCase>
{
};
}

TEST_P(AsyncOperationCompletion, RunsTheCallbacksTheContractNames)
{
    const CompletionCase& c = GetParam();
    CountedOperation* operation = new CountedOperation();
    Object* target = Object::Produce(ClassID::EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
    CallbackLog log;
    if (c.finish != Finish::InvokeWithoutCallback)
        CallbackRecordInit(operation, &Complete, c.finish == Finish::InvokeNoTarget ? nullptr : target, &log, &CleanUp);
    if (c.finish == Finish::InvokeDestroyedTarget)
    {
        DeleteObjectLocked(target);
        target = nullptr;
    }
    switch (c.finish)
    {
    case Finish::Cancel:
        operation->CancelCompletionCallback();
        break;
    case Finish::CancelThenInvoke:
        operation->CancelCompletionCallback();
        operation->InvokeCompletionCallback();
        break;
    case Finish::InvokeTwice:
        operation->InvokeCompletionCallback();
        operation->InvokeCompletionCallback();
        break;
    default:
        operation->InvokeCompletionCallback();
        break;
    }
    EXPECT_EQ(log.completions, c.completions);
    EXPECT_EQ(log.cleanups, c.cleanups);
    if (c.finish == Finish::InvokeLiveTarget)
    {
        EXPECT_EQ(log.lastTarget, target);
    }
    if (target)
        DeleteObjectLocked(target);
    ThreadSharedObjectRelease(operation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AsyncOperationCompletion,
    ::testing::Values(CompletionCase{"LiveTarget", Finish::InvokeLiveTarget, 1, 1},
                      CompletionCase{"DestroyedTarget", Finish::InvokeDestroyedTarget, 0, 1},
                      CompletionCase{"NoTarget", Finish::InvokeNoTarget, 1, 1},
                      CompletionCase{"InvokedTwice", Finish::InvokeTwice, 1, 1},
                      CompletionCase{"Cancelled", Finish::Cancel, 0, 1},
                      CompletionCase{"CancelledThenInvoked", Finish::CancelThenInvoke, 0, 1},
                      CompletionCase{"NoCallback", Finish::InvokeWithoutCallback, 0, 0}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

TEST(AsyncOperationDefaults, AnswerThePrioritiesAndActivationOfTheBase)
{
    CountedOperation* operation = new CountedOperation();
    operation->SetPriority(7);
    EXPECT_EQ(operation->GetPriority(), 0);
    operation->SetAllowSceneActivation(false);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    ThreadSharedObjectRelease(operation);
}

TEST(AsyncOperationThreads, ARetainBeforeTheReleaseKeepsTheOperation)
{
    s_Deletions = 0;
    CountedOperation* operation = new CountedOperation();
    ThreadSharedObjectRetain(operation);
    ThreadSharedObjectRelease(operation);
    EXPECT_EQ(s_Deletions.load(), 0);
    EXPECT_EQ(operation->GetRefCount(), 1);
    ThreadSharedObjectRelease(operation);
    EXPECT_EQ(s_Deletions.load(), 1);
    ThreadSharedObjectRelease(nullptr);
}

TEST(AsyncOperationThreads, RetainsAndReleasesFromEightThreadsDeleteItExactlyOnce)
{
    const int kThreads = 8;
    const int kRounds = 20000;
    for (int trial = 0; trial < 4; ++trial)
    {
        s_Deletions = 0;
        CountedOperation* operation = new CountedOperation();
        // Each thread holds one reference of its own and drops it last; the creator's goes first.
        for (int i = 0; i < kThreads; ++i)
            ThreadSharedObjectRetain(operation);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([operation, &go] {
                while (!go.load(std::memory_order_acquire))
                {
                }
                for (int round = 0; round < kRounds; ++round)
                {
                    ThreadSharedObjectRetain(operation);
                    ThreadSharedObjectRelease(operation);
                }
                ThreadSharedObjectRelease(operation);
            });
        ThreadSharedObjectRelease(operation);
        go.store(true, std::memory_order_release);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(s_Deletions.load(), 1) << trial;
    }
}
