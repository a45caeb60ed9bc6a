#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace VertexBuffersGLESDetail
{
const unsigned kUnknownBuffer = ~0u;
unsigned g_ArrayBuffer = kUnknownBuffer;
unsigned g_ElementBuffer = kUnknownBuffer;
unsigned g_VertexArray = 0;
// Vertex array 0's element binding while another array is bound.
unsigned g_ElementBufferOfArrayZero = kUnknownBuffer;

struct AttribPointerMirror
{
    bool known;
    unsigned buffer;
    const void* pointer;
    int components;
    unsigned type;
    bool normalized;
    int stride;
};
enum { kMirroredAttributes = 16 };
AttribPointerMirror g_Pointers[kMirroredAttributes];

uint64_t NowTicks()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RegisterBuffer(unsigned name, size_t size, const void* owner)
{
    GetMemoryManager().UnregisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer, name));
    GetMemoryManager().RegisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer, name), size, owner,
                                                  __FILE__, __LINE__);
}

void ForgetName(unsigned& name)
{
    if (name != 0)
    {
        GetMemoryManager().UnregisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer, name));
        ForgetBufferGLES(name);
    }
    name = 0;
}

size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// Attribute array of a shader-input target (-1 for targets without one).
int ArrayOfTarget(int target)
{
    if (target >= 1 && target <= 3)
        return target - 1;
    if (target >= 5 && target <= 12)
        return target - 2;
    return -1;
}

const int kDynamicComponents[kVertexChannelCount] = {3, 3, 4, 2, 2, 4};
} // namespace VertexBuffersGLESDetail

using namespace VertexBuffersGLESDetail;

void BindArrayBufferGLES(unsigned buffer)
{
    if (g_ArrayBuffer != buffer)
    {
        GLES().BindBuffer(GL_ARRAY_BUFFER, buffer);
        g_ArrayBuffer = buffer;
    }
}

void BindElementBufferGLES(unsigned buffer)
{
    if (g_ElementBuffer != buffer)
    {
        GLES().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        g_ElementBuffer = buffer;
    }
}

void VertexAttribPointerGLES(unsigned index, int components, unsigned type, bool normalized, int stride,
                             const void* pointer)
{
    if (index < (unsigned)kMirroredAttributes)
    {
        AttribPointerMirror& m = g_Pointers[index];
        if (m.known && m.buffer == g_ArrayBuffer && m.pointer == pointer && m.components == components &&
            m.type == type && m.normalized == normalized && m.stride == stride)
            return;
        m = {g_ArrayBuffer != kUnknownBuffer, g_ArrayBuffer, pointer, components, type, normalized, stride};
    }
    GLES().VertexAttribPointer(index, components, type, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
}

void BindVertexArrayGLES(unsigned array, unsigned elementBuffer)
{
    if (g_VertexArray == array)
        return;
    if (g_VertexArray == 0)
        g_ElementBufferOfArrayZero = g_ElementBuffer;
    GLES().BindVertexArray(array);
    g_VertexArray = array;
    g_ElementBuffer = array == 0 ? g_ElementBufferOfArrayZero : elementBuffer;
}

void UseVertexArrayZeroGLES()
{
    if (g_VertexArray != 0)
        BindVertexArrayGLES(0);
}

void ForgetVertexArrayGLES(unsigned array)
{
    if (array == 0 || g_VertexArray != array)
        return;
    g_VertexArray = 0;
    g_ElementBuffer = g_ElementBufferOfArrayZero;
}

void NoteBufferUnboundGLES(unsigned target)
{
    if (target == GL_ARRAY_BUFFER)
        g_ArrayBuffer = 0;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        g_ElementBuffer = 0;
}

void ForgetBufferGLES(unsigned buffer)
{
    if (g_ArrayBuffer == buffer)
        g_ArrayBuffer = kUnknownBuffer;
    if (g_ElementBuffer == buffer)
        g_ElementBuffer = kUnknownBuffer;
    if (g_ElementBufferOfArrayZero == buffer)
        g_ElementBufferOfArrayZero = kUnknownBuffer;
    for (AttribPointerMirror& m : g_Pointers)
        if (m.buffer == buffer)
            m.known = false;
}

void ResetBufferMirrorGLES()
{
    g_ArrayBuffer = g_ElementBuffer = g_ElementBufferOfArrayZero = kUnknownBuffer;
    // Only a level that has bound an array can have one bound now.
    if (g_VertexArray != 0)
        g_VertexArray = kUnknownBuffer;
    for (AttribPointerMirror& m : g_Pointers)
        m.known = false;
}

void ResetBufferMirrorForContextGLES(bool hasVertexArrays)
{
    g_VertexArray = hasVertexArrays ? kUnknownBuffer : 0;
    ResetBufferMirrorGLES();
}

void DeleteBuffersGLES(int count, unsigned* buffers)
{
    for (int i = 0; i < count; ++i)
    {
        if (buffers[i] == 0)
            continue;
        GetMemoryManager().UnregisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagVertexBuffer, buffers[i]));
        ForgetBufferGLES(buffers[i]);
        if (!IsForgettingLostContextNamesGLES())
            GLES().DeleteBuffers(1, &buffers[i]);
        buffers[i] = 0;
    }
}

