#include "Runtime/Particles/ParticleSystem.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystemTime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
VOREL_IMPLEMENT_CLASS(ParticleSystem, &ParticleSystem::InitializeClass, nullptr, nullptr)

namespace
{
const ParticleRendererHooks* s_RendererHooks = nullptr;

void OnMeshDestroyed(Object* receiver, int, MessageData&)
{
    ParticleSystem::SyncJobs();
    static_cast<ParticleSystem*>(receiver)->shapeModule.MeshDestroyed();
}

void OnMeshModified(Object* receiver, int, MessageData&)
{
    ParticleSystem::SyncJobs();
    static_cast<ParticleSystem*>(receiver)->shapeModule.BuildMeshCache();
}

float MaxStartLifetime(MinMaxCurve& lifetime) { return lifetime.GetValueRange().second; }
} // namespace

void SetParticleRendererHooks(const ParticleRendererHooks* hooks) { s_RendererHooks = hooks; }

const ParticleRendererHooks* GetParticleRendererHooks() { return s_RendererHooks; }

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), jobDeltaTime(1.0f), collisionQualityCache(0), collisionFrameInterval(0),
      collisionFrameCountdown(0), rayBudget(0), updateListIndex(-1), cachedRenderMode(kParticleRenderBillboard),
      cachedVelocityScale(0.0f), cachedLengthScale(0.0f)
{
    state.closedFormCapable = true;
}

ParticleSystem::~ParticleSystem()
{
    SyncJobs();
    RemoveFromUpdateList();
    FreeSubEmitterData();
    CollisionModule::FreePlanes(state);
    ExternalForcesModule::FreeWindZones(state);
}

void ParticleSystem::InitializeClass()
{
    RegisterMessageHandler(kClassID, Messages::OnDidModifyMeshDelete, &OnMeshDestroyed, Messages::OnDidModifyMeshDelete.parameterCode);
    RegisterMessageHandler(kClassID, Messages::OnDidModifyMesh, &OnMeshModified, Messages::OnDidModifyMesh.parameterCode);
}

uint32_t ParticleSystem::NextSeed() { return NextParticleSystemSeed(); }

void ParticleSystem::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    initialModule.ResetSeed(readOnlyState);
    shapeModule.AfterLoad(this, readOnlyState);
    if (int(mode) != 0 && IsActiveInHierarchy())
    {
        const Transform* transform = GetTransformPtr();
        if (transform != nullptr)
        {
            state.localToWorld = transform->GetLocalToWorldMatrixNoScale();
            state.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        }
        state.largestSize = 0.0f;
        state.closedFormSpoiled = false;
    }
    if (IsWorldPlaying() && readOnlyState.playOnAwake && int(mode) != 16)
        Play(true);
    if (particles.GetCount() > 0 || state.isPlaying)
        AddToUpdateList();
}

void ParticleSystem::Deactivate(int operation)
{
    Super::Deactivate(operation);
    SyncJobs();
    RemoveFromUpdateList();
}

Component* ParticleSystem::GetRenderer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentExactClass(ClassID::ParticleSystemRenderer) : nullptr;
}

int ParticleSystem::GetRenderMode() const
{
    Component* renderer = GetRenderer();
    return renderer != nullptr && s_RendererHooks != nullptr ? s_RendererHooks->renderMode(*renderer) : kParticleRenderBillboard;
}

void ParticleSystem::EnsureRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || GetRenderer() != nullptr)
        return;
    std::string error;
    Component* renderer = AddComponentToGameObject(*gameObject, ClassID::ParticleSystemRenderer, nullptr, error);
    if (renderer == nullptr)
    {
        VOREL_LOG(FormatString("%s", error.c_str()));
        return;
    }
    if (s_RendererHooks != nullptr && s_RendererHooks->clearFirstMaterial != nullptr)
        s_RendererHooks->clearFirstMaterial(*renderer);
}

// ---- life cycle ----

void ParticleSystem::Play(bool autoPrewarm)
{
    if (!IsActiveInHierarchy() || state.isSubEmitter)
        return;
    state.emissionStopped = false;
    state.isPlaying = true;
    if (state.restartPending)
    {
        if (readOnlyState.prewarm)
        {
            if (autoPrewarm)
                PrewarmOnPlay();
        }
        else
            state.remainingDelay = readOnlyState.startDelay;
        state.isPlaying = true;
        state.cycleTime = 0.0f;
        state.completedCycles = 0;
        state.closedFormSpoiled = false;
        state.pendingTime = 0.0f;
        state.emissionState[0] = state.emissionState[1] = 0.0f;
    }
    if (state.isCulled && CanUseClosedForm())
    {
        SuspendWhileInvisible();
        return;
    }
    AddToUpdateList();
}

