#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/LoadingProgress.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include <algorithm>
#include <cstring>

namespace
{
SubstanceSystem* s_SubstanceSystem = nullptr;
SubstanceSystemListener s_SubstanceListener = nullptr;
double (*s_SubstanceTimeSource)() = nullptr;

bool LinksToFixedBehaviour(const ProceduralMaterial& material)
{
    const int b = material.GetLoadingBehavior();
    return b == kProceduralDoNothing || b == kProceduralDoNothingAndCache;
}
} // namespace

SubstanceSystem* GetSubstanceSystem() { return s_SubstanceSystem; }

void CreateSubstanceSystem()
{
    if (s_SubstanceSystem)
        return;
    s_SubstanceSystem = new SubstanceSystem();
    if (s_SubstanceListener)
        s_SubstanceListener(s_SubstanceSystem);
}

void DestroySubstanceSystem()
{
    if (!s_SubstanceSystem)
        return;
    if (s_SubstanceListener)
        s_SubstanceListener(nullptr);
    SubstanceSystem* system = s_SubstanceSystem;
    delete system;
    s_SubstanceSystem = nullptr;
}

void SetSubstanceSystemListener(SubstanceSystemListener listener)
{
    s_SubstanceListener = listener;
    if (listener && s_SubstanceSystem)
        listener(s_SubstanceSystem);
}

void SetSubstanceTimeSource(double (*source)()) { s_SubstanceTimeSource = source; }
double GetSubstanceTime() { return s_SubstanceTimeSource ? s_SubstanceTimeSource() : 0.0; }

ProcKitHardResources BuildSubstanceHardResources(int processorCount, int usage, uint32_t budget)
{
    ProcKitHardResources record;
    std::memset(&record, 0, sizeof record);
    int half = processorCount >= 1 ? processorCount / 2 : 0;
    if (half < 1)
        half = 1;
    for (int i = 0; i < 32; ++i)
        record.processors[i] = ((i >= half && usage == 2) || (usage == 1 && i > 0)) ? 1 : 9;
    record.memoryBudget = budget;
    return record;
}

// ---- construction ----

SubstanceSystem::SubstanceSystem()
{
    std::memset(&m_LastHardResources, 0, sizeof m_LastHardResources);
    if (ProcKitContextInit(&m_KitContext, this, kProcKitContextVersion, 0) != 0)
    {
        VOREL_ERROR("Failed to initialize the procedural-texture kit context");
        m_KitContext = nullptr;
    }
    else
    {
        ProcKitContextSetCallback(m_KitContext, kProcKitCallbackMalloc, reinterpret_cast<ProcKitCallback>(&OnMalloc));
        ProcKitContextSetCallback(m_KitContext, kProcKitCallbackFree, reinterpret_cast<ProcKitCallback>(&OnFree));
        ProcKitContextSetCallback(m_KitContext, kProcKitCallbackInputImage, reinterpret_cast<ProcKitCallback>(&OnInputImage));
        ProcKitContextSetCallback(m_KitContext, kProcKitCallbackComputationDone,
                                  reinterpret_cast<ProcKitCallback>(&OnComputationDone));
        ProcKitContextSetCallback(m_KitContext, kProcKitCallbackBudgetExceeded, reinterpret_cast<ProcKitCallback>(&OnBudgetRaise));
        ProcKitContextSetCallback(m_KitContext, kProcKitCallbackOutputCompleted,
                                  reinterpret_cast<ProcKitCallback>(&OnOutputCompleted));
    }
    m_Thread.SetName("VorelSubstanceThread");
    m_Thread.SetStartPriority(0);
    m_Thread.Run(&SubstanceSystem::ThreadMain, this);
    m_ProcessorUsage = 1;
}

void SubstanceSystem::StopWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_Quit = true;
        m_WakePending = true;
    }
    m_WakeCondition.notify_all();
    m_Thread.WaitForExit(true);
}