unsigned GLESPrimitiveMode(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPrimitiveLines: return GL_LINES;
    case kPrimitiveLineStrip: return GL_LINE_STRIP;
    case kPrimitivePoints: return GL_POINTS;
    default: return GL_TRIANGLES;
    }
}

int GLESPrimitiveCount(int topology, int n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return std::max(0, n - 2);
    case kPrimitiveQuads: return n / 4 * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return std::max(0, n - 1);
    case kPrimitivePoints: return n;
    default: return 0;
    }
}

void SetupVertexAttributesGLES(GfxDeviceGLES20& device, const ChannelAssigns& channels,
                               const VertexChannelPointersGLES& p, uint32_t missingSources)
{
    UseVertexArrayZeroGLES();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t targets = channels.GetTargetMap();
    uint32_t needed = 0;
    for (int t = 1; t <= 12; ++t)
    {
        if (!(targets & (1u << t)))
            continue;
        const int array = ArrayOfTarget(t);
        const int source = channels.GetSourceForTarget(t);
        if (array < 0 || array >= caps.maxVertexAttributes || source < 0 || source >= kVertexChannelCount ||
            (missingSources & (1u << source)))
            continue;
        needed |= 1u << t;
        const bool normalized = t == 2 || (t != 1 && p.type[source] == GL_BYTE);
        VertexAttribPointerGLES((unsigned)array, p.components[source], p.type[source], normalized, p.stride[source],
                                p.pointer[source]);
    }
    // Fixed-function tex-gen reads the position or the normal through the unit's coordinate array.
    const uint32_t sources = channels.GetSourceMap();
    const bool position = device.IsPositionRequiredForTexGenAny() && (sources & (1u << kShaderChannelVertex)) &&
                          !(missingSources & (1u << kShaderChannelVertex));
    const bool normal = device.IsNormalRequiredForTexGenAny() && (sources & (1u << kShaderChannelNormal)) &&
                        !(missingSources & (1u << kShaderChannelNormal));
    if (position || normal)
        for (int unit = 0; unit < 8 && unit + 3 < caps.maxVertexAttributes; ++unit)
        {
            int source = -1;
            if (position && device.IsPositionRequiredForTexGen(unit))
                source = kShaderChannelVertex;
            else if (normal && device.IsNormalRequiredForTexGen(unit))
                source = kShaderChannelNormal;
            if (source < 0)
                continue;
            VertexAttribPointerGLES((unsigned)(unit + 3), p.components[source], p.type[source], false,
                                    p.stride[source], p.pointer[source]);
            needed |= 1u << (unit + 5);
        }
    const uint32_t enabled = GetEnabledVertexAttributeMask();
    const uint32_t changed = enabled ^ needed;
    if (changed != 0)
    {
        for (int t = 1; t <= 12; ++t)
        {
            if (!(changed & (1u << t)))
                continue;
            const int array = ArrayOfTarget(t);
            if (array < 0)
                continue;
            if (needed & (1u << t))
                GLES().EnableVertexAttribArray((GLuint)array);
            else
                GLES().DisableVertexAttribArray((GLuint)array);
        }
        SetEnabledVertexAttributeMask(needed);
    }
}

void FillQuadIndicesGLES(uint16_t* out, int quads)
{
    for (int q = 0; q < quads; ++q, out += 6)
    {
        const uint16_t v = (uint16_t)(q * 4);
        out[0] = (uint16_t)(v + 1);
        out[1] = (uint16_t)(v + 2);
        out[2] = v;
        out[3] = (uint16_t)(v + 2);
        out[4] = (uint16_t)(v + 3);
        out[5] = v;
    }
}

int ChunkPrimitiveKindGLES(RenderMode mode)
{
    switch (mode)
    {
    case kDrawTriangleStrip:
    case kDrawIndexedTriangleStrip: return kPrimitiveTriangleStrip;
    case kDrawIndexedLines: return kPrimitiveLines;
    case kDrawIndexedPoints: return kPrimitivePoints;
    default: return kPrimitiveTriangles;
    }
}

int DrawChunkElementsGLES(RenderMode mode, int vertices, int count, const void* indices)
{
    switch (mode)
    {
    case kDrawTriangleStrip:
        GLES().DrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
        return std::max(0, vertices - 2);
    case kDrawQuads:
        GLES().DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        return vertices / 2;
    case kDrawIndexedTriangleStrip:
        GLES().DrawElements(GL_TRIANGLE_STRIP, count, GL_UNSIGNED_SHORT, indices);
        return std::max(0, count - 2);
    case kDrawIndexedLines:
        GLES().DrawElements(GL_LINES, count, GL_UNSIGNED_SHORT, indices);
        return count / 2;
    case kDrawIndexedPoints:
        GLES().DrawElements(GL_POINTS, count, GL_UNSIGNED_SHORT, indices);
        return count;
    default:
        GLES().DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indices);
        return count / 3;
    }
}

// ---------------------------------------------------------------------------------------------
// GLES2VBO

