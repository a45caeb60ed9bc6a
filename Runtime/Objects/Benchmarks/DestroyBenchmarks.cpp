// Destroying a whole game-object hierarchy of 10,000 objects at once: deactivation, the
// notification pass, detaching and the batch deletion. Two shapes: wide (a root with 99 children of
// 100 children each) and bushy (a root, then 9 levels of about 3 children).

#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

namespace
{

GameObject* MakeNode(GameObject* parent)
{
    GameObject* gameObject = CreateGameObjectWithComponents("Node", {"Transform"});
    if (parent)
        gameObject->GetTransformPtr()->SetParent(parent->GetTransformPtr());
    return gameObject;
}

// 1 + 99 + 99 * 100 = 10,000 game objects.
GameObject* BuildWideHierarchy()
{
    GameObject* root = MakeNode(nullptr);
    for (int i = 0; i < 99; ++i)
    {
        GameObject* child = MakeNode(root);
        for (int j = 0; j < 100; ++j)
            MakeNode(child);
    }
    return root;
}

// Breadth-first with 3 children per node until 10,000 game objects exist.
GameObject* BuildBushyHierarchy()
{
    std::vector<GameObject*> nodes{MakeNode(nullptr)};
    for (size_t next = 0; nodes.size() < 10000; ++next)
        for (int k = 0; k < 3 && nodes.size() < 10000; ++k)
            nodes.push_back(MakeNode(nodes[next]));
    return nodes.front();
}

template<GameObject* (*Build)()>
void DestroyHierarchy(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = Build();
        state.ResumeTiming();
        DestroyObjectImmediateWithRules(root, false);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

BENCHMARK_TEMPLATE(DestroyHierarchy, BuildWideHierarchy)
    ->Name("DestroyHierarchy/Wide10k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(DestroyHierarchy, BuildBushyHierarchy)
    ->Name("DestroyHierarchy/Bushy10k")
    ->Unit(benchmark::kMillisecond);
}
