#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/IndexFreeList.h"
#include "Runtime/Geometry/SkinningJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Serialize/SerializedStateCopy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

VOREL_IMPLEMENT_CLASS(Mesh, nullptr, nullptr, nullptr)

namespace MeshDetail
{
// Mesh IDs: small integers, released ones handed out again first. Main thread.
IndexFreeList& GetMeshIDs()
{
    static IndexFreeList ids;
    return ids;
}

const uint32_t kWhite = 0xFFFFFFFFu;
const size_t kMaxVertices = 65536;
const int64_t kMaxSubMeshCount = 65535;

void RegisterMeshClassImplementation()
{
    RegisterClassImplementation(Mesh::GetClassImplementation());
}
} // namespace MeshDetail

using namespace MeshDetail;

void RegisterMeshClass()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterMeshClassImplementation);
}

Mesh::Mesh(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_MeshCompression(0), m_StreamCompression(0), m_IsReadable(true),
      m_KeepVertices(false), m_KeepIndices(false), m_MeshID(0), m_MeshUsageFlags(0), m_IndexBuffer(kMemVertexData),
      m_SubMeshes(kMemGeometry), m_BindPose(kMemGeometry), m_BoneNameHashes(kMemGeometry), m_RootBoneNameHash(0),
      m_CachedBonesAABB(kMemGeometry), m_Skin(kMemGeometry), m_CachedSkin2(kMemGeometry), m_CachedSkin1(kMemGeometry),
      m_MaxBoneIndex(-1), m_MinBoneIndex(0), m_LocalAABB(Vector3f::zero, Vector3f::zero), m_DeviceCacheHandle(0),
      m_DeviceCacheValid(false), m_Owner(0), m_VBO(nullptr), m_ChannelsInVBO(0), m_VerticesDirty(true),
      m_IndicesDirty(true), m_IsDynamic(false), m_VertexBufferFlag(false), m_ColorsSwizzled(false),
      m_BoundsInputsVersion(1), m_PositionBoundsVersion(0)
{
    m_SubMeshes.push_back(SubMesh{0, 0, 0, 0, 0, AABB(Vector3f::zero, Vector3f::zero)});
}

Mesh::~Mesh()
{
    CleanupBeforeDestroy();
    while (!m_ObjectUsers.IsEmpty())
        m_ObjectUsers.First()->Unlink();
    while (!m_IntermediateUsers.IsEmpty())
        m_IntermediateUsers.First()->Unlink();
}

Mesh* Mesh::Produce(MemoryLabel label)
{
    return static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, label, kCreateObjectDefault));
}

Mesh* Mesh::ConstructComplete(MemoryLabel label)
{
    return NewMeshObject(kAwakeInstantiateOrCreateFromCode, label);
}

Mesh* NewMeshObject(AwakeFromLoadMode mode, MemoryLabel label)
{
    Mesh* mesh = Mesh::Produce(label);
    if (mesh)
    {
        mesh->Reset();
        mesh->AfterLoad(mode);
    }
    return mesh;
}

Mesh* Mesh::InstantiateForOwner(Mesh* shared, Object& owner)
{
    if (shared && shared->m_Owner == owner.GetInstanceID())
        return shared;
    if (!IsWorldPlaying())
        VOREL_ERROR_OBJECT("Instantiating mesh due to calling MeshFilter.mesh while the world is not playing. This "
                           "will leak meshes. Please use MeshFilter.sharedMesh instead.",
                           owner.GetInstanceID());
    if (shared && shared->GetVertexCount() > 0)
    {
        Mesh* copy = Produce(shared->GetMemoryLabel());
        CopySerializedFields(*shared, *copy);
        copy->CopyMeshData(*shared);
        copy->SetName((std::string(shared->GetName()) + " Instance").c_str());
        copy->m_Owner = owner.GetInstanceID();
        copy->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        return copy;
    }
    Mesh* mesh = shared ? shared : Produce(owner.GetMemoryLabel());
    mesh->Reset();
    mesh->SetName(owner.GetName());
    mesh->m_Owner = owner.GetInstanceID();
    mesh->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return mesh;
}