GLES2VBO::GLES2VBO(GfxDeviceGLES20& device)
    : m_Device(device), m_VertexUsage(GL_STATIC_DRAW), m_IndexUsage(GL_STATIC_DRAW)
{
}

GLES2VBO::~GLES2VBO()
{
    UnloadBuffers();
}

bool GLES2VBO::IsDynamic() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Streams[s].channelMask != 0 && m_StreamModes[s] == kStreamModeDynamic)
            return true;
    return false;
}

bool GLES2VBO::UseGLBuffersForVertices() const
{
    return !(GetGraphicsCaps().gles.useClientStreamingArrays && IsDynamic() && m_VertexDataSize <= 1024);
}

void GLES2VBO::UpdateVertexData(const VertexBufferData& buffer)
{
    memcpy(m_Streams, buffer.streams, sizeof(m_Streams));
    // Fixed streams keep no CPU copy once uploaded: a source laid out the way the copy would be
    // goes to GL as it stands, without the copy.
    if (!HasStreamWithMode(kStreamModeMappable) && !HasStreamWithMode(kStreamModeDynamic))
    {
        const bool all[kStreamModeCount] = {true, true, true};
        LayOutVertexData(buffer, all);
        const size_t sourceBytes = SourceBytesMatchingLayout(buffer);
        if (sourceBytes != 0)
        {
            FreeVertexDataCopy();
            UploadVertexBuffers(m_VertexDataSize > m_UploadedSize, buffer.buffer, sourceBytes);
            return;
        }
    }
    BufferAllVertexData(buffer);
    UploadVertexBuffers(m_VertexDataSize > m_UploadedSize, m_VertexData, m_VertexDataSize);
}

void GLES2VBO::UpdateIndexData(const IndexBufferData& buffer)
{
    m_Indices = buffer.indices;
    m_IndexCount = buffer.count;
    UploadIndexBuffer();
}

void GLES2VBO::UploadVertexBuffers(bool recreate, const uint8_t* source, size_t sourceBytes)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool dynamic = IsDynamic();
    const int n = dynamic ? 3 : 1;
    if (m_VertexBuffers[0] != 0)
    {
        if (dynamic && m_VertexBuffers[1] == 0)
        {
            GLES().GenBuffers(2, &m_VertexBuffers[1]);
            recreate = true;
        }
        else if (!dynamic && m_VertexBuffers[1] != 0)
            DeleteBuffersGLES(2, &m_VertexBuffers[1]);
    }
    else
    {
        GLES().GenBuffers(n, m_VertexBuffers);
        recreate = true;
    }
    m_VertexUsage = dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    m_VerticesInGL = UseGLBuffersForVertices();
    if (!m_VerticesInGL)
        return;
    const GLsizeiptr size = (GLsizeiptr)m_VertexDataSize;
    GfxDeviceStats::Counters& stats = m_Device.GetFrameStats().counters;
    for (int i = 0; i < n; ++i)
    {
        BindArrayBufferGLES(m_VertexBuffers[i]);
        if (recreate || caps.respecifyWholeBuffers)
        {
            // A source that ends before the padded size (the last stream's padding) fills the
            // front of the new storage.
            const bool whole = source == nullptr || sourceBytes >= (size_t)size;
            GLES().BufferData(GL_ARRAY_BUFFER, size, whole ? source : nullptr, m_VertexUsage);
            if (!whole && sourceBytes != 0)
                GLES().BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)sourceBytes, source);
            if (recreate)
                RegisterBuffer(m_VertexBuffers[i], (size_t)size, this);
        }
        else if (source != nullptr)
            GLES().BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)std::min(sourceBytes, (size_t)size), source);
        ++stats.vertexBufferUploads;
        stats.vertexBufferUploadBytes += (int32_t)size;
    }
    if (recreate)
        m_UploadedSize = m_VertexDataSize;
    if (!HasStreamWithMode(kStreamModeMappable) && !HasStreamWithMode(kStreamModeDynamic))
        UnloadSourceVertices();
    BindArrayBufferGLES(0);
    m_CurrentBuffer = 0;
}

void GLES2VBO::UploadIndexBuffer()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_IndexUsage = m_IndicesDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    const int bytes = m_Indices ? m_IndexCount * 2 : 0;
    if (m_IndicesDynamic && caps.gles.useClientStreamingArrays && bytes <= 1024)
    {
        DeleteBuffersGLES(1, &m_IndexBuffer);
        m_IndicesInGL = false;
        return;
    }
    m_IndicesInGL = true;
    if (m_IndexBuffer == 0)
        GLES().GenBuffers(1, &m_IndexBuffer);
    BindElementBufferGLES(m_IndexBuffer);
    GLES().BufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, bytes ? m_Indices : nullptr, m_IndexUsage);
    RegisterBuffer(m_IndexBuffer, (size_t)bytes, this);
    GfxDeviceStats::Counters& stats = m_Device.GetFrameStats().counters;
    ++stats.indexBufferUploads;
    stats.indexBufferUploadBytes += bytes;
    m_IndexBufferSize = bytes;
    BindElementBufferGLES(0);
}

