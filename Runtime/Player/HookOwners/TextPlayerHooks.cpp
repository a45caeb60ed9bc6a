#include "Runtime/Player/HookOwners/TextPlayerHooks.h"

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Text/TextMeshGenerator.h"

void RegisterTextPlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.TextMeshGeneratorCollectUnused = &TextMeshGenerator::CollectUnused;
    hooks.TextMeshGeneratorFlush = &TextMeshGenerator::Flush;
}
