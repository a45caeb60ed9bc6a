// The per-frame update of every playing particle system: the update list, the two job groups and
// the world-ray budget, the main-thread work before and after the jobs, the time stepping, the
// module order, the spreading of new particles over a step, dead-particle removal, bounds, the
// sub-emitter hand-over and the closed-form fast-forward.

#include "Runtime/Particles/ParticleSystem.h"

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystemTime.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
const ParticleFrameSource* s_FrameSource = nullptr;

DynamicArray<ParticleSystem*>& UpdateList()
{
    static DynamicArray<ParticleSystem*> list(kMemDynamicArray);
    return list;
}

bool s_JobsInFlight = false;
JobGroupID s_GroupA = -1;
JobGroupID s_GroupB = -1;

const float kMinFrameTime = 0.0001f;
const float kMinStep = 0.00001f;
const float kMaxStep = 0.03f;
const int64_t kMaxPendingSubEmissions = 1024;

float StepSize(bool fixedSteps, float s)
{
    if (fixedSteps)
        return ParticleTime::FixedDeltaTime();
    return s <= kMaxStep ? s : s / std::ceil(s / kMaxStep);
}

void* UpdateJob(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.UpdateSystem(system.GetParticlesStorage(), system.jobDeltaTime, false, false, system.rayBudget);
    return nullptr;
}

void Include(Vector3f& lo, Vector3f& hi, const Vector3f& p)
{
    lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

// Mesh particles need rotation axes: this system's and those of its child systems that have no
// renderer of their own (this renderer draws them), recursively.
void EnableRotationAxesOfDrawnSystems(ParticleSystem& system, bool first)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    if (!first && gameObject != nullptr && gameObject->QueryComponentExactClass(ClassID::ParticleSystemRenderer) != nullptr)
        return;
    system.GetParticlesStorage().EnableRotationAxis();
    system.GetStagingParticles().EnableRotationAxis();
    const Transform* transform = system.GetTransformPtr();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        const Transform* child = transform->GetChild(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        if (Component* childSystem = childObject->QueryComponentByDerivedClass(ClassID::ParticleSystem))
            EnableRotationAxesOfDrawnSystems(*static_cast<ParticleSystem*>(childSystem), false);
    }
}

} // namespace

GameObject* GameObjectOfObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->GetClassID() == ClassID::GameObject)
        return static_cast<GameObject*>(object);
    if (Component* component = dynamic_cast<Component*>(object))
        return component->GetGameObjectPtr();
    return nullptr;
}

