using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    [TestFixture]
    public class BoundsRayPlaneTests
    {
        private static void ExpectVector(float x, float y, float z, Vector3 v, string what)
        {
            Assert.IsTrue(new Vector3(x, y, z).Equals(v), "{0}: ({1}, {2}, {3})", what, v.x, v.y, v.z);
        }

        [Test]
        public void BoundsKeepsHalfSizeAndMovesCornersOneAtATime()
        {
            Bounds b = new Bounds(Vector3.zero, new Vector3(2, 4, 6));
            ExpectVector(1, 2, 3, b.extents, "extents");
            ExpectVector(-1, -2, -3, b.min, "min");
            ExpectVector(1, 2, 3, b.max, "max");
            ExpectVector(2, 4, 6, b.size, "size");
            b.min = new Vector3(-3, -2, -3);
            ExpectVector(-1, 0, 0, b.center, "centre after min");
            ExpectVector(2, 2, 3, b.extents, "extents after min");
            b = new Bounds(Vector3.zero, new Vector3(2, 4, 6));
            b.Encapsulate(new Vector3(5, 0, 0));
            ExpectVector(-1, -2, -3, b.min, "min after encapsulate");
            ExpectVector(5, 2, 3, b.max, "max after encapsulate");
            b.Encapsulate(new Bounds(new Vector3(0, 10, 0), new Vector3(2, 2, 2)));
            ExpectVector(5, 11, 3, b.max, "max after a box");
            Bounds two = new Bounds(Vector3.zero, new Vector3(2, 2, 2));
            two.Expand(2);
            ExpectVector(4, 4, 4, two.size, "expand");
            two.Expand(new Vector3(2, 0, -4));
            ExpectVector(6, 4, 0, two.size, "expand by a vector");
            two.size = new Vector3(1, 1, 1);
            ExpectVector(0.5f, 0.5f, 0.5f, two.extents, "size setter");
        }

        [TestCase(1f, 2f, true)]
        [TestCase(1.01f, 2f, false)]
        [TestCase(-1f, 0f, true)]
        [TestCase(0.5f, 0.6f, true)]
        [TestCase(float.NaN, 2f, false)]
        public void IntersectsCountsTouchingBoxes(float low, float high, bool expected)
        {
            Bounds unit = new Bounds(new Vector3(0.5f, 0.5f, 0.5f), new Vector3(1, 1, 1));
            Bounds other = new Bounds();
            other.SetMinMax(new Vector3(low, low, low), new Vector3(high, high, high));
            Assert.AreEqual(expected, unit.Intersects(other));
            Assert.AreEqual(expected, other.Intersects(unit));
        }

        [Test]
        public void BoxQueriesGiveTheEnginesResults()
        {
            System.Random rng = new System.Random(7003);
            int hits = 0, inside = 0;
            for (int n = 0; n < 100000; n++)
            {
                Bounds box = new Bounds(ValueTestSupport.RandomVector(rng, 10f), ValueTestSupport.RandomVector(rng, 6f));
                if (n % 7 != 0)
                    box.extents = new Vector3(Math.Abs(box.extents.x), Math.Abs(box.extents.y), Math.Abs(box.extents.z));
                Vector3 point = box.center + ValueTestSupport.RandomVector(rng, 4f);
                Ray ray = new Ray(ValueTestSupport.RandomVector(rng, 15f), ValueTestSupport.RandomVector(rng, 1f));
                bool contains = box.Contains(point);
                Assert.AreEqual(MathValueCalls.Contains(ref box, ref point), contains);
                Assert.AreEqual(ValueTestSupport.Bits(MathValueCalls.SqrDistance(ref box, ref point)), ValueTestSupport.Bits(box.SqrDistance(point)));
                float distance, nativeDistance;
                bool hit = box.IntersectRay(ray, out distance);
                Assert.AreEqual(MathValueCalls.IntersectRay(ref ray, ref box, out nativeDistance), hit);
                Assert.AreEqual(hit, box.IntersectRay(ray));
                if (hit)
                    Assert.AreEqual(ValueTestSupport.Bits(nativeDistance), ValueTestSupport.Bits(distance));
                hits += hit ? 1 : 0;
                inside += contains ? 1 : 0;
            }
            Assert.Greater(hits, 500);
            Assert.Greater(inside, 2000);
        }

        [Test]
        public void BoundsEqualityHashAndText()
        {
            Bounds a = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2));
            Bounds b = new Bounds(new Vector3(1, 2, 3.000001f), new Vector3(2, 2, 2));
            Assert.IsTrue(a == b);
            Assert.IsFalse(a.Equals(b));
            Assert.IsTrue(a.Equals((object)new Bounds(new Vector3(1, 2, 3), new Vector3(2, 2, 2))));
            Assert.AreEqual(a.center.GetHashCode() ^ (a.extents.GetHashCode() << 2), a.GetHashCode());
            StringAssert.Contains(new Vector3(1, 2, 3).ToString("F2"), a.ToString("F2"));
        }

        [Test]
        public void RayNormalisesItsDirection()
        {
            Ray ray = new Ray(Vector3.zero, new Vector3(0, 0, 10));
            ExpectVector(0, 0, 1, ray.direction, "direction");
            ExpectVector(0, 0, 5, ray.GetPoint(5), "point");
            Ray zero = new Ray(new Vector3(1, 2, 3), Vector3.zero);
            ExpectVector(0, 0, 0, zero.direction, "zero direction");
            ExpectVector(1, 2, 3, zero.GetPoint(100), "zero direction point");
            ray.direction = new Vector3(3, 0, 4);
            ExpectVector(0.6f, 0, 0.8f, ray.direction, "set direction");
            Ray2D flat = new Ray2D(new Vector2(1, 1), new Vector2(0, -4));
            Vector2 d = flat.direction, p = flat.GetPoint(2);
            Assert.AreEqual(new[] { 0f, -1f, 1f, -1f }, new[] { d.x, d.y, p.x, p.y });
            Assert.AreEqual(0f, new Ray2D(new Vector2(0, 0), new Vector2(1e-6f, 0)).direction.x);
        }

        [TestCase(0f, 1f, 0f, -3f, 0f)]
        [TestCase(0f, 2f, 0f, -3f, 0f)]
        [TestCase(0f, 0.5f, 0f, -3f, 0f)]
        [TestCase(3f, 0f, 4f, -3f, 0f)]
        public void PlaneThroughAPointContainsItForAnyNormalLength(float nx, float ny, float nz, float unused, float onPlane)
        {
            Vector3 point = new Vector3(0, 3, 0);
            Plane plane = new Plane(new Vector3(nx, ny, nz), point);
            Assert.AreEqual(onPlane, plane.GetDistanceToPoint(point), 1e-6);
            Assert.AreEqual(1f, plane.normal.magnitude, 1e-6);
            Plane set = new Plane();
            set.SetNormalAndPosition(new Vector3(nx, ny, nz), point);
            Assert.AreEqual(plane.distance, set.distance);
        }

        [Test]
        public void PlaneFromThreePointsSidesAndRaycast()
        {
            Plane plane = new Plane(Vector3.zero, new Vector3(0, 0, 1), new Vector3(1, 0, 0));
            ExpectVector(0, 1, 0, plane.normal, "normal");
            Assert.AreEqual(0f, plane.distance);
            Plane set = new Plane();
            set.Set3Points(Vector3.zero, new Vector3(0, 0, 1), new Vector3(1, 0, 0));
            Assert.IsTrue(set.Equals(plane));
            Assert.AreEqual(-3f, new Plane(new Vector3(0, 2, 0), 5f).GetDistanceToPoint(new Vector3(0, -8, 0)));
            float enter;
            Assert.IsTrue(plane.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, -1, 0)), out enter));
            Assert.AreEqual(5f, enter);
            Assert.IsFalse(plane.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, 1, 0)), out enter));
            Assert.AreEqual(-5f, enter);
            Assert.IsFalse(plane.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(1, 0, 0)), out enter));
            Assert.AreEqual(0f, enter);
            Assert.IsTrue(plane.SameSide(new Vector3(1, 0, 0), new Vector3(-4, 0, 2)));
            Assert.IsTrue(plane.SameSide(new Vector3(1, 0, 0), new Vector3(0, -1, 0)));
            Assert.IsFalse(plane.SameSide(new Vector3(0, 1, 0), new Vector3(0, -1, 0)));
            Assert.IsFalse(plane.GetSide(new Vector3(3, 0, 3)));
            Assert.IsTrue(plane.GetSide(new Vector3(0, 0.1f, 0)));
            plane.normal = new Vector3(0, 2, 0);
            Assert.AreEqual(2f, plane.normal.y, "the setter does not normalise");
        }
    }
}
