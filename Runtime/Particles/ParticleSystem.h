#pragma once

// Class 198: one module-based particle effect. It owns the serialized settings (the read-only
// state and sixteen modules), two particle storages (the live one, and a staging one that other
// systems' sub-emitter emissions write into while this one may be updating) and the run-time
// state. Life cycle: play, stop, pause, clear, simulate, prewarm, play on awake; emission on
// request; particle access for scripts; a closed-form fast-forward for systems nobody sees.
//
// Every playing system advances once per frame as one job on the job scheduler's workers, between
// BeginUpdateAll and the first SyncJobs (ParticleSystemUpdate.cpp). Threads: everything here runs
// on the main thread; each entry that reads or writes a system first calls SyncJobs, which waits
// for the frame's jobs. A job touches only its own system (sub-emitter requests go to its own
// pending list and are carried out on the main thread).

#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleModules.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/UVModule.h"

#include <cstddef>
#include <cstdint>

// A copy of one sub-emitter's emission settings taken at the start of its parent's frame.
struct alignas(16) SubEmitterSnapshot
{
    EmissionModule emission;
    float startLifetime;
    float startDelay;
    float maxEmissionTime;  // "lengthInSec", or the largest float when the sub-emitter loops
    ParticleSystem* system;
};

// One sub-emission asked for on a job, carried out on the main thread.
struct PendingSubEmission
{
    float emissionState[2];
    Vector3f position;  // world space
    Vector3f velocity;  // world space
    int32_t type;       // SubEmitterKind
    int32_t slot;
    int32_t amount;
    int32_t rateCount;
    float step;
    float startTime;
    float waitingTime;
};

// The clocks and the ray budget the update reads: by default the time manager's and the current
// quality level's; tests put in their own.
struct ParticleFrameSource
{
    float (*deltaTime)();
    float (*fixedDeltaTime)();
    double (*currentTime)();
    int (*raycastBudget)();
    // Null: the current time stands in.
    double (*timeSinceLevelLoad)();
};
// Null restores the time manager and the quality settings.
void SetParticleFrameSource(const ParticleFrameSource* source);

// What the particle system asks of its renderer (class 199), filled by the renderer's class
// registration; without it a system behaves as if it had no renderer.
struct ParticleRendererHooks
{
    int (*renderMode)(Component& renderer);
    float (*velocityScale)(Component& renderer);
    float (*lengthScale)(Component& renderer);
    // Whether the renderer is registered in the scene.
    bool (*isInScene)(Component& renderer);
    // The renderer's bounds of the particles it draws become its local bounds.
    void (*updateLocalBounds)(Component& renderer, class ParticleSystem& system);
    // A renderer just added for a new system: material slot 0 becomes none.
    void (*clearFirstMaterial)(Component& renderer);
};
void SetParticleRendererHooks(const ParticleRendererHooks* hooks);
const ParticleRendererHooks* GetParticleRendererHooks();

// The game object itself, or the game object of a component (collision receivers, plane
// references); null for anything else.
GameObject* GameObjectOfObject(Object* object);

enum ParticleRenderMode
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4
};

class ParticleSystem : public Component
{
    VOREL_OBJECT_CLASS(ParticleSystem, Component)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void ResetAfterCreate() override
    {
        Super::ResetAfterCreate();
        EnsureRenderer();
    }
    void Deactivate(int operation) override;

    static void InitializeClass();
    static uint32_t NextSeed();

    // Life cycle.
    void Play(bool autoPrewarm = true);
    void Stop();
    void Pause();
    void Clear(bool updateBounds = true);
    void Simulate(float t, bool restart);
    bool IsPlaying() const { return state.isPlaying; }
    bool IsStopped() const { return !state.isPlaying && state.restartPending; }
    bool IsPaused() const { return !state.isPlaying && !state.restartPending; }
    bool IsAlive() const { return state.isPlaying || !state.restartPending || particles.GetCount() > 0; }