namespace ParticleTime
{
float DeltaTime()
{
    if (s_FrameSource != nullptr)
        return s_FrameSource->deltaTime();
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float FixedDeltaTime()
{
    if (s_FrameSource != nullptr)
        return s_FrameSource->fixedDeltaTime();
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
}

double CurrentTime()
{
    if (s_FrameSource != nullptr)
        return s_FrameSource->currentTime();
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

double TimeSinceLevelLoad()
{
    if (s_FrameSource != nullptr)
        return s_FrameSource->timeSinceLevelLoad != nullptr ? s_FrameSource->timeSinceLevelLoad() : s_FrameSource->currentTime();
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetTimeSinceSceneLoad() : 0.0;
}

int RaycastBudget()
{
    if (s_FrameSource != nullptr)
        return s_FrameSource->raycastBudget();
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
}
} // namespace ParticleTime

void SetParticleFrameSource(const ParticleFrameSource* source) { s_FrameSource = source; }

// ---- the update list ----

void ParticleSystem::AddToUpdateList()
{
    if (updateListIndex >= 0)
        return;
    DynamicArray<ParticleSystem*>& list = UpdateList();
    if (list.capacity() == 0)
        list.Reserve(32);
    updateListIndex = int32_t(list.size());
    list.push_back(this);
}

void ParticleSystem::RemoveFromUpdateList()
{
    if (updateListIndex < 0)
        return;
    DynamicArray<ParticleSystem*>& list = UpdateList();
    ParticleSystem* last = list.back();
    list[size_t(updateListIndex)] = last;
    last->updateListIndex = updateListIndex;
    list.pop_back();
    updateListIndex = -1;
    // An empty list gives its memory back (it is a process-wide array).
    if (list.empty())
        list.ClearAndFree();
}

size_t ParticleSystem::GetUpdateListSize() { return UpdateList().size(); }

ParticleSystem* ParticleSystem::GetUpdateListEntry(size_t i) { return UpdateList()[i]; }

bool ParticleSystem::JobsInFlight() { return s_JobsInFlight; }

// ---- the frame ----

namespace
{
bool UsesWorldCollisionThisFrame(const ParticleSystem& system)
{
    return system.IsActiveInHierarchy() && system.collisionModule.GetEnabled() && system.collisionModule.UsesWorld() &&
           system.collisionFrameCountdown == 0;
}

void DistributeRayBudget()
{
    DynamicArray<ParticleSystem*>& list = UpdateList();
    int sharing = 0;
    for (ParticleSystem* system : list)
    {
        const int quality = system->collisionModule.quality;
        if (quality != system->collisionQualityCache)
        {
            system->collisionFrameInterval = system->collisionFrameCountdown = quality == 2 ? 4 : 0;
            system->collisionQualityCache = quality;
        }
        system->rayBudget = 0;
        if (UsesWorldCollisionThisFrame(*system))
        {
            if (quality == 0)
                system->rayBudget = system->GetParticleCount();
            else
                ++sharing;
        }
    }
    if (sharing > 0)
    {
        int budget = std::max(ParticleTime::RaycastBudget(), 0);
        const int share = budget / sharing;
        for (int pass = 0; pass < 2; ++pass)
            for (ParticleSystem* system : list)
            {
                if (system->collisionModule.quality < 1 || !UsesWorldCollisionThisFrame(*system))
                    continue;
                const int wanted = pass == 0 ? std::min(share, system->GetParticleCount())
                                             : std::min(system->GetParticleCount() - system->rayBudget, budget);
                system->rayBudget += wanted;
                budget = std::max(budget - wanted, 0);
            }
    }
    for (ParticleSystem* system : list)
        system->collisionFrameCountdown =
            system->collisionFrameCountdown > 0 ? system->collisionFrameCountdown - 1 : system->collisionFrameInterval;
}
} // namespace

void ParticleSystem::BeginUpdateAll()
{
    // Jobs of a frame that nobody synchronised are finished before new ones start.
    SyncJobs();
    const float dt = ParticleTime::DeltaTime();
    if (!(dt >= kMinFrameTime))
        return;
    // Asked once, here: a LateUpdate script may set it while the jobs run.
    const Vector3f gravity = QueryParticleGravity();
    DynamicArray<ParticleSystem*>& list = UpdateList();
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem* system = list[i];
        if (system->IsActiveInHierarchy())
        {
            system->state.updatingOnJob = true;
            system->state.gravity = gravity;
            system->PrepareUpdate(dt, false);
            ++i;
        }
        else
            system->RemoveFromUpdateList();
    }
    s_JobsInFlight = true;
    DistributeRayBudget();

    int withRays = 0;
    for (ParticleSystem* system : list)
        withRays += system->rayBudget > 0 ? 1 : 0;
    const int others = int(list.size()) - withRays;
    JobScheduler* scheduler = GetJobScheduler();
    s_GroupA = scheduler != nullptr && withRays > 0 ? scheduler->BeginGroup(withRays) : -1;
    s_GroupB = scheduler != nullptr && others > 0 ? scheduler->BeginGroup(others) : -1;
    for (ParticleSystem* system : list)
    {
        system->jobDeltaTime = dt;
        const JobGroupID group = system->rayBudget > 0 ? s_GroupA : s_GroupB;
        // Without a scheduler (or a group) the job runs at once.
        if (group < 0 || !scheduler->SubmitJob(group, &UpdateJob, system, nullptr))
            UpdateJob(system);
    }
    if (s_GroupA >= 0)
        scheduler->WaitForGroup(s_GroupA);
    s_GroupA = -1;
}

void ParticleSystem::SyncJobs()
{
    if (!s_JobsInFlight)
        return;
    if (s_GroupB >= 0)
    {
        GetJobScheduler()->WaitForGroup(s_GroupB);
        s_GroupB = -1;
    }
    if (!(ParticleTime::DeltaTime() >= kMinFrameTime))
        return;
    s_JobsInFlight = false;
    DynamicArray<ParticleSystem*>& list = UpdateList();
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->FinishUpdate();
}

void ParticleSystem::EndUpdateAll()
{
    SyncJobs();
    DynamicArray<ParticleSystem*>& list = UpdateList();

    // The message pairs are collected first: a handler may clear, stop or destroy systems.
    struct MessagePair
    {
        int32_t systemObject;
        int32_t receiverObject;
    };
    std::vector<MessagePair> pairs;
    for (ParticleSystem* system : list)
    {
        if (!system->IsActiveInHierarchy() || !system->collisionModule.collisionMessages)
            continue;
        CollisionEventBuffers& events = system->particles.collisionEvents;
        events.SwapBuffers();
        const int32_t own = system->GetGameObject().GetInstanceID();
        int32_t previous = 0;
        bool first = true;
        for (const CollisionEventRecord& event : events.Readable())
        {
            if (!first && event.receiverID == previous)
                continue;
            first = false;
            previous = event.receiverID;
            if (GameObject* receiver = GameObjectOfObject(InstanceIDToObjectNoLock(event.receiverID)))
                pairs.push_back({own, receiver->GetInstanceID()});
        }
    }
    for (const MessagePair& pair : pairs)
    {
        GameObject* own = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(pair.systemObject));
        GameObject* other = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(pair.receiverObject));
        if (own == nullptr || other == nullptr)
            continue;
        MessageData toOwn(ClassID::GameObject, intptr_t(other));
        own->SendMessage(Messages::OnParticleCollision, toOwn);
        // The first handler may have destroyed the receiver.
        other = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(pair.receiverObject));
        own = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(pair.systemObject));
        if (own == nullptr || other == nullptr)
            continue;
        MessageData toOther(ClassID::GameObject, intptr_t(own));
        other->SendMessage(Messages::OnParticleCollision, toOther);
    }

    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem* system = list[i];
        if (system->particles.GetCount() == 0 && system->state.isPlaying && system->state.emissionStopped)
        {
            system->state.isPlaying = false;
            system->RemoveFromUpdateList();
        }
        else
            ++i;
    }
}

