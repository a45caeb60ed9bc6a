// Cloning 1,000 objects: a hierarchy of 500 game objects, each with its transform, cloned whole
// (produce, copy through the block stream, remap, rename, awaken); the clone is deleted untimed.

#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Objects/Components/CloneObject.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_Clone_Hierarchy1000Objects(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    GameObject* root = MakeBenchmarkGameObject(nullptr);
    std::vector<Transform*> nodes{root->GetTransformPtr()};
    for (int i = 1; i < 500; ++i)
    {
        Transform* node = MakeBenchmarkGameObject(nodes[(i - 1) / 4])->GetTransformPtr();
        node->SetLocalPosition(Vector3f(float(i), 0, 0));
        node->GetGameObjectPtr()->SetName("Node");
        nodes.push_back(node);
    }
    for (auto _ : state)
    {
        GameObject* clone = CastToGameObject(Internal_CloneSingle(*root));
        state.PauseTiming();
        DeleteBenchmarkHierarchy(clone);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    DeleteBenchmarkHierarchy(root);
}
BENCHMARK(BM_Clone_Hierarchy1000Objects)->Unit(benchmark::kMicrosecond);
}
