#pragma once

// The engine's one view of the screen: its size in pixels, its orientation and the orientations
// the game allows, script requests to change resolution, full screen or orientation, the cursor
// settings and the sleep timeout. ScreenManager holds the platform-neutral defaults;
// ScreenManagerIPhone is this platform's implementation over the process-wide iOS screen state,
// which the view layer feeds (UpdateScreenSizeAndOrientation, SetCurrentScreenSize) and reads
// back (the auto-rotation mask, the requested orientation). Main thread only.

#include <vector>

// Orientations: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right,
// 5 auto-rotation (a request only). Auto-rotation bits: 1 << (orientation - 1).
enum ScreenOrientation
{
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5
};

struct Resolution
{
    int width;
    int height;
    int refreshRate;
};

class ScreenManager
{
public:
    ScreenManager() {}
    virtual ~ScreenManager() {}

    virtual void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Applies pending requests once per frame; true when there was one.
    virtual bool Update();
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    virtual std::vector<Resolution> GetResolutions() const;
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    virtual bool GetAllowFullscreenSwitch() const { return true; }
    virtual void SetAllowFullscreenSwitch(bool allow) {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int timeout) {}
    virtual bool GetIsFocused() const { return true; }
    virtual void SetIsFocused(bool focused) {}
    virtual bool GetCursorInside() const { return m_CursorInWindow; }
    virtual void SetCursorInside(bool inside);
    virtual int GetWidth() const { return m_Width; }
    virtual int GetHeight() const { return m_Height; }
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetSize(float width, float height);
    virtual void SetIsOrientationEnabled(int bit, int enabled);

    // Stores the pending full-screen request (0 or 1).
    void RequestFullScreen(int value) { m_RequestedFullScreen = value; }
    // Clearing the flag also unlocks the cursor.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    bool IsOrientationEnabled(int bit) const { return (m_AutorotationMask & bit) != 0; }
    int GetAutorotationMask() const { return m_AutorotationMask; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

    // The pending request, as Update sees it (-1: none).
    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullScreen() const { return m_RequestedFullScreen; }
    int GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInWindow = false;
    bool m_FullScreen = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_AutorotationMask = 0;
    int m_ScreenOrientation = kPortrait;
    int m_RequestedOrientation = 0;
};

// The process-wide screen state of this platform.
struct IPhoneScreenState
{
    int systemWidth = 0;
    int systemHeight = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    int requestedWidth = -1; // kept in the aspect of the current orientation; 0 or less: none
    int requestedHeight = -1;
    int currentOrientation = 0;
    int requestedOrientation = 0;
};

IPhoneScreenState& GetIPhoneScreenState();

class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate) override;
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override { return true; }
    Resolution GetCurrentResolution() const override;
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    void SetScreenOrientation(int orientation) override;
};

// Created (with a fresh screen state) at engine initialisation, destroyed at shutdown; null
// outside that time.
void InitializeScreenManager();
void ReleaseScreenManager();
ScreenManager* GetScreenManager();

// Plain functions over the screen manager, for the player loop's hook table: without a screen
// manager they do nothing and answer 0 or false.
bool UpdateScreenManager();
void ScreenManagerSetCursorInside(bool inside);
bool ScreenManagerGetShowCursor();
void ScreenManagerSetShowCursor(bool show);
void ScreenManagerSetLockCursor(bool lock);
void ScreenManagerSetAllowCursorLock(bool allow);
int ScreenManagerGetWidth();
int ScreenManagerGetHeight();
void ScreenManagerRequestResolution(int width, int height, bool fullScreen, int refreshRate);

// The player settings' readers: the auto-rotation switches (bits 1, 2, 8 and 4 from the flags of
// portrait, upside down, landscape right and landscape left), and the default orientation 0, 1, 2,
// 3 requesting 1, 2, 4, 3 (any other value requests nothing). Without a screen manager or player
// settings they do nothing.
void ApplyAutorotationSettings();
void RequestOrientationFromSetting(int setting);

// Called by the view when its surface size is known or changes.
void UpdateScreenSizeAndOrientation(int systemWidth, int systemHeight, int orientation);
// Called by the view when it recreates the rendering surface. The render manager's window
// rectangle follows once the render manager exists; until then only the size is stored.
void SetCurrentScreenSize(int width, int height);

// The screen state as the views and the ads read it: the requested orientation, the autorotation
// switches, the requested rendering and system surface sizes, and their reports.
int GetRequestedOrientation();
bool IsAutorotationEnabled(int bit);
void GetRequestedRenderingSize(int* width, int* height);
void GetSystemSurfaceSize(int* width, int* height);
void ReportSystemSurfaceSize(int width, int height, int orientation);
void ReportRenderingSize(int width, int height);
