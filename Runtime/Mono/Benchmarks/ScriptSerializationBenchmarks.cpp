// Script field serialization: a twenty-field script class written and read through its command
// lists against a native structure with the same fields through the same visitors, building one
// class's four lists, and loading 10,000 such behaviours from one serialized file.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptSerialization.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
MonoClass* TwentyFieldsClass()
{
    return GetMonoManagerPtr()->FindClassInAssemblies("VorelTests.Serialization", "TwentyFields");
}

MonoObject* NewFilledInstance()
{
    MonoObject* instance = mono_object_new(mono_domain_get(), TwentyFieldsClass());
    mono_runtime_object_init(instance);
    MonoMethod* fill = mono_class_get_method_from_name(TwentyFieldsClass(), "Fill", 0);
    mono_runtime_invoke(fill, instance, nullptr, nullptr);
    return instance;
}

// The same twenty fields as a native structure.
struct NativeTwentyFields
{
    int32_t i0 = 1, i1 = 2, i2 = 3, i3 = 4, i4 = 5, i5 = 6;
    float f[10] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f};
    Vector3f position = Vector3f(1, 2, 3);
    std::string label = "twenty fields";
    std::vector<float> samples = std::vector<float>(16, 1.0f);
    int32_t i6 = 7;

    static const char* GetTypeString() { return "NativeTwentyFields"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kFloatNames[10] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};
        transfer.Transfer(i0, "i0");
        transfer.Transfer(i1, "i1");
        transfer.Transfer(i2, "i2");
        transfer.Transfer(i3, "i3");
        transfer.Transfer(i4, "i4");
        transfer.Transfer(i5, "i5");
        for (int i = 0; i < 10; ++i)
            transfer.Transfer(f[i], kFloatNames[i]);
        transfer.Transfer(position, "position");
        transfer.Transfer(label, "label");
        transfer.Transfer(samples, "samples");
        transfer.Transfer(i6, "i6");
    }
};

void BM_ScriptFieldsWrite(benchmark::State& state)
{
    MonoScriptCache* cache = new MonoScriptCache(TwentyFieldsClass(), 0);
    MonoObject* instance = NewFilledInstance();
    uint32_t handle = mono_gchandle_new(instance, true);
    MonoClass* klass = TwentyFieldsClass();
    BinaryWriteTransfer writer(0);
    for (auto _ : state)
    {
        writer.GetCachedWriter().SetPosition(0);
        TransferScriptFields(writer, instance, klass, cache);
    }
    state.counters["bytes"] = double(writer.GetCachedWriter().GetPosition());
    mono_gchandle_free(handle);
    cache->RemoveReference();
}
BENCHMARK(BM_ScriptFieldsWrite);

void BM_NativeFieldsWrite(benchmark::State& state)
{
    NativeTwentyFields native;
    BinaryWriteTransfer writer(0);
    for (auto _ : state)
    {
        writer.GetCachedWriter().SetPosition(0);
        native.Transfer(writer);
    }
    state.counters["bytes"] = double(writer.GetCachedWriter().GetPosition());
}
BENCHMARK(BM_NativeFieldsWrite);

std::vector<uint8_t> ScriptFieldBytes()
{
    MonoScriptCache* cache = new MonoScriptCache(TwentyFieldsClass(), 0);
    BinaryWriteTransfer writer(0);
    TransferScriptFields(writer, NewFilledInstance(), TwentyFieldsClass(), cache);
    cache->RemoveReference();
    return writer.GetBuffer();
}

void BM_ScriptFieldsRead(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = ScriptFieldBytes();
    MonoScriptCache* cache = new MonoScriptCache(TwentyFieldsClass(), 0);
    MonoObject* instance = NewFilledInstance();
    uint32_t handle = mono_gchandle_new(instance, true);
    MonoClass* klass = TwentyFieldsClass();
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    for (auto _ : state)
    {
        reader.GetCachedReader().SetPosition(0);
        TransferScriptFields(reader, instance, klass, cache);
    }
    if (reader.GetPosition() != bytes.size() || reader.IsCorrupted())
        state.SkipWithError("the read did not consume the written bytes");
    mono_gchandle_free(handle);
    cache->RemoveReference();
}
BENCHMARK(BM_ScriptFieldsRead);

void BM_NativeFieldsRead(benchmark::State& state)
{
    NativeTwentyFields native;
    BinaryWriteTransfer writer(0);
    native.Transfer(writer);
    const std::vector<uint8_t> bytes = writer.GetBuffer();
    BinaryReadTransfer reader(bytes.data(), bytes.size(), 0);
    for (auto _ : state)
    {
        reader.GetCachedReader().SetPosition(0);
        native.Transfer(reader);
    }
}
BENCHMARK(BM_NativeFieldsRead);

void BM_BuildFourCommandLists(benchmark::State& state)
{
    MonoClass* klass = TwentyFieldsClass();
    for (auto _ : state)
    {
        MonoScriptCache* cache = new MonoScriptCache(klass, 0);
        benchmark::DoNotOptimize(GetSerializationCommands(cache, kSerializationKeyRead));
        cache->RemoveReference();
    }
}
BENCHMARK(BM_BuildFourCommandLists);

// 10,000 behaviours of the twenty-field class and their script in one file, loaded whole.
void BM_Load10000BehavioursFromOneFile(benchmark::State& state)
{
    const int count = 10000;
    const std::string name = "script-bench.assets";
    const std::string path = GetScriptingTestDataFolder() + "/" + name;
    MonoScript* script = CreateMonoScriptForClass(TwentyFieldsClass());
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID::MonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->Reset();
        behaviour->SetScript(script->GetInstanceID(), nullptr);
        MonoMethod* fill = mono_class_get_method_from_name(TwentyFieldsClass(), "Fill", 0);
        mono_runtime_invoke(fill, behaviour->GetInstance(), nullptr, nullptr);
        SerializedFileWriter writer;
        for (int i = 0; i < count; ++i)
            writer.AddObject(i + 1, *behaviour);
        writer.AddObject(count + 1, *script);
        if (!writer.WriteToFile(path))
            state.SkipWithError("the file could not be written");
        DeleteObjectLocked(behaviour);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<PathNamePersistentManager> persistent(new PathNamePersistentManager(0, 2));
        std::vector<int> ids(count + 1);
        for (int i = 0; i <= count; ++i)
            ids[i] = persistent->InstanceIDFromPathAndLocalID(name, i + 1);
        state.ResumeTiming();
        int loaded = 0;
        for (int i = 0; i < count; ++i)
        {
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(InstanceIDToObjectOrLoad(ids[i]));
            loaded += behaviour && behaviour->GetInstance() ? 1 : 0;
        }
        state.PauseTiming();
        if (loaded != count)
            state.SkipWithError("not every behaviour loaded with its instance");
        for (int id : ids)
            if (Object* object = InstanceIDToObjectNoLock(id))
                DeleteObjectLocked(object);
        persistent.reset();
        state.ResumeTiming();
    }
    DeleteObjectLocked(script);
    DeleteFileOrDirectory(path);
}
BENCHMARK(BM_Load10000BehavioursFromOneFile)->Unit(benchmark::kMillisecond)->Iterations(3);
}

int main(int argc, char** argv)
{
    StartScriptingForTests(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    StopScriptingForTests();
    return 0;
}
