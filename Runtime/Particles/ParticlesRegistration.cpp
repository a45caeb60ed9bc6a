#include "Runtime/Particles/ParticlesRegistration.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/MeshParticleEmitter.h"
#include "Runtime/Particles/ParticleAnimator.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/WorldParticleCollider.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Particles/ParticleRenderer.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#endif

namespace
{
template<class T>
void RegisterOnce()
{
    if (!HasClassImplementation(T::kClassID))
        RegisterClassImplementation(T::GetClassImplementation());
}

void RegisterImplementations()
{
    RegisterOnce<ParticleSystem>();
    // The legacy particles: the abstract emitter base before its two kinds.
    RegisterOnce<ParticleEmitter>();
    RegisterOnce<EllipsoidParticleEmitter>();
    RegisterOnce<MeshParticleEmitter>();
    RegisterOnce<ParticleAnimator>();
    RegisterOnce<WorldParticleCollider>();
}
} // namespace

void RegisterParticleSystemClasses()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&RegisterImplementations);
    // The gravity modifier falls by the physics module's gravity (none without physics).
    SetParticleGravityQuery(&PhysicsModuleParticleGravity);
#if VOREL_WITH_SCRIPTING_RUNTIME
    RegisterParticleSystemRendererClass();
    RegisterParticleRendererClass();
    SetMeshFilterParticleEmitterHandOver(&HandMeshToParticleEmitter);
#endif
}

void RegisterParticlePlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.ParticleSystemBeginUpdateAll = &ParticleSystem::BeginUpdateAll;
    hooks.ParticleSystemEndUpdateAll = &ParticleSystem::EndUpdateAll;
    hooks.ParticleSystemSyncJobs = &ParticleSystem::SyncJobs;
    hooks.ParticleEmitterUpdateAllEmitters = &ParticleEmitter::UpdateAllEmitters;
}
