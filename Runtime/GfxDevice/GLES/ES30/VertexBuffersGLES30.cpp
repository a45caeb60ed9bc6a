#include "Runtime/GfxDevice/GLES/ES30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace VertexBuffersGLES30Detail
{
enum
{
    kKindStaticVertex = 0,
    kKindDynamicVertex = 1,
    kKindTransformFeedback = 2,
    kKindStaticIndex = 3,
    kKindDynamicIndex = 4
};
const int kClientChunkLimit = 1024;

uint64_t Ticks()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Program input target of an attribute location, and the shared mask's bit for it.
int TargetOfLocation(int location) { return location < 3 ? location + 1 : location + 2; }
uint32_t MaskBitOfLocation(int location) { return 1u << TargetOfLocation(location); }

unsigned ComponentType(int format)
{
    switch (format)
    {
    case kChannelFormatFloat16: return GL_HALF_FLOAT;
    case kChannelFormatColor: return GL_UNSIGNED_BYTE;
    case kChannelFormatByte: return GL_BYTE;
    default: return GL_FLOAT;
    }
}

size_t RoundTo64(size_t bytes) { return (bytes + 63) & ~(size_t)63; }

// A stream's CPU copy: 16-byte aligned, zeroed past the vertex bytes.
uint8_t* AllocateStreamCopy(int size)
{
    const size_t bytes = ((size_t)std::max(size, 0) + 15) & ~(size_t)15;
    uint8_t* copy = (uint8_t*)aligned_alloc(16, bytes ? bytes : 16);
    if (copy && bytes > (size_t)size)
        memset(copy + size, 0, bytes - (size_t)size);
    return copy;
}

// Dynamic data is written through mapped buffers only where mapped writes work and the second
// Adreno flag is off; otherwise it is copied in with glBufferSubData.
bool MappingUsable()
{
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasBufferMapping && caps.gles.hasMappedVertexBufferWrites && !caps.gles.isAdrenoES3 &&
           ext.MapBufferRange && ext.UnmapBuffer && ext.FlushMappedBufferRange;
}

// One location's pointer through the shared pointer mirror (vertex array 0) or straight to GL
// (inside a vertex array object, whose pointers the mirror does not describe).
void PointLocation(const VertexAttributeSetupGLES30& s, int l, bool mirrored)
{
    const bool normalized = s.formats[l] > kChannelFormatFloat16 && l != 0;
    const void* pointer = (const void*)s.offsets[l];
    if (mirrored)
        VertexAttribPointerGLES((unsigned)l, s.dimensions[l], ComponentType(s.formats[l]), normalized, s.strides[l],
                                pointer);
    else
        GLES().VertexAttribPointer((GLuint)l, s.dimensions[l], ComponentType(s.formats[l]),
                                   normalized ? GL_TRUE : GL_FALSE, s.strides[l], pointer);
}

void ReleaseTo(DataBufferGLES30*& buffer)
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}
} // namespace VertexBuffersGLES30Detail

using namespace VertexBuffersGLES30Detail;

void BuildVertexAttributeSetupGLES30(const GfxDeviceGLES& device, const ChannelAssigns& channels,
                                     uint32_t available, const ChannelLayoutGLES30 layout[kVertexChannelCount],
                                     VertexAttributeSetupGLES30& setup)
{
    setup = VertexAttributeSetupGLES30();
    const uint32_t targets = channels.GetTargetMap();
    auto take = [&](int l, int source) {
        const ChannelLayoutGLES30& c = layout[source];
        setup.buffers[l] = c.buffer;
        setup.offsets[l] = c.offset;
        setup.formats[l] = c.format;
        setup.dimensions[l] = c.format == kChannelFormatColor ? 4 : c.dimension;
        setup.strides[l] = c.stride;
        setup.enabledMask |= 1u << l;
    };
    for (int l = 0; l < kVertexAttributeCountGLES30; ++l)
    {
        const int target = TargetOfLocation(l);
        if (!(targets & (1u << target)))
            continue;
        const int source = channels.GetSourceForTarget(target);
        if (source < 0 || source >= kVertexChannelCount || !(available & (1u << source)))
            continue;
        take(l, source);
    }
    const int units = std::min(GetGraphicsCaps().maxTexUnits, 8);
    if (device.IsPositionRequiredForTexGenAny() && (available & (1u << kShaderChannelVertex)))
        for (int u = 0; u < units; ++u)
            if (device.IsPositionRequiredForTexGen(u))
                take(3 + u, kShaderChannelVertex);
    if (device.IsNormalRequiredForTexGenAny() && (available & (1u << kShaderChannelNormal)))
        for (int u = 0; u < units; ++u)
            if (device.IsNormalRequiredForTexGen(u))
                take(3 + u, kShaderChannelNormal);
}

