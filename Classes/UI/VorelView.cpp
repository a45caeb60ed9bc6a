#include "Classes/UI/VorelView.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/ScreenManager.h"
#include "Classes/AppState/ApplicationState.h"
#include "Classes/Vorel/DisplayManager.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Platform/Host/InfoDictionary.h"
#include "Platform/Host/NotificationCenter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/RenderManager.h"

namespace VorelViewDetail
{
bool gStatusBarStyleBlackSeen = false;
}

using namespace VorelViewDetail;

int InterfaceToScreenOrientationWithMask(int o, int* bit)
{
    static const int bits[5] = {1, 1, 2, 4, 8};
    const int s = o >= 1 && o <= 4 ? o : 1;
    if (bit)
        *bit = bits[s];
    return s;
}

int InterfaceToScreenOrientation(int o)
{
    return InterfaceToScreenOrientationWithMask(o, nullptr);
}

int ScreenToInterfaceOrientation(int s)
{
    return s >= 1 && s <= 4 ? s : 1;
}

// ---- the view ----

VorelView::VorelView() : GLView(UIScreen::MainScreen()->GetBounds())
{
    InitImpl(UIScreen::MainScreen()->GetBounds(), UIScreen::MainScreen()->GetScale());
}

VorelView::VorelView(const CGRect& frame, float scale) : GLView(frame)
{
    InitImpl(frame, scale);
}

void VorelView::InitImpl(const CGRect& frame, float scale)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    SetContentScaleFactor(scale);
    CGSize size;
    size.width = frame.width;
    size.height = frame.height;
    OnUpdateSurfaceSize(size);
}

void VorelView::OnUpdateSurfaceSize(const CGSize& size)
{
    m_SurfaceSize = size;
    const float scale = GetContentScaleFactor();
    UpdateScreenSizeAndOrientation((int)(unsigned)(size.width * scale), (int)(unsigned)(size.height * scale),
                                   m_CurOrientation);
}

void VorelView::LayoutSubviews()
{
    const CGRect b = GetBounds();
    if (b.width != m_SurfaceSize.width || b.height != m_SurfaceSize.height)
        m_RecreateView = true;
    CGSize size;
    size.width = b.width;
    size.height = b.height;
    OnUpdateSurfaceSize(size);
}

void VorelView::WillRotateTo(int screenOrientation)
{
    m_CurOrientation = screenOrientation;
    CallRenderDelegateWithArg(kRenderDelegateOnOrientationChange, &screenOrientation);
    NotificationCenter::Default().Post("kVorelViewWillRotate", this);
}

void VorelView::DidRotate()
{
    if (m_RecreateView)
    {
        RecreateGLESSurface();
        RunPlayerFrame();
    }
    NotificationCenter::Default().Post("kVorelViewDidRotate", this);
}

void VorelView::RecreateGLESSurfaceIfNeeded()
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    if (!main)
        return;
    const VorelRenderingSurface& s = main->GetSurface();
    int requestedW = 0, requestedH = 0, systemW = 0, systemH = 0;
    GetRequestedRenderingSize(&requestedW, &requestedH);
    GetSystemSurfaceSize(&systemW, &systemH);
    const bool unchanged = s.use32bitColor == GetUse32BitDisplayBuffer() && s.use24bitDepth == GetUse24BitDepthBuffer() &&
                           (int)s.targetW == requestedW && (int)s.targetH == requestedH && (int)s.systemW == systemW &&
                           (int)s.systemH == systemH &&
                           (!SurfaceSupportsMSAA() || s.msaaSamples == GetWantedMSAASamples()) && !m_RecreateView;
    if (!unchanged)
        RecreateGLESSurface();
}

void VorelView::RecreateGLESSurface()
{
    if (GetVorelPlatformFlags().glReady)
    {
        DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
        RenderingSurfaceParams p;
        p.msaaSampleCount = GetWantedMSAASamples();
        GetRequestedRenderingSize(&p.renderW, &p.renderH);
        p.use32bitColor = GetUse32BitDisplayBuffer();
        p.use24bitDepth = GetUse24BitDepthBuffer();
        p.useCVTextureCache = false;
        CallRenderDelegateWithArg(kRenderDelegateOnBeforeMainDisplaySurfaceRecreate, &p);
        main->RecreateSurface(p);
        ++m_RecreateCount;
        BindSurfaceAsBackBuffer(main->GetSurface());
        const VorelRenderingSurface& s = main->GetSurface();
        SetCurrentScreenSize((int)s.targetW, (int)s.targetH);
        if (IsGfxDeviceCreated())
        {
            const Rectf window(0.0f, 0.0f, (float)s.targetW, (float)s.targetH);
            GetRenderManager().SetWindowRect(window);
            GetRenderManager().SetWindowPixelRect(RectRoundToInt(window));
        }
        CallRenderDelegate(kRenderDelegateOnAfterMainDisplaySurfaceRecreate);
        if (GetVorelPlatformFlags().started)
        {
            GetVorelPlatformFlags().skipPresent = true;
            RunPlayerFrame();
            FinishGraphicsWork();
            GetVorelPlatformFlags().skipPresent = false;
        }
    }
    m_RecreateView = false;
}

