using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    public enum EventMood
    {
        Calm = 0,
        Angry = 7
    }

    // Receives animation events by every signature the dispatch knows and two it refuses; each
    // call is written into the shared journal as "<receiver>:<method>:<argument>".
    public class AnimationEventReceiver : MonoBehaviour
    {
        public static readonly List<string> Journal = new List<string>();
        public static IntPtr PointerDuringCall;
        public static int StateDuringCall = -1;
        public static bool DestructionRefusedDuringCall;
        public static AnimationEvent KeptEvent;
        public static GameObject ToDestroy;
        public static int Steps;

        protected virtual string Who { get { return "first"; } }

        private void Note(string method, object argument)
        {
            Journal.Add(Who + ":" + method + ":" + (argument == null ? "null" : argument.ToString()));
        }

        void NoArgument() { Note("NoArgument", ""); }
        void TakesFloat(float value) { Note("TakesFloat", value); }
        void TakesInt(int value) { Note("TakesInt", value); }
        void TakesString(string value) { Note("TakesString", value); }
        void TakesMood(EventMood value) { Note("TakesMood", value); }
        void TakesObject(VorelEngine.Object value) { Note("TakesObject", value == null ? null : value.name); }
        void TakesTexture(Texture2D value) { Note("TakesTexture", value == null ? null : value.name); }
        void TakesTwo(int a, int b) { Note("TakesTwo", a + b); }
        void TakesVector(Vector3 value) { Note("TakesVector", value); }

        void TakesEvent(AnimationEvent value)
        {
            KeptEvent = value;
            PointerDuringCall = value == null ? IntPtr.Zero : AnimationEventDispatchTests.PointerOf(value);
            StateDuringCall = AnimationCalls.FiringState();
            Note("TakesEvent", value == null ? "null" : "event");
        }

        void Throws()
        {
            Note("Throws", "");
            throw new InvalidOperationException("callback failed");
        }

        IEnumerator Stepping()
        {
            Note("Stepping", "");
            Steps = 1;
            yield return null;
            Steps = 2;
        }

        void DestroysObject()
        {
            DestructionRefusedDuringCall = AnimationCalls.ImmediateDestructionDisabled();
            VorelEngine.Object.DestroyImmediate(ToDestroy);
            Note("DestroysObject", ToDestroy == null ? "destroyed" : "alive");
        }
    }

    public class SecondAnimationEventReceiver : AnimationEventReceiver
    {
        protected override string Who { get { return "second"; } }
    }

    // An event delivered to the behaviours of a game object: the argument each one-parameter
    // signature asks for, refused signatures reported against their behaviour, every behaviour in
    // component order, an inactive object skipped, exceptions and coroutines, the refusal of
    // immediate destruction and the lifetime of the script-side event.
    [TestFixture]
    public class AnimationEventDispatchTests
    {
        private const string Refused = "The function must have either 0 or 1 parameters and the parameter can only be: " +
                                       "string, float, int, enum, Object and AnimationEvent.";
        private GameObject m_Object;
        private AnimationEventReceiver m_First;
        private readonly List<VorelEngine.Object> m_Made = new List<VorelEngine.Object>();

        internal static IntPtr PointerOf(AnimationEvent e)
        {
            FieldInfo field = typeof(AnimationEvent).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            return (IntPtr)field.GetValue(e);
        }

        private static int OwnsOf(AnimationEvent e)
        {
            FieldInfo field = typeof(AnimationEvent).GetField("m_OwnsNative", BindingFlags.NonPublic | BindingFlags.Instance);
            return (int)field.GetValue(e);
        }

        [SetUp]
        public void Make()
        {
            AnimationEventReceiver.Journal.Clear();
            AnimationEventReceiver.KeptEvent = null;
            AnimationEventReceiver.StateDuringCall = -1;
            AnimationEventReceiver.Steps = 0;
            LifecycleCalls.StartLogCapture();
            m_Object = new GameObject("Dancer");
            m_First = m_Object.AddComponent<AnimationEventReceiver>();
            m_Object.AddComponent<SecondAnimationEventReceiver>();
        }

        [TearDown]
        public void Destroy()
        {
            foreach (VorelEngine.Object o in m_Made)
                if (o != null)
                    VorelEngine.Object.DestroyImmediate(o);
            m_Made.Clear();
            if (m_Object != null)
                VorelEngine.Object.DestroyImmediate(m_Object);
        }

        private bool Fire(string function, float f = 0, int i = 0, string s = "", VorelEngine.Object reference = null,
                          bool withState = false)
        {
            return AnimationCalls.FireEvent(m_First, function, f, i, s, reference, withState);
        }

        [TestCase("NoArgument", ":")]
        [TestCase("TakesFloat", ":2.5")]
        [TestCase("TakesInt", ":7")]
        [TestCase("TakesString", ":hello")]
        [TestCase("TakesMood", ":Angry")]
        public void EachBehaviourReceivesTheParameterItsSignatureAsks(string function, string argument)
        {
            Assert.IsTrue(Fire(function, 2.5f, 7, "hello"));
            CollectionAssert.AreEqual(new[] { "first:" + function + argument, "second:" + function + argument },
                                      AnimationEventReceiver.Journal);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Failed to call AnimationEvent", -1));
        }

        [Test]
        public void ObjectParametersReceiveTheReferencedObjectOrNull()
        {
            GameObject prop = new GameObject("Prop");
            Texture2D texture = new Texture2D(2, 2);
            texture.name = "Skin";
            m_Made.Add(prop);
            m_Made.Add(texture);

            Fire("TakesObject", reference: prop);
            Fire("TakesTexture", reference: texture);
            // An object of another class than the parameter's is not handed over as that class.
            Fire("TakesTexture", reference: prop);
            Fire("TakesObject");
            int gone = prop.GetInstanceID();
            VorelEngine.Object.DestroyImmediate(prop);
            AnimationCalls.FireEventWithReferenceID(m_First, "TakesObject", gone);
            CollectionAssert.AreEqual(new[] {
                "first:TakesObject:Prop", "second:TakesObject:Prop",
                "first:TakesTexture:Skin", "second:TakesTexture:Skin",
                "first:TakesTexture:null", "second:TakesTexture:null",
                "first:TakesObject:null", "second:TakesObject:null",
                "first:TakesObject:null", "second:TakesObject:null" }, AnimationEventReceiver.Journal);
        }

        [Test]
        public void TheEventObjectPointsAtTheRecordOnlyDuringTheCall()
        {
            Assert.IsTrue(Fire("TakesEvent", withState: true));
            Assert.AreEqual(AnimationCalls.FiredRecord(), AnimationEventReceiver.PointerDuringCall);
            Assert.AreNotEqual(IntPtr.Zero, AnimationEventReceiver.PointerDuringCall);
            Assert.AreEqual(1, AnimationEventReceiver.StateDuringCall);
            Assert.IsNotNull(AnimationEventReceiver.KeptEvent);
            Assert.AreEqual(IntPtr.Zero, PointerOf(AnimationEventReceiver.KeptEvent));
            Assert.AreNotEqual(1, OwnsOf(AnimationEventReceiver.KeptEvent));
            Assert.AreEqual(0, AnimationCalls.FiringState());

            Fire("TakesEvent", withState: false);
            Assert.AreEqual(0, AnimationEventReceiver.StateDuringCall);
        }

        [TestCase("TakesTwo")]
        [TestCase("TakesVector")]
        public void RefusedSignaturesAreReportedPerBehaviour(string function)
        {
            Assert.IsTrue(Fire(function));
            CollectionAssert.IsEmpty(AnimationEventReceiver.Journal);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "Failed to call AnimationEvent " + function + " of class AnimationEventReceiver.\n" + Refused, 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "Failed to call AnimationEvent " + function + " of class SecondAnimationEventReceiver.\n" + Refused, 1));
            Assert.AreEqual(m_First.GetInstanceID(),
                            LifecycleCalls.CapturedLogContext("Failed to call AnimationEvent " + function + " of class AnimationEventReceiver."));
        }

        [Test]
        public void ARefusedSignatureOnOneBehaviourLeavesTheOtherItsEvent()
        {
            GameObject mixed = new GameObject("Mixed");
            m_Made.Add(mixed);
            OnlyTwoParameters refused = mixed.AddComponent<OnlyTwoParameters>();
            AnimationEventReceiver receiver = mixed.AddComponent<AnimationEventReceiver>();
            Assert.IsTrue(AnimationCalls.FireEvent(receiver, "TakesInt", 0, 3, "", null, false));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Failed to call AnimationEvent TakesInt of class OnlyTwoParameters.", 1));
            Assert.AreEqual(refused.GetInstanceID(), LifecycleCalls.CapturedLogContext("Failed to call AnimationEvent TakesInt"));
            CollectionAssert.AreEqual(new[] { "first:TakesInt:3" }, AnimationEventReceiver.Journal);
        }

        [TestCase("")]
        [TestCase("Missing")]
        [TestCase(null)]
        public void NamesWithoutAMethodDeliverNothing(string function)
        {
            string name = function ?? new string('N', 10000);
            Assert.IsTrue(Fire(name));
            CollectionAssert.IsEmpty(AnimationEventReceiver.Journal);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Failed to call AnimationEvent", -1));
        }

        [Test]
        public void AnInactiveGameObjectReceivesNothing()
        {
            m_Object.SetActive(false);
            Assert.IsFalse(Fire("NoArgument"));
            CollectionAssert.IsEmpty(AnimationEventReceiver.Journal);
        }

        [Test]
        public void AThrowingMethodIsReportedAndTheDispatchGoesOn()
        {
            Assert.IsTrue(Fire("Throws"));
            CollectionAssert.AreEqual(new[] { "first:Throws:", "second:Throws:" }, AnimationEventReceiver.Journal);
            Assert.AreEqual(2, LifecycleCalls.CapturedLogCount("callback failed", -1));
        }

        [Test]
        public void AnEnumeratorRunsAsACoroutineFromTheNextFrame()
        {
            Assert.IsTrue(Fire("Stepping"));
            CollectionAssert.AreEqual(new[] { "first:Stepping:", "second:Stepping:" }, AnimationEventReceiver.Journal);
            Assert.AreEqual(1, AnimationEventReceiver.Steps);
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(2, AnimationEventReceiver.Steps);
        }

        [Test]
        public void ImmediateDestructionIsRefusedDuringTheCallAndRestoredAfter()
        {
            GameObject victim = new GameObject("Victim");
            m_Made.Add(victim);
            AnimationEventReceiver.ToDestroy = victim;
            bool before = AnimationCalls.ImmediateDestructionDisabled();
            Fire("DestroysObject");
            Assert.IsTrue(AnimationEventReceiver.DestructionRefusedDuringCall);
            Assert.AreEqual(before, AnimationCalls.ImmediateDestructionDisabled());
            CollectionAssert.AreEqual(new[] { "first:DestroysObject:alive", "second:DestroysObject:alive" },
                                      AnimationEventReceiver.Journal);
            Assert.IsTrue(victim != null);
        }
    }

    // Declares the event's method with two parameters.
    public class OnlyTwoParameters : MonoBehaviour
    {
        void TakesInt(int a, int b) { AnimationEventReceiver.Journal.Add("bad"); }
    }
}
