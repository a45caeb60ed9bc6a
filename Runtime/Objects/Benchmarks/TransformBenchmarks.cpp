// A 10k-node hierarchy (fan-out 10): the root moves and every leaf's world matrix is read, which
// invalidates and recomputes the whole tree; and the same reads with the caches still valid. The
// pose setters on a lone root beside their resolved-only forms (what the raw script calls run).

#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
const int kNodeCount = 10000;
const int kFanOut = 10;

struct Hierarchy
{
    GameObject* root = nullptr;
    std::vector<Transform*> leaves;

    Hierarchy()
    {
        EnsureObjectModelForBenchmarks();
        std::vector<Transform*> nodes;
        nodes.reserve(kNodeCount);
        root = MakeBenchmarkGameObject(nullptr);
        nodes.push_back(root->GetTransformPtr());
        for (int i = 1; i < kNodeCount; ++i)
        {
            Transform* parent = nodes[(i - 1) / kFanOut];
            Transform* node = MakeBenchmarkGameObject(parent)->GetTransformPtr();
            node->SetLocalTRS(Vector3f(float(i % 7), 1.0f, 0.5f), EulerToQuaternion(Vector3f(0.01f * i, 0.2f, 0.0f)),
                              i % 3 ? Vector3f(1, 1, 1) : Vector3f(1.1f, 1.1f, 1.1f));
            nodes.push_back(node);
        }
        for (Transform* node : nodes)
            if (node->GetChildrenCount() == 0)
                leaves.push_back(node);
    }
    ~Hierarchy() { DeleteBenchmarkHierarchy(root); }
};

void BM_Transform_MoveRootThenReadEveryLeafMatrix(benchmark::State& state)
{
    Hierarchy hierarchy;
    Transform& root = *hierarchy.root->GetTransformPtr();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.5f;
        root.SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
        float sum = 0.0f;
        for (Transform* leaf : hierarchy.leaves)
            sum += leaf->GetLocalToWorldMatrix()[12];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["leaves"] = double(hierarchy.leaves.size());
    state.SetItemsProcessed(state.iterations() * int64_t(kNodeCount));
}
BENCHMARK(BM_Transform_MoveRootThenReadEveryLeafMatrix)->Unit(benchmark::kMicrosecond);

void BM_Transform_ReadEveryLeafMatrixCached(benchmark::State& state)
{
    Hierarchy hierarchy;
    for (Transform* leaf : hierarchy.leaves)
        leaf->GetLocalToWorldMatrix();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (Transform* leaf : hierarchy.leaves)
            sum += leaf->GetLocalToWorldMatrix()[12];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(hierarchy.leaves.size()));
}
BENCHMARK(BM_Transform_ReadEveryLeafMatrixCached)->Unit(benchmark::kMicrosecond);

void BM_Transform_WorldPositionOfDeepLeaf(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    GameObject* root = MakeBenchmarkGameObject(nullptr);
    Transform* leaf = root->GetTransformPtr();
    for (int i = 0; i < 40; ++i)
    {
        leaf = MakeBenchmarkGameObject(leaf)->GetTransformPtr();
        leaf->SetLocalPosition(Vector3f(1, 0, 0));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
    DeleteBenchmarkHierarchy(root);
}
BENCHMARK(BM_Transform_WorldPositionOfDeepLeaf);

void BM_Transform_RootPoseSetter(benchmark::State& state)
{
    static const char* const kNames[] = {"SetPosition", "SetLocalPosition", "SetRotation", "SetLocalRotation",
                                         "SetLocalScale"};
    EnsureObjectModelForBenchmarks();
    GameObject* root = MakeBenchmarkGameObject(nullptr);
    Transform& transform = *root->GetTransformPtr();
    const Vector3f position(1, 2, 3), scale(1, 1, 1);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.17f, 0.35f, 0.52f));
    const int which = int(state.range(0)) % 5;
    const bool ifResolved = state.range(0) >= 5;
    for (auto _ : state)
    {
        bool stored = true;
        switch (state.range(0))
        {
        case 0: transform.SetPosition(position); break;
        case 1: transform.SetLocalPosition(position); break;
        case 2: transform.SetRotation(rotation); break;
        case 3: transform.SetLocalRotation(rotation); break;
        case 4: transform.SetLocalScale(scale); break;
        case 5: stored = transform.SetPositionIfResolved(position); break;
        case 6: stored = transform.SetLocalPositionIfResolved(position); break;
        case 7: stored = transform.SetRotationIfResolved(rotation); break;
        case 8: stored = transform.SetLocalRotationIfResolved(rotation); break;
        default: stored = transform.SetLocalScaleIfResolved(scale); break;
        }
        benchmark::DoNotOptimize(stored);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(kNames[which]) + (ifResolved ? "IfResolved" : ""));
    DeleteBenchmarkHierarchy(root);
}
BENCHMARK(BM_Transform_RootPoseSetter)->DenseRange(0, 9);
}
