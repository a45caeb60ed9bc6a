// Bodies of the test assembly's VorelTests.ApplicationCalls: a capture of log entries with their
// mode, context and source position, the host's recorded URL requests, worker-thread log entries
// with and without free runtime attachment slots, native views the application tests compare, and
// stored crash reports in a caches folder of the test's own.

#include "Platform/CrashReporter/CrashReport.h"
#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/VersionNumber.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/HostServices/CrashReportStorage.h"
#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/ScriptBindings/ApplicationBindings.h"
#include "Runtime/ScriptBindings/CursorManager.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Components/UserAuthorization.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSettings.h"

#include <cmath>

#include "ICallPrototypes.gen.h"

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace
{
// Every entry from the first start on, handed on to the hook installed before: the file and
// line kept are the ones the entry leaves that hook with.
std::unique_ptr<LogRecorder> s_EntryCapture;
bool s_EntryCapturing = false;

// The last entry captured whose message contains the text.
bool LastEntryWith(MonoString* text, LogRecorder::Entry& found)
{
    if (!s_EntryCapture)
        return false;
    const std::string wanted = MonoStringToUTF8String(text);
    const std::vector<LogRecorder::Entry> entries = s_EntryCapture->Entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->message.find(wanted) != std::string::npos)
        {
            found = *it;
            return true;
        }
    return false;
}
}

void ICall_VorelTests_ApplicationCalls_StartEntryCapture()
{
    if (s_EntryCapturing)
        s_EntryCapture->Clear();
    else
        s_EntryCapture.reset(new LogRecorder(LogRecorder::kPreprocess, LogRecorder::kPassOn));
    s_EntryCapturing = true;
}

void ICall_VorelTests_ApplicationCalls_StopEntryCapture()
{
    if (s_EntryCapturing)
        s_EntryCapture->Stop();
    s_EntryCapturing = false;
}

int32_t ICall_VorelTests_ApplicationCalls_EntryCount(MonoString* text)
{
    return s_EntryCapture ? int32_t(s_EntryCapture->Count(MonoStringToUTF8String(text))) : 0;
}

int32_t ICall_VorelTests_ApplicationCalls_EntryMode(MonoString* text)
{
    LogRecorder::Entry entry;
    return LastEntryWith(text, entry) ? int32_t(entry.mode) : -1;
}

int32_t ICall_VorelTests_ApplicationCalls_EntryInstanceID(MonoString* text)
{
    LogRecorder::Entry entry;
    return LastEntryWith(text, entry) ? entry.instanceID : -1;
}

MonoString* ICall_VorelTests_ApplicationCalls_EntryFile(MonoString* text)
{
    LogRecorder::Entry entry;
    return StdStringToScriptingString(LastEntryWith(text, entry) ? entry.file : std::string());
}

int32_t ICall_VorelTests_ApplicationCalls_EntryLine(MonoString* text)
{
    LogRecorder::Entry entry;
    return LastEntryWith(text, entry) ? entry.line : -1;
}

int32_t ICall_VorelTests_ApplicationCalls_OpenedURLCount() { return int32_t(HostApp::GetOpenedURLs().size()); }

MonoString* ICall_VorelTests_ApplicationCalls_LastOpenedURL()
{
    const std::vector<std::string>& urls = HostApp::GetOpenedURLs();
    return StdStringToScriptingString(urls.empty() ? std::string() : urls.back());
}

MonoBoolean ICall_VorelTests_ApplicationCalls_QuitRequested() { return GetQuitRequested(); }

int32_t ICall_VorelTests_ApplicationCalls_VersionNumber(MonoString* text)
{
    return int32_t(VersionStringToNumber(MonoStringToUTF8String(text).c_str()));
}

MonoString* ICall_VorelTests_ApplicationCalls_BuildSettingsVersion()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return StdStringToScriptingString(settings ? settings->m_Version : std::string());
}

MonoBoolean ICall_VorelTests_ApplicationCalls_BuildSettingsDebugFlag()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->isDebugBuild;
}

