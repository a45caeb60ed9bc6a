using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The native math calls through their managed forwarders (and, for the matrix and box calls,
    // the internal declarations themselves).
    [TestFixture]
    public class MathBindingTests
    {
        private static void AreClose(Vector3 expected, Vector3 actual, float tolerance = 1e-6f)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, "x of " + actual);
            Assert.AreEqual(expected.y, actual.y, tolerance, "y of " + actual);
            Assert.AreEqual(expected.z, actual.z, tolerance, "z of " + actual);
        }

        private static void AreClose(Quaternion expected, Quaternion actual, float tolerance = 1e-6f)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, "x of " + actual.ToString("R"));
            Assert.AreEqual(expected.y, actual.y, tolerance, "y of " + actual.ToString("R"));
            Assert.AreEqual(expected.z, actual.z, tolerance, "z of " + actual.ToString("R"));
            Assert.AreEqual(expected.w, actual.w, tolerance, "w of " + actual.ToString("R"));
        }

        [Test]
        public void VectorSlerpTurnsAboutThePerpendicularAndClampsT()
        {
            AreClose(new Vector3(0f, 0f, -1f), Vector3.Slerp(new Vector3(1f, 0f, 0f), new Vector3(-1f, 0f, 0f), 0.5f));
            AreClose(new Vector3(0f, 3f, 0f), Vector3.Slerp(new Vector3(2f, 0f, 0f), new Vector3(0f, 3f, 0f), 2f));
            // A zero vector and near-parallel vectors give the linear blend.
            AreClose(new Vector3(1f, 0f, 0f), Vector3.Slerp(Vector3.zero, new Vector3(2f, 0f, 0f), 0.5f));
            AreClose(new Vector3(2f, 0f, 0f), Vector3.Slerp(new Vector3(1f, 0f, 0f), new Vector3(3f, 0.0001f, 0f), 0.5f), 1e-4f);
            // Otherwise the length is blended and the direction turned.
            AreClose(new Vector3(1.5f * 0.70710678f, 1.5f * 0.70710678f, 0f), Vector3.Slerp(new Vector3(1f, 0f, 0f), new Vector3(0f, 2f, 0f), 0.5f));
        }

        [Test]
        public void RotateTowardsKeepsTheLengthAtZeroMagnitudeDelta()
        {
            Vector3 turned = Vector3.RotateTowards(new Vector3(2f, 0f, 0f), new Vector3(0f, 5f, 0f), (float)Math.PI / 4f, 0f);
            Assert.AreEqual(2f, turned.magnitude, 1e-6f);
            AreClose(new Vector3(1.41421356f, 1.41421356f, 0f), turned);
            // Both shorter than the epsilon: a straight move towards the target.
            AreClose(new Vector3(0f, 0f, 0f), Vector3.RotateTowards(new Vector3(1e-6f, 0f, 0f), new Vector3(0f, 0f, 0f), 1f, 1f));
        }

        [Test]
        public void OrthoNormalizeReplacesAZeroNormalAndAParallelTangent()
        {
            Vector3 normal = Vector3.zero, tangent = new Vector3(0f, 2f, 0f);
            Vector3.OrthoNormalize(ref normal, ref tangent);
            AreClose(new Vector3(1f, 0f, 0f), normal);
            AreClose(new Vector3(0f, 1f, 0f), tangent);
            normal = new Vector3(0f, 0f, 3f);
            tangent = new Vector3(0f, 0f, 1f);
            Vector3 binormal = new Vector3(1f, 1f, 1f);
            Vector3.OrthoNormalize(ref normal, ref tangent, ref binormal);
            AreClose(new Vector3(0f, 0f, 1f), normal);
            Assert.AreEqual(1f, tangent.magnitude, 1e-6f);
            Assert.AreEqual(0f, Vector3.Dot(normal, tangent), 1e-6f);
            Assert.AreEqual(0f, Vector3.Dot(normal, binormal), 1e-6f);
            Assert.AreEqual(0f, Vector3.Dot(tangent, binormal), 1e-6f);
            Assert.AreEqual(1f, binormal.magnitude, 1e-6f);
        }

        [Test]
        public void AngleAxisInDegreesEqualsAxisAngleInRadiansAndAZeroAxisIsTheIdentity()
        {
            AreClose(Quaternion.AxisAngle(new Vector3(0f, 1f, 0f), (float)Math.PI / 2f), Quaternion.AngleAxis(90f, new Vector3(0f, 2f, 0f)));
            AreClose(new Quaternion(0f, 0.70710678f, 0f, 0.70710678f), Quaternion.AngleAxis(90f, new Vector3(0f, 2f, 0f)));
            Assert.IsTrue(Quaternion.AngleAxis(123f, Vector3.zero).Equals(Quaternion.identity));
            Assert.IsTrue(Quaternion.AxisAngle(new Vector3(0f, 1e-7f, 0f), 1f).Equals(Quaternion.identity));
        }

        [Test]
        public void FromToRotation()
        {
            Assert.IsTrue(Quaternion.FromToRotation(new Vector3(0f, 0f, 1f), new Vector3(0f, 0f, 5f)) == Quaternion.identity);
            Quaternion half = Quaternion.FromToRotation(new Vector3(0f, 0f, 1f), new Vector3(0f, 0f, -1f));
            Assert.AreEqual(1f, Math.Abs(half.x), 1e-6f, "a half turn about x");
            AreClose(new Vector3(0f, 0f, -1f), half * new Vector3(0f, 0f, 1f));
            AreClose(new Vector3(0f, 1f, 0f), Quaternion.FromToRotation(new Vector3(1f, 0f, 0f), new Vector3(0f, 3f, 0f)) * new Vector3(1f, 0f, 0f));
            Assert.IsTrue(Quaternion.FromToRotation(Vector3.zero, new Vector3(1f, 0f, 0f)).Equals(Quaternion.identity));
        }

        [Test]
        public void LookRotationLogsOncePerZeroForwardAndFallsBackAlongUp()
        {
            LifecycleCalls.StartLogCapture();
            Assert.IsTrue(Quaternion.LookRotation(Vector3.zero).Equals(Quaternion.identity));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Look rotation viewing vector is zero", 4));
            Quaternion.LookRotation(Vector3.zero, Vector3.up);
            Assert.AreEqual(2, LifecycleCalls.CapturedLogCount("Look rotation viewing vector is zero", 4));
            Vector3 up = new Vector3(0f, 2f, 0f);
            AreClose(Quaternion.FromToRotation(new Vector3(0f, 0f, 1f), new Vector3(0f, 1f, 0f)), Quaternion.LookRotation(up, Vector3.up));
            AreClose(new Vector3(1f, 0f, 0f), Quaternion.LookRotation(new Vector3(3f, 0f, 0f)) * new Vector3(0f, 0f, 1f));
            Assert.AreEqual(2, LifecycleCalls.CapturedLogCount("Look rotation viewing vector is zero", 4));
        }

        [Test]
        public void QuaternionSlerpBlendsNearRotationsAndClampsOnlyInSlerp()
        {
            Quaternion a = Quaternion.identity, b = Quaternion.AngleAxis(90f, Vector3.up);
            AreClose(Quaternion.AngleAxis(45f, Vector3.up), Quaternion.Slerp(a, b, 0.5f));
            AreClose(Quaternion.Slerp(a, b, 0.3f), Quaternion.UnclampedSlerp(a, b, 0.3f));
            AreClose(b, Quaternion.Slerp(a, b, 1.5f));
            AreClose(Quaternion.AngleAxis(135f, Vector3.up), Quaternion.UnclampedSlerp(a, b, 1.5f), 1e-5f);
            // Dot of at least 0.95: the normalised linear blend.
            Quaternion near = Quaternion.AngleAxis(10f, Vector3.up);
            Quaternion blend = new Quaternion(near.x * 0.5f, near.y * 0.5f, near.z * 0.5f, (1f + near.w) * 0.5f);
            float length = (float)Math.Sqrt(Quaternion.Dot(blend, blend));
            AreClose(new Quaternion(blend.x / length, blend.y / length, blend.z / length, blend.w / length), Quaternion.Slerp(a, near, 0.5f));
            // Lerp takes the short way (b negated for a negative dot) and clamps.
            Quaternion negated = new Quaternion(-b.x, -b.y, -b.z, -b.w);
            AreClose(Quaternion.Lerp(a, b, 0.5f), Quaternion.Lerp(a, negated, 0.5f));
            AreClose(b, Quaternion.Lerp(a, b, 3f));
        }

        [Test]
        public void InverseIsTheConjugate()
        {
            Quaternion inverse = Quaternion.Inverse(new Quaternion(1f, 2f, 3f, 4f));
            Assert.IsTrue(inverse.Equals(new Quaternion(-1f, -2f, -3f, 4f)));
        }

        [Test]
        public void EulerConversions()
        {
            Assert.IsTrue(Quaternion.identity.eulerAngles.Equals(Vector3.zero));
            Assert.AreEqual(6.1086524f, Quaternion.AngleAxis(-10f, Vector3.up).ToEulerRad().y, 1e-6f);
            Assert.IsTrue(new Quaternion(0f, 0f, 0f, 0f).ToEulerRad().Equals(Vector3.zero));
            Vector3 angles = Quaternion.Euler(30f, 60f, 20f).eulerAngles;
            AreClose(new Vector3(30f, 60f, 20f), angles, 1e-3f);
            // Every angle lies in the window -0.0001 .. 2π - 0.0001.
            Vector3 radians = Quaternion.Euler(-30f, -60f, -20f).ToEulerRad();
            AreClose(new Vector3(2f * (float)Math.PI - 0.52359878f, 2f * (float)Math.PI - 1.04719755f, 2f * (float)Math.PI - 0.34906585f),
                     radians, 1e-5f);
        }

        [Test]
        public void AxisAngleOfTheIdentityIsTheXAxis()
        {
            Vector3 axis;
            float angle;
            Quaternion.identity.ToAxisAngleRad(out axis, out angle);
            Assert.AreEqual(0f, angle);
            Assert.IsTrue(axis.Equals(new Vector3(1f, 0f, 0f)));
            new Quaternion(0f, 0f, 0f, 0f).ToAxisAngleRad(out axis, out angle);
            Assert.AreEqual(0f, angle);
        }

        private static Matrix4x4 Diagonal(float a, float b, float c, float d)
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = a;
            m.m11 = b;
            m.m22 = c;
            m.m33 = d;
            return m;
        }

        [Test]
        public void MatrixInversionOfASingularMatrixGivesZerosAndFalse()
        {
            Matrix4x4 singular = Diagonal(1f, 0f, 1f, 1f);
            singular.m03 = 5f;
            Matrix4x4 inverse = Matrix4x4.INTERNAL_CALL_Inverse(ref singular);
            Matrix4x4 dest = Diagonal(9f, 9f, 9f, 9f);
            Assert.IsFalse(Matrix4x4.INTERNAL_CALL_Invert(ref singular, out dest));
            for (int i = 0; i < 16; i++)
            {
                Assert.AreEqual(0f, inverse[i], "element " + i);
                Assert.AreEqual(0f, dest[i], "element " + i);
            }
            Matrix4x4 scale = Diagonal(2f, 4f, 0.5f, 1f);
            scale.m03 = 6f;
            Assert.IsTrue(Matrix4x4.INTERNAL_CALL_Invert(ref scale, out dest));
            Assert.AreEqual(0.5f, dest.m00);
            Assert.AreEqual(0.25f, dest.m11);
            Assert.AreEqual(2f, dest.m22);
            Assert.AreEqual(-3f, dest.m03);
        }

        [Test]
        public void TransposeAndTRS()
        {
            Matrix4x4 m = Diagonal(1f, 1f, 1f, 1f);
            m.m03 = 7f;
            Assert.AreEqual(7f, Matrix4x4.INTERNAL_CALL_Transpose(ref m).m30);
            Vector3 position = new Vector3(1f, 2f, 3f), scale = new Vector3(2f, 3f, 4f);
            Quaternion rotation = Quaternion.AngleAxis(90f, Vector3.up);
            Matrix4x4 trs = Matrix4x4.INTERNAL_CALL_TRS(ref position, ref rotation, ref scale);
            Assert.AreEqual(1f, trs.m03);
            Assert.AreEqual(2f, trs.m13);
            Assert.AreEqual(3f, trs.m23);
            Assert.AreEqual(1f, trs.m33);
            Assert.AreEqual(0f, trs.m30);
            // Column 0 is the rotated x axis (0, 0, -1) times 2.
            Assert.AreEqual(-2f, trs.m20, 1e-6f);
            Assert.AreEqual(3f, trs.m11, 1e-6f);
        }

        [TestCase(0, 0.000009f, true)]
        [TestCase(0, 0.00001f, false)]
        [TestCase(5, 1.000009f, true)]
        [TestCase(5, 1.00002f, false)]
        [TestCase(12, -0.000009f, true)]
        public void IsIdentityIsStrictAtTheTolerance(int element, float value, bool expected)
        {
            Matrix4x4 m = Diagonal(1f, 1f, 1f, 1f);
            m[element == 0 ? 1 : element] = value;
            Assert.AreEqual(expected, m.isIdentity);
            Assert.IsTrue(Diagonal(1f, 1f, 1f, 1f).isIdentity);
        }

        [Test]
        public void OrthoAndPerspective()
        {
            Matrix4x4 ortho = Matrix4x4.Ortho(-2f, 2f, -1f, 1f, 0.5f, 10.5f);
            Assert.AreEqual(0.5f, ortho.m00);
            Assert.AreEqual(1f, ortho.m11);
            Assert.AreEqual(-0.2f, ortho.m22, 1e-7f);
            Assert.AreEqual(-1.1f, ortho.m23, 1e-6f);
            Assert.AreEqual(1f, ortho.m33);
            Matrix4x4 perspective = Matrix4x4.Perspective(90f, 2f, 1f, 3f);
            Assert.AreEqual(1f, perspective.m11, 1e-6f);
            Assert.AreEqual(0.5f, perspective.m00, 1e-6f);
            Assert.AreEqual(-2f, perspective.m22, 1e-6f);
            Assert.AreEqual(-3f, perspective.m23, 1e-6f);
            Assert.AreEqual(-1f, perspective.m32);
            Assert.AreEqual(0f, perspective.m33);
        }

        [Test]
        public void BoundsContainmentDistanceAndRays()
        {
            Bounds box = new Bounds(new Vector3(1f, 1f, 1f), new Vector3(2f, 2f, 2f));
            Vector3 face = new Vector3(2f, 0f, 1f), outside = new Vector3(4f, 1f, -1f);
            Assert.IsTrue(Bounds.INTERNAL_CALL_Internal_Contains(ref box, ref face));
            Assert.IsFalse(Bounds.INTERNAL_CALL_Internal_Contains(ref box, ref outside));
            Assert.AreEqual(0f, Bounds.INTERNAL_CALL_Internal_SqrDistance(ref box, ref face));
            Assert.AreEqual(4f + 1f, Bounds.INTERNAL_CALL_Internal_SqrDistance(ref box, ref outside));
            float distance = 42f;
            Ray inside = new Ray(new Vector3(1f, 1f, 1f), new Vector3(1f, 0f, 0f));
            Assert.IsTrue(Bounds.INTERNAL_CALL_Internal_IntersectRay(ref inside, ref box, out distance));
            Assert.AreEqual(-1f, distance);
            Ray towards = new Ray(new Vector3(-4f, 1f, 1f), new Vector3(1f, 0f, 0f));
            Assert.IsTrue(Bounds.INTERNAL_CALL_Internal_IntersectRay(ref towards, ref box, out distance));
            Assert.AreEqual(4f, distance);
            Ray away = new Ray(new Vector3(-4f, 1f, 1f), new Vector3(-1f, 0f, 0f));
            distance = 42f;
            Assert.IsFalse(Bounds.INTERNAL_CALL_Internal_IntersectRay(ref away, ref box, out distance));
        }

        [TestCase(0, 0, 0, true)]
        [TestCase(1, 1, 1, true)]
        [TestCase(3, 4, 4, false)]
        [TestCase(5, 4, 8, false)]
        [TestCase(6, 8, 8, false)]
        [TestCase(12, 16, 16, false)]
        [TestCase(64, 64, 64, true)]
        [TestCase(-5, 0, 0, false)]
        [TestCase(1073741825, 1073741824, -2147483648, false)]
        public void PowersOfTwo(int value, int closest, int next, bool isPower)
        {
            Assert.AreEqual(closest, Mathf.ClosestPowerOfTwo(value));
            Assert.AreEqual(next, Mathf.NextPowerOfTwo(value));
            Assert.AreEqual(isPower, Mathf.IsPowerOfTwo(value));
        }

        private static double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : Math.Pow((v + 0.055) / 1.055, 2.4); }

        private static double LinearToSrgb(double v)
        {
            return v <= 0.0031308 ? v * 12.92 : 1.055 * Math.Pow(v, (double)0.41666f) - 0.055;
        }

        private static int UlpDistance(float a, float b)
        {
            return Math.Abs(BitConverter.ToInt32(BitConverter.GetBytes(a), 0) - BitConverter.ToInt32(BitConverter.GetBytes(b), 0));
        }

        [Test]
        public void ColourSpaceAgainstTheStandardCurve()
        {
            System.Random random = new System.Random(61966);
            for (int i = 0; i < 10000; i++)
            {
                float v = (float)random.NextDouble();
                if (v <= 0f)
                    continue;
                Assert.LessOrEqual(UlpDistance((float)SrgbToLinear(v), Mathf.GammaToLinearSpace(v)), 2, "gamma to linear of " + v.ToString("R"));
                Assert.LessOrEqual(UlpDistance((float)LinearToSrgb(v), Mathf.LinearToGammaSpace(v)), 2, "linear to gamma of " + v.ToString("R"));
            }
            Assert.AreEqual(1f, Mathf.GammaToLinearSpace(1f));
            Assert.AreEqual(1f, Mathf.LinearToGammaSpace(1f), 1e-5f);
            Assert.AreEqual(0f, Mathf.LinearToGammaSpace(-1f));
            Assert.AreEqual((float)Math.Pow(2.0, 2.4), Mathf.GammaToLinearSpace(2f), 2e-6f);
        }
    }
}
