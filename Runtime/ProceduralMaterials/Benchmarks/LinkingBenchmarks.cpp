// Linking a batch of procedural materials into one kit handle: the cost per batch size, and the
// reuse of an archive's saved linked binary.

#include "Platform/ProceduralKit/ProcKit.h"
#include "Platform/ProceduralKit/ProcKitCompiler.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsRegistration.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"
#include "Runtime/ProceduralMaterials/Benchmarks/ProceduralBenchmarkWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct LinkWorld
{
    LinkWorld()
    {
        EnsureProceduralBenchmarkWorld();
        std::string text, error;
        // The prototypes of one package share its identifiers: each takes its own.
        for (int p = 0; p < 8; ++p)
        {
            const std::string tint = std::to_string(7 + 2 * p), tiles = std::to_string(8 + 2 * p);
            const std::string checker = std::to_string(200 + 2 * p), noise = std::to_string(201 + 2 * p);
            text += "prototype P" + std::to_string(p) + "\ninput " + tint + " tint float4 1 1 1 1 0 1\ninput " + tiles +
                    " tiles int 4 0 0 0 1 64\noutput " + checker + " 1 checker @" + tint + " 0,0,0,1 @" + tiles +
                    "\noutput " + noise + " 2 noise 0,0,0,1 1,1,1,1 8\n";
        }
        ProcKitCompileDescription(text, package, error);
        const std::vector<uint8_t> bytes = ProcKitWritePackage(package);
        archive = static_cast<SubstanceArchive*>(Object::Produce(SubstanceArchive::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        archive->SetPackageData(bytes.data(), bytes.size());
        ProcKitContextInit(&kit, nullptr, kProcKitContextVersion, 0);
    }

    // Fresh link records of the first n prototypes.
    void Make(size_t n, uint32_t flags)
    {
        materials.clear();
        textures.clear();
        list.clear();
        for (size_t p = 0; p < n; ++p)
        {
            const ProcKitPrototype& proto = package.prototypes[p % package.prototypes.size()];
            materials.emplace_back(new SubstanceMaterialLink);
            SubstanceMaterialLink& m = *materials.back();
            m.archive = archive;
            m.flags = flags;
            m.prototypeName = proto.name;
            for (size_t i = 0; i < proto.inputs.size(); ++i)
            {
                SubstanceInput in;
                in.name = proto.inputs[i].name;
                in.internalType = (int32_t)proto.inputs[i].type;
                in.internalIdentifier = proto.inputs[i].identifier;
                in.internalIndex = (uint32_t)i;
                m.inputs.push_back(in);
            }
            for (const ProcKitOutputInfo& out : proto.outputs)
            {
                textures.emplace_back(new SubstanceTextureLink);
                textures.back()->packageUID = out.uid;
                m.textures.push_back(textures.back().get());
            }
            list.push_back(&m);
        }
    }
    void Release()
    {
        for (auto& m : materials)
            ReleaseSubstanceLinkedData(*m);
    }

    ProcKitPackage package;
    SubstanceArchive* archive = nullptr;
    ProcKitContext* kit = nullptr;
    std::vector<std::unique_ptr<SubstanceMaterialLink>> materials;
    std::vector<std::unique_ptr<SubstanceTextureLink>> textures;
    std::vector<SubstanceMaterialLink*> list;
};

LinkWorld& World()
{
    static LinkWorld* world = new LinkWorld;
    return *world;
}

void BM_PackSubstancesBatch(benchmark::State& state)
{
    LinkWorld& w = World();
    for (auto _ : state)
    {
        state.PauseTiming();
        w.Make((size_t)state.range(0), 0);
        state.ResumeTiming();
        PackSubstances(w.list, w.kit);
        benchmark::DoNotOptimize(w.list[0]->linkedData);
        state.PauseTiming();
        w.Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackSubstancesBatch)->Arg(1)->Arg(4)->Arg(16);

// One archive-owned material whose prototype's linked binary the archive already keeps.
void BM_PackSubstancesSavedBinary(benchmark::State& state)
{
    LinkWorld& w = World();
    w.Make(1, kSubstanceArchiveOwnsLinkedData);
    PackSubstances(w.list, w.kit);
    w.Release();
    for (auto _ : state)
    {
        state.PauseTiming();
        w.Make(1, kSubstanceArchiveOwnsLinkedData);
        state.ResumeTiming();
        PackSubstances(w.list, w.kit);
        benchmark::DoNotOptimize(w.list[0]->linkedData);
        state.PauseTiming();
        w.Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PackSubstancesSavedBinary);
} // namespace
