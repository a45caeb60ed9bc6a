using System;
using System.Globalization;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Vector2, Vector3 and Quaternion: the edges of each member family, the text forms and the
    // hashes.
    [TestFixture]
    public class VectorTests
    {
        private static void AreClose(Vector3 expected, Vector3 actual, float tolerance = 1e-6f)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, "x of " + actual);
            Assert.AreEqual(expected.y, actual.y, tolerance, "y of " + actual);
            Assert.AreEqual(expected.z, actual.z, tolerance, "z of " + actual);
        }

        [TestCase(1e-05f, false, true)]
        [TestCase(5e-06f, true, false)]
        [TestCase(float.NaN, false, false)]
        [TestCase(1f, false, true)]
        public void TolerantEquality(float x, bool equal, bool unequal)
        {
            Vector3 a = new Vector3(x, 0f, 0f), zero = Vector3.zero;
            Assert.AreEqual(equal, a == zero);
            Assert.AreEqual(unequal, a != zero);
            Vector2 b = new Vector2(x, 0f);
            Assert.AreEqual(equal, b == Vector2.zero);
            Assert.AreEqual(unequal, b != Vector2.zero);
        }

        [Test]
        public void ExactEqualityTakesNaNAsEqualAndSignedZerosAsEqual()
        {
            Vector3 nan = new Vector3(float.NaN, 1f, 2f);
            Assert.IsTrue(nan.Equals(nan));
            Assert.IsTrue(new Vector2(float.NaN, 1f).Equals(new Vector2(float.NaN, 1f)));
            Assert.IsTrue(new Vector3(0f, 0f, 0f).Equals(new Vector3(-0f, 0f, 0f)));
            Assert.AreNotEqual(new Vector3(0f, 0f, 0f).GetHashCode(), new Vector3(-0f, 0f, 0f).GetHashCode());
            Assert.IsFalse(new Vector3(1f, 2f, 3f).Equals(new Vector3(1f, 2f, 3.0000002f)));
            Assert.IsFalse(new Vector3(1f, 2f, 0f).Equals(new Vector2(1f, 2f)));
            Assert.IsFalse(new Vector2(1f, 2f).Equals(null));
        }

        [Test]
        public void Hashes()
        {
            Assert.AreEqual(1065353216, new Vector2(1f, 0f).GetHashCode());
            Assert.AreEqual(-33554432, new Vector2(0f, 1f).GetHashCode());
            // A negative z: its bits shifted right arithmetically, sign bits filled in.
            int bits = BitConverter.ToInt32(BitConverter.GetBytes(-2f), 0);
            Assert.AreEqual(bits >> 2, new Vector3(0f, 0f, -2f).GetHashCode());
            Assert.Less(new Vector3(0f, 0f, -2f).GetHashCode(), 0);
            Assert.AreEqual(0x3F800000 ^ (0x40000000 << 2) ^ (0x40400000 >> 2), new Vector3(1f, 2f, 3f).GetHashCode());
        }

        [TestCase(2)]
        [TestCase(-1)]
        public void Vector2IndexOutsideRaisesAndChangesNothing(int index)
        {
            Vector2 v = new Vector2(1f, 2f);
            Assert.AreEqual(2f, v[1]);
            IndexOutOfRangeException get = Assert.Throws<IndexOutOfRangeException>(() => { float unused = v[index]; });
            IndexOutOfRangeException set = Assert.Throws<IndexOutOfRangeException>(() => v[index] = 5f);
            Assert.AreEqual("Invalid Vector2 index!", get.Message);
            Assert.AreEqual(get.Message, set.Message);
            Assert.IsTrue(v.Equals(new Vector2(1f, 2f)));
        }

        [TestCase(3)]
        [TestCase(-1)]
        [TestCase(int.MinValue)]
        public void Vector3IndexOutsideRaisesAndChangesNothing(int index)
        {
            Vector3 v = new Vector3(1f, 2f, 3f);
            Assert.AreEqual(3f, v[2]);
            IndexOutOfRangeException get = Assert.Throws<IndexOutOfRangeException>(() => { float unused = v[index]; });
            IndexOutOfRangeException set = Assert.Throws<IndexOutOfRangeException>(() => v[index] = 5f);
            Assert.AreEqual("Invalid Vector3 index!", get.Message);
            Assert.AreEqual(get.Message, set.Message);
            Assert.IsTrue(v.Equals(new Vector3(1f, 2f, 3f)));
            v[1] = 7f;
            Assert.AreEqual(7f, v.y);
        }

        [TestCase(0f, 0f, 0f, 0f, 0f, 0f)]
        [TestCase(1e-05f, 0f, 0f, 0f, 0f, 0f)]
        [TestCase(float.NaN, 1f, 0f, 0f, 0f, 0f)]
        [TestCase(3f, 4f, 0f, 0.6f, 0.8f, 0f)]
        [TestCase(0f, 0f, 2e-05f, 0f, 0f, 1f)]
        public void Normalize(float x, float y, float z, float nx, float ny, float nz)
        {
            Vector3 v = new Vector3(x, y, z);
            Vector3 expected = new Vector3(nx, ny, nz);
            AreClose(expected, Vector3.Normalize(v));
            AreClose(expected, v.normalized);
            v.Normalize();
            AreClose(expected, v);
            if (z == 0f)
            {
                Vector2 w = new Vector2(x, y);
                Vector2 n = w.normalized;
                Assert.AreEqual(nx, n.x, 1e-6f);
                Assert.AreEqual(ny, n.y, 1e-6f);
                Assert.AreEqual(x, w.x, "normalized leaves the vector itself");
            }
        }

        [TestCase(2f, 1.2f, 1.6f)]
        [TestCase(10f, 3f, 4f)]
        [TestCase(-2f, -1.2f, -1.6f)]
        public void ClampMagnitude(float maxLength, float x, float y)
        {
            AreClose(new Vector3(x, y, 0f), Vector3.ClampMagnitude(new Vector3(3f, 4f, 0f), maxLength));
            Vector2 clamped = Vector2.ClampMagnitude(new Vector2(3f, 4f), maxLength);
            Assert.AreEqual(x, clamped.x, 1e-6f);
            Assert.AreEqual(y, clamped.y, 1e-6f);
        }

        [TestCase(1f, 0f, 0f, 0f, 1f, 0f, 90f)]
        [TestCase(2f, 0f, 0f, 5f, 0f, 0f, 0f)]
        [TestCase(0f, 0f, 0f, 1f, 0f, 0f, 90f)]
        [TestCase(1f, 1f, 1f, 1f, 1f, 1f, 0f)]
        [TestCase(0.1f, 0.7f, 0.3f, 0.1f, 0.7f, 0.3f, 0f)]
        public void Angle(float ax, float ay, float az, float bx, float by, float bz, float degrees)
        {
            float angle = Vector3.Angle(new Vector3(ax, ay, az), new Vector3(bx, by, bz));
            Assert.IsFalse(float.IsNaN(angle));
            Assert.AreEqual(degrees, angle, 0.03f);
            Assert.AreEqual(degrees * Math.PI / 180.0, Vector3.AngleBetween(new Vector3(ax, ay, az), new Vector3(bx, by, bz)), 5e-4);
            if (az == 0f && bz == 0f)
                Assert.AreEqual(degrees, Vector2.Angle(new Vector2(ax, ay), new Vector2(bx, by)), 0.03f);
        }

        [Test]
        public void ReflectProjectAndRemoveProjection()
        {
            AreClose(new Vector3(1f, 1f, 0f), Vector3.Reflect(new Vector3(1f, -1f, 0f), new Vector3(0f, 1f, 0f)));
            AreClose(Vector3.zero, Vector3.Project(new Vector3(1f, 2f, 3f), Vector3.zero));
            AreClose(new Vector3(0f, 2f, 0f), Vector3.Project(new Vector3(1f, 2f, 3f), new Vector3(0f, 5f, 0f)));
            AreClose(new Vector3(1f, 0f, 0f), Vector3.RemoveProjection(new Vector3(0f, 1f, 0f), new Vector3(1f, 1f, 0f)));
        }

        [Test]
        public void LerpClampsAndMoveTowardsStopsOnTheTarget()
        {
            Vector3 a = new Vector3(1f, 2f, 3f), b = new Vector3(5f, -2f, 0f);
            Assert.IsTrue(Vector3.Lerp(a, b, -1f).Equals(a));
            Assert.IsTrue(Vector3.Lerp(a, b, 2f).Equals(b));
            Assert.IsTrue(Vector3.MoveTowards(a, b, 100f).Equals(b));
            Assert.IsTrue(Vector3.MoveTowards(a, a, 0f).Equals(a));
            AreClose(new Vector3(-1f, 0f, 0f), Vector3.MoveTowards(Vector3.zero, new Vector3(10f, 0f, 0f), -1f));
            Vector2 moved = Vector2.MoveTowards(Vector2.zero, new Vector2(3f, 4f), 2.5f);
            Assert.AreEqual(1.5f, moved.x, 1e-6f);
            Assert.AreEqual(2f, moved.y, 1e-6f);
            Assert.IsTrue(Vector2.Lerp(new Vector2(1f, 2f), new Vector2(3f, 4f), 5f).Equals(new Vector2(3f, 4f)));
        }

        [Test]
        public void SmoothDamp()
        {
            Vector3 current = new Vector3(1f, 2f, 3f), target = new Vector3(4f, 6f, 3f);
            Vector3 velocity = new Vector3(0.5f, 0.25f, 0f);
            // deltaTime 0: (current - change) + change, the velocity unchanged.
            AreClose(current, Vector3.SmoothDamp(current, target, ref velocity, 0.3f, 100f, 0f));
            Assert.IsTrue(velocity.Equals(new Vector3(0.5f, 0.25f, 0f)));
            // smoothTime 0 behaves as 0.0001.
            Vector3 v1 = Vector3.zero, v2 = Vector3.zero;
            Assert.IsTrue(Vector3.SmoothDamp(current, target, ref v1, 0f, 100f, 0.00001f)
                              .Equals(Vector3.SmoothDamp(current, target, ref v2, 0.0001f, 100f, 0.00001f)));
            // A step that would pass the target returns it exactly with zero velocity.
            velocity = new Vector3(1000f, 0f, 0f);
            Vector3 stopped = Vector3.SmoothDamp(new Vector3(0.99f, 0f, 0f), new Vector3(1f, 0f, 0f), ref velocity, 0.1f, 1000f, 0.1f);
            Assert.IsTrue(stopped.Equals(new Vector3(1f, 0f, 0f)));
            Assert.IsTrue(velocity.Equals(Vector3.zero));
            // maxSpeed clamps the change: at most maxSpeed·smoothTime away from the start.
            velocity = Vector3.zero;
            Vector3 step = Vector3.SmoothDamp(Vector3.zero, new Vector3(100f, 0f, 0f), ref velocity, 0.5f, 2f, 0.02f);
            Assert.Less(step.x, 1f);
            Assert.Greater(step.x, 0f);
        }

        [Test]
        public void NamedValuesConversionsAndOperators()
        {
            Assert.IsTrue(Vector3.forward.Equals(new Vector3(0f, 0f, 1f)) && Vector3.forwardAlias.Equals(Vector3.forward));
            Assert.IsTrue(Vector3.back.Equals(new Vector3(0f, 0f, -1f)) && Vector3.down.Equals(new Vector3(0f, -1f, 0f)));
            Assert.IsTrue(Vector3.left.Equals(new Vector3(-1f, 0f, 0f)) && Vector3.one.Equals(new Vector3(1f, 1f, 1f)));
            Assert.IsTrue(Vector2.up.Equals(new Vector2(0f, 1f)) && Vector2.right.Equals(new Vector2(1f, 0f)) && Vector2.one.Equals(new Vector2(1f, 1f)));
            Vector2 flat = new Vector3(1f, 2f, 3f);
            Vector3 lifted = new Vector2(4f, 5f);
            Assert.IsTrue(flat.Equals(new Vector2(1f, 2f)));
            Assert.IsTrue(lifted.Equals(new Vector3(4f, 5f, 0f)));
            Assert.IsTrue(new Vector3(1f, 2f).Equals(new Vector3(1f, 2f, 0f)));
            Assert.IsTrue((new Vector3(1f, 2f, 3f) / 0f).Equals(new Vector3(float.PositiveInfinity, float.PositiveInfinity, float.PositiveInfinity)));
            Assert.IsTrue(Vector3.Cross(new Vector3(1f, 0f, 0f), new Vector3(0f, 1f, 0f)).Equals(new Vector3(0f, 0f, 1f)));
            Assert.IsTrue(Vector3.Scale(new Vector3(1f, 2f, 3f), new Vector3(2f, 3f, 4f)).Equals(new Vector3(2f, 6f, 12f)));
            Assert.IsTrue(Vector3.Min(new Vector3(1f, 5f, float.NaN), new Vector3(2f, 3f, 1f)).Equals(new Vector3(1f, 3f, 1f)));
            Assert.AreEqual(5f, Vector3.Distance(new Vector3(1f, 1f, 1f), new Vector3(4f, 5f, 1f)));
            Assert.AreEqual(5f, Vector2.Distance(new Vector2(1f, 1f), new Vector2(4f, 5f)));
            Assert.AreEqual(25f, new Vector2(3f, 4f).SqrMagnitude());
            Vector3 scaled = new Vector3(1f, 2f, 3f);
            scaled.Scale(new Vector3(2f, 2f, 2f));
            Assert.IsTrue(scaled.Equals(new Vector3(2f, 4f, 6f)));
        }
    }

    [TestFixture]
    public class QuaternionTests
    {
        private static void AreClose(Vector3 expected, Vector3 actual, float tolerance = 1e-6f)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, "x of " + actual);
            Assert.AreEqual(expected.y, actual.y, tolerance, "y of " + actual);
            Assert.AreEqual(expected.z, actual.z, tolerance, "z of " + actual);
        }

        [Test]
        public void IdentityAndInverseCompose()
        {
            Quaternion q = Quaternion.AngleAxis(37f, new Vector3(1f, 2f, -1f));
            Vector3 v = new Vector3(3f, -4f, 5f);
            Assert.IsTrue((Quaternion.identity * v).Equals(v));
            Assert.IsTrue((Quaternion.identity * q).Equals(q));
            Assert.IsTrue((q * Quaternion.identity).Equals(q));
            Assert.IsTrue(q * Quaternion.Inverse(q) == Quaternion.identity);
        }

        [Test]
        public void AngleIgnoresTheSignWhileEqualityDoesNot()
        {
            Quaternion negated = new Quaternion(0f, 0f, 0f, -1f);
            Assert.AreEqual(0f, Quaternion.Angle(Quaternion.identity, negated));
            Assert.IsFalse(Quaternion.identity == negated);
            Assert.IsTrue(Quaternion.identity != negated);
            Assert.AreEqual(0f, Quaternion.Angle(Quaternion.identity, Quaternion.identity));
            Assert.AreEqual(90f, Quaternion.Angle(Quaternion.identity, Quaternion.AngleAxis(90f, Vector3.up)), 1e-4f);
        }

        [Test]
        public void NaNIsNeitherEqualNorUnequalButEqualsItsCopy()
        {
            Quaternion nan = new Quaternion(float.NaN, 0f, 0f, 1f), same = nan;
            Assert.IsFalse(nan == same);
            Assert.IsFalse(nan != same);
            Assert.IsFalse(nan == Quaternion.identity || nan != Quaternion.identity);
            object copy = nan;
            Assert.IsTrue(nan.Equals(copy));
            Assert.IsFalse(Quaternion.identity.Equals(null));
            Assert.IsFalse(Quaternion.identity.Equals(new Vector4(0f, 0f, 0f, 1f)));
        }

        [Test]
        public void RotateTowards()
        {
            Quaternion same = Quaternion.RotateTowards(Quaternion.identity, Quaternion.identity, 10f);
            Assert.IsTrue(same.Equals(Quaternion.identity));
            Quaternion target = Quaternion.AngleAxis(90f, Vector3.up);
            Assert.IsTrue(Quaternion.RotateTowards(Quaternion.identity, target, 200f).Equals(Quaternion.UnclampedSlerp(Quaternion.identity, target, 1f)));
            Assert.AreEqual(30f, Quaternion.Angle(Quaternion.identity, Quaternion.RotateTowards(Quaternion.identity, target, 30f)), 1e-3f);
            // A negative step turns away.
            Assert.AreEqual(120f, Quaternion.Angle(target, Quaternion.RotateTowards(Quaternion.identity, target, -30f)), 1e-3f);
        }

        [Test]
        public void EulerInDegreesPassesTheRoundedRadians()
        {
            float radians = 90f * 0.0174532924f;
            Assert.AreEqual(1.57079637f, radians);
            Assert.IsTrue(Quaternion.Euler(0f, 90f, 0f).Equals(Quaternion.FromEulerRad(0f, 1.57079637f, 0f)));
            Assert.IsTrue(Quaternion.Euler(new Vector3(0f, 90f, 0f)).Equals(Quaternion.FromEulerRad(new Vector3(0f, 1.57079637f, 0f))));
            Quaternion q = new Quaternion();
            q.eulerAngles = new Vector3(0f, 90f, 0f);
            Assert.IsTrue(q.Equals(Quaternion.FromEulerRad(0f, 1.57079637f, 0f)));
            q.SetFromEulerRad(0.5f, 0.25f, 0.125f);
            Assert.IsTrue(q.Equals(Quaternion.FromEulerRadAlias(0.5f, 0.25f, 0.125f)));
            AreClose(new Vector3(0.5f, 0.25f, 0.125f), q.ToEulerRadAlias(), 1e-6f);
            AreClose(q.ToEulerRad(), Quaternion.ToEulerRad(q), 0f);
            Quaternion alias = new Quaternion();
            alias.SetFromEulerRadAlias(0.5f, 0.25f, 0.125f);
            Assert.IsTrue(alias.Equals(q));
            // The rotation order: z first, then x, then y.
            Quaternion composed = Quaternion.AngleAxis(40f, Vector3.up) * Quaternion.AngleAxis(30f, Vector3.right) * Quaternion.AngleAxis(20f, Vector3.forward);
            Quaternion euler = Quaternion.Euler(30f, 40f, 20f);
            Assert.AreEqual(1f, Math.Abs(Quaternion.Dot(composed, euler)), 1e-6f);
        }

        [Test]
        public void AxisAngleForms()
        {
            Quaternion q = Quaternion.AngleAxis(60f, new Vector3(0f, 0f, 2f));
            float degrees, radians;
            Vector3 axisDegrees, axisRadians;
            q.ToAngleAxis(out degrees, out axisDegrees);
            q.ToAxisAngleRad(out axisRadians, out radians);
            Assert.AreEqual(60f, degrees, 1e-4f);
            Assert.AreEqual(Math.PI / 3.0, radians, 1e-6);
            Assert.IsTrue(axisDegrees.Equals(axisRadians));
            AreClose(new Vector3(0f, 0f, 1f), axisDegrees);
            Quaternion set = new Quaternion();
            set.SetFromAxisAngleRad(new Vector3(0f, 0f, 1f), radians);
            Assert.IsTrue(set == q);
        }

        [Test]
        public void LookAndFromToSetters()
        {
            Quaternion q = Quaternion.identity;
            q.SetLookRotation(new Vector3(1f, 0f, 0f));
            AreClose(new Vector3(1f, 0f, 0f), q * Vector3.forward);
            q.SetFromToRotation(Vector3.up, Vector3.right);
            AreClose(Vector3.right, q * Vector3.up);
        }

        [TestCase(4)]
        [TestCase(-1)]
        public void IndexOutsideRaisesWithTheQuaternionsMessage(int index)
        {
            Quaternion q = new Quaternion(1f, 2f, 3f, 4f);
            Assert.AreEqual(4f, q[3]);
            IndexOutOfRangeException get = Assert.Throws<IndexOutOfRangeException>(() => { float unused = q[index]; });
            IndexOutOfRangeException set = Assert.Throws<IndexOutOfRangeException>(() => q[index] = 0f);
            Assert.AreEqual("Invalid Quaternion index!", get.Message);
            Assert.AreEqual(get.Message, set.Message);
            Assert.IsTrue(q.Equals(new Quaternion(1f, 2f, 3f, 4f)));
        }

        [Test]
        public void Hash()
        {
            Assert.AreEqual(0x3F800000 >> 1, Quaternion.identity.GetHashCode());
            Assert.AreEqual(0x3F800000 ^ (0x40000000 << 2) ^ (0x40400000 >> 2) ^ (0x40800000 >> 1), new Quaternion(1f, 2f, 3f, 4f).GetHashCode());
        }
    }

    // Text forms hold the class library's text of each component, in order.
    [TestFixture]
    public class ValueTextTests
    {
        private static void ContainsInOrder(string text, params string[] parts)
        {
            int at = 0;
            foreach (string part in parts)
            {
                int found = text.IndexOf(part, at, StringComparison.Ordinal);
                Assert.GreaterOrEqual(found, 0, "'" + part + "' in order in '" + text + "'");
                at = found + part.Length;
            }
        }

        private static string[] Texts(string format, params float[] values)
        {
            return Array.ConvertAll(values, v => format == null ? v.ToString("F1", CultureInfo.CurrentCulture) : v.ToString(format));
        }

        [TestCase(null)]
        [TestCase("F3")]
        [TestCase("R")]
        public void EachTypeFormatsItsComponentsInOrder(string format)
        {
            Vector2 v2 = new Vector2(1.23456f, -7.5f);
            Vector3 v3 = new Vector3(0.125f, 1000.5f, -3.25f);
            Quaternion q = new Quaternion(0.1f, -0.2f, 0.3f, 0.9f);
            ContainsInOrder(format == null ? v2.ToString() : v2.ToString(format), Texts(format, v2.x, v2.y));
            ContainsInOrder(format == null ? v3.ToString() : v3.ToString(format), Texts(format, v3.x, v3.y, v3.z));
            ContainsInOrder(format == null ? q.ToString() : q.ToString(format), Texts(format, q.x, q.y, q.z, q.w));
        }

        [Test]
        public void EngineStringFormatIsTheClassLibrarysCompositeFormatting()
        {
            object[] args = {1.5f, "a", 3};
            Assert.AreEqual(string.Format("{0:F2}|{1}|{2}", args), EngineStringFormat.Format("{0:F2}|{1}|{2}", args));
            Assert.Throws<FormatException>(() => EngineStringFormat.Format("{1}", new object[] {1}));
        }
    }
}
