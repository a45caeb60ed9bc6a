#include "Tools/DataBuilder/Tests/Render/RenderHost.h"

#include "Classes/PlatformPlayerHooks.h"
#include "Platform/Host/UserDefaults.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GLES/ES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES/ES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/GLTestContext.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Startup/PlayerStartup.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace RenderHost
{
namespace
{
struct HostState
{
    int level = 0;
    std::string bundle;
    GLTestContext context;
    unsigned colorBuffer = 0, depthBuffer = 0, framebuffer = 0;
    bool started = false;
    std::string folder; // preferences, screenshots and the program cache of this run
};
HostState g_Host;

bool CreateBackBuffer()
{
    glGenRenderbuffers(1, &g_Host.colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, g_Host.colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kWidth, kHeight);
    glGenRenderbuffers(1, &g_Host.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, g_Host.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, kWidth, kHeight);
    glGenFramebuffers(1, &g_Host.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, g_Host.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_Host.colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_Host.depthBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g_Host.depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    if (g_Host.level == 3)
    {
        RenderSurfaceGLES30* color =
            GLES30CreateColorSurface(nullptr, 0, g_Host.colorBuffer, kWidth, kHeight, true, 1, true);
        RenderSurfaceGLES30* depth =
            GLES30CreateDepthSurface(nullptr, 0, g_Host.depthBuffer, kWidth, kHeight, true, 1, true);
        GLES30GetFramebufferForSurfaces(color, depth, int(g_Host.framebuffer));
        GLES30SetBackBufferSurfaces(color, depth);
    }
    else
    {
        RenderSurfaceGLES* color = GLES20CreateColorSurface(nullptr, 0, g_Host.colorBuffer, kWidth, kHeight, true, 1, true);
        RenderSurfaceGLES* depth = GLES20CreateDepthSurface(nullptr, 0, g_Host.depthBuffer, kWidth, kHeight, true, 1, true);
        GLES20GetFramebufferForSurfaces(color, depth, g_Host.framebuffer);
        GLES20SetBackBufferSurfaces(color, depth);
    }
    return true;
}

// The device factory of the start-up: the context of the level, its device and the back buffer,
// and the window the render manager lays cameras out in.
GfxDevice* CreateHostDevice()
{
    const Rectf window(0.0f, 0.0f, float(kWidth), float(kHeight));
    GetRenderManager().SetWindowRect(window);
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(window));
    if (g_Host.level == 0)
    {
        GfxDeviceRecording* recording = static_cast<GfxDeviceRecording*>(CreateRecordingGfxDevice());
        recording->SetLogEnabled(false);
        SetGfxDevice(recording);
        recording->CreateBackBuffer(kWidth, kHeight);
        return recording;
    }
    std::string error;
    if (!g_Host.context.Create(g_Host.level, error))
    {
        fprintf(stderr, "no GL ES %d context: %s\n", g_Host.level, error.c_str());
        return nullptr;
    }
    GfxDevice* device = g_Host.level == 3 ? CreateGfxDeviceGLES30() : CreateGfxDeviceGLES20();
    // The surfaces take their texture IDs from the global device.
    if (device)
        SetGfxDevice(device);
    if (!device || !CreateBackBuffer())
    {
        fprintf(stderr, "no device or back buffer of level %d\n", g_Host.level);
        return nullptr;
    }
    device->InvalidateState();
    return device;
}
} // namespace

int Level()
{
    return g_Host.level;
}

const char* LevelName()
{
    return g_Host.level == 3 ? "ES30" : g_Host.level == 2 ? "ES20" : "Recording";
}

const std::string& BundleFolder()
{
    return g_Host.bundle;
}

bool Start(int level, const std::string& bundle)
{
    g_Host.level = level;
    g_Host.bundle = bundle;
    const std::string data = bundle + "/Data";
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Preferences, screenshots and the program cache in a folder of this run.
    char folder[] = "/tmp/vorel-render-XXXXXX";
    if (!mkdtemp(folder))
        return false;
    g_Host.folder = folder;
    setenv("XDG_DATA_HOME", folder, 1);
    setenv("XDG_CACHE_HOME", folder, 1);
    setenv("XDG_STATE_HOME", folder, 1);
    UserDefaults::SetStandardUserDefaultsPath(std::string(folder) + "/preferences");
    SetGfxDeviceFactory(&CreateHostDevice);
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    if (!InitializeScriptingRuntime({data + "/Managed"}, data + "/Managed"))
    {
        fprintf(stderr, "the managed runtime did not start over %s\n", data.c_str());
        return false;
    }
    if (!PlayerInitEngineNoGraphics(data, bundle))
        return false;
    if (!InitializeGfxDevice() || !PlayerInitEngineGraphics())
        return false;
    LoadFirstLevel();
    g_Host.started = true;
    return true;
}

void Stop()
{
    if (g_Host.started)
        PlayerCleanup(true, true);
    RuntimeCleanup();
    g_Host.started = false;
    std::error_code ignored;
    if (!g_Host.folder.empty())
        std::filesystem::remove_all(g_Host.folder, ignored);
}

bool LoadLevel(int index)
{
    PreloadLevelOperation* operation = LoadLevelAsync("", index, false, true);
    if (!operation)
        return false;
    bool loaded = false;
    for (int frame = 0; frame < 5 && !loaded; ++frame)
    {
        RunFrame();
        loaded = operation->IsDone() && Application::GetLoadedLevel() == index;
    }
    ThreadSharedObjectRelease(operation);
    return loaded;
}

bool RunFrame()
{
    return PlayerLoop(false);
}

unsigned BindBackBuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, g_Host.framebuffer);
    return g_Host.framebuffer;
}

Picture ReadBackBuffer()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, g_Host.framebuffer);
    Picture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    std::vector<uint8_t> rows(size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    picture.rgba.resize(rows.size());
    const size_t rowBytes = size_t(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y)
        std::copy(rows.begin() + ptrdiff_t(rowBytes * (kHeight - 1 - y)), rows.begin() + ptrdiff_t(rowBytes * (kHeight - y)),
                  picture.rgba.begin() + ptrdiff_t(rowBytes * y));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    return picture;
}
} // namespace RenderHost