// ---- one system, main thread ----

void ParticleSystem::RefreshRendererCache()
{
    Component* renderer = GetRenderer();
    const ParticleRendererHooks* hooks = GetParticleRendererHooks();
    if (renderer != nullptr && hooks != nullptr)
    {
        cachedRenderMode = hooks->renderMode(*renderer);
        cachedVelocityScale = hooks->velocityScale(*renderer);
        cachedLengthScale = hooks->lengthScale(*renderer);
    }
    else
    {
        cachedRenderMode = kParticleRenderBillboard;
        cachedVelocityScale = cachedLengthScale = 0.0f;
    }
}

bool ParticleSystem::CanUseClosedFormOnJob() const
{
    return cachedRenderMode != kParticleRenderStretched && state.closedFormCapable && !state.closedFormSpoiled;
}

void ParticleSystem::PrepareUpdate(float dt, bool fixedSteps)
{
    const Vector3f oldPosition = state.localToWorld.GetPosition();
    if (const Transform* transform = GetTransformPtr())
    {
        state.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        state.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        state.emitterScale = transform->GetWorldScaleLossy();
    }
    if (state.isPlaying && dt > kMinFrameTime)
        state.emitterVelocity = readOnlyState.moveWithTransform
                                    ? Vector3f(0.0f, 0.0f, 0.0f)
                                    : (state.localToWorld.GetPosition() - oldPosition) * (1.0f / dt);
    MergeStagingParticles();
    RefreshRendererCache();
    if (cachedRenderMode == kParticleRenderMesh)
        EnableRotationAxesOfDrawnSystems(*this, true);
    if (rotationModule.GetEnabled() || rotationBySpeedModule.GetEnabled())
    {
        particles.EnableAngularVelocity();
        stagingParticles.EnableAngularVelocity();
    }
    if (subModule.GetEnabled())
    {
        const int births = subModule.CountSubEmitters(kSubEmitterBirth);
        if (births > 0)
        {
            particles.SetSubEmitCounterCount(births);
            stagingParticles.SetSubEmitCounterCount(births);
        }
    }
    FreeSubEmitterData();
    const int snapshots = TakeSubEmitterSnapshots();
    if (state.updatingOnJob && snapshots > 0)
    {
        const int64_t estimate = EstimateParticlesThisFrame(dt, fixedSteps);
        const int64_t capacity = std::min(int64_t(snapshots) * estimate, kMaxPendingSubEmissions);
        state.pendingSubEmissions = new PendingSubEmission[size_t(capacity)];
        state.pendingSubEmissionCapacity = int32_t(capacity);
        state.pendingSubEmissionCount = 0;
    }
    if (collisionModule.GetEnabled())
        collisionModule.BuildPlanes(readOnlyState, state);
    if (externalForcesModule.GetEnabled())
        externalForcesModule.PrepareWindZones(readOnlyState, state);
}

