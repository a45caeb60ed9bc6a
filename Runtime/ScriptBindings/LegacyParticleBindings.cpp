// Script calls of the legacy particle emitter, animator and renderer. Each resolves its component
// first (a null or destroyed one raises the null-reference error). The emitter's size, energy,
// emission and random angular velocity setters store at least 0; particles cross as 60-byte
// records with angles in degrees and colours as floats.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Runtime/Particles/ParticleEmitter.h"
#include "Runtime/Particles/ParticleRenderer.h"
#include "Runtime/Textures/ImagePixel.h"

#include "ICallPrototypes.gen.h"

#include <algorithm>
#include <cstddef>

static_assert(sizeof(ScriptingLegacyParticle) == sizeof(ParticleScriptRecord) &&
                  offsetof(ScriptingLegacyParticle, m_Velocity) == offsetof(ParticleScriptRecord, velocity) &&
                  offsetof(ScriptingLegacyParticle, m_Size) == offsetof(ParticleScriptRecord, size) &&
                  offsetof(ScriptingLegacyParticle, m_Rotation) == offsetof(ParticleScriptRecord, rotation) &&
                  offsetof(ScriptingLegacyParticle, m_AngularVelocity) == offsetof(ParticleScriptRecord, angularVelocity) &&
                  offsetof(ScriptingLegacyParticle, m_Energy) == offsetof(ParticleScriptRecord, energy) &&
                  offsetof(ScriptingLegacyParticle, m_StartEnergy) == offsetof(ParticleScriptRecord, startEnergy) &&
                  offsetof(ScriptingLegacyParticle, m_Color) == offsetof(ParticleScriptRecord, color),
              "the script particle has the layout of ParticleScriptRecord");

namespace LegacyParticleBindingsDetail
{
ParticleEmitter& Emitter(MonoObject* self) { return *ScriptingObjectToParticleEmitterOrThrow(self); }
ParticleAnimator& Animator(MonoObject* self) { return *ScriptingObjectToParticleAnimatorOrThrow(self); }
ParticleRenderer& LegacyRenderer(MonoObject* self) { return *ScriptingObjectToParticleRendererOrThrow(self); }
float AtLeastZero(float value) { return value > 0.0f ? value : 0.0f; }
} // namespace LegacyParticleBindingsDetail

using namespace LegacyParticleBindingsDetail;

// ---- ParticleEmitter ----