void BindVertexAttributesDirectGLES30(const VertexAttributeSetupGLES30& setup)
{
    UseVertexArrayZeroGLES();
    const uint32_t enabled = GetEnabledVertexAttributeMask();
    uint32_t mask = enabled;
    for (int l = 0; l < kVertexAttributeCountGLES30; ++l)
    {
        const uint32_t bit = MaskBitOfLocation(l);
        if (setup.enabledMask & (1u << l))
        {
            if (!(enabled & bit))
                GLES().EnableVertexAttribArray((GLuint)l);
            mask |= bit;
            BindArrayBufferGLES(setup.buffers[l]);
            PointLocation(setup, l, true);
        }
        else if (enabled & bit)
        {
            GLES().DisableVertexAttribArray((GLuint)l);
            mask &= ~bit;
        }
    }
    SetEnabledVertexAttributeMask(mask);
}

void ResetVertexAttribStateGLES30()
{
    UseVertexArrayZeroGLES();
    const int count = std::max(0, GetGraphicsCaps().maxVertexAttributes);
    for (int l = 0; l < count; ++l)
        GLES().DisableVertexAttribArray((GLuint)l);
    SetEnabledVertexAttributeMask(0);
}

// ---------------------------------------------------------------------------------------------
// GLES3VBO

GLES3VBO::GLES3VBO(GfxDeviceGLES& device, DataBufferPoolGLES30& pool) : m_Device(device), m_Pool(pool) {}

GLES3VBO::~GLES3VBO()
{
    Cleanup();
}

int GLES3VBO::StreamKind(int s) const
{
    return m_StreamModes[s] == kStreamModeDynamic ? kKindDynamicVertex : kKindStaticVertex;
}

void GLES3VBO::ClearVertexArrays(bool deleteNames)
{
    for (VertexArrayEntry& e : m_VertexArrays)
    {
        if (e.key == ~0u && e.vertexArray == 0)
            continue; // still empty
        if (e.vertexArray != 0 && deleteNames)
        {
            ForgetVertexArrayGLES(e.vertexArray);
            GLES().DeleteVertexArrays(1, &e.vertexArray);
        }
        e = VertexArrayEntry();
    }
    m_NextVertexArray = 0;
}

void GLES3VBO::ReleaseAll()
{
    for (StreamData& s : m_StreamData)
    {
        for (DataBufferGLES30*& b : s.buffers)
            ReleaseTo(b);
        free(s.copy);
        s.copy = nullptr;
    }
    ClearVertexArrays(true);
}

void GLES3VBO::UpdateVertexData(const VertexBufferData& data)
{
    ReleaseAll();
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        const StreamInfo& info = data.streams[i];
        StreamData& s = m_StreamData[i];
        m_Streams[i] = info;
        s.channelMask = 0;
        s.stride = 0;
        if (info.channelMask == 0)
            continue;
        const int size = data.vertexCount * info.stride;
        DataBufferGLES30* buffer = m_Pool.GetBuffer(size, StreamKind(i));
        s.buffers[s.slot] = buffer;
        if (data.buffer)
            buffer->Upload(size, data.buffer + info.offset);
        else
            buffer->Allocate(size);
        s.channelMask = info.channelMask;
        s.stride = info.stride;
        // A fixed stream whose owner keeps the source needs no copy: after a loss the owner sends
        // it again.
        if (m_SourceKeptByOwner && m_StreamModes[i] == kStreamModeFixed && data.buffer)
            continue;
        s.copy = AllocateStreamCopy(size);
        if (s.copy && data.buffer)
            memcpy(s.copy, data.buffer + info.offset, (size_t)size);
    }
    memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_VertexCount = data.vertexCount;
    m_VerticesLost = false;
}