int ParticleSystem::TakeSubEmitterSnapshots()
{
    if (!subModule.GetEnabled())
        return 0;
    SubEmitterSnapshot** lists[3] = {&state.subEmittersBirth, &state.subEmittersCollision, &state.subEmittersDeath};
    int32_t* counts[3] = {&state.subEmittersBirthCount, &state.subEmittersCollisionCount, &state.subEmittersDeathCount};
    int total = 0;
    for (int kind = 0; kind < 3; ++kind)
    {
        ParticleSystem* emitters[SubModule::kPerKind];
        const int n = subModule.GetEmitters(kind, emitters);
        *counts[kind] = n;
        if (n == 0)
            continue;
        SubEmitterSnapshot* snapshots = new SubEmitterSnapshot[size_t(n)];
        for (int i = 0; i < n; ++i)
        {
            ParticleSystem& emitter = *emitters[i];
            snapshots[i].emission = emitter.emissionModule;
            snapshots[i].startLifetime = emitter.initialModule.startLifetime.GetScalar();
            snapshots[i].startDelay = emitter.readOnlyState.startDelay;
            snapshots[i].maxEmissionTime = emitter.readOnlyState.looping ? FLT_MAX : emitter.readOnlyState.lengthInSec;
            snapshots[i].system = &emitter;
            emitter.state.emissionStopped = true;
            emitter.state.closedFormSpoiled = true;
            emitter.state.isSubEmitter = true;
        }
        *lists[kind] = snapshots;
        total += n;
    }
    return total;
}

void ParticleSystem::FreeSubEmitterData()
{
    delete[] state.subEmittersBirth;
    delete[] state.subEmittersCollision;
    delete[] state.subEmittersDeath;
    delete[] state.pendingSubEmissions;
    state.subEmittersBirth = state.subEmittersCollision = state.subEmittersDeath = nullptr;
    state.subEmittersBirthCount = state.subEmittersCollisionCount = state.subEmittersDeathCount = 0;
    state.pendingSubEmissions = nullptr;
    state.pendingSubEmissionCount = state.pendingSubEmissionCapacity = 0;
}

int64_t ParticleSystem::EstimateParticlesThisFrame(float dt, bool fixedSteps)
{
    float carry[2] = {state.emissionState[0], state.emissionState[1]};
    const float s = std::max(readOnlyState.speed, 0.0f) * dt;
    const float h = StepSize(fixedSteps, s);
    int64_t n = int64_t(particles.GetCount());
    if (!(h >= kMinStep))
        return 5 + n;
    const float D = readOnlyState.lengthInSec;
    int64_t sum = 0;
    float time = state.cycleTime;
    for (double pending = double(state.pendingTime) + s; pending >= h && 5 + sum + n < kMaxPendingSubEmissions; pending -= h)
    {
        const float previous = time;
        time += h;
        if (readOnlyState.looping && time > D)
            time -= D;
        else if (!readOnlyState.looping)
            time = std::min(time, D);
        int total = 0, rateCount = 0;
        emissionModule.CalculateEmission(carry, total, rateCount, state.emitterVelocity, previous, time, h, D);
        n += total;
        sum += n;
    }
    return 5 + sum + n;
}

void ParticleSystem::FinishUpdate()
{
    if (state.pendingSubEmissionCount > 0)
        ProcessPendingSubEmissions();
    FreeSubEmitterData();
    CollisionModule::FreePlanes(state);
    ExternalForcesModule::FreeWindZones(state);
    MergeStagingParticles();
    PassBoundsToRenderer();
}

void ParticleSystem::PassBoundsToRenderer()
{
    Component* renderer = GetRenderer();
    const ParticleRendererHooks* hooks = GetParticleRendererHooks();
    if (renderer != nullptr && hooks != nullptr)
        hooks->updateLocalBounds(*renderer, *this);
}

void ParticleSystem::ProcessPendingSubEmissions()
{
    // Copied out first: the emissions may reach this system itself (a loop of sub-emitters).
    std::vector<PendingSubEmission> records(state.pendingSubEmissions, state.pendingSubEmissions + state.pendingSubEmissionCount);
    state.pendingSubEmissionCount = 0;
    for (const PendingSubEmission& record : records)
    {
        ParticleSystem* emitters[SubModule::kPerKind];
        const int n = subModule.GetEmitters(record.type, emitters);
        if (record.slot >= 0 && record.slot < n)
            emitters[record.slot]->EmitFromSubEmission(record, false);
    }
}

void ParticleSystem::MergeStagingParticles()
{
    const size_t n = stagingParticles.GetCount();
    if (n == 0)
        return;
    const size_t at = particles.GetCount();
    if (!GrowStorage(particles, at + n))
    {
        stagingParticles.Resize(0);
        return;
    }
    particles.AppendFrom(stagingParticles, at, particles.HasRotationAxis(), particles.GetSubEmitCounterCount() > 0);
    stagingParticles.Resize(0);
}

void ParticleSystem::RunImmediateUpdate(float t, bool fixedSteps, bool closedForm)
{
    state.updatingOnJob = false;
    state.gravity = QueryParticleGravity();
    PrepareUpdate(t, fixedSteps);
    UpdateSystem(particles, t, fixedSteps, closedForm, 0);
    FinishUpdate();
}

// ---- one system, on its job ----

