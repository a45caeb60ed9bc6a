using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The NavMeshAgent script class over agents made by scripts in a scene without a nav mesh: the
    // stored members, the calls that need a crowd slot, and dead handles.
    [TestFixture]
    public class NavMeshAgentScriptTests : MadeObjectsFixture
    {
        private const string kOffMeshTail = "\" can only be called on an active agent that has been placed on a NavMesh.";

        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        private NavMeshAgent MakeAgent(string name)
        {
            NavMeshAgent agent = Make(name).AddComponent<NavMeshAgent>();
            Assert.IsNotNull(agent);
            LifecycleCalls.StartLogCapture();
            return agent;
        }

        [TearDown]
        public void ClearCapture() { LifecycleCalls.StartLogCapture(); }

        // Each call reports under its Name exactly once and answers the neutral value.
        private static readonly Dictionary<string, Func<NavMeshAgent, object>> kOnMeshCalls =
            new Dictionary<string, Func<NavMeshAgent, object>>
            {
                { "SetDestination", a => a.SetDestination(new Vector3(1, 0, 1)) },
                { "GetRemainingDistance", a => a.remainingDistance },
                { "Stop", a => { a.Stop(); return null; } },
                { "Stop(true)", a => { a.Stop(true); return null; } },
                { "Resume", a => { a.Resume(); return null; } },
                { "ResetPath", a => { a.ResetPath(); return null; } },
                { "destination", a => { a.destination = new Vector3(2, 0, 2); return null; } },
                { "Move", a => { a.Move(new Vector3(1, 0, 0)); return null; } },
                { "CompleteOffMeshLink", a => { a.CompleteOffMeshLink(); return null; } },
                { "SetLayerCost", a => { a.SetLayerCost(3, 2f); return null; } },
                { "SetLayerCost(-1)", a => { a.SetLayerCost(-1, 1f); return null; } },
                { "GetLayerCost", a => a.GetLayerCost(3) },
                { "CalculatePath", a => a.CalculatePath(Vector3.one, new NavMeshPath()) },
                { "SetPath", a => a.SetPath(new NavMeshPath()) },
                { "FindClosestEdge", a => { NavMeshHit h; return a.FindClosestEdge(out h); } },
                { "Raycast", a => { NavMeshHit h; return a.Raycast(Vector3.one, out h); } },
                { "SamplePathPosition", a => { NavMeshHit h; return a.SamplePathPosition(-1, 5f, out h); } },
            };

        [TestCase("SetDestination", "SetDestination", false)]
        [TestCase("GetRemainingDistance", "GetRemainingDistance", float.PositiveInfinity)]
        [TestCase("Stop", "Stop", null)]
        [TestCase("Stop(true)", "Stop", null)]
        [TestCase("Resume", "Resume", null)]
        [TestCase("ResetPath", "ResetPath", null)]
        [TestCase("destination", "SetDestination", null)]
        [TestCase("Move", "Move", null)]
        [TestCase("CompleteOffMeshLink", "CompleteOffMeshLink", null)]
        [TestCase("SetLayerCost", "SetLayerCost", null)]
        [TestCase("SetLayerCost(-1)", "SetLayerCost", null)]
        [TestCase("GetLayerCost", "GetLayerCost", 0f)]
        [TestCase("CalculatePath", "CalculatePolygonPath", false)]
        [TestCase("SetPath", "SetPath", false)]
        [TestCase("FindClosestEdge", "DistanceToEdge", false)]
        [TestCase("Raycast", "Raycast", false)]
        [TestCase("SamplePathPosition", "SamplePathPosition", false)]
        public void ACallNeedingTheMeshLogsOnceAndAnswersTheNeutralValue(string call, string reported, object neutral)
        {
            NavMeshAgent agent = MakeAgent("Off " + call);
            object result = kOnMeshCalls[call](agent);
            Assert.AreEqual(neutral, result, call);
            Assert.AreEqual(1, Logged("\"" + reported + kOffMeshTail), call);
            kOnMeshCalls[call](agent);
            Assert.AreEqual(2, Logged("\"" + reported + kOffMeshTail), call + " twice");
        }

        [Test]
        public void TheQueriesOffTheMeshAnswerWithoutAPathAndLogNothing()
        {
            NavMeshAgent agent = MakeAgent("Queries");
            agent.velocity = new Vector3(3, 0, 3);
            Assert.AreEqual(Vector3.zero, agent.velocity);
            Assert.IsFalse(agent.hasPath);
            Assert.IsFalse(agent.pathPending);
            Assert.IsFalse(agent.isPathStale);
            Assert.AreEqual(NavMeshPathStatus.PathInvalid, agent.pathStatus);
            Assert.AreEqual(Vector3.zero, agent.desiredVelocity);
            Assert.IsFalse(agent.isOnOffMeshLink);
            agent.ActivateCurrentOffMeshLink(true);
            Assert.AreEqual(0, Logged(kOffMeshTail));
        }

        // Off the mesh the position getters answer the transform's position, and setting the next
        // position leaves the transform where it is.
        [Test]
        public void ThePositionGettersFallBackToTheTransform()
        {
            NavMeshAgent agent = MakeAgent("Positions");
            agent.transform.position = new Vector3(2, 3, 4);
            agent.nextPosition = new Vector3(9, 9, 9);
            Assert.AreEqual(new Vector3(2, 3, 4), agent.nextPosition);
            Assert.AreEqual(new Vector3(2, 3, 4), agent.steeringTarget);
            Assert.AreEqual(new Vector3(2, 3, 4), agent.transform.position);
        }

        // Every stored member reads back what was set (the bool ones both ways).
        [TestCase("baseOffset", 0.75f)]
        [TestCase("angularSpeed", 90f)]
        [TestCase("acceleration", 12.5f)]
        [TestCase("walkableMask", -1)]
        [TestCase("walkableMask", 5)]
        [TestCase("avoidancePriority", 17)]
        [TestCase("obstacleAvoidanceType", ObstacleAvoidanceType.NoObstacleAvoidance)]
        [TestCase("obstacleAvoidanceType", ObstacleAvoidanceType.GoodQualityObstacleAvoidance)]
        [TestCase("autoTraverseOffMeshLink", false)]
        [TestCase("autoTraverseOffMeshLink", true)]
        [TestCase("autoBraking", false)]
        [TestCase("autoRepath", false)]
        [TestCase("updatePosition", false)]
        [TestCase("updateRotation", false)]
        [TestCase("updateRotation", true)]
        public void AStoredMemberReadsBackWhatWasSet(string name, object value)
        {
            NavMeshAgent agent = MakeAgent("Member " + name);
            System.Reflection.PropertyInfo p = typeof(NavMeshAgent).GetProperty(name);
            Assert.IsNotNull(p, name);
            if (value is bool)
            {
                p.SetValue(agent, !(bool)value, null);
                Assert.AreEqual(!(bool)value, p.GetValue(agent, null), name);
            }
            p.SetValue(agent, value, null);
            Assert.AreEqual(value, p.GetValue(agent, null), name);
        }

        // Radius and height are kept above 0.00001; NaN keeps the stored value.
        [TestCase("radius", 0.3f, 0.3f)]
        [TestCase("radius", 0f, 0.00001f)]
        [TestCase("radius", -4f, 0.00001f)]
        [TestCase("radius", float.NaN, 2f)]
        [TestCase("height", 1.8f, 1.8f)]
        [TestCase("height", -1f, 0.00001f)]
        [TestCase("height", float.NaN, 2f)]
        public void TheSizeIsKeptAboveItsMinimum(string name, float value, float expected)
        {
            NavMeshAgent agent = MakeAgent("Size " + name);
            System.Reflection.PropertyInfo p = typeof(NavMeshAgent).GetProperty(name);
            p.SetValue(agent, 2f, null);
            p.SetValue(agent, value, null);
            Assert.AreEqual(expected, (float)p.GetValue(agent, null), name);
        }

        [Test]
        public void ARefusedDestinationLeavesTheDestinationAsItWas()
        {
            NavMeshAgent agent = MakeAgent("Destination");
            Vector3 before = agent.destination;
            Assert.IsFalse(agent.SetDestination(new Vector3(5, 0, 5)));
            Assert.AreEqual(before, agent.destination);
        }

        // The speed is clamped into [0, 1e15]; NaN keeps the stored value.
        [TestCase(3.5f, 3.5f)]
        [TestCase(0f, 0f)]
        [TestCase(-1f, 0f)]
        [TestCase(1e20f, 1e15f)]
        [TestCase(float.PositiveInfinity, 1e15f)]
        [TestCase(float.NaN, 7f)]
        public void TheSpeedIsClampedWhenStored(float value, float expected)
        {
            NavMeshAgent agent = MakeAgent("Speed");
            agent.speed = 7f;
            agent.speed = value;
            Assert.AreEqual(expected, agent.speed);
        }

        // The stopping distance is stored as given while finite; a non-finite value is refused.
        [TestCase(0.25f, 0.25f)]
        [TestCase(-2f, -2f)]
        [TestCase(float.NaN, 1.5f)]
        [TestCase(float.NegativeInfinity, 1.5f)]
        public void TheStoppingDistanceIsStoredWhileFinite(float value, float expected)
        {
            NavMeshAgent agent = MakeAgent("Stopping");
            agent.stoppingDistance = 1.5f;
            agent.stoppingDistance = value;
            Assert.AreEqual(expected, agent.stoppingDistance);
        }

        [Test]
        public void WarpWithoutAMeshMovesTheTransformAndAnswersFalse()
        {
            NavMeshAgent agent = MakeAgent("Warp");
            Assert.IsFalse(agent.Warp(new Vector3(4, 1, -2)));
            Assert.AreEqual(new Vector3(4, 1, -2), agent.transform.position);
            Assert.IsFalse(agent.Warp(new Vector3(float.NaN, 0, 0)));
            Assert.AreEqual(new Vector3(4, 1, -2), agent.transform.position);
        }

        private static readonly Action<NavMeshAgent>[] kEveryCall =
        {
            a => a.SetDestination(Vector3.one),
            a => { Vector3 v = a.destination; },
            a => a.destination = Vector3.one,
            a => { float f = a.stoppingDistance; },
            a => a.stoppingDistance = 2f,
            a => { Vector3 v = a.velocity; },
            a => a.velocity = Vector3.one,
            a => { float f = a.remainingDistance; },
            a => { bool b = a.hasPath; },
            a => { bool b = a.pathPending; },
            a => { bool b = a.isPathStale; },
            a => { NavMeshPathStatus s = a.pathStatus; },
            a => { float f = a.speed; },
            a => a.speed = 2f,
            a => a.Warp(Vector3.one),
            a => a.Stop(true),
            a => a.Resume(),
            a => a.ResetPath(),
            a => { Vector3 v = a.nextPosition; },
            a => a.nextPosition = Vector3.one,
            a => { Vector3 v = a.steeringTarget; },
            a => { Vector3 v = a.desiredVelocity; },
            a => { Vector3 v = a.pathEndPosition; },
            a => a.baseOffset = 1f,
            a => { bool b = a.isOnOffMeshLink; },
            a => a.ActivateCurrentOffMeshLink(true),
            a => a.CompleteOffMeshLink(),
            a => a.autoTraverseOffMeshLink = false,
            a => a.autoBraking = false,
            a => a.autoRepath = false,
            a => a.Move(Vector3.one),
            a => a.SetLayerCost(1, 2f),
            a => a.GetLayerCost(1),
            a => a.walkableMask = 3,
            a => a.angularSpeed = 3f,
            a => a.acceleration = 3f,
            a => a.updatePosition = false,
            a => a.updateRotation = false,
            a => a.radius = 3f,
            a => a.height = 3f,
            a => a.obstacleAvoidanceType = ObstacleAvoidanceType.NoObstacleAvoidance,
            a => a.avoidancePriority = 3,
            a => { NavMeshPath p = a.path; },
            a => a.path = new NavMeshPath(),
            a => { OffMeshLinkData d = a.currentOffMeshLinkData; },
            a => { OffMeshLinkData d = a.nextOffMeshLinkData; },
            a => { NavMeshHit h; a.FindClosestEdge(out h); },
            a => { NavMeshHit h; a.Raycast(Vector3.one, out h); },
            a => a.CalculatePath(Vector3.one, new NavMeshPath()),
            a => { NavMeshHit h; a.SamplePathPosition(-1, 1f, out h); },
        };

        [Test]
        public void EveryCallOnADestroyedAgentRaisesAnEmptyNullReference([NUnit.Framework.Range(0, 49)] int index)
        {
            Assert.AreEqual(50, kEveryCall.Length);
            NavMeshAgent agent = MakeAgent("Dead");
            Object.DestroyImmediate(agent);
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => kEveryCall[index](agent));
            Assert.AreEqual("", e.Message);
            Assert.AreEqual(0, Logged(kOffMeshTail));
        }
    }
}