MonoBoolean ICall_VorelEngine_ParticleEmitter_get_emit(MonoObject* self) { return Emitter(self).GetEmit(); }
void ICall_VorelEngine_ParticleEmitter_set_emit(MonoObject* self, MonoBoolean value) { Emitter(self).SetEmit(value != 0); }
float ICall_VorelEngine_ParticleEmitter_get_minSize(MonoObject* self) { return Emitter(self).minSize; }
void ICall_VorelEngine_ParticleEmitter_set_minSize(MonoObject* self, float value) { Emitter(self).minSize = AtLeastZero(value); }
float ICall_VorelEngine_ParticleEmitter_get_maxSize(MonoObject* self) { return Emitter(self).maxSize; }
void ICall_VorelEngine_ParticleEmitter_set_maxSize(MonoObject* self, float value) { Emitter(self).maxSize = AtLeastZero(value); }
float ICall_VorelEngine_ParticleEmitter_get_minEnergy(MonoObject* self) { return Emitter(self).minEnergy; }
void ICall_VorelEngine_ParticleEmitter_set_minEnergy(MonoObject* self, float value) { Emitter(self).minEnergy = AtLeastZero(value); }
float ICall_VorelEngine_ParticleEmitter_get_maxEnergy(MonoObject* self) { return Emitter(self).maxEnergy; }
void ICall_VorelEngine_ParticleEmitter_set_maxEnergy(MonoObject* self, float value) { Emitter(self).maxEnergy = AtLeastZero(value); }
float ICall_VorelEngine_ParticleEmitter_get_minEmission(MonoObject* self) { return Emitter(self).minEmission; }
void ICall_VorelEngine_ParticleEmitter_set_minEmission(MonoObject* self, float value) { Emitter(self).minEmission = AtLeastZero(value); }
float ICall_VorelEngine_ParticleEmitter_get_maxEmission(MonoObject* self) { return Emitter(self).maxEmission; }
void ICall_VorelEngine_ParticleEmitter_set_maxEmission(MonoObject* self, float value) { Emitter(self).maxEmission = AtLeastZero(value); }
float ICall_VorelEngine_ParticleEmitter_get_emitterVelocityScale(MonoObject* self) { return Emitter(self).emitterVelocityScale; }
void ICall_VorelEngine_ParticleEmitter_set_emitterVelocityScale(MonoObject* self, float value) { Emitter(self).emitterVelocityScale = value; }
void ICall_VorelEngine_ParticleEmitter_INTERNAL_get_worldVelocity(MonoObject* self, Vector3f* value) { *value = Emitter(self).worldVelocity; }
void ICall_VorelEngine_ParticleEmitter_INTERNAL_set_worldVelocity(MonoObject* self, Vector3f* value) { Emitter(self).worldVelocity = *value; }
void ICall_VorelEngine_ParticleEmitter_INTERNAL_get_localVelocity(MonoObject* self, Vector3f* value) { *value = Emitter(self).localVelocity; }
void ICall_VorelEngine_ParticleEmitter_INTERNAL_set_localVelocity(MonoObject* self, Vector3f* value) { Emitter(self).localVelocity = *value; }
void ICall_VorelEngine_ParticleEmitter_INTERNAL_get_rndVelocity(MonoObject* self, Vector3f* value) { *value = Emitter(self).rndVelocity; }
void ICall_VorelEngine_ParticleEmitter_INTERNAL_set_rndVelocity(MonoObject* self, Vector3f* value) { Emitter(self).rndVelocity = *value; }
MonoBoolean ICall_VorelEngine_ParticleEmitter_get_useWorldSpace(MonoObject* self) { return Emitter(self).useWorldSpace; }
void ICall_VorelEngine_ParticleEmitter_set_useWorldSpace(MonoObject* self, MonoBoolean value) { Emitter(self).useWorldSpace = value != 0; }
MonoBoolean ICall_VorelEngine_ParticleEmitter_get_rndRotation(MonoObject* self) { return Emitter(self).rndRotation; }
void ICall_VorelEngine_ParticleEmitter_set_rndRotation(MonoObject* self, MonoBoolean value) { Emitter(self).rndRotation = value != 0; }
float ICall_VorelEngine_ParticleEmitter_get_angularVelocity(MonoObject* self) { return Emitter(self).angularVelocity; }
void ICall_VorelEngine_ParticleEmitter_set_angularVelocity(MonoObject* self, float value) { Emitter(self).angularVelocity = value; }
float ICall_VorelEngine_ParticleEmitter_get_rndAngularVelocity(MonoObject* self) { return Emitter(self).rndAngularVelocity; }
void ICall_VorelEngine_ParticleEmitter_set_rndAngularVelocity(MonoObject* self, float value) { Emitter(self).rndAngularVelocity = AtLeastZero(value); }
MonoBoolean ICall_VorelEngine_ParticleEmitter_get_enabled(MonoObject* self) { return Emitter(self).GetEnabled(); }
void ICall_VorelEngine_ParticleEmitter_set_enabled(MonoObject* self, MonoBoolean value) { Emitter(self).SetEnabled(value != 0); }

MonoArray* ICall_VorelEngine_ParticleEmitter_get_particles(MonoObject* self)
{
    const ParticleEmitter& emitter = Emitter(self);
    const int count = emitter.GetParticleCount();
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonParticle), size_t(count));
    if (count > 0)
        emitter.GetParticles(reinterpret_cast<ParticleScriptRecord*>(GetScriptingArrayElementAddress(array, 0, sizeof(ParticleScriptRecord))),
                             0, count);
    return array;
}

void ICall_VorelEngine_ParticleEmitter_set_particles(MonoObject* self, MonoArray* value)
{
    ParticleEmitter& emitter = Emitter(self);
    const ScriptingArrayRange<ScriptingLegacyParticle> range = GetScriptingArrayRange<ScriptingLegacyParticle>(value);
    emitter.SetParticles(reinterpret_cast<const ParticleScriptRecord*>(range.elements),
                         int(std::min<size_t>(range.length, size_t(INT32_MAX))));
}