void GLES3VBO::UpdateIndexData(const IndexBufferData& data)
{
    const int size = data.indices ? data.count * 2 : 0;
    const int kind = m_IndicesDynamic ? kKindDynamicIndex : kKindStaticIndex;
    if (m_IndexBuffer && (m_IndexBuffer->IsInFlight() || m_IndexBuffer->GetKind() != kind))
        ReleaseTo(m_IndexBuffer);
    for (VertexArrayEntry& e : m_VertexArrays)
        e.elementBuffer = 0;
    if (m_IndexBuffer == nullptr)
        m_IndexBuffer = m_Pool.GetBuffer(size, kind);
    m_IndexBuffer->Upload(size, size ? data.indices : nullptr);
    m_IndexCount = data.indices ? data.count : 0;
    // An owner that keeps the source lends its indices for the quads conversion; anyone else's
    // are copied.
    if (m_SourceKeptByOwner)
    {
        m_IndexCopy.clear();
        m_Indices = data.indices;
    }
    else
    {
        m_IndexCopy.assign(data.indices, data.indices + m_IndexCount);
        m_Indices = m_IndexCopy.data();
    }
    m_IndicesLost = false;
}

bool GLES3VBO::MapVertexStream(VertexStreamData& out, unsigned stream)
{
    if (stream >= (unsigned)kMaxVertexStreams)
        return false;
    StreamData& s = m_StreamData[stream];
    const int size = m_VertexCount * (int)s.stride;
    if (s.buffers[s.slot] && s.buffers[s.slot]->IsInFlight())
    {
        s.slot = (s.slot + 1) % kRotationSlots;
        if (s.buffers[s.slot] == nullptr)
            s.buffers[s.slot] = m_Pool.GetBuffer(size, StreamKind((int)stream));
    }
    DataBufferGLES30* buffer = s.buffers[s.slot];
    const bool mapping = buffer && MappingUsable();
    // A stream kept without a copy gets one to write into: like a mapped buffer, whose contents
    // the map invalidates, it is handed out for the whole stream to be written.
    if (!mapping && s.copy == nullptr && s.channelMask != 0)
    {
        s.copy = AllocateStreamCopy(size);
        if (s.copy)
            memset(s.copy, 0, (size_t)size);
    }
    uint8_t* pointer = s.copy;
    if (mapping)
        pointer = (uint8_t*)buffer->Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    out.buffer = pointer;
    out.channelMask = s.channelMask;
    out.stride = (int)s.stride;
    out.vertexCount = m_VertexCount;
    m_StreamMapped[stream] = true;
    return pointer != nullptr;
}

void GLES3VBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= (unsigned)kMaxVertexStreams)
        return;
    StreamData& s = m_StreamData[stream];
    DataBufferGLES30* buffer = s.buffers[s.slot];
    if (buffer)
    {
        if (MappingUsable())
            buffer->Unmap();
        else
            buffer->Upload(m_VertexCount * (int)s.stride, s.copy);
    }
    m_StreamMapped[stream] = false;
}

unsigned GLES3VBO::PrepareTransformFeedbackStream0()
{
    StreamData& s = m_StreamData[0];
    if (s.channelMask == 0)
        return 0;
    const int size = m_VertexCount * (int)s.stride;
    bool replaced = false;
    auto makeOutput = [&](DataBufferGLES30*& buffer) {
        if (buffer && buffer->GetKind() == kKindTransformFeedback)
            return;
        ReleaseTo(buffer);
        buffer = m_Pool.GetBuffer(size, kKindTransformFeedback);
        replaced = true;
    };
    makeOutput(s.buffers[s.slot]);
    if (s.buffers[s.slot]->IsInFlight())
    {
        s.slot = (s.slot + 1) % kRotationSlots;
        makeOutput(s.buffers[s.slot]);
    }
    // A cached vertex array may still name the buffer a slot held before.
    if (replaced)
        ClearVertexArrays(true);
    DataBufferGLES30* buffer = s.buffers[s.slot];
    buffer->EnsureSize(size);
    buffer->RecordUpload();
    return buffer->GetName();
}

uint32_t GLES3VBO::RotationKey() const
{
    return (uint32_t)m_StreamData[0].slot << 24 | (uint32_t)m_StreamData[1].slot << 16 |
           (uint32_t)m_StreamData[2].slot << 8 | (uint32_t)m_StreamData[3].slot;
}

bool GLES3VBO::UsesTexGenFromGeometry() const
{
    return m_Device.IsPositionRequiredForTexGenAny() || m_Device.IsNormalRequiredForTexGenAny();
}

