// Script calls of the particle system and its renderer. Every particle system call but the
// collision-event size and the collider lookup first waits for the frame's particle jobs, so a
// script sees each system before or after its update, never during it. The renderer's calls are
// plain field access (the mesh setter stores the reference only: a non-mesh object counts as none).

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Textures/ImagePixel.h"

#include "ICallPrototypes.gen.h"

#include <algorithm>
#include <cstddef>

static_assert(sizeof(ScriptingParticleSystemParticle) == sizeof(ParticleSystemParticle) &&
                  offsetof(ScriptingParticleSystemParticle, m_Velocity) == offsetof(ParticleSystemParticle, velocity) &&
                  offsetof(ScriptingParticleSystemParticle, m_AnimatedVelocity) == offsetof(ParticleSystemParticle, stepVelocity) &&
                  offsetof(ScriptingParticleSystemParticle, m_Axis) == offsetof(ParticleSystemParticle, rotationAxis) &&
                  offsetof(ScriptingParticleSystemParticle, m_Rotation) == offsetof(ParticleSystemParticle, rotation) &&
                  offsetof(ScriptingParticleSystemParticle, m_AngularVelocity) == offsetof(ParticleSystemParticle, angularVelocity) &&
                  offsetof(ScriptingParticleSystemParticle, m_Size) == offsetof(ParticleSystemParticle, size) &&
                  offsetof(ScriptingParticleSystemParticle, m_Color) == offsetof(ParticleSystemParticle, color) &&
                  offsetof(ScriptingParticleSystemParticle, m_RandomSeed) == offsetof(ParticleSystemParticle, randomSeed) &&
                  offsetof(ScriptingParticleSystemParticle, m_Lifetime) == offsetof(ParticleSystemParticle, lifetime) &&
                  offsetof(ScriptingParticleSystemParticle, m_StartLifetime) == offsetof(ParticleSystemParticle, startLifetime) &&
                  offsetof(ScriptingParticleSystemParticle, m_EmitAccumulator0) == offsetof(ParticleSystemParticle, subEmitCounter),
              "the script particle has the layout of ParticleSystemParticle");
static_assert(sizeof(ScriptingParticleCollisionEvent) == sizeof(ParticleCollisionEvent) &&
                  offsetof(ScriptingParticleCollisionEvent, m_ColliderInstanceID) == offsetof(ParticleCollisionEvent, colliderID),
              "the script collision event has the layout of ParticleCollisionEvent");

namespace ParticleSystemBindingsDetail
{
// The receiver, after the frame's particle jobs.
ParticleSystem& Synced(MonoObject* self)
{
    ParticleSystem& system = *ScriptingObjectToParticleSystemOrThrow(self);
    ParticleSystem::SyncJobs();
    return system;
}

ParticleSystemRenderer& RendererSelf(MonoObject* self) { return *ScriptingObjectToParticleSystemRendererOrThrow(self); }

ParticleSystemParticle* Records(const ScriptingArrayRange<ScriptingParticleSystemParticle>& range)
{
    return reinterpret_cast<ParticleSystemParticle*>(range.elements);
}
} // namespace ParticleSystemBindingsDetail

using namespace ParticleSystemBindingsDetail;

// ---- ParticleSystem: settings ----

float ICall_VorelEngine_ParticleSystem_get_startDelay(MonoObject* self) { return Synced(self).GetStartDelay(); }
void ICall_VorelEngine_ParticleSystem_set_startDelay(MonoObject* self, float value) { Synced(self).SetStartDelay(value); }
MonoBoolean ICall_VorelEngine_ParticleSystem_get_isPlaying(MonoObject* self) { return Synced(self).IsPlaying(); }
MonoBoolean ICall_VorelEngine_ParticleSystem_get_isStopped(MonoObject* self) { return Synced(self).IsStopped(); }
MonoBoolean ICall_VorelEngine_ParticleSystem_get_isPaused(MonoObject* self) { return Synced(self).IsPaused(); }
MonoBoolean ICall_VorelEngine_ParticleSystem_get_loop(MonoObject* self) { return Synced(self).GetLoop(); }
void ICall_VorelEngine_ParticleSystem_set_loop(MonoObject* self, MonoBoolean value) { Synced(self).SetLoop(value != 0); }
MonoBoolean ICall_VorelEngine_ParticleSystem_get_playOnAwake(MonoObject* self) { return Synced(self).GetPlayOnAwake(); }
void ICall_VorelEngine_ParticleSystem_set_playOnAwake(MonoObject* self, MonoBoolean value) { Synced(self).SetPlayOnAwake(value != 0); }
float ICall_VorelEngine_ParticleSystem_get_time(MonoObject* self) { return Synced(self).GetTime(); }
void ICall_VorelEngine_ParticleSystem_set_time(MonoObject* self, float value) { Synced(self).SetTime(value); }
float ICall_VorelEngine_ParticleSystem_get_duration(MonoObject* self) { return Synced(self).GetDuration(); }
float ICall_VorelEngine_ParticleSystem_get_playbackSpeed(MonoObject* self) { return Synced(self).GetPlaybackSpeed(); }
void ICall_VorelEngine_ParticleSystem_set_playbackSpeed(MonoObject* self, float value) { Synced(self).SetPlaybackSpeed(value); }
int32_t ICall_VorelEngine_ParticleSystem_get_particleCount(MonoObject* self) { return Synced(self).GetParticleCount(); }