SubstanceSystem::~SubstanceSystem()
{
    StopWorker();
    for (std::list<SubstanceRenderJob*>* list : {&m_Pending, &m_RenderQueue, &m_Finished})
    {
        for (SubstanceRenderJob* job : *list)
            FreeJob(job);
        list->clear();
    }
    if (m_KitContext)
        ProcKitContextRelease(m_KitContext);
    m_KitContext = nullptr;
}

void SubstanceSystem::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_WakePending = true;
    }
    m_WakeCondition.notify_one();
}

void* SubstanceSystem::ThreadMain(void* self)
{
    SubstanceSystem& system = *static_cast<SubstanceSystem*>(self);
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(system.m_WakeMutex);
            system.m_WakeCondition.wait(lock, [&] { return system.m_WakePending || system.m_Quit; });
            if (system.m_Quit)
                return nullptr;
            system.m_WakePending = false;
        }
        for (int i = 0; i < kSubstanceStepsPerWakeUp; ++i)
            system.ProcessNextJob();
    }
}

void SubstanceSystem::FreeJob(SubstanceRenderJob* job)
{
    if (!job)
        return;
    for (auto& output : job->outputs)
        OnFree(output.second.data);
    delete job;
}

SubstanceRenderJob* SubstanceSystem::FindRenderJob(ProceduralMaterial* material)
{
    for (SubstanceRenderJob* job : m_RenderQueue)
        if (job->material == material)
            return job;
    return nullptr;
}

// ---- queueing ----

void SubstanceSystem::QueueInputValue(ProceduralMaterial* material, const std::string& name, const SubstanceInputValue& value)
{
    if (material->IsDisabled())
        return;
    if (!material->GetSubstanceHandle())
    {
        material->ApplyInputValue(name, value);
        return;
    }
    {
        MutexLock lock(m_RenderMutex);
        if (SubstanceRenderJob* job = FindRenderJob(material))
        {
            job->values[name] = value;
            return;
        }
    }
    {
        MutexLock lock(m_PendingMutex);
        for (SubstanceRenderJob* job : m_Pending)
            if (job->material == material)
            {
                job->values[name] = value;
                return;
            }
    }
    {
        MutexLock lock(m_LinkQueueMutex);
        if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end())
        {
            material->ApplyInputValue(name, value);
            return;
        }
    }
    SubstanceRenderJob* job = new SubstanceRenderJob;
    job->material = material;
    job->values[name] = value;
    MutexLock lock(m_PendingMutex);
    m_Pending.push_back(job);
}

void SubstanceSystem::QueueRebuild(ProceduralMaterial* material)
{
    if (material->IsDisabled())
        return;
    if (!material->GetSubstanceHandle())
    {
        if (IsWorldPlaying() && LinksToFixedBehaviour(*material))
            material->AddFlags(kProceduralRenderAfterLink);
        QueueForLinking(material);
        return;
    }
    {
        MutexLock lock(m_RenderMutex);
        if (FindRenderJob(material))
            return;
    }
    {
        MutexLock pending(m_PendingMutex);
        for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it)
            if ((*it)->material == material)
            {
                MutexLock render(m_RenderMutex);
                m_RenderQueue.push_back(*it);
                m_Pending.erase(it);
                return;
            }
    }
    SubstanceRenderJob* job = new SubstanceRenderJob;
    job->material = material;
    MutexLock lock(m_RenderMutex);
    if (FindRenderJob(material))
    {
        delete job;
        return;
    }
    m_RenderQueue.push_back(job);
}

namespace
{
void (*s_LinkTransitHook)() = nullptr;
}

void SubstanceSystem::SetLinkTransitHookForTests(void (*hook)()) { s_LinkTransitHook = hook; }

