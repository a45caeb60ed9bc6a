#pragma once

// Vertex buffers of the ES 2.0 device: GLES2VBO (a mesh's vertex and index data in GL buffers or
// client memory, three rotating buffers for dynamic data), DynamicGLES2VBO (the per-frame chunk
// memory: client scratch or rings of GL buffers, the shared quad index buffer, temporary buffers
// for the static VBOs) and the attribute binder both use. The array-buffer and element-buffer
// bindings and the attribute pointers are mirrored process-wide like the enabled-array mask, so a
// draw whose buffers and layout did not change reaches GL only with the draw call; deleting or
// losing a buffer forgets every mirrored binding and pointer that names it. Main thread only.

#include "Runtime/GfxDevice/VBO.h"

#include <cstdint>
#include <vector>

class GfxDeviceGLES20;

// Buffer bindings and attribute pointers through the mirror.
void BindArrayBufferGLES(unsigned buffer);
void BindElementBufferGLES(unsigned buffer);
void VertexAttribPointerGLES(unsigned index, int components, unsigned type, bool normalized, int stride,
                             const void* pointer);
// An attribute's pointer: the address in client memory at base, or the byte offset into the bound
// buffer when base is null (computed on the integer, since offsetting a null pointer is undefined).
inline const uint8_t* AttribPointerGLES(const uint8_t* base, uintptr_t offset)
{
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(base) + offset);
}
// The bound vertex array object (ES 3.0; ES 2.0 never binds one). The element-buffer binding
// belongs to the bound array: binding another array makes the mirrored element binding the one
// given (the array's recorded binding, or unknown), and binding 0 again brings back array 0's.
// The enabled-array mask and the attribute-pointer mirror describe vertex array 0.
void BindVertexArrayGLES(unsigned array, unsigned elementBuffer = ~0u);
// Vertex array 0 bound, before code that sets its arrays, pointers or element binding.
void UseVertexArrayZeroGLES();
// A deleted vertex array: when it was bound, GL has fallen back to vertex array 0.
void ForgetVertexArrayGLES(unsigned array);
// Code that bound a target itself and left 0 bound there.
void NoteBufferUnboundGLES(unsigned target);
// A deleted buffer: its bindings and the pointers into it are forgotten.
void ForgetBufferGLES(unsigned buffer);
// Everything unknown (device reset, lost context).
void ResetBufferMirrorGLES();
// Another GL context was made current (tests and benchmarks that keep several): everything
// unknown, the bound vertex array too when that context's level has vertex arrays.
void ResetBufferMirrorForContextGLES(bool hasVertexArrays);
// Unregisters (tag 0xC) and deletes GL buffers, forgetting their mirrored uses.
void DeleteBuffersGLES(int count, unsigned* buffers);

// One source channel's pointer and layout for SetupVertexAttributesGLES.
struct VertexChannelPointersGLES
{
    const void* pointer[kVertexChannelCount];
    int stride[kVertexChannelCount];
    int components[kVertexChannelCount];
    unsigned type[kVertexChannelCount];
};
// Enables the arrays the assignment needs (less the missing source channels), disables the rest,
// points each one, and feeds the tex-gen units from the position or normal channel.
void SetupVertexAttributesGLES(GfxDeviceGLES20& device, const ChannelAssigns& channels,
                               const VertexChannelPointersGLES& pointers, uint32_t missingSources);

// GL draw mode and primitive count of a topology.
unsigned GLESPrimitiveMode(int topology);
int GLESPrimitiveCount(int topology, int count);

// The triangle indices of quads: vertices 4q..4q+3 give 4q+1, 4q+2, 4q, 4q+2, 4q+3, 4q.
void FillQuadIndicesGLES(uint16_t* out, int quads);
// The primitive kind a dynamic chunk's render mode draws as.
int ChunkPrimitiveKindGLES(RenderMode mode);
// Draws a chunk's render mode from the bound buffers (quads: count indices of the bound quad index
// buffer; the others from the bound element buffer or the client pointer) and returns its
// primitive count.
int DrawChunkElementsGLES(RenderMode mode, int vertices, int indices, const void* indexPointer);

class GLES2VBO : public BufferedVBO
{
public:
    explicit GLES2VBO(GfxDeviceGLES20& device);
    ~GLES2VBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                 GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                           GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    bool IsVertexBufferLost() const override;
    bool IsIndexBufferLost() const override;
    bool IsUsingSourceVertices() const override { return !m_VerticesInGL; }
    bool IsUsingSourceIndices() const override { return !m_IndicesInGL; }
    void MarkBuffersLost() override;
    void UnloadBuffers();

