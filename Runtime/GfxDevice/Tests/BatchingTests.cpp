#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Geometry/BlendShapeData.h"
#include "Runtime/Geometry/VectorKernels.h"
#include "Runtime/Geometry/VertexTransform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace
{
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class BatchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::SetMainThread();
        SetGfxDevice(&device);
    }
    void TearDown() override { SetGfxDevice(nullptr); }
    GfxDeviceRecording device;
};

// A mesh of one interleaved stream: position, normal, texcoord0, tangent, colour.
struct TestMesh
{
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> indices;
    VertexBufferData data;
    Matrix4x4f matrix;
};

enum { kMeshStride = 12 + 12 + 8 + 16 + 4 };

TestMesh RandomMesh(std::mt19937& rng, int vertexCount)
{
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    TestMesh m;
    m.bytes.resize((size_t)vertexCount * kMeshStride);
    for (int v = 0; v < vertexCount; ++v)
    {
        float* f = reinterpret_cast<float*>(m.bytes.data() + (size_t)v * kMeshStride);
        for (int i = 0; i < 12; ++i)
            f[i] = u(rng);
        uint32_t color = rng();
        memcpy(m.bytes.data() + (size_t)v * kMeshStride + 48, &color, 4);
    }
    memset(&m.data, 0, sizeof(m.data));
    m.data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    m.data.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    m.data.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
    m.data.channels[kShaderChannelTangent] = ChannelInfo{0, 32, kChannelFormatFloat, 4};
    m.data.channels[kShaderChannelColor] = ChannelInfo{0, 48, kChannelFormatColor, 4};
    m.data.streams[0] = StreamInfo{0x2F, 0, 0, kMeshStride, 0};
    m.data.buffer = m.bytes.data();
    m.data.bufferSize = (int)m.bytes.size();
    m.data.vertexCount = vertexCount;
    for (int t = 0; t + 2 < vertexCount; ++t)
    {
        m.indices.push_back((uint16_t)t);
        m.indices.push_back((uint16_t)(t + 1));
        m.indices.push_back((uint16_t)(t + 2));
    }
    const Quaternionf q = Normalize(Quaternionf(u(rng), u(rng), u(rng), 1.0f));
    m.matrix.SetTRS(Vector3f(u(rng), u(rng), u(rng)), q, Vector3f(1.5f, 0.5f, 2.0f));
    return m;
}
} // namespace

TEST_F(BatchingTest, StaticStripsAreStitchedAndPadded)
{
    const uint16_t a[3] = {0, 1, 2};
    const uint16_t b[3] = {3, 4, 5};
    ChannelAssigns channels;
    device.BeginStaticBatching(channels, kPrimitiveTriangleStrip);
    EXPECT_EQ(1, device.StaticBatchMesh(0, 3, IndexBufferData{a, 3, 2}, 0, 3));
    EXPECT_EQ(2, device.StaticBatchMesh(3, 3, IndexBufferData{b, 3, 2}, 0, 3));
    uint32_t count = 0;
    const uint16_t* indices = GetStaticBatchIndices(count);
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 2, 3, 3, 4, 5, 5};
    EXPECT_EQ(expected, std::vector<uint16_t>(indices, indices + count));
    VBO* vbo = device.CreateVBO();
    device.ClearLog();
    device.EndStaticBatching(*vbo, kIdentityMatrix, 0);
    EXPECT_EQ("VBO::DrawCustomIndexed(10, 1, 0, 6)", device.Log().back());
    EXPECT_EQ(1, device.GetFrameStats().counters.batches);
    EXPECT_EQ(8, device.GetFrameStats().counters.batchedTriangles);
    device.DeleteVBO(vbo);
}

