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

        // Holds the stand-in's workers before their next handler until released, so requests stay open.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void HoldWorkers(bool hold);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveBannerViews();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveInterstitials();
    
        // The GameKit service's state from a JSON profile; the error, "" when taken.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string SetProfile(string json);

        // "", "achievements" or "leaderboard|category or -|time scope".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string PresentedController();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DismissPresented();

        // 1 or 0: whether the last reported achievement shows the banner; -1 when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LastAchievementBanner();

        // The process's standard output from the start on, answered by the stop.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartStdoutCapture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StopStdoutCapture();

        // Results queued for the receivers and not yet delivered by a frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueuedResults();
    }
}