void GLES3VBO::BuildSetup(const ChannelAssigns& channels, VertexAttributeSetupGLES30& setup) const
{
    uint32_t available = 0;
    for (const StreamData& s : m_StreamData)
        available |= s.channelMask;
    ChannelLayoutGLES30 layout[kVertexChannelCount] = {};
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.stream >= kMaxVertexStreams)
            continue;
        const StreamData& s = m_StreamData[info.stream];
        const DataBufferGLES30* buffer = s.buffers[s.slot];
        layout[c] = {buffer ? buffer->GetName() : 0u, info.offset, info.format, info.dimension, (uint16_t)s.stride};
    }
    BuildVertexAttributeSetupGLES30(m_Device, channels, available, layout, setup);
}

GLES3VBO::VertexArrayEntry* GLES3VBO::LookUpVertexArray(const ChannelAssigns& channels)
{
    if (UsesTexGenFromGeometry())
        return nullptr;
    const uint32_t key = RotationKey();
    for (VertexArrayEntry& e : m_VertexArrays)
        if (e.key == key && e.channels == channels)
        {
            if (e.vertexArray != 0)
                return &e;
            break;
        }
    VertexArrayEntry& slot = m_VertexArrays[m_NextVertexArray];
    if (slot.vertexArray != 0)
        return nullptr;
    VertexAttributeSetupGLES30 setup;
    BuildSetup(channels, setup);
    unsigned name = 0;
    GLES().GenVertexArrays(1, &name);
    // The new array stays bound for the draw that asked for it; its element binding is 0.
    BindVertexArrayGLES(name, 0);
    unsigned bound = ~0u;
    for (int l = 0; l < kVertexAttributeCountGLES30; ++l)
    {
        if (!(setup.enabledMask & (1u << l)))
            continue;
        if (setup.buffers[l] != bound)
        {
            BindArrayBufferGLES(setup.buffers[l]);
            bound = setup.buffers[l];
        }
        GLES().EnableVertexAttribArray((GLuint)l);
        PointLocation(setup, l, false);
    }
    slot.key = key;
    slot.channels = channels;
    slot.vertexArray = name;
    slot.elementBuffer = 0;
    m_NextVertexArray = (m_NextVertexArray + 1) % kVertexArrayCacheSize;
    return &slot;
}

void GLES3VBO::Draw(DataBufferGLES30* indexBuffer, const ChannelAssigns& channels, int topology,
                    uint32_t indexCount, uintptr_t firstIndexByte, uint32_t vertexCount)
{
    VertexArrayEntry* entry = LookUpVertexArray(channels);
    const unsigned vertexArray = entry ? entry->vertexArray : 0u;
    const int c = m_Channels[kShaderChannelColor].dimension != 0 ? channels.GetSourceForTarget(2) : -1;
    m_Device.SetVertexColorsPresent(c == kShaderChannelColor);
    SetCurrentPrimitiveKind(m_Device.GetState(), topology == kPrimitiveQuads ? kPrimitiveTriangles : topology);
    m_Device.BeforeDrawCall(false);
    const unsigned elements = indexBuffer ? indexBuffer->GetName() : 0u;
    if (vertexArray != 0)
    {
        // The vertex array stays bound after the draw: the next draw of the same mesh binds
        // nothing. Its element binding is the one the entry recorded (the buffer's own index
        // buffer lives as long as the record: every change of it clears the records).
        BindVertexArrayGLES(vertexArray, entry->elementBuffer != 0 ? entry->elementBuffer : ~0u);
        BindElementBufferGLES(elements);
    }
    else
    {
        VertexAttributeSetupGLES30 setup;
        BuildSetup(channels, setup);
        BindVertexAttributesDirectGLES30(setup);
        BindElementBufferGLES(elements);
    }
    const uint64_t start = Ticks();
    GLES().DrawElements(GLESPrimitiveMode(topology), (GLsizei)indexCount, GL_UNSIGNED_SHORT,
                        (const void*)firstIndexByte);
    const uint64_t elapsed = Ticks() - start;
    const int primitives = topology == kPrimitiveQuads ? (int)indexCount / 3 : GLESPrimitiveCount(topology, (int)indexCount);
    m_Device.AddDrawStats(primitives, (int)vertexCount, elapsed);
    if (vertexArray != 0)
    {
        // A temporary index buffer goes back to the pool: the array must not keep it.
        const bool own = indexBuffer == m_IndexBuffer && elements != 0;
        if (!own)
            BindElementBufferGLES(0);
        entry->elementBuffer = own ? elements : 0u;
    }
    for (StreamData& s : m_StreamData)
        if (s.buffers[s.slot])
            s.buffers[s.slot]->RecordUse();
    if (indexBuffer)
        indexBuffer->RecordUse();
}

