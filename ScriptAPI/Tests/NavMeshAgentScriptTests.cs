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
            };

        [TestCase("SetDestination", "SetDestination", false)]
        [TestCase("GetRemainingDistance", "GetRemainingDistance", float.PositiveInfinity)]
        [TestCase("Stop", "Stop", null)]
        [TestCase("Stop(true)", "Stop", null)]
        [TestCase("Resume", "Resume", null)]
        [TestCase("ResetPath", "ResetPath", null)]
        [TestCase("destination", "SetDestination", null)]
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
            Assert.AreEqual(0, Logged(kOffMeshTail));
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
        };

        [Test]
        public void EveryCallOnADestroyedAgentRaisesAnEmptyNullReference([NUnit.Framework.Range(0, 17)] int index)
        {
            Assert.AreEqual(18, kEveryCall.Length);
            NavMeshAgent agent = MakeAgent("Dead");
            Object.DestroyImmediate(agent);
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => kEveryCall[index](agent));
            Assert.AreEqual("", e.Message);
            Assert.AreEqual(0, Logged(kOffMeshTail));
        }
    }
}