void VorelView::TouchesBegan(const void* touches, const void* allTouches)
{
    if (GetPlatformEngineHooks().ProcessTouchEvent)
        GetPlatformEngineHooks().ProcessTouchEvent(touches, allTouches);
}

void VorelView::TouchesMoved(const void* touches, const void* allTouches)
{
    TouchesBegan(touches, allTouches);
}

void VorelView::TouchesEnded(const void* touches, const void* allTouches)
{
    TouchesBegan(touches, allTouches);
}

void VorelView::TouchesCancelled(const void* touches, const void* allTouches)
{
    TouchesBegan(touches, allTouches);
}

// ---- controllers ----

UIViewControllerClass& GetVorelViewControllerBaseClass()
{
    static UIViewControllerClass cls("VorelViewControllerBase", &GetUIViewControllerBaseClass());
    return cls;
}

UIViewControllerClass& GetVorelDefaultViewControllerClass()
{
    static UIViewControllerClass cls("VorelDefaultViewController", &GetVorelViewControllerBaseClass());
    return cls;
}

void VorelViewControllerBase::WillRotateToInterfaceOrientation(int orientation, double)
{
    if (GetUseOSAutorotation())
        UIViewSetAnimationsEnabled(true);
    if (m_VorelView)
        m_VorelView->WillRotateTo(InterfaceToScreenOrientation(orientation));
}

void VorelViewControllerBase::DidRotateFromInterfaceOrientation(int)
{
    if (GetView())
        GetView()->LayoutSubviews();
    if (m_VorelView)
        m_VorelView->DidRotate();
    UIViewSetAnimationsEnabled(true);
}

bool ShouldAutorotateToInterfaceOrientationImpl(int o)
{
    int bit = 0;
    const int s = InterfaceToScreenOrientationWithMask(o, &bit);
    const int r = GetRequestedOrientation();
    return r == kAutoRotation ? IsAutorotationEnabled(bit) : s == r;
}

unsigned SupportedInterfaceOrientationsImpl()
{
    const int r = GetRequestedOrientation();
    if (r == kAutoRotation)
    {
        unsigned mask = 0;
        if (IsAutorotationEnabled(1))
            mask |= 2;
        if (IsAutorotationEnabled(2))
            mask |= 4;
        if (IsAutorotationEnabled(4))
            mask |= 8;
        if (IsAutorotationEnabled(8))
            mask |= 16;
        return mask;
    }
    if (r >= 1 && r <= 4)
        return 1u << r;
    return 2;
}

bool ShouldAutorotateImpl()
{
    return GetRequestedOrientation() == kAutoRotation;
}

bool PrefersStatusBarHiddenImpl()
{
    bool hidden = true;
    GetMainBundleInfoDictionary().GetBool("UIStatusBarHidden", hidden);
    return hidden;
}

int PreferredStatusBarStyleImpl()
{
    const std::string* style = GetMainBundleInfoDictionary().GetString("UIStatusBarStyle");
    if (style && (*style == "UIStatusBarStyleBlackOpaque" || *style == "UIStatusBarStyleBlackTranslucent"))
        gStatusBarStyleBlackSeen = true;
    return gStatusBarStyleBlackSeen ? 1 : 0;
}

void ResetStatusBarStyleForTests()
{
    gStatusBarStyleBlackSeen = false;
}

void AddLegacyAutorotateMethod(UIViewControllerClass& cls, UIMethod implementation)
{
    if (!IsSystemVersionAtLeast("6.0"))
        cls.AddMethod("shouldAutorotateToInterfaceOrientation:", implementation);
}

void AddAutorotationMethods(UIViewControllerClass& cls, UIMethod shouldAutorotateTo, UIMethod supported,
                            UIMethod shouldAutorotate)
{
    AddLegacyAutorotateMethod(cls, shouldAutorotateTo);
    cls.AddMethod("supportedInterfaceOrientations", supported);
    cls.AddMethod("shouldAutorotate", shouldAutorotate);
}

void AddDefaultAutorotationMethods(UIViewControllerClass& cls)
{
    AddAutorotationMethods(
        cls, [](UIViewController*, int o) { return ShouldAutorotateToInterfaceOrientationImpl(o) ? 1 : 0; },
        [](UIViewController*, int) { return (int)SupportedInterfaceOrientationsImpl(); },
        [](UIViewController*, int) { return ShouldAutorotateImpl() ? 1 : 0; });
}

void AddStatusBarMethods(UIViewControllerClass& cls)
{
    cls.AddMethod("prefersStatusBarHidden", [](UIViewController*, int) { return PrefersStatusBarHiddenImpl() ? 1 : 0; });
    cls.AddMethod("preferredStatusBarStyle", [](UIViewController*, int) { return PreferredStatusBarStyleImpl(); });
}

void AddViewControllerMethods(UIViewControllerClass& cls)
{
    AddDefaultAutorotationMethods(cls);
    AddStatusBarMethods(cls);
}

void AttemptRotationToDeviceOrientation()
{
    UIAttemptRotationToDeviceOrientation();
}
