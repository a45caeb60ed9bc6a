#include "Classes/Ads/VorelAds.h"

#include "Classes/Input/TouchSlots.h"
#include "Classes/PlatformEvents.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/UI/VorelView.h"
#include "Classes/AppState/ApplicationState.h"
#include "Classes/ScreenManager.h"
#include "Platform/Host/HostDevice.h"

#include <cstdio>

namespace
{
const int kAutoresizingFlexibleWidthAndHeight = 18;


const char* PortraitIdentifier()
{
    return IsSystemVersionAtLeast("4.2") ? kADBannerContentSizeIdentifierPortrait : kADBannerContentSizeIdentifier320x50;
}

const char* LandscapeIdentifier()
{
    return IsSystemVersionAtLeast("4.2") ? kADBannerContentSizeIdentifierLandscape : kADBannerContentSizeIdentifier480x32;
}

void UpdateOrientationFromRootController()
{
    if (ApplicationObjects* controller = GetApplicationObjects())
        controller->UpdateOrientationFromController(controller->GetRootViewController());
}
}

VorelADBanner::VorelADBanner(UIView* parent, int layout, int type) : m_BannerLayout(layout)
{
    m_View = ADBannerView::RespondsToInitWithAdType() ? new ADBannerView(type) : new ADBannerView();
    if (UIScreen* screen = UIScreen::MainScreen())
        m_View->SetContentScaleFactor(screen->GetScale());
    m_View->SetBounds(parent->GetBounds());
    m_View->SetAutoresizingMask(kAutoresizingFlexibleWidthAndHeight);
    m_View->delegate = this;
    std::set<std::string> sizes;
    if (IsAutorotationEnabled(1) || IsAutorotationEnabled(2))
        sizes.insert(PortraitIdentifier());
    if (IsAutorotationEnabled(4) || IsAutorotationEnabled(8))
        sizes.insert(LandscapeIdentifier());
    m_View->SetRequiredContentSizeIdentifiers(sizes);
    m_ShowingBanner = false;
    parent->AddSubview(m_View);
    OrientBannerImpl(UIStatusBar::GetOrientation());
    LayoutBannerImpl();
    m_WillRotate = NotificationCenter::Default().AddObserver(
        "kVorelViewWillRotate", [this](const HostNotification& n) { OrientationWillChange(n); });
    m_DidRotate = NotificationCenter::Default().AddObserver(
        "kVorelViewDidRotate", [this](const HostNotification& n) { OrientationDidChange(n); });
    // Touches on the banner are reported in the game view's coordinates.
    SetViewTouchProcessing(m_View, 1);
}

VorelADBanner::~VorelADBanner()
{
    NotificationCenter::Default().RemoveObserver(m_WillRotate);
    NotificationCenter::Default().RemoveObserver(m_DidRotate);
    RemoveViewTouchProcessing(m_View);
    m_View->delegate = nullptr;
    m_View->RemoveFromSuperview();
    delete m_View;
}

bool VorelADBanner::IsMediumRectangle() const
{
    return m_View->RespondsToAdType() && m_View->GetAdType() == kADAdTypeMediumRectangle;
}

float VorelADBanner::LayoutXImpl(const UIView* parent) const
{
    const float W = parent->GetBounds().width;
    const float w = m_View->GetBounds().width;
    const bool medium = IsMediumRectangle();
    if (m_BannerLayout == -1)
        return medium ? m_UserLayoutCenterX : W / 2;
    if (!medium)
        return W / 2;
    switch ((m_BannerLayout >> 2) & 3)
    {
    case 0: return w / 2;
    case 1: return W - w / 2;
    case 2: return W / 2;
    default: return m_UserLayoutCenterX;
    }
}

float VorelADBanner::LayoutYImpl(const UIView* parent) const
{
    const float H = parent->GetBounds().height;
    const float h = m_View->GetBounds().height;
    if (!m_ShowingBanner)
        return H + h;
    if (m_BannerLayout == -1)
        return m_UserLayoutCenterY;
    const int m = IsMediumRectangle() ? 3 : 1;
    switch (m & m_BannerLayout)
    {
    case 0: return h / 2;
    case 1: return H - h / 2;
    case 2: return H / 2;
    default: return m_UserLayoutCenterY;
    }
}

