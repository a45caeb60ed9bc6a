using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Mathf's edges, one table per member family.
    [TestFixture]
    public class MathfTests
    {
        [TestCase(0.5f, 0)]
        [TestCase(1.5f, 2)]
        [TestCase(2.5f, 2)]
        [TestCase(-0.5f, 0)]
        [TestCase(-1.5f, -2)]
        [TestCase(-2.5f, -2)]
        [TestCase(3e9f, 2147483647)]
        [TestCase(-3e9f, -2147483648)]
        [TestCase(float.NaN, 0)]
        [TestCase(2.5000002f, 3)]
        public void RoundToIntGoesToTheEvenNeighbourAndSaturates(float value, int expected)
        {
            Assert.AreEqual(expected, Mathf.RoundToInt(value));
            if (!float.IsNaN(value) && Math.Abs(value) < 1e9f)
                Assert.AreEqual((float)expected, Mathf.Round(value));
        }

        [TestCase(-0.5f, -1, 0)]
        [TestCase(2f, 2, 2)]
        [TestCase(2.1f, 2, 3)]
        [TestCase(-2.1f, -3, -2)]
        [TestCase(float.NaN, 0, 0)]
        public void FloorAndCeilToInt(float value, int floor, int ceil)
        {
            Assert.AreEqual(floor, Mathf.FloorToInt(value));
            Assert.AreEqual(ceil, Mathf.CeilToInt(value));
        }

        [TestCase(0f, 1f)]
        [TestCase(-0f, 1f)]
        [TestCase(float.NaN, -1f)]
        [TestCase(-3f, -1f)]
        [TestCase(2f, 1f)]
        public void Sign(float value, float expected) { Assert.AreEqual(expected, Mathf.Sign(value)); }

        [TestCase(5f, 10f, 1f, 10f)]
        [TestCase(-1f, 0f, 1f, 0f)]
        [TestCase(2f, 0f, 1f, 1f)]
        [TestCase(float.NaN, 0f, 1f, float.NaN)]
        public void ClampTestsTheMinimumFirst(float value, float min, float max, float expected)
        {
            Assert.AreEqual(expected, Mathf.Clamp(value, min, max));
            if (!float.IsNaN(value))
                Assert.AreEqual((int)expected, Mathf.Clamp((int)value, (int)min, (int)max));
        }

        [Test]
        public void Clamp01PassesNaN() { Assert.IsNaN(Mathf.Clamp01(float.NaN)); }

        [Test]
        public void MinAndMaxTakeTheSecondOnNaNAndZeroForEmptyLists()
        {
            Assert.AreEqual(1f, Mathf.Min(float.NaN, 1f));
            Assert.IsNaN(Mathf.Min(1f, float.NaN));
            Assert.AreEqual(1f, Mathf.Max(float.NaN, 1f));
            Assert.IsNaN(Mathf.Max(1f, float.NaN));
            Assert.AreEqual(0f, Mathf.Min(new float[0]));
            Assert.AreEqual(0f, Mathf.Max(new float[0]));
            Assert.AreEqual(0, Mathf.Min(new int[0]));
            Assert.AreEqual(0, Mathf.Max(new int[0]));
            Assert.AreEqual(-4f, Mathf.Min(3f, -4f, 2f));
            Assert.AreEqual(7, Mathf.Max(3, 7, -2));
            // A NaN later in the list never replaces the running value; a NaN first stays.
            Assert.AreEqual(1f, Mathf.Min(1f, float.NaN, 2f));
            Assert.IsNaN(Mathf.Max(new[] {float.NaN, 5f}));
            Assert.Throws<NullReferenceException>(() => Mathf.Min((float[])null));
        }

        [Test]
        public void AbsOfTheSmallestIntRaises()
        {
            Assert.Throws<OverflowException>(() => Mathf.Abs(int.MinValue));
            Assert.AreEqual(int.MaxValue, Mathf.Abs(-int.MaxValue));
            Assert.AreEqual(2.5f, Mathf.Abs(-2.5f));
        }

        [TestCase("Lerp", 0f, 10f, 2f, 10f)]
        [TestCase("Lerp", 0f, 10f, -1f, 0f)]
        [TestCase("LerpAngle", 350f, 10f, 0.5f, 360f)]
        [TestCase("MoveTowards", 0f, 10f, 3f, 3f)]
        [TestCase("MoveTowards", 0f, 1f, 3f, 1f)]
        [TestCase("MoveTowards", 0f, 10f, -3f, -3f)]
        [TestCase("MoveTowardsAngle", 350f, 10f, 5f, 355f)]
        [TestCase("Repeat", -1f, 3f, 0f, 2f)]
        [TestCase("Repeat", 7f, 3f, 0f, 1f)]
        [TestCase("PingPong", 4f, 3f, 0f, 2f)]
        [TestCase("DeltaAngle", 10f, 350f, 0f, -20f)]
        [TestCase("DeltaAngle", 0f, 180f, 0f, 180f)]
        [TestCase("DeltaAngle", 0f, 540f, 0f, 180f)]
        [TestCase("InverseLerp", 10f, 0f, 2f, 0.8f)]
        [TestCase("InverseLerp", 5f, 5f, 7f, 0f)]
        [TestCase("InverseLerp", 0f, 10f, -1f, 0f)]
        [TestCase("InverseLerp", 0f, 10f, 11f, 1f)]
        [TestCase("InverseLerp", 10f, 0f, 11f, 0f)]
        [TestCase("InverseLerp", 10f, 0f, -1f, 1f)]
        [TestCase("SmoothStep", 0f, 10f, 0.5f, 5f)]
        [TestCase("SmoothStep", 0f, 10f, 2f, 10f)]
        [TestCase("Gamma", -4f, 2f, 2f, -4f)]
        [TestCase("Gamma", -1f, 2f, 2f, -0.5f)]
        public void Interpolation(string member, float a, float b, float c, float expected)
        {
            float result;
            switch (member)
            {
                case "Lerp": result = Mathf.Lerp(a, b, c); break;
                case "LerpAngle": result = Mathf.LerpAngle(a, b, c); break;
                case "MoveTowards": result = Mathf.MoveTowards(a, b, c); break;
                case "MoveTowardsAngle": result = Mathf.MoveTowardsAngle(a, b, c); break;
                case "Repeat": result = Mathf.Repeat(a, b); break;
                case "PingPong": result = Mathf.PingPong(a, b); break;
                case "DeltaAngle": result = Mathf.DeltaAngle(a, b); break;
                case "InverseLerp": result = Mathf.InverseLerp(a, b, c); break;
                case "SmoothStep": result = Mathf.SmoothStep(a, b, c); break;
                default: result = Mathf.Gamma(a, b, c); break;
            }
            Assert.AreEqual(expected, result, 1e-6f);
        }

        [Test]
        public void RepeatAndPingPongOfLengthZeroAreNaN()
        {
            Assert.IsNaN(Mathf.Repeat(1f, 0f));
            Assert.IsNaN(Mathf.PingPong(1f, 0f));
        }

        [TestCase(1f, 1.0000005f, true)]
        [TestCase(1f, 1.000002f, false)]
        [TestCase(0f, 0f, true)]
        [TestCase(1e-38f, 0f, true)]
        [TestCase(1e-37f, 0f, false)]
        [TestCase(float.NaN, float.NaN, false)]
        public void Approximately(float a, float b, bool expected) { Assert.AreEqual(expected, Mathf.Approximately(a, b)); }

        [Test]
        public void SmoothDampUsesTheShortestTimeAndKeepsStillAtZeroSpeed()
        {
            // smoothTime 0 behaves as 0.0001 (omega 20000).
            float v1 = 0f, v2 = 0f;
            Assert.AreEqual(Mathf.SmoothDamp(0f, 1f, ref v1, 0.0001f, 100f, 0.00001f), Mathf.SmoothDamp(0f, 1f, ref v2, 0f, 100f, 0.00001f));
            Assert.AreEqual(v1, v2);
            float velocity = 0f;
            Assert.AreEqual(3f, Mathf.SmoothDamp(3f, 8f, ref velocity, 0.5f, 0f, 0.02f));
            Assert.AreEqual(0f, velocity);
        }

        // The fault mended: a paused caller (deltaTime 0) at its target used to get 0 / 0 as its
        // velocity and NaN positions from then on.
        [TestCase(false)]
        [TestCase(true)]
        public void SmoothDampWithZeroDeltaTimeAtTheTargetKeepsAFiniteVelocity(bool angle)
        {
            float velocity = 0f, position = 5f;
            for (int step = 0; step < 3; step++)
                position = angle ? Mathf.SmoothDampAngle(position, 5f, ref velocity, 0.3f, Mathf.Infinity, 0f)
                                 : Mathf.SmoothDamp(position, 5f, ref velocity, 0.3f, Mathf.Infinity, 0f);
            Assert.AreEqual(5f, position);
            Assert.AreEqual(0f, velocity);
            position = angle ? Mathf.SmoothDampAngle(position, 9f, ref velocity, 0.3f, Mathf.Infinity, 0.02f)
                             : Mathf.SmoothDamp(position, 9f, ref velocity, 0.3f, Mathf.Infinity, 0.02f);
            Assert.IsFalse(float.IsNaN(position) || float.IsNaN(velocity));
            Assert.Greater(position, 5f);
        }

        [Test]
        public void SmoothDampStopsOnTheTargetWhenAStepPassesIt()
        {
            float velocity = 100f;
            Assert.AreEqual(1f, Mathf.SmoothDamp(0.99f, 1f, ref velocity, 0.1f, Mathf.Infinity, 0.1f));
            Assert.AreEqual(0f, velocity);
            // SmoothDampAngle goes the short way round: from 350 to 10 it moves up past 360.
            velocity = 0f;
            Assert.Greater(Mathf.SmoothDampAngle(350f, 10f, ref velocity, 0.3f, Mathf.Infinity, 0.02f), 350f);
        }

        [Test]
        public void TheShortOverloadsReadTheFrameTime()
        {
            float velocity = 0f, expectedVelocity = 0f;
            float expected = Mathf.SmoothDamp(0f, 10f, ref expectedVelocity, 0.3f, Mathf.Infinity, Time.deltaTime);
            Assert.AreEqual(expected, Mathf.SmoothDamp(0f, 10f, ref velocity, 0.3f));
            Assert.AreEqual(expectedVelocity, velocity);
        }

        [Test]
        public void LinesCrossParallelLinesDoNotAndEndPointsCount()
        {
            Vector2 result = new Vector2(7f, 7f);
            Assert.IsFalse(Mathf.LineIntersection(new Vector2(0f, 0f), new Vector2(1f, 1f), new Vector2(0f, 1f), new Vector2(1f, 2f), ref result));
            Assert.AreEqual(7f, result.x);
            Assert.AreEqual(7f, result.y);
            Assert.IsTrue(Mathf.LineIntersection(new Vector2(0f, 0f), new Vector2(1f, 1f), new Vector2(0f, 4f), new Vector2(4f, 0f), ref result));
            Assert.AreEqual(2f, result.x);
            Assert.AreEqual(2f, result.y);
            Assert.IsTrue(Mathf.LineSegmentIntersection(new Vector2(0f, 0f), new Vector2(2f, 0f), new Vector2(2f, 0f), new Vector2(2f, 3f), ref result));
            Assert.AreEqual(2f, result.x);
            Assert.AreEqual(0f, result.y);
            result = new Vector2(7f, 7f);
            Assert.IsFalse(Mathf.LineSegmentIntersection(new Vector2(0f, 0f), new Vector2(1f, 0f), new Vector2(2f, -1f), new Vector2(2f, 1f), ref result));
            Assert.IsFalse(Mathf.LineSegmentIntersection(new Vector2(0f, 0f), new Vector2(4f, 0f), new Vector2(2f, 1f), new Vector2(2f, 3f), ref result));
            Assert.AreEqual(7f, result.x);
        }

        [Test]
        public void UnsupportedOperationLogsOneErrorAndWritesZero()
        {
            float value = 3f;
            LifecycleCalls.StartLogCapture();
            Mathf.UnsupportedOperation(ref value, 1f, 2f);
            Assert.AreEqual(0f, value);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(Mathf.UnsupportedOperationMessage, 0x4100));
        }

        [Test]
        public void ForwardersWidenComputeInDoubleAndNarrow()
        {
            Assert.AreEqual(3f, Mathf.Log(8f, 2f));
            // A base of 1 divides by ln 1 = 0 rather than answering NaN.
            Assert.AreEqual(float.PositiveInfinity, Mathf.Log(8f, 1f));
            Assert.AreEqual((float)Math.Atan2(1.0, -2.0), Mathf.Atan2(1f, -2f));
            Assert.IsNaN(Mathf.Sqrt(-1f));
            Assert.AreEqual((float)Math.Pow(1.1f, 30.0f), Mathf.Pow(1.1f, 30f));
            Assert.AreEqual(-3f, Mathf.Ceil(-3.5f));
            Assert.AreEqual(-4f, Mathf.Floor(-3.5f));
        }

        [Test]
        public void ConstantsAreTheSinglePrecisionValues()
        {
            Assert.AreEqual(float.Epsilon, Mathf.Epsilon);
            Assert.AreEqual((float)Math.PI, Mathf.PI);
            Assert.AreEqual((float)(Math.PI / 180.0), Mathf.Deg2Rad);
            Assert.AreEqual((float)(180.0 / Math.PI), Mathf.Rad2Deg);
        }
    }
}
