#pragma once

// Collision meshes from render meshes: the in-memory stream cooking writes and mesh creation
// reads, the extraction of a mesh's positions and triangles, the welding of bit-identical
// vertices, and the cooking paths the physics module exposes. Extraction and cooking keep no
// state outside the call, so the loading thread cooks while the main thread steps.

#include "Platform/PhysicsKit/NxPhysics.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

class Mesh;
struct Matrix4x4f;

// An NxStream over a byte buffer: either a caller's (not owned; for reading) or its own (owned,
// grown as it is written). Reads are bounded by the bytes written.
class MemoryStream : public NxStream
{
public:
    // A stream reading the caller's length bytes (not owned).
    MemoryStream(const uint8_t* buffer, size_t length);
    // A new owned buffer of the given capacity (0 for the cooking paths).
    explicit MemoryStream(size_t capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    NxU8 readByte() const override;
    NxU16 readWord() const override;
    NxU32 readDword() const override;
    NxF32 readFloat() const override;
    NxF64 readDouble() const override;
    void readBuffer(void* buffer, NxU32 size) const override;
    NxStream& storeByte(NxU8 b) override;
    NxStream& storeWord(NxU16 w) override;
    NxStream& storeDword(NxU32 d) override;
    NxStream& storeFloat(NxF32 f) override;
    NxStream& storeDouble(NxF64 f) override;
    NxStream& storeBuffer(const void* buffer, NxU32 size) override;
    size_t bytesLeft() const override { return m_WritePosition - m_ReadPosition; }
    bool readFailed() const override { return m_ReadFailed; }

    const uint8_t* GetData() const { return m_Buffer; }
    size_t GetLength() const { return m_WritePosition; }
    size_t GetCapacity() const { return m_Capacity; }

private:
    // False (nothing read, the position kept) when fewer than size bytes are left.
    bool Take(void* out, size_t size) const;

    bool m_OwnsBuffer;
    mutable size_t m_ReadPosition = 0;
    size_t m_WritePosition;
    size_t m_Capacity;
    uint8_t* m_Buffer;
    mutable bool m_ReadFailed = false;
};

// Merges vertices with bit-identical positions (NaN patterns included only when the bits match,
// which never happens for a NaN compared as a float, so NaNs never merge): remap receives, per
// input vertex, its kept vertex; the kept ones stay in first-appearance order. True when any
// vertex merged (positions shrunk, indices remapped); false leaves both unchanged, the identity
// in remap.
bool WeldVertices(DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices, DynamicArray<uint16_t>& remap);

// The mesh's positions and triangle list (strips expanded, degenerate triangles skipped), then
// welded. False, with an error against the mesh, for an unreadable mesh, a line or point submesh,
// or more vertices than 16-bit indices address; false for a mesh without vertices.
bool ExtractCollisionData(Mesh& mesh, DynamicArray<Vector3f>& positions, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap);

// Cooks the mesh into stream: convex from the points alone, else the triangles; scaleType not 0
// applies matrix's 3x3 part, bit 4 (a mirroring scale) flips the winding. False when extraction or
// cooking fails (also when cooking is unavailable).
bool CookNxMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int scaleType, NxStream& stream);
// The kit mesh (NxConvexMesh or NxTriangleMesh) cooked with the transform; null on failure.
void* CookAndCreateNxMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, int scaleType);
// A new stream holding the mesh cooked without transform; null when cooking failed.
MemoryStream* CookNxMeshToNewStream(Mesh& mesh, bool convex);

// Whether cooking initialised (InitializePhysics); without it every cook answers false or null.
bool IsPhysicsCookingAvailable();
void SetPhysicsCookingAvailable(bool available);
