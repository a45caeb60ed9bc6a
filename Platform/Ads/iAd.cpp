#include "Platform/Ads/iAd.h"

#include "Platform/Host/HostDevice.h"
#include "Platform/Host/InputScript.h"

#include <algorithm>
#include <vector>

const char kADBannerContentSizeIdentifierPortrait[] = "ADBannerContentSizeIdentifierPortrait";
const char kADBannerContentSizeIdentifierLandscape[] = "ADBannerContentSizeIdentifierLandscape";
const char kADBannerContentSizeIdentifier320x50[] = "ADBannerContentSizeIdentifier320x50";
const char kADBannerContentSizeIdentifier480x32[] = "ADBannerContentSizeIdentifier480x32";

namespace
{
std::vector<ADBannerView*> gBanners;
std::vector<ADInterstitialAd*> gInterstitials;

const int kADErrorServerFailure = 3;

template<class T>
void Forget(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

std::string Rest(const std::vector<std::string>& arguments, size_t from)
{
    std::string text;
    for (size_t i = from; i < arguments.size(); ++i)
        text += (i > from ? " " : "") + arguments[i];
    return text;
}

bool AdArguments(const std::vector<std::string>& a, std::string& reason)
{
    reason = "expected \"banner\" or \"interstitial\" and load, fail <text>, tap [leave] (banner), finish or unload (interstitial)";
    if (a.size() < 2 || (a[0] != "banner" && a[0] != "interstitial"))
        return false;
    const bool banner = a[0] == "banner";
    if (a[1] == "load" || a[1] == "finish")
        return a.size() == 2;
    if (a[1] == "fail")
        return a.size() >= 3;
    if (banner && a[1] == "tap")
        return a.size() == 2 || (a.size() == 3 && a[2] == "leave");
    if (!banner && a[1] == "unload")
        return a.size() == 2;
    return false;
}

void HandleAd(const InputScriptEvent& e)
{
    const std::string& what = e.arguments[1];
    if (e.arguments[0] == "banner")
    {
        const std::vector<ADBannerView*> banners = gBanners;
        for (ADBannerView* b : banners)
        {
            if (std::find(gBanners.begin(), gBanners.end(), b) == gBanners.end())
                continue; // released by an earlier delegate call of this event
            if (what == "load")
                b->ReceiveAd();
            else if (what == "fail")
                b->FailToReceiveAd(Rest(e.arguments, 2));
            else if (what == "tap")
                b->Tap(e.arguments.size() == 3);
            else if (what == "finish")
                b->FinishAction();
        }
        return;
    }
    const std::vector<ADInterstitialAd*> ads = gInterstitials;
    for (ADInterstitialAd* ad : ads)
    {
        if (std::find(gInterstitials.begin(), gInterstitials.end(), ad) == gInterstitials.end())
            continue;
        if (what == "load")
            ad->ReceiveAd();
        else if (what == "fail")
            ad->FailToReceiveAd(Rest(e.arguments, 2));
        else if (what == "finish")
            ad->FinishAction();
        else if (what == "unload")
            ad->Unload();
    }
}
}

ADBannerView::ADBannerView() : UIView(CGRect())
{
    m_Current = RespondsToInitWithAdType() ? kADBannerContentSizeIdentifierPortrait : kADBannerContentSizeIdentifier320x50;
    m_TypeKnown = RespondsToInitWithAdType();
    gBanners.push_back(this);
}

ADBannerView::ADBannerView(int adType) : ADBannerView()
{
    m_AdType = adType == kADAdTypeMediumRectangle ? kADAdTypeMediumRectangle : kADAdTypeBanner;
    m_TypeKnown = true;
}

ADBannerView::~ADBannerView()
{
    Forget(gBanners, this);
}

bool ADBannerView::RespondsToInitWithAdType()
{
    return CompareNumericStrings(HostDevice::Current().GetProfile().systemVersion.c_str(), "6.0") >= 0;
}

CGSize ADBannerView::SizeThatFits(const CGSize&) const
{
    if (m_AdType == kADAdTypeMediumRectangle)
        return CGSize{300.0f, 250.0f};
    return SizeFromBannerContentSizeIdentifier(m_Current);
}

CGSize ADBannerView::SizeFromBannerContentSizeIdentifier(const std::string& identifier)
{
    if (identifier == kADBannerContentSizeIdentifierLandscape || identifier == kADBannerContentSizeIdentifier480x32)
        return CGSize{480.0f, 32.0f};
    return CGSize{320.0f, 50.0f};
}

void ADBannerView::ReceiveAd()
{
    m_Loaded = true;
    if (delegate)
        delegate->BannerViewDidLoadAd(this);
}

void ADBannerView::FailToReceiveAd(const std::string& description)
{
    m_Loaded = false;
    HostError* error = new HostError(kADErrorServerFailure, description, "");
    if (delegate)
        delegate->BannerViewDidFailToReceiveAd(this, *error);
    error->Release();
}

bool ADBannerView::Tap(bool leavesApplication)
{
    if (!m_Loaded || m_ActionRunning)
        return false;
    if (delegate && !delegate->BannerViewActionShouldBegin(this, leavesApplication))
        return false;
    m_ActionRunning = true;
    return true;
}

void ADBannerView::FinishAction()
{
    if (!m_ActionRunning)
        return;
    m_ActionRunning = false;
    if (delegate)
        delegate->BannerViewActionDidFinish(this);
}

ADInterstitialAd::ADInterstitialAd()
{
    gInterstitials.push_back(this);
}

ADInterstitialAd::~ADInterstitialAd()
{
    if (m_Presenter && m_Presenter->GetPresentedViewController() == &m_Presented)
        m_Presenter->DismissViewController();
    Forget(gInterstitials, this);
}

bool ADInterstitialAd::PresentFromViewController(UIViewController* controller)
{
    if (!m_Loaded || !controller)
        return false;
    m_Presenter = controller;
    controller->PresentViewController(&m_Presented);
    return true;
}

void ADInterstitialAd::ReceiveAd()
{
    m_Loaded = true;
    if (delegate)
        delegate->InterstitialAdDidLoad(this);
}

void ADInterstitialAd::FailToReceiveAd(const std::string& description)
{
    m_Loaded = false;
    HostError* error = new HostError(kADErrorServerFailure, description, "");
    if (delegate)
        delegate->InterstitialAdDidFail(this, *error);
    error->Release();
}

void ADInterstitialAd::FinishAction()
{
    if (!m_Presenter)
        return;
    if (m_Presenter->GetPresentedViewController() == &m_Presented)
        m_Presenter->DismissViewController();
    m_Presenter = nullptr;
    m_Loaded = false;
    if (delegate)
        delegate->InterstitialAdActionDidFinish(this);
}

void ADInterstitialAd::Unload()
{
    if (m_Presenter && m_Presenter->GetPresentedViewController() == &m_Presented)
        m_Presenter->DismissViewController();
    m_Presenter = nullptr;
    m_Loaded = false;
    if (delegate)
        delegate->InterstitialAdDidUnload(this);
}

int GetLiveBannerViewCount()
{
    return int(gBanners.size());
}

int GetLiveInterstitialAdCount()
{
    return int(gInterstitials.size());
}

void RegisterAdInputScriptEvents()
{
    RegisterInputScriptEvent("ad", &AdArguments, &HandleAd);
}
