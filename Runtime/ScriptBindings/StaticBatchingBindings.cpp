// Script calls of static batching: the combine records arrive as arrays of script value records
// whose meshes are named by instance ID (an ID that names no mesh is an input without a mesh,
// which the combine skips).

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/SharedRecords.h"

#include "ICallPrototypes.gen.h"

#include <cstring>
#include <string>
#include <vector>

namespace StaticBatchingBindingsDetail
{
Matrix4x4f BatchMatrixFromScripting(const ScriptingMatrix4x4& matrix)
{
    Matrix4x4f result;
    std::memcpy(result.m_Data, matrix.Data(), sizeof(float) * 16);
    return result;
}
} // namespace StaticBatchingBindingsDetail

using namespace StaticBatchingBindingsDetail;

MonoObject* ICall_VorelEngine_StaticBatchingUtility_InternalCombineVertices(MonoArray* meshes, MonoString* meshName)
{
    const ScriptingArrayRange<ScriptingMeshInstance> records = GetScriptingArrayRange<ScriptingMeshInstance>(meshes);
    std::vector<CombineInstance> inputs(records.length);
    for (size_t i = 0; i < records.length; ++i)
    {
        inputs[i].mesh = InstanceIDToObjectOfClass<Mesh>(records.elements[i].meshInstanceID);
        inputs[i].transform = BatchMatrixFromScripting(records.elements[i].transform);
        inputs[i].lightmapTilingOffset = records.elements[i].lightmapTilingOffset;
    }
    const std::string name = ScriptingStringToUTF8(meshName);
    return ObjectToManagedWrapper(StaticBatching::InternalCombineVertices(inputs.data(), inputs.size(), name.c_str()));
}

void ICall_VorelEngine_StaticBatchingUtility_InternalCombineIndices(MonoArray* submeshes, MonoObject* combinedMesh)
{
    Mesh& mesh = *ScriptingObjectToMeshOrThrow(combinedMesh);
    const ScriptingArrayRange<ScriptingSubMeshInstance> records = GetScriptingArrayRange<ScriptingSubMeshInstance>(submeshes);
    std::vector<CombineInstance> inputs(records.length);
    for (size_t i = 0; i < records.length; ++i)
    {
        inputs[i].mesh = InstanceIDToObjectOfClass<Mesh>(records.elements[i].meshInstanceID);
        inputs[i].vertexOffset = records.elements[i].vertexOffset;
        inputs[i].subMeshIndex = records.elements[i].subMeshIndex;
        inputs[i].transform = BatchMatrixFromScripting(records.elements[i].transform);
    }
    StaticBatching::InternalCombineIndices(inputs.data(), inputs.size(), mesh);
}