TEST_F(BatchingTest, StaticRangeAndTriangleStatistics)
{
    std::vector<uint16_t> indices(300);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = (uint16_t)(i % 20);
    ChannelAssigns channels;
    device.BeginStaticBatching(channels, kPrimitiveTriangles);
    device.StaticBatchMesh(10, 5, IndexBufferData{indices.data(), 300, 1}, 0, 150);
    device.StaticBatchMesh(100, 20, IndexBufferData{indices.data(), 300, 1}, 300, 150);
    VBO* vbo = device.CreateVBO();
    device.ClearLog();
    device.EndStaticBatching(*vbo, kIdentityMatrix, 6);
    EXPECT_EQ("SetTransformFlags(2, true)", device.Log()[1]);
    EXPECT_EQ("VBO::DrawCustomIndexed(300, 0, 10, 120)", device.Log().back());
    const GfxDeviceStats::Counters& c = device.GetFrameStats().counters;
    EXPECT_EQ(100, c.batchedTriangles);
    EXPECT_EQ(25, c.batchedVertices);
    EXPECT_EQ(2, c.batchedObjects);
    device.DeleteVBO(vbo);
}

TEST_F(BatchingTest, DynamicQuadsStrideAndChunkMode)
{
    EXPECT_EQ(kDrawIndexedQuads, GetDynamicChunkMode(kPrimitiveQuads));
    EXPECT_EQ(kDrawIndexedTriangles, GetDynamicChunkMode(kPrimitiveLineStrip));
    EXPECT_EQ(kDrawIndexedTriangles, GetDynamicChunkMode(9));

    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    std::vector<uint8_t> bytes(8 * 24, 0);
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.channels[kShaderChannelColor] = ChannelInfo{0, 12, 2, 4};
    data.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, 0, 2};
    data.streams[0] = StreamInfo{mask, 0, 0, 24, 0};
    data.buffer = bytes.data();
    data.bufferSize = (int)bytes.size();
    data.vertexCount = 8;
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ChannelAssigns channels;
    ASSERT_TRUE(device.BeginDynamicBatching(channels, mask, 8, 8, kPrimitiveQuads));
    EXPECT_EQ(1, device.DynamicBatchMesh(kIdentityMatrix, data, 0, 8, IndexBufferData{quads, 8, 4}, 0, 8));
    device.EndDynamicBatching(0);
    const RecordingDynamicVBO& chunk = device.GetRecordingDynamicVBO();
    EXPECT_EQ(24u, chunk.stride);
    EXPECT_EQ(kDrawIndexedQuads, chunk.renderMode);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), chunk.ReleasedIndices());

    device.GetRecordingDynamicVBO().refuseChunks = true;
    EXPECT_FALSE(device.BeginDynamicBatching(channels, mask, 8, 8, kPrimitiveQuads));
    device.GetRecordingDynamicVBO().refuseChunks = false;
}