    // For tests.
    unsigned GetVertexBuffer(int i) const { return m_VertexBuffers[i]; }
    unsigned GetIndexBuffer() const { return m_IndexBuffer; }
    int GetCurrentBuffer() const { return m_CurrentBuffer; }

private:
    bool IsDynamic() const;
    bool UseGLBuffersForVertices() const;
    // Sends sourceBytes of source (the CPU copy or the caller's bytes) into the vertex buffers.
    void UploadVertexBuffers(bool recreate, const uint8_t* source, size_t sourceBytes);
    void UploadIndexBuffer();
    void DrawWithChannels(unsigned vertexBuffer, unsigned indexBuffer, const ChannelAssigns& channels,
                          const void* indices, uint32_t indexCount, int topology, uint32_t vertexCount);

    GfxDeviceGLES20& m_Device;
    unsigned m_VertexBuffers[3] = {0, 0, 0};
    int m_CurrentBuffer = 0;
    unsigned m_IndexBuffer = 0;
    int m_IndexBufferSize = 0;
    const uint16_t* m_Indices = nullptr;
    int m_IndexCount = 0;
    unsigned m_VertexUsage = 0, m_IndexUsage = 0;
    bool m_VerticesInGL = true;
    bool m_IndicesInGL = true;
    bool m_MappedWhole = false;
    size_t m_UploadedSize = 0;
};

// One ring of GL buffers written through a staging copy.
struct BufferRingGLES
{
    unsigned target = 0;
    std::vector<unsigned> buffers;
    std::vector<int> sizes;
    bool useMapping = false;
    int next = 0;
    int lastUsed = -1;
    uint8_t* staging = nullptr;
    size_t stagingCapacity = 0;
    size_t pending = 0;

    bool IsCreated() const { return !buffers.empty(); }
};

class DynamicGLES2VBO : public DynamicVBO
{
public:
    enum { kQuadCount = 16380, kMaxQuadVertices = kQuadCount * 4 };

    explicit DynamicGLES2VBO(GfxDeviceGLES20& device);
    ~DynamicGLES2VBO() override;

    bool GetChunk(uint32_t shaderChannelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                  void** outVB, void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;
    void Recreate() override;
    // Forgets every GL name without deleting it (the context that owned them is gone).
    void ForgetBuffers();

    // Temporary vertex or index memory: a ring buffer (its staging copy to write) or, with client
    // streaming and not forced, scratch memory.
    void* AcquireTemporaryBuffer(unsigned target, size_t bytes, bool forceRings);
    unsigned ReleaseTemporaryBuffer(size_t bytes, bool forceRings);

    // For tests.
    const BufferRingGLES* GetCurrentVertexRing() const { return m_VertexRing; }
    const BufferRingGLES& GetSmallVertexRing() const { return m_SmallVertices; }
    const BufferRingGLES& GetLargeVertexRing() const { return m_LargeVertices; }
    BufferRingGLES* ChooseRing(BufferRingGLES& small, BufferRingGLES& large, size_t bytes);
    unsigned GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }
    bool HasVertexScratch() const { return m_VertexScratch != nullptr; }

private:
    void CreateRing(BufferRingGLES& ring, unsigned target, size_t size, int count, bool mapping);
    void DestroyRing(BufferRingGLES& ring);
    void* BeginRing(BufferRingGLES& ring, size_t bytes);
    void EndRing(BufferRingGLES& ring, size_t bytes);
    void CreateRings();
    void EnsureQuadIndexBuffer();
    static void GrowScratch(uint8_t*& scratch, size_t& capacity, size_t bytes);

    GfxDeviceGLES20& m_Device;
    BufferRingGLES m_SmallVertices, m_LargeVertices, m_SmallIndices, m_LargeIndices;
    BufferRingGLES* m_VertexRing = nullptr;
    BufferRingGLES* m_IndexRing = nullptr;
    BufferRingGLES* m_TemporaryRing = nullptr;
    uint16_t* m_QuadIndices = nullptr;
    unsigned m_QuadIndexBuffer = 0;
    uint8_t* m_VertexScratch = nullptr;
    size_t m_VertexScratchCapacity = 0;
    uint8_t* m_IndexScratch = nullptr;
    size_t m_IndexScratchCapacity = 0;
    uint32_t m_ReservedVertices = 0, m_ReservedIndices = 0;
    bool m_IndicesPrepared = false;
    // The buffers the released chunk was written to (a temporary buffer may rotate a ring before
    // the chunk is drawn).
    unsigned m_ChunkVertexBuffer = 0, m_ChunkIndexBuffer = 0;
    uintptr_t m_ChannelOffsets[kVertexChannelCount] = {};
};
