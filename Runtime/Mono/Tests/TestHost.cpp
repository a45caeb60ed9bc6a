// vorel_test_host: runs a managed test assembly's NUnit tests in-process, with the engine up and
// the internal calls registered.
//   vorel_test_host <assembly> <xml result>      NUnit console in the root domain; exit code = failures
//   vorel_test_host --bench                      the managed per-call benchmarks

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/GameObject.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
const char kNUnitConsole[] = "/usr/lib/nunit/nunit-console.exe";

int RunBenchmarks(MonoManager& manager)
{
    MonoClass* klass = manager.GetScriptClass("VorelScriptingTests.dll", "VorelTests", "Benchmarks");
    MonoMethod* run = klass ? mono_class_get_method_from_name(klass, "Run", 2) : nullptr;
    if (!run)
    {
        fprintf(stderr, "VorelTests.Benchmarks.Run not found\n");
        return 1;
    }
    Object* a = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault);
    void* arguments[] = {ObjectToManagedWrapper(a), ObjectToManagedWrapper(b)};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(run, nullptr, arguments, &thrown);
    DeleteObjectLocked(a);
    DeleteObjectLocked(b);
    return thrown ? 1 : 0;
}

int RunNUnit(const char* assembly, const char* xml)
{
    MonoAssembly* console = mono_domain_assembly_open(mono_domain_get(), kNUnitConsole);
    if (!console)
    {
        fprintf(stderr, "cannot open %s\n", kNUnitConsole);
        return 1;
    }
    std::string xmlArgument = std::string("-xml=") + xml;
    char* argv[] = {const_cast<char*>(kNUnitConsole), const_cast<char*>(assembly), const_cast<char*>("-domain=None"),
                    const_cast<char*>("-noshadow"), const_cast<char*>("-nologo"), const_cast<char*>("-labels"),
                    const_cast<char*>(xmlArgument.c_str())};
    return mono_jit_exec(mono_domain_get(), console, int(sizeof(argv) / sizeof(argv[0])), argv);
}
}

int main(int argc, char** argv)
{
    bool bench = argc >= 2 && strcmp(argv[1], "--bench") == 0;
    if (!bench && argc < 3)
    {
        fprintf(stderr, "usage: vorel_test_host <assembly> <xml result> | --bench\n");
        return 2;
    }
    MonoManager* manager = StartScriptingForTests(true);
    if (!manager || manager->GetLastLoadResult() != 0)
    {
        fprintf(stderr, "the test assemblies did not load\n");
        return 1;
    }
    int result = bench ? RunBenchmarks(*manager) : RunNUnit(argv[1], argv[2]);
    StopScriptingForTests();
    return result;
}
