#pragma once

// Mesh (class 43): one VertexData, one 16-bit index buffer shared by the submeshes, skin data,
// blend shapes and bounds. Scripts and engine builders edit it through checked setters that log
// a refusal and change nothing; every edit marks the mesh dirty and tells its users, and the
// device vertex buffer is brought up to date lazily when a renderer asks (GetSharedVBO). Main
// thread only, but for AwakeOnLoadingThread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Geometry/BlendShapeData.h"
#include "Runtime/Meshes/MeshCollisionData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Rendering/ObjectUsers.h"
#include "Runtime/Textures/Image.h"

#include <cstdint>
#include <vector>

class CompressedMesh;
struct CombineInstance;
class VBO;
struct MessageIdentifier;
struct MeshStoredState;

struct SubMesh
{
    uint32_t firstByte;  // byte offset of the first index (twice the index position)
    uint32_t indexCount;
    int32_t topology;    // 0 triangles, 1 strip, 2 quads, 3 lines, 4 line strip, 5 points
    uint32_t firstVertex;
    uint32_t vertexCount;
    AABB localAABB;
};

// Flags of Mesh::SetIndexData.
enum MeshIndexFlags
{
    kMeshIndices16Bit = 0x1,
    kMeshIndicesMarkCollisionChanged = 0x4,
    kMeshIndicesReserveOnly = 0x8,
    kMeshIndicesWholeMesh = 0x10
};

