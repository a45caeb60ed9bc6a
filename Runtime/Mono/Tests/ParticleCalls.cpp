// Bodies of VorelTests.ParticleCalls: a particle frame driven by the tests and probes of the
// particle system's state, and a legacy particle effect made natively (its emitter has no script class).

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"

#include "ICallPrototypes.gen.h"

namespace ParticleCallsDetail
{
const ParticleFrameSource kFrame = {
    [] { return 0.02f; },
    [] { return 0.02f; },
    [] { return 0.0; },
    [] { return 0; },
    nullptr,  // the time since level load: the current time
};
} // namespace ParticleCallsDetail

void ICall_VorelTests_ParticleCalls_BeginFrame()
{
    SetParticleFrameSource(&ParticleCallsDetail::kFrame);
    ParticleSystem::BeginUpdateAll();
}

void ICall_VorelTests_ParticleCalls_EndFrame()
{
    ParticleSystem::EndUpdateAll();
    SetParticleFrameSource(nullptr);
}

MonoBoolean ICall_VorelTests_ParticleCalls_JobsInFlight() { return ParticleSystem::JobsInFlight(); }

MonoBoolean ICall_VorelTests_ParticleCalls_ClosedFormSpoiled(MonoObject* system)
{
    return ScriptingObjectToParticleSystemOrThrow(system)->state.closedFormSpoiled;
}

MonoObject* ICall_VorelTests_ParticleCalls_MakeLegacyEffect()
{
    GameObject* go = CreateGameObjectWithComponents(
        "Legacy", {"Transform", "EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    return ObjectToManagedWrapper(go);
}
