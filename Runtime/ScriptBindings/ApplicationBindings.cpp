// Script calls of VorelEngine.Application that steer and describe the player: quitting, level
// stream answers, the platform facts, paths, version, page calls, URLs, test crashes, the frame
// rate, user authorization and the script log callback (the forwarder that carries every log
// entry to Application.CallLogCallback).

#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/DataPaths.h"
#include "Runtime/Core/Utilities/VersionNumber.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Components/UserAuthorization.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/RuntimePlatform.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/ScriptBindings/ApplicationBindings.h"
#include "Runtime/ScriptBindings/OperationHandles.h"

#include "ICallPrototypes.gen.h"

#include <atomic>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <string>

namespace
{
const int kApplicationOperationClass = 90;
const int kCommonApplicationCallLogCallback = 75;

int BuildLevelCount()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? settings->GetLevelCount() : 0;
}

bool IsBuildLevelIndex(int index) { return index >= 0 && index < BuildLevelCount(); }

std::string UTF8OrEmpty(MonoString* text) { return text ? MonoStringToUTF8String(text) : std::string(); }

// Runs Application.CallLogCallback on the calling thread, which must be attached.
void InvokeLogCallback(const char* message, const char* stackTrace, LogType type)
{
    ScriptingMethod* method = GetCommonScriptingMethod(kCommonApplicationCallLogCallback);
    if (!method)
        return;
    MonoString* messageString = NewScriptingStringOrEmpty(message ? message : "");
    MonoString* traceString = NewScriptingStringOrEmpty(stackTrace ? stackTrace : "");
    int32_t typeValue = int32_t(type);
    void* arguments[] = {messageString, traceString, &typeValue};
    MonoObject* thrown = nullptr;
    ScriptingMethodInvoke(method, nullptr, arguments, &thrown);
    // The forwarder runs inside the routing of an entry, where the log drops entries of the same
    // thread: the callback's exception is reported on the console directly, once, and never
    // reaches the callback.
    if (thrown)
    {
        ScriptingExceptionInfo info;
        ExtractScriptingExceptionInfo(reinterpret_cast<MonoException*>(thrown), info);
        PrintConsole("%s\n%s\n", info.message.c_str(),
                     (info.processedStackTrace.empty() ? info.stackTrace : info.processedStackTrace).c_str());
    }
}

// An entry of a worker thread that found no free attachment slot: delivered on the main thread
// when the player loop next drains its deferred work.
struct PendingLogEntry
{
    std::string message;
    std::string stackTrace;
    LogType type;
};

void DeliverPendingLogEntry(void* pointer)
{
    PendingLogEntry* entry = static_cast<PendingLogEntry*>(pointer);
    if (GetScriptingManagerPtr())
        InvokeLogCallback(entry->message.c_str(), entry->stackTrace.c_str(), entry->type);
    delete entry;
}

std::atomic<int> s_DeferredLogEntries{0};

void ForwardLogEntry(const char* message, const char* stackTrace, LogType type)
{
    if (!GetScriptingManagerPtr())
        return;
    if (Thread::CurrentThreadIsMainThread())
    {
        InvokeLogCallback(message, stackTrace, type);
        return;
    }
    // A worker thread runs script code only while attached to the runtime for the call.
    if (AttachThreadToRuntimeSlot(GetScriptingRootDomain()))
    {
        InvokeLogCallback(message, stackTrace, type);
        ScriptingThreadDetachIfAttached();
        return;
    }
    ++s_DeferredLogEntries;
    PushDeferredRelease(&DeliverPendingLogEntry,
                        new PendingLogEntry{message ? message : "", stackTrace ? stackTrace : "", type});
}
}

ScriptLogCallback GetScriptLogForwarder() { return &ForwardLogEntry; }
int GetDeferredScriptLogEntryCount() { return s_DeferredLogEntries.load(); }

