// Script calls of meshes, mesh filters and combine records. Vertex and index data may be read and
// written only while the mesh is readable: other calls log "Not allowed to ..." with the mesh's
// name and change nothing (getters answer empty arrays). Setters hand the script array's elements
// straight to the mesh (a null or empty array as no elements); getters copy into new arrays.
// Combining converts the script records into the mesh combiner's inputs, whose checks and
// messages are the combiner's own.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Renderers/MeshFilter.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

namespace MeshBindingsDetail
{
enum
{
    kMeshElementVector2 = 3,
    kMeshElementVector3 = 4,
    kMeshElementVector4 = 5,
    kMeshElementMatrix4x4 = 9,
    kMeshElementBoneWeight = 67
};

Mesh& MeshSelf(MonoObject* self) { return *ScriptingObjectToMeshOrThrow(self); }

MeshFilter& FilterSelf(MonoObject* self) { return *ScriptingObjectToMeshFilterOrThrow(self); }

// The readability gate: logs the call's message with the mesh's name when it may not be read.
bool MeshReadable(const Mesh& mesh, const char* format)
{
    if (mesh.GetIsReadable())
        return true;
    LogScriptingSoftError(FormatString(format, mesh.GetName()), __LINE__);
    return false;
}

ScriptingArrayPtr NewMeshArray(int commonClass, size_t length) { return NewScriptingArray(GetCommonScriptingClass(commonClass), length); }

ScriptingArrayPtr NewIntArray(size_t length) { return NewScriptingArray(mono_get_int32_class(), length); }

template<class T>
T* MeshArrayElements(ScriptingArrayPtr array, size_t length)
{
    return length ? reinterpret_cast<T*>(GetScriptingArrayElementAddress(array, 0, sizeof(T))) : nullptr;
}

// A copy of one float channel, element by element at the channel's stride.
template<class T>
ScriptingArrayPtr ChannelToArray(const Mesh& mesh, int channel, int commonClass)
{
    const VertexData& data = mesh.GetVertexData();
    const uint8_t* source = data.HasChannel(channel) ? data.GetChannelPointer(channel) : nullptr;
    const size_t count = source ? mesh.GetVertexCount() : 0;
    ScriptingArrayPtr array = NewMeshArray(commonClass, count);
    if (count)
    {
        const uint32_t stride = data.GetChannelStride(channel);
        T* out = MeshArrayElements<T>(array, count);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(out + i, source + i * stride, sizeof(T));
    }
    return array;
}

ScriptingArrayPtr IndicesToArray(const std::vector<uint32_t>& indices)
{
    ScriptingArrayPtr array = NewIntArray(indices.size());
    if (!indices.empty())
        std::memcpy(MeshArrayElements<int32_t>(array, indices.size()), indices.data(), indices.size() * sizeof(int32_t));
    return array;
}

// Script indices are int32: read as unsigned, a negative one is past every vertex.
ScriptingArrayRange<const uint32_t> IndexRange(MonoArray* value)
{
    ScriptingArrayRange<int32_t> range = GetScriptingArrayRange<int32_t>(value);
    return ScriptingArrayRange<const uint32_t>{reinterpret_cast<const uint32_t*>(range.elements), range.length};
}

// The checks of a triangle list for submesh 0, in the mesh's own order and with its messages, so
// that the whole-mesh setter refuses before it drops any submesh.
bool TriangleListAcceptable(const Mesh& mesh, const uint32_t* indices, size_t count)
{
    if (count % 3 != 0)
    {
        LogScriptingSoftError("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", __LINE__);
        return false;
    }
    const uint32_t vertexCount = mesh.GetVertexCount();
    for (size_t i = 0; i < count; ++i)
        if (indices[i] >= vertexCount)
        {
            LogScriptingSoftError("Failed setting triangles. Some indices are referencing out of bounds vertices.", __LINE__);
            return false;
        }
    return true;
}
} // namespace MeshBindingsDetail

using namespace MeshBindingsDetail;

// ---- MeshFilter and CombineInstance ----

