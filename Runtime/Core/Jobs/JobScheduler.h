#pragma once

// Runs small independent jobs on a fixed set of worker threads. A caller reserves a job group for
// a known number of jobs, submits them, then waits for the group, running untaken jobs itself
// meanwhile. BeginGroup, SubmitJob and WaitForGroup of one group come from the reserving thread;
// when WaitForGroup returns every job of the group has finished and its result slot is written.
// Without workers (one processor) SubmitJob runs the job at once on the calling thread.

#include <atomic>
#include <cstddef>
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SemaphoreLock.h"

class Thread;

typedef void* (*JobFunction)(void* userData);
typedef int JobGroupID;

class JobScheduler
{
public:
    enum { kMaxWorkers = 128, kDefaultGroupCount = 16, kJobReserveStep = 256 };

    // firstProcessor < 0: the workers get no processor hint, otherwise worker i gets firstProcessor + i.
    JobScheduler(int workerCount, int groupCount, int firstProcessor);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Reserves a free group for up to jobCount jobs; -1, logged, when every group is in use.
    JobGroupID BeginGroup(int jobCount);
    // Queues a job (or runs it at once without workers); result, when given, receives its return
    // value. False, logged, for an invalid group or beyond the number of jobs reserved.
    bool SubmitJob(JobGroupID group, JobFunction function, void* userData, void** result);
    // Helps with the group's jobs, sleeps until the last one has finished, then frees the group.
    void WaitForGroup(JobGroupID group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }
    // Workers asleep for want of work (diagnostics and tests).
    int GetIdleWorkerCount() const { return m_IdleWorkers.load(std::memory_order_acquire); }
    // Job slots the group's array holds (kept between uses); 0 for an invalid group.
    size_t GetGroupJobCapacity(JobGroupID group) const;

private:
    struct Job
    {
        JobFunction function;
        void* userData;
        void** result;
    };

    // The counters that workers hammer sit on cache lines of their own.
    struct alignas(64) JobGroup
    {
        std::atomic<int> pending{-1};            // -1 free; 1 + unfinished jobs while reserved
        alignas(64) std::atomic<int> taken{0};   // next job to hand out
        alignas(64) std::atomic<int> submitted{0}; // jobs written
        std::atomic<int> activeWorkers{0};       // joined under m_Lock, left without it
        int reservedJobs = 0;
        Job* jobs = nullptr;
        size_t capacity = 0;
        Semaphore finished;                      // signalled when pending reaches 0
    };

    static void* WorkerLoop(void* scheduler);
    Job* FetchNextJob(int& workerGroup);
    bool AnyJobWaiting() const;
    bool SpinForWork() const;
    static Job* TakeJob(JobGroup& group);
    static void ExecuteJob(JobGroup& group, Job& job);
    void ReserveJobs(JobGroup& group, int jobCount);
    void WakeWorkers(int count);

    JobGroup* m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    Thread* m_Threads;
    std::atomic<bool> m_Quit;
    SemaphoreLock m_Lock;            // group reservation and the workers' group bookkeeping
    Semaphore m_WorkAvailable;       // idle workers sleep here
    alignas(64) std::atomic<int> m_IdleWorkers;
    alignas(64) std::atomic<int> m_CurrentGroup; // the group workers look at first
};

// Workers for a device with this many processors: one less than the processors, at most 128.
int JobWorkerCountForProcessors(int processorCount);

// The process-wide scheduler, created at engine start-up and destroyed at shut-down (main thread),
// before the main thread cleans up memory (ThreadCleanupMemory): its workers use the allocators.
void CreateJobScheduler();
// The same with a chosen number of workers (benchmarks compare worker counts).
void CreateJobScheduler(int workerCount);
void DestroyJobScheduler();
// Null before CreateJobScheduler and after DestroyJobScheduler.
JobScheduler* GetJobScheduler();
