using System;
using System.Reflection;
using System.Threading;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The native record behind a NavMeshPath: made by the constructor, handed to the main thread's
    // release queue by the finaliser (or an explicit DestroyNavMeshPath) and released there once.
    [TestFixture]
    public class NavMeshPathLifetimeTests
    {
        private static readonly MethodInfo kDestroy =
            typeof(NavMeshPath).GetMethod("DestroyNavMeshPath", BindingFlags.Instance | BindingFlags.NonPublic);

        // Collects, runs the finalisers and drains the queue until nothing more is released.
        private static void Settle()
        {
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                NavMeshCalls.DrainReleases();
            }
        }

        // The paths are made on a thread of their own that has ended before the collection, so no
        // stack still holds one (the collector scans stacks conservatively).
        private static void MakeAndDrop(int count)
        {
            Thread maker = new Thread(() =>
            {
                for (int i = 0; i < count; ++i)
                    new NavMeshPath();
            });
            maker.Start();
            maker.Join();
        }

        [TearDown]
        public void Unload() { NavMeshCalls.UnloadScene(); }

        [Test]
        public void TenThousandDroppedPathsAreReleasedOnTheMainThread()
        {
            Settle();
            int before = NavMeshCalls.LivePathCount();
            MakeAndDrop(10000);
            Assert.AreEqual(before + 10000, NavMeshCalls.LivePathCount());
            // The maker's stack can still be scanned for a moment after Join (the thread detaches
            // from the runtime after it signals, later still on a loaded machine), so settle until
            // every path is back, for ten seconds at most.
            System.Diagnostics.Stopwatch since = System.Diagnostics.Stopwatch.StartNew();
            while (since.Elapsed.TotalSeconds < 10 && NavMeshCalls.LivePathCount() != before)
            {
                Settle();
                if (NavMeshCalls.LivePathCount() != before)
                    Thread.Sleep(20);
            }
            Assert.AreEqual(before, NavMeshCalls.LivePathCount());
            Assert.AreEqual(0, NavMeshCalls.PathReleasesOffMainThread());
        }

        // The finaliser only queues the release: the record lives until the main thread drains.
        [Test]
        public void AFinalisedPathWaitsInTheQueueUntilTheMainThreadDrains()
        {
            Settle();
            int before = NavMeshCalls.LivePathCount();
            MakeAndDrop(1);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.AreEqual(before + 1, NavMeshCalls.LivePathCount(), "not freed on the finaliser thread");
            Assert.GreaterOrEqual(NavMeshCalls.DrainReleases(), 1);
            Assert.AreEqual(before, NavMeshCalls.LivePathCount());
            Assert.AreEqual(0, NavMeshCalls.DrainReleases(), "released once");
        }

        // A path whose record is gone acts as a null path: empty, invalid, refused by the queries.
        [Test]
        public void DestroyingTwiceReleasesOnceAndLeavesANullPath()
        {
            Assert.IsTrue(NavMeshCalls.LoadScene("open"));
            Settle();
            int before = NavMeshCalls.LivePathCount();
            NavMeshPath path = new NavMeshPath();
            Assert.IsTrue(NavMesh.CalculatePath(new Vector3(2, 0, 2), new Vector3(14, 0, 2), -1, path));
            Assert.AreEqual(2, path.corners.Length);
            kDestroy.Invoke(path, null);
            Assert.AreEqual(IntPtr.Zero, path.m_Ptr);
            kDestroy.Invoke(path, null);
            Assert.AreEqual(1, NavMeshCalls.DrainReleases());
            Assert.AreEqual(before, NavMeshCalls.LivePathCount());
            Assert.AreEqual(NavMeshPathStatus.PathInvalid, path.status);
            Assert.AreEqual(2, path.corners.Length, "the cached corners stay until cleared");
            Assert.IsFalse(NavMesh.CalculatePath(new Vector3(2, 0, 2), new Vector3(14, 0, 2), -1, path));
            Assert.AreEqual(0, path.corners.Length);
            GC.KeepAlive(path);
        }
    }
}