void Mesh::CopyMeshData(const Mesh& source)
{
    ReleaseDeviceCache();
    m_MeshCompression = source.m_MeshCompression;
    m_StreamCompression = source.m_StreamCompression;
    m_IsReadable = source.m_IsReadable;
    m_KeepVertices = source.m_KeepVertices;
    m_KeepIndices = source.m_KeepIndices;
    m_MeshUsageFlags = source.m_MeshUsageFlags;
    const VertexData& from = source.m_VertexData;
    VertexStreamsLayout streams;
    VertexChannelsLayout formats;
    from.GetStreamMasks(streams);
    from.GetChannelFormats(formats);
    VertexData empty;
    m_VertexData.Swap(empty);
    m_VertexData.Resize(from.GetVertexCount(), from.GetChannelMask(), streams, formats);
    if (from.GetDataSize())
        std::memcpy(m_VertexData.GetDataPtr(), from.GetDataPtr(), from.GetDataSize());
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_BindPose = source.m_BindPose;
    m_Shapes.vertices = source.m_Shapes.vertices;
    m_Shapes.shapes = source.m_Shapes.shapes;
    m_Shapes.channels = source.m_Shapes.channels;
    m_Shapes.fullWeights = source.m_Shapes.fullWeights;
    m_BoneNameHashes = source.m_BoneNameHashes;
    m_RootBoneNameHash = source.m_RootBoneNameHash;
    m_Skin = source.m_Skin;
    m_LocalAABB = source.m_LocalAABB;
    m_ColorsSwizzled = source.m_ColorsSwizzled;
    ClearSkinCaches();
    SetChannelsDirty(m_VertexData.GetChannelMask(), true);
}

void Mesh::CopyIndicesAndSubMeshesFrom(const Mesh& source)
{
    ReleaseDeviceCache();
    ForgetSubMeshBounds();
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_ColorsSwizzled = source.m_ColorsSwizzled;
}

bool Mesh::CleanupBeforeDestroy()
{
    if (m_CleanedUp)
        return true;
    m_CleanedUp = true;
    ReleaseDeviceCache();
    NotifyUsers(Messages::OnDidModifyMeshDelete);
    ObjectUsers::SendNotification(m_IntermediateUsers, kObjectUserAssetDeleted);
    m_CollisionData.Cleanup();
    DeleteVBO();
    if (m_MeshID != 0)
    {
        GetMeshIDs().Free(m_MeshID);
        m_MeshID = 0;
    }
    return true;
}

void Mesh::AfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    m_CollisionData.AfterLoad(mode);
    UploadMeshData(!m_IsReadable);
    if (m_MeshID == 0)
        m_MeshID = GetMeshIDs().Allocate();
}

void Mesh::AwakeOnLoadingThread()
{
    m_CollisionData.CookOnLoadingThread(*this);
}

size_t Mesh::GetRuntimeMemorySize() const
{
    return sizeof(Mesh) + m_VertexData.GetDataSize() + m_IndexBuffer.size() + m_SubMeshes.size() * sizeof(SubMesh) +
           m_Skin.size() * sizeof(BoneInfluence) + m_BindPose.size() * sizeof(Matrix4x4f);
}

// ------------------------------------------------------------------------------------ messages

