using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The triangulation's arrays stored into fields of an old heap object: run again with a small
    // nursery and the collector's remembered-set check, which fails when a store skipped the write
    // barrier (the new arrays would be missed by the next minor collection).
    [TestFixture]
    public class NavMeshTriangulationCollectionTests
    {
        private sealed class Holder
        {
            public Vector3[] vertices;
            public int[] indices;
            public NavMeshTriangulation triangulation;
        }

        [TearDown]
        public void Unload() { NavMeshCalls.UnloadScene(); }

        [Test]
        public void ArraysStoredIntoAnOldObjectSurviveMinorCollections()
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            Holder[] holders = new Holder[64];
            for (int i = 0; i < holders.Length; ++i)
                holders[i] = new Holder();
            // The holders are promoted out of the nursery.
            GC.Collect();
            GC.Collect();
            NavMeshTriangulation reference = NavMesh.CalculateTriangulation();
            for (int round = 0; round < 20; ++round)
            {
                foreach (Holder holder in holders)
                {
                    NavMesh.Triangulate(out holder.vertices, out holder.indices);
                    holder.triangulation = NavMesh.CalculateTriangulation();
                }
                // Garbage enough for several minor collections of a 64 KB nursery.
                for (int g = 0; g < 2000; ++g)
                    new int[16].GetHashCode();
                GC.Collect(0);
            }
            foreach (Holder holder in holders)
            {
                Assert.AreEqual(reference.vertices, holder.vertices);
                Assert.AreEqual(reference.indices, holder.indices);
                Assert.AreEqual(reference.layers, holder.triangulation.layers);
            }
        }
    }
}