void SubstanceSystem::QueueForLinking(ProceduralMaterial* material)
{
    if (material->IsDisabled() || material->GetSubstanceHandle())
        return;
    SubstanceRenderJob* record = nullptr;
    {
        // The material counts as in transit from here until it is in the link queue, so the
        // queries never see it in neither place.
        MutexLock lock(m_PendingMutex);
        m_LinkTransitCount.fetch_add(1);
        for (auto it = m_Pending.begin(); it != m_Pending.end(); ++it)
            if ((*it)->material == material)
            {
                record = *it;
                m_Pending.erase(it);
                break;
            }
    }
    if (s_LinkTransitHook)
        s_LinkTransitHook();
    // Applied outside the pending mutex: a setter holds the input mutex while it takes that one.
    if (record)
        for (const auto& value : record->values)
            material->ApplyInputValue(value.first, value.second);
    FreeJob(record);
    {
        MutexLock inputs(GetSubstanceInputMutex());
        MutexLock linking(m_LinkingMutex);
        material->GetLink();
    }
    MutexLock lock(m_LinkQueueMutex);
    if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) == m_LinkQueue.end())
        m_LinkQueue.push_back(material);
    m_LinkTransitCount.fetch_sub(1);
}

void SubstanceSystem::QueueRebuildAndClearCache(ProceduralMaterial* material)
{
    material->AddFlags(kProceduralClearCachePending);
    QueueRebuild(material);
}

void SubstanceSystem::RegisterAnimated(ProceduralMaterial* material)
{
    if (!material->HasFlag(kProceduralAnimated))
        return;
    MutexLock lock(m_AnimatedMutex);
    if (std::find(m_Animated.begin(), m_Animated.end(), material) == m_Animated.end())
        m_Animated.push_back(material);
}

// ---- removal ----

template<class Predicate, class WaitPredicate>
void SubstanceSystem::RemoveWhere(Predicate matches, WaitPredicate waitFor)
{
    // The animated list is searched whatever the material's Animated flag says now: the flag can
    // change after the material was registered.
    {
        MutexLock lock(m_AnimatedMutex);
        m_Animated.erase(std::remove_if(m_Animated.begin(), m_Animated.end(), matches), m_Animated.end());
    }
    {
        MutexLock animatedLock(m_AnimatedMutex);
        MutexLock linking(m_LinkingMutex);
        MutexLock queue(m_LinkQueueMutex);
        m_LinkQueue.erase(std::remove_if(m_LinkQueue.begin(), m_LinkQueue.end(), matches), m_LinkQueue.end());
    }
    {
        MutexLock lock(m_RenderMutex);
        for (auto it = m_RenderQueue.begin(); it != m_RenderQueue.end();)
            if (matches((*it)->material))
            {
                FreeJob(*it);
                it = m_RenderQueue.erase(it);
            }
            else
                ++it;
    }
    {
        MutexLock lock(m_PendingMutex);
        for (auto it = m_Pending.begin(); it != m_Pending.end();)
            if (matches((*it)->material))
            {
                FreeJob(*it);
                it = m_Pending.erase(it);
            }
            else
                ++it;
    }
    for (;;)
    {
        {
            MutexLock lock(m_CurrentJobMutex);
            if (!m_CurrentJob || !waitFor(m_CurrentJob->material))
                break;
        }
        Thread::Sleep(0.001);
    }
    {
        MutexLock lock(m_FinishedMutex);
        for (auto it = m_Finished.begin(); it != m_Finished.end();)
            if (matches((*it)->material))
            {
                FreeJob(*it);
                it = m_Finished.erase(it);
            }
            else
                ++it;
    }
    MutexLock lock(m_BudgetMutex);
    if (m_BudgetMaterial && matches(m_BudgetMaterial))
        m_BudgetMaterial = nullptr;
}

