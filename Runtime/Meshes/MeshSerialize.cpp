// The stored form of a mesh: its fields in transfer order, raw or compressed, with the ranges a
// draw and a blend rely on checked at read.

#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/ObjectDefines.h"

#include <algorithm>
#include <string>
#include <utility>

VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(SubMesh, "SubMesh")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(BoneInfluence, "BoneInfluence")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(BlendShapeVertex, "BlendShapeVertex")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(MeshBlendShape, "MeshBlendShape")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(MeshBlendShapeChannel, "MeshBlendShapeChannel")
VOREL_PLAIN_STRUCT_SERIALIZE_TRAITS(BlendShapeData, "BlendShapeData")

template<class TransferFunction>
void TransferStructFields(SubMesh& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.firstByte, "firstByte");
    transfer.Transfer(data.indexCount, "indexCount");
    transfer.Transfer(data.topology, "topology");
    transfer.Transfer(data.firstVertex, "firstVertex");
    transfer.Transfer(data.vertexCount, "vertexCount");
    transfer.Transfer(data.localAABB, "localAABB");
}

template<class TransferFunction>
void TransferStructFields(BoneInfluence& data, TransferFunction& transfer)
{
    static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
    static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(data.weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(data.boneIndex[i], kBones[i]);
}

template<class TransferFunction>
void TransferStructFields(BlendShapeVertex& data, TransferFunction& transfer)
{
    transfer.Transfer(data.vertex, "vertex");
    transfer.Transfer(data.normal, "normal");
    transfer.Transfer(data.tangent, "tangent");
    transfer.Transfer(data.index, "index");
}

template<class TransferFunction>
void TransferStructFields(MeshBlendShape& data, TransferFunction& transfer)
{
    transfer.Transfer(data.firstVertex, "firstVertex");
    transfer.Transfer(data.vertexCount, "vertexCount");
    transfer.Transfer(data.hasNormals, "hasNormals");
    transfer.Transfer(data.hasTangents, "hasTangents");
    transfer.Align();
}

template<class TransferFunction>
void TransferStructFields(MeshBlendShapeChannel& data, TransferFunction& transfer)
{
    transfer.Transfer(data.name, "name");
    transfer.Transfer(data.nameHash, "nameHash");
    transfer.Transfer(data.frameIndex, "frameIndex");
    transfer.Transfer(data.frameCount, "frameCount");
}

template<class TransferFunction>
void TransferStructFields(BlendShapeData& data, TransferFunction& transfer)
{
    transfer.Transfer(data.vertices, "vertices");
    transfer.Transfer(data.shapes, "shapes");
    transfer.Transfer(data.channels, "channels");
    transfer.Transfer(data.fullWeights, "fullWeights");
}

// The stored fields of a mesh, outside it: what a read replaces, kept to be put back when the
// bytes are refused.
struct MeshStoredState
{
    DynamicArray<SubMesh> m_SubMeshes{kMemGeometry};
    BlendShapeData m_Shapes;
    DynamicArray<Matrix4x4f> m_BindPose{kMemGeometry};
    DynamicArray<uint32_t> m_BoneNameHashes{kMemGeometry};
    uint32_t m_RootBoneNameHash = 0;
    uint8_t m_MeshCompression = 0;
    uint8_t m_StreamCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    DynamicArray<uint8_t> m_IndexBuffer{kMemVertexData};
    DynamicArray<BoneInfluence> m_Skin{kMemGeometry};
    VertexData m_VertexData;
    AABB m_LocalAABB{Vector3f::zero, Vector3f::zero};
    int m_MeshUsageFlags = 0;
};

namespace
{
template<class TransferFunction>
void TransferVertexData(TransferFunction& transfer, VertexData& data, const char*& problem)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField("m_VertexData", "VertexData", &data, 0);
        data.TransferTypeTree(transfer);
        transfer.EndField();
    }
    else if constexpr (TransferFunction::kIsWriting)
        data.TransferWrite(transfer);
    else if constexpr (TransferFunction::kIsReading)
    {
        const char* vertexProblem = data.TransferRead(transfer);
        if (!problem)
            problem = vertexProblem;
    }
    transfer.Align();
}

void SwapShapes(BlendShapeData& a, BlendShapeData& b)
{
    a.vertices.swap(b.vertices);
    a.shapes.swap(b.shapes);
    a.channels.swap(b.channels);
    a.fullWeights.swap(b.fullWeights);
}
} // namespace