MonoObject* ICall_VorelEngine_MeshFilter_get_mesh(MonoObject* self) { return ObjectToManagedWrapper(FilterSelf(self).GetMesh()); }

void ICall_VorelEngine_MeshFilter_set_mesh(MonoObject* self, MonoObject* value)
{
    MeshFilter& filter = FilterSelf(self);
    filter.SetMesh(ScriptingObjectToMesh(value));
}

MonoObject* ICall_VorelEngine_MeshFilter_get_sharedMesh(MonoObject* self)
{
    return ObjectToManagedWrapper(FilterSelf(self).GetSharedMesh().Get());
}

// An object of another class counts as no mesh.
void ICall_VorelEngine_MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    MeshFilter& filter = FilterSelf(self);
    filter.SetSharedMesh(PPtr<Mesh>(ScriptingObjectToMesh(value)));
}

MonoObject* ICall_VorelEngine_CombineInstance_InternalGetMesh(int32_t instanceID)
{
    return ObjectToManagedWrapper(PPtr<Mesh>::DerefBindingsCopy(instanceID));
}

// ---- Mesh: creation and state ----

void ICall_VorelEngine_Mesh_Internal_Create(MonoObject* mono)
{
    Mesh* mesh = Mesh::Produce(kMemBaseObject);
    if (!mesh)
        return;
    mesh->Reset();
    BindManagedWrapper(mono, mesh);
    mesh->AfterLoad(kAwakeInstantiateOrCreateFromCode);
}

void ICall_VorelEngine_Mesh_Clear(MonoObject* self, MonoBoolean keepVertexLayout) { MeshSelf(self).Clear(keepVertexLayout != 0); }

MonoBoolean ICall_VorelEngine_Mesh_get_isReadable(MonoObject* self) { return MeshSelf(self).GetIsReadable(); }

MonoBoolean ICall_VorelEngine_Mesh_get_canAccess(MonoObject* self) { return MeshSelf(self).GetIsReadable(); }

void ICall_VorelEngine_Mesh_INTERNAL_get_bounds(MonoObject* self, ScriptingBounds* value)
{
    const AABB& bounds = MeshSelf(self).GetBounds();
    value->m_Center = bounds.GetCenter();
    value->m_Extent = bounds.GetExtent();
}

void ICall_VorelEngine_Mesh_INTERNAL_set_bounds(MonoObject* self, ScriptingBounds* value) { MeshSelf(self).SetBounds(value->ToAABB()); }

