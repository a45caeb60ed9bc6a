using System;
using System.Collections;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

// Behaviours whose coroutines append (event, frame) rows to one static log.
namespace VorelTests.Coroutines
{
    public static class Log
    {
        public static readonly List<string> Rows = new List<string>();

        public static void Add(string evt)
        {
            Rows.Add(evt + " " + LifecycleCalls.FrameCount());
        }
    }

    public class Stepper : MonoBehaviour
    {
        public Coroutine Last;

        void Update() { Log.Add("Update"); }
        void LateUpdate() { Log.Add("LateUpdate"); }

        public IEnumerator Finishes()
        {
            Log.Add("finish");
            yield break;
        }

        public IEnumerator YieldsNull(int steps)
        {
            for (int i = 0; i < steps; ++i)
            {
                Log.Add("null " + i);
                yield return null;
            }
            Log.Add("null end");
        }

        public IEnumerator Waits(object wait, string name)
        {
            Log.Add(name + " before");
            yield return wait;
            Log.Add(name + " after");
        }

        public IEnumerator Named()
        {
            Log.Add("named");
            yield return null;
            Log.Add("named again");
        }

        public IEnumerator Throws()
        {
            Log.Add("throws");
            yield return null;
            throw new InvalidOperationException("coroutine failed");
        }

        public IEnumerator WaitsFor(Coroutine other, string name)
        {
            Log.Add(name + " waits");
            yield return other;
            Log.Add(name + " resumed");
        }
    }

    public class FixedStepper : MonoBehaviour
    {
        void FixedUpdate() { Log.Add("FixedUpdate"); }
        void Update() { Log.Add("Update"); }

        public IEnumerator WaitsForFixedStep()
        {
            yield return new WaitForFixedUpdate();
            Log.Add("fixed after");
        }
    }

    public class EnumeratorStart : MonoBehaviour
    {
        IEnumerator Start()
        {
            Log.Add("start");
            yield return null;
            Log.Add("start again");
        }
    }

    [TestFixture]
    public class CoroutineTests
    {
        const string Ns = "VorelTests.Coroutines";
        int m_GameObject;
        int m_Behaviour;
        Stepper m_Stepper;

        [SetUp]
        public void MakeBehaviour()
        {
            Log.Rows.Clear();
            LifecycleCalls.StartLogCapture();
            m_GameObject = LifecycleCalls.CreateGameObject("C", true);
            m_Behaviour = LifecycleCalls.AddScript(m_GameObject, Ns, "Stepper");
            Assert.AreNotEqual(0, m_Behaviour, LifecycleCalls.LastError());
            m_Stepper = (Stepper)LifecycleCalls.Instance(m_Behaviour);
            TestCalls.RunPlayerLoopFrames(1);
            Log.Rows.Clear();
        }

        [TearDown]
        public void DestroyBehaviour()
        {
            if (LifecycleCalls.Exists(m_GameObject))
                LifecycleCalls.DestroyImmediate(m_GameObject);
        }

        static string Row(string evt, int frame) { return evt + " " + frame; }

        List<string> Resumes(string prefix)
        {
            return Log.Rows.FindAll(r => r.StartsWith(prefix));
        }

        [Test]
        public void FinishingInTheFirstStepAnswersNullAndFreesTheRecord()
        {
            int live = LifecycleCalls.LiveCoroutineRecords();
            Assert.IsNull(m_Stepper.StartCoroutine(m_Stepper.Finishes()));
            Assert.IsNull(m_Stepper.StartCoroutine("Finishes"));
            Assert.AreEqual(live, LifecycleCalls.LiveCoroutineRecords());
            Assert.AreEqual(2, Resumes("finish").Count);
        }

        [Test]
        public void YieldOfNullResumesOncePerFrameAfterUpdateFromTheNextFrame()
        {
            int f = LifecycleCalls.FrameCount();
            Assert.IsNotNull(m_Stepper.StartCoroutine(m_Stepper.YieldsNull(2)));
            TestCalls.RunPlayerLoopFrames(3);
            CollectionAssert.AreEqual(new[] {
                Row("null 0", f),
                Row("Update", f), Row("null 1", f), Row("LateUpdate", f),
                Row("Update", f + 1), Row("null end", f + 1), Row("LateUpdate", f + 1),
                Row("Update", f + 2), Row("LateUpdate", f + 2) }, Log.Rows);
        }

