#include "Classes/Vorel/DisplayManager.h"

#include "Classes/PlatformEvents.h"
#include "Classes/ScreenManager.h"
#include "Classes/UI/VorelView.h"
#include "Classes/AppState/ApplicationState.h"
#include "Classes/AppState/PlatformEngineHooks.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/Host/NotificationCenter.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/OverdrawCountGLES.h"
#include "Runtime/GfxDevice/GLES/ReferenceFrameGLES.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <vector>

namespace DisplayManagerDetail
{
DisplayManager* gInstance = nullptr;
enum DumpOutcome
{
    kDumpPending,
    kDumpWritten,
    kDumpFailed
};
struct FrameDump
{
    int frame;
    std::string path;
    DumpOutcome outcome;
};
std::vector<FrameDump> gDumps;
int gMainPresents = 0;
FILE* gFrameReport = nullptr;

bool IsGLESDevice();

// The framebuffers the main display's frame is drawn into and their size, for the counting pass.
void WatchedTargets(const VorelRenderingSurface& surface, std::vector<unsigned>& framebuffers, int& w, int& h)
{
    framebuffers.clear();
    for (unsigned fb : {surface.systemFB, surface.targetFB, surface.msaaFB})
        if (fb && std::find(framebuffers.begin(), framebuffers.end(), fb) == framebuffers.end())
            framebuffers.push_back(fb);
    w = (int)(surface.targetFB ? surface.targetW : surface.systemW);
    h = (int)(surface.targetFB ? surface.targetH : surface.systemH);
}

// The device's counters of the frame being presented (the player loop zeroes them after the
// present), then the overdraw counting pass's fragments per category and the target's pixel count
// (overdraw = fragments / pixels), the draws the pass could not count and the frame's state-setting
// GL calls. The pass is installed at the first present (frame 1 reports no fragments or state
// changes) and again when the surface changes size.
void ReportFrame(int frame, const VorelRenderingSurface& surface)
{
    if (!gFrameReport)
        return;
    GfxDeviceStats::Counters c = {};
    if (IsGfxDeviceCreated())
        c = GetGfxDevice().GetFrameStats().counters;
    OverdrawCountsGLES o;
    if (IsGLESDevice())
    {
        std::vector<unsigned> framebuffers;
        int w = 0, h = 0;
        WatchedTargets(surface, framebuffers, w, h);
        o = ReadOverdrawCountsGLES();
        if (!IsOverdrawCountingInstalledGLES() || o.pixelCount != w * h)
        {
            if (IsOverdrawCountingInstalledGLES())
                o = OverdrawCountsGLES();
            UninstallReferenceFrameGLES(); // it sits above the pass; it installs itself again
            if (!InstallOverdrawCountingGLES(framebuffers, w, h))
                PrintConsole("frame report: the overdraw counting targets cannot be made (%dx%d)\n", w, h);
        }
        else
            ResetOverdrawCountsGLES();
    }
    std::fprintf(gFrameReport, "%d %d %d %d %d %d", frame, c.drawCalls, c.triangles, c.vertices, c.batches,
                 c.renderTargetChanges);
    for (int i = 0; i < 5; ++i)
        std::fprintf(gFrameReport, " %llu", (unsigned long long)o.fragments[i]);
    std::fprintf(gFrameReport, " %d %d %d\n", o.pixelCount, o.uncountedDraws, o.stateChanges);
}

// VOREL_REFERENCE_FRAME_FILE=<path>: each presented frame's world drawn again, front to back, with
// one plain textured and fogged program (the reference of the frame-cost row), one line a frame:
// the frame, the replay's time, the time the replay added to the frame (both in nanoseconds), the
// draws replayed and the world draws it could not replay. Installed at the first present (frame 1
// replays nothing) and again when the surface changes size.
FILE* ReferenceFrameFile()
{
    static FILE* file = [] {
        const char* path = std::getenv("VOREL_REFERENCE_FRAME_FILE");
        FILE* f = path && *path ? std::fopen(path, "w") : nullptr;
        if (f)
            std::fprintf(f, "# frame reference-ns overhead-ns drawn skipped\n");
        return f;
    }();
    return file;
}

int gReferenceSize = 0;

void ReportReferenceFrame(int frame, const VorelRenderingSurface& surface)
{
    FILE* file = ReferenceFrameFile();
    if (!file || !IsGLESDevice())
        return;
    std::vector<unsigned> framebuffers;
    int w = 0, h = 0;
    WatchedTargets(surface, framebuffers, w, h);
    ReferenceFrameResult r;
    if (IsReferenceFrameInstalledGLES() && gReferenceSize == w * h)
        r = DrawReferenceFrameGLES();
    else
    {
        gReferenceSize = w * h;
        if (!InstallReferenceFrameGLES(framebuffers, w, h))
            PrintConsole("reference frame: its target or program cannot be made (%dx%d)\n", w, h);
    }
    std::fprintf(file, "%d %lld %lld %d %d\n", frame, (long long)r.nanoseconds, (long long)r.overheadNanoseconds, r.drawn,
                 r.skipped);
}

CGSize LayerPixelSize(UIView* view, UIScreen* screen)
{
    CGSize size;
    const CGRect b = view->GetBounds();
    size.width = std::round(b.width) * screen->GetScale();
    size.height = std::round(b.height) * screen->GetScale();
    return size;
}

bool IsGLESDevice()
{
    if (!IsGfxDeviceCreated())
        return false;
    const GfxDeviceRenderer r = GetGfxDevice().GetRenderer();
    return r == kGfxRendererGLES20 || r == kGfxRendererGLES20Alt || r == kGfxRendererGLES30;
}

// The presented frame as a PNG. A GL ES device reads its back buffer itself (its readback path,
// so its framebuffer and pixel-store mirrors stay true); under another device (the null device of
// batch runs) nothing mirrors GL, and the system framebuffer is read directly.
bool WriteFramebufferPNG(const std::string& path, unsigned systemFB, unsigned w, unsigned h)
{
    std::vector<uint8_t> pixels((size_t)w * h * 4);
    if (IsGLESDevice())
    {
        if (!GetGfxDevice().CaptureScreenshot(0, 0, (int)w, (int)h, pixels.data()))
            return false;
    }
    else
    {
        GLES().BindFramebuffer(GL_FRAMEBUFFER, systemFB);
        GLES().PixelStorei(GL_PACK_ALIGNMENT, 1);
        GLES().ReadPixels(0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    // Rows from the bottom: a negative stride writes them top-down.
    const png_int_32 stride = -(png_int_32)(w * 4);
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), stride, nullptr) != 0;
}
} // namespace DisplayManagerDetail

