#include "Runtime/Player/PreloadManager.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/UnloadUnusedAssets.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Mono/ScriptingRuntime.h"
#endif

#include <pthread.h>

#include <cerrno>

namespace
{
PreloadManager* s_PreloadManager = nullptr;

void IntegrateWithPersistentManager(float budgetSeconds)
{
    if (FilePersistentManager* persistent = GetPersistentManagerIfCreated())
        persistent->IntegrateThreadedObjects(budgetSeconds);
}

ThreadedObjectIntegrationFunction s_IntegrationFunction = &IntegrateWithPersistentManager;

bool PersistentManagerHasThreadedObjects()
{
    FilePersistentManager* persistent = GetPersistentManagerIfCreated();
    return persistent && persistent->HasThreadedObjectsToIntegrate();
}

void LogSemaphoreFailure(const char* verb)
{
    VOREL_ERROR(FormatString("Failed to %s a semaphore (errno:%d)\n", verb, errno));
}

bool AttachToRuntime(void* domain)
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    return !domain || AttachThreadToRuntimeSlot(static_cast<MonoDomain*>(domain)) != nullptr;
#else
    return true;
#endif
}

void DetachFromRuntime(void* domain)
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    if (domain)
        ScriptingThreadDetachIfAttached();
#endif
}

LoadingThreadAttachFunction s_AttachFunction = &AttachToRuntime;
LoadingThreadDetachFunction s_DetachFunction = &DetachFromRuntime;
}

void SetLoadingThreadAttachFunctions(LoadingThreadAttachFunction attach, LoadingThreadDetachFunction detach)
{
    s_AttachFunction = attach ? attach : &AttachToRuntime;
    s_DetachFunction = detach ? detach : &DetachFromRuntime;
}

void SetThreadedObjectIntegrationFunction(ThreadedObjectIntegrationFunction function)
{
    s_IntegrationFunction = function ? function : &IntegrateWithPersistentManager;
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    UnloadUnusedAssetsImmediate();
    MarkDone();
}

PreloadManager::PreloadManager()
    : m_Priority(kThreadPriorityNormal), m_Quit(false), m_IntegrationDoneValid(false), m_Current(nullptr),
      m_AwaitingIntegration(nullptr), m_Domain(nullptr)
{
    m_Thread.SetName("VorelPreload");
    if (sem_init(&m_IntegrationDone, 0, 0) == 0)
        m_IntegrationDoneValid = true;
    else
        LogSemaphoreFailure("open");
}

PreloadManager::~PreloadManager()
{
    Stop();
    if (m_IntegrationDoneValid && sem_destroy(&m_IntegrationDone) != 0)
        LogSemaphoreFailure("close");
}

int PreloadManager::IntegrationBudgetMilliseconds(int priority)
{
    switch (priority)
    {
    case kThreadPriorityLow: return 2;
    case kThreadPriorityBelowNormal: return 4;
    case kThreadPriorityNormal: return 10;
    case kThreadPriorityHigh: return 50;
    default: return 4;
    }
}

void PreloadManager::SetThreadPriority(int priority)
{
    m_Priority.store(priority, std::memory_order_relaxed);
    // The thread applies a start priority as soon as it exists; a running thread takes it now.
    if (m_Thread.IsRunning())
        m_Thread.SetPriority(priority);
    else
        m_Thread.SetStartPriority(priority);
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    ThreadSharedObjectRetain(operation);
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Queue.push_back(operation);
    }
    m_WorkQueued.notify_one();
}

PreloadManagerOperation* PreloadManager::TakeNextQueued()
{
    size_t best = 0;
    int bestPriority = m_Queue[0]->GetPriority();
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        const int priority = m_Queue[i]->GetPriority();
        if (priority > bestPriority)
        {
            best = i;
            bestPriority = priority;
        }
    }
    PreloadManagerOperation* operation = m_Queue[best];
    m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(best));
    return operation;
}

void* PreloadManager::ThreadEntry(void* self)
{
    static_cast<PreloadManager*>(self)->ThreadBody();
    return nullptr;
}

void PreloadManager::ThreadBody()
{
    pthread_setname_np(pthread_self(), "VorelPreload");
    void* domain = m_Domain;
    m_Domain = nullptr;
    // Loading code calls into scripts: a thread that could not attach performs nothing, and each
    // operation it takes ends as failed for its waiter.
    const bool attached = s_AttachFunction(domain);
    if (!attached)
        VOREL_ERROR("The loading thread could not attach to the scripting runtime; its load operations fail.");
    for (;;)
    {
        PreloadManagerOperation* operation = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            m_WorkQueued.wait(lock, [this] { return m_Quit.load(std::memory_order_acquire) || !m_Queue.empty(); });
            if (m_Quit.load(std::memory_order_acquire))
                break;
            operation = TakeNextQueued();
            m_Current = operation;
        }

        m_ProcessingMutex.Lock();
        if (!attached)
            operation->MarkFailed();
        else
            operation->Perform();
        if (attached && operation->HasIntegrateMainThread())
        {
            m_AwaitingIntegration.store(operation, std::memory_order_release);
            m_ProcessingMutex.Unlock();
            while (sem_wait(&m_IntegrationDone) != 0)
            {
                if (errno != EINTR)
                {
                    LogSemaphoreFailure("wait on");
                    break;
                }
            }
            m_ProcessingMutex.Lock();
        }
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_Finished.push_back(operation);
            m_Current = nullptr;
        }
        m_ProcessingMutex.Unlock();
    }
    if (attached)
        s_DetachFunction(domain);
}

