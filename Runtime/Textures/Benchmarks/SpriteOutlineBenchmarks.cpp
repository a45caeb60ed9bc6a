// Outline and triangulation of a 256 x 256 sprite with holes, as the tight sprite mesh makes it
// (alpha tolerance 0, holes kept, extrude 1, offset 1, vertex-removal simplification).

#include "Runtime/Textures/SpriteOutline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<uint8_t> RingsSprite(int side)
{
    std::vector<uint8_t> rgba(size_t(4) * side * side, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float dx = x + 0.5f - side / 2.0f, dy = y + 0.5f - side / 2.0f;
            const float r = std::sqrt(dx * dx + dy * dy) + 6.0f * std::sin(std::atan2(dy, dx) * 7.0f);
            // Three rings and a solid core, with a few round holes in the outer ring.
            const bool ring = r < 24.0f || (r > 40.0f && r < 64.0f) || (r > 80.0f && r < 120.0f);
            const bool hole = std::fmod(std::fabs(std::atan2(dy, dx)) * 5.0f, 1.0f) < 0.2f && r > 92.0f && r < 108.0f;
            rgba[4 * (size_t(y) * side + x) + 3] = ring && !hole ? 255 : 0;
        }
    return rgba;
}

void BM_SpriteOutlineAndMesh(benchmark::State& state)
{
    const int side = 256;
    const std::vector<uint8_t> rgba = RingsSprite(side);
    SpriteOutline outline;
    std::vector<OutlineVertex> vertices;
    std::vector<int32_t> indices;
    for (auto _ : state)
    {
        GenerateSpriteOutline(outline, rgba.data(), side, side, 0.75f, 0, true, 1, 1.0f, 1);
        TriangulateOutline(outline.paths, vertices, indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["paths"] = double(outline.paths.size());
    state.counters["triangles"] = double(indices.size() / 3);
}
BENCHMARK(BM_SpriteOutlineAndMesh)->Unit(benchmark::kMillisecond);
} // namespace