using namespace DisplayManagerDetail;

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(screen)
{
    memset(&m_Surface, 0, sizeof(m_Surface));
    if (screen->RespondsToPreferredMode())
        screen->SetCurrentMode(screen->GetPreferredMode());
    if (screen->RespondsToOverscanCompensation())
        screen->SetOverscanCompensation(2);
    if (screen->HasCurrentMode())
        m_ScreenSize = screen->GetCurrentMode();
    m_RequestedRenderingSize.width = m_RequestedRenderingSize.height = -1.0f;
}

DisplayConnection::~DisplayConnection()
{
    if (m_Surface.context)
        DestroyRenderingSurface(m_Surface);
    if (m_OwnsView)
        delete m_View;
    delete m_Window;
}

void DisplayConnection::CreateView(bool useGL, bool showRightAway)
{
    if (m_View)
        return;
    m_Window = new UIWindow(m_Screen->GetBounds());
    m_Window->SetScreen(m_Screen);
    if (m_Screen == UIScreen::MainScreen())
    {
        ApplicationObjects* app = GetApplicationObjects();
        m_View = app ? app->InitVorelView() : nullptr;
        m_OwnsView = m_View != nullptr;
        if (!m_View)
            UIHandleAssertionFailure("Classes/Vorel/DisplayManager", __LINE__, "You MUST use VorelView subclass as vorel view");
    }
    else
    {
        m_View = new UIView(m_Screen->GetBounds(), useGL);
        m_View->SetContentScaleFactor(m_Screen->GetScale());
        m_OwnsView = true;
    }
    if (!m_View)
        return;
    if (showRightAway)
    {
        m_Window->AddSubview(m_View);
        m_Window->MakeKeyAndVisible();
    }
    m_ScreenSize = LayerPixelSize(m_View, m_Screen);
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (!m_Window)
        return;
    m_Window->SetHidden(!show);
    m_Window->SetScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::CreateContext(EAGLContext* shareWith)
{
    if (m_Surface.context)
        return;
    m_Surface.layer = m_View ? m_View->GetEAGLLayer() : nullptr;
    m_Surface.context = CreateEAGLContext(shareWith);
}

int DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    CreateContext(main && main != this ? main->GetSurface().context : nullptr);
    if (!m_Surface.context || !m_View)
        return 0;
    m_ScreenSize = LayerPixelSize(m_View, m_Screen);
    return RecreateRenderingSurface(m_Surface, params, (unsigned)m_ScreenSize.width, (unsigned)m_ScreenSize.height);
}

