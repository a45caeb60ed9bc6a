#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace BatchingDetail
{
uint64_t NowTicks()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct StaticBatch
{
    uint64_t startTime = 0;
    ChannelAssigns channels;
    uint32_t indexCount = 0;
    uint32_t vertexSum = 0;
    int meshCount = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t minFirstVertex = UINT32_MAX;
    uint32_t maxVertexEnd = 0;
    uint16_t* indices = nullptr;
    bool open = false;
};

struct DynamicBatch
{
    uint64_t startTime = 0;
    ChannelAssigns channels;
    uint32_t channelMask = 0;
    uint32_t maxVertices = 0, maxIndices = 0;
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t stride = 0;
    uint32_t verticesWritten = 0, indicesWritten = 0;
    int meshCount = 0;
    uint8_t* vertexPointer = nullptr;
    uint16_t* indexPointer = nullptr;
    bool chunkObtained = false;
};

struct SkinJob
{
    SkinningJob info;
    VBO* target;
};

struct Skinning
{
    JobGroupID group = -1;
    std::vector<SkinJob> jobs;
    size_t reserved = 0;
    SkinMeshJobFunction jobFunction = nullptr;
    SkinMeshReleaseFunction release = nullptr;
};

StaticBatch g_Static;
DynamicBatch g_Dynamic;
Skinning g_Skinning;

void AddBatchStats(GfxDeviceStats& stats, uint64_t start, int topology, uint32_t indexCount, uint32_t vertices, int meshes)
{
    stats.counters.batchingTime += NowTicks() - start;
    stats.AddBatch(GetPrimitiveCount((int)indexCount, topology), (int)vertices, meshes);
}

// Appends the submesh once per matrix to the open dynamic batch: its indices rebased to where its
// vertices land (quads converted to triangles once for all instances), its vertices through one
// transform plan. Stops, with one error, at the first instance that does not fit.
int AppendMeshInstances(const float* matrices, size_t matrixStride, uint32_t instanceCount,
                        const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                        const IndexBufferData& indices, uint32_t firstIndexByte, uint32_t indexCount)
{
    DynamicBatch& batch = g_Dynamic;
    if (!batch.chunkObtained || instanceCount == 0)
        return batch.meshCount;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    IndexBufferData source = indices;
    uint32_t sourceFirstByte = firstIndexByte, sourceCount = indexCount;
    std::vector<uint16_t> triangles;
    if (batch.topology == kPrimitiveQuads)
    {
        const uint32_t quads = indexCount / 4;
        triangles.resize(size_t(quads) * 6);
        const uint16_t* src =
            reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices.indices) + firstIndexByte);
        ConvertQuadIndicesToTriangles(triangles.data(), triangles.size() * 2, src, quads);
        source = IndexBufferData{triangles.data(), int(triangles.size()), indices.topologyMask};
        sourceFirstByte = 0;
        sourceCount = uint32_t(triangles.size());
    }
    // A strip may write fewer indices than the room checked for, so each instance is checked
    // against what those before it wrote, as separate calls would be. The indices of the instances
    // that fit first, then all their vertices.
    const uint32_t needed = sourceCount + (strip ? 3 : 0);
    uint32_t fitting = 0;
    for (; fitting < instanceCount; ++fitting)
    {
        const uint32_t vertexBase = batch.verticesWritten + fitting * vertexCount;
        if (vertexBase + vertexCount > batch.maxVertices || batch.indicesWritten + needed > batch.maxIndices)
        {
            VOREL_ERROR("Dynamic batch chunk is full");
            break;
        }
        const uint32_t written = AppendDynamicBatchIndices(batch.indexPointer, batch.indicesWritten, source,
                                                           sourceFirstByte, sourceCount, firstVertex, vertexBase,
                                                           strip);
        batch.indexPointer += written;
        batch.indicesWritten += written;
    }
    const VertexTransformPlan plan = PlanDynamicBatchVertices(vertices, firstVertex, vertexCount, batch.channelMask);
    RunVertexTransformInstances(plan, batch.vertexPointer, matrices, matrixStride, fitting);
    batch.vertexPointer += size_t(fitting) * vertexCount * batch.stride;
    batch.verticesWritten += fitting * vertexCount;
    batch.meshCount += int(fitting);
    return batch.meshCount;
}

} // namespace BatchingDetail

using namespace BatchingDetail;

RenderMode GetDynamicChunkMode(int primitiveType)
{
    switch (primitiveType)
    {
    case kPrimitiveTriangleStrip: return kDrawIndexedTriangleStrip;
    case kPrimitiveQuads: return kDrawIndexedQuads;
    case kPrimitiveLines: return kDrawIndexedLines;
    case kPrimitivePoints: return kDrawIndexedPoints;
    default: return kDrawIndexedTriangles;
    }
}

