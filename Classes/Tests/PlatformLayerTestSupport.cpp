#include "Classes/Tests/PlatformLayerTestSupport.h"
#include "Classes/PlatformPlayerHooks.h"

#include "Classes/VorelMain.h"
#include "Classes/UI/VorelView.h"
#include "Platform/Host/NotificationCenter.h"
#include "Classes/VorelAppController.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Startup/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/PlayerTestData.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/HostServices/PlayerPrefs.h"
#include "Classes/ScreenManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Platform/UIKit/UIKit.h"

#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/TestSupport/GLESCallLayers.h"
#if VOREL_HAS_SCRIPTING
#include "Runtime/Mono/ScriptingManager.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace PlatformLayerTestDetail
{
std::vector<TestSurfaceRegistration> gRegistrations;
std::vector<std::unique_ptr<RenderSurfaceBase>> gSurfaces;

RenderSurfaceHandle MakeSurface(RenderSurfaceHandle reuse, unsigned texture, int w, int h, int samples, bool color)
{
    RenderSurfaceBase* s = reuse;
    if (!s)
    {
        gSurfaces.emplace_back(new RenderSurfaceBase());
        s = gSurfaces.back().get();
    }
    s->textureID = texture;
    s->width = w;
    s->height = h;
    s->samples = samples;
    s->colorSurface = color;
    return s;
}

RenderSurfaceHandle CreateColor(RenderSurfaceHandle reuse, unsigned texture, unsigned, int w, int h, bool, int samples, int)
{
    return MakeSurface(reuse, texture, w, h, samples, true);
}

RenderSurfaceHandle CreateDepth(RenderSurfaceHandle reuse, unsigned, unsigned, int w, int h, bool, int samples, int)
{
    return MakeSurface(reuse, 0, w, h, samples, false);
}

void Destroy(RenderSurfaceHandle) {}

void Register(int, RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned fb)
{
    gRegistrations.push_back(TestSurfaceRegistration{color, depth, fb});
}

// The recording device, presenting through the platform's callback as the ES devices do.
class PresentingRecordingDevice : public GfxDeviceRecording
{
public:
    void PresentFrame() override
    {
        GfxDeviceRecording::PresentFrame();
        NotifyPresentCallback();
    }
};

GfxDevice* CreatePresentingDevice()
{
    return new PresentingRecordingDevice();
}

// Counters the player child reports when it ends.
int gFrames = 0;
int gQuitFrame = 0;
int gRecreates = 0;
int gUnpresentedFrames = 0;

// The GL objects made or deleted and the pixels read after the start (steady state), up to the
// last frame: the shut-down after it gives the textures and buffers back.
GLESCountingLayer* gSteadyCounter = nullptr;
const int kSteadyFrom = 5;
int gSteadyMade = 0, gSteadyDeleted = 0, gSteadyReadbacks = 0;

void ReadSteadyCounts()
{
    const GLESCountingLayer& c = *gSteadyCounter;
    gSteadyMade = c.Count(kGLESCall_GenFramebuffers) + c.Count(kGLESCall_GenRenderbuffers) +
                  c.Count(kGLESCall_GenTextures) + c.Count(kGLESCall_GenBuffers);
    gSteadyDeleted = c.Count(kGLESCall_DeleteFramebuffers) + c.Count(kGLESCall_DeleteRenderbuffers) +
                     c.Count(kGLESCall_DeleteTextures) + c.Count(kGLESCall_DeleteBuffers);
    gSteadyReadbacks = c.Count(kGLESCall_ReadPixels);
}

// A render delegate attached by a controller subclass: counts its calls and asks for 4 samples.
class CountingRenderDelegate : public RenderPluginDelegate
{
public:
    unsigned GetRespondedSelectors() const override
    {
        return kSelMainDisplayInited | kSelOnBeforeMainDisplaySurfaceRecreate | kSelOnFrameResolved;
    }
    void MainDisplayInited(VorelRenderingSurface* surface) override
    {
        ++inits;
        RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override { params->msaaSampleCount = 4; }
    void OnFrameResolved() override { ++frameResolved; }
    int inits = 0, frameResolved = 0;
};
CountingRenderDelegate* gRenderDelegate = nullptr;
int gMainSamples = -1;
int gMainAPI = 0;

class DelegateAttachingController : public VorelAppController
{
public:
    void ShouldAttachRenderDelegate() override
    {
        if (!gRenderDelegate)
            gRenderDelegate = new CountingRenderDelegate();
        SetRenderDelegate(gRenderDelegate);
    }
};

HostApplicationDelegate* MakeDelegateAttachingController()
{
    return new DelegateAttachingController();
}

// Fills the main display's reduced-resolution target texture with the checkerboard of
// CheckerboardTexel in onFrameResolved, before the blit scales it onto the system buffer.
class CheckerboardRenderDelegate : public RenderPluginDelegate
{
public:
    unsigned GetRespondedSelectors() const override { return kSelOnFrameResolved; }
    // The main display's target gets the checkerboard, every other display's the solid colour
    // of kExternalTargetColor.
    void OnFrameResolved() override
    {
        DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
        for (UIScreen* screen : UIScreen::Screens())
        {
            DisplayConnection* c = DisplayManager::Instance().GetDisplay(screen);
            if (c && c->GetSurface().targetColorRT)
                Fill(c->GetSurface(), c == main);
        }
        ++filled;
    }
    void Fill(const VorelRenderingSurface& s, bool checkerboard)
    {
        std::vector<unsigned char> pixels((size_t)s.targetW * s.targetH * 4);
        for (unsigned y = 0; y < s.targetH; ++y)
            for (unsigned x = 0; x < s.targetW; ++x)
            {
                unsigned char* p = &pixels[((size_t)y * s.targetW + x) * 4];
                if (checkerboard)
                    CheckerboardTexel(x, y, p);
                else
                    memcpy(p, kExternalTargetColor, 4);
            }
        GLint unit = 0, bound = 0;
        GLES().GetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        GLES().ActiveTexture(GL_TEXTURE0);
        GLES().GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        GLES().BindTexture(GL_TEXTURE_2D, s.targetColorRT);
        GLES().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLES().TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)s.targetW, (GLsizei)s.targetH, GL_RGBA, GL_UNSIGNED_BYTE,
                             pixels.data());
        GLES().BindTexture(GL_TEXTURE_2D, (GLuint)bound);
        GLES().ActiveTexture((GLenum)unit);
    }
    int filled = 0;
};
CheckerboardRenderDelegate* gCheckerboard = nullptr;

