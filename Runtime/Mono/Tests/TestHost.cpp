// vorel_test_host: runs a managed test assembly's NUnit tests in-process, with the engine brought
// up through the player's start-up on the test Data folder (its mainData names the script API and
// the test script assembly) and both internal-call tables registered. The built-in resources come
// from the bundle folder the build gives (VOREL_SCRIPTING_TEST_BUILTINS, overridden by the
// environment's VOREL_SCRIPTING_TEST_BUILTINS): its "Data/vorel default resources", made by the
// content builder, holds the GUI shaders and the default font "Arial.ttf" as the player's does.
//   vorel_test_host <assembly> <xml result> [nunit options]  NUnit console in the root domain; exit code = failures
//   vorel_test_host --single-precision <assembly> <xml result> [nunit options]
//                                                the same with float arithmetic evaluated in single precision
//   vorel_test_host --device es2|es3 <assembly> <xml result> [nunit options]
//                                                the same on the real GL ES device of that level instead of
//                                                the recording device: a context of the platform's EGL
//                                                stand-in (Mesa), the device the platform's hooks make for
//                                                it and a 160 x 120 display surface as the back buffer
//   vorel_test_host --bench                      the managed per-call benchmarks (with VOREL_BENCH_ONLY=gui
//                                                only the GUI rows and the call references, with
//                                                VOREL_BENCH_ONLY=calls the style, camera and gradient
//                                                leaf calls and the call references, with
//                                                VOREL_BENCH_ONLY=math the value-type, math-call and
//                                                gradient rows and the call references, with
//                                                VOREL_BENCH_ONLY=frame the binding frame's rows, with
//                                                VOREL_BENCH_ONLY=input the input queries and the call
//                                                references, with VOREL_BENCH_ONLY=log the log entry
//                                                and the device facts beside their references)
//   vorel_test_host --write-data <data folder>   writes the folder's mainData

#include "Classes/GameCenter/GameCenter.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Classes/Vorel/VideoTexture.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ObjectTestData.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Startup/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/PlayerTestData.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The real device of --device: its level (0: the recording device), context and display surface.
struct RealDevice
{
    int level = 0;
    CAEAGLLayer layer;
    VorelRenderingSurface surface = {};
    std::string folder; // the program-binary cache of this run
};
RealDevice g_RealDevice;
const int kRealBackBufferWidth = 160, kRealBackBufferHeight = 120;

// The device factory of the graphics start-up with --device, as the platform's: a context of the
// level on the EGL stand-in, the device of that level from the platform's device hooks, and a
// display surface of the platform's own making as its back buffer. Null (after a message) when
// EGL or the device refuses.
GfxDevice* CreateRealDevice()
{
    RealDevice& real = g_RealDevice;
    EAGLContext* context = EAGLContext::InitWithAPI(real.level);
    if (context == nullptr || !EAGLContext::SetCurrentContext(context))
    {
        fprintf(stderr, "no GL ES %d context on the EGL stand-in\n", real.level);
        delete context;
        return nullptr;
    }
    RegisterGLESDeviceHooks();
    SetSurfaceCapabilities(real.level);
    GLESPlatformDeviceHooks& hooks = GetGLESPlatformDeviceHooks(real.level);
    GfxDevice* device = hooks.CreateDevice ? hooks.CreateDevice() : nullptr;
    if (device == nullptr)
    {
        fprintf(stderr, "no GL ES %d device\n", real.level);
        delete context;
        return nullptr;
    }
    // The surfaces take their texture IDs from the global device.
    SetGfxDevice(device);
    real.layer.boundsWidth = float(kRealBackBufferWidth);
    real.layer.boundsHeight = float(kRealBackBufferHeight);
    real.surface.layer = &real.layer;
    real.surface.context = context;
    RenderingSurfaceParams params = {};
    params.msaaSampleCount = 1;
    params.use32bitColor = params.use24bitDepth = true;
    RecreateRenderingSurface(real.surface, params, kRealBackBufferWidth, kRealBackBufferHeight);
    BindSurfaceAsBackBuffer(real.surface);
    device->InvalidateState();
    const Rectf window(0.0f, 0.0f, float(kRealBackBufferWidth), float(kRealBackBufferHeight));
    GetRenderManager().SetWindowRect(window);
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(window));
    return device;
}

