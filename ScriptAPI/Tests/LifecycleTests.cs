using System;
using System.Collections;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

// Behaviours whose calls append (event, behaviour class, frame) to one static log.
namespace VorelTests.Lifecycle
{
    public static class EventLog
    {
        public static readonly List<string> Rows = new List<string>();

        public static void Add(string evt, object who)
        {
            Rows.Add(evt + " " + who.GetType().Name + " " + LifecycleCalls.FrameCount());
        }
    }

    public class Logged : MonoBehaviour
    {
        void Awake() { EventLog.Add("Awake", this); }
        void OnEnable() { EventLog.Add("OnEnable", this); }
        void Start() { EventLog.Add("Start", this); }
        void Update() { EventLog.Add("Update", this); }
        void LateUpdate() { EventLog.Add("LateUpdate", this); }
        void OnDisable() { EventLog.Add("OnDisable", this); }
        void OnDisableINTERNAL() { EventLog.Add("OnDisableINTERNAL", this); }
        void OnDestroy() { EventLog.Add("OnDestroy", this); }
    }

    public class StartOnly : MonoBehaviour
    {
        void Start() { EventLog.Add("Start", this); }
    }

    public class ThrowingAwake : MonoBehaviour
    {
        void Awake() { EventLog.Add("Awake", this); throw new InvalidOperationException("awake failed"); }
        void OnEnable() { EventLog.Add("OnEnable", this); }
        void Start() { EventLog.Add("Start", this); }
    }

    public class DisablingAwake : MonoBehaviour
    {
        public static int Self;
        void Awake() { EventLog.Add("Awake", this); LifecycleCalls.SetEnabled(Self, false); }
        void OnEnable() { EventLog.Add("OnEnable", this); }
    }

    public class DestroyedInStart : MonoBehaviour
    {
        public static int Self;
        void Start() { EventLog.Add("Start", this); LifecycleCalls.DestroyImmediate(Self); }
        void Update() { EventLog.Add("Update", this); }
    }

    public class DeactivatingStart : MonoBehaviour
    {
        public static int Owner;
        void Start() { EventLog.Add("Start", this); LifecycleCalls.SetActive(Owner, false); }
        void Update() { EventLog.Add("Update", this); }
    }

    public class Early : MonoBehaviour
    {
        void Update() { EventLog.Add("Update", this); }
    }

    public class Late : MonoBehaviour
    {
        void Update() { EventLog.Add("Update", this); }
    }

    public class DestroyedUnawoken : MonoBehaviour
    {
        void Awake() { EventLog.Add("Awake", this); }
        void OnDestroy() { EventLog.Add("OnDestroy", this); }
    }

    public class ThrowingConstructor : MonoBehaviour
    {
        public ThrowingConstructor() { throw new InvalidOperationException("constructor failed"); }
        void Awake() { EventLog.Add("Awake", this); }
    }

    public abstract class AbstractBehaviour : MonoBehaviour
    {
    }

    public class GenericBehaviour<T> : MonoBehaviour
    {
        void Awake() { EventLog.Add("Awake", this); }
    }

    public class Settings : ScriptableObject
    {
        void Awake() { EventLog.Add("Awake", this); }
        void OnEnable() { EventLog.Add("OnEnable", this); }
        void OnDisable() { EventLog.Add("OnDisable", this); }
        void OnDisableINTERNAL() { EventLog.Add("OnDisableINTERNAL", this); }
        void OnDestroy() { EventLog.Add("OnDestroy", this); }
    }

    [RequiresComponents(typeof(Required))]
    public class NeedsRequired : MonoBehaviour
    {
    }

    public class Required : MonoBehaviour
    {
    }

    [OnlyOnePerGameObject]
    public class Single : MonoBehaviour
    {
    }

    [EditorOnlyScript]
    public class EditorTool : MonoBehaviour
    {
    }

    public class Camera : MonoBehaviour
    {
    }

    public class FixedLogged : MonoBehaviour
    {
        void Start() { EventLog.Add("Start", this); }
        void FixedUpdate() { EventLog.Add("FixedUpdate", this); }
        void Update() { EventLog.Add("Update", this); }
    }

    // Enabled by another behaviour's Start: its own Start comes lazily, before its first update call.
    public class LazyStarted : MonoBehaviour
    {
        void Main() { EventLog.Add("Main", this); }
        void Start() { EventLog.Add("Start", this); }
        void FixedUpdate() { EventLog.Add("FixedUpdate", this); }
    }

    public class EnablesOther : MonoBehaviour
    {
        public static int Other;
        void Start() { EventLog.Add("Start", this); LifecycleCalls.SetEnabled(Other, true); }
    }

    [RequiresComponents(typeof(Transform))]
    public class NeedsTransform : MonoBehaviour
    {
    }