class CheckerboardController : public VorelAppController
{
public:
    void ShouldAttachRenderDelegate() override
    {
        if (!gCheckerboard)
            gCheckerboard = new CheckerboardRenderDelegate();
        SetRenderDelegate(gCheckerboard);
    }
};

HostApplicationDelegate* MakeCheckerboardController()
{
    return new CheckerboardController();
}

// Resigns active inside the first activation, before the deferred second start stage has run.
class EarlyResigningController : public VorelAppController
{
public:
    void DidBecomeActive() override
    {
        VorelAppController::DidBecomeActive();
        if (!m_Resigned)
        {
            m_Resigned = true;
            HostApp::SendResignActive();
        }
    }

private:
    bool m_Resigned = false;
};

HostApplicationDelegate* MakeEarlyResigningController()
{
    return new EarlyResigningController();
}

int gFireDisplaysUpdated = 0;
int gManagedDisplays = -1;
void (*gInvokeCommon)(int) = nullptr;

void CountingInvokeCommon(int entry)
{
    if (entry == 122)
        ++gFireDisplaysUpdated;
    gInvokeCommon(entry);
}

// The length of VorelEngine.Display.displays, -1 when it cannot be read.
int ReadManagedDisplayCount()
{
#if !VOREL_HAS_SCRIPTING
    return -1;
#else
    MonoClass* display = (MonoClass*)GetCommonScriptingClass(120);
    MonoClassField* field = display ? mono_class_get_field_from_name(display, "displays") : nullptr;
    MonoVTable* vtable = display ? mono_class_vtable(mono_domain_get(), display) : nullptr;
    if (!field || !vtable)
        return -1;
    MonoArray* array = nullptr;
    mono_field_static_get_value(vtable, field, &array);
    return array ? (int)mono_array_length(array) : -1;
#endif
}

int gLowResFrame = 0;
int gExternalLowResFrame = 0;
float gWindowW = -1, gWindowH = -1;
RectInt gWindowPixels(-1, -1, -1, -1);
unsigned char gExternalPixel[4] = {};
bool gExternalRead = false;

// The first connected display that is not the main one.
DisplayConnection* FirstExternalDisplay()
{
    for (UIScreen* screen : UIScreen::Screens())
    {
        DisplayConnection* c = DisplayManager::Instance().GetDisplay(screen);
        if (c && c != DisplayManager::Instance().GetMainDisplay())
            return c;
    }
    return nullptr;
}

