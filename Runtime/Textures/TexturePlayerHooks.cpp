#include "Runtime/Textures/TexturePlayerHooks.h"

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Textures/RenderBufferManager.h"

void RegisterTexturePlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.RenderBufferManagerStaticInitialize = &RenderBufferManagerStaticInitialize;
    hooks.RenderBufferManagerStaticCleanup = &RenderBufferManagerStaticCleanup;
    hooks.RenderBufferManagerGarbageCollect = &RenderBufferManagerGarbageCollect;
    hooks.RenderBufferManagerReleaseAll = &RenderBufferManagerReleaseAll;
}