void ICall_VorelTests_ApplicationCalls_SetBuildSettingsDebugFlag(MonoBoolean value)
{
    if (BuildSettings* settings = GetBuildSettingsPtr())
        settings->isDebugBuild = value != 0;
}

MonoBoolean ICall_VorelTests_ApplicationCalls_ScreenshotPending() { return IsScreenshotPending(); }
MonoString* ICall_VorelTests_ApplicationCalls_PendingScreenshotPath() { return StdStringToScriptingString(GetPendingScreenshotPath()); }

int32_t ICall_VorelTests_ApplicationCalls_DeferredLogEntries() { return GetDeferredScriptLogEntryCount(); }

// Logs the message on a new thread and waits for it. With occupySlots, every runtime attachment
// slot is held by another thread meanwhile, so the forwarder finds none free.
void ICall_VorelTests_ApplicationCalls_LogOnWorkerThread(MonoString* message, MonoBoolean occupySlots)
{
    const std::string text = MonoStringToUTF8String(message);
    std::mutex mutex;
    std::condition_variable changed;
    int attached = 0;
    bool release = false;
    std::vector<std::thread> holders;
    if (occupySlots)
    {
        for (int i = 0; i < kScriptingAttachSlotCount; ++i)
            holders.emplace_back([&] {
                AttachThreadToRuntimeSlot(GetScriptingRootDomain());
                std::unique_lock<std::mutex> lock(mutex);
                ++attached;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
                lock.unlock();
                ScriptingThreadDetachIfAttached();
            });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return attached == kScriptingAttachSlotCount; });
    }
    std::thread worker([&] { WriteLogEntry(text.c_str(), 0, "", 0, kLogModeLog); });
    worker.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
}

int32_t ICall_VorelTests_ApplicationCalls_NativeSystemLanguage() { return GetSystemLanguage(); }
int32_t ICall_VorelTests_ApplicationCalls_NativeReachability() { return GetInternetReachability(); }

uint32_t ICall_VorelTests_ApplicationCalls_NativeMemoryTotal(MonoBoolean reserved)
{
    return uint32_t(reserved ? GetTotalReservedMemory() : GetTotalAllocatedMemory());
}

// Places recognisable values in the device's capabilities (the test host's device records calls
// and reports none of its own); restore puts the previous record back.
void ICall_VorelTests_ApplicationCalls_SetTestGraphicsCaps(MonoBoolean restore)
{
    static GraphicsCaps saved;
    GraphicsCaps& caps = GetGraphicsCaps();
    if (restore)
    {
        caps = saved;
        return;
    }
    saved = caps;
    caps.rendererString = "Test Renderer";
    caps.vendorString = "Test Vendor";
    caps.fixedVersionString = "OpenGL ES 2.0 test";
    caps.rendererID = 77;
    caps.vendorID = 88;
    caps.videoMemoryMB = 63.9f;
    caps.shaderCaps = 30;
    caps.maxTextureSize = 4096;
    caps.maxMRTs = 4;
    caps.npot = 2;
    caps.npotRT = 1;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.hasStencil = true;
    caps.has3DTexture = false;
    caps.hasInstancing = false;
    caps.hasComputeShaders = false;
    caps.hasSparseTextures = false;
    for (int i = 0; i < kRTFormatCount; ++i)
        caps.supportsRenderTextureFormat[i] = i % 2 == 0;
}

MonoString* ICall_VorelTests_ApplicationCalls_NativeDeviceText(int32_t which)
{
    const char* texts[] = {GetOperatingSystemName(), GetProcessorType(), GetDeviceUniqueIdentifier(), GetDeviceName(),
                           GetDeviceModel()};
    const char* text = which >= 0 && which < 5 ? texts[which] : nullptr;
    return StdStringToScriptingString(text ? text : "");
}

