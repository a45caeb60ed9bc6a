using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Shared helpers of the value-type tests: float bit patterns, ULP tolerances, seeded inputs.
    public static class ValueTestSupport
    {
        public static int Bits(float f) { return BitConverter.ToInt32(BitConverter.GetBytes(f), 0); }

        // Two single-precision ULPs at the magnitude scale (at least the smallest normal's).
        public static double TwoUlps(double scale)
        {
            scale = Math.Max(Math.Abs(scale), 1.17549435e-38);
            return 2.0 * Math.Pow(2.0, Math.Floor(Math.Log(scale, 2.0)) - 23.0);
        }

        public static float Next(System.Random rng, float range) { return (float)((rng.NextDouble() * 2.0 - 1.0) * range); }

        public static Matrix4x4 RandomMatrix(System.Random rng, float range)
        {
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; i++)
                m[i] = Next(rng, range);
            return m;
        }

        public static Vector3 RandomVector(System.Random rng, float range)
        {
            return new Vector3(Next(rng, range), Next(rng, range), Next(rng, range));
        }
    }

    [TestFixture]
    public class Matrix4x4Tests
    {
        private static Matrix4x4 Numbered()
        {
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; i++)
                m[i] = i;
            return m;
        }

        [TestCase(0, 0, 0)]
        [TestCase(1, 2, 9)]
        [TestCase(3, 3, 15)]
        [TestCase(4, 0, 4)]
        [TestCase(0, 3, 12)]
        [TestCase(-1, 1, 3)]
        public void TwoIndexFormReadsElementRowPlusFourColumns(int row, int column, int element)
        {
            Assert.AreEqual((float)element, Numbered()[row, column]);
        }

        [TestCase(16)]
        [TestCase(-1)]
        [TestCase(int.MinValue)]
        public void IndexOutsideTheSixteenRaisesTheMatrixMessage(int index)
        {
            Matrix4x4 m = Numbered();
            var get = Assert.Throws<IndexOutOfRangeException>(() => { float unused = m[index]; });
            var set = Assert.Throws<IndexOutOfRangeException>(() => { m[index] = 5f; });
            Assert.AreEqual(get.Message, set.Message);
            Assert.IsTrue(m.Equals(Numbered()), "a failed set changes nothing");
            var vector = Assert.Throws<IndexOutOfRangeException>(() => { float unused = new Vector4()[index < 0 ? index : 4]; });
            Assert.AreNotEqual(get.Message, vector.Message);
            Assert.Throws<IndexOutOfRangeException>(() => m.GetColumn(4));
        }

        [Test]
        public void RowsAndColumnsReadAndWriteTheirElements()
        {
            Matrix4x4 m = Numbered();
            Assert.IsTrue(new Vector4(4, 5, 6, 7).Equals(m.GetColumn(1)));
            Assert.IsTrue(new Vector4(2, 6, 10, 14).Equals(m.GetRow(2)));
            m.SetRow(3, new Vector4(-1, -2, -3, -4));
            m.SetColumn(0, new Vector4(9, 8, 7, 6));
            Assert.AreEqual(6f, m[3, 0]);
            Assert.AreEqual(-2f, m[3, 1]);
            Assert.AreEqual(8f, m[1]);
        }

        private static void ExpectNear(double expected, float actual, double scale, string what)
        {
            double tolerance = ValueTestSupport.TwoUlps(scale);
            if (Math.Abs(expected - actual) > tolerance)
                Assert.Fail("{0}: {1:R} against {2:R}, tolerance {3:R}", what, actual, expected, tolerance);
        }

        [Test]
        public void ProductsAndTransformsAgreeWithTheEngineWithinTwoUlps()
        {
            System.Random rng = new System.Random(7001);
            for (int n = 0; n < 100000; n++)
            {
                Matrix4x4 a = ValueTestSupport.RandomMatrix(rng, 100f);
                Matrix4x4 b = ValueTestSupport.RandomMatrix(rng, 100f);
                Vector3 p = ValueTestSupport.RandomVector(rng, 1000f);
                Matrix4x4 managed = a * b;
                Matrix4x4 native = MathValueCalls.Product(ref a, ref b);
                for (int r = 0; r < 4; r++)
                    for (int c = 0; c < 4; c++)
                    {
                        double scale = 0;
                        for (int k = 0; k < 4; k++)
                            scale += Math.Abs((double)a[r, k] * b[k, c]);
                        ExpectNear(native[r, c], managed[r, c], scale, "product element " + r + c);
                    }
                Vector3 point = a.MultiplyPoint3x4(p), nativePoint = MathValueCalls.MultiplyPoint3(ref a, ref p);
                Vector3 direction = a.MultiplyVector(p), nativeDirection = MathValueCalls.MultiplyVector3(ref a, ref p);
                for (int r = 0; r < 3; r++)
                {
                    double scale = Math.Abs((double)a[r, 0] * p.x) + Math.Abs((double)a[r, 1] * p.y) + Math.Abs((double)a[r, 2] * p.z);
                    ExpectNear(nativePoint[r], point[r], scale + Math.Abs(a[r, 3]), "point");
                    ExpectNear(nativeDirection[r], direction[r], scale, "direction");
                }
            }
        }

        [Test]
        public void MultiplyPointDividesByRowThreeAndMultiplyPoint3x4IgnoresIt()
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.SetColumn(3, new Vector4(1, 2, 3, 1));
            m.SetRow(3, new Vector4(0, 0, 0, 2));
            Vector3 p = new Vector3(1, 1, 1);
            Vector3 halved = m.MultiplyPoint(p);
            Assert.IsTrue(new Vector3(1f, 1.5f, 2f).Equals(halved));
            Assert.IsTrue(new Vector3(2f, 3f, 4f).Equals(m.MultiplyPoint3x4(p)));
            m.SetRow(3, new Vector4(0, 0, 0, 0));
            Vector3 infinite = m.MultiplyPoint(p);
            Assert.IsTrue(float.IsInfinity(infinite.x) && float.IsInfinity(infinite.y) && float.IsInfinity(infinite.z));
            Assert.IsTrue(new Vector3(2f, 3f, 4f).Equals(m.MultiplyPoint3x4(p)));
            Assert.IsTrue(new Vector3(2f, 3f, 4f).Equals(Matrix4x4.Scale(new Vector3(2, 3, 4)).MultiplyPoint(p)));
            Matrix4x4 any = Numbered();
            Assert.IsTrue(any.Equals(Matrix4x4.identity * any));
            Vector4 v = any * new Vector4(1, 0, 0, 1);
            Assert.IsTrue(new Vector4(12, 14, 16, 18).Equals(v));
        }

        [Test]
        public void TrsRotatesLikeTheOracleMatricesThenScalesAndMoves()
        {
            int checkedRows = 0;
            for (int row = 0; row < MathValueCalls.OracleRotationCount(); row++)
            {
                Quaternion q = MathValueCalls.OracleRotation(row);
                double norm = (double)q.x * q.x + (double)q.y * q.y + (double)q.z * q.z + (double)q.w * q.w;
                if (Math.Abs(norm - 1.0) > 1e-6)
                    continue;
                checkedRows++;
                Vector3 t = new Vector3(1.5f, -2f, 4f), s = new Vector3(2f, 0.5f, 3f);
                Matrix4x4 m = Matrix4x4.TRS(t, q, s);
                Vector3 p = new Vector3(0.25f, -1.5f, 2f);
                Vector3 moved = m.MultiplyPoint3x4(p);
                for (int r = 0; r < 3; r++)
                {
                    double expected = t[r];
                    for (int c = 0; c < 3; c++)
                        expected += MathValueCalls.OracleRotationElement(row, r, c) * s[c] * p[c];
                    Assert.AreEqual(expected, moved[r], 2e-5, "row {0} component {1}", row, r);
                }
                Matrix4x4 set = new Matrix4x4();
                set.SetTRS(t, q, s);
                Assert.IsTrue(set.Equals(m));
            }
            Assert.Greater(checkedRows, 8);
        }

        [Test]
        public void InverseTransposeAndIdentityGoThroughTheEngine()
        {
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1), new Vector3(2, 2, 2));
            Assert.IsTrue((m * m.inverse).isIdentity);
            Assert.IsFalse(m.isIdentity);
            Assert.AreEqual(m[0, 3], m.transpose[3, 0]);
            Matrix4x4 result;
            Assert.IsFalse(Matrix4x4.Invert(Matrix4x4.zero, out result));
            Assert.IsTrue(Matrix4x4.zero.Equals(result));
            Assert.IsTrue(Matrix4x4.Invert(m, out result));
        }

        [Test]
        public void EqualityIsTolerantEqualsExactAndHashFollowsTheColumns()
        {
            Matrix4x4 a = Numbered(), b = Numbered();
            b[6] += 1e-6f;
            Assert.IsTrue(a == b);
            Assert.IsFalse(a != b);
            Assert.IsFalse(a.Equals(b));
            Assert.IsTrue(a.Equals((object)Numbered()));
            Assert.IsFalse(a.Equals(null));
            Assert.IsFalse(a.Equals(new Vector4()));
            Matrix4x4 nan = Numbered();
            nan[3] = float.NaN;
            Matrix4x4 nanCopy = nan;
            Assert.IsFalse(nan == nanCopy);
            Assert.IsTrue(nan != nanCopy);
            Assert.IsTrue(nan.Equals(nanCopy));
            int[] h = new int[4];
            for (int c = 0; c < 4; c++)
            {
                Vector4 col = a.GetColumn(c);
                h[c] = ValueTestSupport.Bits(col.x) ^ (ValueTestSupport.Bits(col.y) << 2) ^
                       (ValueTestSupport.Bits(col.z) >> 2) ^ (ValueTestSupport.Bits(col.w) >> 1);
            }
            Assert.AreEqual(h[0] ^ (h[1] << 2) ^ (h[2] >> 2) ^ (h[3] >> 1), a.GetHashCode());
        }

        [Test]
        public void TextFormsHoldEveryElementInRowOrder()
        {
            Matrix4x4 m = Numbered();
            string text = m.ToString("F2");
            int at = 0;
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++)
                {
                    int found = text.IndexOf(m[r, c].ToString("F2"), at, StringComparison.Ordinal);
                    Assert.GreaterOrEqual(found, at, "element " + r + c);
                    at = found + 1;
                }
            StringAssert.Contains(13f.ToString("F5"), m.ToString());
        }
    }

    [TestFixture]
    public class Vector4Tests
    {
        [Test]
        public void ToleranceNormalizeAndMoveTowards()
        {
            Assert.IsTrue(new Vector4(1, 2, 3, 4) == new Vector4(1, 2, 3, 4.000005f));
            Assert.IsFalse(new Vector4(0.00001f, 0, 0, 0) == Vector4.zero);
            Assert.IsTrue(new Vector4(0.00001f, 0, 0, 0) != Vector4.zero);
            Vector4 nan = new Vector4(float.NaN, 0, 0, 0);
            Assert.IsFalse(nan == Vector4.zero);
            Assert.IsFalse(nan != Vector4.zero);
            Assert.IsTrue(nan.Equals(nan));
            Assert.IsTrue(Vector4.zero.Equals(Vector4.zero.normalized));
            Assert.IsTrue(Vector4.zero.Equals(new Vector4(1e-5f, 0, 0, 0).normalized));
            Assert.IsTrue(new Vector4(0, 0.6f, 0, 0.8f) == new Vector4(0, 3, 0, 4).normalized);
            Assert.IsTrue(new Vector4(3, 0, 0, 0).Equals(Vector4.MoveTowards(Vector4.zero, new Vector4(10, 0, 0, 0), 3)));
            Assert.IsTrue(new Vector4(10, 0, 0, 0).Equals(Vector4.MoveTowards(Vector4.zero, new Vector4(10, 0, 0, 0), 20)));
            Assert.IsTrue(new Vector4(2, 2, 2, 2).Equals(Vector4.MoveTowards(new Vector4(2, 2, 2, 2), new Vector4(2, 2, 2, 2), 0)));
            Assert.IsTrue(new Vector4(10, 0, 0, 0).Equals(Vector4.Lerp(Vector4.zero, new Vector4(10, 0, 0, 0), 3)));
            Vector4 p = Vector4.Project(new Vector4(1, 1, 0, 0), new Vector4(1, 0, 0, 0));
            Assert.IsTrue(new Vector4(1, 0, 0, 0).Equals(p));
            Assert.IsTrue(float.IsNaN(Vector4.Project(Vector4.one, Vector4.zero).x));
            Assert.IsTrue(new Vector4(1, 2, 0, 0).Equals((Vector4)new Vector2(1, 2)));
            Assert.IsTrue(new Vector4(1, 2, 3, 0).Equals((Vector4)new Vector3(1, 2, 3)));
            Assert.IsTrue(new Vector4(1, -1, 1, -5).Equals(Vector4.Min(new Vector4(1, 2, 3, -5), new Vector4(4, -1, 1, 0))));
        }

        [TestCase(0f, 0f, 0f, 0f)]
        [TestCase(1f, 0f, 0f, 0f)]
        [TestCase(-1f, -2.5f, 3f, -0f)]
        [TestCase(float.NaN, -1e30f, 1e-40f, -7f)]
        public void HashIsTheBitPatternsShiftedAndXored(float x, float y, float z, float w)
        {
            int expected = ValueTestSupport.Bits(x) ^ (ValueTestSupport.Bits(y) << 2) ^
                           (ValueTestSupport.Bits(z) >> 2) ^ (ValueTestSupport.Bits(w) >> 1);
            Assert.AreEqual(expected, new Vector4(x, y, z, w).GetHashCode());
        }

        [TestCase(4)]
        [TestCase(-1)]
        public void IndexOutsideFourRaises(int index)
        {
            Vector4 v = new Vector4(1, 2, 3, 4);
            Assert.Throws<IndexOutOfRangeException>(() => { v[index] = 0; });
            Assert.IsTrue(new Vector4(1, 2, 3, 4).Equals(v));
            Assert.AreEqual(4f, v[3]);
        }
    }
}