void ParticleSystem::PrewarmOnPlay()
{
    if (readOnlyState.prewarm && readOnlyState.looping)
        Simulate(0.0f, true);
}

void ParticleSystem::Stop()
{
    state.restartPending = true;
    state.emissionStopped = true;
}

void ParticleSystem::Pause()
{
    state.isPlaying = false;
    state.restartPending = false;
    RemoveFromUpdateList();
}

void ParticleSystem::Clear(bool updateBounds)
{
    particles.Resize(0);
    stagingParticles.Resize(0);
    state.proceduralEmissions.clear();
    if (state.emissionStopped)
    {
        state.isPlaying = false;
        RemoveFromUpdateList();
    }
    if (updateBounds)
    {
        UpdateBounds(particles);
        FinishUpdate();
    }
}

void ParticleSystem::Simulate(float t, bool restart)
{
    // A time that is not finite would never end the step loop.
    if (!std::isfinite(t))
        return;
    if (!restart)
    {
        // Particles born more than the longest lifetime and one cycle ago are dead by the end:
        // the time before that only advances the cycle.
        const float lifetime = std::max(MaxStartLifetime(initialModule.startLifetime), 0.0f);
        const float duration = readOnlyState.lengthInSec;
        const float keep = lifetime + duration;
        if (t > keep && duration > 0.0f)
        {
            const double skipped = double(t) - double(keep);
            if (readOnlyState.looping)
            {
                const double total = double(state.cycleTime) + skipped;
                const double cycles = std::floor(total / duration);
                state.completedCycles = int32_t(std::min(double(state.completedCycles) + cycles, double(INT32_MAX)));
                state.cycleTime = float(total - cycles * duration);
            }
            else
            {
                state.cycleTime = float(std::min(double(state.cycleTime) + skipped, double(duration)));
                if (state.cycleTime >= duration)
                    state.restartPending = state.emissionStopped = true;
            }
            state.proceduralEmissions.clear();
            t = keep;
        }
        state.isPlaying = true;
        RunImmediateUpdate(t, true, false);
        state.isPlaying = false;
        state.restartPending = false;
        RemoveFromUpdateList();
        return;
    }

    initialModule.ResetSeed(readOnlyState);
    shapeModule.ResetSeed(readOnlyState);
    state.restartPending = state.emissionStopped = true;
    Clear(true);
    Play(false);
    if (state.remainingDelay > 0.0f)
    {
        const float before = state.remainingDelay;
        const float d = before - t;
        state.remainingDelay = std::max(d, 0.0f);
        t = d > 0.0f ? 0.0f : t - before;
    }
    float span = 0.0f;
    if (!ComputePrewarmTime(t, span))
    {
        state.restartPending = state.emissionStopped = true;
        Clear(true);
        return;
    }
    RunImmediateUpdate(span, true, CanUseClosedForm());
    state.isPlaying = false;
    state.restartPending = false;
    RemoveFromUpdateList();
}

float ParticleSystem::LongestSubEmitterLifetime() const
{
    // Walks the sub-emitter chains depth first; every system is visited once, so chains that
    // loop back (A emits B emits A) end.
    std::vector<const ParticleSystem*> visited{this};
    struct Walker
    {
        std::vector<const ParticleSystem*>& visited;
        float Longest(const ParticleSystem& system)
        {
            if (!system.subModule.GetEnabled())
                return 0.0f;
            ParticleSystem* emitters[SubModule::kMaxSubEmitters];
            const int count = system.subModule.GetSubEmitters(emitters);
            float longest = 0.0f;
            for (int i = 0; i < count; ++i)
            {
                ParticleSystem* emitter = emitters[i];
                if (std::find(visited.begin(), visited.end(), emitter) != visited.end())
                    continue;
                visited.push_back(emitter);
                const float own = MaxStartLifetime(emitter->initialModule.startLifetime);
                longest = std::max(longest, own + Longest(*emitter));
            }
            return longest;
        }
    } walker{visited};
    return walker.Longest(*this);
}