void Mesh::NotifyUsers(const MessageIdentifier& message)
{
    for (ObjectListNode<Object>* node = m_ObjectUsers.First(); node != &m_ObjectUsers;)
    {
        ObjectListNode<Object>* next = node->Next();
        MessageData data(message.parameterCode, reinterpret_cast<intptr_t>(this));
        SendMessageToObject(*node->GetOwner(), message, data);
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    NotifyUsers(Messages::OnDidModifyMeshBounds);
    ObjectUsers::SendNotification(m_IntermediateUsers, kObjectUserBoundsChanged);
}

void Mesh::ForgetSubMeshBounds()
{
    m_SubMeshBoundsVersions.clear();
    if (++m_BoundsInputsVersion == 0)
        m_BoundsInputsVersion = 1;
}

void Mesh::SetChannelsDirty(uint32_t changedChannels, bool indicesChanged)
{
    if ((changedChannels & kVertexMaskVertex) || indicesChanged)
        ForgetSubMeshBounds();
    MarkChannelsDirty(changedChannels, indicesChanged);
}

void Mesh::MarkChannelsDirty(uint32_t changedChannels, bool indicesChanged)
{
    m_VerticesDirty |= changedChannels != 0;
    m_IndicesDirty |= indicesChanged;
    if ((changedChannels & kVertexMaskVertex) || indicesChanged)
    {
        m_CollisionData.SetChangedFlagIfNonEmpty();
        m_CachedBonesAABB.ClearAndFree();
    }
    NotifyUsers(Messages::OnDidModifyMesh);
}

// ------------------------------------------------------------------------------------ reading

void Mesh::CopyVertexPositions(Vector3f* out) const
{
    StrideIterator<Vector3f> positions = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    const uint32_t count = GetVertexCount();
    for (uint32_t i = 0; positions && i < count; ++i)
        out[i] = positions[i];
}

void Mesh::GetColors32(ColorRGBA32* out) const
{
    StrideIterator<ColorRGBA32> colors = m_VertexData.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    for (uint32_t i = 0; colors && i < GetVertexCount(); ++i)
        out[i] = colors[i];
}

void Mesh::GetColors(ColorRGBA* out) const
{
    StrideIterator<ColorRGBA32> colors = m_VertexData.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);
    for (uint32_t i = 0; colors && i < GetVertexCount(); ++i)
    {
        const ColorRGBA32 c = colors[i];
        out[i] = ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
}

void Mesh::GetUv(int uvSet, Vector2f* out) const
{
    StrideIterator<Vector2f> uvs = m_VertexData.MakeUVIterator<Vector2f>(uvSet);
    for (uint32_t i = 0; uvs && i < GetVertexCount(); ++i)
        out[i] = uvs[i];
}

uint16_t* Mesh::GetSubMeshBuffer16(size_t subMesh)
{
    ForgetSubMeshBounds();
    if (m_IndexBuffer.empty() || subMesh >= m_SubMeshes.size() || m_SubMeshes[subMesh].firstByte >= m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

bool Mesh::AppendSubMeshTriangles(std::vector<uint32_t>& out, size_t subMesh) const
{
    if (subMesh >= m_SubMeshes.size())
    {
        VOREL_ERROR("Failed getting triangles. Submesh index is out of bounds.");
        return false;
    }
    const SubMesh& sub = m_SubMeshes[subMesh];
    if (m_IndexBuffer.empty() || sub.firstByte >= m_IndexBuffer.size())
        return sub.topology <= kPrimitiveQuads;
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + sub.firstByte);
    switch (sub.topology)
    {
    case kPrimitiveTriangles:
        out.insert(out.end(), indices, indices + sub.indexCount);
        return true;
    case kPrimitiveQuads:
        for (uint32_t q = 0; q + 4 <= sub.indexCount; q += 4)
        {
            const uint16_t* quad = indices + q;
            const uint32_t triangles[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
            out.insert(out.end(), triangles, triangles + 6);
        }
        return true;
    case kPrimitiveTriangleStrip:
        AppendStripTriangles16(indices, sub.indexCount, out);
        return true;
    default:
        VOREL_ERROR("Failed getting triangles. Submesh topology is lines or points.");
        return false;
    }
}

void Mesh::GetAllTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        AppendSubMeshTriangles(out, s);
}

void Mesh::GetSubMeshIndices(std::vector<uint32_t>& out, size_t subMesh) const
{
    out.clear();
    AppendSubMeshTriangles(out, subMesh);
}

void Mesh::GetIndices(std::vector<uint32_t>& out, size_t subMesh) const
{
    out.clear();
    if (subMesh >= m_SubMeshes.size())
    {
        VOREL_ERROR("Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& sub = m_SubMeshes[subMesh];
    if (sub.indexCount == 0 || sub.firstByte >= m_IndexBuffer.size())
        return;
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + sub.firstByte);
    out.assign(indices, indices + sub.indexCount);
}

size_t Mesh::GetPrimitiveCount() const
{
    size_t count = 0;
    for (const SubMesh& sub : m_SubMeshes)
    {
        const size_t n = sub.indexCount;
        switch (sub.topology)
        {
        case kPrimitiveTriangles: count += n / 3; break;
        case kPrimitiveTriangleStrip: count += n >= 2 ? n - 2 : 0; break;
        case kPrimitiveQuads: count += (n / 4) * 2; break;
        case kPrimitiveLines: count += n / 2; break;
        case kPrimitiveLineStrip: count += n >= 1 ? n - 1 : 0; break;
        case kPrimitivePoints: count += n; break;
        default: break;
        }
    }
    return count;
}

bool Mesh::GetTriangle(uint32_t triangleIndex, uint32_t outIndices[3]) const
{
    std::vector<uint32_t> triangles;
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        if (m_SubMeshes[s].topology <= kPrimitiveQuads)
            AppendSubMeshTriangles(triangles, s);
    if ((size_t)triangleIndex >= triangles.size() / 3)
        return false;
    std::memcpy(outIndices, &triangles[3 * (size_t)triangleIndex], 3 * sizeof(uint32_t));
    return true;
}

// ------------------------------------------------------------------------------------ layout

const VertexStreamsLayout& Mesh::GetStreamsLayout() const
{
    return !m_Skin.empty() || m_Shapes.GetChannelCount() > 0 ? StreamsSkinned : StreamsSingle;
}

const VertexChannelsLayout& Mesh::GetChannelsLayout() const
{
    // The skin jobs read packed float streams: skinned and blend-shape meshes stay float.
    if (!m_Skin.empty() || m_Shapes.GetChannelCount() > 0)
        return ChannelFormatsFloat;
    const bool halfVertices = GetGraphicsCaps().gles.hasVertexHalfFloat;
    if (m_StreamCompression == 2 && halfVertices)
        return ChannelFormatsByte;
    if (m_StreamCompression == 1 && halfVertices)
        return ChannelFormatsHalf;
    return ChannelFormatsFloat;
}

uint32_t Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                              const VertexChannelsLayout& formats)
{
    const uint32_t oldMask = m_VertexData.GetChannelMask();
    if (vertexCount != m_VertexData.GetVertexCount() || channelMask != oldMask ||
        !m_VertexData.ConformsToStreams(streams) || !m_VertexData.ConformsToFormats(formats))
    {
        ReleaseDeviceCache();
        ForgetSubMeshBounds();
        m_VertexData.Resize(vertexCount, channelMask, streams, formats);
        if (!m_Skin.empty())
            m_Skin.resize(vertexCount, BoneInfluence{{0, 0, 0, 0}, {0, 0, 0, 0}});
    }
    return m_VertexData.GetChannelMask() & ~oldMask;
}

uint32_t Mesh::ResizeVerticesForChannels(uint32_t vertexCount, uint32_t channelMask)
{
    return ResizeVertices(vertexCount, channelMask, GetStreamsLayout(), GetChannelsLayout());
}

void Mesh::RefreshLayout()
{
    ResizeVerticesForChannels(GetVertexCount(), GetAvailableChannels());
    SyncColorOrder();
}

void Mesh::InitNewVertices(uint32_t first, uint32_t count, uint32_t channelMask)
{
    const VertexData& vd = m_VertexData;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0 || !vd.HasChannel(c))
            continue;
        uint8_t* data = vd.GetChannelPointer(c);
        const size_t stride = vd.GetChannelStride(c);
        const ChannelInfo& info = vd.GetChannel(c);
        const size_t size = (size_t)GetVertexFormatSize(info.format) * info.dimension;
        const uint8_t* uv0 = vd.GetChannelPointer(kVertexChannelTexCoord0);
        for (uint32_t i = first; i < first + count; ++i)
        {
            uint8_t* element = data + i * stride;
            if (c == kVertexChannelColor)
                std::memcpy(element, &kWhite, 4);
            else if (c == kVertexChannelTexCoord1 && uv0 && vd.GetChannel(kVertexChannelTexCoord0).format == info.format)
                std::memcpy(element, uv0 + i * vd.GetChannelStride(kVertexChannelTexCoord0), size);
            else
                std::memset(element, 0, size);
        }
    }
}