    [TestFixture]
    public class LifecycleTests
    {
        const string Ns = "VorelTests.Lifecycle";

        [SetUp]
        public void Clear()
        {
            EventLog.Rows.Clear();
            LifecycleCalls.StartLogCapture();
        }

        static string Row(string evt, string cls, int frame)
        {
            return evt + " " + cls + " " + frame;
        }

        static int Add(int gameObject, string cls)
        {
            int id = LifecycleCalls.AddScript(gameObject, Ns, cls);
            Assert.AreNotEqual(0, id, LifecycleCalls.LastError());
            return id;
        }

        [Test]
        public void EnabledOnActiveObjectRunsTheWholeOrder()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            int f = LifecycleCalls.FrameCount();
            int b = Add(go, "Logged");
            TestCalls.RunPlayerLoopFrames(2);
            LifecycleCalls.SetEnabled(b, false);
            LifecycleCalls.SetEnabled(b, true);
            LifecycleCalls.DestroyImmediate(go);
            CollectionAssert.AreEqual(new[] {
                Row("Awake", "Logged", f), Row("OnEnable", "Logged", f),
                Row("Start", "Logged", f), Row("Update", "Logged", f), Row("LateUpdate", "Logged", f),
                Row("Update", "Logged", f + 1), Row("LateUpdate", "Logged", f + 1),
                Row("OnDisable", "Logged", f + 2), Row("OnDisableINTERNAL", "Logged", f + 2),
                Row("OnEnable", "Logged", f + 2),
                Row("OnDisable", "Logged", f + 2), Row("OnDisableINTERNAL", "Logged", f + 2),
                Row("OnDestroy", "Logged", f + 2) }, EventLog.Rows);
        }