void PreloadManager::UpdateStep(bool force)
{
    if (!m_Thread.IsRunning() && !m_Quit.load(std::memory_order_acquire))
    {
        bool queued;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            queued = !m_Queue.empty();
        }
        if (queued)
        {
            // A thread that ended must be joined before the object runs again.
            m_Thread.WaitForExit(false);
            m_Domain = nullptr;
#if VOREL_WITH_SCRIPTING_RUNTIME
            // Without a running runtime the thread is not attached.
            if (IsScriptingRuntimeStarted())
                m_Domain = GetScriptingRootDomain();
#endif
            m_Thread.SetStartPriority(m_Priority.load(std::memory_order_relaxed));
            m_Thread.Run(&PreloadManager::ThreadEntry, this, kThreadStackSize);
        }
    }

    PlayerHook::Texture2DProcessPendingUploads();
    // While the level's procedural materials are not done the main thread keeps their system
    // going, so that a blocking load never waits on uploads that need this thread. Their render
    // queue is dropped only when the manager stops.
    if (PlayerHook::ProceduralMaterialHasPendingWork())
        PlayerHook::ProceduralMaterialUpdateStep(m_Quit.load(std::memory_order_acquire));

    s_IntegrationFunction(float(IntegrationBudgetMilliseconds(m_Priority.load(std::memory_order_relaxed))) * 0.001f);

    PreloadManagerOperation* awaiting = m_AwaitingIntegration.load(std::memory_order_acquire);
    if (awaiting && (force || awaiting->GetAllowSceneActivation()))
    {
        m_AwaitingIntegration.store(nullptr, std::memory_order_relaxed);
        awaiting->IntegrateMainThread();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sem_post(&m_IntegrationDone) != 0)
            LogSemaphoreFailure("post to");
    }

    IntegrateFinished();
}

void PreloadManager::IntegrateFinished()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_Finished.empty())
            return;
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        ThreadSharedObjectRelease(operation);
    }
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_Current && m_Current->MustCompleteNextFrame())
            mustComplete = true;
        for (size_t i = 0; !mustComplete && i < m_Queue.size(); ++i)
            mustComplete = m_Queue[i]->MustCompleteNextFrame();
    }
    if (mustComplete)
        WaitForAllOperations();
    else
        UpdateStep(false);
}

bool PreloadManager::IsLoading()
{
    if (m_ProcessingMutex.IsHeldByOtherThread())
        return true;
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    return m_Current != nullptr || !m_Queue.empty();
}

void PreloadManager::WaitForAllOperations()
{
    while (IsLoading())
    {
        UpdateStep(true);
        if (!PersistentManagerHasThreadedObjects())
            Thread::Sleep(0.02);
    }
}

void PreloadManager::LockPreloading()
{
    while (!m_ProcessingMutex.TryLock())
    {
        UpdateStep(false);
        Thread::Sleep(0.004);
    }
}

void PreloadManager::UnlockPreloading() { m_ProcessingMutex.Unlock(); }

void PreloadManager::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_Quit.store(true, std::memory_order_release);
    }
    m_WorkQueued.notify_all();
    while (m_Thread.IsRunning())
    {
        UpdateStep(true);
        m_WorkQueued.notify_all();
        Thread::Sleep(0.01);
    }
    m_Thread.WaitForExit(false);
    IntegrateFinished();

    std::vector<PreloadManagerOperation*> queued;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        queued.swap(m_Queue);
        m_Domain = nullptr;
    }
    for (PreloadManagerOperation* operation : queued)
    {
        operation->CancelCompletionCallback();
        ThreadSharedObjectRelease(operation);
    }
}

PreloadManager& GetPreloadManager()
{
    if (!s_PreloadManager)
        s_PreloadManager = new PreloadManager();
    return *s_PreloadManager;
}

PreloadManager* GetPreloadManagerPtr() { return s_PreloadManager; }

void StopPreloadManager()
{
    if (s_PreloadManager)
        s_PreloadManager->Stop();
}

void DeletePreloadManager()
{
    PreloadManager* manager = s_PreloadManager;
    s_PreloadManager = nullptr;
    delete manager;
}

namespace Application
{
void SetBackgroundLoadingPriority(int priority) { GetPreloadManager().SetThreadPriority(priority); }
int GetBackgroundLoadingPriority() { return GetPreloadManager().GetThreadPriority(); }
}

namespace Resources
{
UnloadUnusedAssetsOperation* UnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
}
