#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/ModuleHooks.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"

void RegisterTerrainClasses()
{
#define VOREL_REGISTER_TERRAIN_CLASS(name)                                                              \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_REGISTER_TERRAIN_CLASS(TerrainData)
    // The tree component needs its base registered first.
    VOREL_REGISTER_TERRAIN_CLASS(Component)
    VOREL_REGISTER_TERRAIN_CLASS(Tree)
#undef VOREL_REGISTER_TERRAIN_CLASS
}

void RegisterTerrainModule()
{
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterTerrainClasses, nullptr});
}
