using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using VorelEngine;
using Random = VorelEngine.Random;

namespace VorelTests
{
    // Time over the time manager, driven by the host's virtual clock; every test puts back what it
    // changed.
    [TestFixture]
    public class TimeTests
    {
        [Test]
        public void EveryGetterEqualsTheManagersValueOfTheSameFrame()
        {
            ObjectCalls.UseFakeClock(true);
            try
            {
                ObjectCalls.AdvanceClock(0.25);
                TestCalls.RunPlayerLoopFrames(2);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(0), Time.time);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(1), Time.timeSinceLevelLoad);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(2), Time.deltaTime);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(3), Time.fixedTime);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(4), Time.unscaledTime);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(5), Time.unscaledDeltaTime);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(6), Time.fixedDeltaTime);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(7), Time.maximumDeltaTime);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(8), Time.smoothDeltaTime);
                Assert.AreEqual((float)ScriptApiCalls.NativeTime(9), Time.timeScale);
                Assert.AreEqual((int)ScriptApiCalls.NativeTime(10), Time.frameCount);
                Assert.AreEqual((int)ScriptApiCalls.NativeTime(11), Time.renderedFrameCount);
                Assert.AreEqual((int)ScriptApiCalls.NativeTime(12), Time.captureFramerate);
            }
            finally
            {
                ObjectCalls.UseFakeClock(false);
            }
        }

        [Test]
        public void FrameCountsFollowTheHostsFrames()
        {
            int frames = Time.frameCount, rendered = Time.renderedFrameCount;
            Assert.AreEqual(3, TestCalls.RunPlayerLoopFrames(3));
            Assert.AreEqual(frames + 3, Time.frameCount);
            Assert.AreEqual(rendered + 3, Time.renderedFrameCount);
        }

        [Test]
        public void TheTimeSinceTheLevelLoadIsSummedInDoublePrecision()
        {
            double time = ScriptApiCalls.NativeTime(0);
            double levelLoad = time - ScriptApiCalls.NativeTime(1);
            try
            {
                ScriptApiCalls.PlaceFrameClock(99999.9, 100000.3);
                Assert.AreEqual((float)(100000.3 - 99999.9), Time.timeSinceLevelLoad);
                Assert.AreNotEqual((float)100000.3 + (float)-99999.9, Time.timeSinceLevelLoad);
            }
            finally
            {
                ScriptApiCalls.PlaceFrameClock(levelLoad, time);
            }
        }

        [TestCase(0.0f, 0.0001f)]
        [TestCase(50.0f, 10.0f)]
        [TestCase(0.5f, 0.5f)]
        public void TheFixedDeltaTimeIsClampedAndTheMaximumFollows(float value, float stored)
        {
            float fixedDelta = Time.fixedDeltaTime, maximum = Time.maximumDeltaTime;
            try
            {
                Time.fixedDeltaTime = value;
                Assert.AreEqual(stored, Time.fixedDeltaTime);
                Assert.AreEqual(Math.Max(maximum, stored), Time.maximumDeltaTime);
            }
            finally
            {
                Time.fixedDeltaTime = fixedDelta;
                Time.maximumDeltaTime = maximum;
            }
        }

        [Test]
        public void TheMaximumDeltaTimeIsAtLeastTheFixedDeltaTime()
        {
            float fixedDelta = Time.fixedDeltaTime, maximum = Time.maximumDeltaTime;
            try
            {
                Time.fixedDeltaTime = 0.02f;
                Time.maximumDeltaTime = 0.001f;
                Assert.AreEqual(0.02f, Time.maximumDeltaTime);
                Time.maximumDeltaTime = 0.5f;
                Assert.AreEqual(0.5f, Time.maximumDeltaTime);
            }
            finally
            {
                Time.fixedDeltaTime = fixedDelta;
                Time.maximumDeltaTime = maximum;
            }
        }

        [TestCase(float.NaN)]
        [TestCase(float.PositiveInfinity)]
        public void ANaNOrInfiniteDeltaIsRefused(float value)
        {
            float fixedDelta = Time.fixedDeltaTime, maximum = Time.maximumDeltaTime;
            LifecycleCalls.StartLogCapture();
            Time.fixedDeltaTime = value;
            Time.maximumDeltaTime = value;
            Assert.AreEqual(fixedDelta, Time.fixedDeltaTime);
            Assert.AreEqual(maximum, Time.maximumDeltaTime);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Time.fixedDeltaTime needs to be a finite number.", 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Time.maximumDeltaTime needs to be a finite number.", 1));
        }

        [TestCase(100.0f, true)]
        [TestCase(0.0f, true)]
        [TestCase(100.5f, false)]
        [TestCase(-0.1f, false)]
        [TestCase(float.NaN, false)]
        public void TheTimeScaleIsStoredOnlyFromZeroToAHundred(float value, bool stored)
        {
            float scale = Time.timeScale;
            LifecycleCalls.StartLogCapture();
            try
            {
                Time.timeScale = 0.75f;
                Time.timeScale = value;
                Assert.AreEqual(stored ? value : 0.75f, Time.timeScale);
                Assert.AreEqual(stored ? 0 : 1,
                    LifecycleCalls.CapturedLogCount("Time.timeScale is out of range. Needs to be between 0 and 100.", 1));
            }
            finally
            {
                Time.timeScale = scale;
            }
        }

        [Test]
        public void TheCaptureFramerateIsStoredUnchanged()
        {
            int rate = Time.captureFramerate;
            Time.captureFramerate = -7;
            Assert.AreEqual(-7, Time.captureFramerate);
            Time.captureFramerate = rate;
        }

        [Test]
        public void TheRealTimeNeverDecreasesAndRunsOnWhilePaused()
        {
            float scale = Time.timeScale;
            float previous = Time.realtimeSinceStartup;
            try
            {
                Time.timeScale = 0.0f;
                var clock = System.Diagnostics.Stopwatch.StartNew();
                float frameTime = Time.time;
                while (Time.realtimeSinceStartup == previous && clock.Elapsed.TotalSeconds < 10)
                {
                    TestCalls.RunPlayerLoopFrames(1);
                    Assert.GreaterOrEqual(Time.realtimeSinceStartup, previous);
                }
                Assert.Greater(Time.realtimeSinceStartup, previous);
                Assert.AreEqual(frameTime, Time.time);
            }
            finally
            {
                Time.timeScale = scale;
            }
        }
    }

    // Random against the generator's definition and the independent model (RandomModel.py, whose
    // results the build writes beside the Managed folder). Each test seeds what it draws.
    [TestFixture]
    public class RandomTests
    {
        private static uint Bits(float value)
        {
            return BitConverter.ToUInt32(BitConverter.GetBytes(value), 0);
        }

        private static string[] ModelLines()
        {
            string folder = Path.GetDirectoryName(typeof(RandomTests).Assembly.Location);
            return File.ReadAllLines(Path.Combine(Path.Combine(folder, ".."), "RandomModel.txt"));
        }

        [Test]
        public void SeedFortyTwoGivesTheKnownValuesAndSeedReadsTheFirstWord()
        {
            Random.seed = 42;
            Assert.AreEqual(42, Random.seed);
            Assert.AreEqual(0.00085771f, Random.value, 1e-8f);
            Assert.AreEqual(unchecked((int)(42u * 1812433253u + 1u)), Random.seed);
            Assert.AreEqual(0.41775447f, Random.value, 1e-7f);
            Assert.AreEqual(0.67634338f, Random.value, 1e-7f);
        }

        [TestCase(0)]
        [TestCase(42)]
        [TestCase(-1)]
        [TestCase(int.MinValue)]
        public void AThousandValuesEqualTheModel(int seed)
        {
            string prefix = "values " + seed + " ";
            string line = Array.Find(ModelLines(), l => l.StartsWith(prefix, StringComparison.Ordinal));
            Assert.IsNotNull(line, prefix);
            string[] expected = line.Substring(prefix.Length).Split(' ');
            Assert.AreEqual(1000, expected.Length);
            Random.seed = seed;
            for (int i = 0; i < expected.Length; ++i)
                Assert.AreEqual(expected[i], Bits(Random.value).ToString("x8"), "value " + i);
        }

        [Test]
        public void EveryCallKindEqualsTheModelAndTakesItsSteps()
        {
            var results = new List<string>();
            Random.seed = 7;
            results.Add("Range " + Bits(Random.Range(-3.5f, 8.25f)).ToString("x8"));
            results.Add("value " + Bits(Random.value).ToString("x8"));
            results.Add("Range " + Bits(Random.RandomRange(5.0f, 2.0f)).ToString("x8"));
            results.Add("RandomRangeInt " + Random.Range(-10, 10).ToString("x8"));
            results.Add("RandomRangeInt " + Random.Range(int.MinValue, int.MaxValue).ToString("x8"));
            results.Add("RandomRangeInt " + Random.RandomRange(int.MaxValue, int.MinValue).ToString("x8"));
            results.Add("RandomRangeInt " + Random.Range(5, 0).ToString("x8"));
            results.Add("RandomRangeInt " + Random.Range(3, 3).ToString("x8"));
            results.Add("value " + Bits(Random.value).ToString("x8"));
            Vector3 on = Random.onUnitSphere;
            results.Add("onUnitSphere " + Bits(on.x).ToString("x8") + " " + Bits(on.y).ToString("x8") + " " + Bits(on.z).ToString("x8"));
            results.Add("value " + Bits(Random.value).ToString("x8"));
            Vector3 inside = Random.insideUnitSphere;
            results.Add("insideUnitSphere " + Bits(inside.x).ToString("x8") + " " + Bits(inside.y).ToString("x8") + " " +
                        Bits(inside.z).ToString("x8"));
            Vector2 circle = Random.insideUnitCircle;
            results.Add("insideUnitCircle " + Bits(circle.x).ToString("x8") + " " + Bits(circle.y).ToString("x8"));
            Quaternion rotation = Random.rotation;
            results.Add("rotation " + Bits(rotation.x).ToString("x8") + " " + Bits(rotation.y).ToString("x8") + " " +
                        Bits(rotation.z).ToString("x8") + " " + Bits(rotation.w).ToString("x8"));
            results.Add("value " + Bits(Random.value).ToString("x8"));
            Quaternion uniform = Random.rotationUniform;
            results.Add("rotationUniform " + Bits(uniform.x).ToString("x8") + " " + Bits(uniform.y).ToString("x8") + " " +
                        Bits(uniform.z).ToString("x8") + " " + Bits(uniform.w).ToString("x8"));
            results.Add("value " + Bits(Random.value).ToString("x8"));

            string[] lines = ModelLines();
            string[] expected = new string[results.Count];
            Array.Copy(lines, lines.Length - results.Count, expected, 0, results.Count);
            CollectionAssert.AreEqual(expected, results.ToArray());
        }

        [TestCase(0, 1)]
        [TestCase(5, 0)]
        [TestCase(int.MinValue, int.MaxValue)]
        [TestCase(int.MaxValue, int.MinValue)]
        [TestCase(-3, 4)]
        public void IntegerRangesStayInTheirBounds(int min, int max)
        {
            Random.seed = 11;
            for (int i = 0; i < 2000; ++i)
            {
                int value = Random.Range(min, max);
                if (min < max)
                    Assert.IsTrue(value >= min && value < max, value.ToString());
                else
                    Assert.IsTrue(value <= min && value > max, value.ToString());
            }
            Random.seed = 0;
            Assert.AreEqual(0, Random.Range(0, 1));
        }

        [Test]
        public void AnEmptyIntegerRangeTakesNoStep()
        {
            Random.seed = 3;
            float first = Random.value;
            Random.seed = 3;
            Assert.AreEqual(3, Random.Range(3, 3));
            Assert.AreEqual(3, Random.RandomRange(3, 3));
            Assert.AreEqual(first, Random.value);
        }

        [Test]
        public void FloatRangesIgnoreTheOrderOfTheirBounds()
        {
            Random.seed = 5;
            Assert.AreEqual(1.0f, Random.Range(1.0f, 1.0f));
            for (int i = 0; i < 200; ++i)
            {
                float value = Random.Range(5.0f, 2.0f);
                Assert.IsTrue(value >= 2.0f && value <= 5.0f, value.ToString());
            }
            Assert.IsNaN(Random.Range(float.NaN, 1.0f));
        }

        [Test]
        public void TheInsideUnitCircleIsWhatTheCircleCallWrote()
        {
            Random.seed = 9;
            Vector2 circle = Random.insideUnitCircle;
            Random.seed = 9;
            float angle = Random.Range(0.0f, 6.2831855f);
            float radius = (float)Math.Sqrt(1.0f - Random.value);
            Assert.AreEqual(radius * (float)Math.Cos(angle), circle.x, 1e-6f);
            Assert.AreEqual(radius * (float)Math.Sin(angle), circle.y, 1e-6f);
            Assert.LessOrEqual(circle.x * circle.x + circle.y * circle.y, 1.0f + 1e-6f);
        }

        [Test]
        public void ShapesLieWhereTheyShould()
        {
            Random.seed = 13;
            for (int i = 0; i < 200; ++i)
            {
                Vector3 on = Random.onUnitSphere;
                Assert.AreEqual(1.0f, on.x * on.x + on.y * on.y + on.z * on.z, 1e-5f);
                Vector3 inside = Random.insideUnitSphere;
                Assert.LessOrEqual(inside.x * inside.x + inside.y * inside.y + inside.z * inside.z, 1.0f + 1e-5f);
                foreach (Quaternion q in new[] { Random.rotation, Random.rotationUniform })
                {
                    Assert.AreEqual(1.0f, q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1e-5f);
                    Assert.GreaterOrEqual(q.w, 0.0f);
                }
            }
        }
    }

    // PlayerPrefs over a preference file of the test's own; afterwards the standard store is the
    // host's own again, so nothing writes into the deleted folder later.
    [TestFixture]
    public class PlayerPrefsTests
    {
        private string m_Folder;

        [SetUp]
        public void UseOwnStore()
        {
            m_Folder = Path.Combine(Path.GetTempPath(), "vorel-prefs-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(m_Folder);
            ScriptApiCalls.UsePreferencesFile(Path.Combine(m_Folder, "UserDefaults"));
        }

        [TearDown]
        public void DropOwnStore()
        {
            ScriptApiCalls.UsePreferencesFile("");
            Directory.Delete(m_Folder, true);
        }

        [Test]
        public void AnAtSignInAKeyIsStoredAsAnUnderscore()
        {
            PlayerPrefs.SetInt("player@score", 12);
            Assert.IsTrue(PlayerPrefs.HasKey("player_score"));
            Assert.AreEqual(12, PlayerPrefs.GetInt("player_score", 5));
            Assert.AreEqual(12, PlayerPrefs.GetInt("player@score"));
        }

        [Test]
        public void AValueIsReadOnlyAsItsOwnKind()
        {
            PlayerPrefs.SetInt("i", 3);
            PlayerPrefs.SetFloat("f", 2.5f);
            PlayerPrefs.SetString("s", "text €");
            Assert.AreEqual(-1.0f, PlayerPrefs.GetFloat("i", -1.0f));
            Assert.AreEqual("d", PlayerPrefs.GetString("i", "d"));
            Assert.AreEqual(-2, PlayerPrefs.GetInt("f", -2));
            Assert.AreEqual(-3, PlayerPrefs.GetInt("s", -3));
            Assert.IsTrue(PlayerPrefs.HasKey("s"));
            Assert.AreEqual(3, PlayerPrefs.GetInt("i", 9));
            Assert.AreEqual(2.5f, PlayerPrefs.GetFloat("f", 9.0f));
            Assert.AreEqual("text €", PlayerPrefs.GetString("s", "x"));
        }

        [Test]
        public void TheOneArgumentGettersGiveZeroAndEmpty()
        {
            Assert.AreEqual(0, PlayerPrefs.GetInt("missing"));
            Assert.AreEqual(0.0f, PlayerPrefs.GetFloat("missing"));
            Assert.AreEqual("", PlayerPrefs.GetString("missing"));
            Assert.IsFalse(PlayerPrefs.HasKey("missing"));
        }

        [Test]
        public void DeleteKeyAndDeleteAllKeepTheGlobalKeys()
        {
            PlayerPrefs.SetInt("a", 1);
            PlayerPrefs.SetString("b", "2");
            PlayerPrefs.DeleteKey("a");
            Assert.IsFalse(PlayerPrefs.HasKey("a"));
            Assert.IsTrue(PlayerPrefs.HasKey("b"));
            bool hadLanguages = PlayerPrefs.HasKey("AppleLanguages");
            PlayerPrefs.DeleteAll();
            Assert.IsFalse(PlayerPrefs.HasKey("b"));
            Assert.AreEqual(hadLanguages, PlayerPrefs.HasKey("AppleLanguages"));
        }

        [Test]
        public void SaveWritesTheFileAndAFailedSaveKeepsTheValues()
        {
            string file = Path.Combine(m_Folder, "UserDefaults");
            PlayerPrefs.SetInt("kept", 4);
            PlayerPrefs.Save();
            Assert.IsTrue(File.Exists(file));
            ScriptApiCalls.UsePreferencesFile(file);
            Assert.AreEqual(4, PlayerPrefs.GetInt("kept"));

            // A folder that cannot be written: a plain file stands where the folder should be.
            string locked = Path.Combine(m_Folder, "locked");
            string lockedFile = Path.Combine(locked, "UserDefaults");
            ScriptApiCalls.UsePreferencesFile(lockedFile);
            File.WriteAllText(locked, "");
            PlayerPrefs.SetInt("later", 5);
            LifecycleCalls.StartLogCapture();
            PlayerPrefs.Save();
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(lockedFile, 1));
            Assert.AreEqual(5, PlayerPrefs.GetInt("later"));
            File.Delete(locked);
            Directory.CreateDirectory(locked);
            PlayerPrefs.Save();
            ScriptApiCalls.UsePreferencesFile(lockedFile);
            Assert.AreEqual(5, PlayerPrefs.GetInt("later"));
        }

        [Test]
        public void TheExceptionCarriesItsMessage()
        {
            var exception = new PlayerPrefsException("no room");
            Assert.AreEqual("no room", exception.Message);
            Assert.IsInstanceOf<Exception>(exception);
        }
    }
}
