// 5,000 immediate mesh draws (no mesh: the bounds are the matrix's translation) and the clearing
// end of frame, against the same count of plain new/delete pairs of the renderer's size with the
// same bounds and scale computations.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Rendering/IntermediateRendererList.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

#include <benchmark/benchmark.h>

namespace
{
const int kDraws = 5000;

void BM_DrawMeshIntermediateAndEndFrame(benchmark::State& state)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(1, 2, 3));
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
            DrawMeshIntermediate(matrix, nullptr, PPtr<Material>(), 0, true, true, 0, nullptr);
        GetRendererScene().EndFrame();
    }
}
BENCHMARK(BM_DrawMeshIntermediateAndEndFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainNewDeleteWithBounds(benchmark::State& state)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(1, 2, 3));
    std::vector<void*> blocks(kDraws);
    std::vector<AABB> bounds(kDraws);
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            blocks[size_t(i)] = ::operator new(sizeof(MeshIntermediateRenderer));
            float scale = 1.0f;
            benchmark::DoNotOptimize(ClassifyMatrixScale(matrix, scale, 1e-5f));
            TransformAABBByMatrix(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), matrix, bounds[size_t(i)]);
        }
        for (void* block : blocks)
            ::operator delete(block);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainNewDeleteWithBounds)->Unit(benchmark::kMicrosecond);
} // namespace