int32_t ICall_VorelEngine_ParticleSystem_get_safeCollisionEventSize(MonoObject* self)
{
    // The readable buffer, which the jobs never write: no wait.
    return ScriptingObjectToParticleSystemOrThrow(self)->GetSafeCollisionEventSize();
}

MonoBoolean ICall_VorelEngine_ParticleSystem_get_enableEmission(MonoObject* self) { return Synced(self).GetEnableEmission(); }
void ICall_VorelEngine_ParticleSystem_set_enableEmission(MonoObject* self, MonoBoolean value) { Synced(self).SetEnableEmission(value != 0); }
float ICall_VorelEngine_ParticleSystem_get_emissionRate(MonoObject* self) { return Synced(self).GetEmissionRate(); }
void ICall_VorelEngine_ParticleSystem_set_emissionRate(MonoObject* self, float value) { Synced(self).SetEmissionRate(value); }
float ICall_VorelEngine_ParticleSystem_get_startSpeed(MonoObject* self) { return Synced(self).GetStartSpeed(); }
void ICall_VorelEngine_ParticleSystem_set_startSpeed(MonoObject* self, float value) { Synced(self).SetStartSpeed(value); }
float ICall_VorelEngine_ParticleSystem_get_startSize(MonoObject* self) { return Synced(self).GetStartSize(); }
void ICall_VorelEngine_ParticleSystem_set_startSize(MonoObject* self, float value) { Synced(self).SetStartSize(value); }