TEST_F(BatchingTest, DynamicBatchEqualsMeshesTransformedOneByOne)
{
    std::mt19937 rng(5);
    std::vector<TestMesh> meshes;
    uint32_t totalVertices = 0, totalIndices = 0;
    for (int i = 0; i < 20; ++i)
    {
        meshes.push_back(RandomMesh(rng, 3 + (int)(rng() % 30)));
        totalVertices += (uint32_t)meshes.back().data.vertexCount;
        totalIndices += (uint32_t)meshes.back().indices.size();
    }
    const uint32_t mask = 0x3F & ~(1u << kShaderChannelTexCoord1); // texcoord1 absent from the meshes
    ChannelAssigns channels;
    ASSERT_TRUE(device.BeginDynamicBatching(channels, mask, totalVertices, totalIndices, kPrimitiveTriangles));
    for (const TestMesh& m : meshes)
        device.DynamicBatchMesh(m.matrix.m_Data, m.data, 0, (uint32_t)m.data.vertexCount,
                                IndexBufferData{m.indices.data(), (int)m.indices.size(), 1}, 0,
                                (uint32_t)m.indices.size());
    device.EndDynamicBatching(0);
    const RecordingDynamicVBO& chunk = device.GetRecordingDynamicVBO();
    ASSERT_EQ(totalVertices, chunk.vertexCount);
    ASSERT_EQ(totalIndices, chunk.indexCount);

    const std::vector<uint16_t> released = chunk.ReleasedIndices();
    // Expected layout in channel order: position 12, normal 12, colour 4, uv 8, tangent 16.
    size_t v0 = 0, i0 = 0;
    for (const TestMesh& m : meshes)
    {
        for (int v = 0; v < m.data.vertexCount; ++v)
        {
            const uint8_t* src = m.bytes.data() + (size_t)v * kMeshStride;
            const float* f = reinterpret_cast<const float*>(src);
            const uint8_t* out = chunk.VertexData() + (v0 + v) * chunk.stride;
            const float* of = reinterpret_cast<const float*>(out);
            const Vector3f p = m.matrix.MultiplyPoint3(Vector3f(f[0], f[1], f[2]));
            // Normals and tangents are scaled back by the normal factor (1 / the x axis length); the
            // vector kernels sum in their own order, hence the tolerance.
            const float kTolerance = 1e-5f;
            const float factor = GetNormalTransformFactor(m.matrix);
            const Vector3f n = m.matrix.MultiplyVector3(Vector3f(f[3], f[4], f[5])) * factor;
            const Vector3f t = m.matrix.MultiplyVector3(Vector3f(f[8], f[9], f[10])) * factor;
            EXPECT_NEAR(p.x, of[0], kTolerance);
            EXPECT_NEAR(p.y, of[1], kTolerance);
            EXPECT_NEAR(p.z, of[2], kTolerance);
            EXPECT_NEAR(n.x, of[3], kTolerance);
            EXPECT_NEAR(n.y, of[4], kTolerance);
            EXPECT_NEAR(n.z, of[5], kTolerance);
            EXPECT_EQ(0, memcmp(out + 24, src + 48, 4));  // colour copied
            EXPECT_EQ(0, memcmp(out + 28, src + 24, 8));  // uv copied
            EXPECT_NEAR(t.x, of[9], kTolerance);
            EXPECT_NEAR(t.y, of[10], kTolerance);
            EXPECT_NEAR(t.z, of[11], kTolerance);
            EXPECT_EQ(f[11], of[12]);                     // tangent w copied
        }
        for (size_t i = 0; i < m.indices.size(); ++i)
            EXPECT_EQ(m.indices[i] + v0, released[i0 + i]);
        v0 += (size_t)m.data.vertexCount;
        i0 += m.indices.size();
    }
    EXPECT_EQ(20, device.GetFrameStats().counters.batchedObjects);
}