void VorelADBanner::LayoutBannerImpl()
{
    UIView* parent = m_View->GetSuperview();
    if (!parent)
        return;
    // The size first: the centre depends on it.
    const CGSize size = m_View->SizeThatFits(CGSize{parent->GetBounds().width, parent->GetBounds().height});
    CGRect bounds = m_View->GetBounds();
    bounds.width = size.width;
    bounds.height = size.height;
    m_View->SetBounds(bounds);
    m_View->SetCenter(LayoutXImpl(parent), LayoutYImpl(parent));
    parent->LayoutSubviews();
}

void VorelADBanner::OrientBannerImpl(int orientation)
{
    m_View->SetCurrentContentSizeIdentifier(orientation == 1 || orientation == 2 ? PortraitIdentifier() : LandscapeIdentifier());
}

void VorelADBanner::OrientationWillChange(const HostNotification&)
{
    m_View->SetHidden(true);
}

void VorelADBanner::OrientationDidChange(const HostNotification& n)
{
    if (m_ShowingBanner)
        m_View->SetHidden(false);
    const VorelView* view = static_cast<const VorelView*>(n.GetObject());
    if (view)
        OrientBannerImpl(InterfaceToScreenOrientation(view->GetContentOrientation()));
    LayoutBannerImpl();
}

void VorelADBanner::LayoutBanner(int layout)
{
    m_BannerLayout = layout;
    LayoutBannerImpl();
}

void VorelADBanner::PositionForUserLayout(float x, float y)
{
    m_UserLayoutCenterX = x;
    m_UserLayoutCenterY = y;
    LayoutBannerImpl();
}

void VorelADBanner::ShowBanner(bool show)
{
    m_View->SetHidden(false);
    m_ShowingBanner = show;
    LayoutBannerImpl();
}

bool VorelADBanner::BannerViewActionShouldBegin(ADBannerView*, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        SetPlayerPaused(true);
    return true;
}

void VorelADBanner::BannerViewActionDidFinish(ADBannerView*)
{
    UpdateOrientationFromRootController();
    SetPlayerPaused(false);
    NotifyBannerClicked();
}

void VorelADBanner::BannerViewDidLoadAd(ADBannerView*)
{
    NotifyBannerLoaded();
}

void VorelADBanner::BannerViewDidFailToReceiveAd(ADBannerView*, const HostError& error)
{
    printf("ADBannerView error: %s\n", error.GetLocalizedDescription().c_str());
    fflush(stdout);
    m_ShowingBanner = false;
    LayoutBannerImpl();
}

VorelInterstitialAd::VorelInterstitialAd(UIViewController* presentController, bool autoReload)
    : m_PresentController(presentController), m_AutoReload(autoReload)
{
    m_View = new ADInterstitialAd();
    m_View->delegate = this;
}

VorelInterstitialAd::~VorelInterstitialAd()
{
    UnloadAD();
}

void VorelInterstitialAd::Show()
{
    SetPlayerPaused(true);
    if (m_View)
        m_View->PresentFromViewController(m_PresentController);
}

void VorelInterstitialAd::UnloadAD()
{
    if (!m_View)
        return;
    m_View->delegate = nullptr;
    delete m_View;
    m_View = nullptr;
}

void VorelInterstitialAd::ReloadAD()
{
    UnloadAD();
    m_View = new ADInterstitialAd();
    m_View->delegate = this;
}

void VorelInterstitialAd::InterstitialAdDidFail(ADInterstitialAd*, const HostError& error)
{
    printf("ADInterstitialAd error: %s\n", error.GetLocalizedDescription().c_str());
    fflush(stdout);
    ReloadAD();
}