void DisplayConnection::RequestRenderingResolution(const CGSize& size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::Present()
{
    if (!m_Surface.context)
        return;
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    PreparePresentRenderingSurface(m_Surface, main ? main->GetSurface().context : m_Surface.context);
    {
        ScopedCurrentContext scope(m_Surface.context);
        GLES().BindRenderbuffer(GL_RENDERBUFFER, m_Surface.systemColorRB);
        VOREL_CHECK_GL_ERROR();
        m_Surface.context->PresentRenderbuffer(GL_RENDERBUFFER);
        if (this == main)
        {
            ++gMainPresents;
            ReportFrame(gMainPresents, m_Surface);
            ReportReferenceFrame(gMainPresents, m_Surface);
            for (FrameDump& dump : gDumps)
            {
                if (dump.frame != gMainPresents)
                    continue;
                dump.outcome = WriteFramebufferPNG(dump.path, m_Surface.systemFB, m_Surface.systemW, m_Surface.systemH) ? kDumpWritten : kDumpFailed;
                if (dump.outcome == kDumpFailed)
                    PrintConsole("frame dump: cannot write %s\n", dump.path.c_str());
            }
        }
    }
    if (m_NeedRecreateSurface)
    {
        RenderingSurfaceParams p;
        p.msaaSampleCount = m_Surface.msaaSamples;
        p.renderW = (int)m_RequestedRenderingSize.width;
        p.renderH = (int)m_RequestedRenderingSize.height;
        p.use32bitColor = m_Surface.use32bitColor;
        p.use24bitDepth = m_Surface.use24bitDepth;
        p.useCVTextureCache = m_Surface.cvTextureCache != nullptr;
        RecreateSurface(p);
        m_NeedRecreateSurface = false;
        m_RequestedRenderingSize.width = (float)m_Surface.targetW;
        m_RequestedRenderingSize.height = (float)m_Surface.targetH;
    }
}

// ---- manager ----

void DisplayManager::Initialize()
{
    if (gInstance)
    {
        UIHandleAssertionFailure("Classes/Vorel/DisplayManager", __LINE__,
                                 "[DisplayManager Initialize] called after creating handler");
        return;
    }
    gInstance = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (!gInstance)
        gInstance = new DisplayManager();
    return *gInstance;
}

DisplayManager* DisplayManager::Existing()
{
    return gInstance;
}

void DisplayManager::Destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

DisplayManager::DisplayManager()
{
    // The instance is being made: the observers reach it through gInstance once it is set.
    m_ConnectObserver = NotificationCenter::Default().AddObserver(
        "UIScreenDidConnectNotification", [](const HostNotification& n) {
            if (gInstance)
                gInstance->ScreenDidConnect(static_cast<UIScreen*>(const_cast<void*>(n.GetObject())));
        });
    m_DisconnectObserver = NotificationCenter::Default().AddObserver(
        "UIScreenDidDisconnectNotification", [](const HostNotification& n) {
            if (gInstance)
                gInstance->ScreenDidDisconnect(static_cast<UIScreen*>(const_cast<void*>(n.GetObject())));
        });
    for (UIScreen* screen : UIScreen::Screens())
        RegisterScreen(screen);
    if (m_Connections.empty())
        RegisterScreen(UIScreen::MainScreen());
    m_MainDisplay = GetDisplay(UIScreen::MainScreen());
}

DisplayManager::~DisplayManager()
{
    NotificationCenter::Default().RemoveObserver(m_ConnectObserver);
    NotificationCenter::Default().RemoveObserver(m_DisconnectObserver);
    // The main connection's surface is the device's: it goes last.
    for (std::map<UIScreen*, DisplayConnection*>::iterator it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->second != m_MainDisplay)
            delete it->second;
    }
    delete m_MainDisplay;
}

