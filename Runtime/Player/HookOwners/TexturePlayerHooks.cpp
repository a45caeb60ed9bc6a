#include "Runtime/Player/HookOwners/TexturePlayerHooks.h"

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

void RegisterTexturePlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.RenderBufferManagerStaticInitialize = &RenderBufferManagerStaticInitialize;
    hooks.RenderBufferManagerStaticCleanup = &RenderBufferManagerStaticCleanup;
    hooks.RenderBufferManagerGarbageCollect = &RenderBufferManagerGarbageCollect;
    hooks.RenderBufferManagerReleaseAll = &RenderBufferManagerReleaseAll;
    hooks.TextureSetAnisoLimit = &Texture::SetAnisoLimit;
    hooks.TextureSetMasterTextureLimit = &Texture::SetMasterTextureLimit;
    hooks.Texture2DProcessPendingUploads = &Texture2D::ProcessPendingUploads;
}