    // Emission on request and particle access.
    void Emit(int count);
    // Lowers the record's lifetime to its start lifetime (written back); ignored when none is left.
    void EmitParticle(ParticleSystemParticle& record);
    // n particles from the records (lifetimes lowered in place); those below 0 die.
    void SetParticles(ParticleSystemParticle* records, int n);
    // Copies min(count, capacity) particles; the number copied.
    int GetParticles(ParticleSystemParticle* records, int capacity);
    int GetSafeCollisionEventSize() const { return int(particles.collisionEvents.GetReadableCount()); }
    int GetCollisionEvents(int gameObjectInstanceID, ParticleCollisionEvent* out, int maxCount) const;

    // The after-create operation: a renderer on the game object, material slot 0 none.
    void EnsureRenderer();
    // Culling of invisible systems (the renderer's visibility hooks).
    void OnRendererInvisible();
    void SuspendWhileInvisible();
    void ResumeWhenVisible();
    bool CanUseClosedForm() const;
    // Recomputes closedFormCapable from the settings (after every read).
    bool ComputeClosedFormCapable() const;

    // For the renderer.
    void GetUVTiles(int& x, int& y) const;
    // Copies colours and sizes of particles from .. to - 1 of storage into the arrays; the sheet
    // frames when the texture-sheet module is enabled (frames created on first use, zero-filled
    // below from), else an existing frame array zero-filled for the range.
    void RunRenderModules(ParticleSystemParticles& storage, ColorRGBA32* colors, float* sizes, DynamicArray<float>& frames,
                          size_t from, size_t to);
    const ParticleSystemParticles& GetParticlesStorage() const { return particles; }
    ParticleSystemParticles& GetParticlesStorage() { return particles; }
    ParticleSystemParticles& GetStagingParticles() { return stagingParticles; }

    // Script settings (SyncJobs comes first, in the bindings).
    float GetStartDelay() const { return readOnlyState.startDelay; }
    void SetStartDelay(float v) { readOnlyState.startDelay = v; }
    bool GetLoop() const { return readOnlyState.looping; }
    void SetLoop(bool v) { readOnlyState.looping = v; }
    bool GetPlayOnAwake() const { return readOnlyState.playOnAwake; }
    void SetPlayOnAwake(bool v) { readOnlyState.playOnAwake = v; }
    float GetTime() const { return state.cycleTime; }
    void SetTime(float v) { state.cycleTime = v; }
    float GetDuration() const { return readOnlyState.lengthInSec; }
    float GetPlaybackSpeed() const { return readOnlyState.speed; }
    void SetPlaybackSpeed(float v) { readOnlyState.speed = v; }
    int GetParticleCount() const { return int(particles.GetCount()); }
    bool GetEnableEmission() const { return emissionModule.GetEnabled(); }
    void SetEnableEmission(bool v);
    float GetEmissionRate() const { return emissionModule.rate.GetScalar(); }
    void SetEmissionRate(float v);
    float GetStartSpeed() const { return initialModule.startSpeed.GetScalar(); }
    void SetStartSpeed(float v);
    float GetStartSize() const { return initialModule.startSize.GetScalar(); }
    void SetStartSize(float v) { initialModule.startSize.SetScalar(v); }
    float GetStartRotation() const { return initialModule.startRotation.GetScalar(); }
    void SetStartRotation(float v) { initialModule.startRotation.SetScalar(v); }
    float GetStartLifetime() const { return initialModule.startLifetime.GetScalar(); }
    void SetStartLifetime(float v);
    ColorRGBA32 GetStartColor() const { return initialModule.startColor.maxColor; }
    void SetStartColor(ColorRGBA32 c) { initialModule.startColor.maxColor = c; }
    float GetGravityModifier() const { return initialModule.gravityModifier; }
    void SetGravityModifier(float v);
    int GetMaxParticles() const { return initialModule.maxNumParticles; }
    // Negative counts are stored as 0.
    void SetMaxParticles(int v) { initialModule.maxNumParticles = v > 0 ? v : 0; }
    int GetSimulationSpace() const { return readOnlyState.moveWithTransform ? 0 : 1; }
    // The closed form holds for local space only: it is re-evaluated here.
    void SetSimulationSpace(int v)
    {
        readOnlyState.moveWithTransform = v == 0;
        state.closedFormCapable = ComputeClosedFormCapable();
    }
    uint32_t GetRandomSeed() const { return readOnlyState.randomSeed; }
    void SetRandomSeed(uint32_t v) { readOnlyState.randomSeed = v; }

