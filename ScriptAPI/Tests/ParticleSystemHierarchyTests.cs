using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The particle system's with-children calls over R -> C1 -> C2 and R -> X -> G, where X holds
    // no particle system (so G is out of R's reach), and the child collection's order and depth.
    [TestFixture]
    public class ParticleSystemHierarchyTests
    {
        private readonly Dictionary<string, ParticleSystem> m_Systems = new Dictionary<string, ParticleSystem>();
        private readonly List<GameObject> m_Made = new List<GameObject>();
        private static readonly string[] kSystems = { "R", "C1", "C2", "G" };

        private GameObject Make(string name, GameObject parent, bool withSystem)
        {
            GameObject go = withSystem ? new GameObject(name, typeof(ParticleSystem)) : new GameObject(name);
            if (parent != null)
                go.transform.parent = parent.transform;
            m_Made.Add(go);
            if (withSystem)
            {
                ParticleSystem system = go.GetComponent<ParticleSystem>();
                system.playOnAwake = false;
                system.startLifetime = 100.0f;
                system.emissionRate = 10.0f;
                system.Stop(false);
                system.Clear(false);
                m_Systems[name] = system;
            }
            return go;
        }

        [SetUp]
        public void MakeHierarchy()
        {
            GameObject r = Make("R", null, true);
            Make("C2", Make("C1", r, true), true);
            Make("G", Make("X", r, false), true);
        }

        [TearDown]
        public void DestroyHierarchy()
        {
            for (int i = m_Made.Count - 1; i >= 0; --i)
                if (m_Made[i] != null)
                    Object.DestroyImmediate(m_Made[i]);
            m_Made.Clear();
            m_Systems.Clear();
        }

        private ParticleSystem R { get { return m_Systems["R"]; } }

        private void EachSystem(Action<ParticleSystem> action)
        {
            foreach (string name in kSystems)
                action(m_Systems[name]);
        }

        // One frame of the particle update, with the systems' jobs finished.
        private static void RunFrame()
        {
            ParticleCalls.BeginFrame();
            ParticleCalls.EndFrame();
        }

        private static readonly Dictionary<string, Action<ParticleSystem>> kCalls = new Dictionary<string, Action<ParticleSystem>>
        {
            { "Play()", s => s.Play() }, { "Play(true)", s => s.Play(true) }, { "Play(false)", s => s.Play(false) },
            { "Stop()", s => s.Stop() }, { "Stop(true)", s => s.Stop(true) }, { "Stop(false)", s => s.Stop(false) },
            { "Pause()", s => s.Pause() }, { "Pause(true)", s => s.Pause(true) }, { "Pause(false)", s => s.Pause(false) },
            { "Clear()", s => s.Clear() }, { "Clear(true)", s => s.Clear(true) }, { "Clear(false)", s => s.Clear(false) },
        };

        // Each call from a state it changes: Play from stopped, Stop and Pause from playing, Clear
        // from holding particles; then whether a system shows the change.
        private void Prepare(string call)
        {
            if (call.StartsWith("Stop") || call.StartsWith("Pause"))
                EachSystem(s => s.Play(false));
            else if (call.StartsWith("Clear"))
                EachSystem(s => s.Emit(5));
        }

        private static bool Changed(string call, ParticleSystem s)
        {
            if (call.StartsWith("Play"))
                return s.isPlaying;
            if (call.StartsWith("Stop"))
                return s.isStopped;
            if (call.StartsWith("Pause"))
                return s.isPaused;
            return s.particleCount == 0;
        }

        [TestCase("Play()", "R C1 C2")]
        [TestCase("Play(true)", "R C1 C2")]
        [TestCase("Play(false)", "R")]
        [TestCase("Stop()", "R C1 C2")]
        [TestCase("Stop(true)", "R C1 C2")]
        [TestCase("Stop(false)", "R")]
        [TestCase("Pause()", "R C1 C2")]
        [TestCase("Pause(true)", "R C1 C2")]
        [TestCase("Pause(false)", "R")]
        [TestCase("Clear()", "R C1 C2")]
        [TestCase("Clear(true)", "R C1 C2")]
        [TestCase("Clear(false)", "R")]
        public void APlaybackCallActsOnTheSystemsWithinReach(string call, string actedOn)
        {
            Prepare(call);
            kCalls[call](R);
            // A stopped system without particles ends playing at its next update.
            RunFrame();
            var expected = new HashSet<string>(actedOn.Split(' '));
            foreach (string name in kSystems)
                Assert.AreEqual(expected.Contains(name), Changed(call, m_Systems[name]), call + " on " + name);
        }

        private static readonly Dictionary<string, Action<ParticleSystem>> kSimulations = new Dictionary<string, Action<ParticleSystem>>
        {
            { "Simulate(1)", s => s.Simulate(1.0f) },
            { "Simulate(1, true)", s => s.Simulate(1.0f, true) },
            { "Simulate(1, false)", s => s.Simulate(1.0f, false) },
            { "Simulate(1, true, true)", s => s.Simulate(1.0f, true, true) },
            { "Simulate(1, true, false)", s => s.Simulate(1.0f, true, false) },
            { "Simulate(1, false, false)", s => s.Simulate(1.0f, false, false) },
        };

        // Every system plays holding 3 particles first: a restart drops them before its second of 10
        // per second, a simulation without one adds its 10 to them, and an untouched system keeps 3
        // and plays on.
        [TestCase("Simulate(1)", "R C1 C2", true)]
        [TestCase("Simulate(1, true)", "R C1 C2", true)]
        [TestCase("Simulate(1, false)", "R", true)]
        [TestCase("Simulate(1, true, true)", "R C1 C2", true)]
        [TestCase("Simulate(1, true, false)", "R C1 C2", false)]
        [TestCase("Simulate(1, false, false)", "R", false)]
        public void SimulateActsOnTheSystemsWithinReach(string call, string actedOn, bool restarted)
        {
            EachSystem(s => { s.Emit(3); s.Play(false); });
            kSimulations[call](R);
            var expected = new HashSet<string>(actedOn.Split(' '));
            foreach (string name in kSystems)
            {
                ParticleSystem s = m_Systems[name];
                string what = call + " on " + name;
                if (!expected.Contains(name))
                {
                    Assert.AreEqual(3, s.particleCount, what);
                    Assert.IsTrue(s.isPlaying, what);
                    continue;
                }
                Assert.IsTrue(s.isPaused, what);
                Assert.AreEqual(restarted ? 10 : 13, s.particleCount, 1, what);
            }
        }

        [Test]
        public void IsAliveAsksTheSystemsWithinReach()
        {
            Assert.IsFalse(R.IsAlive());
            m_Systems["G"].Emit(5);
            Assert.IsFalse(R.IsAlive(), "G is below X, which holds no system");
            m_Systems["C2"].Emit(5);
            Assert.IsTrue(R.IsAlive());
            Assert.IsTrue(R.IsAlive(true));
            Assert.IsFalse(R.IsAlive(false));
            R.Emit(1);
            Assert.IsTrue(R.IsAlive(false));
        }

        [Test]
        public void TheWithChildrenFormsOfADestroyedSystemRaise()
        {
            ParticleSystem r = R;
            Object.DestroyImmediate(r);
            Action[] calls = { () => r.Play(), () => r.Stop(), () => r.Pause(), () => r.Clear(), () => r.IsAlive(),
                               () => r.Simulate(1.0f), () => r.Simulate(1.0f, true, false) };
            foreach (Action call in calls)
                Assert.Throws<NullReferenceException>(() => call());
            Assert.IsFalse(m_Systems["C1"].isPlaying, "nothing below was reached");
        }

        [Test]
        public void AChildWhoseSystemIsGoneIsSkippedWithItsSubtree()
        {
            GameObject s = Make("S", R.gameObject, true);
            Object.DestroyImmediate(m_Systems["C1"]);
            R.Play();
            Assert.IsTrue(R.isPlaying);
            Assert.IsFalse(m_Systems["C2"].isPlaying, "below the child without a system");
            Assert.IsTrue(s.GetComponent<ParticleSystem>().isPlaying, "the next child is still reached");
        }

        private static ParticleSystem[] Collection(ParticleSystem root)
        {
            MethodInfo collect = typeof(ParticleSystem).GetMethod("GetParticleSystems", BindingFlags.NonPublic | BindingFlags.Static);
            return (ParticleSystem[])collect.Invoke(null, new object[] { root });
        }

        [Test]
        public void TheCollectionIsRootFirstThenDepthFirstInChildOrder()
        {
            // R's children in order: C1 (with C2 below), X (G below), then A with A1 and A2.
            GameObject a = Make("A", R.gameObject, true);
            Make("A1", a, true);
            Make("A2", a, true);
            string[] names = Array.ConvertAll(Collection(R), s => s.name);
            Assert.AreEqual(new[] { "R", "C1", "C2", "A", "A1", "A2" }, names);
            Assert.AreEqual(new[] { "G" }, Array.ConvertAll(Collection(m_Systems["G"]), s => s.name));
            Assert.IsNull(Collection(null));
        }

        [Test]
        public void AChainTwoHundredDeepIsWalkedWhole()
        {
            GameObject parent = R.gameObject;
            var chain = new List<ParticleSystem>();
            for (int i = 0; i < 200; ++i)
            {
                parent = Make("D" + i, parent, true);
                chain.Add(parent.GetComponent<ParticleSystem>());
            }
            R.Play();
            for (int i = 0; i < chain.Count; ++i)
                Assert.IsTrue(chain[i].isPlaying, "depth " + (i + 1));
            Assert.AreEqual(203, Collection(R).Length, "R, C1, C2 and the chain");
        }
    }
}
