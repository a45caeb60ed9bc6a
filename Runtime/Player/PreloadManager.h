#pragma once

// The loading thread "VorelPreload" and the operations queued on it. Long work (level loads, the
// unused-asset collection, bundle reads) is a PreloadManagerOperation: its Perform runs on the
// loading thread, one operation at a time, highest priority first (queue order among equals); an
// operation with a main-thread part then waits until the main thread has run its
// IntegrateMainThread. The main thread drives everything from UpdatePreloading, once per frame:
// it starts the thread lazily, integrates the objects the thread loaded within the budget of the
// background-loading priority, runs due main-thread parts and the completion callbacks of
// finished operations.
//
// Threads: AddToQueue, IsLoading and the priority calls may come from any thread; everything else
// is main-thread only. The queue mutex guards the queue, the current operation and the finished
// list and is never held while an operation runs; the processing mutex is held by the loading
// thread while an operation performs (released while it waits for the main-thread part).

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/AsyncOperation.h"

#include <semaphore.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

class PreloadManagerOperation : public AsyncOperation
{
public:
    PreloadManagerOperation() : m_Priority(0), m_Progress(0.0f), m_IsDone(false), m_Failed(false) {}

    bool IsDone() override { return m_IsDone.load(std::memory_order_acquire); }
    // True when the operation ended without being performed: its loading thread could not attach
    // to the scripting runtime. Such an operation is also done.
    bool HasFailed() const { return m_Failed.load(std::memory_order_acquire); }
    // Loading thread: ends the operation as failed, without Perform or integration.
    void MarkFailed()
    {
        m_Failed.store(true, std::memory_order_release);
        MarkDone();
    }
    float GetProgress() override { return m_Progress.load(std::memory_order_acquire); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread, under the processing mutex.
    virtual void Perform() = 0;
    // Main thread, after Perform, once HasIntegrateMainThread answered true and the operation may
    // activate (or the manager forces it).
    virtual void IntegrateMainThread() {}
    virtual bool HasIntegrateMainThread() { return false; }
    // True makes the next UpdatePreloading wait for all queued work.
    virtual bool MustCompleteNextFrame() { return false; }

protected:
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_release); }
    // Progress 1.0, then the done flag after a barrier that publishes it.
    void MarkDone()
    {
        m_Progress.store(1.0f, std::memory_order_release);
        m_IsDone.store(true, std::memory_order_release);
    }

private:
    std::atomic<int> m_Priority;
    std::atomic<float> m_Progress;
    std::atomic<bool> m_IsDone;
    std::atomic<bool> m_Failed;
};

// The unused-asset collection as an operation: nothing on the loading thread, the collection on
// the main thread.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    void IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return true; }
};

class PreloadManager
{
public:
    enum : size_t { kThreadStackSize = 0x80000 };

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Any thread: retains the operation and queues it.
    void AddToQueue(PreloadManagerOperation* operation);
    // Main thread: one step of the main-thread side; force integrates an operation waiting for its
    // activation even when it may not activate yet.
    void UpdateStep(bool force);
    // Main thread, once per frame: waits for all work when a queued or current operation must
    // complete next frame, else one step.
    void UpdatePreloading();
    // Main thread: steps until nothing is queued or performed. An operation held back from its
    // activation is integrated, since the thread cannot go on past it.
    void WaitForAllOperations();
    bool IsLoading();
    // Main thread: returns with the processing mutex held, that is between two Perform calls.
    void LockPreloading();
    void UnlockPreloading();
    // Main thread: integrates what remains, stops and joins the thread; queued operations get
    // only their clean-up callback and are released.
    void Stop();

    // The background-loading priority (0 low, 1 below normal, 2 normal, 4 high); kept always and
    // applied to the thread while it runs, or when it starts.
    void SetThreadPriority(int priority);
    int GetThreadPriority() const { return m_Priority.load(std::memory_order_relaxed); }
    // Milliseconds of threaded-object integration per step for a priority: 2, 4, 10, 50, else 4.
    static int IntegrationBudgetMilliseconds(int priority);

    bool IsThreadRunning() const { return m_Thread.IsRunning(); }
    // The scheduling calls the loading thread's priorities go through (tests observe them).
    void SetThreadScheduler(const ThreadScheduler& scheduler) { m_Thread.SetScheduler(scheduler); }

private:
    static void* ThreadEntry(void* self);
    void ThreadBody();
    void IntegrateFinished();
    PreloadManagerOperation* TakeNextQueued();

    Thread m_Thread;
    std::atomic<int> m_Priority;
    std::atomic<bool> m_Quit;
    std::mutex m_QueueMutex;
    std::condition_variable m_WorkQueued;
    Mutex m_ProcessingMutex;
    sem_t m_IntegrationDone;
    bool m_IntegrationDoneValid;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Current;
    std::atomic<PreloadManagerOperation*> m_AwaitingIntegration;
    void* m_Domain;  // the managed domain the thread attaches to, recorded when it starts
};

// The singleton, created on first use.
PreloadManager& GetPreloadManager();
// Null before the first GetPreloadManager and after DeletePreloadManager.
PreloadManager* GetPreloadManagerPtr();
void StopPreloadManager();
void DeletePreloadManager();

// The call the manager spends each step's budget on; the persistent manager's threaded-object
// integration unless replaced (tests observe the budget through it). Null restores the default.
typedef void (*ThreadedObjectIntegrationFunction)(float budgetSeconds);
void SetThreadedObjectIntegrationFunction(ThreadedObjectIntegrationFunction function);

// Attaches the starting loading thread to the scripting runtime's domain (null without a running
// runtime: nothing to attach); false when the attach failed. Its pair detaches an attached thread
// as it ends. Null functions restore the runtime's own (tests install others).
typedef bool (*LoadingThreadAttachFunction)(void* domain);
typedef void (*LoadingThreadDetachFunction)(void* domain);
void SetLoadingThreadAttachFunctions(LoadingThreadAttachFunction attach, LoadingThreadDetachFunction detach);

namespace Application
{
void SetBackgroundLoadingPriority(int priority);
int GetBackgroundLoadingPriority();
}

namespace Resources
{
// A queued unused-asset collection; the caller holds one reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssets();
}
