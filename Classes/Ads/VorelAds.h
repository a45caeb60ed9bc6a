#pragma once

// Banner and interstitial ads over the game view: VorelADBanner owns an ADBannerView placed in
// its parent by a layout code and following the view's rotations; VorelInterstitialAd owns an
// ADInterstitialAd presented from the root view controller. The player is paused while the user
// interacts with an ad; ad events reach scripts through the platform event flags. The flat
// operations are what the script bindings call. Main thread only.

#include "Platform/Ads/iAd.h"
#include "Platform/Host/NotificationCenter.h"

class VorelADBanner : public ADBannerViewDelegate
{
public:
    // Layout code -1 is manual (placed by the user centre); otherwise bits 0-1 choose the
    // vertical place (0 top, 1 bottom, 2 centre) and bits 2-3 the horizontal one (0 left,
    // 1 right, 2 centre; the medium rectangle only).
    VorelADBanner(UIView* parent, int layout, int type = kADAdTypeBanner);
    ~VorelADBanner() override;
    VorelADBanner(const VorelADBanner&) = delete;
    VorelADBanner& operator=(const VorelADBanner&) = delete;

    ADBannerView* GetView() const { return m_View; }
    bool IsAdVisible() const { return m_ShowingBanner; }
    int GetLayout() const { return m_BannerLayout; }

    void LayoutBanner(int layout);
    void PositionForUserLayout(float x, float y);
    void ShowBanner(bool show);

    // The layout steps.
    float LayoutXImpl(const UIView* parent) const;
    float LayoutYImpl(const UIView* parent) const;
    void LayoutBannerImpl();
    void OrientBannerImpl(int orientation);

    // ADBannerViewDelegate.
    bool BannerViewActionShouldBegin(ADBannerView* view, bool willLeaveApplication) override;
    void BannerViewActionDidFinish(ADBannerView* view) override;
    void BannerViewDidLoadAd(ADBannerView* view) override;
    void BannerViewDidFailToReceiveAd(ADBannerView* view, const HostError& error) override;

private:
    void OrientationWillChange(const HostNotification& n);
    void OrientationDidChange(const HostNotification& n);
    bool IsMediumRectangle() const;

    ADBannerView* m_View;
    float m_UserLayoutCenterX = 0.0f, m_UserLayoutCenterY = 0.0f;
    int m_BannerLayout;
    bool m_ShowingBanner = false;
    NotificationCenter::ObserverToken m_WillRotate = 0, m_DidRotate = 0;
};

class VorelInterstitialAd : public ADInterstitialAdDelegate
{
public:
    VorelInterstitialAd(UIViewController* presentController, bool autoReload);
    ~VorelInterstitialAd() override;
    VorelInterstitialAd(const VorelInterstitialAd&) = delete;
    VorelInterstitialAd& operator=(const VorelInterstitialAd&) = delete;

    ADInterstitialAd* GetView() const { return m_View; }
    void Show();
    void UnloadAD();
    void ReloadAD();

    void InterstitialAdDidFail(ADInterstitialAd* ad, const HostError& error) override;
    void InterstitialAdDidUnload(ADInterstitialAd* ad) override;
    void InterstitialAdActionDidFinish(ADInterstitialAd* ad) override;
    void InterstitialAdDidLoad(ADInterstitialAd* ad) override;

private:
    void Finished();

    ADInterstitialAd* m_View = nullptr;
    UIViewController* m_PresentController;
    bool m_AutoReload;
};

// The flat operations of the bindings.
VorelADBanner* CreateAdBanner(int type, int layout);
void DestroyAdBanner(VorelADBanner* banner);
void ShowAdBanner(VorelADBanner* banner, bool show);
void MoveAdBanner(VorelADBanner* banner, float x, float y);
void LayoutAdBanner(VorelADBanner* banner, int layout);
// Top-left corner and size as fractions of the parent's width and height.
void GetAdBannerPosition(VorelADBanner* banner, float* x, float* y);
void GetAdBannerSize(VorelADBanner* banner, float* width, float* height);
bool IsAdBannerLoaded(VorelADBanner* banner);
bool IsAdBannerVisible(VorelADBanner* banner);
bool IsInterstitialAdAvailable();
VorelInterstitialAd* CreateInterstitialAd(bool autoReload);
void DestroyInterstitialAd(VorelInterstitialAd* ad);
void ShowInterstitialAd(VorelInterstitialAd* ad);
void ReloadInterstitialAd(VorelInterstitialAd* ad);
bool IsInterstitialAdLoaded(VorelInterstitialAd* ad);