void ParticleSystem::UpdateSystem(ParticleSystemParticles& storage, float dt, bool fixedSteps, bool closedForm, int budget)
{
    state.rayBudget = budget;
    const float s = std::max(readOnlyState.speed, 0.0f) * dt;
    const float h = StepSize(fixedSteps, s);
    if (!(h >= kMinStep))
        return;
    if (state.isPlaying)
    {
        state.pendingTime += s;
        if (emissionModule.type == EmissionTypeDistance)
        {
            const float D = readOnlyState.lengthInSec;
            float t = state.cycleTime + state.pendingTime;
            t = readOnlyState.looping ? std::fmod(t, D) : std::min(t, D);
            int total = 0, rateCount = 0;
            emissionModule.CalculateEmission(state.emissionState, total, rateCount, state.emitterVelocity, state.cycleTime, t, s, D);
            EmitIntoStorage(storage, t, s, rateCount, total, 0);
        }
        StepLoop(storage, h, closedForm);
        if (closedForm)
            UpdateClosedForm(storage);
    }
    UpdateBounds(storage);
}

void ParticleSystem::StepLoop(ParticleSystemParticles& storage, float h, bool closedForm)
{
    if (state.remainingDelay > 0.0f)
    {
        const float pending = state.pendingTime;
        state.pendingTime = std::max(pending - state.remainingDelay, 0.0f);
        state.remainingDelay = std::max(state.remainingDelay - pending, 0.0f);
    }
    if (h > state.pendingTime)
        return;
    // Counted in double: a long pending time still loses h at every step.
    double pending = state.pendingTime;
    const int64_t expected = int64_t(std::min(pending / h, 2e9)) - 1;
    const float D = readOnlyState.lengthInSec;
    int64_t k = 0;
    do
    {
        const float previous = state.cycleTime;
        state.cycleTime += h;
        for (int32_t r = 0; r < state.pendingSubEmissionCount; ++r)
            state.pendingSubEmissions[r].waitingTime += h;
        if (readOnlyState.looping)
        {
            if (state.cycleTime > D)
            {
                state.cycleTime -= D;
                ++state.completedCycles;
            }
        }
        else
            state.cycleTime = std::min(state.cycleTime, D);
        if (!readOnlyState.looping && state.cycleTime >= D)
            state.restartPending = state.emissionStopped = true;

        if (!closedForm)
            SimulateStep(storage, 0, h);
        else
            for (ProceduralEmission& record : state.proceduralEmissions)
                record.age += h;

        if (emissionModule.type != EmissionTypeDistance && !state.emissionStopped)
        {
            int amount = 0, rateCount = 0;
            emissionModule.CalculateEmission(state.emissionState, amount, rateCount, state.emitterVelocity, previous,
                                             state.cycleTime, h, D);
            if (closedForm)
                AddProceduralEmission(state.cycleTime, h, rateCount, amount);
            else
                EmitIntoStorage(storage, state.cycleTime, h, rateCount, amount, int(std::max<int64_t>(expected - k, 0)));
        }
        pending -= h;
        MergeStagingParticles();
        // The wind module reads the bounds of the last step.
        if (!closedForm && h <= pending && externalForcesModule.GetEnabled())
            UpdateBounds(storage);
        ++k;
    } while (h <= pending);
    state.pendingTime = float(pending);
}

void ParticleSystem::RunModulesBeforeIntegration(ParticleSystemParticles& storage, size_t from, size_t end, float h)
{
    initialModule.Update(storage, from, end, h, readOnlyState, state);
    if (rotationModule.GetEnabled())
        rotationModule.Update(storage, from, end);
    if (velocityModule.GetEnabled())
        velocityModule.Update(storage, from, end, readOnlyState, state);
    if (forceModule.GetEnabled())
        forceModule.Update(storage, from, end, h, readOnlyState, state);
    if (externalForcesModule.GetEnabled())
        externalForcesModule.Update(storage, from, end, h, readOnlyState, state);
    if (clampVelocityModule.GetEnabled())
        clampVelocityModule.Update(storage, from, end, readOnlyState, state);
    if (rotationBySpeedModule.GetEnabled())
        rotationBySpeedModule.Update(storage, from, end);
}

void ParticleSystem::SimulateStep(ParticleSystemParticles& storage, size_t from, float h)
{
    RunModulesBeforeIntegration(storage, from, storage.GetCount(), h);
    Integrate(storage, from, h);
    if (subModule.GetEnabled())
        subModule.Update(*this, storage, from, storage.GetCount(), h);
    if (collisionModule.GetEnabled())
        collisionModule.Update(*this, storage, from, h);
}

