using System;
using System.Collections;
using System.Collections.Generic;
using NUnit.Framework;

namespace VorelTests
{
    using VorelEngine;

    // Receives the event the legacy clips fire and reads it during the call: every field, the
    // firing state, and what each setter raises.
    public class LegacyEventProbe : MonoBehaviour
    {
        public static AnimationEvent Received;
        public static AnimationState FiringState;
        public static readonly List<string> Read = new List<string>();
        public static readonly List<string> SetterErrors = new List<string>();

        void OnLegacyEvent(AnimationEvent evt)
        {
            Received = evt;
            FiringState = evt.animationState;
            Read.Add(evt.functionName + "|" + evt.stringParameter + "|" + evt.data + "|" + evt.floatParameter + "|" + evt.intParameter + "|" +
                     (evt.objectReferenceParameter == null ? "null" : evt.objectReferenceParameter.name) + "|" + evt.time + "|" +
                     (int)evt.messageOptions);
            var setters = new Action[]
            {
                () => evt.data = "x", () => evt.stringParameter = "x", () => evt.floatParameter = 1, () => evt.intParameter = 1,
                () => evt.objectReferenceParameter = null, () => evt.functionName = "x", () => evt.time = 1,
                () => evt.messageOptions = SendMessageOptions.DontRequireReceiver
            };
            foreach (Action set in setters)
            {
                try
                {
                    set();
                    SetterErrors.Add("none");
                }
                catch (VorelException e)
                {
                    SetterErrors.Add(e.Message);
                }
            }
        }
    }

    // A script class no game object ever uses: it has no script asset.
    public class UnlistedAnimatedBehaviour : MonoBehaviour
    {
        public float speed;
    }

    // The legacy animation script API over a cube with an Animation and two clips built from
    // scripts: "Walk" (localPosition.x 0 to 1 over 1 s) and "Run" (localPosition.x 0 to 4 over 2 s).
    [TestFixture]
    public class LegacyAnimationScriptTests
    {
        private const string OutOfScope = "Animation Event is out of scope";

        private GameObject m_Cube;
        private Animation m_Animation;
        private AnimationClip m_Walk;
        private AnimationClip m_Run;
        private readonly List<Object> m_Made = new List<Object>();