void GLES2VBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount,
                       GfxPrimitiveType topology, uint32_t, uint32_t vertexCount)
{
    const unsigned vertexBuffer = m_VerticesInGL ? m_VertexBuffers[m_CurrentBuffer] : 0;
    if (topology == kPrimitiveQuads)
    {
        if (m_Indices == nullptr || (size_t)firstIndexByte / 2 + indexCount > (size_t)m_IndexCount)
            return;
        const uint32_t quads = indexCount / 4;
        const size_t bytes = (size_t)quads * 12;
        const uint16_t* source = m_Indices + firstIndexByte / 2;
        if (GetGraphicsCaps().gles.useClientStreamingArrays)
        {
            uint16_t* temporary = (uint16_t*)malloc(bytes ? bytes : 2);
            ConvertQuadIndicesToTriangles(temporary, bytes, source, quads);
            DrawWithChannels(vertexBuffer, 0, channels, temporary, quads * 6, kPrimitiveTriangles, vertexCount);
            free(temporary);
            return;
        }
        DynamicGLES2VBO& dynamic = m_Device.GetDynamicGLES2VBO();
        uint16_t* target = (uint16_t*)dynamic.AcquireTemporaryBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes, true);
        if (target == nullptr)
            return;
        ConvertQuadIndicesToTriangles(target, bytes, source, quads);
        const unsigned indexBuffer = dynamic.ReleaseTemporaryBuffer(bytes, true);
        DrawWithChannels(vertexBuffer, indexBuffer, channels, nullptr, quads * 6, kPrimitiveTriangles, vertexCount);
        return;
    }
    const bool fromBuffer = m_IndicesInGL && m_IndexBuffer != 0;
    const void* indices = fromBuffer ? (const void*)(uintptr_t)firstIndexByte
                                     : (const void*)((const uint8_t*)m_Indices + firstIndexByte);
    if (!fromBuffer && m_Indices == nullptr)
        return;
    DrawWithChannels(vertexBuffer, fromBuffer ? m_IndexBuffer : 0, channels, indices, indexCount, topology,
                     vertexCount);
}

void GLES2VBO::DrawCustomIndexed(const ChannelAssigns& channels, void* indices, uint32_t indexCount,
                                 GfxPrimitiveType topology, uint32_t vertexRangeBegin, uint32_t vertexRangeEnd)
{
    const unsigned vertexBuffer = m_VerticesInGL ? m_VertexBuffers[m_CurrentBuffer] : 0;
    const uint32_t vertexCount = vertexRangeEnd > vertexRangeBegin ? vertexRangeEnd - vertexRangeBegin : 0;
    const uint16_t* source = (const uint16_t*)indices;
    int drawTopology = topology;
    uint32_t count = indexCount;
    size_t bytes = (size_t)indexCount * 2;
    if (topology == kPrimitiveQuads)
    {
        count = indexCount / 4 * 6;
        bytes = (size_t)count * 2;
        drawTopology = kPrimitiveTriangles;
    }
    if (GetGraphicsCaps().gles.useClientIndexArrays && topology != kPrimitiveQuads)
    {
        DrawWithChannels(vertexBuffer, 0, channels, indices, indexCount, topology, vertexCount);
        return;
    }
    DynamicGLES2VBO& dynamic = m_Device.GetDynamicGLES2VBO();
    uint16_t* target = (uint16_t*)dynamic.AcquireTemporaryBuffer(GL_ELEMENT_ARRAY_BUFFER, bytes, true);
    if (target == nullptr)
        return;
    if (topology == kPrimitiveQuads)
        ConvertQuadIndicesToTriangles(target, bytes, source, indexCount / 4);
    else
        memcpy(target, source, bytes);
    const unsigned indexBuffer = dynamic.ReleaseTemporaryBuffer(bytes, true);
    DrawWithChannels(vertexBuffer, indexBuffer, channels, nullptr, count, drawTopology, vertexCount);
}

void GLES2VBO::DrawWithChannels(unsigned vertexBuffer, unsigned indexBuffer, const ChannelAssigns& channels,
                                const void* indices, uint32_t indexCount, int topology, uint32_t vertexCount)
{
    uint32_t carried = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (m_Channels[c].dimension != 0)
            carried |= 1u << c;
    const uint32_t missing = channels.GetSourceMap() & ~carried;
    m_Device.SetVertexColorsPresent((carried & (1u << kShaderChannelColor)) != 0);
    BindElementBufferGLES(indexBuffer);
    BindArrayBufferGLES(vertexBuffer);
    uint32_t offsets[kVertexChannelCount], strides[kVertexChannelCount];
    GetChannelOffsetsAndStrides(offsets, strides);
    const uint8_t* base = vertexBuffer ? nullptr : m_VertexData;
    VertexChannelPointersGLES p;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        p.pointer[c] = AttribPointerGLES(base, offsets[c]);
        p.stride[c] = (int)strides[c];
        p.components[c] = info.dimension;
        switch (info.format)
        {
        case kChannelFormatFloat: p.type[c] = GL_FLOAT; break;
        case kChannelFormatFloat16: p.type[c] = (unsigned)GetGraphicsCaps().gles.halfFloatVertexType; break;
        case kChannelFormatColor:
            p.type[c] = GL_UNSIGNED_BYTE;
            p.components[c] = 4;
            break;
        case kChannelFormatByte: p.type[c] = GL_BYTE; break;
        default:
            p.type[c] = info.format;
            if (info.dimension != 0)
                VOREL_ERROR("Vertex channel has invalid type for GLES");
            break;
        }
    }
    SetupVertexAttributesGLES(m_Device, channels, p, missing);
    SetCurrentPrimitiveKind(m_Device.GetState(), topology);
    m_Device.BeforeDrawCall(false);
    const uint64_t start = NowTicks();
    GLES().DrawElements(GLESPrimitiveMode(topology), (GLsizei)indexCount, GL_UNSIGNED_SHORT, indices);
    m_Device.AddDrawStats(GLESPrimitiveCount(topology, (int)indexCount), (int)vertexCount, NowTicks() - start);
}