// One submesh under many matrices in one call writes what one call per matrix writes: vertices,
// rebased and stitched indices, the mesh count, and the instances past a full chunk refused (with
// one error instead of one per refused call).
TEST_F(BatchingTest, MeshInstancesEqualOneCallPerMatrix)
{
    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t mask;
        uint32_t indexCount;
        uint32_t maxVertices, maxIndices;
        int fitting; // of 6 instances
    };
    const uint32_t kernelMask = 0x3F & ~(1u << kShaderChannelTexCoord1);
    const Case cases[] = {
        {kPrimitiveTriangles, kernelMask, 12, 1000, 1000, 6},
        // The mesh lacks texcoord1: zeros through the per-vertex routine.
        {kPrimitiveTriangles, 0x3F, 12, 1000, 1000, 6},
        {kPrimitiveTriangles, kernelMask, 12, 1000, 40, 3},
        {kPrimitiveTriangles, kernelMask, 12, 40, 1000, 4},
        // Odd strip of 5: the first writes 6, the others 8, each checked for 8: 22 fits three.
        {kPrimitiveTriangleStrip, kernelMask, 5, 1000, 22, 3},
        {kPrimitiveTriangleStrip, kernelMask, 6, 1000, 1000, 6},
        {kPrimitiveQuads, kernelMask, 8, 1000, 1000, 6},
        {kPrimitiveQuads, kernelMask, 8, 1000, 30, 3}, // room for 30 quad indices: 42 triangle indices
    };
    struct Instance
    {
        Matrix4x4f matrix;
        int padding; // the matrices lie further apart than 64 bytes, as in the draw batcher's entries
    };
    std::mt19937 rng(11);
    const TestMesh mesh = RandomMesh(rng, 12);
    std::vector<Instance> instances(6);
    for (Instance& instance : instances)
        instance.matrix = RandomMesh(rng, 3).matrix;
    const uint32_t firstVertex = 1, vertexCount = 10;
    const IndexBufferData indices = {mesh.indices.data(), (int)mesh.indices.size(), 1};
    ChannelAssigns channels;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "topology " << c.topology << ", mask " << c.mask << ", "
                                          << c.indexCount << " indices, room " << c.maxVertices << "/"
                                          << c.maxIndices);
        struct Chunk
        {
            std::vector<uint8_t> vertices;
            std::vector<uint16_t> indices;
            int meshes = 0;
            int errors = 0;
        };
        auto batch = [&](bool oneCall) {
            LogRecorder log(LogRecorder::kScriptLog);
            Chunk chunk;
            EXPECT_TRUE(device.BeginDynamicBatching(channels, c.mask, c.maxVertices, c.maxIndices, c.topology));
            if (oneCall)
                chunk.meshes = device.DynamicBatchMeshInstances(instances[0].matrix.m_Data, sizeof(Instance),
                                                                (uint32_t)instances.size(), mesh.data, firstVertex,
                                                                vertexCount, indices, 2, c.indexCount);
            else
                for (const Instance& instance : instances)
                    chunk.meshes = device.DynamicBatchMesh(instance.matrix.m_Data, mesh.data, firstVertex, vertexCount,
                                                           indices, 2, c.indexCount);
            device.EndDynamicBatching(0);
            const RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
            chunk.vertices.assign(vbo.VertexData(), vbo.VertexData() + size_t(vbo.vertexCount) * vbo.stride);
            chunk.indices = vbo.ReleasedIndices();
            chunk.errors = log.CountExact("Dynamic batch chunk is full");
            return chunk;
        };
        const Chunk separate = batch(false);
        const Chunk joined = batch(true);
        EXPECT_EQ(c.fitting, separate.meshes);
        EXPECT_EQ(separate.meshes, joined.meshes);
        EXPECT_EQ(separate.vertices.size(), size_t(c.fitting) * vertexCount * GetDynamicChunkStride(c.mask));
        EXPECT_TRUE(separate.vertices == joined.vertices) << "vertex bytes differ";
        EXPECT_EQ(separate.indices, joined.indices);
        EXPECT_EQ(separate.errors, 6 - c.fitting);
        EXPECT_EQ(joined.errors, c.fitting < 6 ? 1 : 0);
    }
}

