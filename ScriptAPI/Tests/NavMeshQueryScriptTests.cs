using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The static NavMesh queries: without a nav mesh every query answers false with the reset hit;
    // over the "open" floor (16 m of quads at height 0) and the "gap" floors they answer the mesh.
    [TestFixture]
    public class NavMeshQueryScriptTests
    {
        private static readonly Vector3 kInfinite = new Vector3(float.PositiveInfinity, float.PositiveInfinity, float.PositiveInfinity);

        [TearDown]
        public void Unload() { NavMeshCalls.UnloadScene(); }

        private static void AssertReset(NavMeshHit hit, string what)
        {
            Assert.AreEqual(kInfinite, hit.position, what);
            Assert.AreEqual(Vector3.zero, hit.normal, what);
            Assert.AreEqual(float.PositiveInfinity, hit.distance, what);
            Assert.AreEqual(0, hit.mask, what);
            Assert.IsFalse(hit.hit, what);
        }

        private delegate bool HitQuery(out NavMeshHit hit);

        private static readonly Dictionary<string, HitQuery> kQueries = new Dictionary<string, HitQuery>
        {
            { "Raycast", (out NavMeshHit h) => NavMesh.Raycast(new Vector3(2, 0, 2), new Vector3(20, 0, 2), out h, -1) },
            { "FindClosestEdge", (out NavMeshHit h) => NavMesh.FindClosestEdge(new Vector3(2, 0, 8), out h, -1) },
            { "SamplePosition", (out NavMeshHit h) => NavMesh.SamplePosition(new Vector3(5, 1, 5), out h, 2f, -1) },
        };

        [TestCase("Raycast")]
        [TestCase("FindClosestEdge")]
        [TestCase("SamplePosition")]
        public void WithoutANavMeshAQueryAnswersFalseWithTheResetHit(string query)
        {
            NavMeshHit hit;
            Assert.IsFalse(kQueries[query](out hit), query);
            AssertReset(hit, query);
            // The same query over a mesh finds something.
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            Assert.IsTrue(kQueries[query](out hit), query + " on the mesh");
            Assert.IsTrue(hit.distance < 20f, query + " distance");
        }

        [Test]
        public void WithoutANavMeshPathsAndTrianglesAreEmpty()
        {
            NavMeshPath path = new NavMeshPath();
            Assert.IsFalse(NavMesh.CalculatePath(new Vector3(1, 0, 1), new Vector3(3, 0, 3), -1, path));
            Assert.AreEqual(NavMeshPathStatus.PathInvalid, path.status);
            Assert.AreEqual(0, path.corners.Length);
            NavMeshTriangulation t = NavMesh.CalculateTriangulation();
            Assert.IsNotNull(t.vertices);
            Assert.IsNotNull(t.indices);
            Assert.IsNotNull(t.layers);
            Assert.AreEqual(0, t.vertices.Length + t.indices.Length + t.layers.Length);
            // Triangulate leaves its outputs as they were.
            Vector3[] vertices = new Vector3[1];
            int[] indices = new int[2];
            Vector3[] keptVertices = vertices;
            int[] keptIndices = indices;
            NavMesh.Triangulate(out vertices, out indices);
            Assert.AreSame(keptVertices, vertices);
            Assert.AreSame(keptIndices, indices);
        }

        [Test]
        public void ARayStopsAtTheMeshBoundaryAndPassesInside()
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            NavMeshHit hit;
            Assert.IsTrue(NavMesh.Raycast(new Vector3(2, 0, 2), new Vector3(20, 0, 2), out hit, -1));
            Assert.IsTrue(hit.hit);
            Assert.AreEqual(16f, hit.position.x, 1e-3f);
            Assert.AreEqual(14f, hit.distance, 1e-3f);
            Assert.IsFalse(NavMesh.Raycast(new Vector3(2, 0, 2), new Vector3(10, 0, 10), out hit, -1));
            Assert.IsFalse(hit.hit);
            Assert.AreEqual(10f, hit.position.x, 1e-3f);
            Assert.AreEqual(10f, hit.position.z, 1e-3f);
        }

        [Test]
        public void SamplingFindsTheNearestPointWithinTheDistance()
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            NavMeshHit hit;
            Assert.IsTrue(NavMesh.SamplePosition(new Vector3(5, 1, 5), out hit, 2f, -1));
            Assert.AreEqual(new Vector3(5, 0, 5), hit.position);
            Assert.AreEqual(1f, hit.distance, 1e-4f);
            Assert.IsTrue(hit.hit);
            Assert.IsFalse(NavMesh.SamplePosition(new Vector3(5, 1, 5), out hit, 0.5f, -1), "too far");
            AssertReset(hit, "too far");
            Assert.IsTrue(NavMesh.FindClosestEdge(new Vector3(2, 0, 8), out hit, -1));
            Assert.AreEqual(2f, hit.distance, 1e-3f);
            Assert.AreEqual(0f, hit.position.x, 1e-3f);
        }

        // Bad input: non-finite points and distances, masks of no layer and out-of-range distances
        // answer false with the reset hit and leave the mesh usable.
        [TestCase(float.NaN, 0f, 2f, -1)]
        [TestCase(float.PositiveInfinity, 0f, 2f, -1)]
        [TestCase(5f, float.NegativeInfinity, 2f, -1)]
        [TestCase(5f, 0f, float.NaN, -1)]
        [TestCase(5f, 0f, -1f, -1)]
        [TestCase(5f, 0f, 2f, 0)]
        public void BadInputAnswersFalseWithTheResetHit(float x, float y, float maxDistance, int mask)
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            NavMeshHit hit;
            Vector3 point = new Vector3(x, y, 5);
            Assert.IsFalse(NavMesh.SamplePosition(point, out hit, maxDistance, mask), "sample");
            AssertReset(hit, "sample");
            if (maxDistance == 2f)
            {
                Assert.IsFalse(NavMesh.Raycast(point, new Vector3(3, 0, 3), out hit, mask), "ray");
                AssertReset(hit, "ray");
                Assert.IsFalse(NavMesh.FindClosestEdge(point, out hit, mask), "edge");
                AssertReset(hit, "edge");
                NavMeshPath path = new NavMeshPath();
                Assert.IsFalse(NavMesh.CalculatePath(point, new Vector3(3, 0, 3), mask, path), "path");
                Assert.AreEqual(0, path.corners.Length, "path");
            }
            Assert.IsTrue(NavMesh.SamplePosition(new Vector3(5, 1, 5), out hit, 1e30f, -1), "a huge distance still samples");
        }

        [Test]
        public void APathReadsItsCornersOnceUntilTheNextQuery()
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            NavMeshPath path = new NavMeshPath();
            Assert.AreEqual(NavMeshPathStatus.PathInvalid, path.status);
            Assert.IsTrue(NavMesh.CalculatePath(new Vector3(2, 0, 2), new Vector3(14, 0, 2), -1, path));
            Assert.AreEqual(NavMeshPathStatus.PathComplete, path.status);
            Vector3[] corners = path.corners;
            Assert.AreSame(corners, path.corners, "two reads give one array");
            Assert.AreEqual(2, corners.Length);
            Assert.AreEqual(new Vector3(2, 0, 2), corners[0]);
            Assert.AreEqual(new Vector3(14, 0, 2), corners[1]);
            Assert.IsTrue(NavMesh.CalculatePath(new Vector3(2, 0, 2), new Vector3(2, 0, 14), -1, path));
            Assert.AreNotSame(corners, path.corners);
            Assert.AreEqual(new Vector3(2, 0, 14), path.corners[path.corners.Length - 1]);
            // A failing query still empties the corners first.
            Assert.IsFalse(NavMesh.CalculatePath(new Vector3(2, 0, 2), new Vector3(100, 0, 100), -1, path));
            Assert.AreEqual(0, path.corners.Length);
            Assert.Throws<NullReferenceException>(() => NavMesh.CalculatePath(Vector3.zero, Vector3.one, -1, null));
        }

        // Two floors joined by nothing: the far one is reached partially, a point off the mesh not at all.
        [Test]
        public void APartialPathAnswersTrueAndAnInvalidOneFalse()
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("gap"));
            NavMeshPath path = new NavMeshPath();
            Assert.IsTrue(NavMesh.CalculatePath(new Vector3(2, 0, 4), new Vector3(12, 0, 4), -1, path));
            Assert.AreEqual(NavMeshPathStatus.PathPartial, path.status);
            Vector3 end = path.corners[path.corners.Length - 1];
            Assert.AreEqual(6f, end.x, 1e-3f, "the partial path ends at the near floor's edge");
            NavMeshPath invalid = new NavMeshPath();
            Assert.IsFalse(NavMesh.CalculatePath(new Vector3(2, 0, 4), new Vector3(60, 0, 60), -1, invalid));
            Assert.AreEqual(NavMeshPathStatus.PathInvalid, invalid.status);
            Assert.AreEqual(0, invalid.corners.Length);
        }

        [Test]
        public void TheTriangulationIsNewOnEveryCallAndCarriesTheLayers()
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            NavMeshTriangulation a = NavMesh.CalculateTriangulation();
            NavMeshTriangulation b = NavMesh.CalculateTriangulation();
            Assert.AreNotSame(a.vertices, b.vertices);
            Assert.AreNotSame(a.indices, b.indices);
            Assert.AreNotSame(a.layers, b.layers);
            // 16 quads as fans of two triangles each.
            Assert.AreEqual(32, a.layers.Length);
            Assert.AreEqual(3 * a.layers.Length, a.indices.Length);
            int area3 = 0;
            foreach (int layer in a.layers)
                area3 += layer == 3 ? 1 : layer == 0 ? 0 : 1000;
            Assert.AreEqual(2, area3, "the one quad of area 3");
            float covered = 0f;
            for (int t = 0; t < a.layers.Length; ++t)
            {
                Vector3 p = a.vertices[a.indices[3 * t]], q = a.vertices[a.indices[3 * t + 1]], r = a.vertices[a.indices[3 * t + 2]];
                covered += Vector3.Cross(q - p, r - p).magnitude * 0.5f;
            }
            Assert.AreEqual(256f, covered, 1e-2f, "the triangles cover the floor");
            Vector3[] vertices;
            int[] indices;
            NavMesh.Triangulate(out vertices, out indices);
            Assert.AreEqual(a.vertices, vertices);
            Assert.AreEqual(a.indices, indices);
        }
    }

    // Hit and link records as the native side fills them.
    [TestFixture]
    public class NavMeshRecordScriptTests : MadeObjectsFixture
    {
        [TestCase(0, false)]
        [TestCase(1, true)]
        [TestCase(5, true)]
        [TestCase(-1, true)]
        public void AnyHitWordButZeroReadsAsAHit(int word, bool expected)
        {
            Assert.AreEqual(expected, NavMeshCalls.MakeHit(word).hit);
        }

        [Test]
        public void SettingTheHitStoresOneOrZero()
        {
            NavMeshHit hit = NavMeshCalls.MakeHit(5);
            hit.hit = true;
            Assert.AreEqual(1, NavMeshCalls.HitWord(ref hit));
            hit.hit = false;
            Assert.AreEqual(0, NavMeshCalls.HitWord(ref hit));
        }

        [TestCase(0, false)]
        [TestCase(1, true)]
        [TestCase(2, true)]
        public void TheLinkWordsReadAsBooleans(int word, bool expected)
        {
            OffMeshLinkData data = NavMeshCalls.MakeLinkData(word, word, 0);
            Assert.AreEqual(expected, data.valid);
            Assert.AreEqual(expected, data.activated);
            Assert.AreEqual(OffMeshLinkType.LinkTypeManual, data.linkType);
        }

        [Test]
        public void TheLinkRecordResolvesItsOwnerByInstanceID()
        {
            GameObject go = Make("Owner");
            OffMeshLink link = go.AddComponent<OffMeshLink>();
            Assert.AreSame(link, NavMeshCalls.MakeLinkData(1, 1, link.GetInstanceID()).offMeshLink);
            Assert.IsNull(NavMeshCalls.MakeLinkData(1, 1, 0).offMeshLink, "no owner");
            Assert.IsNull(NavMeshCalls.MakeLinkData(1, 1, go.transform.GetInstanceID()).offMeshLink, "another class");
            int id = link.GetInstanceID();
            Object.DestroyImmediate(link);
            Assert.IsNull(NavMeshCalls.MakeLinkData(1, 1, id).offMeshLink, "a destroyed owner");
        }
    }
}