void GLES2VBO::Recreate()
{
    MarkBuffersLost();
    if (m_VertexData != nullptr && m_VertexDataSize != 0)
        UploadVertexBuffers(true, m_VertexData, m_VertexDataSize);
    if (m_IndexBufferSize > 0)
        UploadIndexBuffer();
}

bool GLES2VBO::MapVertexStream(VertexStreamData& outData, unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    m_CurrentBuffer = IsDynamic() ? (m_CurrentBuffer + 1) % 3 : 0;
    const StreamInfo& s = m_BufferedStreams[stream];
    const size_t size = (size_t)s.stride * (size_t)m_VertexCount;
    const bool whole = s.offset == 0 && size == m_VertexDataSize;
    const bool range = caps.gles.hasMapBufferRange && ext.MapBufferRange != nullptr;
    const bool wholeMap = caps.gles.hasMapBuffer && ext.MapBuffer != nullptr && whole;
    if (m_VerticesInGL && m_VertexBuffers[m_CurrentBuffer] != 0 && (range || wholeMap))
    {
        BindArrayBufferGLES(m_VertexBuffers[m_CurrentBuffer]);
        uint8_t* pointer = nullptr;
        if (range)
            pointer = (uint8_t*)ext.MapBufferRange(GL_ARRAY_BUFFER, s.offset, (GLsizeiptr)size,
                                                   GL_MAP_WRITE_BIT_EXT | (whole ? GL_MAP_INVALIDATE_BUFFER_BIT_EXT
                                                                                 : GL_MAP_INVALIDATE_RANGE_BIT_EXT));
        else
        {
            pointer = (uint8_t*)ext.MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (pointer)
                pointer += s.offset;
        }
        if (pointer == nullptr)
            return false;
        outData.buffer = pointer;
        outData.channelMask = s.channelMask;
        outData.stride = s.stride;
        outData.vertexCount = m_VertexCount;
        FreeVertexDataCopy();
        m_StreamMapped[stream] = true;
        m_MappedWhole = !range;
        return true;
    }
    return BufferedVBO::MapVertexStream(outData, stream);
}

void GLES2VBO::UnmapVertexStream(unsigned stream)
{
    if (stream >= kMaxVertexStreams)
        return;
    m_StreamMapped[stream] = false;
    if (!m_VerticesInGL)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    BindArrayBufferGLES(m_VertexBuffers[m_CurrentBuffer]);
    if ((caps.gles.hasMapBufferRange && ext.MapBufferRange != nullptr) || m_MappedWhole)
        ext.UnmapBuffer(GL_ARRAY_BUFFER);
    else if (caps.respecifyWholeBuffers)
        GLES().BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)m_VertexDataSize, m_VertexData, m_VertexUsage);
    else if (m_VertexData != nullptr)
        GLES().BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)m_VertexDataSize, m_VertexData);
    BindArrayBufferGLES(0);
    m_MappedWhole = false;
}

bool GLES2VBO::IsVertexBufferLost() const
{
    return m_VerticesInGL && m_VertexBuffers[m_CurrentBuffer] == 0;
}

bool GLES2VBO::IsIndexBufferLost() const
{
    return m_IndicesInGL && m_IndexBuffer == 0;
}

void GLES2VBO::MarkBuffersLost()
{
    for (unsigned& name : m_VertexBuffers)
        ForgetName(name);
    ForgetName(m_IndexBuffer);
    if (!m_VerticesInGL)
        FreeVertexDataCopy();
    m_VerticesInGL = true;
    m_IndicesInGL = true;
    m_CurrentBuffer = 0;
    m_UploadedSize = 0;
}

void GLES2VBO::UnloadBuffers()
{
    DeleteBuffersGLES(3, m_VertexBuffers);
    DeleteBuffersGLES(1, &m_IndexBuffer);
    BindArrayBufferGLES(0);
    BindElementBufferGLES(0);
    m_UploadedSize = 0;
}

// ---------------------------------------------------------------------------------------------
// DynamicGLES2VBO

