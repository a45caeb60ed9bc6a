// CarveTile of a 300-triangle tile with five obstacles, against the tile writer building the blob
// of the same carved polygons from their polygon list (the same output without the cutting), in
// the same iteration. The "ratio" counter is carve / writer.

#include <benchmark/benchmark.h>

#include "Runtime/Navigation/Benchmarks/CarveBenchmarkSupport.h"

namespace
{
void BM_CarveTile300With5Obstacles(benchmark::State& state)
{
    carvebench::CarveFixture fixture;
    CarveTileResult result = kCarveTileUnchanged;
    if (!fixture.ok || (fixture.TimedCarve(&result), result != kCarveTileReplaced))
    {
        state.SkipWithError("the tile was not carved");
        return;
    }
    // The carved polygons as the writer's input.
    const NavMeshTile* tile = fixture.mesh->TileAtIndex(0);
    NavTileWriterInput carved = fixture.grid;
    carved.tiles[0].polygons.clear();
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        NavTileWriterPolygon poly;
        for (int k = 0; k < tile->polys[i].vertCount; ++k)
        {
            const float* v = &tile->verts[tile->polys[i].verts[k] * 3];
            poly.vertices.push_back(Vector3f(v[0], v[1], v[2]));
        }
        carved.tiles[0].polygons.push_back(poly);
    }
    std::vector<uint8_t> blob;
    std::string error;
    if (!WriteNavTile(carved, carved.tiles[0], blob, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    double carveSeconds = 0, writerSeconds = 0;
    for (auto _ : state)
    {
        const double e = fixture.TimedCarve();
        const auto a = std::chrono::steady_clock::now();
        WriteNavTile(carved, carved.tiles[0], blob, error);
        const auto b = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(blob.data());
        carveSeconds += e;
        writerSeconds += std::chrono::duration<double>(b - a).count();
        state.SetIterationTime(e);
    }
    state.counters["ratio"] = writerSeconds > 0 ? carveSeconds / writerSeconds : 0;
    state.counters["writer_us"] = writerSeconds / double(state.iterations()) * 1e6;
    state.counters["polygons"] = double(carved.tiles[0].polygons.size());
}
BENCHMARK(BM_CarveTile300With5Obstacles)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