class Mesh : public NamedObject
{
    VOREL_OBJECT_CLASS(Mesh, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()
    friend class CompressedMesh;

public:
    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    static Mesh* Produce(MemoryLabel label);
    // Produces, resets and after-loads (mode 4) a mesh, as the script constructor does.
    static Mesh* ConstructComplete(MemoryLabel label);
    // The private mesh behind a filter's "mesh" property (see the .cpp).
    static Mesh* InstantiateForOwner(Mesh* shared, Object& owner);

    bool CleanupBeforeDestroy() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    bool BooleanClassQuery() const override { return true; }
    size_t GetRuntimeMemorySize() const override;

    // ---- reading
    uint32_t GetAvailableChannels() const { return m_VertexData.GetChannelMask(); }
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    const VertexData& GetVertexData() const { return m_VertexData; }
    // Writable vertex data: the caller may move positions, so the submesh bounds are computed
    // afresh by the next RecalculateBounds.
    VertexData& GetVertexData()
    {
        ForgetSubMeshBounds();
        return m_VertexData;
    }
    void CopyVertexPositions(Vector3f* out) const;
    void GetColors32(ColorRGBA32* out) const;
    void GetColors(ColorRGBA* out) const;
    void GetUv(int uvSet, Vector2f* out) const;
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    const SubMesh& GetSubMesh(size_t index) const { return m_SubMeshes[index]; }
    size_t GetIndexCount16() const { return m_IndexBuffer.size() / 2; }
    const DynamicArray<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    uint16_t* GetSubMeshBuffer16(size_t subMesh);
    void GetAllTriangles(std::vector<uint32_t>& out) const;
    void GetSubMeshIndices(std::vector<uint32_t>& out, size_t subMesh) const;
    void GetIndices(std::vector<uint32_t>& out, size_t subMesh) const;
    size_t GetPrimitiveCount() const;
    bool GetTriangle(uint32_t triangleIndex, uint32_t outIndices[3]) const;
    bool GetIsReadable() const { return m_IsReadable; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    int GetMeshID() const { return m_MeshID; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    // 0 stores the raw buffers; 1 to 3 store them quantised (CompressedMesh).
    int GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(int level) { m_MeshCompression = (uint8_t)level; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    int GetStreamCompression() const { return m_StreamCompression; }
    void SetStreamCompression(int compression) { m_StreamCompression = (uint8_t)compression; }
    int GetOwner() const { return m_Owner; }
    const MeshCollisionData& GetCollisionData() const { return m_CollisionData; }
    MeshCollisionData& GetCollisionData() { return m_CollisionData; }
    // The physics collision meshes of this mesh, made on first use (null without a physics module
    // or when cooking fails).
    void* GetCollisionTriangleMesh() { return m_CollisionData.GetTriangleMesh(*this); }
    void* GetCollisionConvexMesh() { return m_CollisionData.GetConvexMesh(*this); }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    // The channel's name; empty for an index outside the channels.
    std::string GetBlendShapeName(int index) const;
    // The first channel of exactly that name, -1 when none.
    int GetBlendShapeIndex(const std::string& name) const;
    int GetBlendShapeCount() const { return (int)m_Shapes.channels.size(); }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }

    // ---- writing
    void SetVertices(const Vector3f* points, size_t count);
    void SetNormals(const Vector3f* normals, size_t count);
    void SetTangents(const Vector4f* tangents, size_t count);
    void SetUv(int uvSet, const Vector2f* uvs, size_t count);
    void SetColors32(const ColorRGBA32* colors, size_t count);
    void SetColors(const ColorRGBA* colors, size_t count);
    bool SetIndexData(const void* indices, size_t count, size_t subMesh, int topology, int flags);
    bool SetIndices(const uint32_t* indices, size_t count, size_t subMesh, int topology);
    // Negative counts and counts above 65535 are refused.
    void SetSubMeshCount(int64_t count);
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    // The submesh's first vertex and vertex count from its indices.
    void RecalculateSubMeshVertexRange(size_t subMesh) { CalculateSubMeshVertexRange(subMesh); }
    void RecalculateNormals();
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void SetChannelsDirty(uint32_t changedChannels, bool indicesChanged);
    // The index buffer, the submeshes and the colour-order flag of source (baking a skinned mesh).
    void CopyIndicesAndSubMeshesFrom(const Mesh& source);
    uint32_t ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                            const VertexChannelsLayout& formats);
    uint32_t ResizeVerticesForChannels(uint32_t vertexCount, uint32_t channelMask);
    const VertexStreamsLayout& GetStreamsLayout() const;
    const VertexChannelsLayout& GetChannelsLayout() const;
    void RefreshLayout();
    // Merges the inputs (each under its matrix) into target; see MeshCombiner.h.
    static void CombineMeshes(const CombineInstance* inputs, size_t count, Mesh& target, bool mergeSubMeshes,
                              bool useMatrices);
    // The script form of a strip: its triangles appended to out.
    static void SetTriangleStrip(const uint32_t* strip, size_t count, std::vector<uint32_t>& out);

    // ---- skin data
    void SetBindposes(const Matrix4x4f* poses, size_t count);
    const DynamicArray<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    // 4: the influences, 2: the two-bone view, 1: the bone indices; null without bone weights.
    const void* GetBoneWeights(int bonesPerVertex);
    // The largest bone index of any influence (0 without bone weights), and the smallest, capped
    // at 0: a negative answer means an influence names no bone.
    int GetMaxBoneIndex();
    int GetMinBoneIndex();
    const DynamicArray<MinMaxAABB>& GetCachedBonesBounds();
    DynamicArray<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    bool HasBoneWeights() const { return !m_Skin.empty(); }

    // ---- upload
    VBO* GetSharedVBO(uint32_t wantedChannels);
    void UpdateSharedVBO(uint32_t wantedChannels);
    bool CopyToVBO(uint32_t wantedChannels, VBO& target);
    void GetVertexBufferData(VertexBufferData& out, uint32_t wantedChannels);
    void GetIndexBufferData(IndexBufferData& out) const;
    void EnsureColorChannel(uint32_t wantedChannels);
    void MarkDynamic() { m_IsDynamic = true; }
    bool IsDynamic() const { return m_IsDynamic; }
    void UploadMeshData(bool markNoLongerReadable);
    void ReleaseDeviceCache();
    void SyncColorOrder();
    // The handle the mesh renderer records after a batched draw.
    void SetDeviceCacheHandle(uintptr_t handle)
    {
        m_DeviceCacheHandle = handle;
        m_DeviceCacheValid = true;
    }
    bool HasDeviceCache() const { return m_DeviceCacheValid; }
    VBO* GetVBO() const { return m_VBO; }
    uint32_t GetChannelsInVBO() const { return m_ChannelsInVBO; }
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }
    void SetVertexBufferFlag(bool flag) { m_VertexBufferFlag = flag; }
    bool AreColorsSwizzled() const { return m_ColorsSwizzled; }

    // ---- users
    // Components that take the mesh's messages link a node owned by themselves.
    void AddObjectUser(ObjectListNode<Object>& node) { m_ObjectUsers.PushBack(node); }
    void AddIntermediateUser(ObjectListNode<ObjectUser>& node) { m_IntermediateUsers.PushBack(node); }

private:
    // The stored fields in their order; Fields is the mesh itself or a MeshStoredState.
    template<class TransferFunction, class Fields>
    static void TransferStoredFields(TransferFunction& transfer, Fields& fields, const Mesh* compressFrom,
                                     CompressedMesh& compressed, const char*& problem);
    void ReadStored(BinaryReadTransfer& transfer);
    void SwapStoredState(MeshStoredState& state);
    // Why the stored ranges would make a draw or a blend read outside the buffers; null when sound.
    const char* CheckStoredRanges() const;
    void CopyMeshData(const Mesh& source);
    void NotifyUsers(const MessageIdentifier& message);
    void NotifyBoundsChanged();
    void InitNewVertices(uint32_t first, uint32_t count, uint32_t channelMask);
    template<class T>
    bool SetChannel(int channel, const T* data, size_t count, const char* name);
    void SetIndexRange(size_t subMesh, size_t indexCount);
    void CalculateBounds();
    void CalculateSubMeshVertexRange(size_t subMesh);
    void CalculateSubMeshBounds(size_t subMesh);
    // Submesh bounds computed since the last change of positions, indices or submeshes: a
    // submesh's bounds are current while its recorded version equals the mesh's.
    bool AreSubMeshBoundsCurrent(size_t subMesh) const
    {
        return subMesh < m_SubMeshBoundsVersions.size() && m_SubMeshBoundsVersions.size() == m_SubMeshes.size() &&
               m_SubMeshBoundsVersions[subMesh] == m_BoundsInputsVersion;
    }
    void ForgetSubMeshBounds();
    // SetChannelsDirty without forgetting the submesh bounds (the caller keeps them current).
    void MarkChannelsDirty(uint32_t changedChannels, bool indicesChanged);
    bool AppendSubMeshTriangles(std::vector<uint32_t>& out, size_t subMesh) const;
    void ClearSkinCaches();
    void DeleteVBO();

    VertexData m_VertexData;
    uint8_t m_MeshCompression;
    uint8_t m_StreamCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    int m_MeshID;
    int m_MeshUsageFlags;
    DynamicArray<uint8_t> m_IndexBuffer;
    DynamicArray<SubMesh> m_SubMeshes;
    DynamicArray<Matrix4x4f> m_BindPose;
    BlendShapeData m_Shapes;
    DynamicArray<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash;
    DynamicArray<MinMaxAABB> m_CachedBonesAABB;
    DynamicArray<BoneInfluence> m_Skin;
    DynamicArray<TwoBoneInfluence> m_CachedSkin2;
    DynamicArray<int32_t> m_CachedSkin1;
    int m_MaxBoneIndex;
    int m_MinBoneIndex;
    AABB m_LocalAABB;
    MeshCollisionData m_CollisionData;
    ObjectListNode<Object> m_ObjectUsers;
    ObjectUserList m_IntermediateUsers;
    uintptr_t m_DeviceCacheHandle;
    bool m_DeviceCacheValid;
    int m_Owner;
    VBO* m_VBO;
    uint32_t m_ChannelsInVBO;
    bool m_VerticesDirty;
    bool m_IndicesDirty;
    bool m_IsDynamic;
    bool m_VertexBufferFlag;
    bool m_ColorsSwizzled;
    // Set by the first clean-up: the destroy path and the destructor both run it, and the users
    // hear of the deletion once.
    bool m_CleanedUp = false;
    uint32_t m_BoundsInputsVersion;
    // The extremes of the positions SetVertices wrote, while m_PositionBoundsVersion is current.
    MinMaxAABB m_PositionBounds;
    uint32_t m_PositionBoundsVersion;
    std::vector<uint32_t> m_SubMeshBoundsVersions;
};

// A new mesh with the label: constructed, given a run-time instance ID, reset and after-loaded
// with the mode.
Mesh* NewMeshObject(AwakeFromLoadMode mode, MemoryLabel label);

// Registers class 43 "Mesh" (base 130) with its factory; called from start-up code.
void RegisterMeshClass();
