#include "Classes/VorelMain.h"
#include "Runtime/HostServices/CrashReportStorage.h"
#include "Platform/UIKit/UIWebView.h"

#include "Classes/Input/GameControllers.h"
#include "Classes/UI/DesktopWindowSession.h"
#include "Classes/PlatformServices.h"
#include "Classes/Vorel/FullScreenMovie.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/VorelAppController.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostObject.h"
#include "Platform/UIKit/UIKit.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <string>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <typeinfo>
#include <unistd.h>

namespace VorelMainDetail
{
std::terminate_handler gPreviousHandler = nullptr;
const int kRegistrationMarker = 0;

void UncaughtExceptionHandler()
{
    std::string name = "unknown", reason;
    if (std::type_info* type = abi::__cxa_current_exception_type())
    {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        name = status == 0 && demangled ? demangled : type->name();
        free(demangled);
    }
    if (std::exception_ptr current = std::current_exception())
    {
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& e)
        {
            reason = e.what();
        }
        catch (...)
        {
        }
    }
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::string stack;
    if (char** symbols = backtrace_symbols(frames, count))
    {
        for (int i = 0; i < count; ++i)
        {
            stack += symbols[i];
            if (i + 1 < count)
                stack += "\n";
        }
        free(symbols);
    }
    NSLog("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), stack.c_str());
    if (gPreviousHandler)
        gPreviousHandler();
    abort();
}
} // namespace VorelMainDetail

using namespace VorelMainDetail;

void InstallUncaughtExceptionHandler()
{
    gPreviousHandler = std::set_terminate(&UncaughtExceptionHandler);
}

void PlatformEarlyInit()
{
    InstallUncaughtExceptionHandler();
    InstallPlatformCrashReporter();
    SetSystemVersionFlags(HostDevice::Current().GetProfile().systemVersion.c_str());
    fputc('\n', stdout);
    fflush(stdout);
    if (ftell(stdout) < 0)
        SetLogOutputCallback(&LogToNSLog);
    LoadGameControllerFramework();
}

void RegisterAotModulesAndBridgeSymbols()
{
    ClearModuleRegistrationFlags();
    NSLog("-> registered mono modules %p\n", (const void*)&kRegistrationMarker);
}

void TrapOnUnhandledException()
{
    abort();
}

void RegisterPlatformLayerHooks()
{
    SetGfxDeviceFactory(&CreateGfxDeviceForPlatform_iOS);
    RegisterGLESDeviceHooks();
    RegisterPlatformScriptingHooks();
    RegisterVorelAppControllerClass();
    RegisterUIKitHostEvents();
    RegisterPlatformServices();
    RegisterFullScreenMovie();
    RegisterUIWebViewHostEvents();
    HostApp::SetAttemptRotationHandler(&UIAttemptRotationToDeviceOrientation);
    RegisterDesktopWindowSession();
}

const std::vector<CommandLineOption>& GetPlayerCommandLineOptions()
{
    static const std::vector<CommandLineOption> options = {
        {"batchmode", "", 0, "no interactive pacing: the display link runs free"},
        {"automated", "", 0, "automated run (reported to scripts)"},
        {"bundlePath", "<folder>", 1, "the application folder holding \"Data\" and \"Info\""},
        {"dump-frame", "<n> <file>", 2, "write the main display's n-th presented frame as a PNG (repeatable)"},
        {"frame-report", "<file>", 1, "write each presented frame's draws, triangles, vertices, batches, target changes, overdraw per part of the frame (a second, counting render) and GL state changes to <file>"},
        {"gamekit", "<file>", 1, "the GameCenter stand-in's profile (JSON)"},
        {"audiodebuglevel", "<n>", 1, "the audio kit's debug level (0 quiet)"},
        {"audioprofiler", "", 0, "start the audio kit with its profiling flag"},
    };
    return options;
}

const char* GetPlayerOptionsHelp()
{
    static const std::string help = FormatCommandLineOptionsHelp("Player options:", GetPlayerCommandLineOptions());
    return help.c_str();
}

extern "C" {
void* VorelNSObject_RetainObject(void* object)
{
    return object ? static_cast<HostObject*>(object)->Retain() : nullptr;
}

void VorelNSObject_ReleaseObject(void* object)
{
    if (object)
        static_cast<HostObject*>(object)->Release();
}

int VorelNSError_Code(void* error)
{
    return error ? (int)static_cast<HostError*>(error)->GetCode() : 0;
}

const char* VorelNSError_Description(void* error)
{
    return error ? static_cast<HostError*>(error)->GetLocalizedDescription().c_str() : nullptr;
}

const char* VorelNSError_Reason(void* error)
{
    return error ? static_cast<HostError*>(error)->GetLocalizedFailureReason().c_str() : nullptr;
}

const char* VorelNSNotification_Name(void* notification)
{
    return notification ? static_cast<HostNotification*>(notification)->GetName().c_str() : nullptr;
}
}

int PlatformMain(int argc, const char* const* argv)
{
    // A desktop start that cannot run is refused with its one line before anything else is printed.
    std::string refusal;
    if (!CheckDesktopStart(argc, argv, refusal))
    {
        printf("%s\n", refusal.c_str());
        fflush(stdout);
        return kHostUsageErrorStatus;
    }
    PlatformEarlyInit();
    if (!InitRuntimeAndCommandLine(argc, argv))
        return -1;
    // Every flag is checked before anything starts: a mistyped option would otherwise be ignored.
    std::string usageError;
    if (!CheckCommandLineOptions({&GetPlayerCommandLineOptions(), &GetHostCommandLineOptions()}, usageError))
    {
        PrintConsole("%s\n", usageError.c_str());
        return kHostUsageErrorStatus;
    }
    if (HasCommandLineArgument("bundlePath"))
    {
        const std::string bundle = GetFirstCommandLineValueForArgument("bundlePath");
        if (bundle.empty())
        {
            PrintConsole("-bundlePath needs a folder\n");
            return kHostUsageErrorStatus;
        }
        // The bundle path stands for the application folder, which is always absolute: the engine's
        // file paths are built from it and compared as absolute paths.
        SetBundlePath(MakeAbsolutePathFromWorkingFolder(bundle));
    }
    RegisterAotModulesAndBridgeSymbols();
    RegisterPlatformLayerHooks();
    std::string serviceError;
    if (!LoadPlatformServiceProfiles(serviceError))
    {
        PrintConsole("%s\n", serviceError.c_str());
        return 1;
    }
    if (HasCommandLineArgument("help"))
        PrintConsole("%s", GetPlayerOptionsHelp());
    // Each -dump-frame is one frame and its own file.
    for (const std::vector<std::string>& values : GetCommandLineValuesForEachArgument("dump-frame"))
    {
        const int frame = values.size() >= 2 ? atoi(values[0].c_str()) : 0;
        if (frame < 1 || values[1].empty())
        {
            PrintConsole("-dump-frame needs <n> <file.png> with n of 1 or more\n");
            return kHostUsageErrorStatus;
        }
        AddFrameDumpRequest(frame, values[1]);
    }
    if (HasCommandLineArgument("frame-report"))
    {
        const std::string report = GetFirstCommandLineValueForArgument("frame-report");
        if (report.empty() || !OpenFrameReport(report))
        {
            PrintConsole("-frame-report needs a file that can be written (%s)\n", report.c_str());
            return kHostUsageErrorStatus;
        }
    }
    const int run = HostApplicationMain(argc, argv, "VorelAppController");
    CloseFrameReport();
    CloseDesktopWindowSession();
    const int status = FinishFrameDump(run);
    fflush(stdout);
    return status;
}