void SubstanceSystem::RemoveMaterial(ProceduralMaterial* material)
{
    if (!material || material->HasFlag(kProceduralRemoved))
        return;
    SubstanceLinkedData* shared = material->GetLinkedData();
    // Only this material's records go, but the wait covers every material sharing its linked data,
    // whose kit handle the material's release may free.
    RemoveWhere([material](ProceduralMaterial* m) { return m == material; },
                [material, shared](ProceduralMaterial* m) { return m == material || (shared && m->GetLinkedData() == shared); });
    material->AddFlags(kProceduralRemoved);
}

void SubstanceSystem::RemoveTexture(ProceduralTexture*, ProceduralMaterial* material)
{
    if (material)
        RemoveMaterial(material);
}

void SubstanceSystem::RemoveArchive(SubstanceArchive* archive)
{
    auto usesArchive = [archive](ProceduralMaterial* m) { return m->GetResolvedArchive() == archive; };
    RemoveWhere(usesArchive, usesArchive);
}

void SubstanceSystem::ClearRenderQueue()
{
    MutexLock lock(m_RenderMutex);
    for (SubstanceRenderJob* job : m_RenderQueue)
        FreeJob(job);
    m_RenderQueue.clear();
}

// ---- queries and waiting ----

// A job moves from the link queue or the pending list to the render queue, the current slot and the
// finished list. The worker makes those moves while another thread asks, each holding both places'
// mutexes or entering the next place before it leaves the last, and the queries look at the places
// in that same order, one at a time: a job that moves on while they look stays ahead of them and is
// still seen. Looking at a later place first would miss a job that leaves the current slot for the
// finished list between the two looks. QueueForLinking's move of a material from the pending list
// to the link queue leaves one before it enters the other; the material is counted in transit
// meanwhile, and the queries read that count between their look at the pending list and their
// look at the link queue.

bool SubstanceSystem::IsIdle()
{
    {
        MutexLock lock(m_PendingMutex);
        if (!m_Pending.empty())
            return false;
    }
    if (m_LinkTransitCount.load() != 0)
        return false;
    {
        MutexLock lock(m_LinkQueueMutex);
        if (!m_LinkQueue.empty())
            return false;
    }
    {
        MutexLock lock(m_RenderMutex);
        if (!m_RenderQueue.empty())
            return false;
    }
    {
        MutexLock lock(m_CurrentJobMutex);
        if (m_CurrentJob)
            return false;
    }
    MutexLock lock(m_FinishedMutex);
    return m_Finished.empty();
}

bool SubstanceSystem::IsProcessing(ProceduralMaterial* material)
{
    {
        MutexLock lock(m_LinkQueueMutex);
        if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end())
            return true;
    }
    {
        MutexLock lock(m_RenderMutex);
        if (FindRenderJob(material))
            return true;
    }
    {
        MutexLock lock(m_CurrentJobMutex);
        if (m_CurrentJob && m_CurrentJob->material == material)
            return true;
    }
    MutexLock lock(m_FinishedMutex);
    for (SubstanceRenderJob* job : m_Finished)
        if (job->material == material)
            return true;
    return false;
}

bool SubstanceSystem::IsLoadGenerationDone()
{
    const int generation = m_LoadGeneration.load();
    auto ofGeneration = [generation](ProceduralMaterial* m) { return m->GetLoadGeneration() == generation; };
    const auto anyJobOfGeneration = [&ofGeneration](Mutex& mutex, const std::list<SubstanceRenderJob*>& jobs) {
        MutexLock lock(mutex);
        return std::any_of(jobs.begin(), jobs.end(),
                           [&ofGeneration](SubstanceRenderJob* job) { return ofGeneration(job->material); });
    };
    if (anyJobOfGeneration(m_PendingMutex, m_Pending))
        return false;
    // A material in transit is not looked at: its generation may be this one.
    if (m_LinkTransitCount.load() != 0)
        return false;
    {
        MutexLock lock(m_LinkQueueMutex);
        if (std::any_of(m_LinkQueue.begin(), m_LinkQueue.end(), ofGeneration))
            return false;
    }
    if (anyJobOfGeneration(m_RenderMutex, m_RenderQueue))
        return false;
    {
        MutexLock lock(m_CurrentJobMutex);
        if (m_CurrentJob && ofGeneration(m_CurrentJob->material))
            return false;
    }
    MutexLock lock(m_FinishedMutex);
    return std::none_of(m_Finished.begin(), m_Finished.end(),
                        [&](SubstanceRenderJob* job) { return ofGeneration(job->material); });
}