void ParticleSystem::Integrate(ParticleSystemParticles& storage, size_t from, float h)
{
    for (size_t i = from; i < storage.GetCount();)
    {
        float& life = storage.lifetime[i];
        life -= h;
        if (life < 0.0f)
            KillParticle(storage, i);
        else
            ++i;
    }
    const size_t count = storage.GetCount();
    Vector3f* position = storage.position.data();
    const Vector3f* velocity = storage.velocity.data();
    const Vector3f* stepVelocity = storage.stepVelocity.data();
    for (size_t i = from; i < count; ++i)
    {
        position[i].x += h * (velocity[i].x + stepVelocity[i].x);
        position[i].y += h * (velocity[i].y + stepVelocity[i].y);
        position[i].z += h * (velocity[i].z + stepVelocity[i].z);
    }
    if (storage.HasAngularVelocity())
    {
        float* rotation = storage.rotation.data();
        const float* angular = storage.angularVelocity.data();
        for (size_t i = from; i < count; ++i)
            rotation[i] += h * angular[i];
    }
}

void ParticleSystem::KillParticle(ParticleSystemParticles& storage, size_t i)
{
    for (int32_t j = 0; j < state.subEmittersDeathCount; ++j)
    {
        float zero[2] = {0.0f, 0.0f};
        RequestSubEmission(zero, state.subEmittersDeath[j], storage, kSubEmitterDeath, j, i, 0.0f, 0.0001f, 1.0f);
    }
    storage.KillParticle(i);
}

void ParticleSystem::EmitIntoStorage(ParticleSystemParticles& storage, float t, float h, int rateCount, int amount, int remainingSteps)
{
    if (amount <= 0)
        return;
    const size_t first = storage.GetCount();
    const int64_t target = LiveParticleLimit(int64_t(first) + int64_t(amount));
    if (target <= int64_t(first) || !GrowStorage(storage, size_t(target)))
        return;
    Matrix4x4f matrix;
    if (readOnlyState.moveWithTransform)
        matrix.SetIdentity();
    else
        matrix = state.localToWorld;
    StartNewParticles(storage, first, matrix, state.emissionState, state.emitterVelocity, t, h, rateCount, remainingSteps);
}

int64_t ParticleSystem::LiveParticleLimit(int64_t wanted)
{
    const int64_t maximum = int64_t(initialModule.maxNumParticles);
    if (wanted <= maximum && wanted <= kLiveParticleCeiling)
        return wanted;
    if (maximum <= kLiveParticleCeiling)
        return maximum;
    if (!m_CeilingLogged)
    {
        m_CeilingLogged = true;
        VOREL_WARNING_OBJECT(FormatString("Particle system holds at most %lld live particles; its maximum of %d is not reached",
                                          (long long)kLiveParticleCeiling, initialModule.maxNumParticles),
                             GetInstanceID());
    }
    return kLiveParticleCeiling;
}

bool ParticleSystem::GrowStorage(ParticleSystemParticles& storage, size_t n)
{
    if (storage.TryResize(n))
        return true;
    VOREL_ERROR_OBJECT(FormatString("Particle system could not allocate %zu particles; none emitted", n), GetInstanceID());
    return false;
}

void ParticleSystem::StartNewParticles(ParticleSystemParticles& storage, size_t first, const Matrix4x4f& matrix, const float e[2],
                                       const Vector3f& emitterVelocity, float t, float h, int rateCount, int remainingSteps)
{
    initialModule.Start(storage, first, matrix, t, readOnlyState);
    if (shapeModule.GetEnabled())
        shapeModule.Start(state, storage, matrix, first);

    const float u = t / readOnlyState.lengthInSec;
    const Vector3f inherited = emitterVelocity * initialModule.inheritVelocity;
    for (size_t i = first; i < storage.GetCount(); ++i)
    {
        const float speed = initialModule.startSpeed.Evaluate(u, ParticleRandomValue(storage.randomSeed[i], kParticleRandomStartSpeed));
        storage.velocity[i] = storage.velocity[i] * speed + inherited;
    }

    const float tinyStep = 1.0f / 8388607.0f;
    const bool birthEmitters = subModule.GetEnabled();
    for (size_t i = first; i < storage.GetCount();)
    {
        const size_t k = i - first;
        float f = 0.0f;
        if (int64_t(k) < int64_t(rateCount))
            f = std::max(0.0f, std::min((float(k) + e[1]) * e[0], 1.0f));
        RunModulesBeforeIntegration(storage, i, i + 1, tinyStep);
        storage.position[i] = storage.position[i] - emitterVelocity * ((f + float(remainingSteps)) * h);
        storage.lifetime[i] -= f * h;
        if (storage.lifetime[i] < 0.0f)
        {
            KillParticle(storage, i);
            continue;
        }
        storage.position[i] = storage.position[i] + (storage.velocity[i] + storage.stepVelocity[i]) * (f * h);
        if (storage.HasAngularVelocity())
            storage.rotation[i] += storage.angularVelocity[i] * f * h;
        if (birthEmitters)
            subModule.Update(*this, storage, i, i + 1, tinyStep);
        ++i;
    }
}