        // The frame offset of the resume after a start between frames; -1 when it had not resumed
        // after three frames.
        [TestCase("zero seconds", 0, 0)]
        [TestCase("long wait", 1, -1)]
        [TestCase("end of frame", 2, 0)]
        [TestCase("other object", 3, 0)]
        public void WaitObjectsResumeInTheirPass(string name, int kind, int offset)
        {
            object[] waits = { new WaitForSeconds(0), new WaitForSeconds(1000), new WaitForEndOfFrame(), "text" };
            int f = LifecycleCalls.FrameCount();
            m_Stepper.StartCoroutine(m_Stepper.Waits(waits[kind], name));
            TestCalls.RunPlayerLoopFrames(3);
            int after = Log.Rows.FindIndex(r => r.StartsWith(name + " after"));
            if (offset < 0)
            {
                Assert.AreEqual(-1, after);
                return;
            }
            Assert.AreEqual(Row(name + " after", f + offset), Log.Rows[after]);
            int late = Log.Rows.IndexOf(Row("LateUpdate", f + offset));
            int update = Log.Rows.IndexOf(Row("Update", f + offset));
            if (kind == 2)
                Assert.Greater(after, late, "the end-of-frame pass runs after LateUpdate");
            else
                Assert.That(after > update && after < late, "resumes between Update and LateUpdate");
        }

        // Under the fake clock's frames of 1/8 s: the first per-frame pass at least the wait later.
        [TestCase(0.5f, 3)]
        [TestCase(0.25f, 1)]
        [TestCase(0.2f, 1)]
        public void WaitForSecondsResumesOnTheGameClock(float seconds, int offset)
        {
            LifecycleCalls.UseFakeTime(true, 0.125, 0);
            try
            {
                int f = LifecycleCalls.FrameCount();
                m_Stepper.StartCoroutine(m_Stepper.Waits(new WaitForSeconds(seconds), "timed"));
                TestCalls.RunPlayerLoopFrames(offset + 2);
                CollectionAssert.AreEqual(new[] { Row("timed before", f), Row("timed after", f + offset) },
                                          Log.Rows.FindAll(r => r.StartsWith("timed")));
            }
            finally
            {
                LifecycleCalls.UseFakeTime(false, 0, 0);
            }
        }

        // One fixed step per frame of the fake clock: the wait ends in the first step's pass, right
        // after that step's FixedUpdate and before the frame's Update.
        [Test]
        public void WaitForFixedUpdateResumesInTheFirstGrantedStep()
        {
            LifecycleCalls.UseFakeTime(true, 0.125, 1);
            try
            {
                int go = LifecycleCalls.CreateGameObject("F", true);
                var stepper = (FixedStepper)LifecycleCalls.Instance(LifecycleCalls.AddScript(go, Ns, "FixedStepper"));
                Log.Rows.Clear();
                int f = LifecycleCalls.FrameCount();
                stepper.StartCoroutine(stepper.WaitsForFixedStep());
                TestCalls.RunPlayerLoopFrames(2);
                LifecycleCalls.DestroyImmediate(go);
                CollectionAssert.AreEqual(new[] { Row("FixedUpdate", f), Row("fixed after", f), Row("FixedUpdate", f + 1) },
                                          Log.Rows.FindAll(r => r.StartsWith("Fixed") || r.StartsWith("fixed")));
                Assert.Less(Log.Rows.IndexOf(Row("fixed after", f)), Log.Rows.IndexOf(Row("Update", f)));
            }
            finally
            {
                LifecycleCalls.UseFakeTime(false, 0, 0);
            }
        }

        [Test]
        public void WaitForFixedUpdateResumesAfterTheNextFixedStep()
        {
            int go = LifecycleCalls.CreateGameObject("F", true);
            var stepper = (FixedStepper)LifecycleCalls.Instance(LifecycleCalls.AddScript(go, Ns, "FixedStepper"));
            stepper.StartCoroutine(stepper.WaitsForFixedStep());
            for (int i = 0; i < 500 && Resumes("fixed after").Count == 0; ++i)
            {
                System.Threading.Thread.Sleep(2);
                TestCalls.RunPlayerLoopFrames(1);
            }
            LifecycleCalls.DestroyImmediate(go);
            int after = Log.Rows.FindIndex(r => r.StartsWith("fixed after"));
            Assert.Greater(after, 0, "resumed in a fixed step");
            string frame = Log.Rows[after].Substring("fixed after".Length);
            Assert.AreEqual("FixedUpdate" + frame, Log.Rows[after - 1], "right after the fixed step's behaviours");
        }

        [Test]
        public void YieldOfAFinishedCoroutineContinuesInTheSameStep()
        {
            Coroutine running = m_Stepper.StartCoroutine(m_Stepper.YieldsNull(1));
            TestCalls.RunPlayerLoopFrames(1);
            Log.Rows.Clear();
            int f = LifecycleCalls.FrameCount();
            m_Stepper.StartCoroutine(m_Stepper.WaitsFor(running, "w"));
            CollectionAssert.AreEqual(new[] { Row("w waits", f), Row("w resumed", f) }, Log.Rows);
        }

