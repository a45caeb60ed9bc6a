#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
void* SquarePlusOne(void* userData)
{
    const uintptr_t i = reinterpret_cast<uintptr_t>(userData);
    return reinterpret_cast<void*>(i * i + 1);
}

uintptr_t ExpectedSquarePlusOne(uintptr_t i)
{
    return i * i + 1;
}

#if defined(VOREL_SANITIZER_BUILD)
const int kMillionJobs = 200000;  // sanitizers run the same paths, ten times slower
#else
const int kMillionJobs = 1000000;
#endif

class JobSchedulerWorkersTest : public ::testing::TestWithParam<int>
{
protected:
    static int WorkerCount()
    {
        return GetParam() >= 0 ? GetParam() : JobWorkerCountForProcessors(GetProcessorCount());
    }
};

TEST_P(JobSchedulerWorkersTest, AMillionJobsAllGiveTheirResult)
{
    JobScheduler scheduler(WorkerCount(), JobScheduler::kDefaultGroupCount, -1);
    ASSERT_EQ(WorkerCount(), scheduler.GetWorkerCount());
    const int kGroupSize = 10000;
    std::vector<void*> results(kGroupSize);
    uint64_t checked = 0;
    for (int base = 0; base < kMillionJobs; base += kGroupSize)
    {
        const JobGroupID group = scheduler.BeginGroup(kGroupSize);
        ASSERT_GE(group, 0);
        std::fill(results.begin(), results.end(), nullptr);
        for (int i = 0; i < kGroupSize; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, SquarePlusOne, reinterpret_cast<void*>(uintptr_t(base + i)),
                                            &results[i]));
        scheduler.WaitForGroup(group);
        for (int i = 0; i < kGroupSize; ++i)
        {
            ASSERT_EQ(ExpectedSquarePlusOne(uintptr_t(base + i)), reinterpret_cast<uintptr_t>(results[i])) << base + i;
            ++checked;
        }
    }
    EXPECT_EQ(uint64_t(kMillionJobs), checked);
}

TEST_P(JobSchedulerWorkersTest, SeventeenthGroupIsRefusedAndWaitingFreesThemAll)
{
    JobScheduler scheduler(WorkerCount(), JobScheduler::kDefaultGroupCount, -1);
    LogRecorder log(LogRecorder::kConsole);
    std::vector<JobGroupID> groups;
    for (int i = 0; i < 16; ++i)
    {
        groups.push_back(scheduler.BeginGroup(4));
        ASSERT_EQ(i, groups.back());
    }
    EXPECT_EQ(-1, scheduler.BeginGroup(4));
    EXPECT_EQ(1u, CountOccurrences(log.Text(), "JobScheduler: too many job groups"));
    for (JobGroupID group : groups)
        scheduler.WaitForGroup(group);  // no jobs: returns without sleeping
    for (int i = 0; i < 16; ++i)
        EXPECT_GE(scheduler.BeginGroup(1), 0);
    EXPECT_EQ(1u, CountOccurrences(log.Text(), "JobScheduler: too many job groups"));
}

TEST_P(JobSchedulerWorkersTest, SubmittingBeyondTheReservationIsRefusedAndLogged)
{
    JobScheduler scheduler(WorkerCount(), JobScheduler::kDefaultGroupCount, -1);
    const JobGroupID group = scheduler.BeginGroup(2);
    void* results[3] = {nullptr, nullptr, nullptr};
    LogRecorder log(LogRecorder::kConsole);
    EXPECT_TRUE(scheduler.SubmitJob(group, SquarePlusOne, reinterpret_cast<void*>(uintptr_t(3)), &results[0]));
    EXPECT_TRUE(scheduler.SubmitJob(group, SquarePlusOne, reinterpret_cast<void*>(uintptr_t(4)), &results[1]));
    if (scheduler.GetWorkerCount() > 0)
    {
        EXPECT_FALSE(scheduler.SubmitJob(group, SquarePlusOne, reinterpret_cast<void*>(uintptr_t(5)), &results[2]));
        EXPECT_EQ(1u, CountOccurrences(log.Text(), "holds only the 2 jobs it reserved")) << log.Text();
        EXPECT_EQ(nullptr, results[2]);
    }
    scheduler.WaitForGroup(group);
    EXPECT_EQ(10u, reinterpret_cast<uintptr_t>(results[0]));
    EXPECT_EQ(17u, reinterpret_cast<uintptr_t>(results[1]));
}

