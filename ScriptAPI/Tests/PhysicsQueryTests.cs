using System;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Four unit boxes centred on the z axis, cast at from the origin along +z: A (layer 0) at z = 5,
    // B (layer 2, left out by the default mask) at z = 3, C at z = 200 and D at z = 10,000.
    public static class QueryScene
    {
        public static BoxCollider A, B, C, D;

        public static readonly Vector3 Origin = Vector3.zero;
        public static readonly Vector3 Forward = new Vector3(0, 0, 1);
        public static readonly Ray Ray = new Ray(Vector3.zero, new Vector3(0, 0, 1));

        public static void Build()
        {
            A = Box("A", 0, 5);
            B = Box("B", 2, 3);
            C = Box("C", 0, 200);
            D = Box("D", 0, 10000);
        }

        public static void Destroy()
        {
            foreach (BoxCollider box in new[] {A, B, C, D})
                if (box != null)
                    Object.DestroyImmediate(box.gameObject);
        }

        private static BoxCollider Box(string name, int layer, float z)
        {
            GameObject go = new GameObject(name);
            go.layer = layer;
            go.transform.position = new Vector3(0, 0, z);
            BoxCollider box = go.AddComponent<BoxCollider>();
            box.size = new Vector3(1, 1, 1);
            return box;
        }

        // The names of the hit colliders, sorted and joined: the all-hit casts answer in no order.
        public static string Names(RaycastHit[] hits)
        {
            return string.Join(",", hits.Select(h => h.collider.name).OrderBy(n => n, StringComparer.Ordinal).ToArray());
        }

        public static string Names(Collider[] colliders)
        {
            return string.Join(",", colliders.Select(c => c.name).OrderBy(n => n, StringComparer.Ordinal).ToArray());
        }

        // A cast with a record: "false", or "true", the collider's name and the distance.
        public static string Describe(bool hit, RaycastHit h)
        {
            // Both names of the second texture coordinate answer one value on every record.
            Assert.AreEqual(h.textureCoord2, h.textureCoord2Legacy);
            if (!hit)
            {
                Assert.IsNull(h.collider);
                return "false";
            }
            return string.Format("true {0} {1:F2}", h.collider.name, h.distance);
        }

        public static void AssertSameRecord(RaycastHit expected, RaycastHit actual, string what)
        {
            Assert.AreEqual(expected.point, actual.point, what + ": point");
            Assert.AreEqual(expected.normal, actual.normal, what + ": normal");
            Assert.AreEqual(expected.distance, actual.distance, what + ": distance");
            Assert.AreEqual(expected.triangleIndex, actual.triangleIndex, what + ": triangle");
            Assert.AreEqual(expected.barycentricCoordinate, actual.barycentricCoordinate, what + ": barycentric");
            Assert.IsTrue(ReferenceEquals(expected.collider, actual.collider), what + ": collider");
        }
    }

    [TestFixture]
    public class PhysicsQueryTests
    {
        private static readonly Vector3 o = QueryScene.Origin;
        private static readonly Vector3 d = QueryScene.Forward;
        private static readonly Ray ray = QueryScene.Ray;
        private const float inf = Mathf.Infinity;

        [TestFixtureSetUp]
        public void BuildScene() { QueryScene.Build(); }

        [TestFixtureTearDown]
        public void DestroyScene() { QueryScene.Destroy(); }

        private static TestCaseData Row(string call, Func<string> cast, string expected)
        {
            return new TestCaseData(cast, expected).SetName(call);
        }

        private static string Bool(bool value) { return value ? "true" : "false"; }
        private static string Names(RaycastHit[] hits) { return QueryScene.Names(hits); }

        private static IEnumerable<TestCaseData> Rows()
        {
            RaycastHit h;
            Vector3 p = new Vector3(0, 0, 1);
            Vector3 at3 = new Vector3(0, 0, 3);
            yield return Row("Raycast(o, d)", () => Bool(Physics.Raycast(o, d)), "true");
            yield return Row("Raycast(ray)", () => Bool(Physics.Raycast(ray)), "true");
            yield return Row("Raycast(o, d, out h)", () => QueryScene.Describe(Physics.Raycast(o, d, out h), h), "true A 4.50");
            yield return Row("Raycast(ray, out h)", () => QueryScene.Describe(Physics.Raycast(ray, out h), h), "true A 4.50");
            yield return Row("Raycast(o, d, 4)", () => Bool(Physics.Raycast(o, d, 4)), "false");
            yield return Row("Raycast(ray, 4)", () => Bool(Physics.Raycast(ray, 4)), "false");
            yield return Row("Raycast(ray, out h, 4)", () => QueryScene.Describe(Physics.Raycast(ray, out h, 4), h), "false");
            yield return Row("Raycast(o, d, out h, 4)", () => QueryScene.Describe(Physics.Raycast(o, d, out h, 4), h), "false");
            yield return Row("Raycast(o, d, 4, 1 << 2)", () => Bool(Physics.Raycast(o, d, 4, 1 << 2)), "true");
            yield return Row("Raycast(ray, 4, 1 << 2)", () => Bool(Physics.Raycast(ray, 4, 1 << 2)), "true");
            yield return Row("Raycast(o, d, out h, inf, 1 << 2)",
                             () => QueryScene.Describe(Physics.Raycast(o, d, out h, inf, 1 << 2), h), "true B 2.50");
            yield return Row("Raycast(ray, out h, inf, 1 << 2)",
                             () => QueryScene.Describe(Physics.Raycast(ray, out h, inf, 1 << 2), h), "true B 2.50");

            yield return Row("RaycastAll(o, d)", () => Names(Physics.RaycastAll(o, d)), "A,C,D");
            yield return Row("RaycastAll(ray)", () => Names(Physics.RaycastAll(ray)), "A,C,D");
            yield return Row("RaycastAll(o, d, 100)", () => Names(Physics.RaycastAll(o, d, 100)), "A");
            yield return Row("RaycastAll(ray, 100)", () => Names(Physics.RaycastAll(ray, 100)), "A");
            yield return Row("RaycastAll(o, d, 100, -1)", () => Names(Physics.RaycastAll(o, d, 100, -1)), "A,B");
            yield return Row("RaycastAll(ray, 100, -1)", () => Names(Physics.RaycastAll(ray, 100, -1)), "A,B");

            yield return Row("Linecast(o, (0, 0, 10))", () => Bool(Physics.Linecast(o, new Vector3(0, 0, 10))), "true");
            yield return Row("Linecast(o, (0, 0, 10), out h)",
                             () => QueryScene.Describe(Physics.Linecast(o, new Vector3(0, 0, 10), out h), h), "true A 4.50");
            yield return Row("Linecast(o, (0, 0, 4))", () => Bool(Physics.Linecast(o, new Vector3(0, 0, 4))), "false");
            yield return Row("Linecast(p, p)", () => Bool(Physics.Linecast(p, p)), "false");
            yield return Row("Linecast(p, p, out h)", () => QueryScene.Describe(Physics.Linecast(p, p, out h), h), "false");
            yield return Row("Linecast(o, (0, 0, 4), 1 << 2)", () => Bool(Physics.Linecast(o, new Vector3(0, 0, 4), 1 << 2)), "true");
            yield return Row("Linecast(o, (0, 0, 4), out h, 1 << 2)",
                             () => QueryScene.Describe(Physics.Linecast(o, new Vector3(0, 0, 4), out h, 1 << 2), h), "true B 2.50");

            yield return Row("SphereCast(o, 0.25, d, out h)",
                             () => QueryScene.Describe(Physics.SphereCast(o, 0.25f, d, out h), h), "true A 4.25");
            yield return Row("SphereCast(ray, 0.25, out h)",
                             () => QueryScene.Describe(Physics.SphereCast(ray, 0.25f, out h), h), "true A 4.25");
            yield return Row("CapsuleCast(o, o, 0.25, d, out h)",
                             () => QueryScene.Describe(Physics.CapsuleCast(o, o, 0.25f, d, out h), h), "true A 4.25");
            yield return Row("SphereCast(o, 0.25, d, out h, 4)",
                             () => QueryScene.Describe(Physics.SphereCast(o, 0.25f, d, out h, 4), h), "false");
            yield return Row("SphereCast(ray, 0.25, out h, 100, 1 << 2)",
                             () => QueryScene.Describe(Physics.SphereCast(ray, 0.25f, out h, 100, 1 << 2), h), "true B 2.25");
            yield return Row("CapsuleCast(o, o, 0.25, d, out h, 4)",
                             () => QueryScene.Describe(Physics.CapsuleCast(o, o, 0.25f, d, out h, 4), h), "false");
            yield return Row("SphereCast(ray, 0.25)", () => Bool(Physics.SphereCast(ray, 0.25f)), "true");
            yield return Row("SphereCast(ray, 0.25, 4)", () => Bool(Physics.SphereCast(ray, 0.25f, 4)), "false");
            yield return Row("SphereCast(ray, 0.25, 4, 1 << 2)", () => Bool(Physics.SphereCast(ray, 0.25f, 4, 1 << 2)), "true");
            yield return Row("CapsuleCast(o, o, 0.25, d)", () => Bool(Physics.CapsuleCast(o, o, 0.25f, d)), "true");
            yield return Row("CapsuleCast(o, o, 0.25, d, 4)", () => Bool(Physics.CapsuleCast(o, o, 0.25f, d, 4)), "false");
            yield return Row("CapsuleCast(o, o, 0.25, d, 4, 1 << 2)", () => Bool(Physics.CapsuleCast(o, o, 0.25f, d, 4, 1 << 2)), "true");

            yield return Row("SphereCastAll(o, 0.25, d)", () => Names(Physics.SphereCastAll(o, 0.25f, d)), "A,C,D");
            yield return Row("SphereCastAll(o, 0.25, d, 100)", () => Names(Physics.SphereCastAll(o, 0.25f, d, 100)), "A");
            yield return Row("SphereCastAll(o, 0.25, d, 100, -1)", () => Names(Physics.SphereCastAll(o, 0.25f, d, 100, -1)), "A,B");
            yield return Row("SphereCastAll(ray, 0.25)", () => Names(Physics.SphereCastAll(ray, 0.25f)), "A,C,D");
            yield return Row("SphereCastAll(ray, 0.25, 100)", () => Names(Physics.SphereCastAll(ray, 0.25f, 100)), "A");
            yield return Row("SphereCastAll(ray, 0.25, 100, -1)", () => Names(Physics.SphereCastAll(ray, 0.25f, 100, -1)), "A,B");
            yield return Row("CapsuleCastAll(o, o, 0.25, d)", () => Names(Physics.CapsuleCastAll(o, o, 0.25f, d)), "A,C,D");
            yield return Row("CapsuleCastAll(o, o, 0.25, d, 100)", () => Names(Physics.CapsuleCastAll(o, o, 0.25f, d, 100)), "A");
            yield return Row("CapsuleCastAll(o, o, 0.25, d, 100, 1 << 2)",
                             () => Names(Physics.CapsuleCastAll(o, o, 0.25f, d, 100, 1 << 2)), "B");

            yield return Row("CheckSphere((0, 0, 3), 0.1)", () => Bool(Physics.CheckSphere(at3, 0.1f)), "false");
            yield return Row("CheckSphere((0, 0, 3), 0.1, 1 << 2)", () => Bool(Physics.CheckSphere(at3, 0.1f, 1 << 2)), "true");
            yield return Row("CheckCapsule((0, 0, 2.8), (0, 0, 3.2), 0.1)",
                             () => Bool(Physics.CheckCapsule(new Vector3(0, 0, 2.8f), new Vector3(0, 0, 3.2f), 0.1f)), "false");
            yield return Row("CheckCapsule((0, 0, 2.8), (0, 0, 3.2), 0.1, 1 << 2)",
                             () => Bool(Physics.CheckCapsule(new Vector3(0, 0, 2.8f), new Vector3(0, 0, 3.2f), 0.1f, 1 << 2)), "true");
            yield return Row("OverlapSphere((0, 0, 3), 0.1)", () => QueryScene.Names(Physics.OverlapSphere(at3, 0.1f)), "B");
            yield return Row("OverlapSphere((0, 0, 3), 0.1, -5)", () => QueryScene.Names(Physics.OverlapSphere(at3, 0.1f, -5)), "");
        }

        [TestCaseSource("Rows")]
        public void EveryOverloadFillsItsDefaults(Func<string> cast, string expected)
        {
            Assert.AreEqual(expected, cast());
        }

        [Test]
        public void TheHitRecordOfTheFirstBox()
        {
            RaycastHit h;
            Assert.IsTrue(Physics.Raycast(o, d, out h));
            Assert.AreSame(QueryScene.A, h.collider);
            Assert.AreEqual(4.5f, h.distance, 2e-3f);
            Assert.AreEqual(0f, h.point.x, 1e-4f);
            Assert.AreEqual(0f, h.point.y, 1e-4f);
            Assert.AreEqual(4.5f, h.point.z, 2e-3f);
            Assert.AreEqual(new Vector3(0, 0, -1), h.normal);
            // A box has no texture coordinates; the hit transform of a static collider is its own.
            Assert.AreEqual(Vector2.zero, h.textureCoord);
            Assert.AreEqual(Vector2.zero, h.textureCoord2);
            Assert.IsNull(h.rigidbody);
            Assert.AreSame(QueryScene.A.transform, h.transform);
        }

        [Test]
        public void SphereAndCapsuleCastsWriteOneRecord()
        {
            RaycastHit sphere, sphereRay, capsule;
            Assert.IsTrue(Physics.SphereCast(o, 0.25f, d, out sphere));
            Assert.IsTrue(Physics.SphereCast(ray, 0.25f, out sphereRay));
            Assert.IsTrue(Physics.CapsuleCast(o, o, 0.25f, d, out capsule));
            QueryScene.AssertSameRecord(sphere, sphereRay, "sphere cast by ray");
            QueryScene.AssertSameRecord(sphere, capsule, "capsule cast");
            Assert.AreEqual(4.25f, sphere.distance, 2e-3f);
        }

        [Test]
        public void AFiniteDistanceAndInfinityReachTheFarthestBox()
        {
            QueryScene.A.enabled = QueryScene.B.enabled = QueryScene.C.enabled = false;
            try
            {
                RaycastHit h;
                Assert.IsTrue(Physics.Raycast(o, d, out h, 1e5f, -5));
                Assert.AreSame(QueryScene.D, h.collider);
                Assert.IsTrue(Physics.Raycast(o, d, out h));
                Assert.AreSame(QueryScene.D, h.collider);
                Assert.AreEqual(9999.5f, h.distance, 5f);
            }
            finally
            {
                QueryScene.A.enabled = QueryScene.B.enabled = QueryScene.C.enabled = true;
            }
        }

        // Rays from around the origin towards the boxes' faces and edges, with seeded distances and
        // masks: the ray overloads, the default-filling overloads and the sphere casts answer what
        // the overload they stand for answers, record for record.
        [Test]
        public void OverloadsAgreeOnSeededRays()
        {
            System.Random random = new System.Random(114);
            int[] masks = {-1, -5, 1 << 2, 1, 0};
            float[] targets = {3, 5, 200};
            int hits = 0, sphereHits = 0;
            for (int i = 0; i < 200; i++)
            {
                Vector3 origin = new Vector3(Next(random, -1.5f, 1.5f), Next(random, -1.5f, 1.5f), Next(random, -2f, 1f));
                Vector3 target = new Vector3(Next(random, -0.7f, 0.7f), Next(random, -0.7f, 0.7f), targets[random.Next(targets.Length)]);
                Ray r = new Ray(origin, target - origin);
                Vector3 ro = r.origin, rd = r.direction;
                float distance = random.Next(4) == 0 ? Mathf.Infinity : Next(random, 1f, 300f);
                int mask = masks[random.Next(masks.Length)];
                float radius = Next(random, 0.05f, 0.6f);
                string what = "ray " + i;

                RaycastHit expected, actual;
                bool hit = Physics.Raycast(ro, rd, out expected, distance, mask);
                hits += hit ? 1 : 0;
                Assert.AreEqual(hit, Physics.Raycast(r, out actual, distance, mask), what);
                QueryScene.AssertSameRecord(expected, actual, what);
                Assert.AreEqual(hit, Physics.Raycast(ro, rd, distance, mask), what + ": the test form");
                Assert.AreEqual(hit, Physics.Raycast(r, distance, mask), what + ": the ray test form");
                AssertSameHits(Physics.RaycastAll(ro, rd, distance, mask), Physics.RaycastAll(r, distance, mask), what + ": all");

                // The default mask and distance, filled by the shorter overloads.
                bool near = Physics.Raycast(ro, rd, out expected, distance, -5);
                Assert.AreEqual(near, Physics.Raycast(r, out actual, distance), what + ": default mask");
                QueryScene.AssertSameRecord(expected, actual, what + ": default mask");
                Assert.AreEqual(near, Physics.Raycast(r, distance), what + ": default mask test");
                bool far = Physics.Raycast(ro, rd, out expected, Mathf.Infinity, -5);
                Assert.AreEqual(far, Physics.Raycast(r, out actual), what + ": defaults");
                QueryScene.AssertSameRecord(expected, actual, what + ": defaults");
                Assert.AreEqual(far, Physics.Raycast(r), what + ": defaults test");
                Assert.AreEqual(far, Physics.Raycast(ro, rd), what + ": defaults test by vectors");
                AssertSameHits(Physics.RaycastAll(ro, rd, Mathf.Infinity, -5), Physics.RaycastAll(r), what + ": all with defaults");

                bool swept = Physics.CapsuleCast(ro, ro, radius, rd, out expected, distance, mask);
                sphereHits += swept ? 1 : 0;
                Assert.AreEqual(swept, Physics.SphereCast(ro, radius, rd, out actual, distance, mask), what + ": sphere");
                QueryScene.AssertSameRecord(expected, actual, what + ": sphere");
                Assert.AreEqual(swept, Physics.SphereCast(r, radius, out actual, distance, mask), what + ": sphere by ray");
                QueryScene.AssertSameRecord(expected, actual, what + ": sphere by ray");
                Assert.AreEqual(swept, Physics.SphereCast(r, radius, distance, mask), what + ": sphere test by ray");
                Assert.AreEqual(swept, Physics.CapsuleCast(ro, ro, radius, rd, distance, mask), what + ": capsule test");
                RaycastHit[] capsuleAll = Physics.CapsuleCastAll(ro, ro, radius, rd, distance, mask);
                AssertSameHits(capsuleAll, Physics.SphereCastAll(ro, radius, rd, distance, mask), what + ": sphere all");
                AssertSameHits(capsuleAll, Physics.SphereCastAll(r, radius, distance, mask), what + ": sphere all by ray");
            }
            // The rays reach the boxes often enough for the comparison to mean something.
            Assert.Greater(hits, 60);
            Assert.Greater(sphereHits, 60);
        }

        private static float Next(System.Random random, float low, float high)
        {
            return low + (float)random.NextDouble() * (high - low);
        }

        private static void AssertSameHits(RaycastHit[] expected, RaycastHit[] actual, string what)
        {
            Assert.AreEqual(expected.Length, actual.Length, what + ": count");
            Comparison<RaycastHit> byDistance = (a, b) => a.distance.CompareTo(b.distance);
            Array.Sort(expected, byDistance);
            Array.Sort(actual, byDistance);
            for (int i = 0; i < expected.Length; i++)
                QueryScene.AssertSameRecord(expected[i], actual[i], what + " element " + i);
        }

        // Degenerate directions hit nothing and leave the record default, through every cast.
        [TestCase(1e-6f, 0f, 0f)]
        [TestCase(0f, 0f, 0f)]
        [TestCase(float.NaN, 0f, 1f)]
        public void DegenerateDirectionsHitNothing(float x, float y, float z)
        {
            Vector3 dir = new Vector3(x, y, z);
            Ray r = new Ray(o, d);
            r.direction = dir;
            RaycastHit h;
            Assert.IsFalse(Physics.Raycast(o, dir, -1));
            Assert.IsFalse(Physics.Raycast(r, -1));
            Assert.IsFalse(Physics.Raycast(o, dir));
            Assert.IsFalse(Physics.Raycast(o, dir, out h, inf, -1));
            AssertDefault(h);
            Assert.IsFalse(Physics.Raycast(r, out h));
            AssertDefault(h);
            Assert.IsFalse(Physics.Linecast(o, o + dir, out h, -1));
            AssertDefault(h);
            Assert.IsFalse(Physics.SphereCast(o, 0.25f, dir, out h, inf, -1));
            AssertDefault(h);
            Assert.IsFalse(Physics.SphereCast(r, 0.25f, out h));
            AssertDefault(h);
            Assert.IsFalse(Physics.CapsuleCast(o, o, 0.25f, dir, out h));
            AssertDefault(h);
            Assert.IsFalse(Physics.SphereCast(r, 0.25f, inf, -1));
            Assert.IsFalse(Physics.CapsuleCast(o, o, 0.25f, dir, inf, -1));
            Assert.AreEqual(0, Physics.RaycastAll(o, dir, inf, -1).Length);
            Assert.AreEqual(0, Physics.RaycastAll(r).Length);
            Assert.AreEqual(0, Physics.SphereCastAll(o, 0.25f, dir, inf, -1).Length);
            Assert.AreEqual(0, Physics.SphereCastAll(r, 0.25f).Length);
            Assert.AreEqual(0, Physics.CapsuleCastAll(o, o, 0.25f, dir).Length);
        }

        private static void AssertDefault(RaycastHit h)
        {
            Assert.IsNull(h.collider);
            Assert.AreEqual(Vector3.zero, h.point);
            Assert.AreEqual(Vector3.zero, h.normal);
            Assert.AreEqual(0f, h.distance);
            Assert.AreEqual(0, h.triangleIndex);
        }

        // NaN origins, negative radii and negative distances go to the native side unchanged; no
        // managed code throws on the way.
        [Test]
        public void HostileArgumentsPassWithoutAnException()
        {
            Vector3 nan = new Vector3(float.NaN, 0, 0);
            Ray r = new Ray(nan, d);
            RaycastHit h;
            Assert.DoesNotThrow(() =>
            {
                Physics.Raycast(nan, d, out h);
                Physics.Raycast(r, -3f);
                Physics.Raycast(o, d, out h, -3f, -1);
                Physics.RaycastAll(r, -3f, -1);
                Physics.Linecast(nan, o);
                Physics.SphereCast(o, -1f, d, out h);
                Physics.SphereCast(r, -1f, -3f);
                Physics.CapsuleCast(nan, o, -1f, d, -3f);
                Physics.SphereCastAll(o, -1f, d, -3f);
                Physics.CapsuleCastAll(o, nan, -1f, d);
                Physics.CheckSphere(nan, -1f);
                Physics.CheckCapsule(o, nan, -1f);
                Physics.OverlapSphere(nan, -1f);
            });
        }

        [Test]
        public void HitRecordsDeriveTheirValues()
        {
            RaycastHit made = new RaycastHit();
            made.barycentricCoordinate = new Vector3(0.25f, 0.5f, 123f);
            Assert.AreEqual(new Vector3(0.25f, 0.25f, 0.5f), made.barycentricCoordinate);
            made.barycentricCoordinate = new Vector3(0.1f, 0.2f, 0.7f);
            Vector3 weights = made.barycentricCoordinate;
            Assert.AreEqual(0.7f, weights.x, 1e-6f);
            Assert.AreEqual(0.1f, weights.y);
            Assert.AreEqual(0.2f, weights.z);

            // A record with no collider: nothing to derive, and the lightmap coordinate asks the
            // missing collider for its renderer.
            RaycastHit none = default(RaycastHit);
            Assert.IsNull(none.collider);
            Assert.IsNull(none.rigidbody);
            Assert.IsNull(none.transform);
            Assert.AreEqual(Vector2.zero, none.textureCoord);
            Assert.AreEqual(Vector2.zero, none.textureCoord2);
            Assert.AreEqual(Vector2.zero, none.textureCoord2Legacy);
            Assert.Throws<NullReferenceException>(() => { Vector2 c = none.lightmapCoord; });
        }

        [Test]
        public void LightmapCoordinateFollowsTheRenderersTilingAndOffset()
        {
            RaycastHit h;
            Assert.IsTrue(Physics.Raycast(o, d, out h));
            // No renderer: the plain second coordinate.
            Assert.AreEqual(Vector2.zero, h.lightmapCoord);
            MeshRenderer renderer = QueryScene.A.gameObject.AddComponent<MeshRenderer>();
            try
            {
                renderer.lightmapScaleOffset = new Vector4(2, 2, 0.5f, 0.25f);
                Assert.AreEqual(new Vector2(0.5f, 0.25f), h.lightmapCoord);
            }
            finally
            {
                Object.DestroyImmediate(renderer);
            }
        }

        [Test]
        public void HitsOnADestroyedColliderDeriveNothing()
        {
            GameObject go = new GameObject("Doomed");
            go.transform.position = new Vector3(30, 0, 0);
            go.AddComponent<BoxCollider>();
            RaycastHit h;
            Assert.IsTrue(Physics.Raycast(new Vector3(30, 0, -5), d, out h));
            Object.DestroyImmediate(go);
            Assert.IsNull(h.rigidbody);
            Assert.IsNull(h.transform);
            Assert.AreEqual(Vector2.zero, h.textureCoord);
            Assert.Throws<NullReferenceException>(() => { Vector2 c = h.lightmapCoord; });
        }

        [Test]
        public void TheSingleColliderCastIgnoresLayersAndOtherColliders()
        {
            RaycastHit h;
            Assert.IsTrue(QueryScene.B.Raycast(ray, out h, 100));
            Assert.AreSame(QueryScene.B, h.collider);
            Assert.AreEqual(2.5f, h.distance, 2e-3f);
            // A behind B: its own cast reaches it through B, and not short of it.
            Assert.IsTrue(QueryScene.A.Raycast(ray, out h, 100));
            Assert.AreSame(QueryScene.A, h.collider);
            Assert.AreEqual(4.5f, h.distance, 2e-3f);
            Assert.IsFalse(QueryScene.A.Raycast(ray, out h, 4));
            Assert.IsNull(h.collider);
        }

        [Test]
        public void BoundsAndTheClosestPoint()
        {
            Assert.AreEqual(new Vector3(0, 0, 4.5f), QueryScene.A.ClosestPointOnBounds(Vector3.zero));
            Bounds bounds = QueryScene.A.bounds;
            Assert.AreEqual(new Vector3(0, 0, 5), bounds.center);
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 0.5f), bounds.extents);
            Assert.AreEqual(new Vector3(0.5f, 0.5f, 0.5f), QueryScene.A.extents);
        }

        [Test]
        public void ExtentsAreHalfTheSize()
        {
            GameObject go = new GameObject("Extents");
            try
            {
                BoxCollider box = go.AddComponent<BoxCollider>();
                box.extents = new Vector3(1, 2, 3);
                Assert.AreEqual(new Vector3(2, 4, 6), box.size);
                box.size = new Vector3(3, 5, 7);
                Assert.AreEqual(new Vector3(1.5f, 2.5f, 3.5f), box.extents);
            }
            finally
            {
                Object.DestroyImmediate(go);
            }
        }

        [Test]
        public void ADestroyedColliderRaisesAndWritesNothing()
        {
            GameObject go = new GameObject("Doomed");
            go.transform.position = new Vector3(40, 0, 0);
            BoxCollider dead = go.AddComponent<BoxCollider>();
            Object.DestroyImmediate(go);

            RaycastHit filled;
            Assert.IsTrue(Physics.Raycast(o, d, out filled));
            RaycastHit h = filled;
            Ray through = new Ray(new Vector3(40, 0, -5), d);
            Assert.Throws<NullReferenceException>(() => dead.Raycast(through, out h, 100));
            QueryScene.AssertSameRecord(filled, h, "record after the failed cast");
            Assert.Throws<NullReferenceException>(() => dead.ClosestPointOnBounds(Vector3.zero));
            Assert.Throws<NullReferenceException>(() => { Bounds b = dead.bounds; });
            Assert.Throws<NullReferenceException>(() => { Vector3 e = dead.extents; });
            Assert.Throws<NullReferenceException>(() => dead.extents = Vector3.one);
        }

        [Test]
        public void TheColliderPropertiesAnswerTheColliderClass()
        {
            Assert.AreEqual(typeof(Collider), typeof(Component).GetProperty("collider").PropertyType);
            Assert.AreEqual(typeof(Collider), typeof(GameObject).GetProperty("collider").PropertyType);
            Collider fromComponent = QueryScene.A.transform.collider;
            Assert.AreSame(QueryScene.A, fromComponent);
            Assert.AreSame(QueryScene.A, QueryScene.A.gameObject.collider);
        }
    }

    // The global switches and settings, and the material's second names; each test puts back what
    // it changed.
    [TestFixture]
    public class PhysicsSwitchTests
    {
        [Test]
        public void IgnoreCollisionSwitchesThePairOff()
        {
            GameObject a = new GameObject("IgnoreA"), b = new GameObject("IgnoreB");
            try
            {
                BoxCollider first = a.AddComponent<BoxCollider>(), second = b.AddComponent<BoxCollider>();
                Assert.AreEqual(0, PhysicsCalls.ShapePairFlags(first, second));
                Physics.IgnoreCollision(first, second);
                Assert.AreEqual(1, PhysicsCalls.ShapePairFlags(first, second));
                Physics.IgnoreCollision(first, second, false);
                Assert.AreEqual(0, PhysicsCalls.ShapePairFlags(first, second));
                second.enabled = false;
                PhysicsCalls.StartLogCapture();
                Physics.IgnoreCollision(first, second);
                StringAssert.Contains("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision",
                                      PhysicsCalls.StopLogCapture());
                second.enabled = true;
                Assert.AreEqual(0, PhysicsCalls.ShapePairFlags(first, second));
                Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(null, second));
                Object.DestroyImmediate(a);
                Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(first, second));
                Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(second, first));
            }
            finally
            {
                if (a != null)
                    Object.DestroyImmediate(a);
                Object.DestroyImmediate(b);
            }
        }

        [Test]
        public void IgnoreLayerCollisionAndItsRange()
        {
            Assert.IsFalse(Physics.GetIgnoreLayerCollision(8, 9));
            Physics.IgnoreLayerCollision(8, 9);
            try
            {
                Assert.IsTrue(Physics.GetIgnoreLayerCollision(8, 9));
                Assert.IsTrue(Physics.GetIgnoreLayerCollision(9, 8));
                bool[] before = LayerTable();
                PhysicsCalls.StartLogCapture();
                Physics.IgnoreLayerCollision(32, 1);
                Physics.IgnoreLayerCollision(1, -1, false);
                Assert.IsFalse(Physics.GetIgnoreLayerCollision(-1, 0));
                string log = PhysicsCalls.StopLogCapture();
                Assert.AreEqual(3, log.Split('\n').Count(l => l.Contains("layer numbers must be between 0 and 31")), log);
                CollectionAssert.AreEqual(before, LayerTable());
            }
            finally
            {
                Physics.IgnoreLayerCollision(8, 9, false);
            }
            Assert.IsFalse(Physics.GetIgnoreLayerCollision(8, 9));
        }

        private static bool[] LayerTable()
        {
            bool[] table = new bool[32 * 32];
            for (int i = 0; i < 32; i++)
                for (int j = 0; j < 32; j++)
                    table[i * 32 + j] = Physics.GetIgnoreLayerCollision(i, j);
            return table;
        }

        [Test]
        public void SettingsAndTheirSecondNames()
        {
            float threshold = Physics.bounceThreshold;
            Vector3 gravity = Physics.gravity;
            try
            {
                Physics.bounceThresholdLegacy = 3;
                Assert.AreEqual(3f, Physics.bounceThreshold);
                Physics.bounceThreshold = 1.25f;
                Assert.AreEqual(1.25f, Physics.bounceThresholdLegacy);
                Physics.gravity = new Vector3(1, -2, 3);
                Assert.AreEqual(new Vector3(1, -2, 3), Physics.gravity);
            }
            finally
            {
                Physics.bounceThreshold = threshold;
                Physics.gravity = gravity;
            }
            Assert.IsNotNull(new Physics());
        }

        [Test]
        public void MaterialSecondNamesAndItsCheckedBounciness()
        {
            PhysicMaterial ice = new PhysicMaterial("Ice");
            PhysicMaterial plain = new PhysicMaterial();
            try
            {
                Assert.AreEqual("Ice", ice.name);
                ice.bouncyness = 0.3f;
                Assert.AreEqual(0.3f, ice.bounciness);
                Assert.AreEqual(0.3f, ice.bouncyness);
                PhysicsCalls.StartLogCapture();
                ice.bouncyness = 1.5f;
                string log = PhysicsCalls.StopLogCapture();
                Assert.AreEqual(1f, ice.bounciness);
                StringAssert.Contains("Physics material Ice cannot have bounciness = 1.500000", log);

                ice.frictionDirection = new Vector3(0, 1, 0);
                Assert.AreEqual(new Vector3(0, 1, 0), ice.frictionDirection2);
                ice.frictionDirection2 = new Vector3(1, 0, 0);
                Assert.AreEqual(new Vector3(1, 0, 0), ice.frictionDirection);
                Assert.AreNotEqual(ice, plain);
            }
            finally
            {
                Object.DestroyImmediate(ice);
                Object.DestroyImmediate(plain);
            }
        }

        [Test]
        public void ReadingTheMaterialAssignsOneCopy()
        {
            PhysicMaterial ice = new PhysicMaterial("Ice");
            ice.dynamicFriction = 0.05f;
            GameObject go = new GameObject("Skater");
            PhysicMaterial copy = null;
            try
            {
                BoxCollider box = go.AddComponent<BoxCollider>();
                box.sharedMaterial = ice;
                copy = box.material;
                Assert.AreEqual("Ice (Instance)", copy.name);
                Assert.AreEqual(0.05f, copy.dynamicFriction);
                Assert.AreSame(copy, box.material);
                Assert.AreEqual(copy, box.sharedMaterial);
                copy.dynamicFriction = 0.5f;
                Assert.AreEqual("Ice", ice.name);
                Assert.AreEqual(0.05f, ice.dynamicFriction);
            }
            finally
            {
                Object.DestroyImmediate(go);
                Object.DestroyImmediate(ice);
                if (copy != null)
                    Object.DestroyImmediate(copy);
            }
        }
    }

    // The all-hit cast's array under collections: run again by its own ctest entry with a small
    // nursery and the collector's remembered-set check.
    [TestFixture]
    public class RaycastAllCollectionTests
    {
        [Test]
        public void HitCollidersSurviveCollections()
        {
            QueryScene.Build();
            try
            {
                List<RaycastHit[]> block = new List<RaycastHit[]>(1000);
                for (int i = 0; i < 100000; i++)
                {
                    block.Add(Physics.RaycastAll(QueryScene.Origin, QueryScene.Forward));
                    if (block.Count < 1000)
                        continue;
                    GC.Collect();
                    foreach (RaycastHit[] hits in block)
                    {
                        Assert.AreEqual(3, hits.Length, "call " + i);
                        foreach (RaycastHit hit in hits)
                        {
                            string name = hit.collider.name;
                            if (name != "A" && name != "C" && name != "D")
                                Assert.Fail("call " + i + " hit " + name);
                        }
                    }
                    block.Clear();
                }
            }
            finally
            {
                QueryScene.Destroy();
            }
        }
    }
}