void ParticleSystem::RequestSubEmission(float emissionState[2], SubEmitterSnapshot& snapshot, ParticleSystemParticles& storage,
                                        int type, int slot, size_t particle, float startTime, float step, float maxTime)
{
    Vector3f position = storage.position[particle];
    Vector3f velocity = storage.velocity[particle] + storage.stepVelocity[particle];
    if (readOnlyState.moveWithTransform)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
    int amount = 0, rateCount = 0;
    snapshot.emission.CalculateEmission(emissionState, amount, rateCount, velocity, startTime, std::min(startTime + step, maxTime),
                                        step, maxTime);
    if (amount == 0)
        return;
    PendingSubEmission record;
    record.emissionState[0] = emissionState[0];
    record.emissionState[1] = emissionState[1];
    record.position = position;
    record.velocity = velocity;
    record.type = type;
    record.slot = slot;
    record.amount = amount;
    record.rateCount = rateCount;
    record.step = step;
    record.startTime = startTime;
    record.waitingTime = 0.0f;
    if (state.updatingOnJob)
    {
        // The list never grows on a job: a full list drops the request.
        if (state.pendingSubEmissionCount < state.pendingSubEmissionCapacity)
            state.pendingSubEmissions[state.pendingSubEmissionCount++] = record;
        return;
    }
    snapshot.system->EmitFromSubEmission(record, true);
}

