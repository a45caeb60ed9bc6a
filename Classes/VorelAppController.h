#pragma once

// The application delegate: owns the main window, the engine view, the root view and controller,
// the main display connection and the display link, and drives the engine through its life. The
// engine starts in two stages (without graphics at launch, with graphics at the first activation,
// deferred to the next run-loop pass), then runs one frame per display-link tick. Main thread.

#include "Classes/AppState/ApplicationState.h"
#include "Platform/Host/HostApplication.h"

class DisplayConnection;
class PluginObject;
class UIView;
class UIViewController;
class UIWindow;
class VorelView;

// The process-wide state flags of the platform layer (all false at start).
// The display link's interval at creation (from the clamped target frame rate) and on a change.
int DisplayLinkIntervalAtCreation(int targetFrameRate);
int DisplayLinkIntervalOnChange(int targetFrameRate);

// The application controller; it is also what the feature folders ask of it through the shared
// state (ApplicationObjects) while it exists.
class VorelAppController : public HostApplicationDelegate, public ApplicationObjects
{
public:
    VorelAppController();
    ~VorelAppController() override;

    bool DidFinishLaunching(const PlatformValue& launchOptions) override;
    void DidBecomeActive() override;
    void WillResignActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;
    bool OpenURL(const std::string& url, const std::string& sourceApplication) override;
    // With an annotation (none: null).
    bool OpenURLWithAnnotation(const std::string* url, const std::string* sourceApplication, const PlatformValue* annotation);
    void DidReceiveLocalNotification(const void* notification) override;
    void DidReceiveRemoteNotification(const void* payload) override;
    void DidRegisterForRemoteNotifications(const void* token) override;
    void DidFailToRegisterForRemoteNotifications(const void* error) override;
    unsigned SupportedInterfaceOrientationsForWindow(UIWindow*) const { return 30; }

    // Start stages and hooks.
    void StartVorel();
    virtual void PreStartVorel() {}
    void ShowGameUI();
    virtual void ShouldAttachRenderDelegate() {}

    // Rendering.
    void CreateDisplayLink();
    void RepaintDisplayLink();
    void Repaint();
    void CallbackGfxInited();
    void CallbackPresent(const void* frameStats);
    void CallbackFramerateChange(int frameRate);
    int GetDisplayLinkInterval() const { return m_FrameInterval; }
    // Display-link frames run and their total wall time in nanoseconds.
    int64_t GetTickFrameCount() const { return m_TickFrames; }
    uint64_t GetTickFrameNanoseconds() const;
    bool HasDisplayLink() const { return m_HasDisplayLink; }

    // View handling.
    virtual VorelView* InitVorelViewImpl();
    VorelView* InitVorelView() override;
    virtual void CreateViewHierarchyImpl();
    void CreateViewHierarchy();
    void ReleaseViewHierarchy();
    void OrientVorel(int screenOrientation);
    void OnForcedOrientation(int screenOrientation);
    void UpdateOrientationFromController(UIViewController* controller) override;

    UIWindow* GetWindow() const override { return m_Window; }
    VorelView* GetVorelView() const override { return m_VorelView; }
    UIView* GetRootView() const override { return m_RootView; }
    UIViewController* GetRootViewController() const override { return m_RootController; }
    int GetContentOrientation() const override;
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    PluginObject* GetRenderDelegate() const { return m_RenderDelegate; }
    void SetRenderDelegate(PluginObject* d) { m_RenderDelegate = d; }

protected:
    VorelView* m_VorelView = nullptr;
    UIWindow* m_Window = nullptr;
    UIView* m_RootView = nullptr;
    UIViewController* m_RootController = nullptr;
    DisplayConnection* m_MainDisplay = nullptr;
    PluginObject* m_RenderDelegate = nullptr;
    bool m_HasDisplayLink = false;
    int m_FrameInterval = 1;
    int64_t m_TickFrames = 0;
    uint64_t m_TickTicks = 0;  // in GetTimeTicks units
};

// The delegate while the application runs (null otherwise).
VorelAppController* GetVorelAppController();

// Registers the delegate class "VorelAppController" with the host (and the view layer's events).
void RegisterVorelAppControllerClass();
