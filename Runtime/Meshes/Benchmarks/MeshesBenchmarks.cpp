// A world sector's mesh: its rebuild through the setters against memcpy of the same bytes, its
// upload through Mesh::GetSharedVBO on each ES device against raw glBufferData of the same bytes
// on the same context, and Stripify of grids of two sizes. Compare medians of interleaved
// repetitions (--benchmark_enable_random_interleaving --benchmark_repetitions=5).
#include <benchmark/benchmark.h>

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <GLES2/gl2.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace MeshesBench
{

void StartObjectModel()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterMeshClass();
    RegisterObjectModelStartupCallbacks();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    InitializeObjectModelGraphics();
}

// 6,000 vertices (a 10 x 10 x 60 slab of quads' corners), 9,000 indices in three submeshes.
struct Sector
{
    enum { kVertices = 6000, kIndices = 9000, kSubMeshes = 3 };
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv0, uv1;
    std::vector<ColorRGBA32> colors;
    std::vector<uint32_t> indices[kSubMeshes];

    Sector()
    {
        std::mt19937 random(11);
        for (int i = 0; i < kVertices; ++i)
        {
            positions.push_back(Vector3f((float)(i % 10), (float)((i / 10) % 10), (float)(i / 100)));
            normals.push_back(Vector3f(0, 1, 0));
            uv0.push_back(Vector2f{(float)(i % 2), (float)((i / 2) % 2)});
            uv1.push_back(Vector2f{0.5f, 0.5f});
            colors.push_back(ColorRGBA32{(uint8_t)random(), 200, 100, 255});
        }
        for (int s = 0; s < kSubMeshes; ++s)
            for (int t = 0; t < kIndices / kSubMeshes / 3; ++t)
            {
                const uint32_t base = (uint32_t)((s * 1000 + t) * 2 % (kVertices - 12));
                indices[s].insert(indices[s].end(), {base, base + 1, base + 10});
            }
    }
    size_t Bytes() const
    {
        return kVertices * (12 + 12 + 8 + 8 + 4) + kIndices * 4;
    }
    void Rebuild(Mesh& mesh) const
    {
        mesh.SetVertices(positions.data(), kVertices);
        mesh.SetNormals(normals.data(), kVertices);
        mesh.SetUv(0, uv0.data(), kVertices);
        mesh.SetUv(1, uv1.data(), kVertices);
        mesh.SetColors32(colors.data(), kVertices);
        mesh.SetSubMeshCount(kSubMeshes);
        for (int s = 0; s < kSubMeshes; ++s)
            mesh.SetIndices(indices[s].data(), indices[s].size(), (size_t)s, 0);
        mesh.RecalculateBounds();
    }
};

void BM_SectorRebuild(benchmark::State& state)
{
    StartObjectModel();
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    const Sector sector;
    Mesh* mesh = Mesh::Produce(kMemGeometry);
    for (auto _ : state)
    {
        sector.Rebuild(*mesh);
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)sector.Bytes());
    DeleteObjectLocked(mesh);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_SectorRebuild);

void BM_SectorRebuildMemcpyReference(benchmark::State& state)
{
    const Sector sector;
    std::vector<uint8_t> dest(sector.Bytes());
    for (auto _ : state)
    {
        uint8_t* out = dest.data();
        auto copy = [&out](const void* data, size_t bytes) {
            std::memcpy(out, data, bytes);
            out += bytes;
        };
        copy(sector.positions.data(), Sector::kVertices * 12);
        copy(sector.normals.data(), Sector::kVertices * 12);
        copy(sector.uv0.data(), Sector::kVertices * 8);
        copy(sector.uv1.data(), Sector::kVertices * 8);
        copy(sector.colors.data(), Sector::kVertices * 4);
        for (const auto& sub : sector.indices)
            copy(sub.data(), sub.size() * 4);
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)sector.Bytes());
}
BENCHMARK(BM_SectorRebuildMemcpyReference);

// The sector's stored bytes (raw form) and its vertex blob size.
struct StoredSector
{
    std::vector<uint8_t> bytes;
    size_t blobBytes = 0;
    StoredSector()
    {
        StartObjectModel();
        Mesh* mesh = Mesh::Produce(kMemGeometry);
        Sector().Rebuild(*mesh);
        BinaryWriteTransfer writer;
        mesh->TransferWrite(writer);
        bytes = writer.GetBuffer();
        blobBytes = mesh->GetVertexData().GetDataSize();
        DeleteObjectLocked(mesh);
    }
};

// 1,000 reads of a stored 6,000-vertex mesh per iteration, against memcpy of the same blobs.
void BM_ReadThousandRawMeshes(benchmark::State& state)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    const StoredSector stored;
    Mesh* mesh = Mesh::Produce(kMemGeometry);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
        {
            BinaryReadTransfer reader(stored.bytes.data(), stored.bytes.size());
            mesh->TransferRead(reader);
            benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
        }
    state.SetBytesProcessed(state.iterations() * 1000 * (int64_t)stored.blobBytes);
    DeleteObjectLocked(mesh);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_ReadThousandRawMeshes)->Unit(benchmark::kMillisecond);

void BM_ReadThousandRawMeshesMemcpyReference(benchmark::State& state)
{
    const StoredSector stored;
    std::vector<uint8_t> dest(stored.blobBytes);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
        {
            std::memcpy(dest.data(), stored.bytes.data() + (stored.bytes.size() - stored.blobBytes) / 2, stored.blobBytes);
            benchmark::DoNotOptimize(dest.data());
        }
    state.SetBytesProcessed(state.iterations() * 1000 * (int64_t)stored.blobBytes);
}
BENCHMARK(BM_ReadThousandRawMeshesMemcpyReference)->Unit(benchmark::kMillisecond);