void VorelInterstitialAd::Finished()
{
    UpdateOrientationFromRootController();
    SetPlayerPaused(false);
    if (m_AutoReload)
        ReloadAD();
    else
        UnloadAD();
}

void VorelInterstitialAd::InterstitialAdDidUnload(ADInterstitialAd*)
{
    Finished();
}

void VorelInterstitialAd::InterstitialAdActionDidFinish(ADInterstitialAd*)
{
    Finished();
}

void VorelInterstitialAd::InterstitialAdDidLoad(ADInterstitialAd*)
{
    NotifyInterstitialLoaded();
}

VorelADBanner* CreateAdBanner(int type, int layout)
{
    UIView* parent = GetVorelView();
    return parent ? new VorelADBanner(parent, layout, type) : nullptr;
}

void DestroyAdBanner(VorelADBanner* banner)
{
    delete banner;
}

void ShowAdBanner(VorelADBanner* banner, bool show)
{
    if (banner)
        banner->ShowBanner(show);
}

void MoveAdBanner(VorelADBanner* banner, float, float y)
{
    if (!banner)
        return;
    UIView* parent = banner->GetView()->GetSuperview();
    if (!parent)
        return;
    const float W = parent->GetBounds().width, H = parent->GetBounds().height;
    const float h = banner->GetView()->GetBounds().height;
    // The x fraction is not used: the banner stays centred horizontally.
    banner->PositionForUserLayout(W / 2, h / 2 + y * H);
    banner->LayoutBanner(-1);
    parent->LayoutSubviews();
}

void LayoutAdBanner(VorelADBanner* banner, int layout)
{
    if (banner)
        banner->LayoutBanner(layout);
}

void GetAdBannerPosition(VorelADBanner* banner, float* x, float* y)
{
    *x = *y = 0.0f;
    UIView* parent = banner ? banner->GetView()->GetSuperview() : nullptr;
    if (!parent || parent->GetBounds().width <= 0 || parent->GetBounds().height <= 0)
        return;
    const ADBannerView* v = banner->GetView();
    *x = (v->GetCenterX() - v->GetBounds().width / 2) / parent->GetBounds().width;
    *y = (v->GetCenterY() - v->GetBounds().height / 2) / parent->GetBounds().height;
}

void GetAdBannerSize(VorelADBanner* banner, float* width, float* height)
{
    *width = *height = 0.0f;
    UIView* parent = banner ? banner->GetView()->GetSuperview() : nullptr;
    if (!parent || parent->GetBounds().width <= 0 || parent->GetBounds().height <= 0)
        return;
    *width = banner->GetView()->GetBounds().width / parent->GetBounds().width;
    *height = banner->GetView()->GetBounds().height / parent->GetBounds().height;
}

bool IsAdBannerLoaded(VorelADBanner* banner)
{
    return banner && banner->GetView()->IsBannerLoaded();
}

bool IsAdBannerVisible(VorelADBanner* banner)
{
    return banner && banner->IsAdVisible();
}

bool IsInterstitialAdAvailable()
{
    // The device answers userInterfaceIdiom from system 3.2 on, which 4.3 includes.
    return IsSystemVersionAtLeast("4.3") && HostDevice::Current().GetProfile().idiom == kHostIdiomPad;
}

VorelInterstitialAd* CreateInterstitialAd(bool autoReload)
{
    if (!IsInterstitialAdAvailable())
    {
        printf("ADInterstitialAd is not available.\n");
        fflush(stdout);
        return nullptr;
    }
    return new VorelInterstitialAd(GetRootViewController(), autoReload);
}

void DestroyInterstitialAd(VorelInterstitialAd* ad)
{
    delete ad;
}

void ShowInterstitialAd(VorelInterstitialAd* ad)
{
    if (ad)
        ad->Show();
}

void ReloadInterstitialAd(VorelInterstitialAd* ad)
{
    if (ad)
        ad->ReloadAD();
}

bool IsInterstitialAdLoaded(VorelInterstitialAd* ad)
{
    return ad && ad->GetView() && ad->GetView()->IsLoaded();
}
