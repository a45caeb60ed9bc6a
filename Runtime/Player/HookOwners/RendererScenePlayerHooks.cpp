#include "Runtime/Player/HookOwners/RendererScenePlayerHooks.h"

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/RendererScene.h"

namespace RendererScenePlayerHooksDetail
{
void BeginFrame()
{
    GetRendererScene().NotifyInvisible();
}

void EndFrame()
{
    GetRendererScene().EndFrame();
}
} // namespace RendererScenePlayerHooksDetail

void RegisterRendererScenePlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.RendererSceneBeginFrame = &RendererScenePlayerHooksDetail::BeginFrame;
    hooks.RendererSceneEndFrame = &RendererScenePlayerHooksDetail::EndFrame;
}
