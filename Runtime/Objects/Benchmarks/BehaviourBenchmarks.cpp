// One tick of the update manager with 10k behaviours (100 game objects of 100 behaviours each).

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace BenchmarkClasses
{
// Class 191 stands in for a behaviour with a small update.
class OffMeshLink : public Behaviour
{
    VOREL_OBJECT_CLASS(OffMeshLink, Behaviour)

public:
    OffMeshLink(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), node(this) {}
    void Update() override { ++counter; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(node, 0); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(node); }

    int counter = 0;
    BehaviourListNode node;
};
ClassImplementation OffMeshLink::GetClassImplementation() { return ClassImplementation{}; }
}

namespace
{
void BM_Behaviour_Tick10k(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    std::vector<GameObject*> objects;
    for (int g = 0; g < 100; ++g)
    {
        GameObject* gameObject = MakeBenchmarkGameObject(nullptr);
        for (int b = 0; b < 100; ++b)
        {
            void* memory = AllocateObjectRecord(sizeof(BenchmarkClasses::OffMeshLink), kMemBaseObject);
            auto* behaviour = new (memory) BenchmarkClasses::OffMeshLink(kMemBaseObject, kCreateObjectDefault);
            Object::AllocateInstanceID(*behaviour);
            gameObject->AddComponentInternal(*behaviour);
        }
        objects.push_back(gameObject);
    }
    for (auto _ : state)
        GetBehaviourManager().Tick();
    state.SetItemsProcessed(state.iterations() * 10000);
    for (GameObject* gameObject : objects)
        DeleteBenchmarkHierarchy(gameObject);
}
BENCHMARK(BM_Behaviour_Tick10k)->Unit(benchmark::kMicrosecond);
}
