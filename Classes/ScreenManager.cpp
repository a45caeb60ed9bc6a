#include "Classes/ScreenManager.h"
#include "Runtime/Player/PlayerSettings.h"

#include "Runtime/HostServices/DeviceInfo.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Platform/Host/HostApplication.h"
#include "Runtime/Core/Log/LogAssert.h"

namespace
{
ScreenManager* gScreenManager = nullptr;
IPhoneScreenState gScreenState;

bool IsPortraitOrientation(int o)
{
    return o == kPortrait || o == kPortraitUpsideDown;
}

bool IsLandscapeOrientation(int o)
{
    return o == kLandscapeLeft || o == kLandscapeRight;
}

// Swaps the requested size when it contradicts orientation o.
void MatchRequestedSizeToOrientation(int o)
{
    IPhoneScreenState& s = gScreenState;
    if (s.requestedWidth < 1 || s.requestedHeight < 1)
        return;
    if ((IsPortraitOrientation(o) && s.requestedHeight < s.requestedWidth) ||
        (IsLandscapeOrientation(o) && s.requestedWidth < s.requestedHeight))
        std::swap(s.requestedWidth, s.requestedHeight);
}
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::Update()
{
    bool found = false;
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
        found = true;
    }
    if (m_RequestedFullScreen != -1)
    {
        const bool wanted = m_RequestedFullScreen != 0;
        if (wanted != IsFullScreen())
            SetResolutionImmediate(GetWidth(), GetHeight(), wanted, 0);
        m_RequestedFullScreen = -1;
        found = true;
    }
    return found;
}

bool ScreenManager::SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate)
{
    return false;
}

std::vector<Resolution> ScreenManager::GetResolutions() const
{
    return std::vector<Resolution>();
}

Resolution ScreenManager::GetCurrentResolution() const
{
    return Resolution{GetWidth(), GetHeight(), 0};
}

void ScreenManager::SetCursorInside(bool inside)
{
    m_CursorInWindow = inside;
    SetShowCursor(GetShowCursor());
}

void ScreenManager::SetSize(float width, float height)
{
    m_Width = static_cast<int>(static_cast<unsigned>(width + 0.5f));
    m_Height = static_cast<int>(static_cast<unsigned>(height + 0.5f));
}

void ScreenManager::SetIsOrientationEnabled(int bit, int enabled)
{
    if (enabled == 1)
        m_AutorotationMask |= bit;
    else
        m_AutorotationMask &= ~bit;
    HostApp::AttemptRotationToDeviceOrientation();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(false);
}

IPhoneScreenState& GetIPhoneScreenState()
{
    return gScreenState;
}

void ScreenManagerIPhone::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    IPhoneScreenState& s = gScreenState;
    const int o = s.requestedOrientation == kAutoRotation ? s.currentOrientation : s.requestedOrientation;
    if (width < 1 || height < 1)
    {
        s.requestedWidth = width;
        s.requestedHeight = height;
        return;
    }
    if ((IsLandscapeOrientation(o) && width < height) || (IsPortraitOrientation(o) && height < width))
        std::swap(width, height);
    s.requestedWidth = width;
    s.requestedHeight = height;
}

Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return Resolution{gScreenState.currentWidth, gScreenState.currentHeight, 60};
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return GetScreenCanDarken() ? 15 : -1;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    SetScreenCanDarken(timeout != -1);
}

int ScreenManagerIPhone::GetWidth() const
{
    return gScreenState.currentWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return gScreenState.currentHeight;
}

