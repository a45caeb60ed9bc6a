#include "Runtime/Particles/ParticlesRegistration.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Particles/ParticleSystemRenderer.h"
#endif

namespace
{
void RegisterImplementations()
{
    if (!HasClassImplementation(ParticleSystem::kClassID))
        RegisterClassImplementation(ParticleSystem::GetClassImplementation());
}
} // namespace

void RegisterParticleSystemClasses()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&RegisterImplementations);
#if VOREL_WITH_SCRIPTING_RUNTIME
    RegisterParticleSystemRendererClass();
#endif
}

void RegisterParticlePlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.ParticleSystemBeginUpdateAll = &ParticleSystem::BeginUpdateAll;
    hooks.ParticleSystemEndUpdateAll = &ParticleSystem::EndUpdateAll;
    hooks.ParticleSystemSyncJobs = &ParticleSystem::SyncJobs;
}