        [Test]
        public void DisabledGetsAwakeOnlyAndInactiveNothingUntilActivated()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            int b = Add(go, "Logged");
            LifecycleCalls.SetEnabled(b, false);
            EventLog.Rows.Clear();
            int inactive = LifecycleCalls.CreateGameObject("B", false);
            int f = LifecycleCalls.FrameCount();
            Add(inactive, "Logged");
            TestCalls.RunPlayerLoopFrames(1);
            CollectionAssert.IsEmpty(EventLog.Rows);
            LifecycleCalls.SetActive(inactive, true);
            CollectionAssert.AreEqual(new[] { Row("Awake", "Logged", f + 1), Row("OnEnable", "Logged", f + 1) }, EventLog.Rows);
            LifecycleCalls.DestroyImmediate(go);
            LifecycleCalls.DestroyImmediate(inactive);
        }

        [Test]
        public void DisabledBeforeAwakeGetsAwakeOnly()
        {
            int go = LifecycleCalls.CreateGameObject("A", false);
            int b = Add(go, "Logged");
            LifecycleCalls.SetEnabled(b, false);
            int f = LifecycleCalls.FrameCount();
            LifecycleCalls.SetActive(go, true);
            TestCalls.RunPlayerLoopFrames(1);
            CollectionAssert.AreEqual(new[] { Row("Awake", "Logged", f) }, EventLog.Rows);
            LifecycleCalls.DestroyImmediate(go);
        }

        [Test]
        public void ScriptableObjectKindGetsAwakeEnableAndTheDestroyCalls()
        {
            int f = LifecycleCalls.FrameCount();
            int id = LifecycleCalls.CreateScriptableInstance(Ns, "Settings");
            Assert.AreNotEqual(0, id);
            LifecycleCalls.DestroyImmediate(id);
            CollectionAssert.AreEqual(new[] {
                Row("Awake", "Settings", f), Row("OnEnable", "Settings", f), Row("OnDisable", "Settings", f),
                Row("OnDisableINTERNAL", "Settings", f), Row("OnDestroy", "Settings", f) }, EventLog.Rows);
        }

        [Test]
        public void StartOnlyRunsStartOnce()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            int f = LifecycleCalls.FrameCount();
            Add(go, "StartOnly");
            TestCalls.RunPlayerLoopFrames(3);
            CollectionAssert.AreEqual(new[] { Row("Start", "StartOnly", f) }, EventLog.Rows);
            LifecycleCalls.DestroyImmediate(go);
        }

        [Test]
        public void ThrowingAwakeLeavesTheBehaviourDisabled()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            int f = LifecycleCalls.FrameCount();
            int b = Add(go, "ThrowingAwake");
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.AreEqual(new[] { Row("Awake", "ThrowingAwake", f) }, EventLog.Rows);
            Assert.IsFalse(LifecycleCalls.IsEnabled(b));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("awake failed", -1));
            LifecycleCalls.DestroyImmediate(go);
        }

        [Test]
        public void DisablingInsideAwakeStopsBeforeOnEnable()
        {
            int go = LifecycleCalls.CreateGameObject("A", false);
            DisablingAwake.Self = Add(go, "DisablingAwake");
            int f = LifecycleCalls.FrameCount();
            LifecycleCalls.SetActive(go, true);
            TestCalls.RunPlayerLoopFrames(1);
            CollectionAssert.AreEqual(new[] { Row("Awake", "DisablingAwake", f) }, EventLog.Rows);
            LifecycleCalls.DestroyImmediate(go);
        }

        [Test]
        public void DestroyedOrDeactivatedInStartGetsNoUpdate()
        {
            int a = LifecycleCalls.CreateGameObject("A", true);
            int b = LifecycleCalls.CreateGameObject("B", true);
            int f = LifecycleCalls.FrameCount();
            DestroyedInStart.Self = Add(a, "DestroyedInStart");
            DeactivatingStart.Owner = b;
            Add(b, "DeactivatingStart");
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.AreEquivalent(new[] { Row("Start", "DestroyedInStart", f), Row("Start", "DeactivatingStart", f) }, EventLog.Rows);
            LifecycleCalls.DestroyImmediate(a);
            LifecycleCalls.DestroyImmediate(b);
        }

        [Test]
        public void ExecutionOrderPutsTheEarlierUpdateFirst()
        {
            LifecycleCalls.SetExecutionOrder(Ns, "Early", -100);
            LifecycleCalls.SetExecutionOrder(Ns, "Late", 0);
            int go = LifecycleCalls.CreateGameObject("A", true);
            int f = LifecycleCalls.FrameCount();
            Add(go, "Late");
            Add(go, "Early");
            TestCalls.RunPlayerLoopFrames(1);
            CollectionAssert.AreEqual(new[] { Row("Update", "Early", f), Row("Update", "Late", f) }, EventLog.Rows);
            LifecycleCalls.DestroyImmediate(go);
        }

        [Test]
        public void NeverAwokenGetsNoOnDestroy()
        {
            int go = LifecycleCalls.CreateGameObject("A", false);
            Add(go, "DestroyedUnawoken");
            LifecycleCalls.DestroyImmediate(go);
            CollectionAssert.IsEmpty(EventLog.Rows);
        }

        [Test]
        public void ThrowingConstructorIsLoggedAndTheInstanceStays()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            int b = Add(go, "ThrowingConstructor");
            Assert.IsNotNull(LifecycleCalls.Instance(b));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("constructor failed", -1));
            Assert.AreEqual(1, EventLog.Rows.Count);
            LifecycleCalls.DestroyImmediate(go);
        }

        [Test]
        public void ComponentRulesForScripts()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            int before = LifecycleCalls.ComponentCount(go);
            Add(go, "NeedsRequired");
            Assert.AreEqual(before + 2, LifecycleCalls.ComponentCount(go));
            Add(go, "Single");
            Assert.AreEqual(0, LifecycleCalls.AddScript(go, Ns, "Single"));
            StringAssert.Contains("Single", LifecycleCalls.LastError());
            Assert.AreEqual(0, LifecycleCalls.AddScript(go, Ns, "EditorTool"));
            StringAssert.Contains("editor script", LifecycleCalls.LastError());
            Assert.AreEqual(0, LifecycleCalls.AddScript(go, Ns, "AbstractBehaviour"));
            StringAssert.Contains("abstract", LifecycleCalls.LastError());
            LifecycleCalls.DestroyImmediate(go);
        }

        [TestCase("AbstractBehaviour", "The class named 'VorelTests.Lifecycle.AbstractBehaviour' is abstract. The script class can't be abstract!")]
        [TestCase("NoSuchBehaviour", "The referenced script on this Behaviour is missing!")]
        [TestCase("GenericBehaviour`1", "is generic. Generic MonoBehaviours are not supported!")]
        public void UnusableScriptsWarnAndAreNeverCalled(string cls, string warning)
        {
            int id = LifecycleCalls.CreateScriptableInstance(Ns, cls);
            Assert.AreNotEqual(0, id);
            Assert.IsNull(LifecycleCalls.Instance(id));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(warning, 512));
            TestCalls.RunPlayerLoopFrames(1);
            LifecycleCalls.DestroyImmediate(id);
            CollectionAssert.IsEmpty(EventLog.Rows);
        }

        // Each frame of the fake clock grants the given number of fixed steps.
        [TestCase(0)]
        [TestCase(1)]
        [TestCase(3)]
        public void FixedUpdateRunsInEachGrantedStep(int steps)
        {
            LifecycleCalls.UseFakeTime(true, 0.125, steps);
            try
            {
                int go = LifecycleCalls.CreateGameObject("A", true);
                int f = LifecycleCalls.FrameCount();
                Add(go, "FixedLogged");
                TestCalls.RunPlayerLoopFrames(2);
                var expected = new List<string> { Row("Start", "FixedLogged", f) };
                for (int frame = f; frame < f + 2; ++frame)
                {
                    for (int i = 0; i < steps; ++i)
                        expected.Add(Row("FixedUpdate", "FixedLogged", frame));
                    expected.Add(Row("Update", "FixedLogged", frame));
                }
                CollectionAssert.AreEqual(expected, EventLog.Rows);
                LifecycleCalls.DestroyImmediate(go);
            }
            finally
            {
                LifecycleCalls.UseFakeTime(false, 0, 0);
            }
        }

        [Test]
        public void EnabledDuringTheFirstPassStartsLazilyInTheFixedStep()
        {
            LifecycleCalls.UseFakeTime(true, 0.125, 1);
            try
            {
                int go = LifecycleCalls.CreateGameObject("A", true);
                int lazy = Add(go, "LazyStarted");
                LifecycleCalls.SetEnabled(lazy, false);
                EnablesOther.Other = lazy;
                int f = LifecycleCalls.FrameCount();
                Add(go, "EnablesOther");
                TestCalls.RunPlayerLoopFrames(1);
                CollectionAssert.AreEqual(new[] {
                    Row("Start", "EnablesOther", f), Row("Main", "LazyStarted", f), Row("Start", "LazyStarted", f),
                    Row("FixedUpdate", "LazyStarted", f) }, EventLog.Rows);
                LifecycleCalls.DestroyImmediate(go);
            }
            finally
            {
                LifecycleCalls.UseFakeTime(false, 0, 0);
            }
        }

        [Test]
        public void ARequiredEngineComponentIsAddedFirst()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            Assert.AreEqual(0, LifecycleCalls.ComponentCount(go));
            Add(go, "NeedsTransform");
            Assert.AreEqual(2, LifecycleCalls.ComponentCount(go));
            Assert.AreEqual(4, LifecycleCalls.ComponentClassID(go, 0));
            Assert.AreEqual(114, LifecycleCalls.ComponentClassID(go, 1));
            LifecycleCalls.DestroyImmediate(go);
        }

        [Test]
        public void UseGUILayoutIsKeptPerBehaviourAndNeedsALiveOne()
        {
            int go = LifecycleCalls.CreateGameObject("A", true);
            var behaviour = (MonoBehaviour)LifecycleCalls.Instance(Add(go, "Logged"));
            Assert.IsTrue(behaviour.useGUILayout);
            behaviour.useGUILayout = false;
            Assert.IsFalse(behaviour.useGUILayout);
            behaviour.useGUILayout = true;
            Assert.IsTrue(behaviour.useGUILayout);
            LifecycleCalls.DestroyImmediate(go);
            Assert.Throws<NullReferenceException>(() => behaviour.useGUILayout = false);
            Assert.Throws<NullReferenceException>(() => { bool unused = behaviour.useGUILayout; });
        }

        // Text assets as scripts read them: the stored text as a string and its bytes.
        [TestCase(new byte[] { 0x41, 0xC3, 0xA9, 0x7F }, false, "A\u00E9\u007F", 4)]
        [TestCase(new byte[] { 0x41, 0xE9, 0x7F, 0x42 }, false, "AB", 2)]
        [TestCase(new byte[] { 0x41, 0x42 }, true, "AB", 2)]
        [TestCase(new byte[0], false, "", 0)]
        public void TextAssetTextAndBytes(byte[] bytes, bool keepAsIs, string escaped, int byteCount)
        {
            TextAsset asset = LifecycleCalls.CreateTextAsset(bytes, keepAsIs);
            string expected = System.Text.RegularExpressions.Regex.Unescape(escaped);
            Assert.AreEqual(expected, asset.text);
            Assert.AreEqual(expected, asset.ToString());
            byte[] read = asset.bytes;
            Assert.AreEqual(byteCount, read.Length);
            Assert.AreEqual(System.Text.Encoding.UTF8.GetBytes(expected), read);
            if (read.Length > 0)
            {
                read[0] = 0;
                Assert.AreEqual(bytes[0], asset.bytes[0], "each read is a copy");
            }
            LifecycleCalls.DestroyImmediate(asset.GetInstanceID());
            Assert.Throws<NullReferenceException>(() => { string unused = asset.text; });
        }

        [TestCase("Logged")]
        [TestCase("Settings")]
        [TestCase("Camera")]
        public void ScriptClassesAreClass114(string cls)
        {
            Assert.AreEqual(114, LifecycleCalls.ClassIDOf(Ns, cls));
        }
    }
}
