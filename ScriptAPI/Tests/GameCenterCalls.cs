using System.Runtime.CompilerServices;

namespace VorelTests
{
    // What the GameKit and iAd stand-ins were asked, for the GameCenter and ad binding tests.
    public static class GameCenterCalls
    {
        // "value|category" lines.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ReportedScores();

        // "identifier|percent" lines.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ReportedAchievements();

        // "category|rangeStart|rangeLength|playerScope|timeScope|id,id," lines.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ScoreRequests();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int AuthenticateRequestCount();

        // Waits until the stand-in's requests have completed (30 s at most).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool WaitUntilIdle();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveBannerViews();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveInterstitials();
    }
}
