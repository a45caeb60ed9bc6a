// Built-in resource look-ups over the full table: a hit (binary search, then the instance-ID map)
// and a miss (binary search only). The table's font entry is backed by a stand-in font object
// entered under the entry's instance ID.

#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/BuiltinResourceManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
class BenchmarkFont : public NamedObject
{
public:
    BenchmarkFont(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassID() const override { return ClassID::Font; }
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(BenchmarkFont), label)) BenchmarkFont(label, mode);
    }
};

void RegisterBenchmarkFont()
{
    RegisterClassImplementation(ClassImplementation{ClassID::Font, sizeof(BenchmarkFont), &BenchmarkFont::Produce, nullptr, nullptr, nullptr});
}

// The table with its font present; made once per process.
BuiltinResourceManager& BenchmarkTable()
{
    static BuiltinResourceManager* table = nullptr;
    if (table)
        return *table;
    AddModuleClassRegistrationHook(&RegisterBenchmarkFont);
    EnsureObjectModelForBenchmarks();
    InitPathNamePersistentManager();
    table = new BuiltinResourceManager();
    table->InitializeResources();
    const auto& entries = table->GetResources();
    const auto font = std::find_if(entries.begin(), entries.end(), [](const BuiltinResourceManager::Resource& entry) {
        return entry.classID == ClassID::Font && strcmp(entry.name, "Arial.ttf") == 0;
    });
    Object::Produce(ClassID::Font, font->instanceID, kMemBaseObject, kCreateObjectDefault);
    return *table;
}

void BM_BuiltinResourceLookupHit(benchmark::State& state)
{
    BuiltinResourceManager& table = BenchmarkTable();
    if (!table.GetResource(ClassID::Font, "Arial.ttf"))
    {
        state.SkipWithError("the font entry does not resolve");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(table.GetResource(ClassID::Font, "Arial.ttf"));
}
BENCHMARK(BM_BuiltinResourceLookupHit);

void BM_BuiltinResourceLookupMiss(benchmark::State& state)
{
    BuiltinResourceManager& table = BenchmarkTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(table.GetResource(ClassID::Font, "GameSkin/no such texture.png"));
}
BENCHMARK(BM_BuiltinResourceLookupMiss);
}