        private static AnimationClip Clip(float length, float distance)
        {
            var clip = new AnimationClip();
            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, length, distance));
            return clip;
        }

        [SetUp]
        public void MakeScene()
        {
            m_Cube = new GameObject("Legacy");
            m_Animation = m_Cube.AddComponent<Animation>();
            m_Walk = Clip(1, 1);
            m_Run = Clip(2, 4);
            // A clip added under its own name is used itself, not copied.
            m_Walk.name = "Walk";
            m_Run.name = "Run";
            m_Made.AddRange(new Object[] { m_Cube, m_Walk, m_Run });
            m_Animation.AddClip(m_Walk, "Walk");
            m_Animation.AddClip(m_Run, "Run");
            LegacyEventProbe.Received = null;
            LegacyEventProbe.FiringState = null;
            LegacyEventProbe.Read.Clear();
            LegacyEventProbe.SetterErrors.Clear();
        }

        [TearDown]
        public void DestroyScene()
        {
            TestCalls.SetFrameStep(0);
            foreach (Object o in m_Made)
                if (o != null)
                    Object.DestroyImmediate(o);
            m_Made.Clear();
        }

        private static void AreNear(float expected, float actual, string what) { Assert.AreEqual(expected, actual, 1e-4f, what); }

        // ---- the managed overloads ----

        [Test]
        public void FadesAndBlendsFillTheirDefaults()
        {
            var cases = new object[][]
            {
                // call, state, fade target, fade speed (weight per second from weight 0)
                new object[] { (Action<Animation>)(a => a.CrossFade("Walk")), 1f, 1f / 0.3f },
                new object[] { (Action<Animation>)(a => a.CrossFade("Walk", 0.5f)), 1f, 2f },
                new object[] { (Action<Animation>)(a => a.Blend("Walk")), 1f, 1f / 0.3f },
                new object[] { (Action<Animation>)(a => a.Blend("Walk", 0.5f)), 0.5f, 0.5f / 0.3f },
            };
            for (int i = 0; i < cases.Length; i++)
            {
                m_Animation.Stop();
                AnimationState walk = m_Animation["Walk"];
                walk.weight = 0;
                ((Action<Animation>)cases[i][0])(m_Animation);
                Assert.IsTrue(AnimationCalls.IsFading(walk), "case " + i);
                AreNear((float)cases[i][1], AnimationCalls.FadeTarget(walk), "target, case " + i);
                AreNear((float)cases[i][2], AnimationCalls.FadeSpeed(walk), "speed, case " + i);
            }
        }

        [Test]
        public void PlayModesDefaultToTheTargetsLayerAndPassLegacyValuesUnchanged()
        {
            var cases = new object[][]
            {
                // call, whether "Run" (layer 1, playing) still plays after it
                new object[] { "Play(name)", (Func<Animation, bool>)(a => a.Play("Walk")), true },
                new object[] { "Play(name, StopAll)", (Func<Animation, bool>)(a => a.Play("Walk", PlayMode.StopAll)), false },
                new object[] { "Play(name, legacy StopAll)", (Func<Animation, bool>)(a => a.Play("Walk", LegacyPlayMode.StopAll)), false },
                new object[] { "Play(name, legacy StopSameLayer)", (Func<Animation, bool>)(a => a.Play("Walk", LegacyPlayMode.StopSameLayer)), true },
                new object[] { "Play()", (Func<Animation, bool>)(a => a.Play()), true },
                new object[] { "Play(legacy StopAll)", (Func<Animation, bool>)(a => a.Play(LegacyPlayMode.StopAll)), false },
                new object[] { "Play(missing)", (Func<Animation, bool>)(a => a.Play("Missing")), true },
            };
            m_Animation.clip = m_Walk;
            foreach (object[] c in cases)
            {
                m_Animation.Stop();
                m_Animation["Run"].layer = 1;
                m_Animation.Play("Run");
                Assert.IsTrue((bool)((Func<Animation, bool>)c[1])(m_Animation), (string)c[0] + " answers true");
                Assert.AreEqual((bool)c[2], m_Animation.IsPlaying("Run"), (string)c[0]);
            }
        }

        [Test]
        public void QueuedPlaysAnswerTheirCloneOrNull()
        {
            m_Animation.Play("Run");
            AnimationState clone = m_Animation.CrossFadeQueued("Walk");
            Assert.IsNotNull(clone);
            Assert.AreNotEqual(m_Animation["Walk"], clone, "a clone, not the state itself");
            Assert.AreEqual(m_Walk, clone.clip);
            Assert.AreEqual(1, AnimationCalls.QueueLength(m_Animation));
            Assert.AreEqual(0, AnimationCalls.FirstQueueMode(m_Animation), "queue mode 0 by default");
            Assert.IsTrue(m_Animation.PlayQueued("Walk") != null);
            Assert.AreEqual(2, AnimationCalls.QueueLength(m_Animation));
            Assert.IsNotNull(m_Animation.PlayQueued("Walk", QueueMode.PlayNow));
            Assert.IsNull(m_Animation.CrossFadeQueued("Missing"));
            Assert.IsNull(m_Animation.PlayQueued("Missing"));
        }

        [Test]
        public void ClipsAreAddedWholeOrByFrameRangeAndRemovedByName()
        {
            m_Run.frameRate = 10;
            m_Animation.AddClip(m_Run, "Copy");
            m_Animation.AddClip(m_Run, "Part", 0, 5);
            AreNear(2, m_Animation["Copy"].length, "the whole clip");
            AreNear(0.5f, m_Animation["Part"].length, "frames 0 to 5 at 10 per second");
            Assert.AreEqual(4, m_Animation.GetClipCount());
            m_Animation.RemoveClip("Copy");
            Assert.AreEqual(3, m_Animation.GetClipCount());
            Assert.IsNull(m_Animation["Copy"]);
            Assert.AreEqual(m_Walk, m_Animation.GetClip("Walk"));
            Assert.IsNull(m_Animation.GetClip("Missing"));
            Assert.Throws<NullReferenceException>(() => m_Animation.AddClip(null, "None"));
        }

        [Test]
        public void TheEnumeratorReadsTheCountOnEveryStep()
        {
            var bare = new GameObject("Bare");
            m_Made.Add(bare);
            Animation empty = bare.AddComponent<Animation>();
            IEnumerator e = empty.GetEnumerator();
            Assert.IsFalse(e.MoveNext(), "no clips");
            e.Reset();
            empty.AddClip(m_Walk, "Walk");
            Assert.IsTrue(e.MoveNext(), "after Reset, from index 0, seeing the clip added");
            Assert.AreEqual("Walk", ((AnimationState)e.Current).name);
            empty.AddClip(m_Run, "Run");
            Assert.IsTrue(e.MoveNext(), "a clip added while enumerating is seen");
            Assert.AreEqual("Run", ((AnimationState)e.Current).name);
            Assert.IsFalse(e.MoveNext());

            var names = new List<string>();
            foreach (AnimationState state in m_Animation)
                names.Add(state.name);
            CollectionAssert.AreEquivalent(new[] { "Run", "Walk" }, names);
        }

        // ---- receivers and bounds ----

        [Test]
        public void DeadReceiversRaiseBeforeAnythingHappens()
        {
            AnimationState walk = m_Animation["Walk"];
            var clip = new AnimationClip();
            Object.DestroyImmediate(clip);
            var gone = new GameObject("Gone").AddComponent<Animation>();
            Object.DestroyImmediate(gone.gameObject);
            var empty = new TestDelegate[]
            {
                () => gone.Play(), () => gone.Stop(), () => { bool b = gone.isPlaying; }, () => gone.AddClip(m_Walk, "W"),
                () => { float f = clip.length; }, () => clip.SetCurve("", typeof(Transform), "localPosition.x", null),
                () => m_Animation.AddClip(clip, "Dead"), () => m_Cube.SampleAnimation(clip, 0),
            };
            foreach (TestDelegate call in empty)
                Assert.AreEqual("", Assert.Throws<NullReferenceException>(call).Message);
            Assert.AreEqual(2, m_Animation.GetClipCount(), "nothing was added");

            m_Animation.RemoveClip("Walk");
            var removed = new TestDelegate[] { () => { float t = walk.time; }, () => walk.speed = 2, () => { string n = walk.name; } };
            foreach (TestDelegate call in removed)
                Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(call).Message);
            Assert.IsFalse(walk, "a destroyed state counts as false");
        }

        [Test]
        public void StateIndicesOutsideTheListRaise()
        {
            foreach (int index in new[] { -1, m_Animation.GetStateCount(), int.MaxValue })
                Assert.AreEqual("Animation State out of bounds!", Assert.Throws<VorelException>(() => m_Animation.GetStateAtIndex(index)).Message);
            Assert.AreEqual(m_Animation[m_Animation.GetStateAtIndex(1).name], m_Animation.GetStateAtIndex(1));
            Assert.AreSame(m_Animation["Walk"], m_Animation["Walk"], "a state keeps its script object");
        }

        [Test]
        public void ComponentSettingsReadBackThroughTheComponent()
        {
            m_Animation.animateOnlyIfVisible = true;
            Assert.AreEqual(AnimationCullingType.BasedOnRenderers, m_Animation.cullingType);
            m_Animation.animateOnlyIfVisible = false;
            Assert.AreEqual(AnimationCullingType.AlwaysAnimate, m_Animation.cullingType);
            m_Animation.cullingType = (AnimationCullingType)3;
            Assert.AreEqual(AnimationCullingType.BasedOnRenderers, m_Animation.cullingType);
            Assert.IsTrue(m_Animation.animateOnlyIfVisible);
            m_Animation.cullingType = AnimationCullingType.AlwaysAnimate;

            m_Animation.Play("Walk");
            Assert.AreEqual(1, AnimationCalls.UpdateList(m_Animation));
            m_Animation.animatePhysics = true;
            Assert.AreEqual(2, AnimationCalls.UpdateList(m_Animation));
            Assert.IsTrue(m_Animation.animatePhysics);
            m_Animation.animatePhysics = false;
            Assert.AreEqual(1, AnimationCalls.UpdateList(m_Animation));

            m_Animation.localBounds = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 4, 4));
            Assert.AreEqual(new Bounds(Vector3.zero, Vector3.zero), m_Animation.localBounds, "always the empty box");

            m_Animation.playAutomatically = false;
            Assert.IsFalse(m_Animation.playAutomatically);
            m_Animation.wrapMode = WrapMode.Loop;
            Assert.AreEqual(WrapMode.Loop, m_Animation.wrapMode);
            m_Animation.clip = m_Run;
            Assert.AreEqual(m_Run, m_Animation.clip);
            Assert.AreEqual(m_Animation, m_Cube.animation, "typed");
            Assert.AreEqual(m_Animation, m_Cube.transform.animation, "typed");
        }

        [Test]
        public void IsPlayingFollowsTheStatesAndTheirClones()
        {
            Assert.IsFalse(m_Animation.isPlaying);
            m_Animation.Play("Run");
            Assert.IsTrue(m_Animation.isPlaying);
            Assert.IsFalse(m_Animation.IsPlaying("Walk"));
            m_Animation.PlayQueued("Walk", QueueMode.PlayNow);
            Assert.IsTrue(m_Animation.IsPlaying("Walk"), "the playing clone counts for its state's name");
            m_Animation.Stop();
            Assert.IsFalse(m_Animation.isPlaying);
            m_Animation.Play("Walk");
            m_Animation.Stop("Walk");
            Assert.IsFalse(m_Animation.IsPlaying("Walk"));
        }

        // ---- states ----

        [Test]
        public void StatePropertiesReadAndWrite()
        {
            AnimationState run = m_Animation["Run"];
            run.time = 1;
            AreNear(1, run.time, "time");
            AreNear(0.5f, run.normalizedTime, "time over length");
            run.normalizedTime = 0.25f;
            AreNear(0.5f, run.time, "normalized time times length");
            run.speed = 3;
            AreNear(3, run.speed, "speed");
            AreNear(1.5f, run.normalizedSpeed, "speed over length");
            run.normalizedSpeed = 1;
            AreNear(2, run.speed, "the whole length in one second");
            run.weight = 0.25f;
            AreNear(0.25f, run.weight, "weight");
            run.layer = 3;
            Assert.AreEqual(3, run.layer);
            run.wrapMode = WrapMode.PingPong;
            Assert.AreEqual(WrapMode.PingPong, run.wrapMode);
            run.blendMode = AnimationBlendMode.Additive;
            Assert.AreEqual(AnimationBlendMode.Additive, run.blendMode);
            run.enabled = true;
            Assert.IsTrue(run.enabled);
            run.name = "Sprint";
            Assert.AreEqual("Sprint", run.name);
            Assert.AreEqual(m_Run, run.clip);
            AreNear(2, run.length, "length");
            Assert.Throws<NullReferenceException>(() => run.AddMixingTransform(null));
            Assert.Throws<NullReferenceException>(() => run.RemoveMixingTransform(null));
        }

        [Test]
        public void TheNormalizedSpeedPlaysTheWholeLengthInOneSecond()
        {
            AnimationState run = m_Animation["Run"];
            m_Animation.Play("Run");
            run.normalizedSpeed = 1;
            TestCalls.SetFrameStep(0.25);
            TestCalls.RunPlayerLoopFrames(2);
            AreNear(0.5f, run.normalizedTime, "half the length after half a second");
            Assert.AreEqual(2f, m_Cube.transform.localPosition.x, 0.01f);
        }

        [Test]
        public void ATimeThatIsNotFiniteEndsTheUpdate()
        {
            m_Animation.Play("Walk");
            TestCalls.SetFrameStep(0.1);
            foreach (float bad in new[] { float.NaN, float.PositiveInfinity, float.NegativeInfinity })
            {
                m_Animation["Walk"].time = bad;
                Assert.AreEqual(1, TestCalls.RunPlayerLoopFrames(1), bad.ToString());
            }
        }

        // ---- clips ----

        [Test]
        public void ANewClipIsEmptyAndLegacy()
        {
            var clip = new AnimationClip();
            m_Made.Add(clip);
            Assert.AreEqual(new[] { 1f, 0f, 1f }, new[] { clip.length, clip.startTime, clip.stopTime });
            m_Animation.AddClip(clip, "Fresh");
            Assert.IsNotNull(m_Animation["Fresh"], "passes the legacy check");

            clip.frameRate = 24;
            clip.wrapMode = WrapMode.Loop;
            Assert.AreEqual(24f, clip.frameRate);
            Assert.AreEqual(WrapMode.Loop, clip.wrapMode);
            AreNear(1, clip.length, "frame rate and wrap mode are stored only");
            var bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
            clip.localBounds = bounds;
            Assert.AreEqual(bounds.center, clip.localBounds.center);
            Assert.AreEqual(bounds.extents, clip.localBounds.extents);
        }

        [Test]
        public void SetCurveChecksItsTypeAndBindsByPath()
        {
            var clip = new AnimationClip();
            m_Made.Add(clip);
            Assert.AreEqual("(null)", Assert.Throws<NullReferenceException>(() => clip.SetCurve("", null, "x", null)).Message);

            LifecycleCalls.StartLogCapture();
            clip.SetCurve("", typeof(UnlistedAnimatedBehaviour), "speed", AnimationCurve.Linear(0, 0, 3, 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("The script class couldn't be found", -1));
            AreNear(1, clip.length, "nothing changed");

            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 3, 6));
            AreNear(3, clip.length, "the position curve");
            m_Cube.SampleAnimation(clip, 1.5f);
            AreNear(3, m_Cube.transform.localPosition.x, "an empty path binds the root");
            clip.SetCurve("", typeof(Transform), "localPosition", null);
            AreNear(1, clip.length, "a null curve removes the position curve");

            var child = new GameObject("Child");
            m_Made.Add(child);
            child.transform.parent = m_Cube.transform;
            clip.SetCurve("Child", typeof(Transform), "localPosition.y", AnimationCurve.Linear(0, 0, 1, 2));
            m_Cube.SampleAnimation(clip, 0.5f);
            AreNear(1, child.transform.localPosition.y, "the pose at 0.5 below the root");

            clip.ClearCurves();
            AreNear(1, clip.length, "cleared");
            clip.EnsureQuaternionContinuity();
        }

        [Test]
        public void HostileNamesDoNotCrashTheByNameCalls()
        {
            string longName = new string('w', 10000);
            string withZero = "Wa\0lk";
            foreach (string name in new[] { longName, withZero, "" })
            {
                Assert.IsTrue(m_Animation.Play(name));
                m_Animation.CrossFade(name);
                m_Animation.Blend(name);
                Assert.IsNull(m_Animation.PlayQueued(name));
                Assert.IsFalse(m_Animation.IsPlaying(name));
                m_Animation.Stop(name);
                m_Animation.Rewind(name);
                m_Animation.RemoveClip(name);
                Assert.IsNull(m_Animation[name]);
            }
            m_Animation.AddClip(m_Walk, longName);
            Assert.AreEqual(longName, m_Animation[longName].name);
            Assert.AreEqual(3, m_Animation.GetClipCount());
        }

        // ---- events ----

        [Test]
        public void ANewEventIsEmptyAndEverySetterWorks()
        {
            var evt = new AnimationEvent();
            Assert.AreEqual(new object[] { "", "", "", 0f, 0, null, 0f, SendMessageOptions.RequireReceiver, null },
                            new object[] { evt.data, evt.stringParameter, evt.functionName, evt.floatParameter, evt.intParameter,
                                           evt.objectReferenceParameter, evt.time, evt.messageOptions, evt.animationState });
            evt.stringParameter = "both";
            Assert.AreEqual("both", evt.data, "one field");
            evt.data = "again";
            Assert.AreEqual("again", evt.stringParameter);
            evt.functionName = "F";
            evt.floatParameter = 1.5f;
            evt.intParameter = -3;
            evt.objectReferenceParameter = m_Walk;
            evt.time = 0.25f;
            evt.messageOptions = SendMessageOptions.DontRequireReceiver;
            Assert.AreEqual(new object[] { "F", 1.5f, -3, m_Walk, 0.25f, SendMessageOptions.DontRequireReceiver },
                            new object[] { evt.functionName, evt.floatParameter, evt.intParameter, evt.objectReferenceParameter, evt.time,
                                           evt.messageOptions });
            evt.objectReferenceParameter = null;
            Assert.IsNull(evt.objectReferenceParameter);
        }

        [Test]
        public void AnEventWithoutARecordIsOutOfScope()
        {
            AnimationEvent zeroed = AnimationCalls.EventWithoutConstructor();
            var members = new TestDelegate[]
            {
                () => { string s = zeroed.data; }, () => zeroed.data = "x", () => { string s = zeroed.stringParameter; },
                () => zeroed.stringParameter = "x", () => { float f = zeroed.floatParameter; }, () => zeroed.floatParameter = 1,
                () => { int i = zeroed.intParameter; }, () => zeroed.intParameter = 1, () => { Object o = zeroed.objectReferenceParameter; },
                () => zeroed.objectReferenceParameter = null, () => { string s = zeroed.functionName; }, () => zeroed.functionName = "x",
                () => { float f = zeroed.time; }, () => zeroed.time = 1, () => { SendMessageOptions m = zeroed.messageOptions; },
                () => zeroed.messageOptions = 0, () => { AnimationState s = zeroed.animationState; }, () => m_Walk.AddEvent(zeroed),
            };
            for (int i = 0; i < members.Length; i++)
                Assert.AreEqual(OutOfScope, Assert.Throws<NullReferenceException>(members[i]).Message, "member " + i);
            Assert.AreEqual("(null)", Assert.Throws<NullReferenceException>(() => m_Walk.AddEvent(null)).Message);
        }

        private static void DropEvents(int count)
        {
            for (int i = 0; i < count; i++)
                new AnimationEvent().functionName = "dropped";
        }

        [Test]
        public void DroppedEventsAreReleasedOnceEachOnTheMainThread()
        {
            const int count = 10000;
            // Events other tests dropped go first.
            GC.Collect();
            GC.WaitForPendingFinalizers();
            AnimationCalls.DrainReleases();
            int before = AnimationCalls.ReleasedEventCount();
            int offMain = AnimationCalls.EventReleasesOffMainThread();
            DropEvents(count);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.AreEqual(before, AnimationCalls.ReleasedEventCount(), "finalizers only hand the records over");
            AnimationCalls.DrainReleases();
            // A few may still be reachable from the stack for one more collection.
            for (int round = 0; round < 5 && AnimationCalls.ReleasedEventCount() - before < count; round++)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
                AnimationCalls.DrainReleases();
            }
            Assert.AreEqual(count, AnimationCalls.ReleasedEventCount() - before, "once each");
            Assert.AreEqual(offMain, AnimationCalls.EventReleasesOffMainThread(), "all on the main thread");
        }

        [Test]
        public void ACallbackReadsTheFiringEventAndCannotChangeIt()
        {
            m_Cube.AddComponent<LegacyEventProbe>();
            var evt = new AnimationEvent();
            evt.functionName = "OnLegacyEvent";
            evt.time = 0.5f;
            evt.floatParameter = 2.5f;
            evt.intParameter = 7;
            evt.stringParameter = "half";
            evt.objectReferenceParameter = m_Run;
            m_Walk.AddEvent(evt);
            m_Animation.Play("Walk");
            TestCalls.SetFrameStep(0.1);
            for (int frame = 0; frame < 20 && m_Animation["Walk"].time < 0.7f; frame++)
                TestCalls.RunPlayerLoopFrames(1);

            Assert.GreaterOrEqual(m_Animation["Walk"].time, 0.7f, "played past the event");
            Assert.IsNotNull(LegacyEventProbe.Received, "the event reached the behaviour");
            CollectionAssert.AreEqual(new[] { "OnLegacyEvent|half|half|2.5|7|" + m_Run.name + "|0.5|0" }, LegacyEventProbe.Read);
            Assert.AreEqual(m_Animation["Walk"], LegacyEventProbe.FiringState, "the firing state");
            Assert.AreEqual(8, LegacyEventProbe.SetterErrors.Count);
            foreach (string error in LegacyEventProbe.SetterErrors)
                Assert.AreEqual("AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data", error);
            AnimationEvent kept = LegacyEventProbe.Received;
            Assert.AreEqual(OutOfScope, Assert.Throws<NullReferenceException>(() => { float f = kept.floatParameter; }).Message);
            Assert.AreEqual(2.5f, evt.floatParameter, "the script's own event is untouched");
        }
    }
}
