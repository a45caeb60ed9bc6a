#pragma once

// Vertex buffers: VBO is a persistent vertex and index buffer owned by one mesh or renderer;
// DynamicVBO is the one per-device streaming buffer; BufferedVBO keeps a CPU copy of all
// vertex streams.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/VertexRecords.h"

#include <cstddef>
#include <cstdint>

class ChannelAssigns;
struct VBOListNode;

struct VertexStreamData
{
    uint8_t* buffer;
    uint32_t channelMask;
    int stride;
    int vertexCount;
};

enum VertexStreamMode
{
    kStreamModeFixed = 0,
    kStreamModeMappable = 1,
    kStreamModeDynamic = 2,
    kStreamModeCount = 3
};

class VBO
{
public:
    VBO();
    virtual ~VBO();

    virtual void UpdateVertexData(const VertexBufferData& buffer) = 0;
    virtual void UpdateIndexData(const IndexBufferData& buffer) = 0;
    virtual void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                         GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) = 0;
    virtual void DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                                   GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd) = 0;
    virtual void Recreate() {}
    virtual bool MapVertexStream(VertexStreamData& outData, unsigned stream) = 0;
    virtual void UnmapVertexStream(unsigned stream) = 0;
    virtual bool IsVertexStreamMapped(unsigned stream) const { return m_StreamMapped[stream]; }
    virtual bool IsVertexBufferLost() const = 0;
    virtual bool IsIndexBufferLost() const { return false; }
    virtual bool IsUsingSourceVertices() const { return false; }
    virtual bool IsUsingSourceIndices() const { return false; }
    virtual void UnloadSourceVertices() {}
    virtual void SetUpdateHint(bool) {}
    virtual void SetVertexStreamMode(unsigned stream, VertexStreamMode mode) { m_StreamModes[stream] = (uint8_t)mode; }
    virtual void SetIndicesDynamic(bool dynamic) { m_IndicesDynamic = dynamic; }
    // The owner keeps the source bytes alive and sends them again when IsVertexBufferLost says
    // so: the buffer need not keep a CPU copy of its fixed streams.
    void SetSourceKeptByOwner(bool kept) { m_SourceKeptByOwner = kept; }
    bool IsSourceKeptByOwner() const { return m_SourceKeptByOwner; }
    virtual int GetRuntimeMemorySize() const = 0;
    virtual void MarkBuffersLost() {}
    virtual void PrepareForDeviceSkinning() {}

    bool HasStreamWithMode(VertexStreamMode mode) const;
    VertexStreamMode GetStreamMode(unsigned stream) const { return (VertexStreamMode)m_StreamModes[stream]; }
    bool GetIndicesDynamic() const { return m_IndicesDynamic; }
    VBOListNode& GetListNode() { return *m_ListNode; }

    bool internalMesh;

protected:
    VBOListNode* m_ListNode; // link in the device's list; unlinked by the destructor
    StreamInfo m_Streams[kMaxVertexStreams];
    uint8_t m_StreamModes[kMaxVertexStreams];
    bool m_StreamMapped[kMaxVertexStreams];
    bool m_IndicesDynamic;
    bool m_SourceKeptByOwner;
};

class BufferedVBO : public VBO
{
public:
    BufferedVBO();
    ~BufferedVBO() override;

    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    void UnloadSourceVertices() override { FreeVertexDataCopy(); }
    int GetRuntimeMemorySize() const override { return (int)m_AllocatedSize; }

    void BufferAllVertexData(const VertexBufferData& buffer);
    // copyMode[mode]: copy the streams of that mode.
    void BufferVertexData(const VertexBufferData& buffer, const bool copyMode[kStreamModeCount]);
    // The copy's layout alone (channels, buffered streams, size and vertex count) as
    // BufferVertexData makes it, nothing allocated or copied.
    void LayOutVertexData(const VertexBufferData& buffer, const bool copyMode[kStreamModeCount]);
    // The source bytes that hold the laid-out copy as they stand (every laid-out stream at its
    // copy offset, its bytes inside the described source), at most the copy's size; 0 when the
    // source is laid out otherwise or absent.
    size_t SourceBytesMatchingLayout(const VertexBufferData& buffer) const;
    uint8_t* GetChannelDataAndStride(int channel, uint32_t& outStride) const;
    void GetChannelDataAndStrides(uint8_t* outData[kVertexChannelCount], uint32_t outStrides[kVertexChannelCount]) const;
    void GetChannelOffsetsAndStrides(uint32_t outOffsets[kVertexChannelCount], uint32_t outStrides[kVertexChannelCount]) const;
    void FreeVertexDataCopy();

    const StreamInfo& GetBufferedStream(int s) const { return m_BufferedStreams[s]; }
    const uint8_t* GetVertexData() const { return m_VertexData; }
    size_t GetVertexDataSize() const { return m_VertexDataSize; }
    size_t GetAllocatedSize() const { return m_AllocatedSize; }
    int GetVertexCount() const { return m_VertexCount; }

protected:
    ChannelInfo m_Channels[kVertexChannelCount];
    StreamInfo m_BufferedStreams[kMaxVertexStreams];
    uint8_t* m_VertexData;
    size_t m_VertexDataSize;
    int m_VertexCount;
    size_t m_AllocatedSize;
};

enum RenderMode
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1,
    kDrawQuads = 2,
    kDrawIndexedTriangleStrip = 3,
    kDrawIndexedLines = 4,
    kDrawIndexedPoints = 5,
    kDrawIndexedQuads = 6
};

class DynamicVBO
{
public:
    DynamicVBO() : m_LastChunkShaderChannelMask(0), m_LastChunkStride(0), m_LastChunkVertices(0),
                   m_LastChunkIndices(0), m_LastRenderMode(kDrawIndexedTriangles), m_LendedChunk(false) {}
    virtual ~DynamicVBO() {}
    virtual bool GetChunk(uint32_t shaderChannelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                          void** outVB, void** outIB) = 0;
    virtual void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) = 0;
    virtual void DrawChunk(const ChannelAssigns& channels) = 0;
    virtual void Recreate() {}

protected:
    uint32_t m_LastChunkShaderChannelMask;
    uint32_t m_LastChunkStride;
    uint32_t m_LastChunkVertices;
    uint32_t m_LastChunkIndices;
    RenderMode m_LastRenderMode;
    bool m_LendedChunk;
};

int GetDynamicChannelSize(int channel);
int GetDynamicChannelFormat(int channel);
int GetDynamicChannelDimension(int channel);
// Bytes per vertex of a chunk with these channels.
uint32_t GetDynamicChunkStride(uint32_t channelMask);
// Writes min(outputBytes / 12, quadCount) quads as two triangles each (a b c, a c d).
void ConvertQuadIndicesToTriangles(uint16_t* output, size_t outputBytes, const uint16_t* quads, size_t quadCount);
void CopyVertexStream(const VertexBufferData& source, void* destination, unsigned stream);
