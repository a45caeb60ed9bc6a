using System;
using System.Globalization;
using System.IO;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;

    // The screen's script calls over the screen manager and the device profile, and the frustum
    // planes against an independent extraction.
    [TestFixture]
    public class ScreenGeometryTests
    {
        [TearDown]
        public void RestoreDevice()
        {
            DeviceCalls.SetDevice(null, null, false);
            Screen.sleepTimeout = SleepTimeout.NeverSleep;
        }

        [Test]
        public void RequestedRenderingSizeFollowsTheRequestedOrientation()
        {
            int width, height;
            Screen.orientation = ScreenOrientation.Portrait;
            Screen.SetResolution(1024, 768, true);
            RenderCalls.RequestedRenderingSize(out width, out height);
            Assert.AreEqual(new[] {768, 1024}, new[] {width, height});
            Screen.orientation = ScreenOrientation.LandscapeLeft;
            RenderCalls.RequestedRenderingSize(out width, out height);
            Assert.AreEqual(new[] {1024, 768}, new[] {width, height});
            Screen.SetResolution(0, 0, true);
            RenderCalls.RequestedRenderingSize(out width, out height);
            Assert.AreEqual(new[] {0, 0}, new[] {width, height}, "the unset size");
            Screen.orientation = ScreenOrientation.Portrait;
        }

        [Test]
        public void DensityByMachineAndScale()
        {
            var rows = new[] {new object[] {"iPad3,1", 260f}, new object[] {"iPad2,5", 326f}, new object[] {"iPhone5,2", 320f}};
            foreach (object[] row in rows)
            {
                DeviceCalls.SetDevice((string)row[0], "", false);
                RenderCalls.SetScreenScale(2);
                Assert.AreEqual((float)row[1], Screen.dpi, (string)row[0]);
            }
        }

        [Test]
        public void FixedSwitchesSleepTimeoutAndRotationBits()
        {
            Screen.sleepTimeout = -1;
            Assert.AreEqual(-1, Screen.sleepTimeout);
            Screen.sleepTimeout = 0;
            Assert.AreEqual(15, Screen.sleepTimeout);
            Assert.AreEqual(0, Screen.resolutions.Length);
            Screen.showCursor = false;
            Assert.IsTrue(Screen.showCursor);
            Screen.lockCursor = true;
            Assert.IsFalse(Screen.lockCursor);
            Assert.AreEqual(60, Screen.currentResolution.refreshRate);
            Assert.AreEqual(Screen.width, Screen.currentResolution.width);

            var bits = new Func<bool>[] {() => Screen.autorotateToPortrait, () => Screen.autorotateToPortraitUpsideDown,
                                         () => Screen.autorotateToLandscapeLeft, () => Screen.autorotateToLandscapeRight};
            var setters = new Action<bool>[] {v => Screen.autorotateToPortrait = v, v => Screen.autorotateToPortraitUpsideDown = v,
                                              v => Screen.autorotateToLandscapeLeft = v, v => Screen.autorotateToLandscapeRight = v};
            bool[] before = new bool[4];
            for (int i = 0; i < 4; i++)
                before[i] = bits[i]();
            for (int i = 0; i < 4; i++)
            {
                for (int k = 0; k < 4; k++)
                    setters[k](false);
                setters[i](true);
                for (int k = 0; k < 4; k++)
                    Assert.AreEqual(k == i, bits[k](), "bit " + k + " with only " + i + " set");
            }
            for (int i = 0; i < 4; i++)
                setters[i](before[i]);
        }

        private static float FromBits(string word)
        {
            return BitConverter.ToSingle(BitConverter.GetBytes(uint.Parse(word, NumberStyles.HexNumber)), 0);
        }

        [Test]
        public void ResolutionsUnderTheSecondName()
        {
            Assert.AreEqual(Screen.resolutions, Screen.resolutionsLegacy);
            Assert.AreEqual(0, Screen.resolutionsLegacy.Length, "this platform lists none");
        }

        [Test]
        public void ExtractedPlanesMatchTheReference()
        {
            Plane[] identity = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.identity);
            Assert.AreEqual(new Vector3(1, 0, 0), identity[0].normal);
            Assert.AreEqual(1f, identity[0].distance);
            Assert.AreEqual(new Vector3(0, 0, -1), identity[5].normal);
            Assert.AreEqual(1f, identity[5].distance);

            string folder = Path.GetDirectoryName(typeof(ScreenGeometryTests).Assembly.Location);
            string[] lines = File.ReadAllLines(Path.Combine(Path.Combine(folder, ".."), "frustum_planes.txt"));
            Assert.AreEqual(1000, lines.Length);
            foreach (string line in lines)
            {
                string[] words = line.Split(' ');
                var m = new Matrix4x4();
                for (int i = 0; i < 16; i++)
                    m[i / 4, i % 4] = FromBits(words[i]);
                Plane[] planes = GeometryUtility.CalculateFrustumPlanes(m);
                for (int p = 0; p < 6; p++)
                    for (int k = 0; k < 4; k++)
                    {
                        double expected = double.Parse(words[16 + p * 4 + k], CultureInfo.InvariantCulture);
                        double actual = k < 3 ? planes[p].normal[k] : planes[p].distance;
                        Assert.LessOrEqual(Math.Abs(actual - expected), 2e-5 * Math.Max(1, Math.Abs(expected)), "plane " + p + " term " + k + " of " + line.Substring(0, 40));
                    }
            }
        }

        [Test]
        public void ExtractingIntoAShortArrayIsRefused()
        {
            var planes = new Plane[5];
            planes[0] = new Plane(new Vector3(0, 1, 0), 7);
            var method = typeof(GeometryUtility).GetMethod("Internal_ExtractPlanes", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            var e = Assert.Throws<System.Reflection.TargetInvocationException>(() => method.Invoke(null, new object[] {planes, Matrix4x4.identity}));
            Assert.IsInstanceOf<ArgumentException>(e.InnerException);
            Assert.AreEqual(7f, planes[0].distance, "nothing written");
        }

        [Test]
        public void PlanesAgainstBoxes()
        {
            var box = new Bounds(new Vector3(0, 0, 5), new Vector3(2, 2, 2));
            Assert.IsTrue(GeometryUtility.TestPlanesAABB(new Plane[0], box));
            Plane[] frustum = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.Ortho(-10, 10, -10, 10, -10, 10));
            Assert.IsTrue(GeometryUtility.TestPlanesAABB(frustum, box));
            frustum[3] = new Plane(new Vector3(0, 0, -1), 3); // z <= 3: the box (4..6) is behind it
            Assert.IsFalse(GeometryUtility.TestPlanesAABB(frustum, box));
            var many = new Plane[40];
            for (int i = 0; i < many.Length; i++)
                many[i] = new Plane(new Vector3(0, 1, 0), 100);
            Assert.IsTrue(GeometryUtility.TestPlanesAABB(many, box));
            foreach (int at in new[] {0, 31, 32, 39})
            {
                Plane keep = many[at];
                many[at] = new Plane(new Vector3(0, 0, -1), 3);
                Assert.IsFalse(GeometryUtility.TestPlanesAABB(many, box), "plane " + at + " of 40");
                many[at] = keep;
            }
        }
    }
}
