#pragma once

// Vertex buffers of the ES 3.0 device. GLES3VBO keeps a mesh's streams in pooled GL buffers (three
// rotation slots per stream, so a stream mapped while the GPU still reads it writes into another
// buffer) with a CPU copy of every stream and of the indices (an owner that keeps its source and
// sends it again after a loss lends the indices and gets no copy of its fixed streams), and caches up to eight vertex array
// objects keyed by the rotation slots and the channel assignment. DynamicGLES3VBO lends chunk
// memory: chunks below 1024 bytes stay in CPU memory and draw from client arrays with vertex array
// 0 bound, larger ones go to pooled buffers. Every GL buffer comes from the buffer pool and goes
// back to it instead of being deleted. Main thread only.

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstdint>
#include <vector>

class DataBufferGLES30;
class DataBufferPoolGLES30;
class GfxDeviceGLES;

enum { kVertexAttributeCountGLES30 = 11 };

// The arrays of one draw: location l carries the program input of target l + 1 (locations 0-2)
// or l + 2 (locations 3-10). Offsets are pointer-sized: without a buffer they are client addresses.
struct VertexAttributeSetupGLES30
{
    uint32_t enabledMask = 0; // bit per location
    unsigned buffers[kVertexAttributeCountGLES30] = {};
    uintptr_t offsets[kVertexAttributeCountGLES30] = {};
    uint8_t formats[kVertexAttributeCountGLES30] = {};
    uint8_t dimensions[kVertexAttributeCountGLES30] = {};
    uint16_t strides[kVertexAttributeCountGLES30] = {};
};

// Binds the setup's arrays with vertex array 0 bound, enabling and disabling against the shared
// enabled-array mask.
void BindVertexAttributesDirectGLES30(const VertexAttributeSetupGLES30& setup);
// Disables every array of vertex array 0 and clears the mask (the device reset its GL state).
void ResetVertexAttribStateGLES30();
// Where one source channel lives: its buffer (0 = client memory), offset or address, format,
// dimension and stride.
struct ChannelLayoutGLES30
{
    unsigned buffer;
    uintptr_t offset;
    uint8_t format;
    uint8_t dimension;
    uint16_t stride;
};
// The arrays for the assignment from the available channels; the device's tex-gen units read the
// position or the normal channel through location 3 + unit.
void BuildVertexAttributeSetupGLES30(const GfxDeviceGLES& device, const ChannelAssigns& channels,
                                     uint32_t availableChannels, const ChannelLayoutGLES30 layout[kVertexChannelCount],
                                     VertexAttributeSetupGLES30& setup);

class GLES3VBO : public VBO
{
public:
    enum { kRotationSlots = 3, kVertexArrayCacheSize = 8 };

    GLES3VBO(GfxDeviceGLES& device, DataBufferPoolGLES30& pool);
    ~GLES3VBO() override;

    void UpdateVertexData(const VertexBufferData& buffer) override;
    void UpdateIndexData(const IndexBufferData& buffer) override;
    void DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                 GfxPrimitiveType topology, uint32_t firstVertex, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                           GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd) override;
    void Recreate() override;
    bool MapVertexStream(VertexStreamData& outData, unsigned stream) override;
    void UnmapVertexStream(unsigned stream) override;
    // Only a buffer whose owner keeps the source loses data: Recreate has no copy to refill from.
    bool IsVertexBufferLost() const override { return m_VerticesLost; }
    bool IsIndexBufferLost() const override { return m_IndicesLost; }
    bool IsUsingSourceVertices() const override { return false; }
    bool IsUsingSourceIndices() const override { return true; }
    int GetRuntimeMemorySize() const override;
    void Cleanup();
    // The buffer transform feedback writes stream 0 into this frame: the current rotation buffer
    // when it is a pool transform-feedback buffer the GPU no longer reads, else the next slot's
    // (reused when it is one, replaced otherwise). Marked written; answers its GL name, 0 when
    // the buffer has no stream 0.
    unsigned PrepareTransformFeedbackStream0();

    // For tests.
    int GetRotationSlot(int stream) const { return m_StreamData[stream].slot; }
    DataBufferGLES30* GetStreamBuffer(int stream, int slot) const { return m_StreamData[stream].buffers[slot]; }
    DataBufferGLES30* GetIndexBuffer() const { return m_IndexBuffer; }
    int GetVertexArrayCount() const;
    unsigned GetVertexArray(int entry) const;

private:
    struct StreamData
    {
        uint32_t channelMask = 0;
        uint32_t stride = 0;
        int slot = 0;
        DataBufferGLES30* buffers[kRotationSlots] = {};
        uint8_t* copy = nullptr;
    };
    struct VertexArrayEntry
    {
        uint32_t key = ~0u;
        ChannelAssigns channels;
        unsigned vertexArray = 0;
        // The buffer's own index buffer left bound in the vertex array (0: none).
        unsigned elementBuffer = 0;
    };

    int StreamKind(int stream) const;
    void ReleaseAll();
    void ClearVertexArrays(bool deleteNames);
    uint32_t RotationKey() const;
    VertexArrayEntry* LookUpVertexArray(const ChannelAssigns& channels);
    void BuildSetup(const ChannelAssigns& channels, VertexAttributeSetupGLES30& setup) const;
    bool UsesTexGenFromGeometry() const;
    void Draw(DataBufferGLES30* indexBuffer, const ChannelAssigns& channels, int topology, uint32_t indexCount,
              uintptr_t firstIndexByte, uint32_t vertexCount);
    DataBufferGLES30* TemporaryIndexBuffer(const uint16_t* indices, size_t count);

    GfxDeviceGLES& m_Device;
    DataBufferPoolGLES30& m_Pool;
    StreamData m_StreamData[kMaxVertexStreams];
    ChannelInfo m_Channels[kVertexChannelCount] = {};
    int m_VertexCount = 0;
    std::vector<uint16_t> m_IndexCopy;
    // The indices drawn from the CPU: the copy, or the ones the owner lends.
    const uint16_t* m_Indices = nullptr;
    int m_IndexCount = 0;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    VertexArrayEntry m_VertexArrays[kVertexArrayCacheSize];
    int m_NextVertexArray = 0;
    bool m_VerticesLost = false, m_IndicesLost = false;
};

class DynamicGLES3VBO : public DynamicVBO
{
public:
    DynamicGLES3VBO(GfxDeviceGLES& device, DataBufferPoolGLES30& pool);
    ~DynamicGLES3VBO() override;

    bool GetChunk(uint32_t shaderChannelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                  void** outVB, void** outIB) override;
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;
    void Recreate() override;

    // For tests.
    DataBufferGLES30* GetChunkVertexBuffer() const { return m_VertexBuffer; }
    DataBufferGLES30* GetChunkIndexBuffer() const { return m_IndexBuffer; }

private:
    void Reset();

    GfxDeviceGLES& m_Device;
    DataBufferPoolGLES30& m_Pool;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::vector<uint16_t> m_QuadIndices; // scratch for a quads chunk's index buffer
    DataBufferGLES30* m_VertexBuffer = nullptr;
    DataBufferGLES30* m_IndexBuffer = nullptr;
    bool m_VerticesMapped = false, m_IndicesMapped = false;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
};