DataBufferGLES30* GLES3VBO::TemporaryIndexBuffer(const uint16_t* indices, size_t count)
{
    DataBufferGLES30* buffer = m_Pool.GetBuffer((int)(count * 2), kKindDynamicIndex);
    buffer->Upload((int)(count * 2), indices);
    return buffer;
}

void GLES3VBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                       GfxPrimitiveType topology, uint32_t, uint32_t vertexCount)
{
    // A lost buffer draws nothing until its owner sends the data again.
    if ((size_t)firstIndexByte / 2 + indexCount > (size_t)m_IndexCount || m_VerticesLost || m_IndicesLost)
        return;
    if (topology == kPrimitiveQuads)
    {
        const size_t quads = indexCount / 4;
        std::vector<uint16_t> triangles(quads * 6);
        ConvertQuadIndicesToTriangles(triangles.data(), triangles.size() * 2, m_Indices + firstIndexByte / 2, quads);
        DataBufferGLES30* temporary = TemporaryIndexBuffer(triangles.data(), triangles.size());
        Draw(temporary, channels, kPrimitiveQuads, (uint32_t)triangles.size(), 0, vertexCount);
        temporary->Release();
        return;
    }
    Draw(m_IndexBuffer, channels, topology, indexCount, firstIndexByte, vertexCount);
}

void GLES3VBO::DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                                 GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd)
{
    if (indices == nullptr || indexCount == 0 || m_VerticesLost)
        return;
    DataBufferGLES30* temporary = TemporaryIndexBuffer((const uint16_t*)indices, indexCount);
    const uint32_t vertexCount = vertexRangeEnd > vertexRangeBegin ? vertexRangeEnd - vertexRangeBegin : 0;
    Draw(temporary, channels, topology, indexCount, 0, vertexCount);
    temporary->Release();
}

void GLES3VBO::Recreate()
{
    // The context that owned the names is gone: drop them without deleting.
    auto forget = [](DataBufferGLES30*& b) {
        if (b)
        {
            b->ForgetName();
            delete b;
        }
        b = nullptr;
    };
    forget(m_IndexBuffer);
    const int indexBytes = m_IndexCount * 2;
    m_IndexBuffer = m_Pool.GetBuffer(indexBytes, m_IndicesDynamic ? kKindDynamicIndex : kKindStaticIndex);
    // Lent indices may have changed or gone since: the owner sends them again.
    const bool copied = m_IndexCount == 0 || m_Indices == m_IndexCopy.data();
    m_IndexBuffer->Upload(indexBytes, indexBytes && copied ? m_IndexCopy.data() : nullptr);
    m_IndicesLost = !copied;
    m_VerticesLost = false;
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        StreamData& s = m_StreamData[i];
        for (DataBufferGLES30*& b : s.buffers)
            forget(b);
        s.slot = 0;
        const int size = m_VertexCount * (int)s.stride;
        if (size == 0)
            continue;
        s.buffers[0] = m_Pool.GetBuffer(size, StreamKind(i));
        s.buffers[0]->Upload(size, s.copy);
        // Without a copy the storage waits, empty, for the owner to send the stream again.
        if (s.copy == nullptr)
            m_VerticesLost = true;
    }
    ClearVertexArrays(false);
}

void GLES3VBO::Cleanup()
{
    ReleaseTo(m_IndexBuffer);
    ReleaseAll();
}

int GLES3VBO::GetRuntimeMemorySize() const
{
    int total = m_IndexBuffer ? m_IndexBuffer->GetSize() : 0;
    for (const StreamData& s : m_StreamData)
        for (const DataBufferGLES30* b : s.buffers)
            if (b)
                total += b->GetSize();
    return total;
}

int GLES3VBO::GetVertexArrayCount() const
{
    int n = 0;
    for (const VertexArrayEntry& e : m_VertexArrays)
        n += e.vertexArray != 0;
    return n;
}