    // The frame's update of every system (player loop rows).
    static void BeginUpdateAll();
    static void EndUpdateAll();
    // Waits for the frame's particle jobs and finishes them (main thread).
    static void SyncJobs();
    static bool JobsInFlight();
    // The systems being updated, in list order (tests and diagnostics).
    static size_t GetUpdateListSize();
    static ParticleSystem* GetUpdateListEntry(size_t i);
    bool IsInUpdateList() const { return updateListIndex >= 0; }

    // The update of one system over dt (fixed: fixed steps; closedForm: emission records only).
    void UpdateSystem(ParticleSystemParticles& storage, float dt, bool fixedSteps, bool closedForm, int rayBudget);
    // Prepare, update and finish on the calling thread, as Simulate does.
    void RunImmediateUpdate(float t, bool fixedSteps, bool closedForm);
    // One step of the modules and the integration for particles from .. count - 1.
    void SimulateStep(ParticleSystemParticles& storage, size_t from, float h);
    // The state's bounds (emitter space) from the particles or, in closed form, the settings.
    void UpdateBounds(const ParticleSystemParticles& storage);
    // Plays with emission stopped and joins the update list (active game objects only).
    void KeepUpdating();
    // Grows storage by amount (up to "maxNumParticles") and starts the new particles at cycle
    // time t, the first rateCount spread over the step h; remainingSteps more steps follow.
    void EmitIntoStorage(ParticleSystemParticles& storage, float t, float h, int rateCount, int amount, int remainingSteps);
    // Live particles one system holds at most, whatever "maxNumParticles" says.
    static constexpr int64_t kLiveParticleCeiling = 1000000;
    // The count emission may reach when `wanted` particles are asked for: "maxNumParticles" up to
    // the ceiling, which is logged once per system when it cuts an emission.
    int64_t LiveParticleLimit(int64_t wanted);
    // Grows storage to n particles; a failed allocation leaves it as it was and logs an error.
    bool GrowStorage(ParticleSystemParticles& storage, size_t n);
    void AddToUpdateList();
    void RemoveFromUpdateList();

    // Sub-emitters: asks for the particles of one sub-emitter for one parent particle.
    void RequestSubEmission(float emissionState[2], SubEmitterSnapshot& snapshot, ParticleSystemParticles& storage, int type,
                            int slot, size_t particle, float startTime, float step, float maxTime);
    // One snapshot per sub-emitter the module names (birth, collision, death), marking each as a
    // sub-emitter; the number taken. FreeSubEmitterData frees them and the pending list.
    int TakeSubEmitterSnapshots();
    void FreeSubEmitterData();
    // Carries out one request on this (target) system.
    void EmitFromSubEmission(const PendingSubEmission& record, bool intoStaging);

    // Settings and state, read by the modules and the renderer.
    ParticleSystemReadOnlyState readOnlyState;
    ParticleSystemState state;
    InitialModule initialModule;
    ShapeModule shapeModule;
    EmissionModule emissionModule;
    SizeModule sizeModule;
    RotationModule rotationModule;
    ColorModule colorModule;
    UVModule uvModule;
    VelocityModule velocityModule;
    ForceModule forceModule;
    ExternalForcesModule externalForcesModule;
    ClampVelocityModule clampVelocityModule;
    SizeBySpeedModule sizeBySpeedModule;
    RotationBySpeedModule rotationBySpeedModule;
    ColorBySpeedModule colorBySpeedModule;
    CollisionModule collisionModule;
    SubModule subModule;

