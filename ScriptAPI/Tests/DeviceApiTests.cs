using System;
using System.Runtime.CompilerServices;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The script-side device classes over the stand-ins: the keyboards' Open forms, the movie
    // forms, the older input and settings classes, the platform handle wrappers, the ads' pixel
    // conversions and life, notification dates and lists.
    [TestFixture]
    public class DeviceApiTests
    {
        // ---- keyboards ----

        // The call, then type, autocorrection, multi-line, secure, alert, placeholder.
        public static readonly object[] OpenForms =
        {
            new object[] {"1", 0, true, false, false, false, ""},
            new object[] {"2", 4, true, false, false, false, ""},
            new object[] {"3", 3, false, false, false, false, ""},
            new object[] {"4", 3, false, true, false, false, ""},
            new object[] {"5", 3, false, true, true, false, ""},
            new object[] {"6", 3, true, false, false, true, ""},
            new object[] {"7", 3, true, false, false, false, "name"},
        };

        static object Open(bool older, string form)
        {
            var k = TouchScreenKeyboardType.URL;
            if (older)
            {
                switch (form)
                {
                    case "1": return iPhoneKeyboard.Open("t");
                    case "2": return iPhoneKeyboard.Open("t", TouchScreenKeyboardType.NumberPad);
                    case "3": return iPhoneKeyboard.Open("t", k, false);
                    case "4": return iPhoneKeyboard.Open("t", k, false, true);
                    case "5": return iPhoneKeyboard.Open("t", k, false, true, true);
                    case "6": return iPhoneKeyboard.Open("t", k, true, false, false, true);
                    default: return iPhoneKeyboard.Open("t", k, true, false, false, false, "name");
                }
            }
            switch (form)
            {
                case "1": return TouchScreenKeyboard.Open("t");
                case "2": return TouchScreenKeyboard.Open("t", TouchScreenKeyboardType.NumberPad);
                case "3": return TouchScreenKeyboard.Open("t", k, false);
                case "4": return TouchScreenKeyboard.Open("t", k, false, true);
                case "5": return TouchScreenKeyboard.Open("t", k, false, true, true);
                case "6": return TouchScreenKeyboard.Open("t", k, true, false, false, true);
                default: return TouchScreenKeyboard.Open("t", k, true, false, false, false, "name");
            }
        }

        [TestCaseSource("OpenForms")]
        public void EachOpenFormShowsItsDefaults(string form, int type, bool autocorrection, bool multiline, bool secure, bool alert,
                                                 string placeholder)
        {
            foreach (bool older in new[] {false, true})
            {
                KeyboardCalls.BeginKeyboard();
                try
                {
                    object first = Open(older, form);
                    KeyboardCalls.Pass();
                    int shownType;
                    bool shownSecure, shownMultiline, shownAutocorrection, shownAlert;
                    string text, shownPlaceholder;
                    string what = (older ? "iPhoneKeyboard" : "TouchScreenKeyboard") + " form " + form;
                    Assert.IsTrue(KeyboardCalls.Shown(out shownType, out shownSecure, out shownMultiline, out text, out shownPlaceholder), what);
                    Assert.IsTrue(KeyboardCalls.ShownTraits(out shownAutocorrection, out shownAlert), what);
                    Assert.AreEqual(new object[] {type, autocorrection, multiline, secure, alert, placeholder, "t"},
                                    new object[] {shownType, shownAutocorrection, shownMultiline, shownSecure, shownAlert, shownPlaceholder, text}, what);
                    Assert.AreNotSame(first, Open(older, form), "each Open answers a new keyboard");
                }
                finally
                {
                    KeyboardCalls.EndKeyboard();
                }
            }
        }

        [Test]
        public void NullTextsShowEmptyAndUnknownTypesPassUnchanged()
        {
            KeyboardCalls.BeginKeyboard();
            try
            {
                TouchScreenKeyboard.Open(null, (TouchScreenKeyboardType)5, true, false, false, false, null);
                KeyboardCalls.Pass();
                int type;
                bool secure, multiline;
                string text, placeholder;
                Assert.IsTrue(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
                Assert.AreEqual("", text);
                Assert.AreEqual("", placeholder);
                Assert.AreEqual(5, type);
            }
            finally
            {
                KeyboardCalls.EndKeyboard();
            }
        }

        // ---- movies ----

        // The background crosses as bytes.
        static readonly Color kGrey = new Color(128 / 255f, 128 / 255f, 128 / 255f, 1);

        // The played movie's (control style, scaling mode, cancel on touch, background); null when
        // nothing plays.
        static object[] Played(Func<bool> play)
        {
            DeviceCalls.BeginMovies();
            try
            {
                Assert.IsTrue(play());
                string url;
                int style, scaling;
                bool cancel;
                Color background;
                if (!DeviceCalls.PlayingMovie(out url, out style, out scaling, out cancel, out background))
                    return null;
                return new object[] {style, scaling, cancel, background};
            }
            finally
            {
                DeviceCalls.EndMovies();
            }
        }

        [Test]
        public void ShorterMovieFormsFillTheirDefaults()
        {
            // Control mode 0 is the player's full-control style 2.
            var black = new object[] {2, 1, false, new Color(0, 0, 0, 1)};
            Assert.AreEqual(black, Played(() => Handheld.PlayFullScreenMovie("intro.vraw")));
            Assert.AreEqual(new object[] {2, 1, false, kGrey}, Played(() => Handheld.PlayFullScreenMovie("intro.vraw", kGrey)));
            Assert.AreEqual(new object[] {0, 1, true, kGrey},
                            Played(() => Handheld.PlayFullScreenMovie("intro.vraw", kGrey, FullScreenMovieControlMode.CancelOnInput)));
            Assert.AreEqual(new object[] {2, 1, false, kGrey}, Played(() => iPhoneUtils.PlayMovie("intro.vraw", kGrey)));
            Assert.AreEqual(new object[] {0, 1, true, kGrey}, Played(() => iPhoneUtils.PlayMovie("intro.vraw", kGrey, 2)));
            Assert.AreEqual(new object[] {1, 3, false, kGrey},
                            Played(() => iPhoneUtils.PlayMovie("intro.vraw", kGrey, iPhoneMovieControlMode.Minimal, iPhoneMovieScalingMode.Fill)));
            Assert.AreEqual(new object[] {2, 1, false, kGrey}, Played(() => iPhoneUtils.PlayMovieURL("intro.vraw", kGrey)));
            Assert.AreEqual(new object[] {0, 1, true, kGrey}, Played(() => iPhoneUtils.PlayMovieURL("intro.vraw", kGrey, 2)));
            Assert.AreEqual(new object[] {1, 3, false, kGrey},
                            Played(() => iPhoneUtils.PlayMovieURL("intro.vraw", kGrey, iPhoneMovieControlMode.Minimal, iPhoneMovieScalingMode.Fill)));
            // Hostile paths: the stand-in's answer, no managed exception.
            Played(() => Handheld.PlayFullScreenMovie(null));
            Played(() => Handheld.PlayFullScreenMovie(new string('m', 10000)));
        }

        // ---- the older input and settings classes ----

        [Test]
        public void OlderTouchesAndAccelerationEventsAreTheNativeRecords()
        {
            InputCalls.BeginInputFrames();
            try
            {
                InputCalls.Frame("");
                Assert.AreEqual(0, iPhoneInput.touches.Length);
                InputCalls.Frame("touch began 1 10 20\ntouch began 2 100 200 tap 2\n");
                InputCalls.Frame("touch moved 1 12 25\n");
                iPhoneTouch[] touches = iPhoneInput.touches;
                Assert.AreEqual(2, touches.Length);
                for (int i = 0; i < touches.Length; i++)
                {
                    Touch slot = InputCalls.SlotRecord(touches[i].fingerId);
                    Assert.AreEqual(i, touches[i].fingerId);
                    Assert.AreEqual(slot.position, touches[i].position);
                    Assert.AreEqual(slot.positionDelta, touches[i].deltaPosition);
                    Assert.AreEqual(touches[i].deltaPosition, touches[i].positionDelta);
                    Assert.AreEqual(slot.timeDelta, touches[i].deltaTime);
                    Assert.AreEqual(touches[i].deltaTime, touches[i].timeDelta);
                    Assert.AreEqual(slot.tapCount, touches[i].tapCount);
                    Assert.AreEqual(slot.phase, (int)touches[i].phase);
                }
                Assert.AreEqual(iPhoneTouchPhase.Moved, touches[0].phase);
                Assert.AreNotEqual(Vector2.zero, touches[0].deltaPosition);
                Assert.AreEqual(2, touches[1].tapCount);

                InputCalls.Frame("");
                InputCalls.QueueAcceleration(0.1f, 0.2f, 0.3f, 10.0);
                InputCalls.QueueAcceleration(0.4f, 0.5f, 0.6f, 10.25);
                iPhoneAccelerationEvent[] events = iPhoneInput.accelerationEvents;
                Assert.AreEqual(2, events.Length);
                Assert.AreEqual(new Vector3(0.1f, 0.2f, 0.3f), events[0].acceleration);
                Assert.AreEqual(new Vector3(0.4f, 0.5f, 0.6f), events[1].acceleration);
                Assert.AreEqual(0.25f, events[1].deltaTime, 1e-6f);
                Assert.AreEqual(events[1].deltaTime, events[1].timeDelta);
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }

        [Test]
        public void LocationUpdatesDefaultToTenMetres()
        {
            InputCalls.BeginInputFrames();
            try
            {
                iPhoneSettings.StartLocationServiceUpdates();
                Assert.AreEqual(new[] {10.0f, 10.0f}, new[] {InputCalls.LocationSetting(0), InputCalls.LocationSetting(1)});
                iPhoneSettings.StopLocationServiceUpdates();
                iPhoneSettings.StartLocationServiceUpdates(5);
                Assert.AreEqual(new[] {5.0f, 10.0f}, new[] {InputCalls.LocationSetting(0), InputCalls.LocationSetting(1)});
                iPhoneSettings.StopLocationServiceUpdates();
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }

        // ---- platform handles ----

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void LeaveWrappers(IntPtr error, IntPtr notification)
        {
            iPhone.NSError.CreateNSError(error);
            iPhone.NSNotification.CreateNSNotification(notification);
        }

        [Test]
        public void HandleWrappersReadThePlatformObjectsAndHoldOneReference()
        {
            Assert.IsNull(iPhone.NSError.CreateNSError(IntPtr.Zero));
            Assert.IsNull(iPhone.NSNotification.CreateNSNotification(IntPtr.Zero));
            IntPtr error = DeviceCalls.NewPlatformError(42, "described é", "the reason");
            IntPtr notification = DeviceCalls.NewPlatformNotification("VorelTestNotification");
            try
            {
                iPhone.NSError wrapped = iPhone.NSError.CreateNSError(error);
                Assert.AreEqual(2, DeviceCalls.RetainCount(error), "the wrapper retains");
                Assert.AreEqual(42, wrapped.code);
                Assert.AreEqual("the reason", wrapped.reason);
                StringAssert.StartsWith("described", wrapped.description);
                Assert.AreEqual("VorelTestNotification", iPhone.NSNotification.CreateNSNotification(notification).name);
                wrapped = null;

                LeaveWrappers(error, notification);
                for (int round = 0; round < 5 && (DeviceCalls.RetainCount(error) != 1 || DeviceCalls.RetainCount(notification) != 1); round++)
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
                Assert.AreEqual(1, DeviceCalls.RetainCount(error), "each collected wrapper released once");
                Assert.AreEqual(1, DeviceCalls.RetainCount(notification));
            }
            finally
            {
                DeviceCalls.ReleasePlatformObject(error);
                DeviceCalls.ReleasePlatformObject(notification);
            }
        }

        // ---- ads ----

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void LeaveBanner()
        {
            new ADBannerView(ADBannerView.Type.Banner, ADBannerView.Layout.Top);
        }

        [Test]
        public void BannersReadInPixelsAndAreReleasedOnTheMainThread()
        {
            // The game view the banners sit in (320 x 480 points, its pixels the screen's).
            InputCalls.BeginInputFrames();
            try
            {
                float W = Screen.width, H = Screen.height;
                Assert.AreEqual(new Vector2(W / 2, H), ADBannerView.OSToScreenCoords(new Vector2(0.5f, 1.0f)));
                Assert.AreEqual((float)(0.3f * (double)W), ADBannerView.OSToScreenCoords(new Vector2(0.3f, 0)).x, "the product in double precision");
                Assert.IsTrue(ADBannerView.IsAvailable(ADBannerView.Type.Banner));
                var banner = new ADBannerView(ADBannerView.Type.Banner, ADBannerView.Layout.Bottom);
                Assert.AreEqual(ADBannerView.Layout.Bottom, banner.layout, "the constructor's layout reads back");
                float height = (float)((50.0f / 480.0f) * (double)H);
                Assert.AreEqual(W, banner.size.x, 1e-3f);
                Assert.AreEqual(height, banner.size.y, 1e-3f);
                Assert.IsFalse(banner.visible);
                banner.visible = true;
                Assert.IsTrue(banner.visible);
                Assert.AreEqual(0, banner.position.x, 1e-3f);
                Assert.AreEqual(H - height, banner.position.y, 1e-3f, "at the bottom");
                banner.position = new Vector2(W / 2, H / 4);
                Assert.AreEqual(ADBannerView.Layout.Bottom, banner.layout, "the field keeps its value");
                Assert.AreEqual(H / 4, banner.position.y, 1e-3f, "a quarter down the screen, back in pixels");
                banner.layout = ADBannerView.Layout.Top;
                Assert.AreEqual(0, banner.position.y, 1e-3f);
                Assert.AreEqual(ADBannerView.Layout.Top, banner.layout);
                Assert.IsFalse(banner.loaded);
                banner.position = new Vector2(float.NaN, float.PositiveInfinity);
                GC.KeepAlive(banner);

                LifecycleCalls.DrainDeferredReleases();
                int live = GameCenterCalls.LiveBannerViews();
                LeaveBanner();
                Assert.AreEqual(live + 1, GameCenterCalls.LiveBannerViews());
                for (int round = 0; round < 5 && GameCenterCalls.LiveBannerViews() > live; round++)
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                    Assert.AreEqual(live + 1, GameCenterCalls.LiveBannerViews(), "the finaliser only queues the destroy");
                    LifecycleCalls.DrainDeferredReleases();
                }
                Assert.AreEqual(live, GameCenterCalls.LiveBannerViews(), "released by the main thread's pass");
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }

        [Test]
        public void InterstitialsReachTheStandIn()
        {
            int fired = 0;
            ADInterstitialAd.InterstitialWasLoadedDelegate count = () => fired++;
            typeof(ADInterstitialAd).GetMethod("FireInterstitialWasLoaded", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                .Invoke(null, null);
            Assert.AreEqual(0, fired, "no subscriber: nothing");
            ADInterstitialAd.onInterstitialWasLoaded += count;
            typeof(ADInterstitialAd).GetMethod("FireInterstitialWasLoaded", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                .Invoke(null, null);
            ADInterstitialAd.onInterstitialWasLoaded -= count;
            Assert.AreEqual(1, fired);

            GameCenterCalls.StartStdoutCapture();
            var ad = new ADInterstitialAd();
            var reloading = new ADInterstitialAd(true);
            string printed = GameCenterCalls.StopStdoutCapture();
            if (!ADInterstitialAd.isAvailable)
            {
                StringAssert.Contains("ADInterstitialAd is not available.", printed);
                Assert.IsFalse(ad.loaded);
                ad.Show();
                ad.ReloadAd();
                Assert.IsFalse(reloading.loaded);
            }
            else
            {
                Assert.AreEqual(2, GameCenterCalls.LiveInterstitials());
                Assert.IsFalse(ad.loaded);
            }
            GC.KeepAlive(ad);
            GC.KeepAlive(reloading);
        }

        // ---- notifications ----

        [Test]
        public void FireDatesAreUniversalTimeAndKeepUnderATimeZone()
        {
            string before = Environment.GetEnvironmentVariable("TZ");
            Environment.SetEnvironmentVariable("TZ", "Asia/Kolkata");
            TimeZoneInfo.ClearCachedData();
            try
            {
                Assert.AreEqual(TimeSpan.FromMinutes(330), TimeZoneInfo.Local.GetUtcOffset(new DateTime(2020, 1, 1)), "the test's zone");
                var n = new LocalNotification();
                n.fireDate = new DateTime(2001, 1, 1, 0, 0, 0, DateTimeKind.Utc);
                Assert.AreEqual(0.0, n.GetFireDate());
                var local = new DateTime(2020, 6, 1, 12, 0, 0, DateTimeKind.Local);
                n.fireDate = local;
                DateTime read = n.fireDate;
                Assert.AreEqual(DateTimeKind.Utc, read.Kind);
                Assert.AreEqual(new DateTime(2020, 6, 1, 6, 30, 0, DateTimeKind.Utc), read);
                for (int i = 0; i < 3; i++)
                    n.fireDate = n.fireDate;
                Assert.AreEqual(read, n.fireDate, "reading and setting again changes nothing");
            }
            finally
            {
                Environment.SetEnvironmentVariable("TZ", before);
                TimeZoneInfo.ClearCachedData();
            }
        }

        [Test]
        public void ReceivedNotificationListsInOrder()
        {
            NotificationCalls.InitTables();
            NotificationServices.ClearLocalNotifications();
            NotificationServices.ClearRemoteNotifications();
            Assert.AreEqual(0, NotificationServices.localNotifications.Length);
            Assert.AreEqual(0, NotificationServices.remoteNotifications.Length);
            foreach (string body in new[] {"first", "second"})
            {
                var n = new LocalNotification();
                n.alertBody = body;
                NotificationCalls.DeliverLocal(n);
                NotificationCalls.DeliverRemote(body, 1, "s.caf", "v");
            }
            LocalNotification[] local = NotificationServices.localNotifications;
            RemoteNotification[] remote = NotificationServices.remoteNotifications;
            Assert.AreEqual(new[] {"first", "second"}, new[] {local[0].alertBody, local[1].alertBody});
            Assert.AreEqual(new[] {"first", "second"}, new[] {remote[0].alertBody, remote[1].alertBody});
            NotificationServices.ClearLocalNotifications();
            NotificationServices.ClearRemoteNotifications();
        }
    }
}