void ParticleSystem::EmitFromSubEmission(const PendingSubEmission& record, bool intoStaging)
{
    if (record.amount < 1)
        return;
    const float length = Magnitude(record.velocity);
    const Vector3f direction = length > 0.00001f ? record.velocity * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    const float a = std::fabs(direction.z);
    Matrix3x3f rotation;
    Matrix4x4f matrix;
    if (LookRotationToMatrix(direction, Vector3f(0.0f, a, 1.0f - a), rotation))
        matrix.FromMatrix3x3(rotation);
    else
        matrix.SetIdentity();
    matrix[12] = record.position.x;
    matrix[13] = record.position.y;
    matrix[14] = record.position.z;
    Vector3f velocity = record.velocity;
    if (readOnlyState.moveWithTransform)
    {
        Matrix4x4f local;
        MultiplyMatrices3x4(state.worldToLocal, matrix, local);
        matrix = local;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    const float D = readOnlyState.lengthInSec;
    const float startTime = readOnlyState.looping ? std::fmod(record.startTime, D) : record.startTime;

    ParticleSystemParticles& storage = intoStaging ? stagingParticles : particles;
    const size_t first = storage.GetCount();
    const int64_t target = LiveParticleLimit(int64_t(first) + int64_t(record.amount));
    if (target <= int64_t(first) || !GrowStorage(storage, size_t(target)))
        return;
    StartNewParticles(storage, first, matrix, record.emissionState, velocity, startTime, record.step, record.rateCount, 0);
    if (first == 0)
        KeepUpdating();
    const float f = ParticleTime::FixedDeltaTime();
    if (f > kMinFrameTime)
        for (float waiting = record.waitingTime; waiting >= f && storage.GetCount() > first; waiting -= f)
            SimulateStep(storage, first, f);
}

// ---- bounds and the closed form ----

void ParticleSystem::UpdateBounds(const ParticleSystemParticles& storage)
{
    const size_t count = storage.GetCount();
    if (count == 0)
    {
        state.boundsMin = state.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    Vector3f lo, hi;
    if (CanUseClosedFormOnJob())
    {
        const float L = initialModule.startLifetime.GetValueRange().second;
        const std::pair<float, float> speed = initialModule.startSpeed.GetValueRange();
        lo = hi = Vector3f(0.0f, 0.0f, 0.0f);
        Include(lo, hi, Vector3f(0.0f, 0.0f, speed.first * L));
        Include(lo, hi, Vector3f(0.0f, 0.0f, speed.second * L));
        if (shapeModule.GetEnabled())
        {
            const float nearDistance = std::min(speed.first, speed.second) * L;
            const float farDistance = std::max(speed.first, speed.second) * L;
            Vector3f shapeLo, shapeHi;
            shapeModule.CalculateBounds(shapeLo, shapeHi, state.emitterScale, nearDistance, farDistance);
            Include(lo, hi, shapeLo);
            Include(lo, hi, shapeHi);
        }
        const Vector3f fall = initialModule.GetGravity(readOnlyState, state) * (0.5f * L * L);
        for (int axis = 0; axis < 3; ++axis)
            (fall[axis] > 0.0f ? hi[axis] : lo[axis]) += fall[axis];
        AABB travel;
        if (velocityModule.GetEnabled())
        {
            velocityModule.CalculateClosedFormBounds(travel, state.localToWorld, L);
            lo += travel.GetMin();
            hi += travel.GetMax();
        }
        if (forceModule.GetEnabled())
        {
            forceModule.CalculateClosedFormBounds(travel, state.localToWorld, L);
            lo += travel.GetMin();
            hi += travel.GetMax();
        }
    }
    else
    {
        const Vector3f* position = storage.position.data();
        lo = hi = position[0];
        for (size_t i = 1; i < count; ++i)
        {
            lo.x = std::min(lo.x, position[i].x);
            lo.y = std::min(lo.y, position[i].y);
            lo.z = std::min(lo.z, position[i].z);
            hi.x = std::max(hi.x, position[i].x);
            hi.y = std::max(hi.y, position[i].y);
            hi.z = std::max(hi.z, position[i].z);
        }
        if (cachedRenderMode == kParticleRenderStretched)
            for (size_t i = 0; i < count; ++i)
            {
                const Vector3f moving = storage.velocity[i] + storage.stepVelocity[i];
                const float squared = SqrMagnitude(moving);
                if (squared > 0.00001f)
                {
                    const float stretch = cachedVelocityScale + cachedLengthScale * storage.size[i] / std::sqrt(squared);
                    Include(lo, hi, position[i] - storage.velocity[i] * stretch);
                }
            }
    }
    float margin = 0.71f * initialModule.startSize.GetValueRange().second;
    if (sizeModule.GetEnabled())
        margin *= sizeModule.curve.GetValueRange().second;
    if (sizeBySpeedModule.GetEnabled())
        margin *= sizeBySpeedModule.curve.GetValueRange().second;
    margin = std::max(margin, state.largestSize);
    const Vector3f grow(margin, margin, margin);
    state.boundsMin = lo - grow;
    state.boundsMax = hi + grow;
}

void ParticleSystem::AddProceduralEmission(float t, float h, int rateCount, int amount)
{
    int64_t recorded = 0;
    for (const ProceduralEmission& record : state.proceduralEmissions)
        recorded += record.count;
    const int64_t count = LiveParticleLimit(recorded + int64_t(amount)) - recorded;
    if (count <= 0)
        return;
    ProceduralEmission record;
    record.emissionTime = t;
    record.age = 0.0f;
    record.offset = state.emissionState[1];
    record.interval = h * state.emissionState[0];
    record.count = int32_t(count);
    record.spreadCount = rateCount;
    record.reserved = 0;
    state.proceduralEmissions.push_back(record);
}

void ParticleSystem::UpdateClosedForm(ParticleSystemParticles& storage)
{
    storage.Resize(0);
    Matrix4x4f matrix;
    if (readOnlyState.moveWithTransform)
        matrix.SetIdentity();
    else
        matrix = state.localToWorld;
    const Vector3f g = initialModule.GetGravity(readOnlyState, state);
    DynamicArray<ProceduralEmission>& records = state.proceduralEmissions;
    for (size_t r = 0; r < records.size();)
    {
        const ProceduralEmission record = records[r];
        const size_t first = storage.GetCount();
        initialModule.StartClosedForm(storage, record, readOnlyState, state);
        const size_t end = storage.GetCount();
        if (end == first)
        {
            records[r] = records.back();
            records.pop_back();
            continue;
        }
        if (shapeModule.GetEnabled())
            shapeModule.Start(state, storage, matrix, first);
        const float u = record.emissionTime / readOnlyState.lengthInSec;
        for (size_t i = first; i < end; ++i)
        {
            const size_t k = i - first;
            Vector3f& velocity = storage.velocity[i];
            velocity = velocity * initialModule.startSpeed.Evaluate(u, ParticleRandomValue(storage.randomSeed[i], kParticleRandomStartSpeed));
            const float age = record.age + (int64_t(k) < int64_t(record.spreadCount) ? (float(k) + record.offset) * record.interval : 0.0f);
            storage.position[i] = storage.position[i] + velocity * age + g * (0.5f * age * age);
            velocity = velocity + g * age;
        }
        ++r;
    }
    if (rotationModule.GetEnabled())
        rotationModule.UpdateClosedForm(storage);
    if (velocityModule.GetEnabled())
        velocityModule.UpdateClosedForm(storage, readOnlyState, state);
    if (forceModule.GetEnabled())
        forceModule.UpdateClosedForm(storage, readOnlyState, state);
}
