using System;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using NUnit.Framework;

namespace VorelTests
{
    using VorelEngine;

    // The float curve's script calls: the factories, key edits with their smoothing and the
    // neighbour rule of moves, wrap modes, refused indices, handles without a record, hostile key
    // times and collected curves.
    [TestFixture]
    public class AnimationCurveTests
    {
        private static Keyframe K(float time, float value) { return new Keyframe(time, value); }

        private static void AreKey(float time, float value, float inTangent, float outTangent, Keyframe key, string what)
        {
            Assert.AreEqual(new[] {time, value, inTangent, outTangent}, new[] {key.time, key.value, key.inTangent, key.outTangent}, what);
        }

        private static float[] Times(AnimationCurve curve)
        {
            Keyframe[] keys = curve.keys;
            var times = new float[keys.Length];
            for (int i = 0; i < keys.Length; i++)
                times[i] = keys[i].time;
            return times;
        }

        [Test]
        public void FactoriesMakeTheirTwoKeys()
        {
            AnimationCurve line = AnimationCurve.Linear(0, 0, 1, 2);
            Assert.AreEqual(2, line.length);
            AreKey(0, 0, 0, 2, line[0], "Linear key 0");
            AreKey(1, 2, 2, 0, line[1], "Linear key 1");
            Assert.AreEqual(1f, line.Evaluate(0.5f));

            // Equal times: the slope is infinite, or NaN when the values are equal too.
            Assert.IsTrue(float.IsPositiveInfinity(AnimationCurve.Linear(1, 0, 1, 3)[0].outTangent));
            Assert.IsTrue(float.IsNaN(AnimationCurve.Linear(1, 0, 1, 0)[0].outTangent));
            // Worked out in double precision: (0.3 - 0.1) / 0.7 in floats differs in the last bit.
            Assert.AreEqual((float)((0.3f - (double)0.1f) / (0.7f - (double)0f)), AnimationCurve.Linear(0, 0.1f, 0.7f, 0.3f)[0].outTangent);

            AnimationCurve ease = AnimationCurve.EaseInOut(0, 0, 1, 1);
            AreKey(0, 0, 0, 0, ease[0], "EaseInOut key 0");
            AreKey(1, 1, 0, 0, ease[1], "EaseInOut key 1");
            Assert.AreEqual(0.5f, ease.Evaluate(0.5f));
            Assert.Less(ease.Evaluate(0.1f), 0.1f, "eases in");
        }

        [Test]
        public void KeysReadBackAsNewSortedCopies()
        {
            var empty = new AnimationCurve();
            Assert.AreEqual(0, empty.length);
            Assert.IsNotNull(empty.keys);
            Assert.AreEqual(0, empty.keys.Length);

            var curve = new AnimationCurve();
            curve.keys = new[] {K(2, 20), K(0, 0), new Keyframe(1, 10, 3, 4)};
            Assert.AreEqual(new[] {0f, 1f, 2f}, Times(curve));
            AreKey(1, 10, 3, 4, curve[1], "the tangents travel with the key");
            Keyframe[] copy = curve.keys;
            copy[0].value = 99;
            Assert.AreEqual(0f, curve[0].value, "the array is a copy");
            Assert.AreNotSame(copy, curve.keys);

            curve.keys = null;
            Assert.AreEqual(0, curve.length, "a null array leaves an empty curve");
        }

        [Test]
        public void AddingKeys()
        {
            var curve = new AnimationCurve(K(0, 0), K(1, 0));
            Assert.AreEqual(1, curve.AddKey(0.5f, 1));
            // The new key and both neighbours are smoothed with weight 0.
            AreKey(0, 0, 2, 2, curve[0], "key 0");
            AreKey(0.5f, 1, 0, 0, curve[1], "key 1");
            AreKey(1, 0, -2, -2, curve[2], "key 2");

            Assert.AreEqual(-1, curve.AddKey(0.5f, 7), "the time has a key");
            Assert.AreEqual(3, curve.length);
            Assert.AreEqual(1f, curve[1].value);

            Assert.AreEqual(1, curve.AddKey(new Keyframe(0.25f, 1, 5, 6)));
            AreKey(0.25f, 1, 5, 6, curve[1], "a full key keeps its tangents");
            AreKey(0, 0, 2, 2, curve[0], "and smooths nothing");
            Assert.AreEqual(-1, curve.AddKey(new Keyframe(0.25f, 3, 0, 0)));
        }

        [Test]
        public void MovingKeys()
        {
            var curve = new AnimationCurve(K(0, 0), K(1, 1), K(2, 2));
            Assert.AreEqual(1, curve.MoveKey(1, new Keyframe(2.000001f, 5, 7, 8)));
            Assert.AreEqual(new[] {0f, 1f, 2f}, Times(curve));
            AreKey(1, 5, 7, 8, curve[1], "onto a neighbour's time: the old time, the new value and slopes");

            curve = new AnimationCurve(K(0, 0), K(1, 1), K(2, 2));
            Assert.AreEqual(1, curve.MoveKey(0, K(1.5f, 9)));
            Assert.AreEqual(new[] {1f, 1.5f, 2f}, Times(curve));
            Assert.AreEqual(9f, curve[1].value);

            curve = new AnimationCurve(K(0, 0), K(1, 1), K(2, 2));
            Assert.AreEqual(2, curve.MoveKey(0, K(5, 3)), "past the last key");
            Assert.AreEqual(new[] {1f, 2f, 5f}, Times(curve));
        }