size_t SubstanceSystem::GetLinkQueueLength()
{
    MutexLock lock(m_LinkQueueMutex);
    return m_LinkQueue.size();
}

size_t SubstanceSystem::GetRenderQueueLength()
{
    MutexLock lock(m_RenderMutex);
    return m_RenderQueue.size();
}

size_t SubstanceSystem::GetFinishedCount()
{
    MutexLock lock(m_FinishedMutex);
    return m_Finished.size();
}

size_t SubstanceSystem::GetPendingCount()
{
    MutexLock lock(m_PendingMutex);
    return m_Pending.size();
}

size_t SubstanceSystem::GetAnimatedCount()
{
    MutexLock lock(m_AnimatedMutex);
    return m_Animated.size();
}

bool SubstanceSystem::IsInLinkQueue(ProceduralMaterial* material)
{
    MutexLock lock(m_LinkQueueMutex);
    return std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end();
}

void SubstanceSystem::WaitUntilIdle(LoadingProgress* progress)
{
    m_Waiting = true;
    size_t c = GetLinkQueueLength();
    if (progress)
        progress->AddTotal(float(c));
    while (!IsLoadGenerationDone())
    {
        if (Thread::CurrentThreadIsMainThread())
            Update(0);
        else
            Signal();
        const size_t now = GetLinkQueueLength();
        if (progress && now < c)
            progress->Add(float(c - now));
        c = now;
        Thread::Sleep(0.001);
    }
    const size_t now = GetLinkQueueLength();
    if (progress && now < c)
        progress->Add(float(c - now));
    m_Waiting = false;
}

void SubstanceSystem::WaitForMaterial(ProceduralMaterial* material)
{
    m_Waiting = true;
    while (IsProcessing(material))
    {
        if (Thread::CurrentThreadIsMainThread())
            Update(0);
        else
            Signal();
        Thread::Sleep(0.001);
    }
    m_Waiting = false;
}

// ---- per frame ----

void SubstanceSystem::Update(int cancel)
{
    if (!IsIdle())
        Signal();
    {
        MutexLock lock(m_PendingMutex);
        for (SubstanceRenderJob* job : m_Pending)
            FreeJob(job);
        m_Pending.clear();
    }
    if (!m_Waiting && cancel == 0)
    {
        const float time = float(GetSubstanceTime());
        MutexLock lock(m_AnimatedMutex);
        for (size_t i = 0; i < m_Animated.size(); ++i)
            m_Animated[i]->UpdateAnimation(time);
    }
    for (int i = 0; i < kSubstanceStepsPerWakeUp; ++i)
    {
        SubstanceRenderJob* job = nullptr;
        {
            MutexLock lock(m_FinishedMutex);
            if (m_Finished.empty())
                break;
            job = m_Finished.front();
            m_Finished.pop_front();
        }
        for (auto& output : job->outputs)
        {
            if (output.first && output.second.data)
                output.first->UploadSubstanceOutput(output.second);
            OnFree(output.second.data);
            output.second.data = nullptr;
        }
        delete job;
    }
    if (cancel == 1)
        ClearRenderQueue();
}

// ---- worker ----