// The centre pixel of the external display's system framebuffer, as its last present left it.
void ReadExternalCentre()
{
    DisplayConnection* c = FirstExternalDisplay();
    if (!c || !c->GetSurface().context || !c->GetSurface().targetColorRT)
        return;
    const VorelRenderingSurface& s = c->GetSurface();
    ScopedCurrentContext scope(s.context);
    GLint previous = 0;
    GLES().GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, s.systemFB);
    GLES().ReadPixels((GLint)s.systemW / 2, (GLint)s.systemH / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, gExternalPixel);
    GLES().BindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    gExternalRead = true;
}

// Pause, orientation and preference steps a child takes at given frames.
int gPauseFrame = 0, gOrientFrame = 0, gSyncFrame = 0;
int gInputCalls = 0, gInputCallsAtPause = -1;
int gOrientationNextFrame = -1;
int gPrefsSynced = -1;
int gMainPresentsAtPause = -1;

void CountInput()
{
    ++gInputCalls;
}

bool FileContains(const char* path, const char* text)
{
    FILE* f = path ? fopen(path, "rb") : nullptr;
    if (!f)
        return false;
    std::string content;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        content.append(buffer, n);
    fclose(f);
    return content.find(text) != std::string::npos;
}

void TakeFrameSteps()
{
    if (gFrames == 1)
        GetPlatformEngineHooks().UpdateMotionSensors = &CountInput;
    if (gPauseFrame > 0 && gFrames == gPauseFrame)
    {
        SetPlayerPause(kPlayerPausedBySystem);
        gInputCallsAtPause = gInputCalls;
        // This frame still presents from inside PlayerLoop.
        gMainPresentsAtPause = GetMainDisplayPresentCount() + 1;
    }
    if (gOrientFrame > 0 && gFrames == gOrientFrame && GetScreenManager())
        GetScreenManager()->RequestOrientation(3);
    if (gOrientFrame > 0 && gFrames == gOrientFrame + 1 && GetVorelView())
        gOrientationNextFrame = GetVorelView()->GetContentOrientation();
    if (gSyncFrame > 0 && gFrames == gSyncFrame)
    {
        PlayerPrefsSetInt("syncedByResume", 41);
        SetPlayerPaused(false);
        gPrefsSynced = FileContains(getenv("VOREL_TEST_DEFAULTS_FILE"), "syncedByResume") ? 1 : 0;
    }
}

// Live allocation counts of every label (custom labels last) at frame gAllocationsFrom and at the
// last frame since, read at the same point of each frame.
int gAllocationsFrom = 0;
int64_t gAllocationsAtFrom[kMemLabelCount + 1];
int64_t gAllocationsLast[kMemLabelCount + 1];

void ReadLiveAllocationCounts(int64_t (&counts)[kMemLabelCount + 1])
{
    for (int label = 0; label <= kMemLabelCount; ++label)
        counts[label] = GetMemoryManager().GetLiveAllocationCount(label);
}

void CountFrame();
PlayerLoopCallback gEngineCanvasUpdate = nullptr;
void CountFrameThenEngine()
{
    CountFrame();
    if (gEngineCanvasUpdate)
        gEngineCanvasUpdate();
}

