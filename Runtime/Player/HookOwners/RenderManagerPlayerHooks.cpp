#include "Runtime/Player/HookOwners/RenderManagerPlayerHooks.h"

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Rendering/RenderManager.h"
#if VOREL_WITH_SCRIPTING_RUNTIME
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/Renderer.h"
#endif

namespace RenderManagerPlayerHooksDetail
{
#if VOREL_WITH_SCRIPTING_RUNTIME
void AddOnRenderObject(BehaviourListNode& node)
{
    GetRenderManager().AddOnRenderObject(node);
}

// Only script behaviours link into the list.
void CallOnRenderObject(Behaviour& behaviour)
{
    static_cast<MonoBehaviour&>(behaviour).CallOnRenderObject();
}
#endif
} // namespace RenderManagerPlayerHooksDetail

void PrepareRenderersForFrame()
{
    PlayerHook::ParticleSystemSyncJobs();
#if VOREL_WITH_SCRIPTING_RUNTIME
    UpdateAllPendingRenderers();
#endif
}

void RenderManagerRenderOffscreenCameras()
{
    GetRenderManager().RenderOffscreenCameras();
}

void RenderManagerRenderCameras()
{
    GetRenderManager().RenderCameras();
}

void LODGroupManagerSetLODBias(float bias)
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    if (LODGroupManager* manager = GetLODGroupManager())
        manager->SetLODBias(bias);
#else
    (void)bias;
#endif
}

void LODGroupManagerSetMaximumLOD(int level)
{
#if VOREL_WITH_SCRIPTING_RUNTIME
    if (LODGroupManager* manager = GetLODGroupManager())
        manager->SetMaximumLOD(level);
#else
    (void)level;
#endif
}

void RegisterRenderManagerPlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.PrepareRenderersForFrame = &PrepareRenderersForFrame;
    hooks.RenderManagerPrepareCameras = &RenderManagerRenderOffscreenCameras;
    hooks.RenderManagerRenderCameras = &RenderManagerRenderCameras;
#if VOREL_WITH_SCRIPTING_RUNTIME
    hooks.LODGroupManagerSetLODBias = &LODGroupManagerSetLODBias;
    hooks.LODGroupManagerSetMaximumLOD = &LODGroupManagerSetMaximumLOD;
    GetScriptingNeighbourHooks().RenderManagerAddOnRenderObject = &RenderManagerPlayerHooksDetail::AddOnRenderObject;
    SetRenderObjectCallback(&RenderManagerPlayerHooksDetail::CallOnRenderObject);
#endif
}