DynamicGLES2VBO::DynamicGLES2VBO(GfxDeviceGLES20& device) : m_Device(device)
{
    m_QuadIndices = (uint16_t*)malloc(sizeof(uint16_t) * kQuadCount * 6);
    FillQuadIndicesGLES(m_QuadIndices, kQuadCount);
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.useClientStreamingArrays)
    {
        GrowScratch(m_VertexScratch, m_VertexScratchCapacity, 8096);
        GrowScratch(m_IndexScratch, m_IndexScratchCapacity, 4096);
        if (gles.useClientIndexArrays)
            return;
    }
    CreateRings();
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    free(m_VertexScratch);
    free(m_IndexScratch);
    DestroyRing(m_SmallVertices);
    DestroyRing(m_LargeVertices);
    DestroyRing(m_SmallIndices);
    DestroyRing(m_LargeIndices);
    DeleteBuffersGLES(1, &m_QuadIndexBuffer);
    free(m_QuadIndices);
}

void DynamicGLES2VBO::GrowScratch(uint8_t*& scratch, size_t& capacity, size_t bytes)
{
    if (scratch != nullptr && capacity >= bytes)
        return;
    free(scratch);
    const size_t size = RoundUp(std::max<size_t>(bytes, 32), 32);
    scratch = (uint8_t*)aligned_alloc(32, size);
    capacity = scratch ? size : 0;
}

void DynamicGLES2VBO::CreateRings()
{
    CreateRing(m_SmallVertices, GL_ARRAY_BUFFER, 8096, 32, false);
    CreateRing(m_SmallIndices, GL_ELEMENT_ARRAY_BUFFER, 4096, 16, false);
    CreateRing(m_LargeVertices, GL_ARRAY_BUFFER, 32768, 32, false);
    CreateRing(m_LargeIndices, GL_ELEMENT_ARRAY_BUFFER, 16384, 32, false);
}

void DynamicGLES2VBO::CreateRing(BufferRingGLES& ring, unsigned target, size_t size, int count, bool mapping)
{
    size = RoundUp(size, 8);
    ring.target = target;
    ring.useMapping = mapping;
    ring.next = 0;
    ring.lastUsed = -1;
    ring.pending = 0;
    const bool canMap = GetGraphicsCaps().gles.hasMapBuffer && GetGlesExtensions().MapBuffer != nullptr;
    if (!(mapping && canMap) && ring.staging == nullptr)
    {
        ring.staging = (uint8_t*)calloc(1, size);
        ring.stagingCapacity = ring.staging ? size : 0;
    }
    ring.buffers.assign((size_t)count, 0u);
    ring.sizes.assign((size_t)count, (int)size);
    GLES().GenBuffers(count, ring.buffers.data());
    if (mapping)
        return;
    for (unsigned name : ring.buffers)
    {
        if (target == GL_ARRAY_BUFFER)
            BindArrayBufferGLES(name);
        else
            BindElementBufferGLES(name);
        GLES().BufferData(target, (GLsizeiptr)size, ring.staging, GL_STREAM_DRAW);
        RegisterBuffer(name, size, this);
    }
}

void DynamicGLES2VBO::DestroyRing(BufferRingGLES& ring)
{
    if (!ring.buffers.empty())
        DeleteBuffersGLES((int)ring.buffers.size(), ring.buffers.data());
    ring.buffers.clear();
    ring.sizes.clear();
    free(ring.staging);
    ring.staging = nullptr;
    ring.stagingCapacity = 0;
}

void DynamicGLES2VBO::ForgetBuffers()
{
    for (BufferRingGLES* ring : {&m_SmallVertices, &m_LargeVertices, &m_SmallIndices, &m_LargeIndices})
    {
        for (unsigned& name : ring->buffers)
            ForgetName(name);
        ring->buffers.clear();
        ring->sizes.clear();
    }
    ForgetName(m_QuadIndexBuffer);
    m_VertexRing = m_IndexRing = m_TemporaryRing = nullptr;
}

void DynamicGLES2VBO::Recreate()
{
    const bool hadRings = m_SmallVertices.IsCreated() || m_SmallVertices.staging != nullptr;
    ForgetBuffers();
    if (hadRings)
        CreateRings();
}

BufferRingGLES* DynamicGLES2VBO::ChooseRing(BufferRingGLES& small, BufferRingGLES& large, size_t bytes)
{
    if (!large.IsCreated())
        return &small;
    const size_t s = (size_t)small.sizes[(size_t)small.next];
    const size_t l = (size_t)large.sizes[(size_t)large.next];
    return (2 * s < bytes || 2 * s >= l / 2) ? &large : &small;
}

void* DynamicGLES2VBO::BeginRing(BufferRingGLES& ring, size_t bytes)
{
    if (!ring.IsCreated())
        return nullptr;
    ring.pending = bytes;
    const size_t want = RoundUp(bytes, 8);
    const bool canMap = GetGraphicsCaps().gles.hasMapBuffer && GetGlesExtensions().MapBuffer != nullptr;
    if (ring.useMapping && canMap)
    {
        if (ring.target == GL_ARRAY_BUFFER)
            BindArrayBufferGLES(ring.buffers[0]);
        else
            BindElementBufferGLES(ring.buffers[0]);
        GLES().BufferData(ring.target, (GLsizeiptr)bytes, nullptr, GL_STREAM_DRAW);
        return GetGlesExtensions().MapBuffer(ring.target, GL_WRITE_ONLY_OES);
    }
    if (ring.stagingCapacity < want)
    {
        uint8_t* grown = (uint8_t*)realloc(ring.staging, want);
        if (grown == nullptr)
            return nullptr;
        ring.staging = grown;
        ring.stagingCapacity = want;
    }
    return ring.staging;
}

