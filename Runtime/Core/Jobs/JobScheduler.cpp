#include "Runtime/Core/Jobs/JobScheduler.h"

#include <chrono>
#include <sched.h>

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
JobScheduler* g_JobScheduler = nullptr;
const int kNoJobGroup = -1;
// How long a thread that ran out of work polls before it sleeps. Bounded by time, not by a count
// of pauses (whose length differs tenfold between processors): a few microseconds cover a burst
// of submissions without idle workers taking cores from other threads, such as the software
// rasteriser's.
const std::chrono::nanoseconds kSpinBeforeSleep = std::chrono::microseconds(5);
// Pauses between two reads of the clock.
const int kPausesPerClockRead = 16;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Polls until done() holds (true) or the spin time is over (false).
template<class Done>
bool SpinUntil(Done done)
{
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kSpinBeforeSleep;
    for (;;)
    {
        for (int i = 0; i < kPausesPerClockRead; ++i)
        {
            if (done())
                return true;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
    }
}
}

int JobWorkerCountForProcessors(int processorCount)
{
    const int workers = processorCount - 1;
    if (workers < 0)
        return 0;
    return workers < JobScheduler::kMaxWorkers ? workers : JobScheduler::kMaxWorkers;
}

void CreateJobScheduler()
{
    CreateJobScheduler(JobWorkerCountForProcessors(GetProcessorCount()));
}

void CreateJobScheduler(int workerCount)
{
    if (g_JobScheduler != nullptr)
        return;
    g_JobScheduler = new JobScheduler(workerCount, JobScheduler::kDefaultGroupCount, -1);
}

void DestroyJobScheduler()
{
    delete g_JobScheduler;
    g_JobScheduler = nullptr;
}

JobScheduler* GetJobScheduler()
{
    return g_JobScheduler;
}

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_Groups(nullptr)
    , m_GroupCount(groupCount > 0 ? groupCount : 1)
    , m_WorkerCount(0)
    , m_Threads(nullptr)
    , m_Quit(false)
    , m_IdleWorkers(0)
    , m_CurrentGroup(0)
{
    m_Groups = new JobGroup[m_GroupCount];
    if (workerCount < 1)
        return;
    if (workerCount > kMaxWorkers)
        workerCount = kMaxWorkers;
    m_Threads = new Thread[workerCount];
    for (int i = 0; i < workerCount; ++i)
    {
        m_Threads[i].SetName("VorelWorker");
        // A worker that could not be created is left out; the submitter's own thread still runs
        // every job of the groups it waits for.
        if (m_Threads[i].Run(WorkerLoop, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i))
            ++m_WorkerCount;
        else
            break;
    }
    if (m_WorkerCount == 0)
    {
        delete[] m_Threads;
        m_Threads = nullptr;
    }
}

JobScheduler::~JobScheduler()
{
    if (m_Threads != nullptr)
    {
        m_Quit.store(true, std::memory_order_seq_cst);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_WorkAvailable.Signal();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].WaitForExit(true);
        delete[] m_Threads;
    }
    for (int i = 0; i < m_GroupCount; ++i)
        MemFree(m_Groups[i].jobs, kMemDynamicArray);
    delete[] m_Groups;
}

size_t JobScheduler::GetGroupJobCapacity(JobGroupID group) const
{
    if (group < 0 || group >= m_GroupCount)
        return 0;
    return m_Groups[group].capacity;
}

void* JobScheduler::WorkerLoop(void* userData)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(userData);
    int workerGroup = kNoJobGroup;
    while (!scheduler->m_Quit.load(std::memory_order_acquire))
    {
        if (Job* job = scheduler->FetchNextJob(workerGroup))
        {
            ExecuteJob(scheduler->m_Groups[workerGroup], *job);
        }
        else if (!scheduler->SpinForWork())
        {
            scheduler->m_IdleWorkers.fetch_add(1, std::memory_order_acq_rel);
            scheduler->m_WorkAvailable.WaitForSignal();
        }
    }
    return nullptr;
}

