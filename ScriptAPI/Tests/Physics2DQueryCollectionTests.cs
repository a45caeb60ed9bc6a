using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The NonAlloc 2D queries through many collections: the collider references they store into
    // the caller's arrays stay valid (the fixture also runs with a small nursery and the collector's
    // remembered-set check), and the calls allocate nothing.
    [TestFixture]
    public class Physics2DQueryCollectionTests
    {
        [Test]
        public void NonAllocQueriesKeepTheirReferencesAndAllocateNothing()
        {
            List<GameObject> made = new List<GameObject>();
            Collider2D[] row = new Collider2D[4];
            for (int i = 0; i < row.Length; i++)
            {
                GameObject go = new GameObject("CollectedBox2D");
                go.transform.position = new Vector3(2 + 2 * i, 0, 0);
                made.Add(go);
                row[i] = Physics2DCalls.AddBoxCollider(go, 1, 1);
            }
            try
            {
                RaycastHit2D[] hits = new RaycastHit2D[8];
                Collider2D[] found = new Collider2D[2];
                Vector2 right = new Vector2(1, 0), point = new Vector2(4, 0);
                // The first calls make the wrappers; afterwards nothing is allocated.
                Physics2D.RaycastNonAlloc(Vector2.zero, right, hits);
                Physics2D.OverlapPointNonAlloc(point, found);
                long allocated = 0;
                for (int i = 0; i < 10000; i++)
                {
                    if (i % 100 == 0)
                        GC.Collect();
                    long before = VorelTests.Bench.BenchmarkTiming.AllocatedBytes();
                    int n = Physics2D.RaycastNonAlloc(Vector2.zero, right, hits);
                    int m = Physics2D.OverlapPointNonAlloc(point, found);
                    allocated += VorelTests.Bench.BenchmarkTiming.AllocatedBytes() - before;
                    if (n != 4 || m != 1)
                        Assert.Fail("iteration " + i + ": " + n + " hits, " + m + " colliders");
                    for (int k = 0; k < n; k++)
                        if (!ReferenceEquals(hits[k].collider, row[k]) || hits[k].collider.transform == null)
                            Assert.Fail("iteration " + i + ": hit " + k + " lost its collider");
                    if (!ReferenceEquals(found[0], row[1]))
                        Assert.Fail("iteration " + i + ": the overlap lost its collider");
                }
                Assert.AreEqual(0, allocated, "managed bytes allocated by the queries");
            }
            finally
            {
                foreach (GameObject go in made)
                    Object.DestroyImmediate(go);
            }
        }
    }
}