template<class TransferFunction, class Fields>
void Mesh::TransferStoredFields(TransferFunction& transfer, Fields& fields, const Mesh* compressFrom,
                                CompressedMesh& compressed, const char*& problem)
{
    transfer.Transfer(fields.m_SubMeshes, "m_SubMeshes");
    transfer.Transfer(fields.m_Shapes, "m_Shapes");
    transfer.Transfer(fields.m_BindPose, "m_BindPose");
    transfer.Transfer(fields.m_BoneNameHashes, "m_BoneNameHashes");
    transfer.Transfer(fields.m_RootBoneNameHash, "m_RootBoneNameHash");
    transfer.Transfer(fields.m_MeshCompression, "m_MeshCompression");
    transfer.Transfer(fields.m_StreamCompression, "m_StreamCompression");
    transfer.Transfer(fields.m_IsReadable, "m_IsReadable");
    transfer.Transfer(fields.m_KeepVertices, "m_KeepVertices");
    transfer.Transfer(fields.m_KeepIndices, "m_KeepIndices");
    transfer.Align();

    // A compressed mesh stores empty buffers here and its data in "m_CompressedMesh"; a copy
    // between live objects always takes the raw buffers.
    const bool raw = fields.m_MeshCompression == 0 || (transfer.GetFlags() & kTransferIgnoreHierarchyReferences);
    if (raw || TransferFunction::kIsReading || TransferFunction::kIsTypeTree)
    {
        transfer.Transfer(fields.m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(fields.m_Skin, "m_Skin");
        TransferVertexData(transfer, fields.m_VertexData, problem);
    }
    else
    {
        DynamicArray<uint8_t> noIndices;
        DynamicArray<BoneInfluence> noSkin;
        VertexData noVertices;
        transfer.Transfer(noIndices, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(noSkin, "m_Skin");
        TransferVertexData(transfer, noVertices, problem);
        if (compressFrom)
            compressed.Compress(*compressFrom, fields.m_MeshCompression);
    }
    transfer.Transfer(compressed, "m_CompressedMesh");
    transfer.Transfer(fields.m_LocalAABB, "m_LocalAABB");
    transfer.Transfer(fields.m_MeshUsageFlags, "m_MeshUsageFlags");
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
        return; // a mesh holds no object references
    else
    {
        transfer.SetVersion(8);
        // Colours are stored in their unswizzled order; on the GL ES devices both orders are the
        // same bytes, so only the mark is put aside for the transfer.
        const bool swizzled = m_ColorsSwizzled;
        m_ColorsSwizzled = false;
        if constexpr (TransferFunction::kIsReading)
            ReadStored(transfer);
        else
        {
            CompressedMesh compressed;
            const char* problem = nullptr;
            TransferStoredFields(transfer, *this, this, compressed, problem);
        }
        m_ColorsSwizzled = swizzled;
    }
}

void Mesh::SwapStoredState(MeshStoredState& state)
{
    ForgetSubMeshBounds();
    m_SubMeshes.swap(state.m_SubMeshes);
    SwapShapes(m_Shapes, state.m_Shapes);
    m_BindPose.swap(state.m_BindPose);
    m_BoneNameHashes.swap(state.m_BoneNameHashes);
    std::swap(m_RootBoneNameHash, state.m_RootBoneNameHash);
    std::swap(m_MeshCompression, state.m_MeshCompression);
    std::swap(m_StreamCompression, state.m_StreamCompression);
    std::swap(m_IsReadable, state.m_IsReadable);
    std::swap(m_KeepVertices, state.m_KeepVertices);
    std::swap(m_KeepIndices, state.m_KeepIndices);
    m_IndexBuffer.swap(state.m_IndexBuffer);
    m_Skin.swap(state.m_Skin);
    m_VertexData.Swap(state.m_VertexData);
    std::swap(m_LocalAABB, state.m_LocalAABB);
    std::swap(m_MeshUsageFlags, state.m_MeshUsageFlags);
}

void Mesh::ReadStored(BinaryReadTransfer& transfer)
{
    // The mesh's own state waits aside until the bytes are known to be sound.
    MeshStoredState previous;
    SwapStoredState(previous);
    CompressedMesh compressed;
    const char* problem = nullptr;
    TransferStoredFields(transfer, *this, nullptr, compressed, problem);
    const bool raw = m_MeshCompression == 0 || (transfer.GetFlags() & kTransferIgnoreHierarchyReferences);
    if (transfer.IsCorrupted())
        problem = "the data ends early";
    if (!problem && !raw)
        problem = compressed.Decompress(*this);
    if (!problem)
        problem = CheckStoredRanges();
    if (problem)
    {
        // The reader has already reported data that ends early.
        if (!transfer.IsCorrupted())
            VOREL_ERROR_OBJECT(std::string("Mesh data is corrupted: ") + problem + "; the mesh is left unchanged",
                               GetInstanceID());
        SwapStoredState(previous);
        return;
    }
    ReleaseDeviceCache();
    ClearSkinCaches();
    m_VerticesDirty = m_IndicesDirty = true;
}

const char* Mesh::CheckStoredRanges() const
{
    const uint64_t vertexCount = m_VertexData.GetVertexCount();
    const uint64_t indexBytes = m_IndexBuffer.size();
    if (indexBytes % 2 != 0)
        return "the index buffer holds an odd number of bytes";
    for (const SubMesh& subMesh : m_SubMeshes)
    {
        if (subMesh.firstByte % 2 != 0)
            return "a submesh starts at an odd byte offset";
        if (uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * 2 > indexBytes)
            return "a submesh's indices lie outside the index buffer";
        if (uint64_t(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            return "a submesh's vertex range lies outside the vertices";
        if (subMesh.topology < 0 || subMesh.topology > 5)
            return "a submesh has an unknown topology";
    }
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
    uint32_t smallest = 0, largest = 0;
    if (!m_IndexBuffer.empty())
        MinMaxOfIndices(indices, m_IndexBuffer.size() / 2, smallest, largest);
    if (!m_IndexBuffer.empty() && largest >= vertexCount)
        return "an index refers to a vertex that does not exist";
    if (!m_Skin.empty() && m_Skin.size() != vertexCount)
        return "the bone weights do not match the vertex count";

    const BlendShapeData& shapes = m_Shapes;
    for (const BlendShapeVertex& vertex : shapes.vertices)
        if (vertex.index >= vertexCount)
            return "a blend-shape vertex refers to a vertex that does not exist";
    for (const MeshBlendShape& shape : shapes.shapes)
        if (uint64_t(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
            return "a blend shape's vertex range lies outside the blend-shape vertices";
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            int64_t(channel.frameIndex) + channel.frameCount > int64_t(shapes.shapes.size()))
            return "a blend-shape channel's frames lie outside the blend shapes";
    if (shapes.fullWeights.size() != shapes.shapes.size())
        return "the blend shapes do not have one full weight each";
    return nullptr;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