void BM_CompressSector(benchmark::State& state)
{
    StartObjectModel();
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    Mesh* mesh = Mesh::Produce(kMemGeometry);
    Sector().Rebuild(*mesh);
    Mesh* target = Mesh::Produce(kMemGeometry);
    CompressedMesh compressed;
    for (auto _ : state)
    {
        if (state.range(0) == 0)
            compressed.Compress(*mesh, 2);
        else
        {
            state.PauseTiming();
            compressed.Compress(*mesh, 2);
            state.ResumeTiming();
            benchmark::DoNotOptimize(compressed.Decompress(*target));
        }
    }
    DeleteObjectLocked(target);
    DeleteObjectLocked(mesh);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_CompressSector)->Arg(0)->Arg(1)->ArgName("decompress")->Unit(benchmark::kMicrosecond);

// 100 cubes (24 vertices, 36 indices) with matrices, merged into one mesh.
void BM_CombineHundredCubes(benchmark::State& state)
{
    StartObjectModel();
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    Mesh* cube = Mesh::Produce(kMemGeometry);
    std::vector<Vector3f> points(24), normals(24, Vector3f(0, 1, 0));
    std::vector<Vector2f> uv(24, Vector2f{0.5f, 0.5f});
    for (int i = 0; i < 24; ++i)
        points[(size_t)i] = Vector3f((float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1));
    std::vector<uint32_t> indices;
    for (uint32_t f = 0; f < 6; ++f)
        indices.insert(indices.end(), {f * 4, f * 4 + 1, f * 4 + 2, f * 4, f * 4 + 2, f * 4 + 3});
    cube->SetVertices(points.data(), 24);
    cube->SetNormals(normals.data(), 24);
    cube->SetUv(0, uv.data(), 24);
    cube->SetIndices(indices.data(), indices.size(), 0, 0);
    std::vector<CombineInstance> inputs(100);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        inputs[i].mesh = cube;
        inputs[i].transform.SetTranslate(Vector3f((float)i, 0, (float)(i % 7)));
    }
    Mesh* target = Mesh::Produce(kMemGeometry);
    for (auto _ : state)
        Mesh::CombineMeshes(inputs.data(), inputs.size(), *target, true, true);
    DeleteObjectLocked(target);
    DeleteObjectLocked(cube);
    SetGfxDevice(nullptr);
}
BENCHMARK(BM_CombineHundredCubes)->Unit(benchmark::kMicrosecond);

// One device per level on its own Mesa context, kept for the whole run.
struct DeviceBench
{
    GLTestContext context;
    std::unique_ptr<GfxDevice> device;
    GraphicsCaps caps;
    Mesh* mesh = nullptr;
    GLuint raw[2] = {0, 0};

    static DeviceBench& Get(int level)
    {
        static DeviceBench* instances[4] = {};
        if (!instances[level])
            instances[level] = new DeviceBench(level);
        DeviceBench& bench = *instances[level];
        bench.context.MakeCurrent();
        GetGraphicsCaps() = bench.caps;
        SetCurrentGlesExtensions(level == 3 ? &GetGles3ExtensionFunctions() : &GetGles2ExtensionFunctions());
        SetGfxDevice(bench.device.get());
        bench.device->InvalidateState();
        return bench;
    }

    explicit DeviceBench(int level)
    {
        StartObjectModel();
        device.reset(CreateBenchmarkDeviceGLES(context, level));
        caps = GetGraphicsCaps();
        SetGfxDevice(device.get());
        g_CurrentShaderName = "Bench/Meshes";
        mesh = Mesh::Produce(kMemGeometry);
        Sector().Rebuild(*mesh);
        glGenBuffers(2, raw);
    }
};

void BM_SectorUploadGetSharedVBO(benchmark::State& state)
{
    DeviceBench& bench = DeviceBench::Get((int)state.range(0));
    Mesh& mesh = *bench.mesh;
    const uint32_t channels = mesh.GetAvailableChannels();
    const bool pooled = state.range(0) == 3;
    for (auto _ : state)
    {
        mesh.SetChannelsDirty(channels, true);
        benchmark::DoNotOptimize(mesh.GetSharedVBO(channels));
        // One upload per frame: the ES 3.0 pool takes back the buffers the last frame released.
        if (pooled)
            GetDataBufferPoolGLES30().NextFrame();
    }
    glFinish();
}
BENCHMARK(BM_SectorUploadGetSharedVBO)->Arg(2)->Arg(3)->ArgName("level");

void BM_SectorUploadRawBufferDataReference(benchmark::State& state)
{
    DeviceBench& bench = DeviceBench::Get((int)state.range(0));
    const VertexData& vd = bench.mesh->GetVertexData();
    const DynamicArray<uint8_t>& indices = bench.mesh->GetIndexBuffer();
    for (auto _ : state)
    {
        glBindBuffer(GL_ARRAY_BUFFER, bench.raw[0]);
        glBufferData(GL_ARRAY_BUFFER, vd.GetDataSize(), vd.GetDataPtr(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bench.raw[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size(), indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glFinish();
    bench.device->InvalidateState();
}
BENCHMARK(BM_SectorUploadRawBufferDataReference)->Arg(2)->Arg(3)->ArgName("level");

void BM_StripifyGrid(benchmark::State& state)
{
    // A grid of w x h quads, two triangles each.
    const uint32_t triangles = (uint32_t)state.range(0), width = 100, height = triangles / 2 / width;
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t a = y * (width + 1) + x, b = a + 1, c = a + width + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    std::vector<uint32_t> strip;
    for (auto _ : state)
    {
        Stripify(indices.data(), indices.size(), strip);
        benchmark::DoNotOptimize(strip.data());
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}
BENCHMARK(BM_StripifyGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
} // namespace MeshesBench
