#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/ModuleHooks.h"
#include "Runtime/Terrain/TerrainData.h"

void RegisterTerrainClasses()
{
#define VOREL_REGISTER_TERRAIN_CLASS(name)                                                              \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_REGISTER_TERRAIN_CLASS(TerrainData)
#undef VOREL_REGISTER_TERRAIN_CLASS
}

void RegisterTerrainModule()
{
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterTerrainClasses, nullptr});
}