void ICall_VorelEngine_Mesh_RecalculateBounds(MonoObject* self)
{
    Mesh& mesh = MeshSelf(self);
    if (MeshReadable(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh.RecalculateBounds();
}

void ICall_VorelEngine_Mesh_RecalculateNormals(MonoObject* self)
{
    Mesh& mesh = MeshSelf(self);
    if (MeshReadable(mesh, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh.RecalculateNormals();
}

void ICall_VorelEngine_Mesh_Optimize(MonoObject* self) { MeshSelf(self); }

int32_t ICall_VorelEngine_Mesh_get_vertexCount(MonoObject* self) { return int32_t(MeshSelf(self).GetVertexCount()); }

void ICall_VorelEngine_Mesh_MarkDynamic(MonoObject* self)
{
    Mesh& mesh = MeshSelf(self);
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}

void ICall_VorelEngine_Mesh_UploadMeshData(MonoObject* self, MonoBoolean markNoLongerReadable)
{
    Mesh& mesh = MeshSelf(self);
    if (mesh.GetIsReadable())
        mesh.UploadMeshData(markNoLongerReadable != 0);
}

MonoArray* ICall_VorelEngine_Mesh_get_boneWeights(MonoObject* self)
{
    Mesh& mesh = MeshSelf(self);
    const size_t count = mesh.HasBoneWeights() ? mesh.GetVertexCount() : 0;
    ScriptingArrayPtr array = NewMeshArray(kMeshElementBoneWeight, count);
    if (count)
        std::memcpy(MeshArrayElements<ScriptingBoneWeight>(array, count), mesh.GetBoneWeights(4), count * sizeof(BoneInfluence));
    return array;
}

void ICall_VorelEngine_Mesh_set_boneWeights(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    ScriptingArrayRange<ScriptingBoneWeight> range = GetScriptingArrayRange<ScriptingBoneWeight>(value);
    // The native record is 16-byte aligned; managed array storage need not be.
    if (reinterpret_cast<uintptr_t>(range.elements) % alignof(BoneInfluence) == 0)
    {
        mesh.SetBoneWeights(reinterpret_cast<const BoneInfluence*>(range.elements), range.length);
        return;
    }
    std::vector<BoneInfluence> aligned(range.length);
    std::memcpy(aligned.data(), range.elements, range.length * sizeof(BoneInfluence));
    mesh.SetBoneWeights(aligned.data(), aligned.size());
}

MonoArray* ICall_VorelEngine_Mesh_get_bindposes(MonoObject* self)
{
    const DynamicArray<Matrix4x4f>& poses = MeshSelf(self).GetBindposes();
    ScriptingArrayPtr array = NewMeshArray(kMeshElementMatrix4x4, poses.size());
    if (!poses.empty())
        std::memcpy(MeshArrayElements<ScriptingMatrix4x4>(array, poses.size()), poses.data(), poses.size() * sizeof(Matrix4x4f));
    return array;
}

void ICall_VorelEngine_Mesh_set_bindposes(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    ScriptingArrayRange<ScriptingMatrix4x4> range = GetScriptingArrayRange<ScriptingMatrix4x4>(value);
    mesh.SetBindposes(reinterpret_cast<const Matrix4x4f*>(range.elements), range.length);
}

int32_t ICall_VorelEngine_Mesh_get_blendShapeCount(MonoObject* self) { return int32_t(MeshSelf(self).GetBlendShapeData().GetChannelCount()); }

MonoString* ICall_VorelEngine_Mesh_GetBlendShapeName(MonoObject* self, int32_t index)
{
    const BlendShapeData& shapes = MeshSelf(self).GetBlendShapeData();
    if (index < 0 || size_t(index) >= shapes.GetChannelCount())
        RaiseArgumentException("Blend shape data index out of range.");
    return StdStringToScriptingString(shapes.channels[index].name);
}

int32_t ICall_VorelEngine_Mesh_GetBlendShapeIndex(MonoObject* self, MonoString* blendShapeName)
{
    const BlendShapeData& shapes = MeshSelf(self).GetBlendShapeData();
    const ICallString name(blendShapeName);
    for (size_t i = 0; i < shapes.GetChannelCount(); ++i)
        if (shapes.channels[i].name == name.c_str())
            return int32_t(i);
    return -1;
}

// ---- Mesh: vertex channels ----

MonoArray* ICall_VorelEngine_Mesh_get_vertices(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access vertices on mesh '%s'"))
        return NewMeshArray(kMeshElementVector3, 0);
    return ChannelToArray<Vector3f>(mesh, kVertexChannelVertex, kMeshElementVector3);
}

void ICall_VorelEngine_Mesh_set_vertices(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access vertices on mesh '%s'"))
        return;
    ScriptingArrayRange<Vector3f> range = GetScriptingArrayRange<Vector3f>(value);
    mesh.SetVertices(range.elements, range.length);
}

MonoArray* ICall_VorelEngine_Mesh_get_normals(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access normals on mesh '%s'"))
        return NewMeshArray(kMeshElementVector3, 0);
    return ChannelToArray<Vector3f>(mesh, kVertexChannelNormal, kMeshElementVector3);
}

void ICall_VorelEngine_Mesh_set_normals(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access normals on mesh '%s'"))
        return;
    ScriptingArrayRange<Vector3f> range = GetScriptingArrayRange<Vector3f>(value);
    mesh.SetNormals(range.elements, range.length);
}

MonoArray* ICall_VorelEngine_Mesh_get_tangents(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access tangents on mesh '%s'"))
        return NewMeshArray(kMeshElementVector4, 0);
    return ChannelToArray<Vector4f>(mesh, kVertexChannelTangent, kMeshElementVector4);
}

void ICall_VorelEngine_Mesh_set_tangents(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access tangents on mesh '%s'"))
        return;
    ScriptingArrayRange<Vector4f> range = GetScriptingArrayRange<Vector4f>(value);
    mesh.SetTangents(range.elements, range.length);
}

MonoArray* ICall_VorelEngine_Mesh_get_uv(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access uv on mesh '%s'"))
        return NewMeshArray(kMeshElementVector2, 0);
    return ChannelToArray<Vector2f>(mesh, kVertexChannelTexCoord0, kMeshElementVector2);
}

void ICall_VorelEngine_Mesh_set_uv(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access uv on mesh '%s'"))
        return;
    ScriptingArrayRange<Vector2f> range = GetScriptingArrayRange<Vector2f>(value);
    mesh.SetUv(0, range.elements, range.length);
}

MonoArray* ICall_VorelEngine_Mesh_get_uv2(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access uv2 on mesh '%s'"))
        return NewMeshArray(kMeshElementVector2, 0);
    return ChannelToArray<Vector2f>(mesh, kVertexChannelTexCoord1, kMeshElementVector2);
}

void ICall_VorelEngine_Mesh_set_uv2(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access uv2 on mesh '%s'"))
        return;
    ScriptingArrayRange<Vector2f> range = GetScriptingArrayRange<Vector2f>(value);
    mesh.SetUv(1, range.elements, range.length);
}

MonoArray* ICall_VorelEngine_Mesh_get_colors(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access colors on mesh '%s'") || !mesh.GetVertexData().HasChannel(kVertexChannelColor))
        return NewMeshArray(kCommonColor, 0);
    const size_t count = mesh.GetVertexCount();
    ScriptingArrayPtr array = NewMeshArray(kCommonColor, count);
    if (count)
        mesh.GetColors(MeshArrayElements<ColorRGBA>(array, count));
    return array;
}

void ICall_VorelEngine_Mesh_set_colors(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access colors on mesh '%s'"))
        return;
    ScriptingArrayRange<ColorRGBA> range = GetScriptingArrayRange<ColorRGBA>(value);
    mesh.SetColors(range.elements, range.length);
}

MonoArray* ICall_VorelEngine_Mesh_get_colors32(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access colors on mesh '%s'") || !mesh.GetVertexData().HasChannel(kVertexChannelColor))
        return NewMeshArray(kCommonColor32, 0);
    const size_t count = mesh.GetVertexCount();
    ScriptingArrayPtr array = NewMeshArray(kCommonColor32, count);
    if (count)
        mesh.GetColors32(MeshArrayElements<ColorRGBA32>(array, count));
    return array;
}

void ICall_VorelEngine_Mesh_set_colors32(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access colors on mesh '%s'"))
        return;
    ScriptingArrayRange<ColorRGBA32> range = GetScriptingArrayRange<ColorRGBA32>(value);
    mesh.SetColors32(range.elements, range.length);
}

// ---- Mesh: indices and submeshes ----

MonoArray* ICall_VorelEngine_Mesh_get_triangles(MonoObject* self)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access triangles on mesh '%s'"))
        return NewIntArray(0);
    std::vector<uint32_t> indices;
    mesh.GetAllTriangles(indices);
    return IndicesToArray(indices);
}

// Checks the list before the mesh is reduced to one submesh: a refused list changes nothing.
void ICall_VorelEngine_Mesh_set_triangles(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to access triangles on mesh '%s'"))
        return;
    ScriptingArrayRange<const uint32_t> range = IndexRange(value);
    if (!TriangleListAcceptable(mesh, range.elements, range.length))
        return;
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(range.elements, range.length, 0, kPrimitiveTriangles);
}

MonoArray* ICall_VorelEngine_Mesh_GetTriangles(MonoObject* self, int32_t submesh)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to call GetTriangles() on mesh '%s'"))
        return NewIntArray(0);
    std::vector<uint32_t> indices;
    mesh.GetSubMeshIndices(indices, size_t(uint32_t(submesh)));
    return IndicesToArray(indices);
}

void ICall_VorelEngine_Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int32_t submesh)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to call SetTriangles() on mesh '%s'"))
        return;
    ScriptingArrayRange<const uint32_t> range = IndexRange(triangles);
    mesh.SetIndices(range.elements, range.length, size_t(uint32_t(submesh)), kPrimitiveTriangles);
}

