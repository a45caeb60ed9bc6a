// vorel_test_host: runs a managed test assembly's NUnit tests in-process, with the engine brought
// up through the player's start-up on the test Data folder (its mainData names the script API and
// the test script assembly) and both internal-call tables registered.
//   vorel_test_host <assembly> <xml result> [nunit options]  NUnit console in the root domain; exit code = failures
//   vorel_test_host --single-precision <assembly> <xml result> [nunit options]
//                                                the same with float arithmetic evaluated in single precision
//   vorel_test_host --bench                      the managed per-call benchmarks
//   vorel_test_host --write-data <data folder>   writes the folder's mainData

#include "Classes/Vorel/VideoTexture.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ObjectTestData.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Startup/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/PlayerTestData.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

int RunNUnit(const char* assembly, const char* xml, int extraCount, char** extra)
{
    MonoAssembly* console = mono_domain_assembly_open(mono_domain_get(), kNUnitConsole);
    if (!console)
    {
        fprintf(stderr, "cannot open %s\n", kNUnitConsole);
        return 1;
    }
    std::string xmlArgument = std::string("-xml=") + xml;
    // -nothread: the tests run on the engine's main thread, as scripts do in the player.
    std::vector<char*> argv = {const_cast<char*>(kNUnitConsole), const_cast<char*>(assembly), const_cast<char*>("-domain=None"),
                               const_cast<char*>("-noshadow"), const_cast<char*>("-nothread"), const_cast<char*>("-nologo"),
                               const_cast<char*>("-labels"),
                               const_cast<char*>(xmlArgument.c_str())};
    argv.insert(argv.end(), extra, extra + extraCount);
    return mono_jit_exec(mono_domain_get(), console, int(argv.size()), argv.data());
}

// The test Data folder's mainData (the default settings, the assemblies the tests load, the
// resource manager) and its "resources.assets".
int WriteTestData(const std::string& dataFolder)
{
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    InitializeEngine();
    const bool written = WriteScriptingTestData(dataFolder, {"VorelEngine.dll", "", "VorelScriptingTests.dll"});
    CleanupEngine();
    RuntimeCleanup();
    return written ? 0 : 1;
}

// The player's start-up up to the first level; false (after a message) when a step fails.
bool StartPlayer(const std::string& dataFolder)
{
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    if (!InitializeScriptingRuntime({dataFolder + "/Managed"}, "/etc"))
        return false;
    RegisterTestInternalCallTable();
    // As the platform's start does: the camera texture class joins the registry.
    RegisterVideoTextureClasses();
    if (!PlayerInitEngineNoGraphics(dataFolder, GetPathNameParent(dataFolder)))
        return false;
    // The graphics start-up runs on the recording device, so script calls that reach the device
    // (passes, compute buffers) run as in the player.
    static GfxDeviceRecording device;
    SetGfxDevice(&device);
    if (!PlayerInitEngineGraphics())
        return false;
    LoadFirstLevel();
    MonoManager* manager = GetMonoManagerPtr();
    return manager && manager->GetLastLoadResult() == 0;
}
}

int main(int argc, char** argv)
{
    if (argc >= 3 && strcmp(argv[1], "--write-data") == 0)
        return WriteTestData(argv[2]);
    if (argc >= 2 && strcmp(argv[1], "--single-precision") == 0)
    {
        ForceScriptingSinglePrecisionForTests();
        --argc;
        ++argv;
    }
    bool bench = argc >= 2 && strcmp(argv[1], "--bench") == 0;
    if (!bench && argc < 3)
    {
        fprintf(stderr, "usage: vorel_test_host [--single-precision] <assembly> <xml result> [nunit options] | --bench | --write-data <folder>\n");
        return 2;
    }
    int result = 1;
    if (StartPlayer(GetScriptingTestDataFolder()))
        result = bench ? RunBenchmarks(*GetMonoManagerPtr()) : RunNUnit(argv[1], argv[2], argc - 3, argv + 3);
    else
        fprintf(stderr, "the engine did not start on the test Data folder\n");
    PlayerCleanup(true, true);
    SetGfxDevice(nullptr);
    RuntimeCleanup();
    return result;
}
