// Transform-feedback skinning of 10,000 vertices with 4 bones per vertex (position, normal,
// tangent; 32 bones through plain uniforms, Mesa's choice) against the same skin done on the CPU
// in float by the reference loop, in the same run. One iteration is one frame: new bone poses,
// the batch, and glFinish so the GPU's work is inside the time. The ES 3.0 device is the global device.
#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESCaps.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESTestFixture.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES30SkinningSupport.h"
#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/TransformFeedbackSkinningGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/VertexBuffersGLES30.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cstdarg>
#include <cstdlib>
#include <memory>

namespace GLES30SkinningBench
{
int Silent(int, const char*, va_list) { return 0; }

enum { kVertices = 10000, kBones = 32 };

struct Bench
{
    GLTestContext context;
    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<DataBufferPoolGLES30> pool;
    std::unique_ptr<GLES3VBO> vbo;
    std::unique_ptr<TransformFeedbackSkinningInfo> job;
    SkinTestMesh mesh;

    Bench()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        std::string error;
        if (!context.Create(3, error))
            abort();
        SetLogOutputCallback(&Silent);
        InitBuiltinShaderParamNames();
        GetGraphicsCaps() = GraphicsCaps();
        SetCurrentGlesExtensions(nullptr);
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES30()));
        GetGraphicsCaps().gles.hasProgramBinaryCache = false;
        SetGfxDevice(device.get());
        pool.reset(new DataBufferPoolGLES30);
        mesh = MakeSkinTestMesh(kVertices, 4, kBones, true, true, 2024);
        vbo.reset(new GLES3VBO(*device, *pool));
        vbo->UpdateVertexData(SkinDestinationData(mesh));
        job.reset(new TransformFeedbackSkinningInfo(*pool));
        DescribeSkinJob(*job, mesh, vbo.get());
        job->UpdateSourceData(mesh.vertices.data(), mesh.influences.data(), true);
        job->UpdateBonePoses(kBones, mesh.matrices.data());
        if (job->GetProgramEntry() == nullptr)
            abort();
    }
    ~Bench()
    {
        job.reset();
        vbo.reset();
        DestroyTransformFeedbackPrograms();
        pool.reset();
        SetGfxDevice(nullptr);
        device.reset();
        SetLogOutputCallback(nullptr);
    }
};

// The CPU skin: float arithmetic over the same three-row matrices and influences.
void CpuSkin(const SkinTestMesh& mesh, const float* rows, float* out)
{
    const int floats = mesh.stride / 4;
    for (int v = 0; v < mesh.vertexCount; ++v)
    {
        const uint32_t* influence = mesh.influences.data() + (size_t)v * 8;
        float l[12] = {};
        for (int i = 0; i < 4; ++i)
        {
            float w;
            memcpy(&w, &influence[i], 4);
            if (i > 0 && !(w > 0.0f))
                continue;
            const float* m = rows + (size_t)influence[4 + i] * 12;
            for (int k = 0; k < 12; ++k)
                l[k] += w * m[k];
        }
        const float* in = mesh.vertices.data() + (size_t)v * (size_t)floats;
        float* o = out + (size_t)v * (size_t)floats;
        for (int r = 0; r < 3; ++r)
            o[r] = l[r * 4] * in[0] + l[r * 4 + 1] * in[1] + l[r * 4 + 2] * in[2] + l[r * 4 + 3];
        for (int at : {3, 6})
        {
            float d[3];
            for (int r = 0; r < 3; ++r)
                d[r] = l[r * 4] * in[at] + l[r * 4 + 1] * in[at + 1] + l[r * 4 + 2] * in[at + 2];
            const float inv = 1.0f / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int r = 0; r < 3; ++r)
                o[at + r] = d[r] * inv;
        }
        o[9] = in[9];
    }
}
} // namespace GLES30SkinningBench

using namespace GLES30SkinningBench;

static void BM_TransformFeedbackSkin10kVertices4Bones(benchmark::State& state)
{
    Bench b;
    for (auto _ : state)
    {
        b.job->UpdateBonePoses(kBones, b.mesh.matrices.data());
        b.job->SkinOnGPU(true);
        b.pool->NextFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_TransformFeedbackSkin10kVertices4Bones)->Unit(benchmark::kMicrosecond);

static void BM_CpuReferenceSkin10kVertices4Bones(benchmark::State& state)
{
    const SkinTestMesh mesh = MakeSkinTestMesh(kVertices, 4, kBones, true, true, 2024);
    std::vector<float> rows((size_t)kBones * 12);
    std::vector<float> out((size_t)kVertices * (size_t)mesh.stride / 4);
    for (auto _ : state)
    {
        for (int bone = 0; bone < kBones; ++bone)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    rows[(size_t)bone * 12 + (size_t)r * 4 + (size_t)c] = mesh.matrices[(size_t)bone * 16 + (size_t)c * 4 + (size_t)r];
        CpuSkin(mesh, rows.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_CpuReferenceSkin10kVertices4Bones)->Unit(benchmark::kMicrosecond);