TEST_F(BatchingTest, SpritesTakeTheColourAndOffsetIndices)
{
    const SpriteBatchVertex vertices[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    SpriteBatchSource sprite = {vertices};
    Matrix4x4f m;
    m.SetTranslate(Vector3f(10, 0, 0));
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    ChannelAssigns channels;
    ASSERT_TRUE(device.BeginDynamicBatching(channels, mask, 8, 12, kPrimitiveTriangles));
    device.DynamicBatchSprite(&sprite, m.m_Data, 4, indices, 6, 0xFF00FF00u);
    device.DynamicBatchSprite(&sprite, m.m_Data, 4, indices, 6, 0x11223344u);
    device.EndDynamicBatching(0);
    const RecordingDynamicVBO& chunk = device.GetRecordingDynamicVBO();
    ASSERT_EQ(8u, chunk.vertexCount);
    EXPECT_EQ(4, chunk.ReleasedIndices()[6]);
    const float* first = reinterpret_cast<const float*>(chunk.VertexData() + 2 * 24);
    EXPECT_FLOAT_EQ(11.0f, first[0]);
    EXPECT_FLOAT_EQ(1.0f, first[1]);
    uint32_t color;
    memcpy(&color, chunk.VertexData() + 5 * 24 + 12, 4);
    EXPECT_EQ(0x11223344u, color);
    EXPECT_FLOAT_EQ(1.0f, first[4]); // u of vertex 2
}

namespace
{
std::atomic<int> g_SkinCalls[1000];
std::atomic<int> g_Releases{0};

void* PatternSkinJob(void* data)
{
    SkinningJob& info = *static_cast<SkinningJob*>(data);
    const int id = (int)(intptr_t)info.inVertices;
    g_SkinCalls[id].fetch_add(1, std::memory_order_relaxed);
    uint8_t* out = static_cast<uint8_t*>(info.outVertices);
    for (int i = 0; i < info.vertexCount * info.outStride; ++i)
        out[i] = (uint8_t)(id + i);
    return nullptr;
}

void CountRelease(SkinningJob&)
{
    g_Releases.fetch_add(1, std::memory_order_relaxed);
}

// The pattern job's record: its number rides in inVertices.
SkinningJob PatternJob(int id)
{
    SkinningJob job;
    job.outStride = 12;
    job.vertexCount = 4;
    job.inVertices = (void*)(intptr_t)id;
    return job;
}

VertexBufferData SkinnedStream(std::vector<uint8_t>& bytes)
{
    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.streams[0] = StreamInfo{1, 0, 0, 12, 0};
    bytes.assign(12 * 4, 0);
    data.buffer = bytes.data();
    data.bufferSize = (int)bytes.size();
    data.vertexCount = 4;
    return data;
}

class SkinningTest : public BatchingTest
{
protected:
    void SetUp() override
    {
        BatchingTest::SetUp();
        CreateJobScheduler();
        RegisterCPUSkinning(PatternSkinJob, CountRelease);
        g_Releases = 0;
        for (auto& c : g_SkinCalls)
            c = 0;
    }
    void TearDown() override
    {
        RegisterCPUSkinning(nullptr, nullptr);
        DestroyJobScheduler();
        BatchingTest::TearDown();
    }
};
} // namespace

TEST_F(SkinningTest, EveryMappedStreamIsWrittenOnce)
{
    const int kJobs = 1000;
    std::vector<std::unique_ptr<VBO>> buffers;
    std::vector<uint8_t> bytes;
    const VertexBufferData data = SkinnedStream(bytes);
    for (int i = 0; i < kJobs; ++i)
    {
        buffers.emplace_back(device.CreateVBO());
        buffers.back()->SetVertexStreamMode(0, kStreamModeDynamic);
        buffers.back()->UpdateVertexData(data);
    }
    device.BeginSkinning(kJobs);
    for (int i = 0; i < kJobs; ++i)
    {
        SkinningJob info = PatternJob(i);
        ASSERT_TRUE(device.SkinMesh(info, buffers[i].get()));
    }
    device.EndSkinning();
    EXPECT_EQ(kJobs, g_Releases.load());
    for (int i = 0; i < kJobs; ++i)
    {
        ASSERT_EQ(1, g_SkinCalls[i].load()) << i;
        const BufferedVBO& vbo = static_cast<const BufferedVBO&>(*buffers[i]);
        EXPECT_FALSE(vbo.IsVertexStreamMapped(0));
        for (int b = 0; b < 48; ++b)
            ASSERT_EQ((uint8_t)(i + b), vbo.GetVertexData()[b]) << i;
    }
    for (auto& b : buffers)
        device.DeleteVBO(b.release());
}

TEST_F(SkinningTest, UnmappableStreamAndExtraMeshAreRefused)
{
    std::vector<uint8_t> bytes;
    const VertexBufferData data = SkinnedStream(bytes);
    std::unique_ptr<VBO> fixed(device.CreateVBO());
    fixed->UpdateVertexData(data); // mode 0: cannot be mapped
    std::unique_ptr<VBO> a(device.CreateVBO()), b(device.CreateVBO());
    a->SetVertexStreamMode(0, kStreamModeDynamic);
    a->UpdateVertexData(data);
    b->SetVertexStreamMode(0, kStreamModeDynamic);
    b->UpdateVertexData(data);

    LogRecorder log(LogRecorder::kScriptLog);
    device.BeginSkinning(1);
    SkinningJob info = PatternJob(0);
    EXPECT_FALSE(device.SkinMesh(info, fixed.get()));
    EXPECT_EQ(1, g_Releases.load());
    EXPECT_TRUE(device.SkinMesh(info, a.get()));
    info.inVertices = (void*)(intptr_t)1;
    EXPECT_FALSE(device.SkinMesh(info, b.get())); // beyond the reservation
    EXPECT_FALSE(b->IsVertexStreamMapped(0));
    EXPECT_EQ(2, g_Releases.load());
    EXPECT_EQ(1u, log.Messages().size());
    device.EndSkinning();
    EXPECT_EQ(3, g_Releases.load());
    EXPECT_EQ(1, g_SkinCalls[0].load());
    EXPECT_EQ(0, g_SkinCalls[1].load());
    device.DeleteVBO(fixed.release());
    device.DeleteVBO(a.release());
    device.DeleteVBO(b.release());
}

// The CPU skin job itself on every worker: fifty four-bone jobs of 2,000 vertices (every other one
// with a blend shape, which takes a per-thread temporary copy) into mapped streams, each equal to
// the same job run alone on this thread.
TEST_F(SkinningTest, FiftyRealSkinJobsOnAllWorkers)
{
    RegisterCPUSkinning(&SkinningJobEntry, [](SkinningJob& job) { job.Release(); });
    enum { kJobs = 50, kVertices = 2000, kBones = 8 };
    std::mt19937 random(9);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> source(kVertices * 10 + 4);
    for (float& f : source)
        f = uniform(random);
    std::vector<BoneInfluence> influences(kVertices);
    for (BoneInfluence& b : influences)
        b = BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f},
                          {int32_t(random() % kBones), int32_t(random() % kBones), int32_t(random() % kBones),
                           int32_t(random() % kBones)}};
    BlendShapeData shapes;
    for (uint32_t i = 0; i < kVertices; i += 3)
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(0.1f, 0.2f, 0.3f), Vector3f(0, 0.1f, 0), Vector3f(0, 0, 0.1f), i});
    shapes.shapes.push_back(MeshBlendShape{0, uint32_t(shapes.vertices.size()), true, true});
    shapes.fullWeights.push_back(100.0f);
    shapes.channels.push_back(MeshBlendShapeChannel{"a", 0, 0, 1});

    auto makeJob = [&](int id) {
        SkinningJob job;
        job.bonesPerVertex = 4;
        job.compactSkin = influences.data();
        job.boneCount = kBones;
        job.inVertices = source.data();
        job.inStride = job.outStride = 40;
        job.normalOffset = 12;
        job.tangentOffset = 24;
        job.skinNormals = job.skinTangents = true;
        job.vertexCount = kVertices;
        job.blendshapeCount = id % 2;
        job.Allocate();
        for (int b = 0; b < kBones; ++b)
        {
            Matrix4x4f m;
            m.SetTRS(Vector3f(float(id), float(b), 0), EulerToQuaternion(Vector3f(0.1f * b, 0.01f * id, 0)),
                     Vector3f(1, 1, 1));
            std::memcpy(job.cachedPose + 16 * b, m.m_Data, 64);
        }
        if (id % 2)
        {
            job.blendshapeWeights[0] = float(10 + id);
            job.blendshapes = &shapes;
        }
        return job;
    };

    VertexBufferData data = {};
    data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    data.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
    data.channels[kShaderChannelTangent] = ChannelInfo{0, 24, 0, 4};
    data.streams[0] = StreamInfo{(1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent), 0, 0, 40, 0};
    std::vector<uint8_t> zeros(size_t(kVertices) * 40 + 16, 0);
    data.buffer = zeros.data();
    data.bufferSize = int(zeros.size());
    data.vertexCount = kVertices;
    std::vector<std::unique_ptr<VBO>> buffers;
    for (int i = 0; i < kJobs; ++i)
    {
        buffers.emplace_back(device.CreateVBO());
        buffers.back()->SetVertexStreamMode(0, kStreamModeDynamic);
        buffers.back()->UpdateVertexData(data);
    }
    device.BeginSkinning(kJobs);
    for (int i = 0; i < kJobs; ++i)
        ASSERT_TRUE(device.SkinMesh(makeJob(i), buffers[i].get()));
    device.EndSkinning();
    for (int i = 0; i < kJobs; ++i)
    {
        std::vector<uint8_t> alone(size_t(kVertices) * 40);
        SkinningJob job = makeJob(i);
        job.outVertices = alone.data();
        RunSkinningJob(job);
        job.Release();
        const BufferedVBO& vbo = static_cast<const BufferedVBO&>(*buffers[i]);
        ASSERT_EQ(0, std::memcmp(alone.data(), vbo.GetVertexData(), alone.size())) << "job " << i;
    }
    for (auto& b : buffers)
        device.DeleteVBO(b.release());
}
