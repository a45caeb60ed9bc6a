#pragma once

// The process-wide procedural-material system: the kit context, the worker thread
// "VorelSubstanceThread" and the lists through which materials travel from needing a link to
// having their outputs uploaded (link queue -> render queue -> current job -> finished list).
// The main and loading threads queue work; the worker links batches and runs computation passes;
// the main thread's Update uploads finished outputs, advances animated materials and wakes the
// worker. The wake-up is one pending flag under a mutex with a condition variable: a wake-up
// given while the worker is busy is kept (as one), so none is lost, shutdown included.
//
// Lock order: the input mutex before linking; animated before linking; linking before link-queue,
// pending and render (a batch link queues its materials' jobs); pending before render; current-job
// before finished (a job moving from the current slot to the finished list). No other operation
// holds two of the list mutexes at once. The worker never waits for the input mutex while it
// holds linking; a thread queueing a material for linking refreshes its link record under linking.

#include "Platform/ProceduralKit/ProcKit.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceInput.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ProceduralMaterial;
class SubstanceArchive;
struct LoadingProgress;

struct SubstanceRenderJob
{
    ProceduralMaterial* material = nullptr;
    std::map<std::string, SubstanceInputValue> values;
    std::map<ProceduralTexture*, SubstanceOutputTexture> outputs;
};

// The hard-resources record: a use byte per processor (usage 1: processor 0 only; 2: the first
// half, at least one; 0 and 3: all) and the budget in bytes.
ProcKitHardResources BuildSubstanceHardResources(int processorCount, int usage, uint32_t budget);

// Steps of one wake-up of the worker and jobs taken per update.
enum { kSubstanceStepsPerWakeUp = 40 };

class SubstanceSystem
{
public:
    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // Queueing (any thread).
    void QueueRebuild(ProceduralMaterial* material);
    void QueueForLinking(ProceduralMaterial* material);
    void QueueInputValue(ProceduralMaterial* material, const std::string& name, const SubstanceInputValue& value);
    void QueueRebuildAndClearCache(ProceduralMaterial* material);
    // Main thread.
    void RegisterAnimated(ProceduralMaterial* material);

    // Removal; a removal waits while the current job uses the material (or archive).
    void RemoveMaterial(ProceduralMaterial* material);
    void RemoveTexture(ProceduralTexture* texture, ProceduralMaterial* material);
    void RemoveArchive(SubstanceArchive* archive);
    void ClearRenderQueue();

    bool IsIdle();
    bool IsProcessing(ProceduralMaterial* material);
    bool IsLoadGenerationDone();
    void WaitUntilIdle(LoadingProgress* progress);
    void WaitForMaterial(ProceduralMaterial* material);

    // Main thread, once per frame (cancel 1: drop the render queue).
    void Update(int cancel);
    // Worker steps (public for the tests, which drive them with the worker idle).
    void ProcessNextJob();
    void LinkPendingMaterials();

    void ApplyMemoryBudget(ProceduralMaterial* material, bool raise, bool bump);
    void SelectBudgetMaterial();
    void SetProcessorUsage(int usage);
    int GetProcessorUsage() const { return m_ProcessorUsage.load(); }
    // The last record handed to the kit (diagnostics and tests).
    ProcKitHardResources GetLastHardResources();

    void SetCurrentJobOutputs(const std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs);
    SubstanceRenderJob* GetCurrentJob() const { return m_CurrentJob; }
    std::map<uint32_t, ProceduralTexture*>& GetUIDToTextureMap() { return m_UIDToTexture; }
    ProcKitContext* GetKitContext() const { return m_KitContext; }
    Mutex& GetLinkingMutex() { return m_LinkingMutex; }

    int GetLoadGeneration() const { return m_LoadGeneration.load(); }
    void IncrementLoadGeneration() { m_LoadGeneration.fetch_add(1); }
    size_t GetLinkQueueLength();
    size_t GetRenderQueueLength();
    size_t GetFinishedCount();
    size_t GetPendingCount();
    size_t GetAnimatedCount();
    bool IsInLinkQueue(ProceduralMaterial* material);
    // Called by QueueForLinking between taking a material's pending record and entering the
    // material in the link queue (tests park a thread there); null removes it.
    static void SetLinkTransitHookForTests(void (*hook)());

    // Wakes the worker; any thread, also while the worker is busy or stopping.
    void Signal();
    // Asks the worker to quit and joins it (the destructor's first step; once is enough). Signals
    // given meanwhile are harmless.
    void StopWorker();
    bool IsWorkerRunning() const { return m_Thread.IsRunning(); }

    // Kit callbacks.
    static void OnOutputCompleted(ProcKitHandle* handle, uint32_t outputIndex, void* userData);
    static void OnBudgetRaise(ProcKitHandle* handle, void* userData);
    static void* OnMalloc(size_t bytes, size_t alignment);
    static void OnFree(void* memory);
    static void OnInputImage(ProcKitHandle* handle, void* userData, uint32_t inputIndex, uint32_t reserved,
                             ProcKitImageRequest* request);
    static void OnComputationDone(ProcKitHandle*, void*) {}

private:
    static void* ThreadMain(void* self);
    void FreeJob(SubstanceRenderJob* job);
    // Under the render mutex.
    SubstanceRenderJob* FindRenderJob(ProceduralMaterial* material);
    template<class Predicate, class WaitPredicate>
    void RemoveWhere(Predicate matches, WaitPredicate waitFor);

    ProcKitContext* m_KitContext = nullptr;
    std::map<uint32_t, ProceduralTexture*> m_UIDToTexture;
    std::atomic<int> m_LoadGeneration{0};
    std::list<SubstanceRenderJob*> m_Pending;
    std::list<SubstanceRenderJob*> m_RenderQueue;
    std::list<SubstanceRenderJob*> m_Finished;
    std::vector<ProceduralMaterial*> m_LinkQueue;
    // Materials QueueForLinking has taken out of the pending list and not yet entered in the link
    // queue: raised under the pending mutex, lowered under the link-queue mutex.
    std::atomic<int> m_LinkTransitCount{0};
    std::vector<ProceduralMaterial*> m_Animated;
    Thread m_Thread;
    SubstanceRenderJob* m_CurrentJob = nullptr;
    ProceduralMaterial* m_BudgetMaterial = nullptr;
    std::atomic<int> m_ProcessorUsage{1};
    std::atomic<bool> m_Waiting{false};
    ProcKitHardResources m_LastHardResources;

    std::mutex m_WakeMutex;
    std::condition_variable m_WakeCondition;
    bool m_WakePending = false;
    bool m_Quit = false;

    Mutex m_RenderMutex, m_FinishedMutex, m_CurrentJobMutex, m_LinkQueueMutex, m_PendingMutex, m_BudgetMutex,
        m_LinkingMutex, m_AnimatedMutex;
};

// The system while it exists (made by the package class's post-initialise hook, destroyed by its
// clean-up hook), else null.
SubstanceSystem* GetSubstanceSystem();
void CreateSubstanceSystem();
void DestroySubstanceSystem();

// Told when the system is made (the system) and before it is destroyed (null): the player's hook
// rows are filled and emptied from here.
typedef void (*SubstanceSystemListener)(SubstanceSystem* system);
void SetSubstanceSystemListener(SubstanceSystemListener listener);

// The game time in seconds that drives "$time" (the time manager's, set from above); 0 without one.
void SetSubstanceTimeSource(double (*source)());
double GetSubstanceTime();