bool ParticleSystem::ComputePrewarmTime(float t, float& span)
{
    const float D = readOnlyState.lengthInSec;
    const float f = ParticleTime::FixedDeltaTime();
    const float L = MaxStartLifetime(initialModule.startLifetime);
    if (!readOnlyState.looping && L + D < t)
        return false;
    const float chained = LongestSubEmitterLifetime();
    const float Lc = std::max(L, chained);
    const float r = f > 0.0f ? std::fmod(t, f) : 0.0f;
    span = Lc + r;
    const float T0 = t - Lc - r;
    float T, E;
    if (readOnlyState.prewarm)
    {
        T = T0;
        if (D > 0.0f && T < 0.0f)
            T += D * std::ceil(-T / D);  // whole cycles up to 0 or just above
        while (D > 0.0f && T < 0.0f)
            T += D;
        E = T + std::fabs(T0);
    }
    else
    {
        T = std::max(T0, 0.0f);
        E = 2.0f * T;
        span = std::min(span, t);
    }
    state.cycleTime = D > 0.0f ? std::fmod(T, D) : 0.0f;
    if (!(T + f > T) || !(E + f > E))
    {
        VOREL_ERROR_OBJECT("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
                           GetInstanceID());
        return false;
    }
    float carry[2] = {0.0f, 0.0f};
    bool stepped = false;
    const Vector3f resting(0.0f, 0.0f, 0.0f);
    for (float s = T; f > 0.0f && s + 0.0001f < E; s += f)
    {
        int total = 0, rateCount = 0;
        emissionModule.CalculateEmission(carry, total, rateCount, resting, std::fmod(s, D), std::fmod(s + f, D), f, D);
        stepped = true;
    }
    float c = stepped ? carry[1] : 0.0f;
    if (readOnlyState.prewarm && T0 < 0.0f)
        c = 1.0f - c;
    state.emissionState[1] = c + 0.0001f;
    return true;
}

void ParticleSystem::KeepUpdating()
{
    if (!IsActiveInHierarchy())
        return;
    state.isPlaying = true;
    state.emissionStopped = true;
    AddToUpdateList();
}

void ParticleSystem::Emit(int count)
{
    if (count <= 0)
        return;
    KeepUpdating();
    const Matrix4x4f savedLocalToWorld = state.localToWorld;
    const Matrix4x4f savedWorldToLocal = state.worldToLocal;
    const Vector3f savedScale = state.emitterScale;
    if (const Transform* transform = GetTransformPtr())
    {
        state.localToWorld = transform->GetLocalToWorldMatrixNoScale();
        state.worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        state.emitterScale = transform->GetWorldScaleLossy();
    }
    EmitIntoStorage(particles, state.cycleTime, 0.0f, 0, count, 0);
    state.localToWorld = savedLocalToWorld;
    state.worldToLocal = savedWorldToLocal;
    state.emitterScale = savedScale;
}

void ParticleSystem::EmitParticle(ParticleSystemParticle& record)
{
    state.closedFormSpoiled = true;
    record.lifetime = std::min(record.lifetime, record.startLifetime);
    state.largestSize = std::max(state.largestSize, record.size);
    if (!(record.lifetime > 0.0f))
        return;
    KeepUpdating();
    particles.AddParticle(record);
    // A system that is not updating would otherwise leave its renderer culled by stale bounds.
    if (!state.isPlaying)
    {
        UpdateBounds(particles);
        PassBoundsToRenderer();
    }
}

void ParticleSystem::SetParticles(ParticleSystemParticle* records, int n)
{
    state.closedFormSpoiled = true;
    n = std::max(n, 0);
    for (int i = 0; i < n; ++i)
    {
        records[i].lifetime = std::min(records[i].lifetime, records[i].startLifetime);
        state.largestSize = std::max(state.largestSize, records[i].size);
    }
    particles.EnableRotationAxis();
    particles.SetSubEmitCounterCount(2);
    particles.Resize(size_t(n));
    particles.CopyFromRecords(records, size_t(n));
    // Outside a frame the death sub-emitters have no snapshots: they are taken for this call, and
    // the emissions go straight to the sub-emitters' staging storage.
    const bool ownSnapshots = state.subEmittersDeath == nullptr && subModule.GetEnabled();
    const bool wasOnJob = state.updatingOnJob;
    if (ownSnapshots)
        TakeSubEmitterSnapshots();
    state.updatingOnJob = false;
    for (size_t i = 0; i < particles.GetCount();)
    {
        if (particles.lifetime[i] < 0.0f)
            KillParticle(particles, i);
        else
            ++i;
    }
    state.updatingOnJob = wasOnJob;
    if (ownSnapshots)
        FreeSubEmitterData();
    // A system that is not updating would otherwise leave its renderer culled by stale bounds.
    if (!state.isPlaying)
    {
        UpdateBounds(particles);
        PassBoundsToRenderer();
    }
}

int ParticleSystem::GetParticles(ParticleSystemParticle* records, int capacity)
{
    const int n = std::max(0, std::min(int(particles.GetCount()), capacity));
    particles.EnableRotationAxis();
    particles.SetSubEmitCounterCount(2);
    particles.CopyToRecords(records, size_t(n));
    return n;
}

int ParticleSystem::GetCollisionEvents(int gameObjectInstanceID, ParticleCollisionEvent* out, int maxCount) const
{
    if (maxCount <= 0)
        return 0;
    return int(particles.collisionEvents.GetEvents(gameObjectInstanceID, out, size_t(maxCount)));
}

