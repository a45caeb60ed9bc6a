// Bodies of VorelTests.SceneRendererCalls: fixtures and probes of the skinned mesh, line, flare
// and light-data script API tests, and the native half of the mesh combining benchmark.

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace SceneRendererCallsDetail
{
template<class T>
ScriptingArrayRange<T> Range(MonoArray* array)
{
    return GetScriptingArrayRange<T>(reinterpret_cast<ScriptingArrayPtr>(array));
}

// The weight matrix of an inner cell: the barycentric weights of the first three probes are the
// rows times (p - P3), the inverse of the edge matrix with columns P0 - P3, P1 - P3, P2 - P3.
LightProbeMatrix3x4 InnerCellMatrix(const Vector3f corners[4])
{
    const Vector3f e0 = corners[0] - corners[3], e1 = corners[1] - corners[3], e2 = corners[2] - corners[3];
    const float det = Dot(e0, Cross(e1, e2));
    const Vector3f rows[3] = {Cross(e1, e2), Cross(e2, e0), Cross(e0, e1)};
    LightProbeMatrix3x4 m;
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = rows[r].x / det;
        m.Get(r, 1) = rows[r].y / det;
        m.Get(r, 2) = rows[r].z / det;
        m.Get(r, 3) = 0.0f;
    }
    return m;
}

MonoMethod* FindPropertySetter(MonoClass* klass, const char* name)
{
    for (; klass; klass = mono_class_get_parent(klass))
        if (MonoProperty* property = mono_class_get_property_from_name(klass, name))
            return mono_property_get_set_method(property);
    return nullptr;
}
} // namespace SceneRendererCallsDetail

using namespace SceneRendererCallsDetail;

MonoBoolean ICall_VorelTests_SceneRendererCalls_IsInScene(MonoObject* renderer)
{
    return ScriptingObjectToRendererOrThrow(renderer)->IsInScene();
}

void ICall_VorelTests_SceneRendererCalls_UpdatePendingRenderers() { UpdateAllPendingRenderers(); }

int32_t ICall_VorelTests_SceneRendererCalls_LinePositionCount(MonoObject* line)
{
    return ScriptingObjectToLineRendererOrThrow(line)->GetVertexCount();
}

Vector3f ICall_VorelTests_SceneRendererCalls_LinePosition(MonoObject* line, int32_t index)
{
    return ScriptingObjectToLineRendererOrThrow(line)->GetPosition(index);
}

// Start width, end width.
Vector2f ICall_VorelTests_SceneRendererCalls_LineWidths(MonoObject* line)
{
    const LineParameters& parameters = ScriptingObjectToLineRendererOrThrow(line)->GetParameters();
    return Vector2f(parameters.startWidth, parameters.endWidth);
}

ColorRGBA32 ICall_VorelTests_SceneRendererCalls_LineColor(MonoObject* line, MonoBoolean end)
{
    const LineParameters& parameters = ScriptingObjectToLineRendererOrThrow(line)->GetParameters();
    return end ? parameters.m_EndColor : parameters.m_StartColor;
}

MonoObject* ICall_VorelTests_SceneRendererCalls_NewFlare()
{
    Object* flare = Object::Produce(ClassID::Flare, 0, kMemBaseObject, kCreateObjectDefault);
    flare->Reset();
    return ObjectToManagedWrapper(flare);
}

// The flare manager's entry of a registered lens flare; false (outputs untouched) when the flare
// is not registered.
MonoBoolean ICall_VorelTests_SceneRendererCalls_FlareManagerEntry(MonoObject* lensFlare, int32_t* flareID, float* brightness,
                                                                 float* fadeSpeed, ColorRGBA* color)
{
    const int handle = ScriptingObjectToLensFlareOrThrow(lensFlare)->GetHandle();
    const std::vector<FlareEntry>& entries = GetFlareManager().GetEntries();
    if (handle < 0 || size_t(handle) >= entries.size() || !entries[size_t(handle)].used)
        return false;
    const FlareEntry& entry = entries[size_t(handle)];
    *flareID = entry.flare.GetInstanceID();
    *brightness = entry.brightness;
    *fadeSpeed = entry.fadeSpeed;
    *color = entry.color;
    return true;
}