void ReleaseSkinningJob(SkinningJob& job)
{
    if (g_Skinning.release)
        g_Skinning.release(job);
}

void RegisterCPUSkinning(SkinMeshJobFunction job, SkinMeshReleaseFunction release)
{
    g_Skinning.jobFunction = job;
    g_Skinning.release = release;
}

void CleanupBatchingBuffers()
{
    if (g_Static.indices)
        VOREL_FREE(kMemGfxDevice, g_Static.indices);
    g_Static.indices = nullptr;
}

void GfxDevice::BeginStaticBatching(const ChannelAssigns& channels, GfxPrimitiveType topology)
{
    if (g_Static.indices == nullptr)
        g_Static.indices = (uint16_t*)VOREL_MALLOC_ALIGNED(kMemGfxDevice, kStaticBatchIndexCapacity * 2, 32);
    g_Static.startTime = NowTicks();
    g_Static.channels = channels;
    g_Static.indexCount = 0;
    g_Static.vertexSum = 0;
    g_Static.meshCount = 0;
    g_Static.topology = topology;
    g_Static.minFirstVertex = UINT32_MAX;
    g_Static.maxVertexEnd = 0;
    g_Static.open = true;
}

int GfxDevice::StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                               uint32_t firstIndexByte, uint32_t indexCount)
{
    g_Static.vertexSum += vertexCount;
    g_Static.minFirstVertex = std::min(g_Static.minFirstVertex, firstVertex);
    g_Static.maxVertexEnd = std::max(g_Static.maxVertexEnd, firstVertex + vertexCount);
    const bool strip = g_Static.topology == kPrimitiveTriangleStrip;
    // Stitching and padding add up to three indices; a mesh that would overrun the buffer is refused.
    if (g_Static.indices == nullptr || g_Static.indexCount + indexCount + 3 > kStaticBatchIndexCapacity)
    {
        VOREL_ERROR("Static batch index buffer is full");
        return g_Static.meshCount;
    }
    const uint16_t* src = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(indices.indices) + firstIndexByte);
    g_Static.indexCount = AppendStaticBatchIndices(g_Static.indices, g_Static.indexCount, src, indexCount, strip);
    return ++g_Static.meshCount;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const float matrix[16], int transformType)
{
    SetWorldMatrixAndType(matrix, transformType);
    const uint32_t begin = g_Static.minFirstVertex == UINT32_MAX ? 0 : g_Static.minFirstVertex;
    vbo.DrawCustomIndexed(g_Static.channels, g_Static.indices, g_Static.indexCount, g_Static.topology, begin,
                          g_Static.maxVertexEnd);
    AddBatchStats(m_Stats, g_Static.startTime, g_Static.topology, g_Static.indexCount, g_Static.vertexSum,
                  g_Static.meshCount);
    g_Static.open = false;
}

const uint16_t* GetStaticBatchIndices(uint32_t& count)
{
    count = g_Static.indexCount;
    return g_Static.indices;
}

bool GfxDevice::BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t channelsInVBO, uint32_t maxVertices,
                                     uint32_t maxIndices, GfxPrimitiveType topology)
{
    g_Dynamic.startTime = NowTicks();
    g_Dynamic.channels = shaderChannels;
    g_Dynamic.channelMask = channelsInVBO;
    g_Dynamic.maxVertices = maxVertices;
    g_Dynamic.maxIndices = topology == kPrimitiveQuads ? maxIndices / 4 * 6 : maxIndices;
    g_Dynamic.topology = topology;
    g_Dynamic.stride = GetDynamicChunkStride(channelsInVBO);
    g_Dynamic.verticesWritten = 0;
    g_Dynamic.indicesWritten = 0;
    g_Dynamic.meshCount = 0;
    void* vb = nullptr;
    void* ib = nullptr;
    g_Dynamic.chunkObtained = GetDynamicVBO().GetChunk(channelsInVBO, maxVertices, g_Dynamic.maxIndices,
                                                       GetDynamicChunkMode(topology), &vb, &ib);
    g_Dynamic.vertexPointer = (uint8_t*)vb;
    g_Dynamic.indexPointer = (uint16_t*)ib;
    return g_Dynamic.chunkObtained;
}

int GfxDevice::DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, uint32_t firstVertex,
                                uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte,
                                uint32_t indexCount)
{
    return AppendMeshInstances(matrix, 0, 1, vertices, firstVertex, vertexCount, indices, firstIndexByte, indexCount);
}

