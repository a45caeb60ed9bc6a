// Bodies of VorelTests.MeshCalls: fixtures and probes of the mesh and renderer script API tests,
// and the native half of the sector mesh benchmark.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/ScriptBindings/ShaderBindings.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cstring>

namespace MeshCallsDetail
{
int s_DrawCount = 0;
Matrix4x4f s_DrawWorld;

void CountDraw()
{
    ++s_DrawCount;
    std::memcpy(s_DrawWorld.m_Data, GetGfxDevice().GetWorldMatrix(), sizeof(s_DrawWorld.m_Data));
}

ScriptingMatrix4x4 ToScriptingMatrix(const float* m)
{
    ScriptingMatrix4x4 result;
    std::memcpy(&result, m, sizeof(result));
    return result;
}

template<class T>
ScriptingArrayRange<T> Range(MonoArray* array)
{
    return GetScriptingArrayRange<T>(reinterpret_cast<ScriptingArrayPtr>(array));
}
} // namespace MeshCallsDetail

using namespace MeshCallsDetail;

void ICall_VorelTests_MeshCalls_SetStreamCompression(MonoObject* mesh, int32_t compression)
{
    ScriptingObjectToMeshOrThrow(mesh)->SetStreamCompression(compression);
}

void ICall_VorelTests_MeshCalls_AddBlendShape(MonoObject* mesh, MonoString* name)
{
    MeshBlendShapeChannel channel;
    channel.name = ICallStringToStdString(&name);
    channel.nameHash = 0;
    channel.frameIndex = 0;
    channel.frameCount = 0;
    ScriptingObjectToMeshOrThrow(mesh)->GetBlendShapeData().channels.push_back(channel);
}

int32_t ICall_VorelTests_MeshCalls_RendererMeshID(MonoObject* renderer)
{
    return ScriptingObjectToOrThrow<MeshRenderer>(renderer)->GetSharedMesh().GetInstanceID();
}

MonoArray* ICall_VorelTests_MeshCalls_SubsetIndices(MonoObject* renderer)
{
    const DynamicArray<uint32_t>& subsets = ScriptingObjectToRendererOrThrow(renderer)->GetSubsetIndices();
    MonoArray* array = NewScriptingArray(mono_get_int32_class(), subsets.size());
    for (size_t i = 0; i < subsets.size(); ++i)
        *reinterpret_cast<int32_t*>(GetScriptingArrayElementAddress(array, i, sizeof(int32_t))) = int32_t(subsets[i]);
    return array;
}

void ICall_VorelTests_MeshCalls_SetSceneVisibility(MonoObject* renderer, MonoBoolean visible)
{
    ScriptingObjectToRendererOrThrow(renderer)->SetSceneVisibility(visible != 0);
}

MonoBoolean ICall_VorelTests_MeshCalls_SetDeviceFixedFunction(MonoBoolean enabled)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool previous = caps.hasFixedFunction;
    caps.hasFixedFunction = enabled != 0;
    return previous;
}

void ICall_VorelTests_MeshCalls_ForgetScriptPass()
{
    GetScriptPassState() = ScriptPassState();
}

void ICall_VorelTests_MeshCalls_BeginDrawCapture(ScriptingMatrix4x4 world, ScriptingMatrix4x4 view)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view.Data());
    device.SetWorldMatrix(world.Data());
    s_DrawCount = 0;
    s_DrawWorld.SetIdentity();
    RecordingVBO::s_OnDraw = &CountDraw;
}

int32_t ICall_VorelTests_MeshCalls_EndDrawCapture()
{
    RecordingVBO::s_OnDraw = nullptr;
    return s_DrawCount;
}

ScriptingMatrix4x4 ICall_VorelTests_MeshCalls_CapturedDrawWorld() { return ToScriptingMatrix(s_DrawWorld.m_Data); }

ScriptingMatrix4x4 ICall_VorelTests_MeshCalls_DeviceWorld() { return ToScriptingMatrix(GetGfxDevice().GetWorldMatrix()); }

ScriptingMatrix4x4 ICall_VorelTests_MeshCalls_DeviceView() { return ToScriptingMatrix(GetGfxDevice().GetViewMatrix()); }

double ICall_VorelTests_MeshCalls_NativeSectorMeshNanoseconds(MonoArray* vertices, MonoArray* normals, MonoArray* uv, MonoArray* uv2,
                                                              MonoArray* colors, MonoArray* first, MonoArray* second, MonoArray* third,
                                                              int32_t count)
{
    const ScriptingArrayRange<Vector3f> v = Range<Vector3f>(vertices);
    const ScriptingArrayRange<Vector3f> n = Range<Vector3f>(normals);
    const ScriptingArrayRange<Vector2f> t0 = Range<Vector2f>(uv);
    const ScriptingArrayRange<Vector2f> t1 = Range<Vector2f>(uv2);
    const ScriptingArrayRange<ColorRGBA32> c = Range<ColorRGBA32>(colors);
    const ScriptingArrayRange<int32_t> submeshes[3] = {Range<int32_t>(first), Range<int32_t>(second), Range<int32_t>(third)};
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
    {
        mesh->Clear(true);
        mesh->SetVertices(v.elements, v.length);
        mesh->SetNormals(n.elements, n.length);
        mesh->SetUv(0, t0.elements, t0.length);
        mesh->SetUv(1, t1.elements, t1.length);
        mesh->SetColors32(c.elements, c.length);
        mesh->SetSubMeshCount(3);
        for (int s = 0; s < 3; ++s)
            mesh->SetIndices(reinterpret_cast<const uint32_t*>(submeshes[s].elements), submeshes[s].length, size_t(s), 0);
        mesh->RecalculateBounds();
    }
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    DestroyObjectByInstanceID(mesh->GetInstanceID());
    return count > 0 ? elapsed / count : 0.0;
}