TEST_P(JobSchedulerWorkersTest, InvalidGroupsAreRefused)
{
    JobScheduler scheduler(WorkerCount(), JobScheduler::kDefaultGroupCount, -1);
    LogRecorder log(LogRecorder::kConsole);
    const bool inline_ = scheduler.GetWorkerCount() == 0;
    void* result = nullptr;
    // Without workers the job runs at once whatever the group.
    EXPECT_EQ(inline_, scheduler.SubmitJob(16, SquarePlusOne, nullptr, &result));
    EXPECT_EQ(inline_, scheduler.SubmitJob(-1, SquarePlusOne, nullptr, &result));
    scheduler.WaitForGroup(16);
    scheduler.WaitForGroup(-1);
    scheduler.WaitForGroup(3);  // never reserved
    EXPECT_EQ(inline_ ? 3u : 5u, CountOccurrences(log.Text(), "Invalid job group ID")) << log.Text();
}

TEST_P(JobSchedulerWorkersTest, GroupsFromManyThreadsAtOnce)
{
    // Several submitters share the workers; every job writes its own slot without atomics, so only
    // the group's completion orders the writes before the reads.
    JobScheduler scheduler(WorkerCount(), JobScheduler::kDefaultGroupCount, -1);
    const int kSubmitters = 4;
    const int kRounds = 200;
    const int kJobs = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> submitters;
    for (int s = 0; s < kSubmitters; ++s)
        submitters.emplace_back([&, s] {
            std::vector<void*> results(kJobs);
            for (int round = 0; round < kRounds; ++round)
            {
                const JobGroupID group = scheduler.BeginGroup(kJobs);
                if (group < 0)
                {
                    ++failures;
                    return;
                }
                const uintptr_t base = uintptr_t(s) * 1000000 + uintptr_t(round) * kJobs;
                for (int i = 0; i < kJobs; ++i)
                    scheduler.SubmitJob(group, SquarePlusOne, reinterpret_cast<void*>(base + i), &results[i]);
                scheduler.WaitForGroup(group);
                for (int i = 0; i < kJobs; ++i)
                    if (reinterpret_cast<uintptr_t>(results[i]) != ExpectedSquarePlusOne(base + i))
                        ++failures;
            }
        });
    for (std::thread& t : submitters)
        t.join();
    EXPECT_EQ(0, failures.load());
}

// -1: one worker fewer than the processors, the engine's own choice.
INSTANTIATE_TEST_SUITE_P(Workers, JobSchedulerWorkersTest, ::testing::Values(0, 1, 3, -1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? std::string("AllProcessors")
                                                   : std::to_string(info.param) + "Workers";
                         });

TEST(JobScheduler, WorkerCountFollowsTheProcessors)
{
    EXPECT_EQ(0, JobWorkerCountForProcessors(1));
    EXPECT_EQ(0, JobWorkerCountForProcessors(0));
    EXPECT_EQ(1, JobWorkerCountForProcessors(2));
    EXPECT_EQ(7, JobWorkerCountForProcessors(8));
    EXPECT_EQ(128, JobWorkerCountForProcessors(129));
    EXPECT_EQ(128, JobWorkerCountForProcessors(200));
}

struct CallingThread
{
    ThreadId id;
};

void* RecordCallingThread(void* userData)
{
    static_cast<CallingThread*>(userData)->id = Thread::GetCurrentThreadID();
    return reinterpret_cast<void*>(uintptr_t(42));
}