void DisplayManager::RegisterScreen(UIScreen* screen)
{
    if (screen && !m_Connections.count(screen))
        m_Connections[screen] = new DisplayConnection(screen);
}

DisplayConnection* DisplayManager::GetDisplay(UIScreen* screen) const
{
    std::map<UIScreen*, DisplayConnection*>::const_iterator it = m_Connections.find(screen);
    return it == m_Connections.end() ? nullptr : it->second;
}

void DisplayManager::UpdateDisplayListInVorel()
{
    UpdateDisplayListInScripts();
}

void DisplayManager::PresentAll()
{
    for (UIScreen* screen : UIScreen::Screens())
    {
        if (DisplayConnection* c = GetDisplay(screen))
            c->Present();
    }
}

bool DisplayManager::PresentAllButMain()
{
    // The main display alone, the case of every tick without an external screen: nothing to walk.
    if (m_Connections.size() == 1 && m_Connections.begin()->second == m_MainDisplay)
        return false;
    bool presented = false;
    for (UIScreen* screen : UIScreen::Screens())
    {
        DisplayConnection* c = GetDisplay(screen);
        if (c && c != m_MainDisplay)
        {
            c->Present();
            presented = true;
        }
    }
    return presented;
}

void DisplayManager::ScreenDidConnect(UIScreen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInVorel();
}

void DisplayManager::ScreenDidDisconnect(UIScreen* screen)
{
    DisplayConnection* c = GetDisplay(screen);
    if (c && c->GetSurface().systemFB)
    {
        {
            ScopedCurrentContext scope(c->GetSurface().context);
            GLES().Finish();
        }
        if (GetPlatformEngineHooks().ReleaseCamerasOnDisplay)
            GetPlatformEngineHooks().ReleaseCamerasOnDisplay(c->GetSurface().vorelColorBuffer,
                                                             c->GetSurface().vorelDepthBuffer);
    }
    if (c && c != m_MainDisplay)
    {
        delete c;
        m_Connections.erase(screen);
    }
    UpdateDisplayListInVorel();
}

// ---- flat functions ----

int GetDisplayCount()
{
    return DisplayManager::Instance().GetDisplayCount();
}

bool IsDisplayAvailable(void* screen)
{
    return DisplayManager::Instance().IsDisplayAvailable(static_cast<UIScreen*>(screen));
}

void EnsureDisplaySurface(DisplayConnection* c)
{
    if (!c->GetView())
        c->CreateView(true);
    if (c->GetSurface().systemFB == 0)
    {
        RenderingSurfaceParams p;
        p.msaaSampleCount = 0;
        p.renderW = p.renderH = -1;
        p.use32bitColor = GetUse32BitDisplayBuffer();
        p.use24bitDepth = GetUse24BitDepthBuffer();
        p.useCVTextureCache = false;
        c->RecreateSurface(p);
        DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
        if (main && main->GetSurface().context)
        {
            EAGLContext::SetCurrentContext(main->GetSurface().context);
            BindSurfaceAsBackBuffer(main->GetSurface());
        }
    }
}