float ScreenManagerIPhone::GetDPI() const
{
    return GetDeviceDPI();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    gScreenState.requestedOrientation = orientation;
    MatchRequestedSizeToOrientation(orientation);
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return gScreenState.currentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    PrintConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void InitializeScreenManager()
{
    if (gScreenManager)
        return;
    gScreenState = IPhoneScreenState();
    gScreenManager = new ScreenManagerIPhone();
}

void ReleaseScreenManager()
{
    delete gScreenManager;
    gScreenManager = nullptr;
}

ScreenManager* GetScreenManager()
{
    return gScreenManager;
}

bool UpdateScreenManager()
{
    return gScreenManager && gScreenManager->Update();
}

void ScreenManagerSetCursorInside(bool inside)
{
    if (gScreenManager)
        gScreenManager->SetCursorInside(inside);
}

bool ScreenManagerGetShowCursor()
{
    return gScreenManager && gScreenManager->GetShowCursor();
}

void ScreenManagerSetShowCursor(bool show)
{
    if (gScreenManager)
        gScreenManager->SetShowCursor(show);
}

void ScreenManagerSetLockCursor(bool lock)
{
    if (gScreenManager)
        gScreenManager->SetLockCursor(lock);
}

void ScreenManagerSetAllowCursorLock(bool allow)
{
    if (gScreenManager)
        gScreenManager->SetAllowCursorLock(allow);
}

int ScreenManagerGetWidth()
{
    return gScreenManager ? gScreenManager->GetWidth() : 0;
}

int ScreenManagerGetHeight()
{
    return gScreenManager ? gScreenManager->GetHeight() : 0;
}

void ScreenManagerRequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    if (gScreenManager)
        gScreenManager->RequestResolution(width, height, fullScreen, refreshRate);
}

void UpdateScreenSizeAndOrientation(int systemWidth, int systemHeight, int orientation)
{
    IPhoneScreenState& s = gScreenState;
    s.systemWidth = systemWidth;
    s.systemHeight = systemHeight;
    int c = orientation;
    if (orientation == kPortrait && systemHeight < systemWidth)
        c = kLandscapeLeft;
    else if (orientation == kPortraitUpsideDown && systemHeight < systemWidth)
        c = kLandscapeRight;
    else if (orientation == kLandscapeLeft && systemWidth < systemHeight)
        c = kPortraitUpsideDown;
    else if (orientation == kLandscapeRight && systemWidth < systemHeight)
        c = kPortrait;
    s.currentOrientation = c;
    MatchRequestedSizeToOrientation(c);
    s.currentWidth = s.requestedWidth > 0 ? s.requestedWidth : systemWidth;
    s.currentHeight = s.requestedHeight > 0 ? s.requestedHeight : systemHeight;
}

void SetCurrentScreenSize(int width, int height)
{
    gScreenState.currentWidth = width;
    gScreenState.currentHeight = height;
}

void ApplyAutorotationSettings()
{
    ScreenManager* sm = GetScreenManager();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (!sm || !settings)
        return;
    static const int kBits[4] = {1, 2, 8, 4};
    for (int i = 0; i < 4; ++i)
        sm->SetIsOrientationEnabled(kBits[i], settings->GetAutorotationAllowed(i) ? 1 : 0);
}

void RequestOrientationFromSetting(int setting)
{
    static const int kRequests[4] = {kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft};
    ScreenManager* sm = GetScreenManager();
    if (sm && setting >= 0 && setting <= 3)
        sm->RequestOrientation(kRequests[setting]);
}

int GetRequestedOrientation()
{
    return GetIPhoneScreenState().requestedOrientation;
}

bool IsAutorotationEnabled(int bit)
{
    ScreenManager* sm = GetScreenManager();
    return sm && sm->IsOrientationEnabled(bit);
}

void GetRequestedRenderingSize(int* width, int* height)
{
    const IPhoneScreenState& s = GetIPhoneScreenState();
    if (width)
        *width = s.requestedWidth > 0 ? s.requestedWidth : s.currentWidth;
    if (height)
        *height = s.requestedHeight > 0 ? s.requestedHeight : s.currentHeight;
}

void GetSystemSurfaceSize(int* width, int* height)
{
    const IPhoneScreenState& s = GetIPhoneScreenState();
    if (width)
        *width = s.systemWidth;
    if (height)
        *height = s.systemHeight;
}

void ReportSystemSurfaceSize(int width, int height, int orientation)
{
    UpdateScreenSizeAndOrientation(width, height, orientation);
}

void ReportRenderingSize(int width, int height)
{
    SetCurrentScreenSize(width, height);
}
