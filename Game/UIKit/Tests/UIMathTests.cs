using System;
using System.Diagnostics;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIMathTests : KitFixture
    {
        static void AreClose(double expected, double actual, string what)
        {
            Assert.AreEqual(expected, actual, Math.Abs(expected) * 1e-4 + 1e-7, what);
        }

        // ---- scalars and indices ----

        [TestCase(-3, 5, 0)]
        [TestCase(7, 5, 4)]
        [TestCase(2, 5, 2)]
        [TestCase(0, 0, -1)]
        public void ClampToRange(int index, int count, int expected) { Assert.AreEqual(expected, UIMath.ClampToRange(index, count)); }

        [TestCase(-1, 4, 3)]
        [TestCase(9, 4, 1)]
        [TestCase(4, 4, 0)]
        [TestCase(2, 0, 0)]
        [TestCase(2, -3, 0)]
        [TestCase(int.MinValue, 3, 1)]
        [TestCase(int.MaxValue, 7, 1)]
        [TestCase(int.MinValue, 1, 0)]
        public void WrapIndexAnswersAtOnce(int index, int count, int expected)
        {
            var clock = Stopwatch.StartNew();
            Assert.AreEqual(expected, UIMath.WrapIndex(index, count));
            Assert.Less(clock.ElapsedMilliseconds, 100, "no stepping by count");
        }

        [TestCase(540f, 180f)]
        [TestCase(-190f, 170f)]
        [TestCase(180f, 180f)]
        [TestCase(-180f, -180f)]
        [TestCase(-540f, -180f)]
        [TestCase(725f, 5f)]
        [TestCase(-725f, -5f)]
        [TestCase(90f, 90f)]
        public void NormalizeAngle(float degrees, float expected) { Assert.AreEqual(expected, UIMath.NormalizeAngle(degrees), 1e-4f); }

        [TestCase(1e30f)]
        [TestCase(-3.4e38f)]
        [TestCase(float.PositiveInfinity)]
        [TestCase(float.NaN)]
        public void NormalizeAngleOfHugeAnglesEnds(float degrees)
        {
            float result = UIMath.NormalizeAngle(degrees);
            if (!float.IsInfinity(degrees) && !float.IsNaN(degrees))
                Assert.That(result >= -180f && result <= 180f, "in range: " + result);
        }

        [TestCase(10, 'A')]
        [TestCase(15, 'F')]
        [TestCase(16, 'F')]
        [TestCase(3, '3')]
        public void HexDigitChar(int value, char expected) { Assert.AreEqual(expected, UIMath.HexDigitChar(value)); }

        [TestCase('g', 15)]
        [TestCase('a', 10)]
        [TestCase('F', 15)]
        [TestCase('7', 7)]
        [TestCase(' ', 15)]
        public void HexDigitValue(char digit, int expected) { Assert.AreEqual(expected, UIMath.HexDigitValue(digit)); }

        [TestCase(0xABC, "000ABC")]
        [TestCase(-1, "FFFFFF")]
        [TestCase(0x12FEDCBA, "FEDCBA")]
        public void FormatHex24(int value, string expected) { Assert.AreEqual(expected, UIMath.FormatHex24(value)); }

        [TestCase(1f, 1f, 1f, 1f, -1)]
        [TestCase(1f, 0f, 0f, 1f, -16776961)]
        [TestCase(0f, 0f, 0f, 0f, 0)]
        [TestCase(0.5f, 0.25f, 0f, 1f, unchecked((int)0x804000FF))]
        public void PackColor(float r, float g, float b, float a, int expected)
        {
            Assert.AreEqual(expected, UIMath.PackColor(new Color(r, g, b, a)));
        }

        [Test]
        public void UnpackColorReadsTheBytesFromRedDown()
        {
            Color white = UIMath.UnpackColor(-1);
            Assert.AreEqual(new[] { 1f, 1f, 1f, 1f }, new[] { white.r, white.g, white.b, white.a });
            Color mixed = UIMath.UnpackColorBits(0x00FF8001u);
            Assert.AreEqual(new[] { 0f, 1f, 128f / 255f, 1f / 255f }, new[] { mixed.r, mixed.g, mixed.b, mixed.a });
        }

        [Test]
        public void PackedColoursSurviveTheRoundTrip()
        {
            var random = new System.Random(103);
            for (int i = 0; i < 10000; ++i)
            {
                int packed = random.Next(int.MinValue, int.MaxValue);
                Color once = UIMath.UnpackColor(packed);
                Assert.AreEqual(packed, UIMath.PackColor(once), "packed " + packed);
                Color twice = UIMath.UnpackColor(UIMath.PackColor(once));
                Assert.AreEqual(new[] { once.r, once.g, once.b, once.a }, new[] { twice.r, twice.g, twice.b, twice.a });
            }
        }

        [TestCase(5, 4, "0101")]
        [TestCase(256, 9, "1 00000000")]
        [TestCase(0x123, 12, "0001 00100011")]
        [TestCase(0x10203, 17, "1 00000010 00000011")]
        [TestCase(0, 0, "")]
        public void FormatBits(int value, int bits, string expected) { Assert.AreEqual(expected, UIMath.FormatBits(value, bits)); }

        // ---- rectangles ----

        [Test]
        public void PixelsAndTextureCoordinatesConvertBothWays()
        {
            Rect uv = UIMath.PixelsToUV(new Rect(8f, 0f, 16f, 16f), 64, 64);
            Assert.AreEqual(new[] { 0.125f, 0.375f, 0.75f, 1f }, new[] { uv.xMin, uv.xMax, uv.yMin, uv.yMax });
            Rect pixels = UIMath.UVToPixels(uv, 64, 64, true);
            Assert.AreEqual(new[] { 8f, 0f, 16f, 16f }, new[] { pixels.x, pixels.y, pixels.width, pixels.height });
            Rect unchanged = UIMath.PixelsToUV(new Rect(8f, 0f, 16f, 16f), 0, 64);
            Assert.AreEqual(new[] { 8f, 0f, 16f, 16f }, new[] { unchanged.x, unchanged.y, unchanged.width, unchanged.height });
            Rect unrounded = UIMath.UVToPixels(new Rect(0.11f, 0f, 0.5f, 0.5f), 10, 10, false);
            Assert.AreEqual(1.1f, unrounded.xMin, 1e-5f);
        }

        [Test]
        public void SnappedTextureCoordinatesSitOnWholePixels()
        {
            Rect snapped = UIMath.SnapUVToPixels(new Rect(0.11f, 0.11f, 0.3f, 0.3f), 10, 10);
            Assert.AreEqual(0.1f, snapped.x, 1e-6f);
            Assert.AreEqual(0.1f, snapped.y, 1e-6f);
            Assert.AreEqual(0.3f, snapped.width, 1e-6f);
            Assert.AreEqual(0.3f, snapped.height, 1e-6f);
        }

        [TestCase(-160f, -50f, -60f, 50f, -146f, -96f, 146f, 96f, 14f, 0f)]
        [TestCase(100f, 60f, 200f, 120f, -146f, -96f, 146f, 96f, -54f, -24f)]
        [TestCase(-10f, -10f, 10f, 10f, -146f, -96f, 146f, 96f, 0f, 0f)]
        // A rectangle larger than the area covers it: only a gap at one side is closed.
        [TestCase(-250f, 0f, 150f, 10f, -100f, 0f, 100f, 10f, 0f, 0f)]
        [TestCase(-50f, 0f, 350f, 10f, -100f, 0f, 100f, 10f, -50f, 0f)]
        [TestCase(-350f, 0f, 50f, 10f, -100f, 0f, 100f, 10f, 50f, 0f)]
        [TestCase(-300f, 0f, 100f, 10f, -100f, 0f, 100f, 10f, 0f, 0f)]
        [TestCase(0f, -700f, 10f, -300f, 0f, -100f, 10f, 100f, 0f, 400f)]
        public void OffsetIntoAreaMovesInsideOrCloses(float rx0, float ry0, float rx1, float ry1, float ax0, float ay0, float ax1,
                                                       float ay1, float x, float y)
        {
            Vector2 offset = UIMath.OffsetIntoArea(new Vector2(rx0, ry0), new Vector2(rx1, ry1), new Vector2(ax0, ay0), new Vector2(ax1, ay1));
            Assert.AreEqual(x, offset.x, 1e-4f);
            Assert.AreEqual(y, offset.y, 1e-4f);
        }

        // ---- springs, against a model in double precision ----

        static double ModelFactor(double strength, int milliseconds)
        {
            double step = Math.Min(Math.Max(0.001 * strength, 0.0), 1.0), factor = 0.0;
            for (int i = 0; i < milliseconds; ++i)
                factor += (1.0 - factor) * step;
            return factor;
        }

        [TestCase(10f, 0.016f, 16)]
        [TestCase(10f, 3f, 1000)]
        [TestCase(10f, 1f, 1000)]
        [TestCase(250f, 0.0333f, 33)]
        [TestCase(10f, 0f, 0)]
        [TestCase(10f, -0.5f, 0)]
        public void SpringFactorSimulatesWholeMilliseconds(float strength, float deltaTime, int milliseconds)
        {
            AreClose(ModelFactor(strength, milliseconds), UIMath.SpringFactor(strength, deltaTime), "factor");
        }

        [Test]
        public void SpringsOfTheTable()
        {
            AreClose(1.0 - Math.Pow(0.99, 16), UIMath.SpringFactor(10f, 0.016f), "1 - 0.99^16");
            AreClose(0.148542, UIMath.SpringFactor(10f, 0.016f), "the figure");
            Assert.AreEqual(UIMath.SpringFactor(10f, 1f), UIMath.SpringFactor(10f, 3f), "three seconds count as one");
            AreClose(0.999957, UIMath.SpringFactor(10f, 3f), "the figure");
            Assert.AreEqual(0f, UIMath.SpringFactor(10f, 0f));
            AreClose(100.0 * ModelFactor(10, 16), UIMath.SpringLerpFloat(0f, 100f, 10f, 0.016f), "lerp");
            AreClose(14.8542, UIMath.SpringLerpFloat(0f, 100f, 10f, 0.016f), "the figure");
            Assert.AreEqual(5f, UIMath.SpringLerpFloat(5f, 100f, 10f, 0f));
            Vector3 lerped = UIMath.SpringLerpVector3(Vector3.zero, new Vector3(100f, -50f, 0f), 10f, 0.016f);
            AreClose(-50.0 * ModelFactor(10, 16), lerped.y, "vector");
        }

        [TestCase(10f, 0.016f)]
        [TestCase(10f, 0.5f)]
        [TestCase(100f, 0.033f)]
        [TestCase(999f, 0.016f)]
        public void SpringDampenMovesByTheIntegratedVelocity(float strength, float deltaTime)
        {
            int milliseconds = (int)Math.Round(deltaTime * 1000.0);
            double damping = 1.0 - strength * 0.001, total = Math.Pow(damping, milliseconds);
            double moved = 100.0 * ((total - 1.0) / Math.Log(damping)) * 0.06;
            var velocity = new Vector3(100f, 0f, 0f);
            Vector3 step = UIMath.SpringDampen(ref velocity, strength, deltaTime);
            AreClose(moved, step.x, "moved");
            AreClose(100.0 * total, velocity.x, "velocity");
            Assert.AreEqual(0f, step.y);
            var flat = new Vector2(100f, 0f);
            Vector2 flatStep = UIMath.SpringDampenVector2(ref flat, strength, deltaTime);
            AreClose(moved, flatStep.x, "moved in 2D");
            AreClose(100.0 * total, flat.x, "velocity in 2D");
        }

        [Test]
        public void SpringDampenOfTheTable()
        {
            var velocity = new Vector3(100f, 0f, 0f);
            Vector3 moved = UIMath.SpringDampen(ref velocity, 10f, 0.016f);
            AreClose(88.679, moved.x, "moved");
            AreClose(85.1458, velocity.x, "velocity");
        }

        // Strength 0 used to divide by ln(1) = 0, strengths of 1000 and more took the logarithm of 0
        // or less: every strength now gives finite values, and 0 or less moves nothing.
        [TestCase(0f)]
        [TestCase(-5f)]
        [TestCase(1000f)]
        [TestCase(5000f)]
        [TestCase(float.PositiveInfinity)]
        public void EveryStrengthDampensToFiniteValues(float strength)
        {
            var velocity = new Vector3(100f, -20f, 3f);
            Vector3 moved = UIMath.SpringDampen(ref velocity, strength, 0.016f);
            foreach (float value in new[] { moved.x, moved.y, moved.z, velocity.x, velocity.y, velocity.z })
                Assert.IsFalse(float.IsNaN(value) || float.IsInfinity(value), "strength " + strength + ": " + value);
            if (strength <= 0f)
            {
                Assert.AreEqual(Vector3.zero, moved);
                Assert.AreEqual(new[] { 100f, -20f, 3f }, new[] { velocity.x, velocity.y, velocity.z }, "velocity kept");
            }
            else
                Assert.Less(velocity.x, 100f);
        }

        [TestCase(float.NaN)]
        [TestCase(float.PositiveInfinity)]
        [TestCase(float.NegativeInfinity)]
        [TestCase(-1f)]
        [TestCase(1e30f)]
        public void AnyDeltaTimeEndsWithFiniteValues(float deltaTime)
        {
            var clock = Stopwatch.StartNew();
            var velocity = new Vector3(100f, 0f, 0f);
            var flat = new Vector2(0f, 100f);
            float[] results = {
                UIMath.SpringFactor(10f, deltaTime), UIMath.SpringLerpFloat(0f, 100f, 1e9f, deltaTime),
                UIMath.SpringDampen(ref velocity, 10f, deltaTime).x, velocity.x,
                UIMath.SpringDampenVector2(ref flat, 5000f, deltaTime).y, flat.y,
                UIMath.SpringLerpVector2(Vector2.zero, Vector2.one, -1e9f, deltaTime).x,
            };
            foreach (float value in results)
                Assert.IsFalse(float.IsNaN(value) || float.IsInfinity(value), "delta " + deltaTime + ": " + value);
            Assert.Less(clock.ElapsedMilliseconds, 100);
        }

        [TestCase(350f, 10f, 5f, 355f)]
        [TestCase(0f, 90f, 45f, 45f)]
        [TestCase(10f, 350f, 90f, -10f)]
        [TestCase(0f, 30f, 45f, 30f)]
        public void StepAngleTowardTakesTheShortWayLimited(float from, float to, float maxAngle, float expected)
        {
            Assert.AreEqual(expected, UIMath.StepAngleToward(from, to, maxAngle), 1e-4f);
        }

        // ---- pointer distances ----

        static readonly Vector2[] s_Quad = { new Vector2(0f, 0f), new Vector2(0f, 10f), new Vector2(10f, 10f), new Vector2(10f, 0f) };

        [TestCase(5f, 5f, 0f)]
        [TestCase(15f, 5f, 5f)]
        [TestCase(5f, -3f, 3f)]
        [TestCase(13f, 14f, 5f)]
        [TestCase(0.5f, 9.5f, 0f)]
        public void PointQuadDistance(float x, float y, float expected)
        {
            Assert.AreEqual(expected, UIMath.PointQuadDistance(s_Quad, new Vector2(x, y)), 1e-5f);
        }

        [TestCase(5f, 5f, 0f, 0f, 10f, 0f, 5f)]
        [TestCase(-3f, 4f, 0f, 0f, 10f, 0f, 5f)]
        [TestCase(2f, 2f, 1f, 1f, 1f, 1f, 1.4142135f)]
        public void PointSegmentDistance(float px, float py, float ax, float ay, float bx, float by, float expected)
        {
            Assert.AreEqual(expected, UIMath.PointSegmentDistance(new Vector2(px, py), new Vector2(ax, ay), new Vector2(bx, by)), 1e-5f);
        }

        [Test]
        public void TheWorldCornerFormSeesTheCornersThroughTheCamera()
        {
            Rect window = RenderCalls.GetWindowRect();
            RenderCalls.SetWindowRect(new Rect(0f, 0f, 200f, 100f));
            try
            {
                SeeCornersThroughTheCamera();
            }
            finally
            {
                RenderCalls.SetWindowRect(window);
            }
        }

        void SeeCornersThroughTheCamera()
        {
            Camera camera = Add<Camera>("Camera");
            camera.orthographic = true;
            camera.orthographicSize = 5f;
            camera.transform.position = new Vector3(1f, 2f, -10f);
            Vector3[] corners = { new Vector3(-2f, -1f, 0f), new Vector3(-2f, 3f, 0f), new Vector3(2.5f, 3f, 0f), new Vector3(2.5f, -1f, 0f) };
            var screen = new Vector2[4];
            for (int i = 0; i < 4; ++i)
                screen[i] = camera.WorldToScreenPoint(corners[i]);
            Assert.AreNotEqual(screen[0].x, screen[2].x, "the camera maps the corners apart");
            foreach (Vector2 pointer in new[] { new Vector2(0f, 0f), screen[0] + new Vector2(-7f, -3f), (screen[0] + screen[2]) * 0.5f })
                Assert.AreEqual(UIMath.PointQuadDistance(screen, pointer), UIMath.PointQuadDistance(corners, pointer, camera), 1e-4f);
        }

        // ---- pivots ----

        [TestCase(UIPivot.Center, 0.5f, 0.5f)]
        [TestCase(UIPivot.TopLeft, 0f, 1f)]
        [TestCase(UIPivot.BottomRight, 1f, 0f)]
        [TestCase(UIPivot.Top, 0.5f, 1f)]
        [TestCase(UIPivot.Left, 0f, 0.5f)]
        [TestCase(UIPivot.Right, 1f, 0.5f)]
        [TestCase(UIPivot.BottomLeft, 0f, 0f)]
        public void PivotOffsetsAndBack(UIPivot pivot, float x, float y)
        {
            Vector2 offset = UIMath.GetPivotOffset(pivot);
            Assert.AreEqual(new[] { x, y }, new[] { offset.x, offset.y });
            Assert.AreEqual(pivot, UIMath.PivotFromOffset(offset));
        }

        [TestCase(1f, 0f, UIPivot.BottomRight)]
        [TestCase(0.25f, 0.5f, UIPivot.Center)]
        [TestCase(0f, 1f, UIPivot.TopLeft)]
        [TestCase(0.25f, 1f, UIPivot.Top)]
        [TestCase(0f, 0.999f, UIPivot.Left)]
        public void PivotFromOffsetComparesExactly(float x, float y, UIPivot expected)
        {
            Assert.AreEqual(expected, UIMath.PivotFromOffset(new Vector2(x, y)));
        }

        // ---- screen density ----

        // The screen scale sets the density the host reports (160 per unit of scale here, 0 at
        // scale 0: the fallback of the phone platform).
        [TestCase(1f, 33f)]
        [TestCase(2f, 33f)]
        [TestCase(2f, 100f)]
        [TestCase(3f, 7f)]
        [TestCase(0f, 33f)]
        [TestCase(0f, 0f)]
        public void ScaleForDensityRoundsToAnEvenHeight(float screenScale, float height)
        {
            DeviceCalls.SetDevice(null, "", false);
            try
            {
                RenderCalls.SetScreenScale(screenScale);
                float dpi = Screen.dpi;
                if (screenScale == 0f)
                {
                    Assert.AreEqual(0f, dpi, "no density reported");
                    Assert.AreEqual(8, Application.platform);
                    dpi = 160f;
                }
                int expected = Mathf.RoundToInt(height * 96f / dpi);
                if ((expected & 1) != 0)
                    ++expected;
                int scaled = UIMath.ScaleForDensity(height);
                Assert.AreEqual(expected, scaled, "at " + dpi + " dpi");
                Assert.AreEqual(0, scaled & 1);
            }
            finally
            {
                DeviceCalls.SetDevice(null, "", false);
            }
        }

        [Test]
        public void MixAndFractionExtrapolateAndWrap()
        {
            Assert.AreEqual(15f, UIMath.Mix(10f, 20f, 0.5f));
            Assert.AreEqual(30f, UIMath.Mix(10f, 20f, 2f), "not clamped");
            Assert.AreEqual(0.25f, UIMath.Fraction(-1.75f));
            Assert.AreEqual(0.5f, UIMath.Fraction(3.5f));
        }
    }
}
