using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    [TestFixture]
    public class ColorTests
    {
        // Color -> Color32 truncates (never rounds) after Clamp01; NaN gives 0.
        [TestCase(0.5f, 0.5f, 0.5f, 0.5f, 127, 127, 127, 127)]
        [TestCase(1f, 1f, 1f, 1f, 255, 255, 255, 255)]
        [TestCase(-0.2f, 1.7f, 0.999f, float.NaN, 0, 255, 254, 0)]
        [TestCase(0.00392156886f, 0.0039f, 0.99999994f, 0f, 1, 0, 254, 0)]
        public void ColorToColor32Truncates(float r, float g, float b, float a, int er, int eg, int eb, int ea)
        {
            Color32 c = new Color(r, g, b, a);
            Assert.AreEqual(new Color32((byte)er, (byte)eg, (byte)eb, (byte)ea), c);
        }

        [Test]
        public void Color32ToColorDividesBy255()
        {
            Color c = new Color32(255, 128, 0, 1);
            Assert.AreEqual(1f, c.r);
            Assert.AreEqual(0.501960814f, c.g);
            Assert.AreEqual(0f, c.b);
            Assert.AreEqual(0.00392156886f, c.a);
        }

        [TestCase(0.5f, 127)]
        [TestCase(2f, 255)]
        [TestCase(-1f, 0)]
        [TestCase(float.NaN, 0)]
        [TestCase(1f, 255)]
        public void Color32LerpTruncatesAndClamps(float t, int expected)
        {
            byte e = (byte)expected;
            Assert.AreEqual(new Color32(e, e, e, e), Color32.Lerp(new Color32(0, 0, 0, 0), new Color32(255, 255, 255, 255), t));
        }

        [Test]
        public void Color32LerpDownwardsUsesTheSignedDifference()
        {
            Assert.AreEqual(new Color32(127, 0, 200, 255), Color32.Lerp(new Color32(255, 0, 200, 255), new Color32(0, 0, 200, 255), 0.5f));
        }

        [Test]
        public void NamedColoursGrayscaleAndLerp()
        {
            Color yellow = Color.yellow;
            Assert.AreEqual(ValueTestSupport.Bits(0.921568632f), ValueTestSupport.Bits(yellow.g));
            Assert.AreEqual(ValueTestSupport.Bits(0.0156862754f), ValueTestSupport.Bits(yellow.b));
            Assert.AreEqual(ValueTestSupport.Bits(235f / 255f), ValueTestSupport.Bits(yellow.g));
            Assert.AreEqual(1f, Color.white.grayscale);
            Assert.AreEqual(0.298999995f, new Color(1, 0, 0, 0).grayscale);
            Assert.IsTrue(Color.gray.Equals(Color.grey));
            Assert.AreEqual(1f, new Color(0.2f, 0.4f, 0.6f).a);
            Color a = new Color(0, 0, 0, 0), b = new Color(1, 0.5f, 0.25f, 1);
            Assert.IsTrue(b.Equals(Color.Lerp(a, b, 3)));
            Assert.IsTrue(a.Equals(Color.Lerp(a, b, -3)));
            Color scaled = new Color(0.5f, 0.5f, 0.5f, 0.5f).ScaleRGB(new Color(2, 2, 2, 9));
            Assert.IsTrue(new Color(1, 1, 1, 0.5f).Equals(scaled));
            Assert.IsTrue(new Color(2f, 0, 0, 0).Equals(new Color(1, 0, 0, 0) * 2f), "channels are not clamped");
        }

        [Test]
        public void LinearAndGammaConvertRgbThroughTheEngineAndKeepAlpha()
        {
            Color c = new Color(0.5f, 0.04f, 1f, 0.3f);
            Color linear = c.linear;
            Assert.AreEqual(Mathf.GammaToLinearSpace(0.5f), linear.r);
            Assert.AreEqual(0.04f / 12.92f, linear.g, 1e-9);
            Assert.AreEqual(1f, linear.b);
            Assert.AreEqual(0.3f, linear.a);
            Assert.AreEqual(Math.Pow((0.5 + 0.055) / 1.055, 2.4), linear.r, 1e-6);
            Color gamma = linear.gamma;
            Assert.AreEqual(0.3f, gamma.a);
            Assert.AreEqual(0.5f, gamma.r, 1e-4);
        }

        [TestCase(0.000005f, true)]
        [TestCase(0.00001f, false)]
        public void EqualityIsTheVector4Tolerance(float red, bool equal)
        {
            Color c = new Color(red, 0, 0, 0);
            Assert.AreEqual(equal, c == Color.clear);
            Assert.AreEqual(!equal, c != Color.clear);
            Assert.IsFalse(c.Equals(Color.clear));
        }

        [Test]
        public void HashAndExactEquality()
        {
            Color c = new Color(-1f, 0.5f, 2f, float.NaN);
            Assert.AreEqual(((Vector4)c).GetHashCode(), c.GetHashCode());
            Assert.AreEqual(ValueTestSupport.Bits(-1f) ^ (ValueTestSupport.Bits(0.5f) << 2) ^ (ValueTestSupport.Bits(2f) >> 2) ^
                            (ValueTestSupport.Bits(float.NaN) >> 1), c.GetHashCode());
            Assert.IsTrue(c.Equals((object)new Color(-1f, 0.5f, 2f, float.NaN)));
            Assert.IsFalse(c.Equals(null));
            Assert.IsFalse(c.Equals((Vector4)c));
        }

        [TestCase(4)]
        [TestCase(-1)]
        public void IndexOutsideFourRaisesTheVector3Message(int index)
        {
            Color c = Color.red;
            var error = Assert.Throws<IndexOutOfRangeException>(() => { c[index] = 0.5f; });
            var read = Assert.Throws<IndexOutOfRangeException>(() => { float unused = c[index]; });
            var vector = Assert.Throws<IndexOutOfRangeException>(() => { float unused = new Vector3()[3]; });
            Assert.AreEqual(vector.Message, error.Message);
            Assert.AreEqual(vector.Message, read.Message);
            Assert.IsTrue(Color.red.Equals(c));
            Assert.AreEqual(1f, c[3]);
        }

        [Test]
        public void TextFormsHoldTheChannels()
        {
            Color c = new Color(0.25f, 0.5f, 0.75f, 1f);
            string text = c.ToString("F2");
            foreach (float channel in new[] { 0.25f, 0.5f, 0.75f, 1f })
                StringAssert.Contains(channel.ToString("F2"), text);
            string bytes = new Color32(1, 22, 133, 255).ToString("X2");
            StringAssert.Contains("01", bytes);
            StringAssert.Contains("85", bytes);
            StringAssert.Contains("133", new Color32(1, 22, 133, 255).ToString());
        }
    }

    [TestFixture]
    public class RectTests
    {
        // (rect, point, allowInverse, contained)
        [TestCase(0f, 0f, 10f, 10f, 0f, 0f, false, true)]
        [TestCase(0f, 0f, 10f, 10f, 9.99f, 5f, false, true)]
        [TestCase(0f, 0f, 10f, 10f, 10f, 5f, false, false)]
        [TestCase(0f, 0f, 10f, 10f, 5f, 10f, false, false)]
        [TestCase(0f, 0f, 10f, 10f, float.NaN, 5f, false, false)]
        [TestCase(0f, 0f, 0f, 10f, 0f, 5f, false, false)]
        [TestCase(10f, 0f, -10f, 10f, 5f, 5f, false, false)]
        [TestCase(10f, 0f, -10f, 10f, 10f, 5f, true, true)]
        [TestCase(10f, 0f, -10f, 10f, 0.5f, 5f, true, true)]
        [TestCase(10f, 0f, -10f, 10f, 0f, 5f, true, false)]
        [TestCase(0f, 10f, 10f, -10f, 5f, 10f, true, true)]
        [TestCase(0f, 10f, 10f, -10f, 5f, 0f, true, false)]
        public void ContainsKeepsMinimumEdgesInside(float x, float y, float w, float h, float px, float py, bool inverse, bool inside)
        {
            Rect r = new Rect(x, y, w, h);
            Assert.AreEqual(inside, r.Contains(new Vector3(px, py, 7f), inverse));
            if (!inverse)
            {
                Assert.AreEqual(inside, r.Contains(new Vector2(px, py)));
                Assert.AreEqual(inside, r.Contains(new Vector3(px, py, -3f)));
            }
        }

        private static void ExpectRect(float x, float y, float w, float h, Rect r)
        {
            Assert.AreEqual(new[] { x, y, w, h }, new[] { r.x, r.y, r.width, r.height });
        }

        [Test]
        public void SettersKeepTheOppositeEdge()
        {
            Rect r = new Rect(0, 0, 10, 10);
            r.xMin = 5;
            ExpectRect(5, 0, 5, 10, r);
            r.xMax = 4;
            ExpectRect(5, 0, -1, 10, r);
            r = new Rect(0, 0, 10, 10);
            r.yMin = 4;
            ExpectRect(0, 4, 10, 6, r);
            r.yMax = 20;
            ExpectRect(0, 4, 10, 16, r);
            r.x = 3;
            ExpectRect(3, 4, 10, 16, r);
            r = new Rect(2, 2, 4, 6);
            r.center = new Vector2(0, 0);
            ExpectRect(-2, -3, 4, 6, r);
            r.min = new Vector2(-4, -4);
            r.max = new Vector2(1, 1);
            ExpectRect(-4, -4, 5, 5, r);
            r.position = new Vector2(7, 8);
            r.size = new Vector2(1, 2);
            ExpectRect(7, 8, 1, 2, r);
            Assert.AreEqual(new[] { 7f, 8f, 8f, 10f }, new[] { r.left, r.top, r.right, r.bottom });
        }

        [Test]
        public void MinMaxOrderOverlapsAndNormalizedPoints()
        {
            ExpectRect(1, 2, 3, 4, Rect.MinMaxRect(1, 2, 4, 6));
            ExpectRect(0, 0, 10, 5, Rect.OrderMinMax(new Rect(10, 0, -10, 5)));
            ExpectRect(0, 0, 10, 5, Rect.OrderMinMax(new Rect(10, 5, -10, -5)));
            Rect a = new Rect(0, 0, 10, 10);
            Assert.IsFalse(a.Overlaps(new Rect(10, 0, 5, 5)));
            Assert.IsFalse(a.Overlaps(new Rect(0, 10, 5, 5)));
            Assert.IsTrue(a.Overlaps(new Rect(9.5f, 9.5f, 1, 1)));
            Assert.IsFalse(a.Overlaps(new Rect(12, 5, -4, 2)));
            Assert.IsTrue(a.Overlaps(new Rect(12, 5, -4, 2), true));
            Vector2 p = Rect.NormalizedToPoint(new Rect(0, 0, 10, 20), new Vector2(0.5f, 2));
            Assert.AreEqual(new[] { 5f, 20f }, new[] { p.x, p.y });
            Vector2 n = Rect.PointToNormalized(new Rect(0, 0, 10, 20), new Vector2(2.5f, -4));
            Assert.AreEqual(new[] { 0.25f, 0f }, new[] { n.x, n.y });
            ExpectRect(1, 2, 3, 4, new Rect(Rect.MinMaxRect(1, 2, 4, 6)));
        }

        [Test]
        public void EqualityHashAndText()
        {
            Rect nan = new Rect(1, float.NaN, 3, 4);
            Rect copy = nan;
            Assert.IsFalse(nan == copy);
            Assert.IsTrue(nan != copy);
            Assert.IsTrue(nan.Equals((object)copy));
            Assert.IsTrue(new Rect(0, 0, 1, 1) == new Rect(-0f, 0, 1, 1));
            Assert.IsFalse(new Rect(0, 0, 1, 1).Equals(null));
            Rect r = new Rect(-1.5f, 2f, 1e-40f, -8f);
            Assert.AreEqual(ValueTestSupport.Bits(-1.5f) ^ (ValueTestSupport.Bits(1e-40f) << 2) ^ (ValueTestSupport.Bits(2f) >> 2) ^
                            (ValueTestSupport.Bits(-8f) >> 1), r.GetHashCode());
            string text = new Rect(1.25f, 2.5f, 3.75f, 4f).ToString("F3");
            foreach (float v in new[] { 1.25f, 2.5f, 3.75f, 4f })
                StringAssert.Contains(v.ToString("F3"), text);
        }
    }
}