JobScheduler::Job* JobScheduler::TakeJob(JobGroup& group)
{
    int index = group.taken.load(std::memory_order_acquire);
    while (index < group.submitted.load(std::memory_order_acquire))
    {
        if (group.taken.compare_exchange_weak(index, index + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return &group.jobs[index];
    }
    return nullptr;
}

void JobScheduler::ExecuteJob(JobGroup& group, Job& job)
{
    void* value = job.function(job.userData);
    if (job.result != nullptr)
        *job.result = value;
    // The release half publishes the result to the waiter that sees the counter drop.
    if (group.pending.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0)
        group.finished.Signal();
}

JobScheduler::Job* JobScheduler::FetchNextJob(int& workerGroup)
{
    // Fast path: keep draining the group everybody works on, without the lock.
    if (workerGroup != kNoJobGroup && workerGroup == m_CurrentGroup.load(std::memory_order_acquire))
    {
        if (Job* job = TakeJob(m_Groups[workerGroup]))
            return job;
    }

    if (workerGroup != kNoJobGroup)
    {
        m_Groups[workerGroup].activeWorkers.fetch_sub(1, std::memory_order_acq_rel);
        workerGroup = kNoJobGroup;
    }
    if (!AnyJobWaiting())
        return nullptr;

    // Joining a group happens under the lock, so that BeginGroup never resets a group that a
    // worker is about to read from.
    ScopedLock<SemaphoreLock> lock(m_Lock);
    const int start = m_CurrentGroup.load(std::memory_order_relaxed);
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const int index = (start + i) % m_GroupCount;
        JobGroup& group = m_Groups[index];
        group.activeWorkers.fetch_add(1, std::memory_order_acq_rel);
        if (Job* job = TakeJob(group))
        {
            m_CurrentGroup.store(index, std::memory_order_release);
            workerGroup = index;
            return job;
        }
        group.activeWorkers.fetch_sub(1, std::memory_order_acq_rel);
    }
    return nullptr;
}

// A worker that ran dry polls a little before it sleeps: jobs submitted in a burst then find it
// awake, and neither side pays for a semaphore round trip per job.
bool JobScheduler::SpinForWork() const
{
    return SpinUntil([this] { return AnyJobWaiting() || m_Quit.load(std::memory_order_relaxed); });
}

// A lock-free look for untaken jobs: idle workers find out that there is nothing to do without
// queueing on the lock.
bool JobScheduler::AnyJobWaiting() const
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const JobGroup& group = m_Groups[i];
        if (group.taken.load(std::memory_order_relaxed) < group.submitted.load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

void JobScheduler::ReserveJobs(JobGroup& group, int jobCount)
{
    const size_t wanted = (size_t)jobCount;
    if (wanted <= group.capacity)
        return;
    const size_t capacity = (wanted + kJobReserveStep - 1) / kJobReserveStep * kJobReserveStep;
    Job* jobs = static_cast<Job*>(VOREL_MALLOC_NULL(kMemDynamicArray, capacity * sizeof(Job)));
    if (jobs == nullptr)
        return;  // the group keeps its old array; SubmitJob refuses what does not fit
    MemFree(group.jobs, kMemDynamicArray);
    group.jobs = jobs;
    group.capacity = capacity;
}

JobGroupID JobScheduler::BeginGroup(int jobCount)
{
    if (jobCount < 0)
        jobCount = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        ScopedLock<SemaphoreLock> lock(m_Lock);
        for (int index = 0; index < m_GroupCount; ++index)
        {
            JobGroup& group = m_Groups[index];
            if (group.pending.load(std::memory_order_acquire) != -1)
                continue;
            if (pass == 0 && group.activeWorkers.load(std::memory_order_acquire) != 0)
                continue;
            // A worker still inside a just-freed group leaves it on its next fetch.
            while (group.activeWorkers.load(std::memory_order_acquire) != 0)
            {
                m_Lock.Unlock();
                sched_yield();
                m_Lock.Lock();
            }
            // Another thread may have claimed the group while the lock was let go.
            if (group.pending.load(std::memory_order_acquire) != -1)
                continue;
            group.pending.store(1, std::memory_order_relaxed);
            group.taken.store(0, std::memory_order_relaxed);
            group.submitted.store(0, std::memory_order_release);
            ReserveJobs(group, jobCount);
            group.reservedJobs = group.capacity < (size_t)jobCount ? (int)group.capacity : jobCount;
            return index;
        }
    }
    VOREL_ERROR("JobScheduler: too many job groups");
    return -1;
}

void JobScheduler::WakeWorkers(int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (m_IdleWorkers.load(std::memory_order_acquire) <= 0)
            return;
        if (m_IdleWorkers.fetch_sub(1, std::memory_order_acq_rel) - 1 < 0)
        {
            m_IdleWorkers.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
        m_WorkAvailable.Signal();
    }
}

bool JobScheduler::SubmitJob(JobGroupID groupID, JobFunction function, void* userData, void** result)
{
    if (m_WorkerCount == 0)
    {
        void* value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }
    if (groupID < 0 || groupID >= m_GroupCount)
    {
        VOREL_ERROR("Invalid job group ID");
        return false;
    }
    JobGroup& group = m_Groups[groupID];
    const int index = group.submitted.load(std::memory_order_relaxed);
    if (index >= group.reservedJobs)
    {
        VOREL_ERROR(FormatString("JobScheduler: job group %d holds only the %d jobs it reserved", groupID,
                                 group.reservedJobs));
        return false;
    }
    group.pending.fetch_add(1, std::memory_order_acq_rel);
    group.jobs[index] = Job{function, userData, result};
    group.submitted.store(index + 1, std::memory_order_release);
    WakeWorkers(index + 1 - group.taken.load(std::memory_order_acquire));
    return true;
}

void JobScheduler::WaitForGroup(JobGroupID groupID)
{
    if (groupID < 0 || groupID >= m_GroupCount)
    {
        VOREL_ERROR("Invalid job group ID");
        return;
    }
    JobGroup& group = m_Groups[groupID];
    // Waiting on a group nobody reserved would sleep forever.
    if (group.pending.load(std::memory_order_acquire) == -1)
    {
        VOREL_ERROR("Invalid job group ID");
        return;
    }
    if (group.pending.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
    {
        m_CurrentGroup.store(groupID, std::memory_order_release);
        while (Job* job = TakeJob(group))
            ExecuteJob(group, *job);
        // The last jobs usually finish within moments on the workers: poll before sleeping. The
        // finisher signals in any case, so the wait below always consumes that signal.
        SpinUntil([&group] { return group.pending.load(std::memory_order_acquire) == 0; });
        group.finished.WaitForSignal();
    }
    group.reservedJobs = 0;  // a stray submit to the free group is refused
    group.pending.fetch_sub(1, std::memory_order_acq_rel);
}