    float jobDeltaTime;
    int32_t collisionQualityCache;
    int32_t collisionFrameInterval;
    int32_t collisionFrameCountdown;
    int32_t rayBudget;

private:
    // The live-particle ceiling has been logged for this system.
    bool m_CeilingLogged = false;
    friend struct ParticleUpdateDetail;
    friend struct CollisionModuleDetail;

    void PrewarmOnPlay();
    // (ok, span) of a restarted Simulate over t.
    bool ComputePrewarmTime(float t, float& span);
    float LongestSubEmitterLifetime() const;
    Component* GetRenderer() const;
    int GetRenderMode() const;
    void PrepareUpdate(float dt, bool fixedSteps);
    void FinishUpdate();
    // The renderer takes the bounds of the particles it draws as its local bounds.
    void PassBoundsToRenderer();
    void MergeStagingParticles();
    int64_t EstimateParticlesThisFrame(float dt, bool fixedSteps);
    void StepLoop(ParticleSystemParticles& storage, float h, bool closedForm);
    void StartNewParticles(ParticleSystemParticles& storage, size_t first, const Matrix4x4f& matrix, const float e[2],
                           const Vector3f& emitterVelocity, float t, float h, int rateCount, int remainingSteps);
    void Integrate(ParticleSystemParticles& storage, size_t from, float h);
    void KillParticle(ParticleSystemParticles& storage, size_t i);
    void AddProceduralEmission(float t, float h, int rateCount, int amount);
    void UpdateClosedForm(ParticleSystemParticles& storage);
    void ProcessPendingSubEmissions();
    void RunModulesBeforeIntegration(ParticleSystemParticles& storage, size_t from, size_t end, float h);
    void CheckModulesConsistency();
    // The renderer's settings the update job reads, taken on the main thread.
    void RefreshRendererCache();
    bool CanUseClosedFormOnJob() const;

    ParticleSystemParticles particles;
    ParticleSystemParticles stagingParticles;
    int32_t updateListIndex;
    int32_t cachedRenderMode;
    float cachedVelocityScale;
    float cachedLengthScale;
};

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    constexpr bool kChecks = TransferFunction::kIsReading || TransferFunction::kIsTypeTree;
    Super::Transfer(transfer);
    readOnlyState.Transfer(transfer);
    if constexpr (kChecks)
        readOnlyState.CheckConsistency();
#define VOREL_PARTICLE_MODULE_FIELD(member)              \
    transfer.Transfer(member, decltype(member)::GetTypeString()); \
    if constexpr (kChecks)                                      \
        member.CheckConsistency();
    VOREL_PARTICLE_MODULE_FIELD(initialModule)
    VOREL_PARTICLE_MODULE_FIELD(shapeModule)
    VOREL_PARTICLE_MODULE_FIELD(emissionModule)
    VOREL_PARTICLE_MODULE_FIELD(sizeModule)
    VOREL_PARTICLE_MODULE_FIELD(rotationModule)
    VOREL_PARTICLE_MODULE_FIELD(colorModule)
    VOREL_PARTICLE_MODULE_FIELD(uvModule)
    VOREL_PARTICLE_MODULE_FIELD(velocityModule)
    VOREL_PARTICLE_MODULE_FIELD(forceModule)
    VOREL_PARTICLE_MODULE_FIELD(externalForcesModule)
    VOREL_PARTICLE_MODULE_FIELD(clampVelocityModule)
    VOREL_PARTICLE_MODULE_FIELD(sizeBySpeedModule)
    VOREL_PARTICLE_MODULE_FIELD(rotationBySpeedModule)
    VOREL_PARTICLE_MODULE_FIELD(colorBySpeedModule)
    VOREL_PARTICLE_MODULE_FIELD(collisionModule)
    VOREL_PARTICLE_MODULE_FIELD(subModule)
#undef VOREL_PARTICLE_MODULE_FIELD
    if constexpr (TransferFunction::kIsReading)
    {
        state.closedFormCapable = ComputeClosedFormCapable();
        state.closedFormSpoiled = false;
    }
}
