// Plane culling of 10,000 nodes (half inside the frustum) against a plain loop that tests the
// same boxes into an index array; the visibility notices of 5,000 of 10,000 nodes and the
// start-of-frame step; the occlusion runtime's visibility query over 10,000 objects.

#include "Platform/Occlusion/OcclusionRuntime.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/SceneCulling.h"
#include "Runtime/Rendering/Tests/CullingTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
const int kNodes = 10000;

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
};

CullingParameters CameraParams()
{
    return PerspectiveCullingParameters(60.0f, 1.0f, 1.0f, 100.0f);
}

// Boxes alternately inside the frustum and behind the camera.
struct Scene
{
    Scene()
    {
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        BaseRenderer* someRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));
        for (int i = 0; i < kNodes; ++i)
        {
            const float z = i % 2 ? -10.0f - 40.0f * (unit(random) + 1.0f) : 20.0f;
            bounds.push_back(AABB(Vector3f(unit(random) * 2.0f, unit(random) * 2.0f, z), Vector3f(0.5f, 0.5f, 0.5f)));
            SceneNode node;
            node.renderer = someRenderer;
            nodes.push_back(node);
        }
        indices.resize(kNodes);
    }
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    std::vector<int> indices;
};

Scene& GetBenchScene()
{
    static Scene scene;
    return scene;
}

void BM_CullNodesAgainstPlanesAndFilter(benchmark::State& state)
{
    Scene& scene = GetBenchScene();
    CullingParameters p = CameraParams();
    p.sources[kDynamicRenderers] = {scene.bounds.data(), scene.nodes.data(), kNodes};
    std::vector<int> storage[kVisibleListCount];
    VisibleNodeList lists[kVisibleListCount];
    for (int s = 0; s < kVisibleListCount; ++s)
    {
        storage[s].resize(kNodes);
        lists[s].indices = storage[s].data();
        lists[s].capacity = kNodes;
    }
    for (auto _ : state)
    {
        CullNodesAgainstPlanes(p, lists);
        benchmark::DoNotOptimize(lists[kDynamicRenderers].count);
    }
    state.counters["visible"] = lists[kDynamicRenderers].count;
}
BENCHMARK(BM_CullNodesAgainstPlanesAndFilter)->Unit(benchmark::kMicrosecond);

void BM_PlainPlaneLoop(benchmark::State& state)
{
    Scene& scene = GetBenchScene();
    const CullingParameters p = CameraParams();
    for (auto _ : state)
    {
        int count = 0;
        for (int k = 0; k < kNodes; ++k)
            if (IntersectAABBPlaneBounds(scene.bounds[size_t(k)], p.cullingPlanes, 6))
                scene.indices[size_t(count++)] = k;
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPlaneLoop)->Unit(benchmark::kMicrosecond);

void BM_NotifyVisibleHalfThenInvisible(benchmark::State& state)
{
    RendererScene scene;
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    for (int i = 0; i < kNodes; ++i)
    {
        renderers.emplace_back(new BenchRenderer());
        scene.AddNode(renderers.back().get(), 0, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    }
    std::vector<int> visible;
    for (int i = 0; i < kNodes; i += 2)
        visible.push_back(i);
    for (auto _ : state)
    {
        scene.NotifyVisible(nullptr, 0, visible.data(), int(visible.size()));
        scene.NotifyInvisible();
    }
}
BENCHMARK(BM_NotifyVisibleHalfThenInvisible)->Unit(benchmark::kMicrosecond);

void BM_OcclusionVisibilityQuery(benchmark::State& state)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<OcclusionObjectDesc> objects;
    std::vector<OcclusionGateDesc> gates(64, OcclusionGateDesc{0, {Vector3f(0, 0, 0), Vector3f(1, 1, 1)}});
    for (int i = 0; i < kNodes; ++i)
    {
        const Vector3f c(unit(random) * 60.0f, unit(random) * 60.0f, unit(random) * 60.0f);
        objects.push_back({i, {c - Vector3f(1, 1, 1), c + Vector3f(1, 1, 1)}, -1, i % 5 == 0 ? i % 64 : -1});
    }
    const std::vector<uint8_t> bytes = BuildOcclusionTome(objects, gates, {});
    OcclusionTome* tome = LoadOcclusionTome(bytes.data(), bytes.size(), nullptr);
    std::vector<uint8_t> block(kOcclusionQueryBlockSize);
    OcclusionQuery* query = CreateOcclusionQuery(block.data(), block.size(), tome);
    uint32_t gateStates[2] = {0x55555555u, 0x55555555u};
    AttachOcclusionGateStates(query, gateStates);
    const CullingParameters p = CameraParams();
    OcclusionQueryCamera camera;
    SetupOcclusionQueryPlanes(p, camera);
    std::vector<int> out(kNodes);
    OcclusionVisibility visibility;
    visibility.objects = out.data();
    visibility.objectCapacity = kNodes;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(OcclusionQueryVisibility(query, camera, 2, visibility));
    }
    state.counters["visible"] = visibility.objectCount;
    DestroyOcclusionQuery(query);
    FreeOcclusionTome(tome);
}
BENCHMARK(BM_OcclusionVisibilityQuery)->Unit(benchmark::kMicrosecond);
} // namespace