void ParticleSystem::SetEnableEmission(bool v)
{
    emissionModule.SetEnabled(v);
    state.closedFormSpoiled = true;
}

void ParticleSystem::SetEmissionRate(float v)
{
    emissionModule.rate.SetScalar(v);
    state.closedFormSpoiled = true;
}

void ParticleSystem::SetStartSpeed(float v)
{
    initialModule.startSpeed.SetScalar(v);
    state.closedFormSpoiled = true;
}

void ParticleSystem::SetStartLifetime(float v)
{
    initialModule.startLifetime.SetScalar(v);
    state.closedFormSpoiled = true;
}

void ParticleSystem::SetGravityModifier(float v)
{
    initialModule.gravityModifier = v;
    state.closedFormSpoiled = true;
}

// ---- closed form and culling ----

bool ParticleSystem::ComputeClosedFormCapable() const
{
    if (!readOnlyState.moveWithTransform)
        return false;
    const int lifetimeMode = initialModule.startLifetime.GetMode();
    if (lifetimeMode != CurveModeScalar && lifetimeMode != CurveModeCurve)
        return false;
    if (emissionModule.type == EmissionTypeDistance)
        return false;
    if (externalForcesModule.GetEnabled() || clampVelocityModule.GetEnabled() || rotationBySpeedModule.GetEnabled() ||
        collisionModule.GetEnabled() || subModule.GetEnabled())
        return false;
    if (rotationModule.GetEnabled() && !rotationModule.curve.FitsSegmentedPolynomial())
        return false;
    if (velocityModule.GetEnabled() &&
        !(velocityModule.x.FitsSegmentedPolynomial() && velocityModule.y.FitsSegmentedPolynomial() && velocityModule.z.FitsSegmentedPolynomial()))
        return false;
    if (forceModule.GetEnabled() &&
        (forceModule.randomizePerFrame ||
         !(forceModule.x.FitsSegmentedPolynomial() && forceModule.y.FitsSegmentedPolynomial() && forceModule.z.FitsSegmentedPolynomial())))
        return false;
    return true;
}

bool ParticleSystem::CanUseClosedForm() const
{
    if (GetRenderMode() == kParticleRenderStretched)
        return false;
    return state.closedFormCapable && !state.closedFormSpoiled;
}

void ParticleSystem::OnRendererInvisible()
{
    Component* renderer = GetRenderer();
    if (renderer == nullptr || s_RendererHooks == nullptr || !s_RendererHooks->isInScene(*renderer))
        return;
    if (state.isCulled)
        return;
    if (CanUseClosedForm())
        SuspendWhileInvisible();
}

void ParticleSystem::SuspendWhileInvisible()
{
    if (!IsWorldPlaying())
        return;
    state.isCulled = true;
    Clear(false);
    state.culledAt = ParticleTime::CurrentTime();
    RemoveFromUpdateList();
}

void ParticleSystem::ResumeWhenVisible()
{
    if (!state.isCulled)
        return;
    state.isCulled = false;
    if (state.emissionStopped || !state.isPlaying || !IsWorldPlaying() || !CanUseClosedForm())
        return;
    const double elapsed = ParticleTime::CurrentTime() - state.culledAt + double(state.cycleTime) +
                           double(state.completedCycles) * double(readOnlyState.lengthInSec);
    Simulate(float(elapsed), true);
    Play(true);
}

void ParticleSystem::GetUVTiles(int& x, int& y) const
{
    x = y = 1;
    if (uvModule.GetEnabled())
        uvModule.GetTiles(x, y);
}

void ParticleSystem::RunRenderModules(ParticleSystemParticles& storage, ColorRGBA32* colors, float* sizes,
                                      DynamicArray<float>& frames, size_t from, size_t to)
{
    to = std::min(to, storage.GetCount());
    for (size_t i = from; i < to; ++i)
    {
        colors[i] = storage.color[i];
        sizes[i] = storage.size[i];
    }
    if (colorModule.GetEnabled())
        colorModule.Update(storage, colors, from, to);
    if (colorBySpeedModule.GetEnabled())
        colorBySpeedModule.Update(storage, colors, from, to);
    if (sizeModule.GetEnabled())
        sizeModule.Update(storage, sizes, from, to);
    if (sizeBySpeedModule.GetEnabled())
        sizeBySpeedModule.Update(storage, sizes, from, to);
    if (uvModule.GetEnabled())
    {
        if (frames.size() < to)
        {
            const size_t old = frames.size();
            frames.resize_uninitialized(to);
            std::fill(frames.begin() + std::min(old, from), frames.begin() + from, 0.0f);
        }
        uvModule.Update(storage, frames.data(), from, to);
    }
    else if (!frames.empty())
        std::fill(frames.begin() + std::min(from, frames.size()), frames.begin() + std::min(to, frames.size()), 0.0f);
}