void DynamicGLES2VBO::EndRing(BufferRingGLES& ring, size_t bytes)
{
    if (!ring.IsCreated())
        return;
    if (bytes == 0)
        bytes = ring.pending;
    bytes = std::min(bytes, ring.stagingCapacity ? ring.stagingCapacity : bytes);
    const int index = ring.useMapping ? 0 : ring.next;
    const unsigned name = ring.buffers[(size_t)index];
    if (ring.target == GL_ARRAY_BUFFER)
        BindArrayBufferGLES(name);
    else
        BindElementBufferGLES(name);
    const bool canMap = GetGraphicsCaps().gles.hasMapBuffer && GetGlesExtensions().MapBuffer != nullptr;
    if (ring.useMapping)
    {
        if (canMap)
            GetGlesExtensions().UnmapBuffer(ring.target);
        else
            GLES().BufferData(ring.target, (GLsizeiptr)bytes, ring.staging, GL_STREAM_DRAW);
        ring.next = 0;
        ring.lastUsed = 0;
    }
    else
    {
        ring.next = (ring.next + 1) % (int)ring.buffers.size();
        ring.lastUsed = index;
        int& store = ring.sizes[(size_t)index];
        if ((size_t)store < bytes || GetGraphicsCaps().respecifyWholeBuffers)
        {
            GLES().BufferData(ring.target, (GLsizeiptr)bytes, ring.staging, GL_STREAM_DRAW);
            store = (int)bytes;
            RegisterBuffer(name, bytes, this);
        }
        else if (bytes > 0)
            GLES().BufferSubData(ring.target, 0, (GLsizeiptr)bytes, ring.staging);
    }
    ring.pending = 0;
}

bool DynamicGLES2VBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, RenderMode mode,
                               void** outVB, void** outIB)
{
    if (outIB)
        *outIB = nullptr;
    m_VertexRing = m_IndexRing = nullptr;
    m_IndicesPrepared = false;
    if (mode == kDrawQuads && maxVertices > (uint32_t)kMaxQuadVertices)
    {
        VOREL_ERROR_FORMAT("Dynamic vertex buffer: a quad chunk of %u vertices exceeds the %d vertices of the "
                           "quad index buffer",
                           maxVertices, (int)kMaxQuadVertices);
        return false;
    }
    m_LendedChunk = true;
    m_LastRenderMode = mode;
    m_LastChunkShaderChannelMask = channelMask;
    m_LastChunkStride = GetDynamicChunkStride(channelMask);
    const size_t vertexBytes = RoundUp((size_t)m_LastChunkStride * (maxVertices ? maxVertices : 8), 1024);
    m_ReservedVertices = m_LastChunkStride ? (uint32_t)(vertexBytes / m_LastChunkStride) : 0;
    if (m_VertexScratch != nullptr)
    {
        GrowScratch(m_VertexScratch, m_VertexScratchCapacity, vertexBytes);
        *outVB = m_VertexScratch;
    }
    else
    {
        m_VertexRing = ChooseRing(m_SmallVertices, m_LargeVertices, vertexBytes);
        *outVB = BeginRing(*m_VertexRing, vertexBytes);
        if (*outVB == nullptr)
        {
            m_VertexRing = nullptr;
            m_LendedChunk = false;
            return false;
        }
    }
    m_ReservedIndices = 0;
    if (maxIndices > 0 && mode != kDrawTriangleStrip && mode != kDrawQuads)
    {
        const size_t indexBytes = RoundUp((size_t)maxIndices * 2, 1024);
        m_ReservedIndices = (uint32_t)(indexBytes / 2);
        void* indices;
        if (m_IndexScratch != nullptr)
        {
            GrowScratch(m_IndexScratch, m_IndexScratchCapacity, indexBytes);
            indices = m_IndexScratch;
        }
        else
        {
            m_IndexRing = ChooseRing(m_SmallIndices, m_LargeIndices, indexBytes);
            indices = BeginRing(*m_IndexRing, indexBytes);
        }
        if (indices == nullptr)
        {
            m_IndexRing = nullptr;
            m_LendedChunk = false;
            return false;
        }
        m_IndicesPrepared = true;
        if (outIB)
            *outIB = indices;
    }
    return true;
}

