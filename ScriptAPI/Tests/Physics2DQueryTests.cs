using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The 2D queries from scripts: the three result shapes, the hit record, the defaults the short
    // forms fill in and hostile arguments. Scenes are static box colliders on a row along +x.
    [TestFixture]
    public class Physics2DQueryTests
    {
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

        private GameObject Keep(GameObject go)
        {
            m_Made.Add(go);
            return go;
        }

        // A static unit box collider at (x, y, z) on the layer.
        private Collider2D Box(float x, float y, float z = 0, int layer = 0)
        {
            GameObject go = Keep(new GameObject("QueryBox2D"));
            go.transform.position = new Vector3(x, y, z);
            go.layer = layer;
            return Physics2DCalls.AddBoxCollider(go, 1, 1);
        }

        // Five boxes along +x from the origin, 2 apart (their near faces at 1.5, 3.5, ...).
        private Collider2D[] Row()
        {
            Collider2D[] row = new Collider2D[5];
            for (int i = 0; i < row.Length; i++)
                row[i] = Box(2 + 2 * i, 0);
            return row;
        }

        private static readonly Vector2 Right = new Vector2(1, 0);

        [Test]
        public void NonAllocShapesFillFromTheStartAndLeaveTheRest()
        {
            Collider2D[] row = Row();
            RaycastHit2D[] two = new RaycastHit2D[2];
            Assert.AreEqual(2, Physics2D.RaycastNonAlloc(Vector2.zero, Right, two));
            Assert.AreSame(row[0], two[0].collider);
            Assert.AreSame(row[1], two[1].collider);
            Assert.AreEqual(1.5f, two[0].fraction, 1e-4f);

            // Elements past the count keep their contents: a marker fraction without a collider.
            RaycastHit2D[] five = new RaycastHit2D[5];
            for (int i = 0; i < five.Length; i++)
                five[i].fraction = 100 + i;
            Assert.AreEqual(2, Physics2D.RaycastNonAlloc(Vector2.zero, Right, five, 4.6f));
            Assert.AreSame(row[1], five[1].collider);
            for (int i = 2; i < five.Length; i++)
            {
                Assert.IsNull(five[i].collider, "element " + i);
                Assert.AreEqual(100 + i, five[i].fraction, "element " + i);
            }

            Collider2D[] slots = { null, row[3], row[4] };
            Assert.AreEqual(1, Physics2D.OverlapCircleNonAlloc(new Vector2(2, 0), 0.2f, slots));
            Assert.AreSame(row[0], slots[0]);
            Assert.AreSame(row[3], slots[1]);
            Assert.AreSame(row[4], slots[2]);
        }

        // Every NonAlloc family with a null and an empty array.
        private static readonly Func<RaycastHit2D[], Collider2D[], int>[] s_NonAllocCalls = {
            (h, c) => Physics2D.LinecastNonAlloc(Vector2.zero, new Vector2(20, 0), h),
            (h, c) => Physics2D.RaycastNonAlloc(Vector2.zero, Right, h),
            (h, c) => Physics2D.CircleCastNonAlloc(Vector2.zero, 0.2f, Right, h),
            (h, c) => Physics2D.BoxCastNonAlloc(Vector2.zero, new Vector2(0.2f, 0.2f), 0, Right, h),
            (h, c) => Physics2D.GetRayIntersectionNonAlloc(new Ray(new Vector3(2, 0, -10), Vector3.forward), h),
            (h, c) => Physics2D.OverlapPointNonAlloc(new Vector2(2, 0), c),
            (h, c) => Physics2D.OverlapCircleNonAlloc(new Vector2(2, 0), 1, c),
            (h, c) => Physics2D.OverlapAreaNonAlloc(new Vector2(1, -1), new Vector2(3, 1), c),
        };

        [Test]
        public void NullAndEmptyArraysGetNothing([NUnit.Framework.Range(0, 7)] int call)
        {
            Row();
            Assert.AreEqual(0, s_NonAllocCalls[call](null, null));
            Assert.AreEqual(0, s_NonAllocCalls[call](new RaycastHit2D[0], new Collider2D[0]));
            Assert.AreEqual(1, s_NonAllocCalls[call](new RaycastHit2D[1], new Collider2D[1]), "one slot finds the first");
        }

        [Test]
        public void AllShapesAnswerExactArraysAndEmptyOnesForNothing()
        {
            Row();
            RaycastHit2D[] none = Physics2D.LinecastAll(new Vector2(0, 10), new Vector2(20, 10));
            Assert.IsNotNull(none);
            Assert.AreEqual(0, none.Length);
            Assert.AreEqual(0, Physics2D.OverlapPointAll(new Vector2(0, 10)).Length);
            Assert.AreEqual(5, Physics2D.RaycastAll(Vector2.zero, Right).Length);
            Assert.AreEqual(3, Physics2D.LinecastAll(Vector2.zero, new Vector2(6.6f, 0)).Length);
            Assert.AreEqual(2, Physics2D.OverlapAreaAll(new Vector2(1, -1), new Vector2(4.2f, 1)).Length);
            Assert.AreEqual(5, Physics2D.CircleCastAll(Vector2.zero, 0.2f, Right).Length);
            Assert.AreEqual(5, Physics2D.BoxCastAll(Vector2.zero, new Vector2(0.2f, 0.2f), 30, Right).Length);
        }

        [Test]
        public void HitsCarryTheSameWrapperAndTheBodysTransform()
        {
            Collider2D still = Box(2, 0);
            GameObject body = Keep(new GameObject("Body2D"));
            body.transform.position = new Vector3(5, 0, 0);
            Rigidbody2D rb = body.AddComponent<Rigidbody2D>();
            rb.isKinematic = true;
            GameObject child = Keep(new GameObject("Child2D"));
            child.transform.parent = body.transform;
            child.transform.localPosition = new Vector3(1, 0, 0);
            Collider2D moving = Physics2DCalls.AddBoxCollider(child, 1, 1);

            RaycastHit2D first = Physics2D.Raycast(Vector2.zero, Right);
            for (int i = 0; i < 3; i++)
            {
                RaycastHit2D again = Physics2D.Raycast(Vector2.zero, Right);
                Assert.IsTrue(ReferenceEquals(first.collider, again.collider));
                Assert.IsTrue(ReferenceEquals(still, Physics2D.OverlapPoint(new Vector2(2, 0))));
            }
            Assert.AreSame(still, first.collider);
            Assert.IsNull(first.rigidbody);
            Assert.AreSame(still.transform, first.transform);

            RaycastHit2D[] all = Physics2D.RaycastAll(Vector2.zero, Right);
            Assert.AreEqual(2, all.Length);
            Assert.AreSame(moving, all[1].collider);
            Assert.AreSame(rb, all[1].rigidbody);
            Assert.AreSame(body.transform, all[1].transform);
        }

        [Test]
        public void AMissIsAnEmptyRecord()
        {
            Row();
            RaycastHit2D miss = Physics2D.Raycast(new Vector2(0, 10), Right);
            Assert.IsNull(miss.collider);
            Assert.IsFalse(miss);
            Assert.IsNull(miss.rigidbody);
            Assert.IsNull(miss.transform);
            Assert.AreEqual(0, miss.fraction);
            Assert.IsTrue(Physics2D.Raycast(Vector2.zero, Right));
        }

        [Test]
        public void ADestroyedColliderReadsAsNull()
        {
            Collider2D c = Box(2, 0);
            RaycastHit2D hit = Physics2D.Raycast(Vector2.zero, Right);
            Assert.IsTrue(hit);
            Object.DestroyImmediate(c.gameObject);
            Assert.IsTrue(hit.collider == null);
            Assert.IsNull(hit.rigidbody);
            Assert.IsNull(hit.transform);
            Assert.IsFalse(hit);
        }

        [Test]
        public void DefaultsSkipLayerTwoAndNeverFilterDepth()
        {
            Collider2D hidden = Box(2, 0, 0, 2);
            Assert.IsNull(Physics2D.OverlapPoint(new Vector2(2, 0)));
            Assert.AreSame(hidden, Physics2D.OverlapPoint(new Vector2(2, 0), 1 << 2));
            Collider2D far = Box(6, 0, 1e30f);
            Collider2D near = Box(8, 0, -1e30f);
            Assert.AreSame(far, Physics2D.OverlapPoint(new Vector2(6, 0)));
            Assert.AreSame(near, Physics2D.OverlapPoint(new Vector2(8, 0), -1));
            Assert.IsNull(Physics2D.OverlapPoint(new Vector2(8, 0), -1, 0), "a finite range filters");

            Box(0, 8);
            Assert.AreEqual(7.5f, Physics2D.Raycast(Vector2.zero, new Vector2(0, 1)).fraction, 1e-4f);
        }

        // Each short form against the arguments the native query received: the call, the mask,
        // the depth range, the distance (0 where the family has none) and the array length.
        private const float Inf = float.PositiveInfinity, NegInf = float.NegativeInfinity;
        private static readonly RaycastHit2D[] s_Hits = new RaycastHit2D[3];
        private static readonly Collider2D[] s_Colliders = new Collider2D[4];
        private static readonly Vector2 O = Vector2.zero, D = new Vector2(1, 0);
        private static readonly Ray R = new Ray(new Vector3(0, 0, -5), Vector3.forward);
        public static readonly object[][] s_ShortForms = {
            new object[] { (Action)(() => Physics2D.Linecast(O, D)), "Internal_Linecast", -5, NegInf, Inf, 0f, 1 },
            new object[] { (Action)(() => Physics2D.Linecast(O, D, 9)), "Internal_Linecast", 9, NegInf, Inf, 0f, 1 },
            new object[] { (Action)(() => Physics2D.Linecast(O, D, 9, 1)), "Internal_Linecast", 9, 1f, Inf, 0f, 1 },
            new object[] { (Action)(() => Physics2D.LinecastAll(O, D, 9)), "LinecastAll", 9, NegInf, Inf, 0f, 0 },
            new object[] { (Action)(() => Physics2D.LinecastNonAlloc(O, D, s_Hits)), "LinecastNonAlloc", -5, NegInf, Inf, 0f, 3 },
            new object[] { (Action)(() => Physics2D.Raycast(O, D)), "Internal_Raycast", -5, NegInf, Inf, Inf, 1 },
            new object[] { (Action)(() => Physics2D.Raycast(O, D, 4)), "Internal_Raycast", -5, NegInf, Inf, 4f, 1 },
            new object[] { (Action)(() => Physics2D.Raycast(O, D, 4, 9, 1)), "Internal_Raycast", 9, 1f, Inf, 4f, 1 },
            new object[] { (Action)(() => Physics2D.RaycastAll(O, D)), "RaycastAll", -5, NegInf, Inf, Inf, 0 },
            new object[] { (Action)(() => Physics2D.RaycastNonAlloc(O, D, s_Hits, 4, 9)), "RaycastNonAlloc", 9, NegInf, Inf, 4f, 3 },
            new object[] { (Action)(() => Physics2D.CircleCast(O, 1, D)), "Internal_CircleCast", -5, NegInf, Inf, Inf, 1 },
            new object[] { (Action)(() => Physics2D.CircleCastAll(O, 1, D, 4, 9, 1, 2)), "CircleCastAll", 9, 1f, 2f, 4f, 0 },
            new object[] { (Action)(() => Physics2D.CircleCastNonAlloc(O, 1, D, s_Hits)), "CircleCastNonAlloc", -5, NegInf, Inf, Inf, 3 },
            new object[] { (Action)(() => Physics2D.BoxCast(O, D, 0, D, 4)), "Internal_BoxCast", -5, NegInf, Inf, 4f, 1 },
            new object[] { (Action)(() => Physics2D.BoxCastAll(O, D, 0, D)), "BoxCastAll", -5, NegInf, Inf, Inf, 0 },
            new object[] { (Action)(() => Physics2D.BoxCastNonAlloc(O, D, 0, D, s_Hits, 4, 9, 1)), "BoxCastNonAlloc", 9, 1f, Inf, 4f, 3 },
            new object[] { (Action)(() => Physics2D.GetRayIntersection(R)), "Internal_GetRayIntersection", -5, 0f, 0f, Inf, 1 },
            new object[] { (Action)(() => Physics2D.GetRayIntersection(R, 4)), "Internal_GetRayIntersection", -5, 0f, 0f, 4f, 1 },
            new object[] { (Action)(() => Physics2D.GetRayIntersectionAll(R)), "GetRayIntersectionAll", -5, 0f, 0f, Inf, 0 },
            new object[] { (Action)(() => Physics2D.GetRayIntersectionNonAlloc(R, s_Hits, 4)), "GetRayIntersectionNonAlloc", -5, 0f, 0f, 4f, 3 },
            new object[] { (Action)(() => Physics2D.OverlapPoint(O)), "OverlapPoint", -5, NegInf, Inf, 0f, 1 },
            new object[] { (Action)(() => Physics2D.OverlapPoint(O, 9)), "OverlapPoint", 9, NegInf, Inf, 0f, 1 },
            new object[] { (Action)(() => Physics2D.OverlapPointAll(O, 9, 1)), "OverlapPointAll", 9, 1f, Inf, 0f, 0 },
            new object[] { (Action)(() => Physics2D.OverlapPointNonAlloc(O, s_Colliders)), "OverlapPointNonAlloc", -5, NegInf, Inf, 0f, 4 },
            new object[] { (Action)(() => Physics2D.OverlapCircle(O, 1)), "OverlapCircle", -5, NegInf, Inf, 0f, 1 },
            new object[] { (Action)(() => Physics2D.OverlapCircleAll(O, 1, 9)), "OverlapCircleAll", 9, NegInf, Inf, 0f, 0 },
            new object[] { (Action)(() => Physics2D.OverlapCircleNonAlloc(O, 1, s_Colliders, 9, 1, 2)), "OverlapCircleNonAlloc", 9, 1f, 2f, 0f, 4 },
            new object[] { (Action)(() => Physics2D.OverlapArea(O, D)), "OverlapArea", -5, NegInf, Inf, 0f, 1 },
            new object[] { (Action)(() => Physics2D.OverlapAreaAll(O, D, 9, 1, 2)), "OverlapAreaAll", 9, 1f, 2f, 0f, 0 },
            new object[] { (Action)(() => Physics2D.OverlapAreaNonAlloc(O, D, s_Colliders)), "OverlapAreaNonAlloc", -5, NegInf, Inf, 0f, 4 },
        };

        [TestCaseSource("s_ShortForms")]
        public void ShortFormsFillInTheDefaults(Action call, string name, int mask, float minDepth, float maxDepth, float distance, int capacity)
        {
            call();
            int gotMask, gotCapacity;
            float gotMin, gotMax, gotDistance;
            Physics2DCalls.LastQueryArguments(out gotMask, out gotMin, out gotMax, out gotDistance, out gotCapacity);
            Assert.AreEqual(name, Physics2DCalls.LastQueryCall());
            Assert.AreEqual(mask, gotMask, "mask");
            Assert.AreEqual(minDepth, gotMin, "minimum depth");
            Assert.AreEqual(maxDepth, gotMax, "maximum depth");
            Assert.AreEqual(distance, gotDistance, "distance");
            Assert.AreEqual(capacity, gotCapacity, "capacity");
        }

        [Test]
        public void CompareToPutsEmptyRecordsLast()
        {
            Row();
            RaycastHit2D[] hits = Physics2D.RaycastAll(Vector2.zero, Right);
            RaycastHit2D[] mixed = new RaycastHit2D[hits.Length + 3];
            for (int i = 0; i < hits.Length; i++)
                mixed[3 * i % mixed.Length] = hits[hits.Length - 1 - i];
            Array.Sort(mixed, (a, b) => a.CompareTo(b));
            for (int i = 0; i < mixed.Length; i++)
                Assert.AreEqual(i < hits.Length, (bool)mixed[i], "element " + i);
            for (int i = 1; i < hits.Length; i++)
                Assert.Less(mixed[i - 1].fraction, mixed[i].fraction);
            RaycastHit2D empty = new RaycastHit2D(), other = new RaycastHit2D();
            Assert.AreEqual(1, empty.CompareTo(other));
            Assert.AreEqual(1, other.CompareTo(empty));
            Assert.AreEqual(-1, hits[0].CompareTo(empty));
        }

        // Hostile numbers in every family: nothing found, nothing raised, no abort.
        public static readonly float[] s_Bad = { float.NaN, float.PositiveInfinity, float.NegativeInfinity, 1e30f, -1e30f };

        [Test]
        public void HostileArgumentsFindNothing([ValueSource("s_Bad")] float bad, [Values(0, -1)] int mask)
        {
            Row();
            Vector2 b = new Vector2(bad, 0);
            RaycastHit2D[] hits = new RaycastHit2D[4];
            Collider2D[] colliders = new Collider2D[4];
            Assert.IsFalse(Physics2D.Linecast(b, Vector2.zero, mask));
            Assert.AreEqual(0, Physics2D.RaycastAll(b, Right, 10, mask).Length);
            Assert.AreEqual(0, Physics2D.RaycastNonAlloc(b, Right, hits, Inf, mask));
            Assert.IsFalse(Physics2D.CircleCast(b, 0.5f, Right, 10, mask));
            Assert.AreEqual(0, Physics2D.BoxCastNonAlloc(b, new Vector2(1, 1), 0, Right, hits, 10, mask));
            Assert.AreEqual(0, Physics2D.GetRayIntersectionAll(new Ray(new Vector3(bad, 0, -1), Vector3.forward), 10, mask).Length);
            Assert.IsNull(Physics2D.OverlapPoint(b, mask));
            Assert.AreEqual(0, Physics2D.OverlapCircleNonAlloc(b, 1, colliders, mask));
            Assert.AreEqual(0, Physics2D.OverlapAreaAll(b, new Vector2(3, 1), mask).Length);
            // Not-a-number sizes, angles, directions and distances from a good origin.
            float nan = float.NaN;
            Assert.AreEqual(0, Physics2D.RaycastNonAlloc(Vector2.zero, Right, hits, nan, mask));
            Assert.AreEqual(0, Physics2D.RaycastNonAlloc(Vector2.zero, new Vector2(nan, 0), hits, 10, mask));
            Assert.IsFalse(Physics2D.CircleCast(Vector2.zero, nan, Right, 10, mask));
            Assert.AreEqual(0, Physics2D.BoxCastNonAlloc(Vector2.zero, new Vector2(1, 1), nan, Right, hits, 10, mask));
            Assert.AreEqual(0, Physics2D.OverlapCircleNonAlloc(new Vector2(2, 0), nan, colliders, mask));
            Assert.AreEqual(0, Physics2D.OverlapPointNonAlloc(new Vector2(2, 0), colliders, mask, nan, nan));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", -1), "no log entry");
        }

        [Test]
        public void AHugeArrayIsFilledOnlyWithTheHitsFound()
        {
            Collider2D[] row = Row();
            RaycastHit2D[] huge = new RaycastHit2D[1000000];
            huge[5].fraction = 42;
            Assert.AreEqual(5, Physics2D.RaycastNonAlloc(Vector2.zero, Right, huge));
            Assert.AreSame(row[4], huge[4].collider);
            Assert.AreEqual(42, huge[5].fraction);
            Assert.IsNull(huge[5].collider);
        }
    }
}
