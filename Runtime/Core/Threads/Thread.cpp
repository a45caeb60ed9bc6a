#include "Runtime/Core/Threads/Thread.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
int PlatformGetParam(pthread_t thread, int* policy, int* priority)
{
    sched_param param = {};
    const int result = pthread_getschedparam(thread, policy, &param);
    *priority = param.sched_priority;
    return result;
}

int PlatformSetParam(pthread_t thread, int policy, int priority)
{
    sched_param param = {};
    param.sched_priority = priority;
    return pthread_setschedparam(thread, policy, &param);
}

const ThreadScheduler kPlatformScheduler = {
    PlatformGetParam, PlatformSetParam, sched_get_priority_min, sched_get_priority_max};

std::atomic<bool> g_HasMainThread{false};
std::atomic<pthread_t> g_MainThread{pthread_t()};
// Counts the main-thread records; each thread keeps its answer for the record it last compared
// against, so the question costs a thread-local read between records.
std::atomic<uint32_t> g_MainThreadRecord{1};
thread_local uint32_t t_MainThreadRecordSeen __attribute__((tls_model("initial-exec"))) = 0;
thread_local bool t_IsMainThread __attribute__((tls_model("initial-exec"))) = false;
}

const ThreadScheduler& ThreadScheduler::Platform()
{
    return kPlatformScheduler;
}

Thread::Thread()
    : m_Thread()
    , m_HasThread(false)
    , m_CreationPriority(0)
    , m_Processor(-1)
    , m_UserData(nullptr)
    , m_Entry(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kThreadPriorityNormal)
    , m_Name(nullptr)
    , m_Scheduler(&kPlatformScheduler)
{
}

Thread::~Thread()
{
    // A thread still attached here would outlive the object it reads: join it.
    if (m_HasThread)
        WaitForExit(true);
}

void* Thread::ThreadEntry(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    thread->m_Started.WaitForSignal();
    GetMemoryManager().ThreadInitialize(0);
    void* result = thread->m_Entry(thread->m_UserData);
    // Dropped before the memory clean-up so that a joiner polling IsRunning sees it early.
    thread->m_Running.store(false, std::memory_order_seq_cst);
    GetMemoryManager().ThreadCleanup();
    return result;
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    m_QuitRequested.store(false, std::memory_order_relaxed);
    m_UserData = userData;
    m_Entry = entry;
    m_Processor = processor;
    m_Running.store(true, std::memory_order_release);

    pthread_attr_t attributes;
    pthread_attr_t* attributesUsed = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        attributesUsed = &attributes;
    }
    const int result = pthread_create(&m_Thread, attributesUsed, ThreadEntry, this);
    if (attributesUsed != nullptr)
        pthread_attr_destroy(attributesUsed);
    if (result != 0)
    {
        m_Running.store(false, std::memory_order_release);
        m_HasThread = false;
        VOREL_ERROR(FormatString("Failed to create thread '%s' (error: %d)", m_Name ? m_Name : "", result));
        return false;
    }
    m_HasThread = true;

    int policy = 0;
    int priority = 0;
    if (m_Scheduler->getParam(m_Thread, &policy, &priority) == 0)
        m_CreationPriority = priority;
    if (m_Priority != kThreadPriorityNormal)
        ApplyPriority(m_Priority);
    m_Started.Signal();
    return true;
}

void Thread::WaitForExit(bool requestQuit)
{
    if (requestQuit && IsRunning())
        SignalQuit();

    if (m_HasThread)
    {
        int result;
        if (pthread_equal(m_Thread, pthread_self()))
        {
            // Joining oneself is undefined for POSIX threads: report the deadlock it would be, and
            // let the thread release itself on exit since nobody can join it any more.
            VOREL_ERROR(FormatString("***Thread '%s' tried to join itself!***", m_Name ? m_Name : ""));
            result = EDEADLK;
            pthread_detach(m_Thread);
        }
        else
        {
            result = pthread_join(m_Thread, nullptr);
        }
        if (result != 0)
            VOREL_ERROR(FormatString("Error joining threads: %d", result));
        m_HasThread = false;
        m_Thread = pthread_t();
    }
    m_Running.store(false, std::memory_order_release);
}

void Thread::SetPriority(int priority)
{
    if (!IsRunning() || !m_HasThread || priority == m_Priority)
        return;
    m_Priority = priority;
    ApplyPriority(priority);
}

void Thread::ApplyPriority(int priority)
{
    int policy = 0;
    int current = 0;
    if (m_Scheduler->getParam(m_Thread, &policy, &current) != 0)
        VOREL_ERROR("pthread_getschedparam(m_Thread, &policy, &param)");

    const int minimum = m_Scheduler->minPriority(policy);
    const int maximum = m_Scheduler->maxPriority(policy);
    int target;
    switch (priority)
    {
        case kThreadPriorityHigh: target = maximum; break;
        case kThreadPriorityNormal: target = m_CreationPriority; break;
        case kThreadPriorityBelowNormal: target = minimum + (m_CreationPriority - minimum) / 2; break;
        default: target = minimum; break;
    }
    if (target == current)
        return;
    if (m_Scheduler->setParam(m_Thread, policy, target) != 0)
        VOREL_ERROR("pthread_setschedparam(m_Thread, policy, &param)");
}

void Thread::Sleep(double seconds)
{
    if (!(seconds > 0.0))
        return;
    timespec request;
    request.tv_sec = (time_t)seconds;
    const long microseconds = (long)((seconds - (double)request.tv_sec) * 1000000.0);
    request.tv_nsec = microseconds * 1000;
    timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

ThreadId Thread::GetCurrentThreadID()
{
    return pthread_self();
}

bool Thread::EqualsCurrentThreadID(ThreadId id)
{
    return pthread_equal(id, pthread_self()) != 0;
}

void Thread::SetMainThread()
{
    g_MainThread.store(pthread_self(), std::memory_order_relaxed);
    g_HasMainThread.store(true, std::memory_order_release);
    g_MainThreadRecord.fetch_add(1, std::memory_order_acq_rel);
}

bool Thread::CurrentThreadIsMainThread()
{
    // Acquire: a thread that sees the new record also sees the main thread it names.
    const uint32_t record = g_MainThreadRecord.load(std::memory_order_acquire);
    if (t_MainThreadRecordSeen != record)
    {
        t_IsMainThread = g_HasMainThread.load(std::memory_order_acquire) &&
                         pthread_equal(g_MainThread.load(std::memory_order_relaxed), pthread_self());
        t_MainThreadRecordSeen = record;
    }
    return t_IsMainThread;
}
