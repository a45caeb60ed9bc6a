#include "Classes/VorelMain.h"
#include "Classes/CrashReportStorage.h"
#include "Platform/UIKit/UIWebView.h"

#include "Classes/Input/GameControllers.h"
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
bool gSystemVersionFlags[kSystemVersionFlagCount];
bool gGyroscopeEnabled = true;
bool gDirectCodePointers = true;
std::terminate_handler gPreviousHandler = nullptr;
const int kRegistrationMarker = 0;

void WriteLogPrefix(std::string& out)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm t;
    localtime_r(&tv.tv_sec, &t);
    char buffer[96];
    snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d.%03d vorel-player[%d:%ld] ", t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, (int)(tv.tv_usec / 1000), (int)getpid(),
             (long)syscall(SYS_gettid));
    out += buffer;
}

// Each line of the text gets the prefix; a missing final newline is added.
void WriteSystemLog(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        WriteLogPrefix(out);
        out.append(text, start, end - start);
        out += '\n';
        start = end + 1;
    }
    fwrite(out.data(), 1, out.size(), stderr);
    fflush(stderr);
}

std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string text((size_t)n + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize((size_t)n);
    return text;
}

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

void SetSystemVersionFlags(const char* v)
{
    static const char* const kVersions[kSystemVersionFlagCount] = {"4.2", "4.3", "5.0", "6.0", "7.0", "8.0"};
    for (int i = 0; i < kSystemVersionFlagCount; ++i)
        gSystemVersionFlags[i] = CompareNumericStrings(v, kVersions[i]) >= 0;
}

bool GetSystemVersionFlag(int flag)
{
    return flag >= 0 && flag < kSystemVersionFlagCount && gSystemVersionFlags[flag];
}

bool GetGyroscopeEnableFlag()
{
    return gGyroscopeEnabled;
}

bool GetDirectCodePointerFlag()
{
    return gDirectCodePointers;
}

void InstallUncaughtExceptionHandler()
{
    gPreviousHandler = std::set_terminate(&UncaughtExceptionHandler);
}

int LogToNSLog(int, const char* format, va_list args)
{
    WriteSystemLog(FormatV(format, args));
    // The engine's console treats 1 as "print to standard output as well": the text went to the
    // system log instead.
    return 0;
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteSystemLog(FormatV(format, args));
    va_end(args);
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
    gGyroscopeEnabled = false;
    gDirectCodePointers = false;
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
}

const char* GetPlayerOptionsHelp()
{
    return "Player options:\n"
           "  -batchmode              no interactive pacing: the display link runs free\n"
           "  -automated              automated run (reported to scripts)\n"
           "  -bundlePath <folder>    the application folder holding \"Data\" and \"Info\"\n"
           "  -dump-frame <n> <file>  write the main display's n-th presented frame as a PNG\n"
           "  -gamekit <file>         the GameCenter stand-in's profile (JSON)\n";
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
    PlatformEarlyInit();
    if (!InitRuntimeAndCommandLine(argc, argv))
        return -1;
    if (HasCommandLineArgument("bundlePath"))
    {
        const std::string bundle = GetFirstCommandLineValueForArgument("bundlePath");
        if (bundle.empty())
        {
            PrintConsole("-bundlePath needs a folder\n");
            return 1;
        }
        // The bundle path stands for the application folder, which is always absolute: the engine's
        // file paths are built from it and compared as absolute paths.
        std::string absolute = bundle;
        if (absolute[0] != '/')
        {
            char cwd[4096];
            if (getcwd(cwd, sizeof(cwd)))
                absolute = std::string(cwd) + "/" + absolute;
        }
        SetBundlePath(absolute);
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
    if (HasCommandLineArgument("dump-frame"))
    {
        const std::vector<std::string> values = GetCommandLineValuesForArgument("dump-frame");
        const int frame = values.size() >= 2 ? atoi(values[0].c_str()) : 0;
        if (frame < 1)
        {
            PrintConsole("-dump-frame needs <n> <file.png>\n");
            return 1;
        }
        SetFrameDumpRequest(frame, values[1]);
    }
    const int status = HostApplicationMain(argc, argv, "VorelAppController");
    fflush(stdout);
    return status;
}