unsigned GLES3VBO::GetVertexArray(int entry) const { return m_VertexArrays[entry].vertexArray; }

// ---------------------------------------------------------------------------------------------
// DynamicGLES3VBO

DynamicGLES3VBO::DynamicGLES3VBO(GfxDeviceGLES& device, DataBufferPoolGLES30& pool)
    : m_Device(device), m_Pool(pool)
{
}

DynamicGLES3VBO::~DynamicGLES3VBO()
{
    Reset();
    ReleaseTo(m_QuadIndexBuffer);
}

bool DynamicGLES3VBO::GetChunk(uint32_t mask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                               void** outVB, void** outIB)
{
    Reset();
    const uint32_t stride = GetDynamicChunkStride(mask);
    const size_t vertexBytes = RoundTo64((size_t)maxVertices * stride);
    const size_t indexBytes = RoundTo64((size_t)maxIndices * 2);
    const bool mapping = MappingUsable();
    const unsigned access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    if (mapping && vertexBytes >= (size_t)kClientChunkLimit)
    {
        m_VertexBuffer = m_Pool.GetBuffer((int)vertexBytes, kKindDynamicVertex);
        void* p = m_VertexBuffer->Map(0, (int)vertexBytes, access);
        m_VerticesMapped = p != nullptr;
        if (outVB)
            *outVB = p;
    }
    else
    {
        if (m_Vertices.size() < vertexBytes)
            m_Vertices.resize(vertexBytes);
        if (vertexBytes && outVB)
            *outVB = m_Vertices.data();
    }
    if (mapping && indexBytes >= (size_t)kClientChunkLimit)
    {
        m_IndexBuffer = m_Pool.GetBuffer((int)indexBytes, kKindDynamicIndex);
        void* p = m_IndexBuffer->Map(0, (int)indexBytes, access);
        m_IndicesMapped = p != nullptr;
        if (outIB)
            *outIB = p;
    }
    else
    {
        if (m_Indices.size() < indexBytes / 2)
            m_Indices.resize(indexBytes / 2);
        if (indexBytes && outIB)
            *outIB = m_Indices.data();
    }
    m_LastRenderMode = mode;
    m_LastChunkShaderChannelMask = mask;
    m_LastChunkStride = stride;
    m_LendedChunk = true;
    return true;
}

void DynamicGLES3VBO::ReleaseChunk(uint32_t vertices, uint32_t indices)
{
    m_LendedChunk = false;
    const size_t written = (size_t)vertices * m_LastChunkStride;
    const size_t vertexBytes = RoundTo64(written);
    if (m_VertexBuffer)
    {
        if (m_VerticesMapped)
        {
            m_VertexBuffer->FlushMappedRange(0, (int)std::min<size_t>(vertexBytes, (size_t)m_VertexBuffer->GetSize()));
            m_VertexBuffer->Unmap();
        }
        m_VerticesMapped = false;
    }
    else if (written >= (size_t)kClientChunkLimit && written <= m_Vertices.size())
    {
        m_VertexBuffer = m_Pool.GetBuffer((int)vertexBytes, kKindDynamicVertex);
        m_VertexBuffer->Upload((int)std::min(vertexBytes, m_Vertices.size()), m_Vertices.data());
    }
    const size_t indexWritten = (size_t)indices * 2;
    const size_t indexBytes = RoundTo64(indexWritten);
    if (m_IndexBuffer)
    {
        if (m_IndicesMapped)
        {
            m_IndexBuffer->FlushMappedRange(0, (int)std::min<size_t>(indexBytes, (size_t)m_IndexBuffer->GetSize()));
            m_IndexBuffer->Unmap();
        }
        m_IndicesMapped = false;
    }
    else if (indexWritten >= (size_t)kClientChunkLimit && indices <= m_Indices.size())
    {
        m_IndexBuffer = m_Pool.GetBuffer((int)indexBytes, kKindDynamicIndex);
        m_IndexBuffer->Upload((int)std::min(indexBytes, m_Indices.size() * 2), m_Indices.data());
    }
    m_LastChunkVertices = vertices;
    m_LastChunkIndices = indices;
}

