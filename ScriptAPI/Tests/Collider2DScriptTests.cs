using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // 2D colliders built and edited from scripts: the common members, circle and box values with
    // their clamps, edge points, polygon paths and primitives, refused and repaired input, and the
    // read-only Collision2D members in a collision message.
    [TestFixture]
    public class Collider2DScriptTests
    {
        private const string kEdgeRefused = "Invalid points assigned to 2D edge collider.";
        private readonly List<GameObject> m_Made = new List<GameObject>();

        [SetUp]
        public void StartCapture() { LifecycleCalls.StartLogCapture(); }

        [TearDown]
        public void DestroyMade()
        {
            foreach (GameObject go in m_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            m_Made.Clear();
        }

        private GameObject Made(string name, float x, float y, float z = 0)
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            go.transform.position = new Vector3(x, y, z);
            return go;
        }

        private static void Near(Vector2 expected, Vector2 actual, string what, float tolerance = 1e-4f)
        {
            Assert.LessOrEqual((expected - actual).magnitude, tolerance, what + ": expected " + expected + ", was " + actual);
        }

        private static void SamePoints(Vector2[] expected, Vector2[] actual, string what)
        {
            Assert.AreEqual(expected.Length, actual.Length, what + ": point count");
            for (int i = 0; i < expected.Length; ++i)
                Near(expected[i], actual[i], what + " point " + i);
        }

        [Test]
        public void TheCommonMembersReadTheNativeCollider()
        {
            GameObject go = Made("Box", 3, 4, 5);
            BoxCollider2D box = go.AddComponent<BoxCollider2D>();
            box.size = new Vector2(2, 1);
            Assert.AreSame(box, go.collider2D, "the typed property");
            Assert.AreSame(box, ((Component)box).collider2D);
            Bounds b = box.bounds;
            Assert.AreEqual(new Vector3(3, 4, 5), b.center);
            Assert.AreEqual(1.0f, b.extents.x, 1e-4f);
            Assert.AreEqual(0.5f, b.extents.y, 1e-4f);
            Assert.AreEqual(0.0f, b.extents.z);
            Assert.AreEqual(1, box.shapeCount);
            Assert.IsNull(box.attachedRigidbody, "on the ground body");
            Assert.IsTrue(box.OverlapPoint(new Vector2(3.9f, 4.4f)));
            Assert.IsFalse(box.OverlapPoint(new Vector2(4.1f, 4)));

            Assert.IsFalse(box.isTrigger);
            box.isTrigger = true;
            Assert.IsTrue(box.isTrigger);

            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            Assert.AreSame(body, box.attachedRigidbody, "moved onto the new body");

            go.SetActive(false);
            Assert.IsFalse(box.OverlapPoint(new Vector2(3, 4)), "an inactive object holds no point");
        }

        [Test]
        public void ASharedMaterialIsTheScriptMaterialOrNull()
        {
            BoxCollider2D box = Made("Box", 0, 0).AddComponent<BoxCollider2D>();
            Assert.IsNull(box.sharedMaterial, "the default material reads null");
            PhysicsMaterial2D ice = new PhysicsMaterial2D("Ice");
            box.sharedMaterial = ice;
            Assert.AreSame(ice, box.sharedMaterial);
            Object.DestroyImmediate(ice);
            Assert.IsTrue(box.sharedMaterial == null, "a destroyed material reads null");
            box.sharedMaterial = null;
            Assert.IsNull(box.sharedMaterial);
        }

        // Radius set, radius read back.
        [TestCase(2.5f, 2.5f)]
        [TestCase(0f, 0.0001f)]
        [TestCase(-3f, 0.0001f)]
        [TestCase(5e6f, 1e6f)]
        public void CircleRadiusIsClamped(float value, float expected)
        {
            CircleCollider2D circle = Made("Circle", 0, 0).AddComponent<CircleCollider2D>();
            circle.radius = value;
            Assert.AreEqual(expected, circle.radius, 1e-6f * Math.Max(1, expected));
        }

        [Test]
        public void CentresAndSizesRoundTripWithTheirClamps()
        {
            GameObject go = Made("Shapes", 0, 0);
            CircleCollider2D circle = go.AddComponent<CircleCollider2D>();
            circle.center = new Vector2(0.5f, -1);
            Near(new Vector2(0.5f, -1), circle.center, "circle centre");
            circle.center = new Vector2(float.NaN, 1);
            Near(new Vector2(0.5f, -1), circle.center, "a NaN centre is refused");
            Assert.IsTrue(circle.OverlapPoint(new Vector2(0.5f, -1)), "the shape follows the centre");

            BoxCollider2D box = Made("Box", 0, 0).AddComponent<BoxCollider2D>();
            box.center = new Vector2(2, 3);
            Near(new Vector2(2, 3), box.center, "box centre");
            box.size = new Vector2(0, 4);
            Near(new Vector2(0.0001f, 4), box.size, "a size below the least is raised");
            box.size = new Vector2(float.PositiveInfinity, 1);
            Near(new Vector2(2e6f, 1), box.size, "an infinite size is capped", 1);
        }

        [Test]
        public void EdgePointsAreCopiesAndShortListsAreRefused()
        {
            EdgeCollider2D edge = Made("Edge", 0, 0).AddComponent<EdgeCollider2D>();
            Vector2[] two = { new Vector2(-2, 0), new Vector2(2, 0) };
            edge.points = two;
            Assert.AreEqual(1, edge.edgeCount);
            Assert.AreEqual(2, edge.pointCount);
            Assert.AreEqual(2, edge.shapeCount, "one chain each way");

            Vector2[] copy = edge.points;
            copy[0] = new Vector2(9, 9);
            SamePoints(two, edge.points, "after editing the copy");

            edge.points = new[] { new Vector2(1, 1) };
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(kEdgeRefused, 1), "logged as an error");
            SamePoints(two, edge.points, "one point changes nothing");
            edge.points = null;
            Assert.AreEqual(2, LifecycleCalls.CapturedLogCount(kEdgeRefused, 1));
            SamePoints(two, edge.points, "null changes nothing");

            edge.Reset();
            SamePoints(new[] { new Vector2(-0.5f, 0), new Vector2(0.5f, 0) }, edge.points, "after Reset");
            Assert.AreEqual(0.51f, edge.bounds.extents.x, 1e-3f, "the shapes follow the reset points (with the edge radius)");
        }

        // Bad point lists: what the edge and the polygon keep, never an exception or an abort.
        public static readonly object[][] s_BadPoints = {
            new object[] { "NaN", new[] { new Vector2(0, 0), new Vector2(float.NaN, 1), new Vector2(2, 0) } },
            new object[] { "infinite", new[] { new Vector2(0, 0), new Vector2(float.PositiveInfinity, 1), new Vector2(2, 0) } },
            new object[] { "1e30", new[] { new Vector2(0, 0), new Vector2(1e30f, 1), new Vector2(2, 0), new Vector2(1, -1) } },
            new object[] { "empty", new Vector2[0] },
            new object[] { "one", new[] { new Vector2(1, 1) } },
        };

        [TestCaseSource("s_BadPoints")]
        public void BadPointListsAreRefusedOrRepairedNatively(string what, Vector2[] points)
        {
            GameObject go = Made("Bad" + what, 0, 0);
            go.AddComponent<Rigidbody2D>().gravityScale = 0;
            EdgeCollider2D edge = go.AddComponent<EdgeCollider2D>();
            PolygonCollider2D polygon = go.AddComponent<PolygonCollider2D>();
            edge.points = points;
            polygon.points = points;
            polygon.SetPath(0, points);
            Assert.AreEqual(points.Length < 2 ? 2 : points.Length, edge.pointCount, what);
            Assert.AreEqual(points.Length, polygon.GetTotalPointCount(), what);
            Assert.IsTrue(Physics2DCalls.FixedSteps(2), what);
            Assert.LessOrEqual(edge.shapeCount, 2, what);
        }

        [Test]
        public void AMillionPointsReachTheColliders()
        {
            Vector2[] points = new Vector2[1000000];
            for (int i = 0; i < points.Length; ++i)
            {
                float a = i * 6.2831855f / points.Length;
                points[i] = new Vector2(Mathf.Sin(a), Mathf.Cos(a));
            }
            GameObject go = Made("Million", 0, 0);
            EdgeCollider2D edge = go.AddComponent<EdgeCollider2D>();
            edge.points = points;
            Assert.AreEqual(points.Length, edge.pointCount);
            PolygonCollider2D polygon = go.AddComponent<PolygonCollider2D>();
            polygon.points = points;
            Assert.AreEqual(points.Length, polygon.GetTotalPointCount());
            Assert.Greater(polygon.shapeCount, 0, "welded to a polygon Box2D takes");
            Assert.IsTrue(polygon.OverlapPoint(new Vector2(0, 0)));
        }

        [Test]
        public void PolygonPathsReadAndWriteTheNativePaths()
        {
            PolygonCollider2D polygon = Made("Polygon", 0, 0).AddComponent<PolygonCollider2D>();
            Vector2[] outer = { new Vector2(-2, -2), new Vector2(-2, 2), new Vector2(2, 2), new Vector2(2, -2) };
            Vector2[] hole = { new Vector2(-1, -1), new Vector2(-1, 1), new Vector2(1, 1), new Vector2(1, -1) };
            polygon.points = outer;
            Assert.AreEqual(1, polygon.pathCount);
            SamePoints(outer, polygon.points, "points");
            polygon.pathCount = 2;
            polygon.SetPath(1, hole);
            Assert.AreEqual(2, polygon.pathCount);
            Assert.AreEqual(8, polygon.GetTotalPointCount());
            SamePoints(hole, polygon.GetPath(1), "path 1");
            SamePoints(outer, polygon.points, "points are the first path");
            Assert.IsFalse(polygon.OverlapPoint(Vector2.zero), "the hole");
            Assert.IsTrue(polygon.OverlapPoint(new Vector2(1.5f, 0)), "the ring");

            Vector2[] copy = polygon.GetPath(0);
            copy[0] = new Vector2(7, 7);
            SamePoints(outer, polygon.GetPath(0), "a copy");

            polygon.points = hole;
            Assert.AreEqual(1, polygon.pathCount, "points make exactly one path");
            Assert.IsTrue(polygon.OverlapPoint(Vector2.zero));
        }

        // Index, paths present, the ArgumentException's message.
        [TestCase(-1, 2, "Path -1 does not exist; negative path index is invalid.")]
        [TestCase(2, 2, "Path 2 does not exist.")]
        [TestCase(0, 0, "Path 0 does not exist.")]
        public void GetPathOutsideTheListRaises(int index, int paths, string message)
        {
            PolygonCollider2D polygon = Made("Polygon", 0, 0).AddComponent<PolygonCollider2D>();
            polygon.pathCount = paths;
            ArgumentException e = Assert.Throws<ArgumentException>(() => polygon.GetPath(index));
            Assert.AreEqual(message, e.Message);
        }

        [Test]
        public void BadPathIndicesAndCountsChangeNothing()
        {
            PolygonCollider2D polygon = Made("Polygon", 0, 0).AddComponent<PolygonCollider2D>();
            Vector2[] square = { new Vector2(-1, -1), new Vector2(-1, 1), new Vector2(1, 1), new Vector2(1, -1) };
            polygon.points = square;
            ArgumentException e = Assert.Throws<ArgumentException>(() => polygon.SetPath(-1, square));
            Assert.AreEqual("Path -1 does not exist; negative path index is invalid.", e.Message);
            polygon.SetPath(5, square);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Failed setting path. Index is out of bounds.", 1));

            e = Assert.Throws<ArgumentException>(() => polygon.pathCount = -1);
            Assert.AreEqual("Path count -1 is invalid; it must not be negative.", e.Message);
            e = Assert.Throws<ArgumentException>(() => polygon.pathCount = 100000000);
            Assert.AreEqual("Path count 100000000 is invalid; at most 65536 paths.", e.Message);
            Assert.AreEqual(1, polygon.pathCount);
            SamePoints(square, polygon.points, "after the refusals");
            polygon.pathCount = 65536;
            Assert.AreEqual(65536, polygon.pathCount, "the largest count is taken");
            Assert.AreEqual(4, polygon.GetTotalPointCount());
        }

        // Sides, scale, the message logged (null: the primitive is made).
        [TestCase(2, 1f, 1f, "Cannot create a 2D polygon primitive collider with less than two sides.")]
        [TestCase(-7, 1f, 1f, "Cannot create a 2D polygon primitive collider with less than two sides.")]
        [TestCase(5, 0f, 1f, "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.")]
        [TestCase(5, 1f, -2f, "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.")]
        [TestCase(5, float.NaN, 1f, "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.")]
        [TestCase(1025, 1f, 1f, "Cannot create a 2D polygon primitive collider with more than 1024 sides.")]
        [TestCase(1000000000, 1f, 1f, "Cannot create a 2D polygon primitive collider with more than 1024 sides.")]
        [TestCase(1024, 1f, 1f, null)]
        [TestCase(3, 2f, 0.5f, null)]
        public void PrimitivesRefuseBadArguments(int sides, float sx, float sy, string message)
        {
            PolygonCollider2D polygon = Made("Primitive", 0, 0).AddComponent<PolygonCollider2D>();
            Vector2[] before = polygon.points;
            polygon.CreatePrimitive(sides, new Vector2(sx, sy));
            if (message != null)
            {
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(message, 1));
                SamePoints(before, polygon.points, "unchanged");
                Assert.AreEqual(1, polygon.pathCount);
                return;
            }
            Assert.AreEqual(sides, polygon.GetTotalPointCount());
            Near(new Vector2(0, sy), polygon.points[0], "the first point straight above the centre");
        }

        [Test]
        public void TheShortPrimitiveFormsPassUnitScaleAndNoOffset()
        {
            PolygonCollider2D polygon = Made("Hexagon", 0, 0).AddComponent<PolygonCollider2D>();
            polygon.CreatePrimitive(6);
            Vector2[] points = polygon.points;
            Assert.AreEqual(6, points.Length);
            for (int i = 0; i < 6; ++i)
            {
                float a = i * Mathf.PI / 3;
                Near(new Vector2(Mathf.Sin(a), Mathf.Cos(a)), points[i], "hexagon point " + i);
            }
            polygon.CreatePrimitive(4, new Vector2(2, 3));
            Near(new Vector2(0, 3), polygon.points[0], "scaled, not offset");
            Near(new Vector2(2, 0), polygon.points[1], "scaled, not offset");
            polygon.CreatePrimitive(4, new Vector2(1, 1), new Vector2(5, 6));
            Near(new Vector2(5, 7), polygon.points[0], "offset");
            Assert.IsTrue(polygon.OverlapPoint(new Vector2(5, 6)), "rebuilt at the offset");
        }

        [Test]
        public void ACollisionRecordReadsItsFieldsAndTheOtherSidesObjects()
        {
            GameObject floor = Made("Floor", 8000, 0);
            floor.AddComponent<EdgeCollider2D>().points = new[] { new Vector2(-5, 0), new Vector2(5, 0) };
            GameObject box = Made("Box", 8000, 0.8f);
            Rigidbody2D body = box.AddComponent<Rigidbody2D>();
            BoxCollider2D boxCollider = box.AddComponent<BoxCollider2D>();
            Collision2DKeeper boxKeeper = box.AddComponent<Collision2DKeeper>();
            Collision2DKeeper floorKeeper = floor.AddComponent<Collision2DKeeper>();
            Assert.IsTrue(Physics2DCalls.FixedSteps(40));

            Assert.AreEqual(1, boxKeeper.entered.Count);
            Collision2D c = boxKeeper.entered[0];
            EdgeCollider2D edge = floor.GetComponent<EdgeCollider2D>();
            Assert.AreSame(c.m_Collider, c.collider);
            Assert.AreSame(edge, c.collider);
            Assert.IsNull(c.rigidbody, "a static collider");
            Assert.AreSame(floor.transform, c.transform, "the collider's transform");
            Assert.AreSame(floor, c.gameObject);
            Assert.AreEqual(c.m_RelativeVelocity, c.relativeVelocity);
            Assert.Less(c.relativeVelocity.y, 0);
            Assert.AreSame(c.m_Contacts, c.contacts);
            Assert.Greater(c.contacts.Length, 0);
            foreach (ContactPoint2D p in c.contacts)
            {
                Assert.AreEqual(p.m_Point, p.point);
                Assert.AreEqual(1.0f, p.normal.y, 1e-4f);
                Assert.AreSame(edge, p.collider);
                Assert.AreSame(boxCollider, p.otherCollider);
            }

            Collision2D f = floorKeeper.entered[0];
            Assert.AreSame(body, f.rigidbody);
            Assert.AreSame(box.transform, f.transform, "the body's transform");
            Assert.AreSame(box, f.gameObject);
            Assert.AreSame(boxCollider, f.collider);
        }
    }
}
