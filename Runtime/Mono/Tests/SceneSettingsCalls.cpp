// Test calls of the render-settings, occlusion, level-of-detail, gradient and text-mesh tests
// (declarations in ScriptAPI/Tests/SceneSettingsCalls.cs).

#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Text/TextMesh.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <vector>

namespace SceneSettingsCallsDetail
{
Object* g_MadeRenderSettings = nullptr;
Object* g_MadeHaloManager = nullptr;

Object* InstallManager(int slot, int classID)
{
    if (GetManagerFromContext(slot))
        return nullptr;
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    manager->Reset();
    SetManagerPtrInContext(slot, manager);
    manager->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return manager;
}

void RemoveManager(int slot, Object*& made)
{
    if (!made)
        return;
    if (GetManagerFromContext(slot) == made)
        SetManagerPtrInContext(slot, nullptr);
    DeleteObjectLocked(made);
    made = nullptr;
}

struct OcclusionData
{
    OcclusionTome* tome = nullptr;
    int portal = 0;
    RendererSceneOcclusionSource source;
};
OcclusionData g_Occlusion;

// The group's record, false when it has none.
bool RecordOf(const LODGroup& group, LODGroupData& outRecord)
{
    const LODGroupManager* manager = GetLODGroupManager();
    const int index = group.GetLODGroupIndex();
    if (!manager || index <= 0 || index >= manager->GetGroupCount())
        return false;
    outRecord = manager->GetRecord(index);
    return true;
}
} // namespace SceneSettingsCallsDetail

using namespace SceneSettingsCallsDetail;

void ICall_VorelTests_SceneSettingsCalls_InstallSceneManagers()
{
    if (!g_MadeRenderSettings)
        g_MadeRenderSettings = InstallManager(ManagerSlot::RenderSettings, ClassID::RenderSettings);
    if (!g_MadeHaloManager)
        g_MadeHaloManager = InstallManager(ManagerSlot::HaloManager, ClassID::HaloManager);
}

void ICall_VorelTests_SceneSettingsCalls_RemoveSceneManagers()
{
    RemoveManager(ManagerSlot::RenderSettings, g_MadeRenderSettings);
    RemoveManager(ManagerSlot::HaloManager, g_MadeHaloManager);
}

Vector4f ICall_VorelTests_SceneSettingsCalls_DeviceBuiltinVector(MonoString* name)
{
    int index = -1;
    if (!IsBuiltinVectorParam(ICallString(name).c_str(), index) || index < 0)
        return Vector4f(-1, -1, -1, -1);
    return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(index);
}

int32_t ICall_VorelTests_SceneSettingsCalls_CurrentFogMode() { return GetRenderSettingsFogMode(); }

Vector4f ICall_VorelTests_SceneSettingsCalls_DeviceAmbient()
{
    return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(kShaderVecLightModelAmbient);
}

MonoObject* ICall_VorelTests_SceneSettingsCalls_MakeFlare()
{
    Object* flare = Object::Produce(ClassID::Flare, 0, kMemBaseObject, kCreateObjectDefault);
    flare->Reset();
    flare->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return ObjectToManagedWrapper(flare);
}

MonoBoolean ICall_VorelTests_SceneSettingsCalls_LightFlareEntry(MonoObject* light, float* brightness, float* fadeSpeed)
{
    const int handle = ScriptingObjectToLightOrThrow(light)->GetFlareHandle();
    const std::vector<FlareEntry>& entries = GetFlareManager().GetEntries();
    if (handle < 0 || size_t(handle) >= entries.size() || !entries[size_t(handle)].used)
        return 0;
    *brightness = entries[size_t(handle)].brightness;
    *fadeSpeed = entries[size_t(handle)].fadeSpeed;
    return 1;
}

void ICall_VorelTests_SceneSettingsCalls_SetLightDrawHalo(MonoObject* light, MonoBoolean draw)
{
    ScriptingObjectToLightOrThrow(light)->SetDrawHalo(draw != 0);
}

float ICall_VorelTests_SceneSettingsCalls_LightHaloSize(MonoObject* light)
{
    const int handle = ScriptingObjectToLightOrThrow(light)->GetHaloHandle();
    if (const HaloManager* manager = GetHaloManager())
        for (const HaloRecord& record : manager->GetHalos())
            if (handle != 0 && record.handle == handle)
                return record.size;
    return -1.0f;
}