void DynamicGLES2VBO::ReleaseChunk(uint32_t usedVertices, uint32_t usedIndices)
{
    m_LendedChunk = false;
    if (usedVertices > m_ReservedVertices)
    {
        VOREL_ERROR_FORMAT("Dynamic vertex buffer: %u vertices released, %u reserved", usedVertices,
                           m_ReservedVertices);
        usedVertices = m_ReservedVertices;
    }
    if (!m_IndicesPrepared)
        usedIndices = 0;
    else if (usedIndices > m_ReservedIndices)
    {
        VOREL_ERROR_FORMAT("Dynamic vertex buffer: %u indices released, %u reserved", usedIndices, m_ReservedIndices);
        usedIndices = m_ReservedIndices;
    }
    m_LastChunkVertices = usedVertices;
    m_LastChunkIndices = usedIndices;
    m_ChunkVertexBuffer = m_ChunkIndexBuffer = 0;
    if (m_VertexRing)
    {
        EndRing(*m_VertexRing, (size_t)usedVertices * m_LastChunkStride);
        m_ChunkVertexBuffer = m_VertexRing->buffers[(size_t)m_VertexRing->lastUsed];
    }
    if (m_IndexRing)
    {
        EndRing(*m_IndexRing, (size_t)usedIndices * 2);
        m_ChunkIndexBuffer = m_IndexRing->buffers[(size_t)m_IndexRing->lastUsed];
    }
    const bool needsIndices = m_LastRenderMode != kDrawTriangleStrip && m_LastRenderMode != kDrawQuads;
    if (usedVertices == 0 || (needsIndices && usedIndices == 0))
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    uintptr_t offset = m_VertexScratch ? (uintptr_t)m_VertexScratch : 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        m_ChannelOffsets[c] = offset;
        if (m_LastChunkShaderChannelMask & (1u << c))
            offset += (uintptr_t)GetDynamicChannelSize(c);
    }
}

void DynamicGLES2VBO::EnsureQuadIndexBuffer()
{
    if (m_QuadIndexBuffer != 0)
        return;
    GLES().GenBuffers(1, &m_QuadIndexBuffer);
    BindElementBufferGLES(m_QuadIndexBuffer);
    const size_t bytes = sizeof(uint16_t) * kQuadCount * 6;
    GLES().BufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)bytes, m_QuadIndices, GL_STATIC_DRAW);
    RegisterBuffer(m_QuadIndexBuffer, bytes, this);
}

void DynamicGLES2VBO::DrawChunk(const ChannelAssigns& channels)
{
    const uint32_t mask = m_LastChunkShaderChannelMask;
    if (mask == 0)
        return;
    const RenderMode mode = m_LastRenderMode;
    unsigned indexBuffer = 0;
    const void* indices = nullptr;
    if (mode == kDrawQuads)
    {
        EnsureQuadIndexBuffer();
        indexBuffer = m_QuadIndexBuffer;
    }
    else if (m_IndicesPrepared)
    {
        if (m_IndexScratch != nullptr)
            indices = m_IndexScratch;
        else
            indexBuffer = m_ChunkIndexBuffer;
    }
    BindElementBufferGLES(indexBuffer);
    BindArrayBufferGLES(m_VertexScratch ? 0 : m_ChunkVertexBuffer);
    const int kind = ChunkPrimitiveKindGLES(mode);
    SetCurrentPrimitiveKind(m_Device.GetState(), kind);
    m_Device.SetVertexColorsPresent((mask & (1u << kShaderChannelColor)) != 0);
    m_Device.BeforeDrawCall(false);
    VertexChannelPointersGLES p;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        p.pointer[c] = (const void*)m_ChannelOffsets[c];
        p.stride[c] = (int)m_LastChunkStride;
        p.components[c] = kDynamicComponents[c];
        p.type[c] = c == kShaderChannelColor ? GL_UNSIGNED_BYTE : GL_FLOAT;
    }
    SetupVertexAttributesGLES(m_Device, channels, p, channels.GetSourceMap() & ~mask);
    const uint64_t start = NowTicks();
    const int vertices = (int)m_LastChunkVertices;
    const int count = (int)m_LastChunkIndices;
    const int primitives =
        DrawChunkElementsGLES(mode, vertices, mode == kDrawQuads ? vertices / 2 * 3 : count, indices);
    m_Device.AddDrawStats(primitives, vertices, NowTicks() - start);
}

void* DynamicGLES2VBO::AcquireTemporaryBuffer(unsigned target, size_t bytes, bool forceRings)
{
    const bool client = GetGraphicsCaps().gles.useClientStreamingArrays;
    if ((client && !forceRings) || !m_SmallVertices.IsCreated())
    {
        m_TemporaryRing = nullptr;
        if (target == GL_ARRAY_BUFFER)
        {
            GrowScratch(m_VertexScratch, m_VertexScratchCapacity, bytes);
            return m_VertexScratch;
        }
        GrowScratch(m_IndexScratch, m_IndexScratchCapacity, bytes);
        return m_IndexScratch;
    }
    m_TemporaryRing = target == GL_ARRAY_BUFFER ? ChooseRing(m_SmallVertices, m_LargeVertices, bytes)
                                                : ChooseRing(m_SmallIndices, m_LargeIndices, bytes);
    return BeginRing(*m_TemporaryRing, bytes);
}

unsigned DynamicGLES2VBO::ReleaseTemporaryBuffer(size_t bytes, bool)
{
    BufferRingGLES* ring = m_TemporaryRing;
    m_TemporaryRing = nullptr;
    if (ring == nullptr)
        return 0;
    EndRing(*ring, bytes);
    return ring->buffers[(size_t)ring->lastUsed];
}
