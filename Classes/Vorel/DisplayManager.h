#pragma once

// One display connection per screen (window, view, rendering surface, size in pixels) and the
// manager that follows screens being connected and disconnected, presents the connections each
// frame and tells scripts which displays exist. The main screen's connection holds the engine
// view; other screens get a plain GL view when scripts first draw to them. Main thread only.

#include "Classes/Vorel/GlesHelper.h"
#include "Platform/UIKit/UIKit.h"

#include <map>

class DisplayConnection
{
public:
    explicit DisplayConnection(UIScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    UIScreen* GetScreen() const { return m_Screen; }
    UIWindow* GetWindow() const { return m_Window; }
    UIView* GetView() const { return m_View; }
    CGSize GetScreenSize() const { return m_ScreenSize; }
    VorelRenderingSurface& GetSurface() { return m_Surface; }
    bool GetNeedRecreateSurface() const { return m_NeedRecreateSurface; }
    CGSize GetRequestedRenderingSize() const { return m_RequestedRenderingSize; }

    void CreateView(bool useGL, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    // Only when the surface has no context: the view's layer and a context sharing shareWith's.
    void CreateContext(EAGLContext* shareWith);
    // Answers what was rebuilt (GlesHelper.h).
    int RecreateSurface(const RenderingSurfaceParams& params);
    void RequestRenderingResolution(const CGSize& size);
    void Present();

private:
    UIScreen* m_Screen;
    UIWindow* m_Window = nullptr;
    UIView* m_View = nullptr;
    bool m_OwnsView = false;
    CGSize m_ScreenSize;
    VorelRenderingSurface m_Surface;
    bool m_NeedRecreateSurface = false;
    CGSize m_RequestedRenderingSize;
};

class DisplayManager
{
public:
    // Creates the instance; a second call reports the assertion and keeps the existing one.
    static void Initialize();
    static DisplayManager& Instance();
    // The instance or null, without creating it.
    static DisplayManager* Existing();
    // Destroys the instance and its connections (tests and the process end).
    static void Destroy();

    void RegisterScreen(UIScreen* screen);
    int GetDisplayCount() const { return static_cast<int>(m_Connections.size()); }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    DisplayConnection* GetDisplay(UIScreen* screen) const;
    bool IsDisplayAvailable(UIScreen* screen) const { return GetDisplay(screen) != nullptr; }
    void UpdateDisplayListInVorel();
    void PresentAll();
    // Presents every display but the main one; true when it presented any.
    bool PresentAllButMain();
    void ScreenDidConnect(UIScreen* screen);
    void ScreenDidDisconnect(UIScreen* screen);

private:
    DisplayManager();
    ~DisplayManager();

    std::map<UIScreen*, DisplayConnection*> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
    int m_ConnectObserver = 0;
    int m_DisconnectObserver = 0;
};

// The flat functions of the script API's display class; a display is named by its screen.
int GetDisplayCount();
bool IsDisplayAvailable(void* screen);
void GetDisplayRenderingSize(void* screen, int* width, int* height);
void GetDisplayRenderingBuffers(void* screen, void** colorBuffer, void** depthBuffer);
void SetDisplayRenderingResolution(void* screen, int width, int height);
int ActivateDisplay();
void* GetTargetDisplaySurface(int displayIndex);
void RequestMainScreenResolution(int width, int height);
// Marks the displays updated and hands the connected screens to "RecreateDisplayList".
void UpdateDisplayListInScripts();
// The view and GL surface of a connection, made on first use by scripts.
void EnsureDisplaySurface(DisplayConnection* connection);

// The frame dumps: after the n-th present of the main display, its system framebuffer is written
// to the PNG file; each request is one frame and one file (0 or an empty path: ignored).
void AddFrameDumpRequest(int frame, const std::string& path);
// The process status once the run ended with status: a requested dump that was never reached
// (said in one line each) or could not be written makes a successful run fail with 1.
int FinishFrameDump(int status);
int GetMainDisplayPresentCount();

// The frame report: at each present of the main display, one line of the frame's device counters
// ("<frame> <draws> <triangles> <vertices> <batches> <target changes>", after a header line naming
// them). False when the file cannot be made; closed (and flushed) by CloseFrameReport.
bool OpenFrameReport(const std::string& path);
void CloseFrameReport();