void ICall_VorelEngine_ParticleSystem_INTERNAL_get_startColor(MonoObject* self, ColorRGBA* value)
{
    const ColorRGBA32 c = Synced(self).GetStartColor();
    *value = ColorRGBA{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

void ICall_VorelEngine_ParticleSystem_INTERNAL_set_startColor(MonoObject* self, ColorRGBA* value)
{
    Synced(self).SetStartColor(ToColorRGBA32(*value));
}

float ICall_VorelEngine_ParticleSystem_get_startRotation(MonoObject* self) { return Synced(self).GetStartRotation(); }
void ICall_VorelEngine_ParticleSystem_set_startRotation(MonoObject* self, float value) { Synced(self).SetStartRotation(value); }
float ICall_VorelEngine_ParticleSystem_get_startLifetime(MonoObject* self) { return Synced(self).GetStartLifetime(); }
void ICall_VorelEngine_ParticleSystem_set_startLifetime(MonoObject* self, float value) { Synced(self).SetStartLifetime(value); }
float ICall_VorelEngine_ParticleSystem_get_gravityModifier(MonoObject* self) { return Synced(self).GetGravityModifier(); }
void ICall_VorelEngine_ParticleSystem_set_gravityModifier(MonoObject* self, float value) { Synced(self).SetGravityModifier(value); }
int32_t ICall_VorelEngine_ParticleSystem_get_maxParticles(MonoObject* self) { return Synced(self).GetMaxParticles(); }
void ICall_VorelEngine_ParticleSystem_set_maxParticles(MonoObject* self, int32_t value) { Synced(self).SetMaxParticles(value); }
int32_t ICall_VorelEngine_ParticleSystem_get_simulationSpace(MonoObject* self) { return Synced(self).GetSimulationSpace(); }
void ICall_VorelEngine_ParticleSystem_set_simulationSpace(MonoObject* self, int32_t value) { Synced(self).SetSimulationSpace(value); }
uint32_t ICall_VorelEngine_ParticleSystem_get_randomSeed(MonoObject* self) { return Synced(self).GetRandomSeed(); }
void ICall_VorelEngine_ParticleSystem_set_randomSeed(MonoObject* self, uint32_t value) { Synced(self).SetRandomSeed(value); }

// ---- ParticleSystem: particles, events, control ----

MonoObject* ICall_VorelEngine_ParticleSystem_InstanceIDToCollider(int32_t instanceID)
{
    // The event's collider, as the collision step recorded it (0: none).
    return instanceID != 0 ? ObjectToManagedWrapper(InstanceIDToObjectOfClass<Collider>(instanceID)) : nullptr;
}

void ICall_VorelEngine_ParticleSystem_SetParticles(MonoObject* self, MonoArray* particles, int32_t size)
{
    ParticleSystem& system = Synced(self);
    const ScriptingArrayRange<ScriptingParticleSystemParticle> range = GetScriptingArrayRange<ScriptingParticleSystemParticle>(particles);
    const int length = int(std::min<size_t>(range.length, size_t(INT32_MAX)));
    const int n = size < 0 || size > length ? length : size;
    system.SetParticles(Records(range), n);
}

int32_t ICall_VorelEngine_ParticleSystem_GetParticles(MonoObject* self, MonoArray* particles)
{
    ParticleSystem& system = Synced(self);
    const ScriptingArrayRange<ScriptingParticleSystemParticle> range = GetScriptingArrayRange<ScriptingParticleSystemParticle>(particles);
    return system.GetParticles(Records(range), int(std::min<size_t>(range.length, size_t(INT32_MAX))));
}

int32_t ICall_VorelEngine_ParticleSystem_GetCollisionEvents(MonoObject* self, MonoObject* go, MonoArray* collisionEvents)
{
    ParticleSystem& system = *ScriptingObjectToParticleSystemOrThrow(self);
    GameObject* gameObject = ScriptingObjectToGameObject(go);
    const ScriptingArrayRange<ScriptingParticleCollisionEvent> range =
        GetScriptingArrayRange<ScriptingParticleCollisionEvent>(collisionEvents);
    return system.GetCollisionEvents(gameObject != nullptr ? gameObject->GetInstanceID() : 0,
                                     reinterpret_cast<ParticleCollisionEvent*>(range.elements),
                                     int(std::min<size_t>(range.length, size_t(INT32_MAX))));
}

void ICall_VorelEngine_ParticleSystem_Internal_Simulate(MonoObject* self, float t, MonoBoolean restart)
{
    Synced(self).Simulate(t, restart != 0);
}

void ICall_VorelEngine_ParticleSystem_Internal_Play(MonoObject* self) { Synced(self).Play(true); }
void ICall_VorelEngine_ParticleSystem_Internal_Stop(MonoObject* self) { Synced(self).Stop(); }
void ICall_VorelEngine_ParticleSystem_Internal_Pause(MonoObject* self) { Synced(self).Pause(); }
void ICall_VorelEngine_ParticleSystem_Internal_Clear(MonoObject* self) { Synced(self).Clear(true); }
MonoBoolean ICall_VorelEngine_ParticleSystem_Internal_IsAlive(MonoObject* self) { return Synced(self).IsAlive(); }
void ICall_VorelEngine_ParticleSystem_INTERNAL_CALL_Emit(MonoObject* self, int32_t count) { Synced(self).Emit(count); }

void ICall_VorelEngine_ParticleSystem_Internal_Emit(MonoObject* self, ScriptingParticleSystemParticle* particle)
{
    Synced(self).EmitParticle(*reinterpret_cast<ParticleSystemParticle*>(particle));
}

// ---- ParticleSystemRenderer ----

int32_t ICall_VorelEngine_ParticleSystemRenderer_get_renderMode(MonoObject* self) { return RendererSelf(self).GetRenderMode(); }
void ICall_VorelEngine_ParticleSystemRenderer_set_renderMode(MonoObject* self, int32_t value) { RendererSelf(self).SetRenderMode(value); }
float ICall_VorelEngine_ParticleSystemRenderer_get_lengthScale(MonoObject* self) { return RendererSelf(self).GetLengthScale(); }
void ICall_VorelEngine_ParticleSystemRenderer_set_lengthScale(MonoObject* self, float value) { RendererSelf(self).SetLengthScale(value); }
float ICall_VorelEngine_ParticleSystemRenderer_get_velocityScale(MonoObject* self) { return RendererSelf(self).GetVelocityScale(); }
void ICall_VorelEngine_ParticleSystemRenderer_set_velocityScale(MonoObject* self, float value) { RendererSelf(self).SetVelocityScale(value); }

float ICall_VorelEngine_ParticleSystemRenderer_get_cameraVelocityScale(MonoObject* self)
{
    return RendererSelf(self).GetCameraVelocityScale();
}

void ICall_VorelEngine_ParticleSystemRenderer_set_cameraVelocityScale(MonoObject* self, float value)
{
    RendererSelf(self).SetCameraVelocityScale(value);
}

float ICall_VorelEngine_ParticleSystemRenderer_get_maxParticleSize(MonoObject* self) { return RendererSelf(self).GetMaxParticleSize(); }
void ICall_VorelEngine_ParticleSystemRenderer_set_maxParticleSize(MonoObject* self, float value) { RendererSelf(self).SetMaxParticleSize(value); }

MonoObject* ICall_VorelEngine_ParticleSystemRenderer_get_mesh(MonoObject* self)
{
    return ObjectToManagedWrapper(RendererSelf(self).GetMesh(0).Get());
}

void ICall_VorelEngine_ParticleSystemRenderer_set_mesh(MonoObject* self, MonoObject* value)
{
    ParticleSystemRenderer& renderer = RendererSelf(self);
    renderer.SetMeshReference(0, PPtr<Mesh>(ScriptingObjectToMesh(value)));
    renderer.SetMesh();
}