TEST(JobScheduler, WithoutWorkersJobsRunAtOnceOnTheSubmitter)
{
    JobScheduler scheduler(0, JobScheduler::kDefaultGroupCount, -1);
    EXPECT_EQ(0, scheduler.GetWorkerCount());
    const JobGroupID group = scheduler.BeginGroup(1);
    ASSERT_EQ(0, group);
    CallingThread calling = {};
    void* result = nullptr;
    ASSERT_TRUE(scheduler.SubmitJob(group, RecordCallingThread, &calling, &result));
    EXPECT_EQ(42u, reinterpret_cast<uintptr_t>(result));  // before any wait
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(calling.id));
    ASSERT_TRUE(scheduler.SubmitJob(group, RecordCallingThread, &calling, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(0, scheduler.BeginGroup(1));  // freed again
}

TEST(JobScheduler, JobArraysReserveInStepsOf256AndKeepTheirStorage)
{
    JobScheduler scheduler(1, JobScheduler::kDefaultGroupCount, -1);
    const JobGroupID group = scheduler.BeginGroup(300);
    EXPECT_EQ(512u, scheduler.GetGroupJobCapacity(group));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(group, scheduler.BeginGroup(3));
    EXPECT_EQ(512u, scheduler.GetGroupJobCapacity(group));
    scheduler.WaitForGroup(group);

    JobScheduler fresh(1, JobScheduler::kDefaultGroupCount, -1);
    const int counts[] = {256, 257, 1, 0};
    const size_t capacities[] = {256, 512, 256, 0};
    for (int i = 0; i < 4; ++i)
    {
        const JobGroupID g = fresh.BeginGroup(counts[i]);
        ASSERT_EQ(i, g);
        EXPECT_EQ(capacities[i], fresh.GetGroupJobCapacity(g)) << counts[i];
    }
    for (int i = 0; i < 4; ++i)
        fresh.WaitForGroup(i);
    EXPECT_EQ(0u, scheduler.GetGroupJobCapacity(16));
}

struct Rendezvous
{
    std::atomic<int> arrived{0};
    int expected = 0;
    Mutex mutex;
    std::set<ThreadId> threads;
};

// Holds its thread until `expected` jobs run at once: that takes as many distinct threads.
void* MeetTheOthers(void* userData)
{
    Rendezvous* meeting = static_cast<Rendezvous*>(userData);
    {
        MutexLock lock(meeting->mutex);
        meeting->threads.insert(Thread::GetCurrentThreadID());
    }
    meeting->arrived.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (meeting->arrived.load() < meeting->expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return nullptr;
}

TEST(JobScheduler, EveryWorkerAndTheWaiterRunJobs)
{
    const int kWorkers = 3;
    JobScheduler scheduler(kWorkers, JobScheduler::kDefaultGroupCount, -1);
    while (scheduler.GetIdleWorkerCount() < kWorkers)
        std::this_thread::yield();
    Rendezvous meeting;
    meeting.expected = kWorkers + 1;
    const JobGroupID group = scheduler.BeginGroup(kWorkers + 1);
    for (int i = 0; i < kWorkers + 1; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, MeetTheOthers, &meeting, nullptr));
    scheduler.WaitForGroup(group);
    EXPECT_EQ(kWorkers + 1, meeting.arrived.load());
    EXPECT_EQ(size_t(kWorkers + 1), meeting.threads.size());
    EXPECT_EQ(1u, meeting.threads.count(Thread::GetCurrentThreadID()));
}

void* HoldUntilReleased(void* userData)
{
    std::atomic<int>* gate = static_cast<std::atomic<int>*>(userData);
    gate->store(1);
    while (gate->load() != 2)
        std::this_thread::yield();
    return nullptr;
}

TEST(JobScheduler, GroupCompletesWhileEveryWorkerIsBusyElsewhere)
{
    JobScheduler scheduler(1, JobScheduler::kDefaultGroupCount, -1);
    while (scheduler.GetIdleWorkerCount() < 1)
        std::this_thread::yield();
    std::atomic<int> gate{0};
    std::thread holder([&] {
        const JobGroupID group = scheduler.BeginGroup(1);
        scheduler.SubmitJob(group, HoldUntilReleased, &gate, nullptr);
        scheduler.WaitForGroup(group);
    });
    while (gate.load() != 1)
        std::this_thread::yield();  // the worker or the holder thread now sits in the long job

    const JobGroupID group = scheduler.BeginGroup(100);
    ASSERT_GE(group, 0);
    std::vector<void*> results(100);
    for (int i = 0; i < 100; ++i)
        scheduler.SubmitJob(group, SquarePlusOne, reinterpret_cast<void*>(uintptr_t(i)), &results[i]);
    scheduler.WaitForGroup(group);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ExpectedSquarePlusOne(uintptr_t(i)), reinterpret_cast<uintptr_t>(results[i]));
    gate.store(2);
    holder.join();
}

TEST(JobScheduler, GlobalSchedulerLivesFromCreateToDestroy)
{
    EXPECT_EQ(nullptr, GetJobScheduler());
    CreateJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    EXPECT_EQ(JobWorkerCountForProcessors(GetProcessorCount()), GetJobScheduler()->GetWorkerCount());
    EXPECT_EQ(16, GetJobScheduler()->GetGroupCount());
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}
}  // namespace
