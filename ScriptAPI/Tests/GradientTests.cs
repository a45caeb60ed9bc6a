using System;
using System.Runtime.CompilerServices;
using NUnit.Framework;

namespace VorelTests
{
    using VorelEngine;

    // The gradient's script calls: evaluation against an integer model of the stored keys, the keys
    // as they read back, refused key arrays, handles without a record and collected handles.
    [TestFixture]
    public class GradientTests
    {
        [SetUp]
        public void Capture() { LifecycleCalls.StartLogCapture(); }

        [TearDown]
        public void Release() { LifecycleCalls.StartLogCapture(); }

        // ---- the model: keys quantised and sorted as stored, evaluated in integers ----

        private struct ModelKey
        {
            public int value; // a channel byte, or -1 for a colour key's r, g, b triple below
            public int r, g, b;
            public int time;
        }

        // Scaled and rounded half up in single precision, each step rounded to float as stored
        // (scripts here evaluate floats in double precision).
        private static int Quantise(float v, float scale)
        {
            float c = v > 0 ? Math.Min(v, 1.0f) : 0.0f;
            return (int)(float)((float)(c * scale) + 0.5f);
        }

        private static int Byte(float v) { return Quantise(v, 255f); }
        private static int Time16(float t) { return Quantise(t, 65535f); }

        // Stable by time; fewer than 2 keys become the first key (or white) at 0 and 65535.
        private static ModelKey[] StoredKeys(ModelKey[] given)
        {
            var keys = new System.Collections.Generic.List<ModelKey>(given);
            for (int i = 1; i < keys.Count; i++)
                for (int j = i; j > 0 && keys[j].time < keys[j - 1].time; j--)
                {
                    ModelKey t = keys[j];
                    keys[j] = keys[j - 1];
                    keys[j - 1] = t;
                }
            if (keys.Count < 2)
            {
                ModelKey first = keys.Count > 0 ? keys[0] : new ModelKey {value = 255, r = 255, g = 255, b = 255};
                first.time = 0;
                ModelKey last = first;
                last.time = 65535;
                return new[] {first, last};
            }
            return keys.ToArray();
        }

        // The first key at or after the time clamped into the keys' range, and the 0..256 weight.
        private static int Span(ModelKey[] keys, int t16, out int w)
        {
            int t = Math.Min(Math.Max(t16, keys[0].time), keys[keys.Length - 1].time);
            w = 0;
            for (int k = 1; k < keys.Length; k++)
                if (keys[k].time >= t)
                {
                    int span = keys[k].time - keys[k - 1].time;
                    long f = ((long)(t - keys[k - 1].time) * 65536) / (span == 0 ? 1 : span);
                    w = (int)(f >> 8);
                    return k;
                }
            return -1;
        }

        // c0 + floor((c1 - c0) w / 256) on a signed difference.
        private static int Step(int c0, int c1, int w)
        {
            return c0 + (int)Math.Floor((c1 - c0) * w / 256.0);
        }

        private static int[] Model(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys, float t)
        {
            var colors = new ModelKey[colorKeys.Length];
            for (int i = 0; i < colors.Length; i++)
                colors[i] = new ModelKey {r = Byte(colorKeys[i].color.r), g = Byte(colorKeys[i].color.g),
                                          b = Byte(colorKeys[i].color.b), time = Time16(colorKeys[i].time)};
            var alphas = new ModelKey[alphaKeys.Length];
            for (int i = 0; i < alphas.Length; i++)
                alphas[i] = new ModelKey {value = Byte(alphaKeys[i].alpha), time = Time16(alphaKeys[i].time)};
            ModelKey[] c = StoredKeys(colors), a = StoredKeys(alphas);
            int t16 = Time16(t);
            int w;
            int k = Span(c, t16, out w);
            // The alpha step always finds a key, so it decides the fourth byte.
            int[] result = {Step(c[k - 1].r, c[k].r, w), Step(c[k - 1].g, c[k].g, w), Step(c[k - 1].b, c[k].b, w), 0};
            int ka = Span(a, t16, out w);
            result[3] = Step(a[ka - 1].value, a[ka].value, w);
            return result;
        }