void CountFrame()
{
    gWindowW = GetRenderManager().GetWindowRect().width;
    gWindowH = GetRenderManager().GetWindowRect().height;
    gWindowPixels = GetRenderManager().GetWindowPixelRect();
    if (gLowResFrame > 0 && gFrames + 1 == gLowResFrame)
        SetDisplayRenderingResolution(UIScreen::MainScreen(), 480, 320);
    if (gExternalLowResFrame > 0 && gFrames + 1 == gExternalLowResFrame)
        if (DisplayConnection* external = FirstExternalDisplay())
            SetDisplayRenderingResolution(external->GetScreen(), 512, 384);
    if (gExternalLowResFrame > 0 && gFrames + 1 > gExternalLowResFrame + 2)
        ReadExternalCentre();
    if (gFrames == 0 && GetPlatformEngineHooks().InvokeCommonScriptMethod)
    {
        gInvokeCommon = GetPlatformEngineHooks().InvokeCommonScriptMethod;
        GetPlatformEngineHooks().InvokeCommonScriptMethod = &CountingInvokeCommon;
    }
    gManagedDisplays = ReadManagedDisplayCount();
    if (DisplayManager::Instance().GetMainDisplay())
    {
        const VorelRenderingSurface& main = DisplayManager::Instance().GetMainDisplay()->GetSurface();
        gMainSamples = main.msaaSamples;
        gMainAPI = main.context ? main.context->GetAPI() : 0;
    }
    ++gFrames;
    if (gAllocationsFrom > 0 && gFrames == gAllocationsFrom)
        ReadLiveAllocationCounts(gAllocationsAtFrom);
    else if (gAllocationsFrom > 0 && gFrames > gAllocationsFrom)
        ReadLiveAllocationCounts(gAllocationsLast);
    TakeFrameSteps();
    if (gFrames == kSteadyFrom)
    {
        gSteadyCounter = new GLESCountingLayer();
        gSteadyCounter->Install();
    }
    else if (gSteadyCounter)
        ReadSteadyCounts();
    if (GetVorelPlatformFlags().skipPresent)
        ++gUnpresentedFrames;
    if (GetVorelView())
        gRecreates = GetVorelView()->GetRecreateCount();
    if (gQuitFrame > 0 && gFrames == gQuitFrame && GetInputManagerPtr())
        GetInputManagerPtr()->SetQuitRequested(true);
}

void ReportCounters()
{
    if (gSteadyCounter)
        printf("child-steady-made %d\nchild-steady-deleted %d\nchild-steady-readbacks %d\n", gSteadyMade,
               gSteadyDeleted, gSteadyReadbacks);
    if (gRenderDelegate)
        printf("child-delegate-inits %d\nchild-delegate-frame-resolved %d\n", gRenderDelegate->inits,
               gRenderDelegate->frameResolved);
    if (gCheckerboard)
        printf("child-checkerboard-filled %d\n", gCheckerboard->filled);
    if (DisplayManager::Instance().GetMainDisplay())
    {
        const VorelRenderingSurface& main = DisplayManager::Instance().GetMainDisplay()->GetSurface();
        printf("child-system-size %ux%u\nchild-target-size %ux%u\n", main.systemW, main.systemH, main.targetW, main.targetH);
    }
    printf("child-window-rect %dx%d\n", (int)gWindowW, (int)gWindowH);
    printf("child-window-pixel-rect %d,%d %dx%d\n", gWindowPixels.x, gWindowPixels.y, gWindowPixels.width,
           gWindowPixels.height);
    printf("child-input-calls %d\nchild-input-calls-at-pause %d\nchild-main-presents-at-pause %d\n", gInputCalls,
           gInputCallsAtPause, gMainPresentsAtPause);
    printf("child-orientation-next-frame %d\nchild-prefs-synced %d\n", gOrientationNextFrame, gPrefsSynced);
    if (gExternalRead)
        printf("child-external-centre %d %d %d %d\n", gExternalPixel[0], gExternalPixel[1], gExternalPixel[2],
               gExternalPixel[3]);
    if (DisplayConnection* external = FirstExternalDisplay())
        printf("child-external-target-size %ux%u\n", external->GetSurface().targetW, external->GetSurface().targetH);
    printf("child-main-samples %d\nchild-main-api %d\n", gMainSamples, gMainAPI);
    if (gAllocationsFrom > 0 && gFrames > gAllocationsFrom)
    {
        int grown = 0;
        for (int label = 0; label <= kMemLabelCount; ++label)
            if (gAllocationsLast[label] > gAllocationsAtFrom[label])
            {
                ++grown;
                printf("child-grown-label %s %lld -> %lld\n", GetMemoryLabelName(label),
                       (long long)gAllocationsAtFrom[label], (long long)gAllocationsLast[label]);
            }
        printf("child-grown-labels %d\n", grown);
    }
    printf("child-fire-displays-updated %d\nchild-managed-displays %d\nchild-frames %d\nchild-presents %lld\nchild-main-presents %d\nchild-recreates %d\nchild-unpresented %d\n",
           gFireDisplaysUpdated, gManagedDisplays, gFrames, (long long)GetEAGLTotalPresentCount(), GetMainDisplayPresentCount(), gRecreates,
           gUnpresentedFrames);
    fflush(stdout);
}

