using System;
using System.Collections;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests.Objects
{
    public class Invoked : MonoBehaviour
    {
        public int a, b, withParameter, throws;
        void A() { a++; }
        void B() { b++; }
        void WithParameter(int x) { withParameter++; }
        void Throws() { throws++; throw new InvalidOperationException("invoked method failed"); }
    }

    public class Toggled : MonoBehaviour
    {
        void Update() { }
    }

    public class Settings : ScriptableObject
    {
        public int awakes, enables;
        void Awake() { awakes++; }
        void OnEnable() { enables++; }
    }

    // Frames of the real player loop on a virtual clock.
    public abstract class PlayerLoopFixture
    {
        protected readonly List<Object> m_Made = new List<Object>();

        [SetUp]
        public void StartClock()
        {
            ObjectCalls.UseFakeClock(true);
            TestCalls.RunPlayerLoopFrames(1);
        }

        [TearDown]
        public void StopClock()
        {
            foreach (Object made in m_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            m_Made.Clear();
            ObjectCalls.SetWorldPlaying(true);
            ObjectCalls.UseFakeClock(false);
        }

        protected GameObject Make(string name, GameObject parent = null)
        {
            GameObject go = new GameObject(name);
            if (parent != null)
                go.transform.parent = parent.transform;
            else
                m_Made.Add(go);
            return go;
        }

        // Frames of the given length each.
        protected static void Step(int frames, double seconds)
        {
            for (int i = 0; i < frames; i++)
            {
                ObjectCalls.AdvanceClock(seconds);
                TestCalls.RunPlayerLoopFrames(1);
            }
        }
    }

    [TestFixture]
    public class InvokeTests : PlayerLoopFixture
    {
        private Invoked m_Invoked;

        [SetUp]
        public void AddBehaviour()
        {
            m_Invoked = Make("invoker").AddComponent<Invoked>();
        }

        [Test]
        public void RepeatRateZeroCallsOnce()
        {
            m_Invoked.InvokeRepeating("A", 0, 0);
            Step(5, 0.1);
            Assert.AreEqual(1, m_Invoked.a);
            Assert.IsFalse(m_Invoked.IsInvoking("A"));
        }

        [TestCase(0.00001f)]
        [TestCase(-1f)]
        [TestCase(float.NaN)]
        public void InvalidRepeatRateRaisesAndSchedulesNothing(float rate)
        {
            int pending = ObjectCalls.PendingDelayedCalls();
            VorelException raised = Assert.Throws<VorelException>(() => m_Invoked.InvokeRepeating("A", 0, rate));
            Assert.AreEqual("Invoke repeat rate has to be larger than 0.00001F)", raised.Message);
            Assert.AreEqual(pending, ObjectCalls.PendingDelayedCalls());
            Assert.IsFalse(m_Invoked.IsInvoking());
        }

        [Test]
        public void SmallPositiveRateSchedules()
        {
            m_Invoked.InvokeRepeating("A", 10, 0.0001f);
            Assert.IsTrue(m_Invoked.IsInvoking("A"));
        }

        [Test]
        public void DelayZeroRunsInTheNextPassNotAtOnce()
        {
            m_Invoked.Invoke("A", 0);
            Assert.AreEqual(0, m_Invoked.a);
            Step(1, 0.01);
            Assert.AreEqual(1, m_Invoked.a);
        }

        [Test]
        public void RepeatingInvokeThatThrowsIsLoggedAndKeepsRunning()
        {
            LifecycleCalls.StartLogCapture();
            m_Invoked.InvokeRepeating("Throws", 0, 0.1f);
            Step(6, 0.1);
            Assert.GreaterOrEqual(m_Invoked.throws, 3);
            Assert.GreaterOrEqual(LifecycleCalls.CapturedLogCount("invoked method failed", -1), 3);
            Assert.IsTrue(m_Invoked.IsInvoking("Throws"));
        }

        [Test]
        public void CancelOfOneNameLeavesTheOthers()
        {
            m_Invoked.Invoke("A", 10);
            m_Invoked.InvokeRepeating("B", 10, 1);
            m_Invoked.CancelInvoke("A");
            Assert.IsFalse(m_Invoked.IsInvoking("A"));
            Assert.IsTrue(m_Invoked.IsInvoking("B"));
            Assert.IsTrue(m_Invoked.IsInvoking());
            m_Invoked.CancelInvoke();
            Assert.IsFalse(m_Invoked.IsInvoking("B"));
            Assert.IsFalse(m_Invoked.IsInvoking());
        }

        [Test]
        public void OtherEngineCallsOfTheSameObjectAreNeverTouched()
        {
            ObjectCalls.ScheduleForeignCall(m_Invoked);
            Assert.IsFalse(m_Invoked.IsInvoking());
            m_Invoked.Invoke("A", 10);
            m_Invoked.CancelInvoke();
            m_Invoked.CancelInvoke("A");
            Assert.IsTrue(ObjectCalls.HasForeignCall(m_Invoked));
            ObjectCalls.CancelForeignCall(m_Invoked);
        }

        [Test]
        public void MethodWithParameterIsNeverCalledAndNothingLogged()
        {
            LifecycleCalls.StartLogCapture();
            m_Invoked.Invoke("WithParameter", 0);
            m_Invoked.Invoke("NoSuchMethod", 0);
            Step(2, 0.1);
            Assert.AreEqual(0, m_Invoked.withParameter);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("WithParameter", 1));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("WithParameter", -1));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("NoSuchMethod", 1));
        }

        [Test]
        public void DisablingKeepsInvokesAndDestroyingDropsThem()
        {
            int pending = ObjectCalls.PendingDelayedCalls();
            m_Invoked.InvokeRepeating("A", 0, 0.1f);
            m_Invoked.InvokeRepeating("B", 0, 0.1f);
            LifecycleCalls.SetEnabled(m_Invoked.GetInstanceID(), false);
            Step(3, 0.1);
            Assert.GreaterOrEqual(m_Invoked.a, 2);
            Invoked kept = m_Invoked;
            int calls = kept.a;
            Object.DestroyImmediate(m_Invoked);
            Step(3, 0.1);
            Assert.AreEqual(calls, kept.a);
            Assert.AreEqual(pending, ObjectCalls.PendingDelayedCalls());
        }
    }

    [TestFixture]
    public class DestroyTests : PlayerLoopFixture
    {
        private static bool Enabled(Component c) { return LifecycleCalls.IsEnabled(c.GetInstanceID()); }

        [Test]
        public void DelayedDestroyKeepsBehavioursEnabledUntilItRuns()
        {
            GameObject root = Make("root");
            Toggled own = root.AddComponent<Toggled>();
            Toggled child = Make("child", root).AddComponent<Toggled>();
            Object.Destroy(root, 2);
            Assert.IsTrue(Enabled(own));
            Assert.IsTrue(Enabled(child));
            Step(6, 0.25);
            Assert.IsTrue(root != null);
            Assert.IsTrue(Enabled(own));
            Step(4, 0.25);
            Assert.IsTrue(root == null);
        }

        [Test]
        public void ImmediateDestroyDisablesOwnAndDirectChildrenOnly()
        {
            GameObject root = Make("root");
            GameObject child = Make("child", root);
            GameObject grandchild = Make("grandchild", child);
            Toggled a = root.AddComponent<Toggled>();
            Toggled b = child.AddComponent<Toggled>();
            Toggled c = grandchild.AddComponent<Toggled>();
            Object.Destroy(root);
            Object.Destroy(null);
            Assert.IsFalse(Enabled(a));
            Assert.IsFalse(Enabled(b));
            Assert.IsTrue(Enabled(c));
            Assert.IsTrue(root != null);
            Step(1, 0.02);
            Assert.IsTrue(root == null);
            Assert.IsTrue(grandchild == null);
        }

        [Test]
        public void DestroyOutsidePlayModeLogsAndDestroysNothing()
        {
            GameObject go = Make("edit");
            ObjectCalls.SetWorldPlaying(false);
            LifecycleCalls.StartLogCapture();
            Object.Destroy(go);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Destroy may not be called from edit mode! Use DestroyImmediate instead.", 1));
            ObjectCalls.SetWorldPlaying(true);
            Step(2, 0.02);
            Assert.IsTrue(go != null);
        }

        [Test]
        public void DestroyImmediateNeverDestroysLoadedAssetsAndUnloadAssetDeletes()
        {
            TextAsset asset = Resources.Load<TextAsset>("unload/none");
            Assert.IsNotNull(asset);
            int id = asset.GetInstanceID();
            Object.DestroyImmediate(asset, true);
            Object.DestroyImmediate(asset);
            Assert.IsTrue(ObjectCalls.IsLoaded(id));
            Resources.UnloadAsset(asset);
            Assert.IsFalse(ObjectCalls.IsLoaded(id));
            Resources.UnloadAsset(null);
            // Loaded again from its file on demand.
            Assert.AreEqual("held-by-nothing", ObjectCalls.NameOf(Resources.Load("unload/none").GetInstanceID()));
        }
    }

    [TestFixture]
    public class CreateInstanceTests
    {
        [SetUp]
        public void MakeScripts()
        {
            LifecycleCalls.SetExecutionOrder("VorelTests.Objects", "Invoked", 0);
            LifecycleCalls.SetExecutionOrder("VorelTests.Objects", "Settings", 0);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void ByNameOfABehaviourClassLogsAndAnswersNull()
        {
            Assert.IsNull(ScriptableObject.CreateInstance("Invoked"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "Instance of Invoked couldn't be created. The the script class needs to derive from ScriptableObject.", 1));
        }

        [Test]
        public void ByUnknownNameLogsAndAnswersNull()
        {
            Assert.IsNull(ScriptableObject.CreateInstance("NoSuchScriptClass"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "Instance of NoSuchScriptClass couldn't be created because there is no script with that name.", 1));
        }

        [Test]
        public void ByNameAndFromTypeAnswerWorkingInstances()
        {
            Settings byName = (Settings)ScriptableObject.CreateInstance("Settings");
            Settings byType = ScriptableObject.CreateInstance<Settings>();
            foreach (Settings s in new[] { byName, byType })
            {
                Assert.IsTrue(s);
                Assert.Less(s.GetInstanceID(), 0);
                Assert.AreEqual(1, s.awakes);
                Assert.AreEqual(1, s.enables);
                Object.DestroyImmediate(s);
            }
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("must be instantiated", 512));
        }

        [Test]
        public void NewWarnsOnceAndYieldsAUsableObject()
        {
            Settings made = new Settings();
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "VorelTests.Objects.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings.", 512));
            Assert.IsTrue(made);
            Assert.Less(made.GetInstanceID(), 0);
            Assert.AreEqual(1, made.awakes);
            Assert.AreEqual(1, made.enables);
            Object.DestroyImmediate(made);
            Assert.IsFalse(made);
        }
    }
}