bool IsScreenshotNameInsideFolder(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

void ICall_VorelEngine_Application_Quit() { SetQuitRequested(true); }
void ICall_VorelEngine_Application_CancelQuit() { SetQuitRequested(false); }

float ICall_VorelEngine_Application_GetStreamProgressForLevelByName(MonoString*) { return 1.0f; }
float ICall_VorelEngine_Application_GetStreamProgressForLevel(int32_t index) { return IsBuildLevelIndex(index) ? 1.0f : 0.0f; }
int32_t ICall_VorelEngine_Application_get_streamedBytes() { return 0; }
MonoBoolean ICall_VorelEngine_Application_CanStreamedLevelBeLoaded(int32_t index) { return IsBuildLevelIndex(index); }

MonoBoolean ICall_VorelEngine_Application_get_isPlaying() { return IsWorldPlaying(); }
MonoBoolean ICall_VorelEngine_Application_get_isEditor() { return false; }
int32_t ICall_VorelEngine_Application_get_platform() { return GetRuntimePlatform(); }

void ICall_VorelEngine_Application_CaptureScreenshot(MonoString* fileName, int32_t superSize)
{
    const std::string name = UTF8OrEmpty(fileName);
    // The name is joined to the Documents folder: one that would leave it is refused.
    if (!IsScreenshotNameInsideFolder(name))
    {
        VOREL_ERROR(FormatString("Screenshot file name \"%s\" must be a relative path inside the Documents folder",
                                 name.c_str()).c_str());
        return;
    }
    Application::CaptureScreenshot(name, superSize);
}

MonoString* ICall_VorelEngine_Application_get_dataPath() { return StdStringToScriptingString(GetDataPath()); }
MonoString* ICall_VorelEngine_Application_get_streamingAssetsPath()
{
    return StdStringToScriptingString(Application::GetStreamingAssetsPath());
}
MonoString* ICall_VorelEngine_Application_get_persistentDataPath() { return StdStringToScriptingString(GetPersistentDataPath()); }
MonoString* ICall_VorelEngine_Application_get_temporaryCachePath() { return StdStringToScriptingString(GetTemporaryCachePath()); }

void ICall_VorelEngine_Application_Internal_ExternalCall(MonoString* script)
{
    const std::string text = FormatString("External Call: %s", UTF8OrEmpty(script).c_str());
    WriteLogEntry(text.c_str(), 0, "", 0, kLogModeLog);
}

MonoString* ICall_VorelEngine_Application_get_vorelVersion() { return StdStringToScriptingString("4.5.1f3"); }

int32_t ICall_VorelEngine_Application_GetBuildVorelVersion()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings ? int32_t(VersionStringToNumber(settings->m_Version.c_str())) : 0;
}

int32_t ICall_VorelEngine_Application_GetNumericVorelVersion(MonoString* version)
{
    return int32_t(VersionStringToNumber(UTF8OrEmpty(version).c_str()));
}

MonoBoolean ICall_VorelEngine_Application_get_webSecurityEnabled() { return false; }
MonoString* ICall_VorelEngine_Application_get_webSecurityHostUrl() { return StdStringToScriptingString(""); }

void ICall_VorelEngine_Application_OpenURL(MonoString* url) { HostApp::OpenURL(UTF8OrEmpty(url)); }

void ICall_VorelEngine_Application_CommitSuicide(int32_t mode)
{
    switch (mode)
    {
    case 0:
        PrintConsole("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        // A trap ends the process at once, as the null dereference would.
        __builtin_trap();
    case 1:
        WriteLogEntry("Intentionally caused fatal error", 0, "", 0, kLogModeOutOfMemory);
        return;
    case 2:
        std::abort();
    default:
        return;
    }
}

int32_t ICall_VorelEngine_Application_get_targetFrameRate() { return Application::GetTargetFrameRate(); }
void ICall_VorelEngine_Application_set_targetFrameRate(int32_t value) { Application::SetTargetFrameRate(value); }
int32_t ICall_VorelEngine_Application_get_systemLanguage() { return GetSystemLanguage(); }
int32_t ICall_VorelEngine_Application_get_internetReachability() { return GetInternetReachability(); }

void ICall_VorelEngine_Application_SetLogCallbackDefined(MonoBoolean defined, MonoBoolean threaded)
{
    if (defined)
        SetScriptLogCallback(&ForwardLogEntry, threaded != 0);
    else
        SetScriptLogCallback(nullptr, false);
}

MonoObject* ICall_VorelEngine_Application_RequestUserAuthorization(int32_t mode)
{
    return WrapOperationInHandle(GetUserAuthorizationManager().RequestUserAuthorization(mode), kApplicationOperationClass);
}

MonoBoolean ICall_VorelEngine_Application_HasUserAuthorization(int32_t mode)
{
    return GetUserAuthorizationManager().HasUserAuthorization(mode);
}

void ICall_VorelEngine_Application_ReplyToUserAuthorizationRequest(MonoBoolean reply, MonoBoolean remember)
{
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(reply != 0, remember != 0);
}

int32_t ICall_VorelEngine_Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationManager().GetUserAuthorizationRequestMode();
}

// The native behaviour is made by the object model when the script component is added.
void ICall_VorelEngine_MonoBehaviour__ctor(MonoObject*) {}
