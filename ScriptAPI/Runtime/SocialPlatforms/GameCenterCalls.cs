using System;
using System.Runtime.CompilerServices;

namespace VorelEngine.SocialPlatforms.GameCenter
{
    // The calls into the native GameCenter layer; their results come back through the receivers.
    public partial class GameCenterPlatform
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Authenticate();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Internal_Authenticated();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string Internal_UserName();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string Internal_UserID();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Internal_Underage();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Texture2D Internal_UserImage();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_LoadFriends();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_LoadAchievementDescriptions();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_LoadAchievements();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ReportProgress(string id, double progress);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ReportScore(long score, string category);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_LoadScores(string category);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ShowAchievementsUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ShowLeaderboardUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ShowSpecificLeaderboardUI(string leaderboardID, int timeScope);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_LoadUsers(string[] userIds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ResetAllAchievements();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ShowDefaultAchievementBanner(bool value);
    }

    // The leaderboard's native holder lives from a load to Dispose or the finalizer.
    public partial class GcLeaderboard
    {
        ~GcLeaderboard()
        {
            Dispose();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScores(string category, int from, int count, int playerScope, int timeScope);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_LoadScoresWithUsers(string category, int timeScope, string[] userIDs);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool Loading();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Dispose();
    }
}

namespace VorelEngine
{
    // The banner calls: handles are the platform's banner addresses; a handle no create call gave,
    // or one already destroyed, does nothing and answers defaults.
    public sealed partial class ADBannerView
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IntPtr Native_CreateBanner(int type, int layout);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_ShowBanner(IntPtr view, bool show);

        internal static void Native_MoveBanner(IntPtr view, Vector2 pos)
        {
            INTERNAL_CALL_Native_MoveBanner(view, ref pos);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Native_MoveBanner(IntPtr view, ref Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_LayoutBanner(IntPtr view, int layout);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Native_BannerTypeAvailable(int type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_BannerPosition(IntPtr view, out Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_BannerSize(IntPtr view, out Vector2 pos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Native_BannerAdLoaded(IntPtr view);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Native_BannerAdVisible(IntPtr view);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_DestroyBanner(IntPtr view);
    }

    public sealed partial class ADInterstitialAd
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern IntPtr Native_CreateInterstitial(bool autoReload);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_ShowInterstitial(IntPtr view);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_ReloadInterstitial(IntPtr view);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Native_InterstitialAdLoaded(IntPtr view);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Native_InterstitialAvailable();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Native_DestroyInterstitial(IntPtr view);
    }
}