int32_t ICall_VorelTests_SceneSettingsCalls_LODGroupIndex(MonoObject* group)
{
    return ScriptingObjectToOrThrow<LODGroup>(group)->GetLODGroupIndex();
}

int32_t ICall_VorelTests_SceneSettingsCalls_LODForcedMask(MonoObject* group)
{
    LODGroupData record;
    return RecordOf(*ScriptingObjectToOrThrow<LODGroup>(group), record) ? int32_t(record.forceLODMask) : -1;
}

int32_t ICall_VorelTests_SceneSettingsCalls_LODManagerRecordCount()
{
    const LODGroupManager* manager = GetLODGroupManager();
    return manager ? manager->GetGroupCount() : 0;
}

float ICall_VorelTests_SceneSettingsCalls_LODHeight(MonoObject* group, int32_t level)
{
    const LODGroup::LODArray& lods = ScriptingObjectToOrThrow<LODGroup>(group)->GetLODs();
    return level >= 0 && size_t(level) < lods.size() ? lods[size_t(level)].screenRelativeHeight : -1.0f;
}

MonoArray* ICall_VorelTests_SceneSettingsCalls_LODRendererIDs(MonoObject* group, int32_t level)
{
    const LODGroup::LODArray& lods = ScriptingObjectToOrThrow<LODGroup>(group)->GetLODs();
    const size_t count = level >= 0 && size_t(level) < lods.size() ? lods[size_t(level)].renderers.size() : 0;
    MonoArray* ids = NewScriptingArray(mono_get_int32_class(), count);
    for (size_t i = 0; i < count; ++i)
        mono_array_set(ids, int32_t, i, lods[size_t(level)].renderers[i].renderer.GetInstanceID());
    return ids;
}

int32_t ICall_VorelTests_SceneSettingsCalls_AttachPortalGate(MonoObject* portal)
{
    ICall_VorelTests_SceneSettingsCalls_DropOcclusionData();
    OcclusionPortal* target = ScriptingObjectToOcclusionPortalOrThrow(portal);
    // No objects, one gate whose user index 0 names the first (only) portal.
    const std::vector<uint8_t> bytes =
        BuildOcclusionTome({}, {{0, OcclusionBox{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}}}, {});
    OcclusionLoadStatus status = kOcclusionLoadOK;
    g_Occlusion.tome = LoadOcclusionTome(bytes.data(), bytes.size(), &status);
    if (!g_Occlusion.tome)
        return -2;
    g_Occlusion.portal = target->GetInstanceID();
    g_Occlusion.source.tome = g_Occlusion.tome;
    g_Occlusion.source.pvsPortals = &g_Occlusion.portal;
    g_Occlusion.source.pvsPortalCount = 1;
    RendererScene& scene = GetRendererScene();
    scene.SetOcclusionSource(&g_Occlusion.source);
    scene.BeginCameraRender();
    scene.EndCameraRender();
    return target->GetGateIndex();
}

MonoBoolean ICall_VorelTests_SceneSettingsCalls_GateOpen(int32_t gate)
{
    const uint32_t* states = GetRendererScene().GetGateStates();
    return states && GetOcclusionGateState(states, gate) ? 1 : 0;
}

void ICall_VorelTests_SceneSettingsCalls_DropOcclusionData()
{
    if (!g_Occlusion.tome)
        return;
    GetRendererScene().SetOcclusionSource(nullptr);
    FreeOcclusionTome(g_Occlusion.tome);
    g_Occlusion = OcclusionData();
}

int32_t ICall_VorelTests_SceneSettingsCalls_TextMeshRebuildCount() { return int32_t(TextMesh::GetRebuildCount()); }

double ICall_VorelTests_SceneSettingsCalls_NativeGradientEvaluateNanoseconds(MonoObject* gradient, int32_t count)
{
    const GradientNEW& record = *GetPointerWrapperRecordOrRaise<GradientNEW>(gradient);
    volatile unsigned sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
        sink = sink + record.Evaluate(float(i & 1023) * (1.0f / 1023.0f)).r;
    const auto end = std::chrono::steady_clock::now();
    return count > 0 ? std::chrono::duration<double, std::nano>(end - start).count() / count : 0.0;
}
