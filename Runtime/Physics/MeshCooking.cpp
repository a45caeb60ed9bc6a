#include "Runtime/Physics/MeshCooking.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <atomic>
#include <cstring>

// ---- MemoryStream --------------------------------------------------------------------------

MemoryStream::MemoryStream(const uint8_t* buffer, size_t length)
    : m_OwnsBuffer(false), m_WritePosition(length), m_Capacity(length), m_Buffer(const_cast<uint8_t*>(buffer))
{
}

MemoryStream::MemoryStream(size_t capacity)
    : m_OwnsBuffer(true), m_WritePosition(0), m_Capacity(capacity),
      m_Buffer(capacity ? static_cast<uint8_t*>(MemAlloc(capacity, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__)) : nullptr)
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer)
        MemFree(m_Buffer, kMemPhysics);
}

bool MemoryStream::Take(void* out, size_t size) const
{
    // Bounded by the bytes written, never by the capacity: a grown buffer's tail is uninitialised.
    if (size > m_WritePosition - m_ReadPosition)
    {
        std::memset(out, 0, size);
        m_ReadFailed = true;
        return false;
    }
    std::memcpy(out, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
    return true;
}

NxU8 MemoryStream::readByte() const { NxU8 v; Take(&v, sizeof v); return v; }
NxU16 MemoryStream::readWord() const { NxU16 v; Take(&v, sizeof v); return v; }
NxU32 MemoryStream::readDword() const { NxU32 v; Take(&v, sizeof v); return v; }
NxF32 MemoryStream::readFloat() const { NxF32 v; Take(&v, sizeof v); return v; }
NxF64 MemoryStream::readDouble() const { NxF64 v; Take(&v, sizeof v); return v; }
void MemoryStream::readBuffer(void* buffer, NxU32 size) const { Take(buffer, size); }

NxStream& MemoryStream::storeBuffer(const void* buffer, NxU32 size)
{
    if (m_WritePosition + size > m_Capacity)
    {
        const size_t capacity = m_Capacity + (size <= 4096 ? 4096 : 2 * size_t(size));
        uint8_t* grown = static_cast<uint8_t*>(MemAlloc(capacity, 16, kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__));
        if (m_WritePosition)
            std::memcpy(grown, m_Buffer, m_WritePosition);
        if (m_OwnsBuffer && m_Buffer)
            MemFree(m_Buffer, kMemPhysics);
        m_Buffer = grown;
        m_Capacity = capacity;
        m_OwnsBuffer = true;
    }
    if (size)
        std::memcpy(m_Buffer + m_WritePosition, buffer, size);
    m_WritePosition += size;
    return *this;
}

NxStream& MemoryStream::storeByte(NxU8 b) { return storeBuffer(&b, sizeof b); }
NxStream& MemoryStream::storeWord(NxU16 w) { return storeBuffer(&w, sizeof w); }
NxStream& MemoryStream::storeDword(NxU32 d) { return storeBuffer(&d, sizeof d); }
NxStream& MemoryStream::storeFloat(NxF32 f) { return storeBuffer(&f, sizeof f); }
NxStream& MemoryStream::storeDouble(NxF64 f) { return storeBuffer(&f, sizeof f); }

// ---- Welding and extraction ----------------------------------------------------------------

bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap)
{
    const size_t n = positions.size();
    size_t tableSize = 1;
    while (tableSize < n)
        tableSize <<= 1;
    // One block: the bucket heads, then one chain link per kept vertex.
    DynamicArray<int32_t> table(kMemDynamicArray);
    table.resize_uninitialized(tableSize + n);
    int32_t* heads = table.data();
    int32_t* links = heads + tableSize;
    for (size_t i = 0; i < tableSize; ++i)
        heads[i] = -1;
    remap.resize_uninitialized(n);

    Vector3f* p = positions.data();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t bits[3];
        std::memcpy(bits, &p[i], sizeof bits);
        uint32_t h = (bits[0] + 11u * bits[1] - 17u * bits[2]) & 0x7fffffffu;
        h = (h ^ (h >> 12) ^ (h >> 22)) & uint32_t(tableSize - 1);
        int32_t match = -1;
        for (int32_t m = heads[h]; m >= 0; m = links[m])
        {
            // Bit patterns, as the hash: 0.0 and -0.0 stay apart; a NaN never equals itself as a
            // float, and merging two NaN vertices would only hide a broken mesh.
            uint32_t other[3];
            std::memcpy(other, &p[m], sizeof other);
            if (other[0] == bits[0] && other[1] == bits[1] && other[2] == bits[2] &&
                !(p[i].x != p[i].x || p[i].y != p[i].y || p[i].z != p[i].z))
            {
                match = m;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = uint16_t(match);
            continue;
        }
        p[kept] = p[i];
        remap[i] = uint16_t(kept);
        links[kept] = heads[h];
        heads[h] = int32_t(kept);
        ++kept;
    }
    if (kept == n)
        return false;
    positions.resize_uninitialized(kept);
    for (uint16_t& index : indices)
        index = remap[index];
    return true;
}

