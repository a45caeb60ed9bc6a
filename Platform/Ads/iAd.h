#pragma once

// The iAd stand-in: ADBannerView (a view of the standard type, with content sizes 320 x 50 in
// portrait and 480 x 32 in landscape, or a 300 x 250 medium rectangle) and ADInterstitialAd. Ads
// "arrive" and are used when the input script says so:
//   ad banner load | ad banner fail <text> | ad banner tap [leave] | ad banner finish
//   ad interstitial load | ad interstitial fail <text> | ad interstitial finish | ad interstitial unload
// Each event reaches the delegates of every live banner (or interstitial) in creation order.
// Main thread only.

#include "Platform/Host/HostObject.h"
#include "Platform/UIKit/UIKit.h"

#include <set>
#include <string>

extern const char kADBannerContentSizeIdentifierPortrait[];
extern const char kADBannerContentSizeIdentifierLandscape[];
extern const char kADBannerContentSizeIdentifier320x50[];
extern const char kADBannerContentSizeIdentifier480x32[];

enum ADAdType
{
    kADAdTypeBanner = 0,
    kADAdTypeMediumRectangle = 1
};

class ADBannerView;

class ADBannerViewDelegate
{
public:
    virtual ~ADBannerViewDelegate() {}
    virtual bool BannerViewActionShouldBegin(ADBannerView* view, bool willLeaveApplication) = 0;
    virtual void BannerViewActionDidFinish(ADBannerView* view) = 0;
    virtual void BannerViewDidLoadAd(ADBannerView* view) = 0;
    virtual void BannerViewDidFailToReceiveAd(ADBannerView* view, const HostError& error) = 0;
};

class ADBannerView : public UIView
{
public:
    // init (a standard banner) and initWithAdType:.
    ADBannerView();
    explicit ADBannerView(int adType);
    ~ADBannerView() override;

    // Instances answer initWithAdType: and adType from system 6.0 on.
    static bool RespondsToInitWithAdType();
    bool RespondsToAdType() const { return m_TypeKnown; }
    int GetAdType() const { return m_AdType; }

    bool IsBannerLoaded() const { return m_Loaded; }
    // The size the ad needs: the medium rectangle's 300 x 250, else the current content size.
    CGSize SizeThatFits(const CGSize& size) const;
    static CGSize SizeFromBannerContentSizeIdentifier(const std::string& identifier);

    void SetRequiredContentSizeIdentifiers(const std::set<std::string>& identifiers) { m_Required = identifiers; }
    const std::set<std::string>& GetRequiredContentSizeIdentifiers() const { return m_Required; }
    void SetCurrentContentSizeIdentifier(const std::string& identifier) { m_Current = identifier; }
    const std::string& GetCurrentContentSizeIdentifier() const { return m_Current; }

    ADBannerViewDelegate* delegate = nullptr;

    // The input script's events (also for tests).
    void ReceiveAd();
    void FailToReceiveAd(const std::string& description);
    // An action starts when the delegate allows it; true when it did.
    bool Tap(bool leavesApplication);
    void FinishAction();
    bool IsActionRunning() const { return m_ActionRunning; }

private:
    int m_AdType = kADAdTypeBanner;
    bool m_TypeKnown = false;
    bool m_Loaded = false;
    bool m_ActionRunning = false;
    std::set<std::string> m_Required;
    std::string m_Current;
};

class ADInterstitialAd;

class ADInterstitialAdDelegate
{
public:
    virtual ~ADInterstitialAdDelegate() {}
    virtual void InterstitialAdDidFail(ADInterstitialAd* ad, const HostError& error) = 0;
    virtual void InterstitialAdDidUnload(ADInterstitialAd* ad) = 0;
    virtual void InterstitialAdActionDidFinish(ADInterstitialAd* ad) = 0;
    virtual void InterstitialAdDidLoad(ADInterstitialAd* ad) = 0;
};

class ADInterstitialAd
{
public:
    ADInterstitialAd();
    ~ADInterstitialAd();
    ADInterstitialAd(const ADInterstitialAd&) = delete;
    ADInterstitialAd& operator=(const ADInterstitialAd&) = delete;

    bool IsLoaded() const { return m_Loaded; }
    // Presents the ad modally on the controller when one is loaded; false otherwise.
    bool PresentFromViewController(UIViewController* controller);
    UIViewController* GetPresenter() const { return m_Presenter; }

    ADInterstitialAdDelegate* delegate = nullptr;

    void ReceiveAd();
    void FailToReceiveAd(const std::string& description);
    void FinishAction();
    void Unload();

private:
    bool m_Loaded = false;
    UIViewController* m_Presenter = nullptr;
    UIViewController m_Presented;
};

int GetLiveBannerViewCount();
int GetLiveInterstitialAdCount();

// Registers the "ad" event with the input script.
void RegisterAdInputScriptEvents();