int RunPlayerChild(int argc, char** argv)
{
    // The real ES devices' records are filled by the start-up; otherwise the recording device.
    if (!getenv("VOREL_TEST_REAL_DEVICE"))
        InstallTestSurfaceHooks(true);
    if (const char* lowRes = getenv("VOREL_TEST_LOWRES_FRAME"))
        gLowResFrame = atoi(lowRes);
    if (const char* frame = getenv("VOREL_TEST_PAUSE_FRAME"))
        gPauseFrame = atoi(frame);
    if (const char* frame = getenv("VOREL_TEST_ORIENT_FRAME"))
        gOrientFrame = atoi(frame);
    if (const char* frame = getenv("VOREL_TEST_SYNC_FRAME"))
        gSyncFrame = atoi(frame);
    if (const char* lowRes = getenv("VOREL_TEST_EXTERNAL_LOWRES_FRAME"))
        gExternalLowResFrame = atoi(lowRes);
    if (const char* quit = getenv("VOREL_TEST_QUIT_FRAME"))
        gQuitFrame = atoi(quit);
    if (const char* from = getenv("VOREL_TEST_ALLOCATIONS_FROM"))
    {
        gAllocationsFrom = atoi(from);
        GetMemoryManager().SetLiveAllocationCounting(true);
    }
    // Frames are counted in the canvas-update slot, once per frame. The canvas module fills that slot
    // during start-up, so the counter goes in front of whatever the slot holds once the engine is up,
    // before the first level and its frames.
    GetPlatformEngineHooks().LoadFirstLevel = [] {
        LoadFirstLevel();
        PlayerLoopCallback& slot = GetPlayerLoopCallbacks().CanvasUpdate;
        gEngineCanvasUpdate = slot;
        slot = &CountFrameThenEngine;
    };
    // A rotation in a paused tick rebuilds without running a frame: its count is read at its end.
    NotificationCenter::Default().AddObserver("kVorelViewDidRotate", [](const HostNotification& n) {
        gRecreates = static_cast<const VorelView*>(n.GetObject())->GetRecreateCount();
    });
    atexit(&ReportCounters);
    std::vector<const char*> arguments = {"vorel-player"};
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    const char* controller = getenv("VOREL_TEST_CONTROLLER");
    if (!controller)
        return PlatformMain((int)arguments.size(), arguments.data());
    // PlatformMain's steps, with a controller subclass under the delegate class name.
    PlatformEarlyInit();
    InitRuntimeAndCommandLine((int)arguments.size(), arguments.data());
    SetBundlePath(GetFirstCommandLineValueForArgument("bundlePath"));
    RegisterAotModulesAndBridgeSymbols();
    RegisterPlatformLayerHooks();
    for (const std::vector<std::string>& dump : GetCommandLineValuesForEachArgument("dump-frame"))
        if (dump.size() >= 2)
            AddFrameDumpRequest(atoi(dump[0].c_str()), dump[1]);
    RegisterHostApplicationDelegateClass("VorelAppController", strcmp(controller, "resign") == 0
                                                                   ? &MakeEarlyResigningController
                                                               : strcmp(controller, "checkerboard") == 0
                                                                   ? &MakeCheckerboardController
                                                                   : &MakeDelegateAttachingController);
    return HostApplicationMain((int)arguments.size(), arguments.data(), "VorelAppController");
}

// Writes a mainData holding a second time manager beside the one the writer always adds.
int WriteTwoTimeManagersChild(int argc, char** argv)
{
    if (argc < 1)
        return 2;
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    InitializeEngine();
    Object* second = Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault);
    if (second)
        second->Reset();
    const bool written = second && WritePlayerTestMainData(argv[0], {"VorelEngine.dll"}, {}, {{100, second}});
    if (second)
        DeleteObjectLocked(second);
    CleanupEngine();
    RuntimeCleanup();
    return written ? 0 : 1;
}

void PreviousTerminateHandler()
{
    fprintf(stderr, "previous handler ran\n");
    fflush(stderr);
    _exit(7);
}

int RunUncaughtChild()
{
    std::set_terminate(&PreviousTerminateHandler);
    InstallUncaughtExceptionHandler();
    throw std::runtime_error("escaped main");
}
} // namespace PlatformLayerTestDetail

using namespace PlatformLayerTestDetail;

void InstallTestSurfaceHooks(bool withDevice)
{
    for (int level = 2; level <= 3; ++level)
    {
        GLESPlatformDeviceHooks& h = GetGLESPlatformDeviceHooks(level);
        h.CreateColorSurface = &CreateColor;
        h.CreateDepthSurface = &CreateDepth;
        h.DestroyColorSurface = &Destroy;
        h.DestroyDepthSurface = &Destroy;
        h.GetFramebufferForSurfaces = &Register;
        h.CreateDevice = withDevice ? &CreatePresentingDevice : nullptr;
    }
}