void SubstanceSystem::ProcessNextJob()
{
    LinkPendingMaterials();
    {
        MutexLock render(m_RenderMutex);
        if (m_RenderQueue.empty())
            return;
        MutexLock current(m_CurrentJobMutex);
        m_CurrentJob = m_RenderQueue.front();
        m_RenderQueue.pop_front();
    }
    SubstanceRenderJob* job = m_CurrentJob;
    ProceduralMaterial* material = job->material;
    for (const auto& value : job->values)
        material->ApplyInputValue(value.first, value.second);
    if (material->TakeRelinkRequest())
    {
        // The input mutex first, as a setter that queues the material takes both.
        MutexLock inputs(GetSubstanceInputMutex());
        MutexLock linking(m_LinkingMutex);
        material->ReleaseLinkedData();
        SubstanceMaterialLink* link = &material->GetLinkRecord();
        PackSubstances(std::vector<SubstanceMaterialLink*>{link}, m_KitContext);
        material->PublishLinkedData();
    }
    m_UIDToTexture.clear();
    const bool results = material->StartComputation(job->outputs);
    if (material->HasFlag(kProceduralClearCachePending))
    {
        ApplyMemoryBudget(material, false, false);
        material->FreeTextureInputs();
        material->ClearFlags(kProceduralClearCachePending);
    }
    // The job leaves the current slot and enters the finished list in one step (current-job, then
    // finished mutex): a removal never sees it in neither place, nor a job that was freed.
    {
        MutexLock current(m_CurrentJobMutex);
        if (results)
        {
            MutexLock finished(m_FinishedMutex);
            m_Finished.push_back(job);
        }
        m_CurrentJob = nullptr;
    }
    if (!results)
        FreeJob(job);
}

void SubstanceSystem::LinkPendingMaterials()
{
    {
        MutexLock lock(m_LinkQueueMutex);
        if (m_LinkQueue.empty())
            return;
    }
    MutexLock linking(m_LinkingMutex);
    std::vector<ProceduralMaterial*> batch;
    {
        MutexLock lock(m_LinkQueueMutex);
        batch = m_LinkQueue;
    }
    std::vector<SubstanceMaterialLink*> links;
    for (ProceduralMaterial* material : batch)
        // A material without a package (baked, behaviour 3) is never handed to the linker: it
        // stays unlinked and shows its baked data.
        if (material->GetResolvedArchive() && !material->IsDisabled() && !material->GetSubstanceHandle())
            links.push_back(&material->GetLinkRecord());
    PackSubstances(links, m_KitContext);
    for (ProceduralMaterial* material : batch)
        material->PublishLinkedData();
    for (ProceduralMaterial* material : batch)
    {
        material->TakeRelinkRequest();
        if (!material->IsDisabled() && material->GetSubstanceHandle() &&
            (material->HasFlag(kProceduralRenderAfterLink) || !IsWorldPlaying() || !LinksToFixedBehaviour(*material)))
            QueueRebuild(material);
        MutexLock lock(m_LinkQueueMutex);
        m_LinkQueue.erase(std::remove(m_LinkQueue.begin(), m_LinkQueue.end(), material), m_LinkQueue.end());
    }
}

// ---- budget ----

void SubstanceSystem::ApplyMemoryBudget(ProceduralMaterial* material, bool raise, bool bump)
{
    ProcKitHandle* handle = material ? material->GetSubstanceHandle() : nullptr;
    if (!handle)
        return;
    if (bump)
        ++material->GetCacheBudgetLevel();
    uint32_t budget;
    if (raise)
    {
        budget = GetSubstanceMemoryBudget(material->GetCacheSize());
        if (budget == 1)
            budget = 0x4000000u;
    }
    else
        budget = GetSubstanceMemoryBudget(material->GetStoredCacheSize());
    const ProcKitHardResources record = BuildSubstanceHardResources(GetProcessorCount(), m_ProcessorUsage.load(), budget);
    {
        MutexLock lock(m_BudgetMutex);
        m_LastHardResources = record;
    }
    if (ProcKitHandleSetHardResources(handle, &record, 0) != 0)
        VOREL_ERROR_OBJECT("Failed to set substance memory budget", material->GetLinkRecord().instanceID);
    // The kit takes new hard resources when they are set: no start is needed to apply them, so a
    // pass whose outputs all come from the cache starts no computation at all.
}

