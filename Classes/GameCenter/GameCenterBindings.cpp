// Script calls of the GameCenter platform, its leaderboards and the banner and interstitial ads:
// strings become UTF-8 and the platform operations do the work; results reach scripts later
// through the receivers called by name. A script leaderboard owns one holder (its
// m_InternalLeaderboard field); ad handles are checked against the ads the create calls made.

#include "Classes/GameCenter/GameCenter.h"

#if VOREL_HAS_SCRIPTING
#include "Classes/Ads/VorelAds.h"
#include "Classes/Vorel/PlatformEntryPoints.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <set>

namespace GameCenterBindingsDetail
{
MonoClassField* LeaderboardField(MonoObject* self)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(self), "m_InternalLeaderboard");
    if (!field)
        RaiseNullException("GcLeaderboard has no m_InternalLeaderboard field");
    return field;
}

GcLeaderboardHolder* GetHolder(MonoObject* self)
{
    GcLeaderboardHolder* holder = nullptr;
    mono_field_get_value(self, LeaderboardField(self), &holder);
    return holder;
}

void SetHolder(MonoObject* self, GcLeaderboardHolder* holder) { mono_field_set_value(self, LeaderboardField(self), &holder); }

void FreeHolder(void* pointer)
{
    GcLeaderboardHolder* holder = static_cast<GcLeaderboardHolder*>(pointer);
    GcLeaderboardRelease(*holder);
    delete holder;
}

// The script leaderboard's holder for a new load: the previous one (and its query and handle) is
// released first.
GcLeaderboardHolder& NewHolder(MonoObject* self)
{
    CheckNotNullOrRaise(self);
    if (GcLeaderboardHolder* previous = GetHolder(self))
    {
        SetHolder(self, nullptr);
        FreeHolder(previous);
    }
    GcLeaderboardHolder* holder = new GcLeaderboardHolder();
    GcLeaderboardReset(*holder);
    SetHolder(self, holder);
    return *holder;
}

// The ads the create calls returned and that are not destroyed yet (main thread).
std::set<void*>& LiveBanners()
{
    static std::set<void*> banners;
    return banners;
}

std::set<void*>& LiveInterstitials()
{
    static std::set<void*> ads;
    return ads;
}

VorelADBanner* Banner(void* handle)
{
    return LiveBanners().count(handle) ? static_cast<VorelADBanner*>(handle) : nullptr;
}

VorelInterstitialAd* Interstitial(void* handle)
{
    return LiveInterstitials().count(handle) ? static_cast<VorelInterstitialAd*>(handle) : nullptr;
}

// The live-ad sets and the platform views belong to the main thread: a destroy from another
// thread (a script object's finalizer) is queued for the main thread's release pass. A handle
// queued twice is destroyed once; the second finds it gone.
void DestroyBannerNow(void* view)
{
    if (VorelADBanner* banner = Banner(view))
    {
        LiveBanners().erase(view);
        DestroyAdBanner(banner);
    }
}

void DestroyInterstitialNow(void* view)
{
    if (VorelInterstitialAd* ad = Interstitial(view))
    {
        LiveInterstitials().erase(view);
        DestroyInterstitialAd(ad);
    }
}

void DestroyOnMainThread(void (*destroy)(void*), void* view)
{
    if (!view)
        return;
    if (Thread::CurrentThreadIsMainThread())
        destroy(view);
    else
        PushDeferredRelease(destroy, view);
}
} // namespace GameCenterBindingsDetail

using namespace GameCenterBindingsDetail;

#define GC_ICALL(name) ICall_VorelEngine_SocialPlatforms_GameCenter_GameCenterPlatform_##name

void GC_ICALL(Internal_Authenticate)() { GameCenterAuthenticate(GetGameCenterSupport()); }
MonoBoolean GC_ICALL(Internal_Authenticated)() { return IsLocalPlayerAuthenticated(GetGameCenterSupport()); }
MonoString* GC_ICALL(Internal_UserName)() { return StdStringToScriptingString(GetLocalPlayerName(GetGameCenterSupport())); }
MonoString* GC_ICALL(Internal_UserID)() { return StdStringToScriptingString(GetLocalPlayerID(GetGameCenterSupport())); }
MonoBoolean GC_ICALL(Internal_Underage)() { return IsLocalPlayerUnderage(GetGameCenterSupport()); }
MonoObject* GC_ICALL(Internal_UserImage)() { return GetLocalPlayerImage(GetGameCenterSupport()); }
void GC_ICALL(Internal_LoadFriends)() { LoadGameCenterFriends(GetGameCenterSupport()); }
void GC_ICALL(Internal_LoadAchievementDescriptions)() { LoadAchievementDescriptions(); }
void GC_ICALL(Internal_LoadAchievements)() { LoadAchievements(); }

void GC_ICALL(Internal_ReportProgress)(MonoString* id, double progress)
{
    ReportAchievementProgress(ICallString(id).c_str(), progress);
}

void GC_ICALL(Internal_ReportScore)(int64_t score, MonoString* category)
{
    ReportScore(score, ICallString(category).c_str());
}

void GC_ICALL(Internal_LoadScores)(MonoString* category) { LoadScores(ICallString(category).c_str()); }
void GC_ICALL(Internal_ShowAchievementsUI)() { ShowAchievementsUI(); }
void GC_ICALL(Internal_ShowLeaderboardUI)() { ShowLeaderboardUI(); }

void GC_ICALL(Internal_ShowSpecificLeaderboardUI)(MonoString* leaderboardID, int32_t timeScope)
{
    ShowSpecificLeaderboardUI(ICallString(leaderboardID).c_str(), timeScope);
}