// ------------------------------------------------------------------------------------ writing

void Mesh::SetVertices(const Vector3f* points, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (count >= kMaxVertices)
    {
        VOREL_ERROR("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    if (count < oldCount)
    {
        const uint16_t* indices = reinterpret_cast<const uint16_t*>(m_IndexBuffer.data());
        for (size_t i = 0, n = m_IndexBuffer.size() / 2; i < n; ++i)
            if (indices[i] >= count)
            {
                VOREL_ERROR("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                            "referenced by the triangles array.");
                return;
            }
    }
    ReleaseDeviceCache();
    const bool countChanged = count != oldCount;
    if (countChanged || !m_VertexData.HasChannel(kVertexChannelVertex))
    {
        const uint32_t mask = GetAvailableChannels() | kVertexMaskVertex;
        ResizeVerticesForChannels((uint32_t)count, mask);
        // New vertices of the other channels get defaults, also when growing from none (a cleared
        // mesh that kept its layout), so no uninitialised bytes reach the device.
        if (count > oldCount && (mask & ~kVertexMaskVertex) != 0)
            InitNewVertices(oldCount, (uint32_t)count - oldCount, mask & ~kVertexMaskVertex);
    }
    uint8_t* positions = m_VertexData.GetChannelPointer(kVertexChannelVertex);
    MinMaxAABB written;
    if (positions && count > 0)
        CopyPointsWithMinMax(&points[0].x, count, positions, m_VertexData.GetChannelStride(kVertexChannelVertex),
                             &written.m_Min.x, &written.m_Max.x);
    SetChannelsDirty(kVertexMaskVertex, false);
    // The copy found the extremes on the way: RecalculateBounds takes them while nothing moved.
    m_PositionBounds = written;
    m_PositionBoundsVersion = positions && count > 0 ? m_BoundsInputsVersion : 0;
    if (countChanged)
    {
        CalculateBounds();
        NotifyBoundsChanged();
    }
}

template<class T>
bool Mesh::SetChannel(int channel, const T* data, size_t count, const char* name)
{
    if (data && count > 0)
    {
        if (count != GetVertexCount())
        {
            VOREL_ERROR_FORMAT("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                               "Mesh.vertices array.",
                               name);
            return false;
        }
        if (!m_VertexData.HasChannel(channel))
            ResizeVerticesForChannels(GetVertexCount(), GetAvailableChannels() | (1u << channel));
        StrideIterator<T> out = m_VertexData.MakeChannelIterator<T>(channel);
        for (size_t i = 0; i < count; ++i)
            out[i] = data[i];
        return true;
    }
    ResizeVerticesForChannels(GetVertexCount(), GetAvailableChannels() & ~(1u << channel));
    return true;
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    ReleaseDeviceCache();
    if (!SetChannel(kVertexChannelNormal, normals, count, "normals"))
        return;
    m_VerticesDirty = true;
    NotifyUsers(Messages::OnDidModifyMesh);
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    ReleaseDeviceCache();
    if (!SetChannel(kVertexChannelTangent, tangents, count, "tangents"))
        return;
    m_VerticesDirty = true;
    NotifyUsers(Messages::OnDidModifyMesh);
}

void Mesh::SetUv(int uvSet, const Vector2f* uvs, size_t count)
{
    if (m_StreamCompression != 0 || uvSet < 0 || uvSet > 1)
        return;
    ReleaseDeviceCache();
    const int channel = kVertexChannelTexCoord0 + uvSet;
    if (!SetChannel(channel, uvs, count, uvSet == 0 ? "uv" : "uv2"))
        return;
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    ReleaseDeviceCache();
    m_ColorsSwizzled = GetGraphicsCaps().needsSwizzledVertexColors;
    if (!SetChannel(kVertexChannelColor, colors, count, "colors"))
        return;
    m_VerticesDirty = true;
    NotifyUsers(Messages::OnDidModifyMesh);
}

void Mesh::SetColors(const ColorRGBA* colors, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    // Each component clamped to [0, 1], scaled by 255 and rounded; then the 32-bit setter, which
    // checks the count and names "colors" when it refuses.
    std::vector<ColorRGBA32> bytes(colors ? count : 0);
    auto toByte = [](float v) {
        const float clamped = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
        return (uint8_t)(clamped * 255.0f + 0.5f);
    };
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = ColorRGBA32{toByte(colors[i].r), toByte(colors[i].g), toByte(colors[i].b), toByte(colors[i].a)};
    SetColors32(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void Mesh::SetIndexRange(size_t subMesh, size_t indexCount)
{
    SubMesh& sub = m_SubMeshes[subMesh];
    const size_t oldBytes = (size_t)sub.indexCount * 2;
    const size_t newBytes = indexCount * 2;
    const size_t begin = sub.firstByte;
    const size_t total = m_IndexBuffer.size();
    if (newBytes < oldBytes)
    {
        std::memmove(m_IndexBuffer.data() + begin + newBytes, m_IndexBuffer.data() + begin + oldBytes,
                     total - begin - oldBytes);
        m_IndexBuffer.resize_uninitialized(total - (oldBytes - newBytes));
    }
    else if (newBytes > oldBytes)
    {
        const size_t grow = newBytes - oldBytes;
        m_IndexBuffer.resize_uninitialized(total + grow);
        std::memmove(m_IndexBuffer.data() + begin + newBytes, m_IndexBuffer.data() + begin + oldBytes,
                     total - begin - oldBytes);
        std::memset(m_IndexBuffer.data() + begin + oldBytes, 0, grow);
    }
    sub.indexCount = (uint32_t)indexCount;
    for (size_t s = subMesh + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + 2 * m_SubMeshes[s - 1].indexCount;
}

bool Mesh::SetIndexData(const void* indices, size_t count, size_t subMesh, int topology, int flags)
{
    ReleaseDeviceCache();
    const bool reserveOnly = (flags & kMeshIndicesReserveOnly) != 0;
    if (!indices && count > 0 && !reserveOnly)
    {
        VOREL_ERROR("failed setting triangles. triangles is NULL");
        return false;
    }
    if (subMesh >= m_SubMeshes.size())
    {
        VOREL_ERROR("Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // A value outside the topology enumeration would reach the device's draw switch.
    if (topology < kPrimitiveTriangles || topology > kPrimitivePoints)
    {
        VOREL_ERROR("Failed setting triangles. The topology is not a mesh topology.");
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        VOREL_ERROR("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool sixteenBit = (flags & kMeshIndices16Bit) != 0;
    uint32_t low = 0, high = 0;
    if (!reserveOnly)
    {
        // 32-bit values are compared whole (as unsigned) before anything is truncated.
        if (sixteenBit)
            MinMaxOfIndices(static_cast<const uint16_t*>(indices), count, low, high);
        else
            MinMaxOfIndices(static_cast<const uint32_t*>(indices), count, low, high);
        if (count > 0 && high >= GetVertexCount())
        {
            VOREL_ERROR("Failed setting triangles. Some indices are referencing out of bounds vertices.");
            return false;
        }
    }
    SetIndexRange(subMesh, count);
    // This submesh's old bounds no longer hold; they are current again once computed below.
    if (subMesh < m_SubMeshBoundsVersions.size())
        m_SubMeshBoundsVersions[subMesh] = 0;
    SubMesh& sub = m_SubMeshes[subMesh];
    sub.topology = topology;
    if (!reserveOnly && count > 0)
    {
        uint16_t* out = reinterpret_cast<uint16_t*>(m_IndexBuffer.data() + sub.firstByte);
        if (sixteenBit)
            std::memcpy(out, indices, count * 2);
        else
            NarrowIndices(static_cast<const uint32_t*>(indices), count, out);
    }
    if (flags & kMeshIndicesWholeMesh)
    {
        if (!m_SubMeshBoundsVersions.empty())
            m_SubMeshBoundsVersions[0] = 0;
        SubMesh& first = m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        // The checked values are the stored ones: their extremes are the vertex range.
        if (!reserveOnly && count > 0)
        {
            sub.firstVertex = low;
            sub.vertexCount = high - low + 1;
        }
        else
            CalculateSubMeshVertexRange(subMesh);
        CalculateSubMeshBounds(subMesh);
        // Reserved indices are written by the caller afterwards.
        if (reserveOnly)
            m_SubMeshBoundsVersions[subMesh] = 0;
        NotifyBoundsChanged();
    }
    if (flags & kMeshIndicesMarkCollisionChanged)
        m_CollisionData.SetChangedFlagIfNonEmpty();
    // Only this submesh's indices changed, and its bounds were computed from them just now.
    MarkChannelsDirty(0, true);
    return true;
}

bool Mesh::SetIndices(const uint32_t* indices, size_t count, size_t subMesh, int topology)
{
    return SetIndexData(indices, count, subMesh, topology, kMeshIndicesMarkCollisionChanged);
}

void Mesh::SetSubMeshCount(int64_t count)
{
    if (count < 0)
    {
        VOREL_ERROR("subMeshCount can't be set to negative value");
        return;
    }
    if (count > kMaxSubMeshCount)
    {
        VOREL_ERROR("subMeshCount can't be larger than 65535");
        return;
    }
    ReleaseDeviceCache();
    const size_t n = (size_t)count;
    if (n != m_SubMeshes.size())
        ForgetSubMeshBounds();
    if (n == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (n < m_SubMeshes.size())
    {
        m_IndexBuffer.resize_uninitialized(std::min<size_t>(m_SubMeshes[n].firstByte, m_IndexBuffer.size()));
        m_SubMeshes.resize_uninitialized(n);
    }
    else if (n > m_SubMeshes.size())
    {
        const uint32_t end = (uint32_t)m_IndexBuffer.size();
        m_SubMeshes.resize(n, SubMesh{end, 0, 0, 0, 0, AABB(Vector3f::zero, Vector3f::zero)});
        CalculateBounds();
        NotifyBoundsChanged();
    }
}

void Mesh::CalculateSubMeshVertexRange(size_t subMesh)
{
    SubMesh& sub = m_SubMeshes[subMesh];
    if (sub.indexCount == 0)
    {
        sub.firstVertex = sub.vertexCount = 0;
        return;
    }
    uint32_t low, high;
    MinMaxOfIndices(reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + sub.firstByte), sub.indexCount, low, high);
    sub.firstVertex = low;
    sub.vertexCount = high - low + 1;
}

void Mesh::CalculateSubMeshBounds(size_t subMesh)
{
    SubMesh& sub = m_SubMeshes[subMesh];
    const uint8_t* positions = m_VertexData.GetChannelPointer(kVertexChannelVertex);
    if (m_SubMeshBoundsVersions.size() != m_SubMeshes.size())
        m_SubMeshBoundsVersions.assign(m_SubMeshes.size(), 0);
    m_SubMeshBoundsVersions[subMesh] = m_BoundsInputsVersion;
    if (!positions || sub.indexCount == 0 || sub.firstByte >= m_IndexBuffer.size())
    {
        sub.localAABB = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    MinMaxAABB box;
    MinMaxOfStridedPoints(positions, m_VertexData.GetChannelStride(kVertexChannelVertex), sub.indexCount,
                          reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + sub.firstByte), &box.m_Min.x,
                          &box.m_Max.x);
    sub.localAABB = box.ToAABB();
}

void Mesh::CalculateBounds()
{
    const uint8_t* positions = m_VertexData.GetChannelPointer(kVertexChannelVertex);
    const uint32_t count = GetVertexCount();
    if (positions && count > 0)
    {
        const size_t stride = m_VertexData.GetChannelStride(kVertexChannelVertex);
        MinMaxAABB box = m_PositionBounds;
        if (m_PositionBoundsVersion != m_BoundsInputsVersion)
            MinMaxOfStridedPoints(positions, stride, count, nullptr, &box.m_Min.x, &box.m_Max.x);
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < count)
                box.Encapsulate(*reinterpret_cast<const Vector3f*>(positions + v.index * stride) + v.vertex);
        m_LocalAABB = box.ToAABB();
    }
    else
        m_LocalAABB = AABB(Vector3f::zero, Vector3f::zero);
    // A rebuild that set every submesh's indices after its vertices computed these already.
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        if (!AreSubMeshBoundsCurrent(s))
            CalculateSubMeshBounds(s);
}

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

void Mesh::RecalculateBounds()
{
    CalculateBounds();
    NotifyBoundsChanged();
}

void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    ReleaseDeviceCache();
    const uint32_t count = GetVertexCount();
    if (count > 0)
    {
        if (!m_VertexData.HasChannel(kVertexChannelNormal))
            ResizeVerticesForChannels(count, GetAvailableChannels() | kVertexMaskNormal);
        std::vector<uint32_t> triangles;
        for (size_t s = 0; s < m_SubMeshes.size(); ++s)
            if (m_SubMeshes[s].topology <= kPrimitiveQuads)
                AppendSubMeshTriangles(triangles, s);
        if (m_VertexData.HasChannel(kVertexChannelVertex))
            CalculateNormals(m_VertexData.GetChannelPointer(kVertexChannelVertex),
                             m_VertexData.GetChannelStride(kVertexChannelVertex), triangles.data(), count,
                             triangles.size() / 3, m_VertexData.GetChannelPointer(kVertexChannelNormal),
                             m_VertexData.GetChannelStride(kVertexChannelNormal));
    }
    m_VerticesDirty = true;
    NotifyUsers(Messages::OnDidModifyMesh);
}

void Mesh::Clear(bool keepVertexLayout)
{
    ReleaseDeviceCache();
    ForgetSubMeshBounds();
    const uint32_t oldMask = GetAvailableChannels();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh{0, 0, 0, 0, 0, AABB(Vector3f::zero, Vector3f::zero)});
    m_Shapes.Clear();
    m_IndexBuffer.ClearAndFree();
    if (GetVertexCount() > 0)
    {
        if (keepVertexLayout)
            ResizeVerticesForChannels(0, oldMask);
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.ClearAndFree();
    m_ColorsSwizzled = false;
    ClearSkinCaches();
    SetChannelsDirty(oldMask, true);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const uint32_t count = source.GetVertexCount();
    const uint32_t mask = source.GetAvailableChannels();
    ResizeVerticesForChannels(count, mask);
    const VertexData& from = source.m_VertexData;
    VertexData::CopyChannels(count, mask & ~(kVertexMaskVertex | kVertexMaskNormal | kVertexMaskTangent), from,
                             m_VertexData);
    Matrix4x4f inverse;
    InvertMatrix4x4General3D(matrix, inverse);
    Matrix4x4f normalMatrix;
    TransposeMatrix4x4(inverse.m_Data, normalMatrix.m_Data);
    auto transformDirection = [&normalMatrix](const Vector3f& d) {
        const Vector3f v = normalMatrix.MultiplyVector3(d);
        const float length = Magnitude(v);
        return length > 0.00001f ? v / length : Vector3f::zero;
    };
    StrideIterator<Vector3f> inPos = from.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    StrideIterator<Vector3f> outPos = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    StrideIterator<Vector3f> inNormal = from.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    StrideIterator<Vector3f> outNormal = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    StrideIterator<Vector4f> inTangent = from.MakeTangentIterator<Vector4f>();
    StrideIterator<Vector4f> outTangent = m_VertexData.MakeTangentIterator<Vector4f>();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (inPos && outPos)
            outPos[i] = matrix.MultiplyPoint3(inPos[i]);
        if (inNormal && outNormal)
            outNormal[i] = transformDirection(inNormal[i]);
        if (inTangent && outTangent)
        {
            const Vector4f t = inTangent[i];
            const Vector3f xyz = transformDirection(Vector3f(t.x, t.y, t.z));
            outTangent[i] = Vector4f{xyz.x, xyz.y, xyz.z, t.w};
        }
    }
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    m_ColorsSwizzled = source.m_ColorsSwizzled;
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(mask, true);
    ClearSkinCaches();
}

void Mesh::SetTriangleStrip(const uint32_t* strip, size_t count, std::vector<uint32_t>& out)
{
    AppendStripTriangles32(strip, count, out);
}
