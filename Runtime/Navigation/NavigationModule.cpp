#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/ModuleHooks.h"

void RegisterNavigationClasses()
{
#define VOREL_REGISTER_NAVIGATION_CLASS(name)                                                           \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_REGISTER_NAVIGATION_CLASS(NavMeshLayers)
    VOREL_REGISTER_NAVIGATION_CLASS(NavMesh)
    VOREL_REGISTER_NAVIGATION_CLASS(NavMeshAgent)
    VOREL_REGISTER_NAVIGATION_CLASS(NavMeshSettings)
    VOREL_REGISTER_NAVIGATION_CLASS(OffMeshLink)
    VOREL_REGISTER_NAVIGATION_CLASS(NavMeshObstacle)
#undef VOREL_REGISTER_NAVIGATION_CLASS
}

void RegisterNavigationModule()
{
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterNavigationClasses, nullptr});
}
