using System;
using System.IO;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Handheld, iPhoneUtils, iPhone, iPhoneInput and iPhoneSettings over the platform's movie,
    // indicator, device-information, screen and location stand-ins.
    [TestFixture]
    public class DeviceTests
    {
        static readonly Color kGrey = new Color(0.2f, 0.4f, 0.6f, 1.0f);

        // Plays one movie on a fresh bundle; the player's URL or null when no movie plays.
        static string PlayOnce(Func<bool> play, out int style, out int scaling, out bool cancel, out Color background)
        {
            DeviceCalls.BeginMovies();
            try
            {
                Assert.IsTrue(play(), "the call answers true in every case");
                string url;
                if (!DeviceCalls.PlayingMovie(out url, out style, out scaling, out cancel, out background))
                    return null;
                return url;
            }
            finally
            {
                DeviceCalls.EndMovies();
            }
        }

        [Test]
        public void MoviePathsAreBundleRelativeAbsoluteOrURLs()
        {
            int style, scaling;
            bool cancel;
            Color background;
            string played = PlayOnce(() => Handheld.PlayFullScreenMovie("intro.vraw", kGrey, FullScreenMovieControlMode.Full,
                                                                       FullScreenMovieScalingMode.AspectFill),
                                     out style, out scaling, out cancel, out background);
            StringAssert.EndsWith("/Data/Raw/intro.vraw", played);
            Assert.AreNotEqual("intro.vraw", played);
            Assert.AreEqual(2, scaling);
            played = PlayOnce(() => iPhoneUtils.PlayMovie("intro.vraw", kGrey, 0, 1), out style, out scaling, out cancel, out background);
            StringAssert.EndsWith("/Data/Raw/intro.vraw", played);
            Assert.IsNull(PlayOnce(() => Handheld.PlayFullScreenMovie("", kGrey, FullScreenMovieControlMode.Full,
                                                                      FullScreenMovieScalingMode.AspectFit),
                                   out style, out scaling, out cancel, out background), "an empty path plays nothing");

            string root = DeviceCalls.BeginMovies();
            try
            {
                // A path beginning with "/" is not put under "Data/Raw": it is a path inside the bundle.
                string absolute = root + "/movies/outro.vraw";
                Assert.IsTrue(Handheld.PlayFullScreenMovie("/movies/outro.vraw", kGrey, FullScreenMovieControlMode.Full, FullScreenMovieScalingMode.AspectFit));
                string url;
                Assert.IsTrue(DeviceCalls.PlayingMovie(out url, out style, out scaling, out cancel, out background));
                Assert.AreEqual(absolute, url);
                Assert.IsTrue(iPhoneUtils.PlayMovieURL("file://" + root + "/Data/Raw/intro.vraw", kGrey, 0, 1));
                Assert.IsTrue(DeviceCalls.PlayingMovie(out url, out style, out scaling, out cancel, out background));
                Assert.AreEqual(absolute, url, "a second movie while one plays does nothing");
            }
            finally
            {
                DeviceCalls.EndMovies();
            }
            // A path holding "://" is a URL, not a bundle file.
            played = PlayOnce(() => iPhoneUtils.PlayMovieURL("file://" + root + "/movies/outro.vraw", kGrey, 0, 1),
                              out style, out scaling, out cancel, out background);
            Assert.IsNull(played, "that bundle is gone: a bundle-relative reading would have found the new bundle's file neither");
            string fresh = DeviceCalls.BeginMovies();
            try
            {
                Assert.IsTrue(Handheld.PlayFullScreenMovie("file://" + fresh + "/movies/outro.vraw", kGrey, FullScreenMovieControlMode.Full,
                                                           FullScreenMovieScalingMode.AspectFit));
                string url;
                Assert.IsTrue(DeviceCalls.PlayingMovie(out url, out style, out scaling, out cancel, out background));
                Assert.AreEqual(fresh + "/movies/outro.vraw", url);
            }
            finally
            {
                DeviceCalls.EndMovies();
            }
        }

        [Test]
        public void TheColourCrossesAsBytesAndTheControlModesMapToTheFourStyles()
        {
            // (control mode, the player's control style, cancel on touch)
            int[][] modes = { new[] {0, 2, 0}, new[] {1, 1, 0}, new[] {2, 0, 1}, new[] {3, 0, 0} };
            foreach (int[] row in modes)
            {
                int style, scaling;
                bool cancel;
                Color background;
                string played = PlayOnce(() => Handheld.PlayFullScreenMovie("intro.vraw", new Color(1.5f, -0.2f, 0.5f, 1.0f),
                                                                           (FullScreenMovieControlMode)row[0], FullScreenMovieScalingMode.Fill),
                                         out style, out scaling, out cancel, out background);
                Assert.IsNotNull(played, "mode " + row[0]);
                Assert.AreEqual(row[1], style, "mode " + row[0]);
                Assert.AreEqual(row[2] == 1, cancel, "mode " + row[0]);
                Assert.AreEqual(3, scaling);
                Assert.AreEqual(1.0f, background.r);
                Assert.AreEqual(0.0f, background.g);
                Assert.AreEqual(128.0f / 255.0f, background.b, 1e-6f);
                Assert.AreEqual(1.0f, background.a);
            }
        }

        [Test]
        public void VibrationIsRecordedByTheHost()
        {
            int before = DeviceCalls.VibrationCount();
            Handheld.Vibrate();
            iPhoneUtils.Vibrate();
            Assert.AreEqual(before + 2, DeviceCalls.VibrationCount());
        }

        [Test]
        public void TheActivityIndicatorShowsOnTheEngineViewWithTheSettingsStyle()
        {
            InputCalls.BeginInputFrames();
            int styleBefore = Handheld.GetActivityIndicatorStyle();
            try
            {
                bool onView;
                Handheld.SetActivityIndicatorStyle(2);
                Assert.AreEqual(-1, DeviceCalls.ActivityIndicatorStyle(out onView));
                Handheld.StartActivityIndicator();
                Assert.AreEqual(2, DeviceCalls.ActivityIndicatorStyle(out onView));
                Assert.IsTrue(onView);
                Handheld.StopActivityIndicator();
                Assert.AreEqual(-1, DeviceCalls.ActivityIndicatorStyle(out onView));
            }
            finally
            {
                Handheld.StopActivityIndicator();
                Handheld.SetActivityIndicatorStyle(styleBefore);
                InputCalls.EndInputFrames();
            }
        }

        [Test]
        public void TheGenerationFollowsTheHardwareIdentifier()
        {
            // (identifier, generation)
            object[][] cases = {
                new object[] {"iPad2,5", 15}, new object[] {"iPad2,4", 10}, new object[] {"iPhone2,1", 3},
                new object[] {"iPhone5,3", 17}, new object[] {"iPod9,1", 10003}, new object[] {"Toaster1,1", 0},
            };
            try
            {
                foreach (object[] c in cases)
                {
                    DeviceCalls.SetDevice((string)c[0], "ABCD-1234", true);
                    Assert.AreEqual((int)c[1], iPhone.generation, (string)c[0]);
                    Assert.AreEqual((int)c[1], iPhoneSettings.generation, (string)c[0]);
                    Assert.AreEqual((string)c[0], iPhoneSettings.model);
                }
                Assert.AreEqual("ABCD-1234", iPhone.advertisingIdentifier);
                Assert.IsTrue(iPhone.advertisingTrackingEnabled);
                DeviceCalls.SetDevice("iPhone4,1", "EF-56", false);
                Assert.AreEqual("EF-56", iPhone.advertisingIdentifier);
                Assert.IsFalse(iPhone.advertisingTrackingEnabled);
                Assert.IsNotEmpty(iPhone.vendorIdentifier);
                Assert.AreEqual(iPhone.vendorIdentifier, iPhone.vendorIdentifier);
            }
            finally
            {
                DeviceCalls.SetDevice(null, null, false);
            }
        }

        [Test]
        public void TheNoBackupAttributeIsSetAndRemoved()
        {
            string path = Path.Combine(Directory.GetCurrentDirectory(), "nobackup-" + Guid.NewGuid().ToString("N"));
            File.WriteAllText(path, "x");
            try
            {
                Assert.AreEqual(-1, DeviceCalls.NoBackupAttribute(path));
                iPhone.SetNoBackupFlag(path);
                Assert.AreEqual(1, DeviceCalls.NoBackupAttribute(path));
                iPhone.ResetNoBackupFlag(path);
                Assert.AreEqual(-1, DeviceCalls.NoBackupAttribute(path));
                iPhone.SetNoBackupFlag(path + ".missing"); // nothing to mark: no exception
            }
            finally
            {
                File.Delete(path);
            }
        }

        static object Field(object record, string name)
        {
            return record.GetType().GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(record);
        }

        [Test]
        public void TheOlderInputClassCopiesTheSameRecordsWithTheSameIndexErrors()
        {
            InputCalls.BeginInputFrames();
            try
            {
                InputCalls.Frame("touch began 1 10 20\ntouch began 2 30 40 tap 3\n");
                Assert.AreEqual(2, iPhoneInput.touchCount);
                for (int i = 0; i < 2; ++i)
                {
                    Touch touch = Input.GetTouch(i);
                    iPhoneTouch old = iPhoneInput.GetTouch(i);
                    Assert.AreEqual(touch.touchId, Field(old, "m_FingerId"));
                    Assert.AreEqual(touch.position, Field(old, "m_Position"));
                    Assert.AreEqual(touch.positionDelta, Field(old, "m_PositionDelta"));
                    Assert.AreEqual(touch.timeDelta, Field(old, "m_TimeDelta"));
                    Assert.AreEqual(touch.tapCount, Field(old, "m_TapCount"));
                    Assert.AreEqual(touch.phase, Field(old, "m_Phase"));
                }
                Assert.AreEqual(3, Field(iPhoneInput.GetTouch(1), "m_TapCount"));
                foreach (int bad in new[] {2, -1})
                {
                    Assert.AreEqual("Index out of bounds.", Assert.Throws<VorelException>(() => iPhoneInput.GetTouch(bad)).Message);
                    Assert.AreEqual("Index out of bounds.",
                                    Assert.Throws<VorelException>(() => iPhoneInput.GetAccelerationEvent(bad - 2)).Message);
                }
                InputCalls.EmptySlotsInsideNextGetTouch();
                Assert.AreEqual("Internal error.", Assert.Throws<VorelException>(() => Input.GetTouch(0)).Message);

                InputCalls.Frame("orientation 4\n");
                InputCalls.QueueAcceleration(0.5f, -0.25f, 1.0f, 3.0);
                Assert.AreEqual(1, iPhoneInput.accelerationEventCount);
                Assert.AreEqual(new Vector3(0.5f, -0.25f, 1.0f), Field(iPhoneInput.GetAccelerationEvent(0), "m_Acceleration"));
                Assert.AreEqual(new Vector3(0.5f, -0.25f, 1.0f), iPhoneInput.acceleration);
                Assert.AreEqual(4, iPhoneInput.orientation);
                bool multi = iPhoneInput.multiTouchEnabled;
                iPhoneInput.multiTouchEnabled = !multi;
                Assert.AreEqual(!multi, Input.multiTouchEnabled);
                iPhoneInput.multiTouchEnabled = multi;

                TestCalls.StartConsoleCapture();
                LocationInfo last = iPhoneInput.lastLocation;
                StringAssert.StartsWith("Location service updates are not enabled.", TestCalls.StopConsoleCapture());
                Assert.AreEqual(new LocationInfo(), last);
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }

        [Test]
        public void TheSettingsClassReadsTheScreenTheIdleTimerAndTheLocationService()
        {
            InputCalls.BeginInputFrames();
            int orientation = DeviceCalls.ScreenOrientation(false);
            bool canDarken = iPhoneSettings.screenCanDarken;
            try
            {
                DeviceCalls.SetScreenOrientation(3);
                Assert.AreEqual(iPhoneScreenOrientation.LandscapeLeft, iPhoneSettings.screenOrientation);
                Assert.IsFalse(iPhoneSettings.verticalOrientation);
                TestCalls.StartConsoleCapture();
                iPhoneSettings.verticalOrientation = true;
                Assert.AreEqual("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", TestCalls.StopConsoleCapture());
                Assert.AreEqual(3, DeviceCalls.ScreenOrientation(false));
                DeviceCalls.SetScreenOrientation(1);
                Assert.IsTrue(iPhoneSettings.verticalOrientation);
                iPhoneSettings.screenOrientation = iPhoneScreenOrientation.PortraitUpsideDown;
                Assert.AreEqual(2, DeviceCalls.ScreenOrientation(true));

                iPhoneSettings.screenCanDarken = !canDarken;
                Assert.AreEqual(!canDarken, iPhoneSettings.screenCanDarken);

                Assert.AreEqual("Vorel Host", iPhoneSettings.name);
                Assert.IsNotEmpty(iPhoneSettings.systemName);
                Assert.IsNotEmpty(iPhoneSettings.systemVersion);
                Assert.IsNotNull(iPhoneSettings.uniqueIdentifier);
                Assert.That(iPhoneSettings.internetReachability, Is.InRange(0, 2));

                Assert.AreEqual(0, iPhoneSettings.locationServiceStatus);
                Assert.IsTrue(iPhoneSettings.locationServiceEnabledByUser);
                iPhoneSettings.StartLocationServiceUpdates(5.0f, 7.0f);
                Assert.AreEqual(5.0f, InputCalls.LocationSetting(0));
                Assert.AreEqual(7.0f, InputCalls.LocationSetting(1));
                Assert.AreEqual(1, iPhoneSettings.locationServiceStatus);
                iPhoneSettings.StopLocationServiceUpdates();
                Assert.AreEqual(1, iPhoneSettings.locationServiceStatus);
                InputCalls.Frame("location 1 2 3 4 5\n");
                Assert.AreEqual(2, iPhoneSettings.locationServiceStatus);
                TestCalls.StartConsoleCapture();
                Assert.AreEqual(5.0f, iPhoneInput.lastLocation.verticalAccuracy);
                Assert.AreEqual("", TestCalls.StopConsoleCapture());
                iPhoneSettings.StopLocationServiceUpdates();
                Assert.AreEqual(0, iPhoneSettings.locationServiceStatus);
            }
            finally
            {
                DeviceCalls.SetScreenOrientation(orientation);
                iPhoneSettings.screenCanDarken = canDarken;
                InputCalls.EndInputFrames();
            }
        }
    }
}
