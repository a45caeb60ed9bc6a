#pragma once

// Joinable worker thread with the engine's priority scale and per-thread memory set-up. The
// creating thread calls Run, may poll IsRunning, and must call WaitForExit before it destroys the
// object or runs it again. The entry function may poll IsQuitSignaled to stop early.

#include <pthread.h>
#include <atomic>
#include "Runtime/Core/Threads/Semaphore.h"

typedef pthread_t ThreadId;

// The scheduling calls that priorities go through; tests replace them to observe the policy.
// Each returns 0 on success or an error number, like the POSIX calls they stand for.
struct ThreadScheduler
{
    int (*getParam)(pthread_t thread, int* policy, int* priority);
    int (*setParam)(pthread_t thread, int policy, int priority);
    int (*minPriority)(int policy);
    int (*maxPriority)(int policy);

    static const ThreadScheduler& Platform();
};

enum ThreadPriority
{
    kThreadPriorityLow = 0,
    kThreadPriorityBelowNormal = 1,
    kThreadPriorityNormal = 2,
    kThreadPriorityHigh = 4
};

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the entry function on a new thread; stackSize 0 is the platform default, processor is
    // a hint (-1 none). False, logged, when the platform cannot create the thread.
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // With requestQuit, raises the quit request first; then joins. Returns at once when never run.
    void WaitForExit(bool requestQuit = true);

    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }
    bool IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }
    void SignalQuit() { m_QuitRequested.store(true, std::memory_order_release); }

    // Applied only while running and when it differs from the stored one; ignored otherwise.
    void SetPriority(int priority);
    // Stores the priority a later Run applies as soon as the thread exists.
    void SetStartPriority(int priority) { m_Priority = priority; }
    int GetPriority() const { return m_Priority; }
    // The name is not copied: it must outlive the thread.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    // Priorities of this thread go through these calls from now on (tests only).
    void SetScheduler(const ThreadScheduler& scheduler) { m_Scheduler = &scheduler; }

    static void Sleep(double seconds);
    static ThreadId GetCurrentThreadID();
    static bool EqualsCurrentThreadID(ThreadId id);
    // Records the calling thread as the main thread; the runtime start-up calls it first.
    static void SetMainThread();
    static bool CurrentThreadIsMainThread();

private:
    static void* ThreadEntry(void* self);
    void ApplyPriority(int priority);

    pthread_t m_Thread;
    bool m_HasThread;
    int m_CreationPriority;
    int m_Processor;
    void* m_UserData;
    EntryFunction m_Entry;
    std::atomic<bool> m_Running;
    std::atomic<bool> m_QuitRequested;
    int m_Priority;
    const char* m_Name;
    const ThreadScheduler* m_Scheduler;
    Semaphore m_Started;  // holds the entry back until Run has recorded the handle
};