MonoArray* ICall_VorelEngine_Mesh_GetIndices(MonoObject* self, int32_t submesh)
{
    const Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to call GetIndices() on mesh '%s'"))
        return NewIntArray(0);
    std::vector<uint32_t> indices;
    mesh.GetIndices(indices, size_t(uint32_t(submesh)));
    return IndicesToArray(indices);
}

void ICall_VorelEngine_Mesh_SetIndices(MonoObject* self, MonoArray* indices, int32_t topology, int32_t submesh)
{
    Mesh& mesh = MeshSelf(self);
    if (!MeshReadable(mesh, "Not allowed to call SetIndices() on mesh '%s'"))
        return;
    ScriptingArrayRange<const uint32_t> range = IndexRange(indices);
    mesh.SetIndices(range.elements, range.length, size_t(uint32_t(submesh)), topology);
}

int32_t ICall_VorelEngine_Mesh_GetTopology(MonoObject* self, int32_t submesh)
{
    const Mesh& mesh = MeshSelf(self);
    if (uint32_t(submesh) >= mesh.GetSubMeshCount())
    {
        LogScriptingSoftError("Failed getting topology. Submesh index is out of bounds.", __LINE__);
        return 0;
    }
    return mesh.GetSubMesh(uint32_t(submesh)).topology;
}