void DynamicGLES3VBO::DrawChunk(const ChannelAssigns& channels)
{
    const uint32_t mask = m_LastChunkShaderChannelMask;
    if (mask == 0)
        return;
    const RenderMode mode = m_LastRenderMode;
    const unsigned vertexName = m_VertexBuffer ? m_VertexBuffer->GetName() : 0u;
    uintptr_t offset = m_VertexBuffer ? 0 : (uintptr_t)m_Vertices.data();
    ChannelLayoutGLES30 layout[kVertexChannelCount] = {};
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!(mask & (1u << c)))
            continue;
        layout[c] = {vertexName, offset, (uint8_t)GetDynamicChannelFormat(c), (uint8_t)GetDynamicChannelDimension(c),
                     (uint16_t)m_LastChunkStride};
        offset += (uintptr_t)GetDynamicChannelSize(c);
    }
    VertexAttributeSetupGLES30 setup;
    BuildVertexAttributeSetupGLES30(m_Device, channels, mask, layout, setup);
    const int kind = ChunkPrimitiveKindGLES(mode);
    SetCurrentPrimitiveKind(m_Device.GetState(), kind);
    m_Device.SetVertexColorsPresent((mask & (1u << kShaderChannelColor)) &&
                                    channels.GetSourceForTarget(2) == kShaderChannelColor);
    m_Device.BeforeDrawCall(false);
    BindVertexAttributesDirectGLES30(setup);
    const void* indices = nullptr;
    if (mode != kDrawQuads && m_IndexBuffer)
        BindElementBufferGLES(m_IndexBuffer->GetName());
    else if (mode != kDrawQuads)
    {
        BindElementBufferGLES(0);
        indices = m_Indices.empty() ? nullptr : m_Indices.data();
    }
    const int vertices = (int)m_LastChunkVertices;
    const int count = (int)m_LastChunkIndices;
    if (mode == kDrawQuads)
    {
        // The quad indices are index data (static-index kind). The buffer is kept between
        // chunks and only replaced when a chunk has more quads: refilling it per chunk costs a
        // quarter of a small chunk's time.
        const int quads = vertices / 4;
        if (m_QuadIndexBuffer == nullptr || m_QuadIndexBuffer->GetSize() < quads * 12)
        {
            ReleaseTo(m_QuadIndexBuffer);
            const int capacity = std::max(quads, 256);
            m_QuadIndices.resize((size_t)capacity * 6);
            FillQuadIndicesGLES(m_QuadIndices.data(), capacity);
            m_QuadIndexBuffer = m_Pool.GetBuffer(capacity * 12, kKindStaticIndex);
            m_QuadIndexBuffer->Upload(capacity * 12, m_QuadIndices.data());
        }
        BindElementBufferGLES(m_QuadIndexBuffer->GetName());
        m_QuadIndexBuffer->RecordUse();
    }
    int primitives = DrawChunkElementsGLES(mode, vertices, mode == kDrawQuads ? vertices / 4 * 6 : count, indices);
    // Indexed lines count one primitive per index here. Points count once per index, as a static
    // buffer's points draw does.
    if (mode == kDrawIndexedLines)
        primitives = count;
    if (m_VertexBuffer)
        m_VertexBuffer->RecordUse();
    if (m_IndexBuffer)
        m_IndexBuffer->RecordUse();
    m_Device.AddDrawStats(primitives, vertices, 0);
    Reset();
}

void DynamicGLES3VBO::Reset()
{
    if (m_VerticesMapped && m_VertexBuffer)
        m_VertexBuffer->Unmap();
    if (m_IndicesMapped && m_IndexBuffer)
        m_IndexBuffer->Unmap();
    m_VerticesMapped = m_IndicesMapped = false;
    ReleaseTo(m_VertexBuffer);
    ReleaseTo(m_IndexBuffer);
    m_LastRenderMode = kDrawIndexedTriangles;
    m_LastChunkShaderChannelMask = 0;
    m_LastChunkStride = 0;
    m_LastChunkVertices = m_LastChunkIndices = 0;
}

void DynamicGLES3VBO::Recreate()
{
    // The context that owned the chunk's buffers is gone: drop them without deleting or pooling.
    for (DataBufferGLES30** b : {&m_VertexBuffer, &m_IndexBuffer, &m_QuadIndexBuffer})
        if (*b)
        {
            (*b)->ForgetName();
            delete *b;
            *b = nullptr;
        }
    m_VerticesMapped = m_IndicesMapped = false;
    Reset();
}