        [Test]
        public void SmoothingAndRemovingKeys()
        {
            var curve = new AnimationCurve(K(0, 0), new Keyframe(1, 1, 4, 4), K(2, 0));
            curve.SmoothTangents(1, 0);
            AreKey(1, 1, 0, 0, curve[1], "a peak smooths flat");

            // Weight 1 takes the incoming segment's slope, -1 the outgoing one.
            curve = new AnimationCurve(K(0, 0), K(1, 1), K(3, 0));
            curve.SmoothTangents(1, 1);
            Assert.AreEqual(1f, curve[1].inTangent);
            curve.SmoothTangents(1, -1);
            Assert.AreEqual(-0.5f, curve[1].outTangent);
            curve.SmoothTangents(0, 0);
            Assert.AreEqual(1f, curve[0].outTangent, "the first key takes its segment's slope");

            curve.RemoveKey(1);
            Assert.AreEqual(new[] {0f, 3f}, Times(curve));
        }

        [Test]
        public void WrapModes()
        {
            var fresh = new AnimationCurve();
            Assert.AreEqual(WrapMode.ClampForever, fresh.preWrapMode);
            Assert.AreEqual(8, (int)fresh.postWrapMode);

            var curve = new AnimationCurve(new Keyframe(0, 0, 1, 1), new Keyframe(1, 1, 1, 1));
            Assert.AreEqual(1f, curve.Evaluate(1.25f), "clamped after the last key");
            curve.postWrapMode = WrapMode.Loop;
            Assert.AreEqual(WrapMode.Loop, curve.postWrapMode);
            Assert.AreEqual(curve.Evaluate(0.25f), curve.Evaluate(1.25f), 1e-6f);
            curve.postWrapMode = WrapMode.PingPong;
            Assert.AreEqual(curve.Evaluate(0.75f), curve.Evaluate(1.25f), 1e-6f);
            curve.postWrapMode = (WrapMode)7;
            Assert.AreEqual(WrapMode.ClampForever, curve.postWrapMode, "an unknown mode clamps");
            curve.preWrapMode = WrapMode.Loop;
            Assert.AreEqual(curve.Evaluate(0.75f), curve.Evaluate(-0.25f), 1e-6f);
            Assert.AreEqual(WrapMode.ClampForever, curve.postWrapMode, "each side has its own mode");
        }

        [Test]
        public void TheTangentModeReadsZero()
        {
            var key = new Keyframe(0, 1);
            key.tangentMode = 3;
            Assert.AreEqual(0, key.tangentMode);
        }

        [Test]
        public void IndicesOutsideTheKeysRaiseNamingTheOperation()
        {
            var curve = new AnimationCurve(K(0, 0), K(1, 1), K(2, 2));
            var calls = new object[][]
            {
                new object[] {"GetKey", (TestDelegate)(() => { var k = curve[curve.length]; })},
                new object[] {"GetKey", (TestDelegate)(() => { var k = curve[-1]; })},
                new object[] {"MoveKey", (TestDelegate)(() => curve.MoveKey(-1, K(0.5f, 0)))},
                new object[] {"MoveKey", (TestDelegate)(() => curve.MoveKey(3, K(0.5f, 0)))},
                new object[] {"RemoveKey", (TestDelegate)(() => curve.RemoveKey(3))},
                new object[] {"SmoothTangents", (TestDelegate)(() => curve.SmoothTangents(5, 0))},
                new object[] {"SmoothTangents", (TestDelegate)(() => new AnimationCurve().SmoothTangents(0, 0))},
            };
            foreach (object[] call in calls)
            {
                var e = Assert.Throws<IndexOutOfRangeException>((TestDelegate)call[1], (string)call[0]);
                Assert.AreEqual((string)call[0], e.Message);
                Assert.AreEqual(new[] {0f, 1f, 2f}, Times(curve), (string)call[0] + " changes nothing");
            }
        }