void GetDisplayRenderingSize(void* screen, int* width, int* height)
{
    DisplayConnection* c = DisplayManager::Instance().GetDisplay(static_cast<UIScreen*>(screen));
    int w = 0, h = 0;
    if (c)
    {
        EnsureDisplaySurface(c);
        w = (int)c->GetSurface().systemW;
        h = (int)c->GetSurface().systemH;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void GetDisplayRenderingBuffers(void* screen, void** colorBuffer, void** depthBuffer)
{
    DisplayConnection* c = DisplayManager::Instance().GetDisplay(static_cast<UIScreen*>(screen));
    if (c)
        EnsureDisplaySurface(c);
    if (colorBuffer)
        *colorBuffer = c ? c->GetSurface().vorelColorBuffer : nullptr;
    if (depthBuffer)
        *depthBuffer = c ? c->GetSurface().vorelDepthBuffer : nullptr;
}

void SetDisplayRenderingResolution(void* screen, int width, int height)
{
    DisplayConnection* c = DisplayManager::Instance().GetDisplay(static_cast<UIScreen*>(screen));
    if (!c)
        return;
    EnsureDisplaySurface(c);
    if (c == DisplayManager::Instance().GetMainDisplay())
        RequestMainScreenResolution(width, height);
    else
    {
        CGSize size;
        size.width = (float)width;
        size.height = (float)height;
        c->RequestRenderingResolution(size);
    }
}

int ActivateDisplay()
{
    return 0;
}

void* GetTargetDisplaySurface(int)
{
    return nullptr;
}

void RequestMainScreenResolution(int width, int height)
{
    PrintConsole("Requesting Resolution: %ux%u\n", (unsigned)width, (unsigned)height);
    if (ScreenManager* sm = GetScreenManager())
        sm->RequestResolution(width, height, true, -1);
}

void UpdateDisplayListInScripts()
{
    NotifyDisplaysUpdated();
    DisplayManager& manager = DisplayManager::Instance();
    std::vector<void*> list;
    for (UIScreen* screen : UIScreen::Screens())
    {
        if (manager.IsDisplayAvailable(screen))
            list.push_back(screen);
    }
    if (GetPlatformEngineHooks().RecreateDisplayListInScripts)
        GetPlatformEngineHooks().RecreateDisplayListInScripts(list.data(), (int)list.size());
}

void AddFrameDumpRequest(int frame, const std::string& path)
{
    if (frame > 0 && !path.empty())
        gDumps.push_back(FrameDump{frame, path, kDumpPending});
}

int FinishFrameDump(int status)
{
    if (status != 0)
        return status;
    int result = 0;
    for (const FrameDump& dump : gDumps)
    {
        if (dump.outcome == kDumpPending)
            PrintConsole("frame dump: frame %d was never reached (the main display presented %d frames); nothing was written to %s\n",
                         dump.frame, gMainPresents, dump.path.c_str());
        if (dump.outcome != kDumpWritten)
            result = 1;
    }
    return result;
}

bool OpenFrameReport(const std::string& path)
{
    CloseFrameReport();
    gFrameReport = std::fopen(path.c_str(), "w");
    if (!gFrameReport)
        return false;
    std::fprintf(gFrameReport, "# frame draws triangles vertices batches target-changes opaque-fragments sky-fragments "
                               "planes-fragments transparent-fragments hud-fragments pixels uncounted-draws state-changes\n");
    return true;
}

void CloseFrameReport()
{
    if (IsGfxDeviceCreated())
    {
        // The reference recording sits above the counting pass: taken out first.
        UninstallReferenceFrameGLES();
        UninstallOverdrawCountingGLES();
    }
    if (gFrameReport)
        std::fclose(gFrameReport);
    gFrameReport = nullptr;
}

int GetMainDisplayPresentCount()
{
    return gMainPresents;
}
