// AssetBundle::Load by path over a 10,000-entry container whose assets are in memory: the case
// fold, the container look-up and the type test of the first entry.

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/Benchmarks/SceneBenchmarkSupport.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

namespace
{
const bool s_Registered = RegisterPersistenceTestClassesOnce();
const int kEntries = 10000;

struct ContainerFixture
{
    AssetBundle* bundle = nullptr;
    std::vector<std::string> queries;

    ContainerFixture()
    {
        RegisterPlayerManagerClasses();
        RegisterAssetBundleClasses();
        EnsureObjectModelForBenchmarks();
        bundle = static_cast<AssetBundle*>(Object::Produce(ClassID::AssetBundle, 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < kEntries; ++i)
        {
            Object* asset = NewTestAsset<ClassID::Material>(i);
            AssetBundleAssetInfo info;
            info.asset = PPtr<Object>(asset);
            const std::string path = FormatString("assets/level%02d/textures/asset%05d.png", i % 37, i);
            bundle->m_Container.emplace(path, info);
            if (i % 97 == 0)
                queries.push_back(FormatString("Assets/Level%02d/Textures/Asset%05d.png", i % 37, i));
        }
    }
};

ContainerFixture& Fixture()
{
    static ContainerFixture fixture;
    return fixture;
}

void BM_AssetBundleLoadByPath(benchmark::State& state)
{
    ContainerFixture& fixture = Fixture();
    const ClassIDTypeQuery type(ClassID::Material);
    size_t next = 0;
    for (auto _ : state)
    {
        Object* found = fixture.bundle->Load(fixture.queries[next], type);
        benchmark::DoNotOptimize(found);
        next = next + 1 == fixture.queries.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_AssetBundleLoadByPath);
}