int GfxDevice::DynamicBatchMeshInstances(const float* matrices, size_t matrixStride, uint32_t instanceCount,
                                         const VertexBufferData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                         const IndexBufferData& indices, uint32_t firstIndexByte, uint32_t indexCount)
{
    return AppendMeshInstances(matrices, matrixStride, instanceCount, vertices, firstVertex, vertexCount, indices,
                               firstIndexByte, indexCount);
}

int GfxDevice::DynamicBatchSprite(const SpriteBatchSource* sprite, const float matrix[16], uint32_t vertexCount,
                                  const uint16_t* indices, uint32_t indexCount, uint32_t color)
{
    if (!g_Dynamic.chunkObtained || sprite == nullptr)
        return g_Dynamic.meshCount;
    if (g_Dynamic.verticesWritten + vertexCount > g_Dynamic.maxVertices ||
        g_Dynamic.indicesWritten + indexCount > g_Dynamic.maxIndices)
    {
        VOREL_ERROR("Dynamic batch chunk is full");
        return g_Dynamic.meshCount;
    }
    TransformSpriteVertices(g_Dynamic.vertexPointer, g_Dynamic.indexPointer, g_Dynamic.channelMask, *sprite, matrix,
                         vertexCount, indices, indexCount, color, g_Dynamic.verticesWritten);
    g_Dynamic.indexPointer += indexCount;
    g_Dynamic.vertexPointer += (size_t)vertexCount * g_Dynamic.stride;
    g_Dynamic.indicesWritten += indexCount;
    g_Dynamic.verticesWritten += vertexCount;
    return ++g_Dynamic.meshCount;
}

void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicVBO& vbo = GetDynamicVBO();
    vbo.ReleaseChunk(g_Dynamic.verticesWritten, g_Dynamic.indicesWritten);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetWorldMatrixAndType(kIdentity, transformType);
    vbo.DrawChunk(g_Dynamic.channels);
    AddBatchStats(m_Stats, g_Dynamic.startTime, g_Dynamic.topology, g_Dynamic.indicesWritten, g_Dynamic.verticesWritten,
                  g_Dynamic.meshCount);
    g_Dynamic.chunkObtained = false;
}

void GfxDevice::AddBatchingStats(int batchedTris, int batchedVerts, int batchedCalls)
{
    m_Stats.AddBatch(batchedTris, batchedVerts, batchedCalls);
}

void GfxDevice::BeginSkinning(int maxSkinCount)
{
    JobScheduler* scheduler = GetJobScheduler();
    g_Skinning.group = scheduler ? scheduler->BeginGroup(maxSkinCount) : -1;
    g_Skinning.jobs.clear();
    g_Skinning.jobs.reserve((size_t)std::max(maxSkinCount, 0));
    g_Skinning.reserved = (size_t)std::max(maxSkinCount, 0);
}

bool GfxDevice::SkinMesh(const SkinningJob& skin, VBO* vbo)
{
    VertexStreamData mapped = {};
    if (vbo != nullptr && !vbo->MapVertexStream(mapped, 0))
    {
        SkinningJob copy = skin;
        ReleaseSkinningJob(copy);
        return false;
    }
    // Growing past the reservation would move entries that running jobs read: refuse the mesh.
    if (g_Skinning.jobs.size() >= g_Skinning.reserved || g_Skinning.jobFunction == nullptr)
    {
        VOREL_ERROR_FORMAT("SkinMesh: more meshes than the %d reserved for this frame, or no skinning job",
                           (int)g_Skinning.reserved);
        if (vbo != nullptr)
            vbo->UnmapVertexStream(0);
        SkinningJob copy = skin;
        ReleaseSkinningJob(copy);
        return false;
    }
    g_Skinning.jobs.push_back(SkinJob{skin, vbo});
    SkinJob& job = g_Skinning.jobs.back();
    if (vbo != nullptr)
        job.info.outVertices = mapped.buffer;
    JobScheduler* scheduler = GetJobScheduler();
    if (scheduler == nullptr || g_Skinning.group < 0 ||
        !scheduler->SubmitJob(g_Skinning.group, g_Skinning.jobFunction, &job.info, nullptr))
        g_Skinning.jobFunction(&job.info); // no scheduler: skin on this thread
    return true;
}

void GfxDevice::EndSkinning()
{
    JobScheduler* scheduler = GetJobScheduler();
    if (scheduler != nullptr && g_Skinning.group >= 0)
        scheduler->WaitForGroup(g_Skinning.group);
    g_Skinning.group = -1;
    for (SkinJob& job : g_Skinning.jobs)
    {
        if (job.target != nullptr)
            job.target->UnmapVertexStream(0);
        ReleaseSkinningJob(job.info);
    }
    g_Skinning.jobs.clear();
}
