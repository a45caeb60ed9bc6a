// Material property writes, SetPass on the recording device and property-block lookups.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchProgram : public GpuProgramGL
{
public:
    BenchProgram() { m_GpuProgramType = kShaderProgramGLSLES; }
    void ApplyGpuProgram() override {}
};

GpuProgram* MakeBenchProgram(const std::string&, CreateGpuProgramOutput&)
{
    return new BenchProgram();
}

// The object model with the asset classes, the recording device, and one material whose shader
// has a state key (blend factors from properties) and a shadow caster reading two vectors.
struct MaterialWorld
{
    MaterialWorld()
    {
        RegisterObjectModelStartupCallbacks();
        AddModuleClassRegistrationHook(&RegisterScriptingClasses);
        RegisterMaterialClasses();
        RunStaticInitCallbacks();
        InitializeObjectModel();
        RunClassStaticInitializers();
        InitializeObjectModelGraphics();
        SetGfxDevice(&device);
        SetGLESProgramFactory(&MakeBenchProgram);
        Tintscript::InitShaderRuntime();
        material = Material::CreateFromShaderText(
            "Shader \"Bench\" {\n"
            "Properties { _Color (\"c\", Color) = (1,1,1,1) _F (\"f\", Float) = 1 _Src (\"s\", Float) = 1 "
            "_Dst (\"d\", Float) = 0 }\n"
            "SubShader { Pass { Blend [_Src] [_Dst] }\n"
            "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Program \"vp\" { SubProgram \"gles \" { "
            "Vector 0 [_Color] Vector 1 [_F] \"!!GLES\" } } } }\n}\n",
            0);
    }
    GfxDeviceRecording device;
    Material* material = nullptr;
};

MaterialWorld& World()
{
    static MaterialWorld* world = new MaterialWorld();
    return *world;
}
} // namespace

static void BM_MaterialSetFloat(benchmark::State& state)
{
    Material* m = World().material;
    // 0: a property the shadow caster reads (its hash is recomputed); 1: a state-key property.
    const FastPropertyName name(state.range(0) == 0 ? "_F" : "_Src");
    float v = 0.0f;
    for (auto _ : state)
    {
        m->SetFloat(name, v);
        v = v < 8.0f ? v + 1.0f : 0.0f;
    }
    state.SetLabel(state.range(0) == 0 ? "caster hash" : "state key");
}
BENCHMARK(BM_MaterialSetFloat)->Arg(0)->Arg(1);

static void BM_MaterialSetPass(benchmark::State& state)
{
    MaterialWorld& world = World();
    Material* m = world.material;
    m->SetPass(0, 0);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(m->SetPass(0, 0));
        if (world.device.Log().size() > 4096)
            world.device.ClearLog();
    }
}
BENCHMARK(BM_MaterialSetPass);

static void BM_PropertyBlockGetVector16(benchmark::State& state)
{
    MaterialPropertyBlock block;
    const float v[4] = {1, 2, 3, 4};
    for (int i = 0; i < 16; ++i)
        block.AddVector(5000 + i, v);
    int32_t name = 5000;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(block.GetVector(name));
        name = name == 5015 ? 5000 : name + 1;
    }
}
BENCHMARK(BM_PropertyBlockGetVector16);
