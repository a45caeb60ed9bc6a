using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Agents made by scripts on the "open" floor (16 m of quads) and the "gap" floors, the
    // navigation frame run by hand: paths in and out, stopping and resuming, the agent's queries
    // and the off-mesh link records while an agent crosses a link.
    [TestFixture]
    public class NavMeshAgentOnMeshScriptTests : MadeObjectsFixture
    {
        [TearDown]
        public void Unload() { NavMeshCalls.UnloadScene(); }

        private NavMeshAgent MakeAgent(string floors, Vector3 position)
        {
            Assert.IsTrue(NavMeshCalls.LoadScene(floors));
            GameObject go = Make("Agent");
            go.transform.position = position;
            NavMeshAgent agent = go.AddComponent<NavMeshAgent>();
            Assert.IsTrue(agent.Warp(position), "the agent gets a crowd slot");
            return agent;
        }

        private static void AssertNear(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Assert.Less(Vector3.Distance(expected, actual), tolerance, what + ": " + actual);
        }

        // The largest float as a radius is kept as given; with a second agent in the crowd the
        // neighbour grid's bounds then span 10^9 rows of cells, and 60 frames still take their
        // usual time.
        [Test]
        public void AHugeRadiusKeepsTheNavigationFramesShort()
        {
            NavMeshAgent first = MakeAgent("open", new Vector3(2, 0, 2));
            GameObject go = Make("Second");
            go.transform.position = new Vector3(10, 0, 10);
            NavMeshAgent second = go.AddComponent<NavMeshAgent>();
            Assert.IsTrue(second.Warp(new Vector3(10, 0, 10)));
            second.radius = 3.4e38f;
            Assert.AreEqual(3.4e38f, second.radius);
            Assert.IsTrue(first.SetDestination(new Vector3(14, 0, 14)));
            Assert.IsTrue(second.SetDestination(new Vector3(2, 0, 14)));
            System.Diagnostics.Stopwatch watch = System.Diagnostics.Stopwatch.StartNew();
            NavMeshCalls.Frames(60);
            Assert.Less(watch.Elapsed.TotalSeconds, 2.0, "60 frames");
        }

        [Test]
        public void AnAgentWalksToItsDestination()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            Assert.IsTrue(agent.SetDestination(new Vector3(14, 0, 14)));
            NavMeshCalls.Frames(2);
            Assert.IsFalse(agent.pathPending);
            Assert.IsTrue(agent.hasPath);
            Assert.AreEqual(NavMeshPathStatus.PathComplete, agent.pathStatus);
            Assert.AreEqual(Vector3.Distance(new Vector3(2, 0, 2), new Vector3(14, 0, 14)), agent.remainingDistance, 0.5f);
            NavMeshCalls.Frames(600);
            AssertNear(new Vector3(14, 0, 14), agent.transform.position, 0.5f, "arrived");
            Assert.LessOrEqual(agent.remainingDistance, agent.stoppingDistance + 0.5f);
            Assert.IsFalse(agent.SetDestination(new Vector3(100, 0, 100)), "a destination off the mesh");
        }

        [Test]
        public void StopKeepsTheVelocityAndUpdatesAndStopTrueZeroesBoth()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            Assert.IsTrue(agent.SetDestination(new Vector3(14, 0, 2)));
            NavMeshCalls.Frames(30);
            Vector3 velocity = agent.velocity;
            Assert.Greater(velocity.magnitude, 0.1f);
            agent.Stop();
            Assert.AreEqual(velocity, agent.velocity);
            Assert.IsTrue(agent.updatePosition);
            agent.Stop(true);
            Assert.IsFalse(agent.updatePosition);
            // The velocity read is the one measured over a frame: zero after the first frame.
            Vector3 stoppedAt = agent.transform.position;
            NavMeshCalls.Frames(1);
            Assert.AreEqual(Vector3.zero, agent.velocity);
            NavMeshCalls.Frames(10);
            Assert.AreEqual(stoppedAt, agent.transform.position);
            agent.Resume();
            Assert.IsTrue(agent.updatePosition);
            NavMeshCalls.Frames(30);
            Assert.Greater(agent.velocity.magnitude, 0.1f, "walking again");
        }

        [Test]
        public void WarpAnswersWhetherTheAgentGotASlot()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            Assert.IsTrue(agent.Warp(new Vector3(10, 0, 10)));
            Assert.AreEqual(new Vector3(10, 0, 10), agent.transform.position);
            AssertNear(new Vector3(10, 0, 10), agent.nextPosition, 1e-3f, "simulated position");
        }

        [Test]
        public void ThePathIsACopyUntilAssignedBack()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            Assert.IsTrue(agent.SetDestination(new Vector3(14, 0, 2)));
            NavMeshCalls.Frames(2);
            NavMeshPath a = agent.path;
            NavMeshPath b = agent.path;
            Assert.AreNotSame(a, b);
            Assert.AreEqual(NavMeshPathStatus.PathComplete, a.status);
            AssertNear(new Vector3(14, 0, 2), a.corners[a.corners.Length - 1], 1e-3f, "the copy's end");
            Assert.IsTrue(NavMesh.CalculatePath(agent.transform.position, new Vector3(2, 0, 14), -1, a));
            AssertNear(new Vector3(14, 0, 2), agent.pathEndPosition, 1e-3f, "a changed copy changes nothing");
            agent.path = a;
            AssertNear(new Vector3(2, 0, 14), agent.pathEndPosition, 1e-3f, "assigned back");
            Assert.IsTrue(agent.hasPath);
        }

        [Test]
        public void AssigningANullPathRaisesBeforeTheNativeSide()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            Object.DestroyImmediate(agent);
            // A dead agent would raise with an empty message on the native side.
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => agent.path = null);
            Assert.AreNotEqual("", e.Message);
        }

        [Test]
        public void APathFromBeforeAMeshChangeIsRefused()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            NavMeshPath path = new NavMeshPath();
            Assert.IsTrue(agent.CalculatePath(new Vector3(14, 0, 14), path));
            Assert.IsTrue(agent.SetPath(path), "a current path is taken");
            Assert.IsTrue(agent.hasPath);
            NavMeshCalls.AdvanceMeshChange();
            Assert.IsFalse(agent.SetPath(path), "a path of the mesh before the change");
            Assert.IsFalse(agent.hasPath);
            Assert.AreEqual(NavMeshPathStatus.PathInvalid, agent.pathStatus);
            // A path computed now is taken again.
            Assert.IsTrue(agent.CalculatePath(new Vector3(14, 0, 14), path));
            Assert.IsTrue(agent.SetPath(path));
        }

        [Test]
        public void AReleasedPathIsANullPath()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            NavMeshPath path = new NavMeshPath();
            typeof(NavMeshPath).GetMethod("DestroyNavMeshPath", System.Reflection.BindingFlags.Instance |
                                                                  System.Reflection.BindingFlags.NonPublic).Invoke(path, null);
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => agent.SetPath(path));
            Assert.AreEqual("(null)", e.Message);
            Assert.IsFalse(agent.CalculatePath(new Vector3(14, 0, 14), path));
            Assert.Throws<NullReferenceException>(() => agent.SetPath(null));
            Assert.Throws<NullReferenceException>(() => agent.CalculatePath(Vector3.one, null));
            NavMeshCalls.DrainReleases();
        }

        [Test]
        public void TheAgentQueriesStartFromTheAgent()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            NavMeshHit hit;
            Assert.IsTrue(agent.Raycast(new Vector3(20, 0, 2), out hit));
            Assert.AreEqual(16f, hit.position.x, 1e-3f);
            Assert.IsFalse(agent.Raycast(new Vector3(10, 0, 10), out hit));
            Assert.IsTrue(agent.FindClosestEdge(out hit));
            Assert.AreEqual(2f, hit.distance, 1e-3f);
            Assert.IsTrue(agent.SetDestination(new Vector3(14, 0, 2)));
            NavMeshCalls.Frames(2);
            Assert.IsFalse(agent.SamplePathPosition(-1, 3f, out hit), "a clear path");
            Assert.AreEqual(3f, hit.distance, 1e-3f);
            // The quad at x, z in [12, 16] is area 3: a path into it stops at its border when the
            // mask leaves area 3 out.
            Assert.IsTrue(agent.SetDestination(new Vector3(14, 0, 14)));
            NavMeshCalls.Frames(2);
            Assert.IsTrue(agent.SamplePathPosition(~(1 << 3), 100f, out hit));
            Assert.IsTrue(hit.hit);
            Assert.Less(hit.distance, Vector3.Distance(new Vector3(2, 0, 2), new Vector3(14, 0, 14)));
        }

        // On the mesh a layer index of 32 or -1 (taken unsigned) is out of bounds; NaN and infinite
        // targets, masks of no layer and distances of -1 and NaN answer false without harm.
        [Test]
        public void BadArgumentsOnTheMeshAreRefused()
        {
            NavMeshAgent agent = MakeAgent("open", new Vector3(2, 0, 2));
            Action[] outOfBounds = { () => agent.SetLayerCost(-1, 1f), () => agent.SetLayerCost(32, 1f),
                                     () => Assert.AreEqual(0f, agent.GetLayerCost(-1)), () => Assert.AreEqual(0f, agent.GetLayerCost(32)) };
            for (int i = 0; i < outOfBounds.Length; ++i)
            {
                LifecycleCalls.StartLogCapture();
                outOfBounds[i]();
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Index out of bounds", 1), "call " + i);
            }
            agent.SetLayerCost(3, 4f);
            Assert.AreEqual(4f, agent.GetLayerCost(3));
            NavMeshHit hit;
            Vector3[] targets = { new Vector3(float.NaN, 0, 2), new Vector3(float.PositiveInfinity, 0, 2) };
            foreach (Vector3 target in targets)
            {
                Assert.IsFalse(agent.SetDestination(target), "destination " + target);
                Assert.IsFalse(agent.CalculatePath(target, new NavMeshPath()), "path " + target);
                agent.Raycast(target, out hit);
                Assert.IsFalse(float.IsNaN(hit.distance), "ray " + target);
            }
            Assert.IsTrue(agent.SetDestination(new Vector3(14, 0, 2)));
            NavMeshCalls.Frames(2);
            Assert.IsFalse(agent.SamplePathPosition(-1, -1f, out hit));
            Assert.IsFalse(agent.SamplePathPosition(-1, float.NaN, out hit));
            Assert.IsFalse(agent.SamplePathPosition(-1, 1e30f, out hit), "the clear path ends first");
            Assert.IsTrue(agent.SamplePathPosition(0, 5f, out hit), "a mask of no layer stops at once");
            Assert.AreEqual(0f, hit.distance);
            LifecycleCalls.StartLogCapture();
        }

        // An agent crossing a link made by a script between the two floors: the next link before,
        // the current one while crossing, both naming the link component.
        [Test]
        public void TheLinkRecordsNameTheLinkWhileTheAgentCrossesIt()
        {
            NavMeshAgent agent = MakeAgent("gap", new Vector3(2, 0, 4));
            GameObject holder = Make("Link");
            GameObject start = Make("Start");
            GameObject end = Make("End");
            start.transform.position = new Vector3(5, 0, 4);
            end.transform.position = new Vector3(9, 0, 4);
            holder.SetActive(false);
            OffMeshLink link = holder.AddComponent<OffMeshLink>();
            link.startTransform = start.transform;
            link.endTransform = end.transform;
            holder.SetActive(true);
            NavMeshCalls.Frames(1);
            Assert.IsFalse(agent.currentOffMeshLinkData.valid);
            Assert.IsTrue(agent.SetDestination(new Vector3(12, 0, 4)));
            NavMeshCalls.Frames(2);
            Assert.AreEqual(NavMeshPathStatus.PathComplete, agent.pathStatus);
            OffMeshLinkData next = agent.nextOffMeshLinkData;
            Assert.IsTrue(next.valid);
            Assert.AreSame(link, next.offMeshLink);
            int frames = 0;
            while (!agent.isOnOffMeshLink && frames < 600)
            {
                NavMeshCalls.Frames(1);
                ++frames;
            }
            Assert.IsTrue(agent.isOnOffMeshLink, "reached the link");
            OffMeshLinkData current = agent.currentOffMeshLinkData;
            Assert.IsTrue(current.valid);
            Assert.IsTrue(current.activated);
            Assert.AreSame(link, current.offMeshLink);
            Assert.AreEqual(OffMeshLinkType.LinkTypeManual, current.linkType);
            AssertNear(new Vector3(5, 0, 4), current.startPos, 0.6f, "start");
            AssertNear(new Vector3(9, 0, 4), current.endPos, 0.6f, "end");
            NavMeshCalls.Frames(600);
            Assert.IsFalse(agent.currentOffMeshLinkData.valid);
            AssertNear(new Vector3(12, 0, 4), agent.transform.position, 0.5f, "across");
        }
    }
}