bool ExtractCollisionData(Mesh& mesh, DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        VOREL_ERROR_OBJECT("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                           mesh.GetInstanceID());
        return false;
    }
    if (vertexCount > 65536)
    {
        VOREL_ERROR_OBJECT(FormatString("Failed to extract collision data: the mesh \"%s\" has %u vertices, more than the 65536 a collision mesh can index.",
                                        mesh.GetName(), vertexCount),
                           mesh.GetInstanceID());
        return false;
    }
    positions.resize_uninitialized(vertexCount);
    mesh.CopyVertexPositions(positions.data());
    indices.clear();
    const DynamicArray<uint8_t>& buffer = mesh.GetIndexBuffer();
    for (size_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        if (sub.topology != 0 && sub.topology != 1)
        {
            VOREL_ERROR_OBJECT("Failed to extract collision data: non-triangle mesh.", mesh.GetInstanceID());
            return false;
        }
        if (size_t(sub.firstByte) + size_t(sub.indexCount) * 2 > buffer.size())
            return false;
        const uint16_t* source = reinterpret_cast<const uint16_t*>(buffer.data() + sub.firstByte);
        const size_t at = indices.size();
        if (sub.topology == 0)
        {
            indices.resize_uninitialized(at + sub.indexCount);
            std::memcpy(indices.data() + at, source, size_t(sub.indexCount) * 2);
        }
        else
        {
            indices.resize_uninitialized(at + 3 * CountTrianglesInStrip(source, sub.indexCount));
            indices.resize_uninitialized(at + Destripify(source, sub.indexCount, indices.data() + at));
        }
    }
    for (uint16_t index : indices)
        if (index >= vertexCount)
            return false;
    WeldVertices(positions, indices, remap);
    return true;
}

// ---- Cooking -------------------------------------------------------------------------------

namespace
{
std::atomic<bool> g_CookingAvailable{true};
}

bool IsPhysicsCookingAvailable() { return g_CookingAvailable.load(std::memory_order_acquire); }
void SetPhysicsCookingAvailable(bool available) { g_CookingAvailable.store(available, std::memory_order_release); }

bool CookNxMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int scaleType, NxStream& stream)
{
    if (!IsPhysicsCookingAvailable())
        return false;
    DynamicArray<Vector3f> positions(kMemDynamicArray);
    DynamicArray<uint16_t> indices(kMemDynamicArray), remap(kMemDynamicArray);
    if (!ExtractCollisionData(mesh, positions, indices, remap))
        return false;
    if (scaleType != 0)
        for (Vector3f& p : positions)
            p = matrix.MultiplyVector3(p);
    if (convex)
    {
        NxConvexMeshDesc desc;
        desc.numVertices = NxU32(positions.size());
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.points = positions.data();
        desc.flags = NX_CF_COMPUTE_CONVEX;
        return NxCookConvexMesh(desc, stream);
    }
    if (indices.size() == 3) // one triangle goes to the kit as two identical ones
        for (int k = 0; k < 3; ++k)
            indices.push_back(indices[k]);
    NxTriangleMeshDesc desc;
    desc.numVertices = NxU32(positions.size());
    desc.numTriangles = NxU32(indices.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(uint16_t);
    desc.points = positions.data();
    desc.triangles = indices.data();
    desc.flags = NX_MF_16_BIT_INDICES | ((scaleType & 4) ? NX_MF_FLIPNORMALS : 0);
    return NxCookTriangleMesh(desc, stream);
}

void* CookAndCreateNxMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int scaleType)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return nullptr;
    MemoryStream stream(0);
    if (!CookNxMesh(mesh, convex, matrix, scaleType, stream))
        return nullptr;
    if (convex)
        return sdk->createConvexMesh(stream);
    return sdk->createTriangleMesh(stream);
}

MemoryStream* CookNxMeshToNewStream(Mesh& mesh, bool convex)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    MemoryStream* stream = new MemoryStream(0);
    if (CookNxMesh(mesh, convex, identity, 0, *stream))
        return stream;
    // A failed cook hands back nothing: the caller would create a kit mesh from the partial bytes.
    delete stream;
    return nullptr;
}