int32_t ICall_VorelTests_SceneRendererCalls_RootBoneID(MonoObject* renderer)
{
    return ScriptingObjectToSkinnedMeshRendererOrThrow(renderer)->GetRootBone().GetInstanceID();
}

int32_t ICall_VorelTests_SceneRendererCalls_LightProbeCell(MonoObject* renderer)
{
    return ScriptingObjectToRendererOrThrow(renderer)->GetLastLightProbeTetIndex();
}

void ICall_VorelTests_SceneRendererCalls_SetLightProbeCell(MonoObject* renderer, int32_t cell)
{
    ScriptingObjectToRendererOrThrow(renderer)->GetLastLightProbeTetIndex() = cell;
}

// Light probes of inner cells only: per cell four probe indices, then the four neighbours across
// the faces opposite them; 27 coefficients per probe; hull rays away from the probes' centroid.
// Null when the data is refused.
MonoObject* ICall_VorelTests_SceneRendererCalls_NewLightProbes(MonoArray* positions, MonoArray* coefficients, MonoArray* cells)
{
    const ScriptingArrayRange<Vector3f> p = Range<Vector3f>(positions);
    const ScriptingArrayRange<float> c = Range<float>(coefficients);
    const ScriptingArrayRange<int32_t> t = Range<int32_t>(cells);
    std::vector<Vector3f> probePositions(p.elements, p.elements + p.length);
    std::vector<LightProbeCoefficients> sets(c.length / 27);
    if (!sets.empty())
        std::memcpy(sets.data(), c.elements, sets.size() * sizeof(LightProbeCoefficients));
    Vector3f centroid(0.0f, 0.0f, 0.0f);
    for (const Vector3f& position : probePositions)
        centroid += position / float(probePositions.size());
    std::vector<Vector3f> rays;
    for (const Vector3f& position : probePositions)
    {
        const Vector3f away = position - centroid;
        rays.push_back(away / std::sqrt(Dot(away, away)));
    }
    std::vector<LightProbeTetrahedron> tetrahedra(t.length / 8);
    for (size_t i = 0; i < tetrahedra.size(); ++i)
    {
        LightProbeTetrahedron& cell = tetrahedra[i];
        Vector3f corners[4];
        for (int k = 0; k < 4; ++k)
        {
            cell.indices[k] = t.elements[8 * i + size_t(k)];
            cell.neighbors[k] = t.elements[8 * i + 4 + size_t(k)];
            corners[k] = probePositions[size_t(cell.indices[k])];
        }
        cell.matrix = InnerCellMatrix(corners);
    }
    LightProbes* probes = static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    probes->Reset();
    if (!probes->SetData(probePositions, sets, tetrahedra, rays))
    {
        DestroyObjectByInstanceID(probes->GetInstanceID());
        return nullptr;
    }
    return ObjectToManagedWrapper(probes);
}

// Calls the property's setter with the value as it is, without the argument's type check.
MonoBoolean ICall_VorelTests_SceneRendererCalls_SetPropertyUnchecked(MonoObject* target, MonoString* property, MonoObject* value)
{
    const std::string name = ICallStringToStdString(&property);
    MonoMethod* setter = FindPropertySetter(mono_object_get_class(target), name.c_str());
    if (!setter)
        return false;
    void* arguments[1] = {value};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(setter, target, arguments, &exception);
    return exception == nullptr;
}

// Nanoseconds per native combine of the meshes, each under a translation by (2 i, 0, 0), merged
// into one submesh.
double ICall_VorelTests_SceneRendererCalls_NativeCombineNanoseconds(MonoArray* meshes, MonoObject* target, int32_t count)
{
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(meshes);
    std::vector<CombineInstance> inputs(GetScriptingArrayLength(array));
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        inputs[i].mesh = ScriptingObjectToMesh(GetScriptingArrayObjectElement(array, i));
        inputs[i].transform.SetTranslate(Vector3f(2.0f * float(i), 0.0f, 0.0f));
    }
    Mesh& mesh = *ScriptingObjectToMeshOrThrow(target);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i)
        Mesh::CombineMeshes(inputs.data(), inputs.size(), mesh, true, true);
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return count > 0 ? elapsed / count : 0.0;
}
