#include "Runtime/Player/HookOwners/RendererPlayerHooks.h"

#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Renderers/DrawBatcher.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"

namespace RendererPlayerHooksDetail
{
// 255 (no lightmap) for an object that is not a renderer, as the empty row answers.
int GetLightmapIndex(Object* object)
{
    if (!object || !object->IsDerivedFromClassID(ClassID::Renderer))
        return 255;
    const int index = static_cast<Renderer*>(static_cast<Component*>(object))->GetLightmapIndex();
    return index < 0 ? 255 : index;
}

void SetLightmapIndex(Object* object, int index)
{
    if (object && object->IsDerivedFromClassID(ClassID::Renderer))
        static_cast<Renderer*>(static_cast<Component*>(object))->SetLightmapIndex(index);
}
// The scene handle of a loaded renderer (nothing is loaded), for the occlusion data's static part.
int ResolveSceneRenderer(int instanceID)
{
    Object* object = InstanceIDToObjectNoLock(instanceID);
    if (!object || !object->IsDerivedFromClassID(ClassID::Renderer))
        return -1;
    return static_cast<Renderer*>(static_cast<Component*>(object))->GetSceneHandle();
}

// Scene nodes that want "OnWillRenderObject" always belong to renderer components.
void SendWillRenderObject(BaseRenderer* renderer)
{
    MessageData data;
    static_cast<Renderer*>(renderer)->SendMessage(Messages::OnWillRenderObject, data);
}

bool DynamicBatchingEnabled()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->enableDynamicBatching;
}
// The frame pass of the skinned renderers.
void UpdateAllSkinnedMeshesForFrame()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
}

bool GPUSkinningEnabled()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings && settings->gpuSkinning;
}

int QualityBlendWeights()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings ? settings->GetCurrent().blendWeights : 0;
}
} // namespace RendererPlayerHooksDetail

void RegisterRendererPlayerHooks()
{
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    hooks.RendererGetLightmapIndex = &RendererPlayerHooksDetail::GetLightmapIndex;
    hooks.RendererSetLightmapIndex = &RendererPlayerHooksDetail::SetLightmapIndex;
    // The draw batcher merges small meshes only when the build allows it.
    SetDynamicBatchingQuery(&RendererPlayerHooksDetail::DynamicBatchingEnabled);
    SetSendWillRenderObjectHook(&RendererPlayerHooksDetail::SendWillRenderObject);
    // The occlusion data's objects name renderers and its gates name occlusion portals.
    RendererScene::SetOcclusionHooks(&RendererPlayerHooksDetail::ResolveSceneRenderer, &AttachOcclusionPortalToGate);
    hooks.UpdateAllSkinnedMeshes = &RendererPlayerHooksDetail::UpdateAllSkinnedMeshesForFrame;
    SetSkinnedMeshSettingsQueries(&RendererPlayerHooksDetail::GPUSkinningEnabled,
                                  &RendererPlayerHooksDetail::QualityBlendWeights);
}