ProcKitHardResources SubstanceSystem::GetLastHardResources()
{
    MutexLock lock(m_BudgetMutex);
    return m_LastHardResources;
}

void SubstanceSystem::SelectBudgetMaterial()
{
    ProceduralMaterial* current = m_CurrentJob ? m_CurrentJob->material : nullptr;
    {
        // The previous material is lowered under the budget mutex: a removal clears it there, so
        // it either goes before (nothing to lower) or waits until its handle is no longer used.
        MutexLock lock(m_BudgetMutex);
        ProceduralMaterial* previous = m_BudgetMaterial;
        m_BudgetMaterial = current;
        if (previous && current && previous != current && previous->GetSubstanceHandle() != current->GetSubstanceHandle())
            ApplyMemoryBudget(previous, false, false);
    }
    if (current)
        ApplyMemoryBudget(current, true, false);
}

void SubstanceSystem::SetProcessorUsage(int usage)
{
    m_ProcessorUsage = usage;
    m_Thread.SetPriority(usage == 2 || usage == 3 ? 2 : 0);
}

void SubstanceSystem::SetCurrentJobOutputs(const std::map<ProceduralTexture*, SubstanceOutputTexture>& outputs)
{
    if (m_CurrentJob)
        m_CurrentJob->outputs = outputs;
}

// ---- kit callbacks (worker, during a computation) ----

void SubstanceSystem::OnOutputCompleted(ProcKitHandle* handle, uint32_t outputIndex, void* userData)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(userData);
    if (!system)
        return;
    SubstanceRenderJob* job = system->m_CurrentJob;
    if (!job || job->material->GetSubstanceHandle() != handle)
        return;
    ProcKitOutputDesc desc;
    if (ProcKitHandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    const uint32_t uid = desc.uid;
    auto it = system->m_UIDToTexture.find(uid);
    if (it == system->m_UIDToTexture.end())
        return;
    ProceduralTexture* texture = it->second;
    if (texture->GetLinkUID() != uid)
    {
        VOREL_WARNING(FormatString("Received Substance output %08x with no associated texture", uid));
        return;
    }
    SubstanceOutputTexture& record = job->outputs[texture];
    if (record.data)
        OnFree(record.data);
    std::memset(&record, 0, sizeof record);
    if (ProcKitHandleGetOutput(handle, 2, uid, 1, &record) != 0)
    {
        VOREL_ERROR_OBJECT("Failed to retrieve substance texture data", job->material->GetLinkRecord().instanceID);
        std::memset(&record, 0, sizeof record);
    }
}

void SubstanceSystem::OnBudgetRaise(ProcKitHandle* handle, void* userData)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(userData);
    if (!system || !system->m_CurrentJob)
        return;
    ProceduralMaterial* material = system->m_CurrentJob->material;
    if (material->GetSubstanceHandle() == handle && material->GetCacheSize() != 3)
        system->ApplyMemoryBudget(material, true, true);
}

void* SubstanceSystem::OnMalloc(size_t bytes, size_t alignment)
{
    void* memory = MemAlloc(bytes ? bytes : 1, alignment < 16 ? 16 : alignment, kMemSubstance,
                            kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!memory)
        VOREL_ERROR("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return memory;
}

void SubstanceSystem::OnFree(void* memory)
{
    if (memory)
        VOREL_FREE(kMemSubstance, memory);
}

void SubstanceSystem::OnInputImage(ProcKitHandle* handle, void* userData, uint32_t inputIndex, uint32_t,
                                   ProcKitImageRequest* request)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(userData);
    if (!system || !system->m_CurrentJob)
        return;
    ProceduralMaterial* material = system->m_CurrentJob->material;
    if (material->GetSubstanceHandle() == handle)
        material->ApplyTextureInput(inputIndex, request);
}