// Mesa's software rasterizer, and the device's program-binary cache in a folder of this run.
bool PrepareRealDeviceEnvironment()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    char folder[] = "/tmp/vorel-test-host-XXXXXX";
    if (!mkdtemp(folder))
        return false;
    g_RealDevice.folder = folder;
    setenv("XDG_CACHE_HOME", folder, 1);
    return true;
}

void StopRealDevice()
{
    RealDevice& real = g_RealDevice;
    if (real.surface.context != nullptr)
    {
        EAGLContext::SetCurrentContext(real.surface.context);
        DestroyGfxDevice();
        // Releases the surface's GL objects and its context.
        DestroyRenderingSurface(real.surface);
        EAGLContext::SetCurrentContext(nullptr);
    }
    std::error_code ignored;
    if (!real.folder.empty())
        std::filesystem::remove_all(real.folder, ignored);
}

// The folder whose "Data/vorel default resources" is the host's built-in resources file.
std::string GetBuiltinBundleFolder()
{
    const char* folder = getenv("VOREL_SCRIPTING_TEST_BUILTINS");
    return folder ? folder : VOREL_SCRIPTING_TEST_BUILTINS;
}

// The player's start-up up to the first level; false (after a message) when a step fails.
bool StartPlayer(const std::string& dataFolder)
{
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    if (!InitializeScriptingRuntime({dataFolder + "/Managed"}, "/etc"))
        return false;
    RegisterTestInternalCallTable();
    // As the platform's start does: the camera texture class joins the registry, and the GameCenter
    // results queued by the service's threads reach the script receivers in the frames.
    RegisterVideoTextureClasses();
    RegisterGameCenterScripting();
    const std::string builtins = GetBuiltinBundleFolder();
    if (!IsFileCreated(AppendPathName(builtins, "Data/vorel default resources")))
    {
        fprintf(stderr, "the built-in resources \"%s/Data/vorel default resources\" are missing\n", builtins.c_str());
        return false;
    }
    if (!PlayerInitEngineNoGraphics(dataFolder, builtins))
        return false;
    if (g_RealDevice.level != 0)
    {
        SetGfxDeviceFactory(&CreateRealDevice);
        if (!InitializeGfxDevice())
            return false;
    }
    else
    {
        // Without --device the graphics start-up runs on the recording device, so script calls
        // that reach the device (passes, compute buffers) run as in the player.
        static GfxDeviceRecording device;
        SetGfxDevice(&device);
    }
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
    const char usage[] = "usage: vorel_test_host [--single-precision] [--device es2|es3] <assembly> <xml result> [nunit options]"
                         " | --bench | --write-data <folder>\n";
    for (bool option = true; option && argc >= 2;)
    {
        option = false;
        if (strcmp(argv[1], "--single-precision") == 0)
        {
            ForceScriptingSinglePrecisionForTests();
            option = true;
            --argc;
            ++argv;
        }
        else if (strcmp(argv[1], "--device") == 0)
        {
            const char* level = argc >= 3 ? argv[2] : "";
            g_RealDevice.level = strcmp(level, "es3") == 0 ? 3 : strcmp(level, "es2") == 0 ? 2 : -1;
            if (g_RealDevice.level < 0)
            {
                fprintf(stderr, "--device needs es2 or es3, not \"%s\"\n%s", level, usage);
                return 2;
            }
            if (!PrepareRealDeviceEnvironment())
            {
                fprintf(stderr, "cannot make the device's cache folder\n");
                return 1;
            }
            option = true;
            argc -= 2;
            argv += 2;
        }
    }
    bool bench = argc >= 2 && strcmp(argv[1], "--bench") == 0;
    if (!bench && argc < 3)
    {
        fprintf(stderr, "%s", usage);
        StopRealDevice();
        return 2;
    }
    int result = 1;
    if (StartPlayer(GetScriptingTestDataFolder()))
        result = bench ? RunBenchmarks(*GetMonoManagerPtr()) : RunNUnit(argv[1], argv[2], argc - 3, argv + 3);
    else
        fprintf(stderr, "the engine did not start on the test Data folder\n");
    PlayerCleanup(true, true);
    if (g_RealDevice.level != 0)
        StopRealDevice();
    SetGfxDevice(nullptr);
    RuntimeCleanup();
    return result;
}