        private static GradientColorKey CK(float r, float g, float b, float time) { return new GradientColorKey(new Color(r, g, b, 1), time); }
        private static GradientAlphaKey AK(float alpha, float time) { return new GradientAlphaKey(alpha, time); }

        private static int[] Bytes(Color c)
        {
            return new[] {(int)Math.Round(c.r * 255), (int)Math.Round(c.g * 255), (int)Math.Round(c.b * 255), (int)Math.Round(c.a * 255)};
        }

        [Test]
        public void EvaluationMatchesTheIntegerModel()
        {
            var rows = new[]
            {
                new object[] {"black to white", new[] {CK(0, 0, 0, 0), CK(1, 1, 1, 1)}, new[] {AK(1, 0), AK(1, 1)}},
                new object[] {"white to black", new[] {CK(1, 1, 1, 0), CK(0, 0, 0, 1)}, new[] {AK(1, 0), AK(0, 1)}},
                new object[] {"three keys given out of order", new[] {CK(1, 0, 0, 0.8f), CK(0, 1, 0, 0.2f), CK(0.3f, 0.6f, 0.9f, 0.5f)},
                              new[] {AK(0.25f, 0.3f), AK(0.75f, 0.7f)}},
                new object[] {"falling channels inside the range", new[] {CK(0.9f, 0.2f, 0.7f, 0.1f), CK(0.1f, 0.8f, 0.05f, 0.6f)},
                              new[] {AK(0.9f, 0), AK(0.1f, 0.35f), AK(0.6f, 1)}},
                new object[] {"two keys at one time", new[] {CK(1, 0, 0, 0), CK(0, 1, 0, 0.5f), CK(0, 0, 1, 0.5f), CK(1, 1, 1, 1)},
                              new[] {AK(1, 0), AK(1, 1)}},
                new object[] {"one key of each", new[] {CK(0.2f, 0.4f, 0.6f, 0.3f)}, new[] {AK(0.5f, 0.9f)}},
                new object[] {"eight keys", new[] {CK(0, 0, 0, 0), CK(1, 0, 0, 0.1f), CK(0, 1, 0, 0.2f), CK(0, 0, 1, 0.4f),
                                                   CK(1, 1, 0, 0.55f), CK(0, 1, 1, 0.7f), CK(1, 0, 1, 0.85f), CK(1, 1, 1, 1)},
                              new[] {AK(0, 0), AK(1, 0.5f), AK(0, 1)}},
                new object[] {"channels and times outside 0..1", new[] {CK(-0.5f, 1.7f, float.NaN, -3), CK(2, -1, 0.5f, 2)},
                              new[] {AK(-1, -1), AK(9, 0.5f)}},
            };
            var times = new System.Collections.Generic.List<float> {-5, 0, 1, 7, 0.5f, 0.2f, 0.3f, 0.35f, 0.8f, float.NaN};
            for (int i = 0; i <= 40; i++)
                times.Add(i / 40.0f + 0.0031f);
            foreach (object[] row in rows)
            {
                var colorKeys = (GradientColorKey[])row[1];
                var alphaKeys = (GradientAlphaKey[])row[2];
                var gradient = new Gradient();
                gradient.SetKeys(colorKeys, alphaKeys);
                foreach (float t in times)
                    Assert.AreEqual(Model(colorKeys, alphaKeys, t), Bytes(gradient.Evaluate(t)), row[0] + " at " + t);
            }
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1));
        }

        [Test]
        public void RampsHalfwayAndTheClampedEnds()
        {
            var fresh = new Gradient();
            foreach (float t in new[] {-1f, 0, 0.37f, 1, 3})
                Assert.AreEqual(new Color(1, 1, 1, 1), fresh.Evaluate(t), "a new gradient at " + t);

            var rising = new Gradient();
            rising.colorKeys = new[] {CK(0, 0, 0, 0), CK(1, 1, 1, 1)};
            Assert.AreEqual(new Color(127 / 255f, 127 / 255f, 127 / 255f, 1), rising.Evaluate(0.5f));
            // 255 + floor(-255 x 128 / 256): a truncating division would give 128, an unsigned one wraps.
            var falling = new Gradient();
            falling.colorKeys = new[] {CK(1, 1, 1, 0), CK(0, 0, 0, 1)};
            Assert.AreEqual(new Color(127 / 255f, 127 / 255f, 127 / 255f, 1), falling.Evaluate(0.5f));
            foreach (Gradient g in new[] {rising, falling})
            {
                Assert.AreEqual(g.Evaluate(0), g.Evaluate(-5));
                Assert.AreEqual(g.Evaluate(1), g.Evaluate(7));
            }
            Assert.AreEqual(new Color(0, 0, 0, 1), falling.Evaluate(1));
        }

        [Test]
        public void KeysReadBackQuantisedSortedAndCompleted()
        {
            var gradient = new Gradient();
            gradient.colorKeys = new[] {new GradientColorKey(new Color(1, 0, 0, 0.25f), 0.3f)};
            GradientColorKey[] single = gradient.colorKeys;
            Assert.AreEqual(2, single.Length);
            Assert.AreEqual(new Color(1, 0, 0, 1), single[0].color, "alpha of a colour key reads 1");
            Assert.AreEqual(new Color(1, 0, 0, 1), single[1].color);
            Assert.AreEqual(0f, single[0].time);
            Assert.AreEqual(1f, single[1].time);

            gradient.colorKeys = new[] {CK(0, 0, 1, 0.8f), CK(0, 1, 0, 0.2f), CK(1, 1, 1, 0.5f)};
            GradientColorKey[] sorted = gradient.colorKeys;
            Assert.AreEqual(new[] {Time16(0.2f) / 65535f, 32768 / 65535f, Time16(0.8f) / 65535f},
                            new[] {sorted[0].time, sorted[1].time, sorted[2].time});
            Assert.AreEqual(new Color(0, 1, 0, 1), sorted[0].color);
            Assert.AreEqual(new Color(0, 0, 1, 1), sorted[2].color);

            gradient.alphaKeys = new[] {AK(0.5f, 0.5f), AK(0.2f, 0.1f)};
            GradientAlphaKey[] alphas = gradient.alphaKeys;
            Assert.AreEqual(2, alphas.Length);
            Assert.AreEqual(51 / 255f, alphas[0].alpha);
            Assert.AreEqual(Time16(0.1f) / 65535f, alphas[0].time);
            Assert.AreEqual(128 / 255f, alphas[1].alpha);
            Assert.AreEqual(32768 / 65535f, alphas[1].time, "a time of 0.5 is stored as 32768");
            Assert.AreEqual(3, gradient.colorKeys.Length, "the alpha setter keeps the colour keys");

            gradient.alphaKeys = new GradientAlphaKey[0];
            alphas = gradient.alphaKeys;
            Assert.AreEqual(2, alphas.Length, "no keys: two of the previous first alpha");
            Assert.AreEqual(51 / 255f, alphas[1].alpha);
        }

        [Test]
        public void RefusedArraysLogAndKeepTheKeys()
        {
            var gradient = new Gradient();
            GradientColorKey[] colors = {CK(0, 0, 0, 0), CK(1, 0, 0, 1)};
            GradientAlphaKey[] alphas = {AK(0.2f, 0), AK(0.8f, 1)};
            gradient.SetKeys(colors, alphas);
            var nineColors = new GradientColorKey[9];
            var nineAlphas = new GradientAlphaKey[9];
            for (int i = 0; i < 9; i++)
            {
                nineColors[i] = CK(0, 1, 0, i / 8f);
                nineAlphas[i] = AK(1, i / 8f);
            }
            var rows = new object[][]
            {
                // what, the call, the expected errors
                new object[] {"nine alpha keys", (Action)(() => gradient.alphaKeys = nineAlphas), new[] {"Max number of alpha keys is 8 (given 9)"}},
                new object[] {"nine colour keys", (Action)(() => gradient.colorKeys = nineColors), new[] {"Max number of color keys is 8 (given 9)"}},
                new object[] {"null colour keys", (Action)(() => gradient.colorKeys = null), new[] {"SetKeys: Invalid input ColorKey array"}},
                new object[] {"null alpha keys", (Action)(() => gradient.alphaKeys = null), new[] {"SetKeys: Invalid input AlphaKey array"}},
                new object[] {"SetKeys, alpha refused", (Action)(() => gradient.SetKeys(new[] {CK(0, 0, 1, 0.5f)}, nineAlphas)),
                              new[] {"Max number of alpha keys is 8 (given 9)"}},
                new object[] {"SetKeys, colour refused", (Action)(() => gradient.SetKeys(nineColors, new[] {AK(0, 0.5f)})),
                              new[] {"Max number of color keys is 8 (given 9)"}},
                new object[] {"SetKeys, both null", (Action)(() => gradient.SetKeys(null, null)),
                              new[] {"SetKeys: Invalid input ColorKey array", "SetKeys: Invalid input AlphaKey array"}},
            };
            Color before = gradient.Evaluate(0.5f);
            foreach (object[] row in rows)
            {
                string what = (string)row[0];
                LifecycleCalls.StartLogCapture();
                ((Action)row[1])();
                foreach (string message in (string[])row[2])
                    Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(message, 1), what + ": " + message);
                Assert.AreEqual(((string[])row[2]).Length, LifecycleCalls.CapturedLogCount("", 1), what);
                Assert.AreEqual(2, gradient.colorKeys.Length, what);
                Assert.AreEqual(new Color(1, 0, 0, 1), gradient.colorKeys[1].color, what);
                Assert.AreEqual(2, gradient.alphaKeys.Length, what);
                Assert.AreEqual(51 / 255f, gradient.alphaKeys[0].alpha, what);
                Assert.AreEqual(before, gradient.Evaluate(0.5f), what);
            }
        }

        [Test]
        public void EveryCallWithoutARecordRaisesGetRef()
        {
            var gradient = new Gradient();
            IntPtr record = gradient.m_Ptr;
            Assert.AreNotEqual(IntPtr.Zero, record);
            gradient.m_Ptr = IntPtr.Zero;
            try
            {
                var calls = new object[][]
                {
                    new object[] {"Evaluate", (TestDelegate)(() => gradient.Evaluate(0.5f))},
                    new object[] {"colorKeys get", (TestDelegate)(() => { var k = gradient.colorKeys; })},
                    new object[] {"colorKeys set", (TestDelegate)(() => gradient.colorKeys = new[] {CK(1, 0, 0, 0)})},
                    new object[] {"colorKeys set null", (TestDelegate)(() => gradient.colorKeys = null)},
                    new object[] {"alphaKeys get", (TestDelegate)(() => { var k = gradient.alphaKeys; })},
                    new object[] {"alphaKeys set", (TestDelegate)(() => gradient.alphaKeys = new[] {AK(1, 0)})},
                    new object[] {"SetKeys", (TestDelegate)(() => gradient.SetKeys(null, null))},
                };
                foreach (object[] call in calls)
                {
                    var e = Assert.Throws<NullReferenceException>((TestDelegate)call[1], (string)call[0]);
                    Assert.AreEqual("GetRef", e.Message, (string)call[0]);
                }
                Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1), "the record check comes before the arrays'");
            }
            finally
            {
                gradient.m_Ptr = record;
            }
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void LeaveGradients(int count)
        {
            for (int i = 0; i < count; i++)
                new Gradient().colorKeys = new[] {CK(i / (float)count, 0, 0, 0)};
        }

        [Test]
        public void CollectedGradientsAreReleasedThroughTheMainThreadQueue()
        {
            LifecycleCalls.DrainDeferredReleases();
            LeaveGradients(1000);
            // The collector may keep an object or two seen on the stack for a round.
            int released = 0;
            for (int round = 0; round < 5 && released < 1000; round++)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                released += LifecycleCalls.DrainDeferredReleases();
            }
            Assert.GreaterOrEqual(released, 1000, "each finalised gradient queued its record");
            Assert.AreEqual(0, LifecycleCalls.DrainDeferredReleases(), "the queue is empty after the drain");
        }
    }
}
