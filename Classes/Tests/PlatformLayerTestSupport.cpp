#include "Classes/Tests/PlatformLayerTestSupport.h"

#include "Classes/VorelMain.h"
#include "Classes/UI/VorelView.h"
#include "Classes/VorelAppController.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/GlesHelper.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Mono/ScriptingManager.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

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
    MonoClass* display = (MonoClass*)GetCommonScriptingClass(120);
    MonoClassField* field = display ? mono_class_get_field_from_name(display, "displays") : nullptr;
    MonoVTable* vtable = display ? mono_class_vtable(mono_domain_get(), display) : nullptr;
    if (!field || !vtable)
        return -1;
    MonoArray* array = nullptr;
    mono_field_static_get_value(vtable, field, &array);
    return array ? (int)mono_array_length(array) : -1;
}

void CountFrame()
{
    if (gFrames == 0 && GetPlatformEngineHooks().InvokeCommonScriptMethod)
    {
        gInvokeCommon = GetPlatformEngineHooks().InvokeCommonScriptMethod;
        GetPlatformEngineHooks().InvokeCommonScriptMethod = &CountingInvokeCommon;
    }
    gManagedDisplays = ReadManagedDisplayCount();
    ++gFrames;
    if (GetVorelPlatformFlags().skipPresent)
        ++gUnpresentedFrames;
    if (GetVorelView())
        gRecreates = GetVorelView()->GetRecreateCount();
    if (gQuitFrame > 0 && gFrames == gQuitFrame && GetInputManagerPtr())
        GetInputManagerPtr()->SetQuitRequested(true);
}

void ReportCounters()
{
    printf("child-fire-displays-updated %d\nchild-managed-displays %d\nchild-frames %d\nchild-presents %lld\nchild-main-presents %d\nchild-recreates %d\nchild-unpresented %d\n",
           gFireDisplaysUpdated, gManagedDisplays, gFrames, (long long)GetEAGLTotalPresentCount(), GetMainDisplayPresentCount(), gRecreates,
           gUnpresentedFrames);
    fflush(stdout);
}

int RunPlayerChild(int argc, char** argv)
{
    InstallTestSurfaceHooks(true);
    if (const char* quit = getenv("VOREL_TEST_QUIT_FRAME"))
        gQuitFrame = atoi(quit);
    GetPlayerLoopCallbacks().CanvasUpdate = &CountFrame;
    atexit(&ReportCounters);
    std::vector<const char*> arguments = {"vorel-player"};
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i]);
    return PlatformMain((int)arguments.size(), arguments.data());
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

ChildResult RunCapturedChild(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, bool stdoutToPipe)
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
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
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
    return -1;
}

std::string GetScriptingTestDataFolder()
{
    return VOREL_SCRIPTING_TEST_DATA_FOLDER;
}
