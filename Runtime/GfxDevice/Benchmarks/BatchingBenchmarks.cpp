#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <random>
#include <vector>

namespace
{
// 100 meshes of 24 vertices with position, normal and uv (32 bytes each).
struct BatchFixture
{
    enum { kMeshes = 100, kVertices = 24, kStride = 32 };
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> indices;
    std::vector<Matrix4x4f> matrices;
    VertexBufferData data;
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0);

    BatchFixture()
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        bytes.resize(kVertices * kStride);
        float* f = reinterpret_cast<float*>(bytes.data());
        for (size_t i = 0; i < bytes.size() / 4; ++i)
            f[i] = u(rng);
        for (int t = 0; t < kVertices / 3; ++t)
            for (int k = 0; k < 3; ++k)
                indices.push_back((uint16_t)(t * 3 + k));
        for (int m = 0; m < kMeshes; ++m)
        {
            Matrix4x4f mat;
            mat.SetTRS(Vector3f(u(rng), u(rng), u(rng)), Normalize(Quaternionf(u(rng), u(rng), u(rng), 1.0f)),
                       Vector3f(1, 1, 1));
            matrices.push_back(mat);
        }
        memset(&data, 0, sizeof(data));
        data.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        data.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
        data.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 24, 0, 2};
        data.streams[0] = StreamInfo{mask, 0, 0, kStride, 0};
        data.buffer = bytes.data();
        data.bufferSize = (int)bytes.size();
        data.vertexCount = kVertices;
    }
};

void BM_DynamicBatch100Meshes(benchmark::State& state)
{
    BatchFixture fx;
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    ChannelAssigns channels;
    const IndexBufferData ib = {fx.indices.data(), (int)fx.indices.size(), 1};
    for (auto _ : state)
    {
        device.BeginDynamicBatching(channels, fx.mask, BatchFixture::kMeshes * BatchFixture::kVertices,
                                    BatchFixture::kMeshes * (uint32_t)fx.indices.size(), kPrimitiveTriangles);
        for (const Matrix4x4f& m : fx.matrices)
            device.DynamicBatchMesh(m.m_Data, fx.data, 0, BatchFixture::kVertices, ib, 0, (uint32_t)fx.indices.size());
        device.EndDynamicBatching(0);
        device.ClearLog();
        benchmark::DoNotOptimize(device.GetRecordingDynamicVBO().VertexData());
    }
    SetGfxDevice(nullptr);
    state.SetItemsProcessed(state.iterations() * BatchFixture::kMeshes * BatchFixture::kVertices);
}
BENCHMARK(BM_DynamicBatch100Meshes);

// The reference: the same vertices transformed by a plain loop into a buffer.
void BM_PlainTransform100Meshes(benchmark::State& state)
{
    BatchFixture fx;
    std::vector<uint8_t> out((size_t)BatchFixture::kMeshes * BatchFixture::kVertices * 32);
    for (auto _ : state)
    {
        uint8_t* dst = out.data();
        for (const Matrix4x4f& m : fx.matrices)
            for (int v = 0; v < BatchFixture::kVertices; ++v)
            {
                const float* s = reinterpret_cast<const float*>(fx.bytes.data() + v * BatchFixture::kStride);
                float* d = reinterpret_cast<float*>(dst);
                const Vector3f p = m.MultiplyPoint3(Vector3f(s[0], s[1], s[2]));
                const Vector3f n = m.MultiplyVector3(Vector3f(s[3], s[4], s[5]));
                d[0] = p.x; d[1] = p.y; d[2] = p.z;
                d[3] = n.x; d[4] = n.y; d[5] = n.z;
                d[6] = s[6]; d[7] = s[7];
                dst += 32;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * BatchFixture::kMeshes * BatchFixture::kVertices);
}
BENCHMARK(BM_PlainTransform100Meshes);
} // namespace