int32_t ICall_VorelEngine_ParticleEmitter_get_particleCount(MonoObject* self) { return Emitter(self).GetParticleCount(); }
void ICall_VorelEngine_ParticleEmitter_INTERNAL_CALL_ClearParticles(MonoObject* self) { Emitter(self).ClearParticles(); }

void ICall_VorelEngine_ParticleEmitter_Emit2(MonoObject* self, int32_t count)
{
    ParticleEmitter& emitter = Emitter(self);
    emitter.ResetEmitterPosition();
    // A negative count emits nothing.
    emitter.EmitParticles(count > 0 ? unsigned(count) : 0u, 0.0f);
}

void ICall_VorelEngine_ParticleEmitter_Emit3(MonoObject* self, ScriptingEmitParticleArguments* args)
{
    Emitter(self).Emit3(args->pos, args->velocity, args->size, args->energy, ToColorRGBA32(args->color), args->rotation,
                        args->angularVelocity);
}

void ICall_VorelEngine_ParticleEmitter_Simulate(MonoObject* self, float deltaTime) { Emitter(self).UpdateParticles(deltaTime); }

// ---- ParticleAnimator ----

MonoBoolean ICall_VorelEngine_ParticleAnimator_get_doesAnimateColor(MonoObject* self) { return Animator(self).doesAnimateColor; }
void ICall_VorelEngine_ParticleAnimator_set_doesAnimateColor(MonoObject* self, MonoBoolean value) { Animator(self).doesAnimateColor = value != 0; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_get_worldRotationAxis(MonoObject* self, Vector3f* value) { *value = Animator(self).worldRotationAxis; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_set_worldRotationAxis(MonoObject* self, Vector3f* value) { Animator(self).worldRotationAxis = *value; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_get_localRotationAxis(MonoObject* self, Vector3f* value) { *value = Animator(self).localRotationAxis; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_set_localRotationAxis(MonoObject* self, Vector3f* value) { Animator(self).localRotationAxis = *value; }
float ICall_VorelEngine_ParticleAnimator_get_sizeGrow(MonoObject* self) { return Animator(self).sizeGrow; }
void ICall_VorelEngine_ParticleAnimator_set_sizeGrow(MonoObject* self, float value) { Animator(self).sizeGrow = value; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_get_rndForce(MonoObject* self, Vector3f* value) { *value = Animator(self).rndForce; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_set_rndForce(MonoObject* self, Vector3f* value) { Animator(self).rndForce = *value; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_get_force(MonoObject* self, Vector3f* value) { *value = Animator(self).force; }
void ICall_VorelEngine_ParticleAnimator_INTERNAL_set_force(MonoObject* self, Vector3f* value) { Animator(self).force = *value; }
float ICall_VorelEngine_ParticleAnimator_get_damping(MonoObject* self) { return Animator(self).damping; }
void ICall_VorelEngine_ParticleAnimator_set_damping(MonoObject* self, float value) { Animator(self).damping = value; }
MonoBoolean ICall_VorelEngine_ParticleAnimator_get_autodestruct(MonoObject* self) { return Animator(self).GetAutodestruct(); }
void ICall_VorelEngine_ParticleAnimator_set_autodestruct(MonoObject* self, MonoBoolean value) { Animator(self).SetAutodestruct(value != 0); }

MonoArray* ICall_VorelEngine_ParticleAnimator_get_colorAnimation(MonoObject* self)
{
    const ParticleAnimator& animator = Animator(self);
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonColor), ParticleAnimator::kColorKeys);
    animator.GetColorAnimation(reinterpret_cast<ColorRGBA*>(GetScriptingArrayElementAddress(array, 0, sizeof(ColorRGBA))));
    return array;
}

void ICall_VorelEngine_ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* value)
{
    ParticleAnimator& animator = Animator(self);
    CheckArgNotNullOrRaise(value);
    if (GetScriptingArrayLength(value) != size_t(ParticleAnimator::kColorKeys))
        RaiseEngineException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    animator.SetColorAnimation(reinterpret_cast<const ColorRGBA*>(GetScriptingArrayElementAddress(value, 0, sizeof(ColorRGBA))));
}

// ---- ParticleRenderer ----

int32_t ICall_VorelEngine_ParticleRenderer_get_particleRenderMode(MonoObject* self) { return LegacyRenderer(self).GetRenderMode(); }
void ICall_VorelEngine_ParticleRenderer_set_particleRenderMode(MonoObject* self, int32_t value) { LegacyRenderer(self).SetRenderMode(value); }
float ICall_VorelEngine_ParticleRenderer_get_lengthScale(MonoObject* self) { return LegacyRenderer(self).GetLengthScale(); }
void ICall_VorelEngine_ParticleRenderer_set_lengthScale(MonoObject* self, float value) { LegacyRenderer(self).SetLengthScale(value); }
float ICall_VorelEngine_ParticleRenderer_get_velocityScale(MonoObject* self) { return LegacyRenderer(self).GetVelocityScale(); }
void ICall_VorelEngine_ParticleRenderer_set_velocityScale(MonoObject* self, float value) { LegacyRenderer(self).SetVelocityScale(value); }
float ICall_VorelEngine_ParticleRenderer_get_cameraVelocityScale(MonoObject* self) { return LegacyRenderer(self).GetCameraVelocityScale(); }
void ICall_VorelEngine_ParticleRenderer_set_cameraVelocityScale(MonoObject* self, float value) { LegacyRenderer(self).SetCameraVelocityScale(value); }
float ICall_VorelEngine_ParticleRenderer_get_maxParticleSize(MonoObject* self) { return LegacyRenderer(self).GetMaxParticleSize(); }
void ICall_VorelEngine_ParticleRenderer_set_maxParticleSize(MonoObject* self, float value) { LegacyRenderer(self).SetMaxParticleSize(value); }
int32_t ICall_VorelEngine_ParticleRenderer_get_uvAnimationXTile(MonoObject* self) { return LegacyRenderer(self).GetUvAnimationXTile(); }
void ICall_VorelEngine_ParticleRenderer_set_uvAnimationXTile(MonoObject* self, int32_t value) { LegacyRenderer(self).SetUvAnimationXTile(value); }
int32_t ICall_VorelEngine_ParticleRenderer_get_uvAnimationYTile(MonoObject* self) { return LegacyRenderer(self).GetUvAnimationYTile(); }
void ICall_VorelEngine_ParticleRenderer_set_uvAnimationYTile(MonoObject* self, int32_t value) { LegacyRenderer(self).SetUvAnimationYTile(value); }
float ICall_VorelEngine_ParticleRenderer_get_uvAnimationCycles(MonoObject* self) { return LegacyRenderer(self).GetUvAnimationCycles(); }
void ICall_VorelEngine_ParticleRenderer_set_uvAnimationCycles(MonoObject* self, float value) { LegacyRenderer(self).SetUvAnimationCycles(value); }

MonoArray* ICall_VorelEngine_ParticleRenderer_get_uvTiles(MonoObject* self)
{
    const ParticleRenderer& renderer = LegacyRenderer(self);
    const size_t count = size_t(renderer.GetUvTileCount());
    MonoArray* array = NewScriptingArray(GetCommonScriptingClass(kCommonRect), count);
    if (count > 0)
        std::copy(renderer.GetUvTiles(), renderer.GetUvTiles() + count,
                  reinterpret_cast<Rectf*>(GetScriptingArrayElementAddress(array, 0, sizeof(Rectf))));
    return array;
}

void ICall_VorelEngine_ParticleRenderer_set_uvTiles(MonoObject* self, MonoArray* value)
{
    ParticleRenderer& renderer = LegacyRenderer(self);
    CheckArgNotNullOrRaise(value);
    const ScriptingArrayRange<ScriptingRect> range = GetScriptingArrayRange<ScriptingRect>(value);
    renderer.SetUvTiles(reinterpret_cast<const Rectf*>(range.elements), int(std::min<size_t>(range.length, size_t(INT32_MAX))));
}