        [Test]
        public void EveryMemberOfACurveWithoutARecordRaisesGetRef()
        {
            // Made without its constructor, as a deserialiser may: no native curve.
            var curve = (AnimationCurve)FormatterServices.GetUninitializedObject(typeof(AnimationCurve));
            var calls = new object[][]
            {
                new object[] {"Evaluate", (TestDelegate)(() => curve.Evaluate(0.5f))},
                new object[] {"keys get", (TestDelegate)(() => { var k = curve.keys; })},
                new object[] {"keys set", (TestDelegate)(() => curve.keys = new[] {K(0, 0)})},
                new object[] {"indexer", (TestDelegate)(() => { var k = curve[0]; })},
                new object[] {"length", (TestDelegate)(() => { var n = curve.length; })},
                new object[] {"AddKey(float, float)", (TestDelegate)(() => curve.AddKey(0, 0))},
                new object[] {"AddKey(Keyframe)", (TestDelegate)(() => curve.AddKey(K(0, 0)))},
                new object[] {"MoveKey", (TestDelegate)(() => curve.MoveKey(0, K(0, 0)))},
                new object[] {"RemoveKey", (TestDelegate)(() => curve.RemoveKey(0))},
                new object[] {"SmoothTangents", (TestDelegate)(() => curve.SmoothTangents(0, 0))},
                new object[] {"preWrapMode get", (TestDelegate)(() => { var m = curve.preWrapMode; })},
                new object[] {"preWrapMode set", (TestDelegate)(() => curve.preWrapMode = WrapMode.Loop)},
                new object[] {"postWrapMode get", (TestDelegate)(() => { var m = curve.postWrapMode; })},
                new object[] {"postWrapMode set", (TestDelegate)(() => curve.postWrapMode = WrapMode.Loop)},
            };
            foreach (object[] call in calls)
            {
                var e = Assert.Throws<NullReferenceException>((TestDelegate)call[1], (string)call[0]);
                Assert.AreEqual("GetRef", e.Message, (string)call[0]);
            }
            GC.SuppressFinalize(curve);
        }

        [Test]
        public void HostileKeyTimesNeverReachOutsideTheKeys()
        {
            var curve = new AnimationCurve();
            curve.keys = new[] {K(float.NaN, 1), K(2, 2), K(float.PositiveInfinity, 3), K(float.NaN, 4), K(float.NegativeInfinity, 5), K(0, 6)};
            Assert.AreEqual(6, curve.length);
            Assert.AreEqual(new[] {float.NegativeInfinity, 0f, 2f, float.PositiveInfinity}, new[] {curve[0].time, curve[1].time, curve[2].time, curve[3].time},
                            "the ordered times first, NaN after them");
            foreach (float t in new[] {-1e30f, -1, 0, 0.5f, 1, 2, 3, 1e30f, float.NaN, float.PositiveInfinity, float.NegativeInfinity})
                curve.Evaluate(t);
            foreach (WrapMode mode in new[] {WrapMode.Loop, WrapMode.PingPong})
            {
                curve.preWrapMode = mode;
                curve.postWrapMode = mode;
                foreach (float t in new[] {-5, 0.5f, 7, float.NaN})
                    curve.Evaluate(t);
            }

            var plain = new AnimationCurve(K(0, 0), K(1, 1), K(2, 2));
            int added = plain.AddKey(new Keyframe(float.NaN, 9, 0, 0));
            Assert.That(added >= 0 && added < plain.length, "a NaN key lands inside the list: " + added);
            int smoothed = plain.AddKey(float.NaN, 8);
            Assert.That(smoothed >= 0 && smoothed < plain.length, "smoothed: " + smoothed);
            int moved = plain.MoveKey(plain.length - 1, K(float.NaN, 7));
            Assert.That(moved >= -1 && moved < plain.length, "moved: " + moved);
            for (int i = 0; i < plain.length; i++)
                plain.SmoothTangents(i, 0.5f);
            plain.Evaluate(0.5f);
        }

        [Test]
        public void ManyKeysTravelAsOneBlock()
        {
            var keys = new Keyframe[100000];
            for (int i = 0; i < keys.Length; i++)
                keys[i] = new Keyframe(keys.Length - i, i, 0.5f, -0.5f);
            var curve = new AnimationCurve();
            curve.keys = keys;
            Keyframe[] back = curve.keys;
            Assert.AreEqual(keys.Length, back.Length);
            for (int i = 0; i < back.Length; i++)
                if (back[i].time != i + 1 || back[i].value != keys.Length - 1 - i || back[i].inTangent != 0.5f)
                    Assert.Fail("key " + i + " reads back as " + back[i].time + ", " + back[i].value);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void LeaveCurves(int count)
        {
            for (int i = 0; i < count; i++)
                new AnimationCurve(K(0, i), K(1, -i)).AddKey(0.5f, 0);
        }

        [Test]
        public void CollectedCurvesAreReleasedOnceEachByTheMainThreadDrain()
        {
            LifecycleCalls.DrainDeferredReleases();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            LifecycleCalls.DrainDeferredReleases();
            int before = MathCalls.ReleasedCurveCount();
            LeaveCurves(10000);
            // The collector may keep an object or two seen on the stack for a round.
            int drained = before;
            for (int round = 0; round < 5 && drained - before < 10000; round++)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                Assert.AreEqual(drained, MathCalls.ReleasedCurveCount(), "finalisers only queue the release");
                LifecycleCalls.DrainDeferredReleases();
                drained = MathCalls.ReleasedCurveCount();
            }
            int released = drained - before;
            Assert.GreaterOrEqual(released, 10000, "each finalised curve released its record");
            Assert.LessOrEqual(released, 10064, "and only once (a few more may be earlier tests' stragglers)");
            Assert.AreEqual(0, LifecycleCalls.DrainDeferredReleases(), "the queue is empty after the drain");
        }
    }
}