int32_t ICall_VorelTests_ApplicationCalls_NativeDeviceNumber(int32_t which)
{
    switch (which)
    {
    case 0: return GetProcessorCount();
    case 1: return GetPhysicalMemoryMB();
    case 2: return SupportsVibration();
    case 3: return RenderTexture::IsSupported();
    default: return -1;
    }
}

// A two-dimensional texture made through the object factory, with its script object.
MonoObject* ICall_VorelTests_ApplicationCalls_NewTestTexture()
{
    Object* texture = Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault);
    return ObjectToManagedWrapper(texture);
}

// The cursor state: 0 the current cursor's texture instance ID, 1 and 2 its hot spot times 1000,
// 3 the stored records, 4 the default's texture instance ID, 5 whether the cursor row is filled.
int32_t ICall_VorelTests_ApplicationCalls_CursorState(int32_t which)
{
    const CursorManager& cursors = CursorManager::Instance();
    switch (which)
    {
    case 0: return cursors.GetCurrentCursor().textureInstanceID;
    case 1: return int32_t(std::lround(cursors.GetCurrentCursor().hotspot.x * 1000.0f));
    case 2: return int32_t(std::lround(cursors.GetCurrentCursor().hotspot.y * 1000.0f));
    case 3: return cursors.GetEntryCount();
    case 4: return cursors.GetDefaultCursor().textureInstanceID;
    case 5: return GetPlayerLoopHooks().CursorManagerSetDefaultCursor != nullptr;
    default: return -1;
    }
}

// The player settings' default cursor becomes the texture and hot spot, applied as at start-up.
void ICall_VorelTests_ApplicationCalls_ApplySettingsCursor(MonoObject* texture, float x, float y)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!settings)
        return;
    Object* object = texture ? ScriptingObjectToObject(texture) : nullptr;
    settings->defaultCursor.SetInstanceID(object ? object->GetInstanceID() : 0);
    settings->cursorHotspot = Vector2f(x, y);
    settings->ApplyDefaultCursor();
}

// The caches folder (and with it the crash-report folder) moves under the given root; null puts
// back the root that was there before the first move.
void ICall_VorelTests_ApplicationCalls_SetCachesRoot(MonoString* root)
{
    static bool s_Saved = false;
    static bool s_HadRoot = false;
    static std::string s_SavedRoot;
    if (!s_Saved)
    {
        const char* old = getenv("XDG_CACHE_HOME");
        s_HadRoot = old != nullptr;
        s_SavedRoot = old ? old : "";
        s_Saved = true;
    }
    if (root)
        setenv("XDG_CACHE_HOME", MonoStringToUTF8String(root).c_str(), 1);
    else if (s_HadRoot)
        setenv("XDG_CACHE_HOME", s_SavedRoot.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}

// Stores one crash report file of the given name and time (seconds since 1970) in the crash-report
// folder, as the fatal-signal handler writes them.
void ICall_VorelTests_ApplicationCalls_WriteCrashReport(MonoString* name, int64_t seconds, MonoString* backtrace)
{
    CrashReport report;
    report.hasTimestamp = true;
    report.seconds = seconds;
    report.signal = 11;
    report.threadID = 1;
    report.backtrace = MonoStringToUTF8String(backtrace);
    const std::vector<unsigned char> bytes = EncodeCrashReport(report);
    const std::string folder = CrashReportsFolder();
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/" + MonoStringToUTF8String(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

MonoString* ICall_VorelTests_ApplicationCalls_CrashReportFolder() { return StdStringToScriptingString(CrashReportsFolder()); }

void ICall_VorelTests_ApplicationCalls_SetGrantedRights(int32_t rights) { GetUserAuthorizationManager().SetGrantedRights(rights); }
int32_t ICall_VorelTests_ApplicationCalls_GrantedRights() { return GetUserAuthorizationManager().GetGrantedRights(); }
MonoObject* ICall_VorelTests_ApplicationCalls_AuthorizationDialog()
{
    return ObjectToManagedWrapper(GetUserAuthorizationManager().GetDialogObject());
}