void GC_ICALL(Internal_LoadUsers)(MonoArray* userIds) { LoadGameCenterUsers(userIds); }
void GC_ICALL(Internal_ResetAllAchievements)() { ResetAllAchievements(); }
void GC_ICALL(Internal_ShowDefaultAchievementBanner)(MonoBoolean value) { SetShowDefaultAchievementBanner(value); }

#undef GC_ICALL
#define LB_ICALL(name) ICall_VorelEngine_SocialPlatforms_GameCenter_GcLeaderboard_##name

void LB_ICALL(Internal_LoadScores)(MonoObject* self, MonoString* category, int32_t from, int32_t count, int32_t playerScope,
                                   int32_t timeScope)
{
    const ICallString name(category);
    GcLeaderboardHolder& holder = NewHolder(self);
    GcLeaderboardCreate(holder);
    GcLeaderboardSetScriptObject(holder, self);
    GcLeaderboardSetQuery(holder, name.c_str(), from, count, playerScope, timeScope);
}

void LB_ICALL(Internal_LoadScoresWithUsers)(MonoObject* self, MonoString* category, int32_t timeScope, MonoArray* userIDs)
{
    const ICallString name(category);
    GcLeaderboardHolder& holder = NewHolder(self);
    GcLeaderboardCreateWithUsers(holder, userIDs);
    GcLeaderboardSetScriptObject(holder, self);
    GcLeaderboardSetQuery(holder, name.c_str(), 1, 10, 0, timeScope);
}

MonoBoolean LB_ICALL(Loading)(MonoObject* self)
{
    GcLeaderboardHolder* holder = GetHolder(CheckNotNullOrRaise(self));
    return holder && GcLeaderboardIsLoading(*holder);
}

// Also the finalizer's call: off the main thread the holder's release is queued for it.
void LB_ICALL(Dispose)(MonoObject* self)
{
    if (!self)
        return;
    GcLeaderboardHolder* holder = GetHolder(self);
    SetHolder(self, nullptr);
    if (!holder)
        return;
    if (Thread::CurrentThreadIsMainThread())
        FreeHolder(holder);
    else
        PushDeferredRelease(&FreeHolder, holder);
}

#undef LB_ICALL

void* ICall_VorelEngine_ADBannerView_Native_CreateBanner(int32_t type, int32_t layout)
{
    VorelADBanner* banner = CreateAdBanner(type, layout);
    if (banner)
        LiveBanners().insert(banner);
    return banner;
}

void ICall_VorelEngine_ADBannerView_Native_ShowBanner(void* view, MonoBoolean show)
{
    if (VorelADBanner* banner = Banner(view))
        ShowAdBanner(banner, show);
}

void ICall_VorelEngine_ADBannerView_INTERNAL_CALL_Native_MoveBanner(void* view, Vector2f* pos)
{
    if (VorelADBanner* banner = Banner(view))
        MoveAdBanner(banner, pos->x, pos->y);
}

void ICall_VorelEngine_ADBannerView_Native_LayoutBanner(void* view, int32_t layout)
{
    if (VorelADBanner* banner = Banner(view))
        LayoutAdBanner(banner, layout);
}

MonoBoolean ICall_VorelEngine_ADBannerView_Native_BannerTypeAvailable(int32_t type) { return IsAdBannerTypeAvailable(type); }

void ICall_VorelEngine_ADBannerView_Native_BannerPosition(void* view, Vector2f* pos)
{
    pos->x = pos->y = 0.0f;
    if (VorelADBanner* banner = Banner(view))
        GetAdBannerPosition(banner, &pos->x, &pos->y);
}

void ICall_VorelEngine_ADBannerView_Native_BannerSize(void* view, Vector2f* pos)
{
    pos->x = pos->y = 0.0f;
    if (VorelADBanner* banner = Banner(view))
        GetAdBannerSize(banner, &pos->x, &pos->y);
}

MonoBoolean ICall_VorelEngine_ADBannerView_Native_BannerAdLoaded(void* view)
{
    VorelADBanner* banner = Banner(view);
    return banner && IsAdBannerLoaded(banner);
}

MonoBoolean ICall_VorelEngine_ADBannerView_Native_BannerAdVisible(void* view)
{
    VorelADBanner* banner = Banner(view);
    return banner && IsAdBannerVisible(banner);
}

void ICall_VorelEngine_ADBannerView_Native_DestroyBanner(void* view) { DestroyOnMainThread(&DestroyBannerNow, view); }

void* ICall_VorelEngine_ADInterstitialAd_Native_CreateInterstitial(MonoBoolean autoReload)
{
    VorelInterstitialAd* ad = CreateInterstitialAd(autoReload);
    if (ad)
        LiveInterstitials().insert(ad);
    return ad;
}

void ICall_VorelEngine_ADInterstitialAd_Native_ShowInterstitial(void* view)
{
    if (VorelInterstitialAd* ad = Interstitial(view))
        ShowInterstitialAd(ad);
}

void ICall_VorelEngine_ADInterstitialAd_Native_ReloadInterstitial(void* view)
{
    if (VorelInterstitialAd* ad = Interstitial(view))
        ReloadInterstitialAd(ad);
}

MonoBoolean ICall_VorelEngine_ADInterstitialAd_Native_InterstitialAdLoaded(void* view)
{
    VorelInterstitialAd* ad = Interstitial(view);
    return ad && IsInterstitialAdLoaded(ad);
}

MonoBoolean ICall_VorelEngine_ADInterstitialAd_Native_InterstitialAvailable() { return IsInterstitialAdAvailable(); }

// A null handle is allowed and does nothing, as does one that is not a live ad.
void ICall_VorelEngine_ADInterstitialAd_Native_DestroyInterstitial(void* view) { DestroyOnMainThread(&DestroyInterstitialNow, view); }
#endif