        [Test]
        public void AWaiterResumesWhenTheOtherEndsAndASecondWaiterNever()
        {
            int f = LifecycleCalls.FrameCount();
            Coroutine target = m_Stepper.StartCoroutine(m_Stepper.YieldsNull(2));
            m_Stepper.StartCoroutine(m_Stepper.WaitsFor(target, "first"));
            m_Stepper.StartCoroutine(m_Stepper.WaitsFor(target, "second"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!", 4));
            TestCalls.RunPlayerLoopFrames(4);
            CollectionAssert.AreEqual(new[] { Row("first resumed", f + 1) }, Resumes("first resumed"));
            Assert.AreEqual(Row("null end", f + 1), Resumes("null end")[0]);
            CollectionAssert.IsEmpty(Resumes("second resumed"));
        }

        [Test]
        public void AnAsyncOperationResumesItsWaiterWhenCompletedAndASecondOneNextFrame()
        {
            AsyncOperation operation = LifecycleCalls.CreateTestOperation(false);
            int f = LifecycleCalls.FrameCount();
            m_Stepper.StartCoroutine(m_Stepper.Waits(operation, "first"));
            m_Stepper.StartCoroutine(m_Stepper.Waits(operation, "second"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.", 1));
            Assert.AreEqual(2, LifecycleCalls.TestOperationRefCount(operation), "retained while waited for");
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.AreEqual(new[] { Row("second after", f) }, Resumes("second after"));
            CollectionAssert.IsEmpty(Resumes("first after"));
            LifecycleCalls.CompleteTestOperation(operation);
            CollectionAssert.AreEqual(new[] { Row("first after", f + 2) }, Resumes("first after"));
            Assert.AreEqual(1, LifecycleCalls.TestOperationRefCount(operation));
        }

        [Test]
        public void ADoneOperationResumesNextFrameAndStoppingDetachesTheWaiter()
        {
            AsyncOperation done = LifecycleCalls.CreateTestOperation(true);
            int f = LifecycleCalls.FrameCount();
            m_Stepper.StartCoroutine(m_Stepper.Waits(done, "done"));
            AsyncOperation pending = LifecycleCalls.CreateTestOperation(false);
            m_Stepper.StartCoroutine(m_Stepper.Waits(pending, "pending"));
            TestCalls.RunPlayerLoopFrames(1);
            CollectionAssert.AreEqual(new[] { Row("done after", f) }, Resumes("done after"));
            m_Stepper.StopAllCoroutines();
            Assert.AreEqual(1, LifecycleCalls.TestOperationRefCount(pending));
            LifecycleCalls.CompleteTestOperation(pending);
            CollectionAssert.IsEmpty(Resumes("pending after"));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Coroutine continue failure", 1));
        }

        [Test]
        public void StopCoroutineByNameStopsTheWaitingOnesOfThatMethod()
        {
            m_Stepper.StartCoroutine("Named");
            m_Stepper.StartCoroutine("Named");
            m_Stepper.StartCoroutine(m_Stepper.YieldsNull(3));
            m_Stepper.StopCoroutine("Named");
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.IsEmpty(Resumes("named again"));
            Assert.AreEqual(3, Resumes("null").Count);
        }

        [Test]
        public void StopByEnumeratorAndStopAll()
        {
            IEnumerator first = m_Stepper.YieldsNull(5);
            m_Stepper.StartCoroutine(first);
            m_Stepper.StartCoroutine(m_Stepper.Named());
            m_Stepper.StopCoroutine(first);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(1, Resumes("null").Count);
            Assert.AreEqual(1, Resumes("named again").Count);
            m_Stepper.StartCoroutine(m_Stepper.YieldsNull(5));
            m_Stepper.StopAllCoroutines();
            Log.Rows.Clear();
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.IsEmpty(Resumes("null"));
        }

        [Test]
        public void DeactivatingStopsAllAndDisablingDoesNot()
        {
            m_Stepper.StartCoroutine(m_Stepper.YieldsNull(10));
            LifecycleCalls.SetEnabled(m_Behaviour, false);
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(3, Resumes("null").Count, "a disabled behaviour's coroutine goes on");
            LifecycleCalls.SetEnabled(m_Behaviour, true);
            LifecycleCalls.SetActive(m_GameObject, false);
            LifecycleCalls.SetActive(m_GameObject, true);
            Log.Rows.Clear();
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.IsEmpty(Resumes("null"));
        }

        [Test]
        public void StartingOnAnInactiveObjectLogsAndAnswersNull()
        {
            LifecycleCalls.SetActive(m_GameObject, false);
            Assert.IsNull(m_Stepper.StartCoroutine(m_Stepper.YieldsNull(1)));
            Assert.IsNull(m_Stepper.StartCoroutine("Named"));
            Assert.IsNull(m_Stepper.StartCoroutine("NoSuchMethod"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Coroutine couldn't be started because the the game object 'C' is inactive!", 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Coroutine 'Named' couldn't be started because the the game object 'C' is inactive!", 1));
            CollectionAssert.IsEmpty(Log.Rows);
            LifecycleCalls.SetActive(m_GameObject, true);
            Assert.IsNull(m_Stepper.StartCoroutine("NoSuchMethod"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Coroutine 'NoSuchMethod' couldn't be started!", 1));
        }

        // The live record count once earlier tests' dropped handles are collected and their queued
        // releases drained, so that a collection during the test cannot lower it.
        static int SettledLiveRecords()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            TestCalls.RunPlayerLoopFrames(1);
            return LifecycleCalls.LiveCoroutineRecords();
        }

        [Test]
        public void AnExceptionEndsTheCoroutineAndReleasesItsWaiter()
        {
            int live = SettledLiveRecords();
            Coroutine failing = m_Stepper.StartCoroutine(m_Stepper.Throws());
            Coroutine waiter = m_Stepper.StartCoroutine(m_Stepper.WaitsFor(failing, "w"));
            TestCalls.RunPlayerLoopFrames(3);
            Assert.AreNotEqual(0, LifecycleCalls.CapturedLogCount("coroutine failed", -1));
            Assert.AreEqual(1, Resumes("throws").Count);
            CollectionAssert.IsEmpty(Resumes("w resumed"));
            // Both records are cleaned up but stay until their handles are collected.
            Assert.AreEqual(live + 2, LifecycleCalls.LiveCoroutineRecords());
            GC.KeepAlive(failing);
            GC.KeepAlive(waiter);
        }

        [Test]
        public void DestroyingDuringAWaitDropsEveryContinuationAndRecord()
        {
            int live = SettledLiveRecords();
            Coroutine a = m_Stepper.StartCoroutine(m_Stepper.YieldsNull(10));
            Coroutine b = m_Stepper.StartCoroutine(m_Stepper.Waits(new WaitForSeconds(1000), "long"));
            Coroutine c = m_Stepper.StartCoroutine(m_Stepper.WaitsFor(a, "chained"));
            LifecycleCalls.DestroyImmediate(m_Behaviour);
            Log.Rows.Clear();
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.IsEmpty(Log.Rows.FindAll(r => !r.StartsWith("Update") && !r.StartsWith("LateUpdate")));
            // Only the three handles still hold their (cleaned-up) records.
            Assert.AreEqual(live + 3, LifecycleCalls.LiveCoroutineRecords());
            GC.KeepAlive(a);
            GC.KeepAlive(b);
            GC.KeepAlive(c);
        }

        [Test]
        public void DroppedHandlesAreReleasedOnTheMainThread()
        {
            int live = LifecycleCalls.LiveCoroutineRecords();
            StartAndDrop(10000);
            // Finalizers only queue their releases: nothing is freed before the next frame.
            Assert.GreaterOrEqual(LifecycleCalls.LiveCoroutineRecords(), live + 10000, "the handles hold their records");
            TestCalls.RunPlayerLoopFrames(1);
            m_Stepper.StopAllCoroutines();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            TestCalls.RunPlayerLoopFrames(1);
            // Earlier tests' handles go too; the stack scan may keep a few.
            Assert.LessOrEqual(LifecycleCalls.LiveCoroutineRecords(), live + 16);
        }

        void StartAndDrop(int count)
        {
            for (int i = 0; i < count; ++i)
                m_Stepper.StartCoroutine(m_Stepper.Named());
        }

        [Test]
        public void EnumeratorStartAndEnumeratorMessagesStartCoroutines()
        {
            int go = LifecycleCalls.CreateGameObject("S", true);
            int f = LifecycleCalls.FrameCount();
            Assert.AreNotEqual(0, LifecycleCalls.AddScript(go, Ns, "EnumeratorStart"));
            TestCalls.RunPlayerLoopFrames(2);
            CollectionAssert.AreEqual(new[] { Row("start", f), Row("start again", f + 1) }, Resumes("start"));
            LifecycleCalls.DestroyImmediate(go);
        }
    }
}
