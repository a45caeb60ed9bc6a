using System;
using NUnit.Framework;
using VorelEngine;
using VorelEngine.SocialPlatforms.GameCenter;

namespace VorelTests
{
    // The GameCenter, leaderboard and ad calls reach the GameKit and iAd stand-ins with their
    // arguments converted; handles that no create call gave are refused.
    [TestFixture]
    public class GameCenterAdTests
    {
        static string LastLine(string lines)
        {
            string[] all = lines.TrimEnd('\n').Split('\n');
            return all[all.Length - 1];
        }

        [Test]
        public void ScoresAndProgressReachTheServiceConverted()
        {
            GameCenterPlatform.Internal_ReportScore(1234567890123L, "board.é");
            GameCenterPlatform.Internal_ReportProgress("ach.one", 42.5);
            Assert.IsTrue(GameCenterCalls.WaitUntilIdle());
            StringAssert.Contains("1234567890123|board.é\n", GameCenterCalls.ReportedScores());
            StringAssert.Contains("ach.one|42.5\n", GameCenterCalls.ReportedAchievements());
        }

        [Test]
        public void LeaderboardLoadsStoreTheirQueryAndASecondLoadReplacesTheHolder()
        {
            var board = new GcLeaderboard(null);
            Assert.IsFalse(board.Loading());
            board.Internal_LoadScores("cat.a", 5, 20, 1, 0);
            Assert.AreNotEqual(IntPtr.Zero, board.m_InternalLeaderboard);
            Assert.IsTrue(GameCenterCalls.WaitUntilIdle());
            Assert.AreEqual("cat.a|5|20|1|0|", LastLine(GameCenterCalls.ScoreRequests()));
            board.Internal_LoadScoresWithUsers("cat.b", 1, new[] { "p1", "p2" });
            Assert.IsTrue(GameCenterCalls.WaitUntilIdle());
            Assert.AreEqual("cat.b|1|10|0|1|p1,p2,", LastLine(GameCenterCalls.ScoreRequests()));
            Assert.IsFalse(board.Loading());
            board.Dispose();
            Assert.AreEqual(IntPtr.Zero, board.m_InternalLeaderboard);
            board.Dispose();
            Assert.IsFalse(board.Loading());
        }

        [Test]
        public void DroppedLeaderboardsAreReleasedOnTheMainThread()
        {
            LifecycleCalls.DrainDeferredReleases();
            DropLeaderboards(50);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.IsTrue(GameCenterCalls.WaitUntilIdle());
            Assert.GreaterOrEqual(LifecycleCalls.DrainDeferredReleases(), 45);
            Assert.AreEqual(0, LifecycleCalls.DrainDeferredReleases());
        }

        static void DropLeaderboards(int count)
        {
            for (int i = 0; i < count; ++i)
                new GcLeaderboard(null).Internal_LoadScores("dropped", 1, 1, 0, 0);
        }

        [Test]
        public void BannerTypesFollowTheSystemVersion()
        {
            var cases = new[] {
                new { version = "5.1", type = 0, available = true }, new { version = "5.1", type = 1, available = false },
                new { version = "6.0", type = 1, available = true }, new { version = "7.1", type = 0, available = true },
                new { version = "7.1", type = 2, available = false },
            };
            try
            {
                foreach (var c in cases)
                {
                    WebCamCalls.SetSystemVersion(c.version);
                    Assert.AreEqual(c.available, ADBannerView.Native_BannerTypeAvailable(c.type), c.version + " type " + c.type);
                }
            }
            finally
            {
                WebCamCalls.SetSystemVersion("7.1");
            }
        }

        [Test]
        public void HandlesNoCreateCallGaveDoNothingAndAnswerDefaults()
        {
            IntPtr bogus = new IntPtr(0x12345678);
            Assert.IsFalse(ADBannerView.Native_BannerAdLoaded(bogus));
            Assert.IsFalse(ADBannerView.Native_BannerAdVisible(bogus));
            Vector2 position;
            ADBannerView.Native_BannerPosition(bogus, out position);
            Assert.AreEqual(0f, position.x);
            ADBannerView.Native_ShowBanner(bogus, true);
            ADBannerView.Native_MoveBanner(bogus, new Vector2(0.5f, 0.5f));
            ADBannerView.Native_DestroyBanner(bogus);
            Assert.IsFalse(ADInterstitialAd.Native_InterstitialAdLoaded(bogus));
            ADInterstitialAd.Native_ShowInterstitial(bogus);
            ADInterstitialAd.Native_DestroyInterstitial(bogus);
            ADInterstitialAd.Native_DestroyInterstitial(IntPtr.Zero);

            IntPtr banner = ADBannerView.Native_CreateBanner(0, 0);
            if (banner != IntPtr.Zero)
            {
                int live = GameCenterCalls.LiveBannerViews();
                ADBannerView.Native_DestroyBanner(banner);
                Assert.AreEqual(live - 1, GameCenterCalls.LiveBannerViews());
                ADBannerView.Native_DestroyBanner(banner);
                Assert.AreEqual(live - 1, GameCenterCalls.LiveBannerViews());
                Assert.IsFalse(ADBannerView.Native_BannerAdVisible(banner));
            }
        }

        [Test]
        public void BannerPositionAndSizeAreFractionsOfTheParentView()
        {
            // A 320 x 480 game view for the banners to sit in.
            InputCalls.BeginInputFrames();
            try
            {
                var cases = new[] {
                    new { type = 0, width = 1.0f, height = 50.0f / 480.0f },
                    new { type = 1, width = 300.0f / 320.0f, height = 250.0f / 480.0f },
                };
                foreach (var c in cases)
                {
                    IntPtr banner = ADBannerView.Native_CreateBanner(c.type, 0);
                    Assert.AreNotEqual(IntPtr.Zero, banner, "type " + c.type);
                    try
                    {
                        Vector2 size, position;
                        ADBannerView.Native_BannerSize(banner, out size);
                        Assert.AreEqual(c.width, size.x, 1e-6f, "type " + c.type);
                        Assert.AreEqual(c.height, size.y, 1e-6f, "type " + c.type);
                        ADBannerView.Native_ShowBanner(banner, true);
                        ADBannerView.Native_MoveBanner(banner, new Vector2(0.8f, 0.25f));
                        ADBannerView.Native_BannerPosition(banner, out position);
                        // The x fraction is not used: the banner stays centred.
                        Assert.AreEqual((1.0f - c.width) / 2, position.x, 1e-6f, "type " + c.type);
                        Assert.AreEqual(0.25f, position.y, 1e-6f, "type " + c.type);
                    }
                    finally
                    {
                        ADBannerView.Native_DestroyBanner(banner);
                    }
                    Vector2 gone;
                    ADBannerView.Native_BannerSize(banner, out gone);
                    Assert.AreEqual(Vector2.zero, gone, "a destroyed banner answers nothing");
                }
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }

        [Test]
        public void InterstitialsOnADeviceWithoutThemGiveANullHandle()
        {
            if (ADInterstitialAd.Native_InterstitialAvailable())
                Assert.Ignore("the device profile supports interstitials");
            GameCenterCalls.StartStdoutCapture();
            IntPtr ad = ADInterstitialAd.Native_CreateInterstitial(true);
            StringAssert.Contains("ADInterstitialAd is not available.", GameCenterCalls.StopStdoutCapture());
            Assert.AreEqual(IntPtr.Zero, ad);
            Assert.AreEqual(0, GameCenterCalls.LiveInterstitials());
        }
    }
}