int32_t ICall_VorelEngine_Mesh_get_subMeshCount(MonoObject* self) { return int32_t(MeshSelf(self).GetSubMeshCount()); }

void ICall_VorelEngine_Mesh_set_subMeshCount(MonoObject* self, int32_t count)
{
    Mesh& mesh = MeshSelf(self);
    if (count < 0)
    {
        LogScriptingSoftError("subMeshCount can't be set to negative value", __LINE__);
        return;
    }
    mesh.SetSubMeshCount(count);
}

void ICall_VorelEngine_Mesh_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int32_t submesh)
{
    Mesh& mesh = MeshSelf(self);
    ScriptingArrayRange<const uint32_t> range = IndexRange(triangles);
    std::vector<uint32_t> list;
    Mesh::SetTriangleStrip(range.elements, range.length, list);
    mesh.SetIndices(list.data(), list.size(), size_t(uint32_t(submesh)), kPrimitiveTriangles);
}

MonoArray* ICall_VorelEngine_Mesh_GetTriangleStrip(MonoObject* self, int32_t submesh)
{
    const Mesh& mesh = MeshSelf(self);
    std::vector<uint32_t> triangles;
    mesh.GetSubMeshIndices(triangles, size_t(uint32_t(submesh)));
    std::vector<uint32_t> strip;
    if (!Stripify(triangles.data(), triangles.size(), strip))
        strip.clear();
    return IndicesToArray(strip);
}

// ---- Mesh: combining ----

// Each record's mesh is looked up by instance ID (loaded on demand; none for 0, a missing object
// or one that is not a mesh); the combiner's other input fields keep their defaults.
void ICall_VorelEngine_Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, MonoBoolean mergeSubMeshes, MonoBoolean useMatrices)
{
    Mesh& target = MeshSelf(self);
    const ScriptingArrayRange<ScriptingCombineInstance> records = GetScriptingArrayRange<ScriptingCombineInstance>(combine);
    std::vector<CombineInstance> inputs(records.length);
    for (size_t i = 0; i < records.length; ++i)
    {
        const ScriptingCombineInstance& record = records.elements[i];
        std::memcpy(inputs[i].transform.m_Data, record.m_Transform.Data(), sizeof(inputs[i].transform.m_Data));
        inputs[i].subMeshIndex = record.m_SubMeshIndex;
        inputs[i].mesh = PPtr<Mesh>::DerefBindingsCopy(record.m_MeshInstanceID);
    }
    Mesh::CombineMeshes(inputs.data(), inputs.size(), target, mergeSubMeshes != 0, useMatrices != 0);
}