void ClearTestSurfaceHooks()
{
    for (int level = 2; level <= 3; ++level)
        memset(&GetGLESPlatformDeviceHooks(level), 0, sizeof(GLESPlatformDeviceHooks));
}

const std::vector<TestSurfaceRegistration>& GetTestSurfaceRegistrations()
{
    return gRegistrations;
}

void ClearTestSurfaceRegistrations()
{
    gRegistrations.clear();
}

static std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    fclose(f);
    return text;
}

namespace
{
double SecondsSince(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits for the child; with a deadline, the child is killed once it passes it (timedOut set).
int WaitForChild(pid_t pid, const ChildDeadline* deadline, ChildResult& result, const std::string& outName)
{
    int status = 0;
    if (!deadline)
        return waitpid(pid, &status, 0) == pid ? status : -1;
    const auto start = std::chrono::steady_clock::now();
    auto measured = start;
    bool signalled = deadline->signal == 0;
    for (;;)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
        {
            result.seconds = SecondsSince(measured);
            return status;
        }
        if (done < 0)
            return -1;
        if (!signalled && ReadWholeFile(outName).find(deadline->readyText) != std::string::npos)
        {
            kill(pid, deadline->signal);
            signalled = true;
            measured = std::chrono::steady_clock::now();
        }
        if (SecondsSince(measured) > (signalled ? deadline->seconds : deadline->readySeconds))
        {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(5000);
    }
}
}

ChildResult RunCapturedChild(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, bool stdoutToPipe)
{
    return RunCapturedChild(path, arguments, environment, stdoutToPipe, nullptr);
}

ChildResult RunCapturedChild(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, bool stdoutToPipe,
                             const ChildDeadline* deadline)
{
    char outName[] = "/tmp/vorel-child-out-XXXXXX";
    char errName[] = "/tmp/vorel-child-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    int pipeFds[2] = {-1, -1};
    if (stdoutToPipe && pipe(pipeFds) != 0)
        pipeFds[0] = pipeFds[1] = -1;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0)
    {
        dup2(stdoutToPipe && pipeFds[1] >= 0 ? pipeFds[1] : outFd, 1);
        dup2(errFd, 2);
        if (pipeFds[0] >= 0)
            close(pipeFds[0]);
        for (const std::string& e : environment)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        static char self[] = "PlatformTests";
        static char child[] = "--child";
        argv.push_back(path.empty() ? self : const_cast<char*>(path.c_str()));
        if (path.empty())
            argv.push_back(child);
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.empty() ? "/proc/self/exe" : path.c_str(), argv.data());
        _exit(127);
    }
    ChildResult result;
    if (pipeFds[1] >= 0)
    {
        close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
            result.out.append(buffer, (size_t)n);
        close(pipeFds[0]);
    }
    const int status = pid > 0 ? WaitForChild(pid, stdoutToPipe ? nullptr : deadline, result, outName) : -1;
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    close(outFd);
    close(errFd);
    if (!stdoutToPipe)
        result.out = ReadWholeFile(outName);
    result.err = ReadWholeFile(errName);
    unlink(outName);
    unlink(errName);
    return result;
}

int RunPlatformLayerChild(const char* mode, int argc, char** argv)
{
    if (strcmp(mode, "player") == 0)
        return RunPlayerChild(argc, argv);
    if (strcmp(mode, "uncaught") == 0)
        return RunUncaughtChild();
    if (strcmp(mode, "write-two-time-managers") == 0)
        return WriteTwoTimeManagersChild(argc, argv);
    return -1;
}

const unsigned char kExternalTargetColor[4] = {30, 200, 90, 255};

void CheckerboardTexel(unsigned x, unsigned y, unsigned char rgba[4])
{
    const unsigned cx = x / 8, cy = y / 8;
    rgba[0] = ((cx + cy) & 1) ? 255 : 0;
    rgba[1] = (unsigned char)(cx * 4 % 256);
    rgba[2] = (unsigned char)(cy * 6 % 256);
    rgba[3] = 255;
}

std::string GetScriptingTestDataFolder()
{
    return VOREL_SCRIPTING_TEST_DATA_FOLDER;
}
