using System;
using System.Collections;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // GUI passes run by the native dispatch over a probe behaviour whose OnGUI runs the test's code.
    public abstract class GUIProbeFixture
    {
        protected GameObject m_Probe;

        [SetUp]
        public void MakeProbe()
        {
            GUIProbe.Draw = null;
            m_Probe = new GameObject("GUI probe");
            m_Probe.AddComponent<GUIProbe>();
            // Events earlier tests left queued go with this frame.
            TestCalls.RunPlayerLoopFrames(1);
        }

        [TearDown]
        public void DropProbe()
        {
            GUIProbe.Draw = null;
            if (m_Probe)
                VorelEngine.Object.DestroyImmediate(m_Probe);
            // Nothing of the tests' presses stays hot.
            GUIUtility.hotControl = 0;
        }

        // Runs one frame with the events queued first: (type, x, y) triples.
        protected static void Frame(params float[] events)
        {
            for (int i = 0; i + 2 < events.Length; i += 3)
                GUICalls.QueueEventOfType((int)events[i], events[i + 1], events[i + 2]);
            TestCalls.RunPlayerLoopFrames(1);
        }
    }

    public class A { }
    public class B { }
    public class DerivedA : A { }

    [TestFixture]
    public class GUIPassTests : GUIProbeFixture
    {
        const int kHint = 4711, kOtherHint = 815, kRemovedHint = 99;

        // The IDs of one frame by event type ("8" layout, "7" repaint), in request order.
        static Dictionary<int, int[]> IDsOfAFrame(params int[] hints)
        {
            var ids = new Dictionary<int, int[]>();
            GUIProbe.Draw = () =>
            {
                int[] taken = new int[hints.Length];
                for (int i = 0; i < hints.Length; ++i)
                    taken[i] = GUIUtility.GetControlID(hints[i], FocusType.Passive);
                ids[(int)Event.current.type] = taken;
            };
            TestCalls.RunPlayerLoopFrames(1);
            GUIProbe.Draw = null;
            return ids;
        }

        [Test]
        public void IDsFollowTheHintAndTheOrderOfTheRequests()
        {
            var first = IDsOfAFrame(kRemovedHint, kHint, kHint);
            CollectionAssert.AreEqual(first[8], first[7], "layout and repaint agree");
            int a = first[8][1], b = first[8][2];
            // Removing the control before them keeps their IDs.
            var removed = IDsOfAFrame(kHint, kHint);
            CollectionAssert.AreEqual(new[] {a, b}, removed[8]);
            CollectionAssert.AreEqual(new[] {a, b}, removed[7]);
            // A control of another hint before them: fresh IDs for both, which then stay.
            var added = IDsOfAFrame(kOtherHint, kHint, kHint);
            Assert.AreNotEqual(a, added[8][1]);
            Assert.AreNotEqual(b, added[8][2]);
            CollectionAssert.AreEqual(added[8], added[7]);
            var again = IDsOfAFrame(kOtherHint, kHint, kHint);
            CollectionAssert.AreEqual(added[8], again[8]);
            CollectionAssert.AreEqual(added[8], again[7]);
        }

        [Test]
        public void ControlsOfOneHintSwapIDsWhenTheirOrderSwaps()
        {
            var ids = new Dictionary<string, int>();
            bool swapped = false;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.Repaint)
                    return;
                foreach (string name in swapped ? new[] {"Q", "P"} : new[] {"P", "Q"})
                    ids[name] = GUIUtility.GetControlID(kHint, FocusType.Native);
            };
            TestCalls.RunPlayerLoopFrames(2);
            int p = ids["P"], q = ids["Q"];
            swapped = true;
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(p, ids["Q"]);
            Assert.AreEqual(q, ids["P"]);
        }

        [Test]
        public void EveryRequestAnswersMinusOneWhileTheEventIsUsed()
        {
            var answers = new List<int>();
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.MouseDown)
                    return;
                Event.current.Use();
                answers.Add(GUIUtility.GetControlID(kHint, FocusType.Passive));
                answers.Add(GUIUtility.GetControlID(FocusType.Keyboard));
                answers.Add(GUIUtility.GetControlID(new GUIContent("x"), FocusType.Native, new Rect(0, 0, 5, 5)));
            };
            Frame(0, 5, 5);
            CollectionAssert.AreEqual(new[] {-1, -1, -1}, answers);
        }

        [Test]
        public void OutsideAPassEveryRequestIsFresh()
        {
            int first = GUIUtility.GetControlID(kHint, FocusType.Passive);
            int second = GUIUtility.GetControlID(kHint, FocusType.Passive);
            Assert.AreNotEqual(first, second);
            Assert.AreNotEqual(second, GUIUtility.GetControlID(kHint, FocusType.Passive));
        }

        [TestCase(0)]  // the exit exception itself
        [TestCase(1)]  // as the inner exception
        [TestCase(2)]  // two levels deep: logged
        public void ExitGUIEndsThePassAndIsLoggedOnlyTwoLevelsDeep(int depth)
        {
            int afterExit = 0;
            GUIProbe.Draw = () =>
            {
                try
                {
                    GUIUtility.ExitGUI();
                }
                catch (GUIPassExitException exit)
                {
                    if (depth == 0)
                        throw;
                    Exception wrapped = new InvalidOperationException("wrapped", exit);
                    if (depth == 2)
                        wrapped = new InvalidOperationException("outer", wrapped);
                    throw wrapped;
                }
                ++afterExit;
            };
            using (GUILogCapture log = new GUILogCapture())
            {
                TestCalls.RunPlayerLoopFrames(2);
                Assert.AreEqual(depth == 2 ? 4 : 0, log.Count(LogType.Exception), "two passes a frame");
                Assert.AreEqual(0, log.Count(LogType.Error));
            }
            Assert.AreEqual(0, afterExit);
            Assert.AreEqual(0, GUIUtility.Internal_GetGUIDepth());
        }

        [Test]
        public void TheDepthIsBackToZeroAfterPassesThatThrow()
        {
            int depthInside = 0;
            GUIProbe.Draw = () =>
            {
                depthInside = GUIUtility.Internal_GetGUIDepth();
                throw new ArgumentException("probe");
            };
            using (GUILogCapture log = new GUILogCapture())
                TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(1, depthInside);
            Assert.AreEqual(0, GUIUtility.Internal_GetGUIDepth());
        }

        [Test]
        public void StateObjectsAreReplacedByAnotherTypeAndQueriedByDerivation()
        {
            int id = GUIUtility.GetPermanentControlID();
            object a = GUIUtility.GetStateObject(typeof(A), id);
            Assert.AreSame(a, GUIUtility.GetStateObject(typeof(A), id));
            Assert.AreSame(a, GUIUtility.QueryStateObject(typeof(A), id));
            object b = GUIUtility.GetStateObject(typeof(B), id);
            Assert.IsInstanceOf<B>(b);
            Assert.IsNull(GUIUtility.QueryStateObject(typeof(A), id));
            Assert.AreSame(b, GUIUtility.QueryStateObject(typeof(B), id));
            int derived = GUIUtility.GetPermanentControlID();
            object d = GUIUtility.GetStateObject(typeof(DerivedA), derived);
            Assert.AreSame(d, GUIUtility.QueryStateObject(typeof(A), derived));
            Assert.AreNotSame(d, GUIUtility.GetStateObject(typeof(A), derived), "the get form matches the exact class");
            Assert.Throws<KeyNotFoundException>(() => GUIUtility.QueryStateObject(typeof(A), GUIUtility.GetPermanentControlID()));
        }

        [Test]
        public void TheStateObjectsOfABehaviourThatWentAreDroppedInTheNextFrame()
        {
            int kept = GUIUtility.GetPermanentControlID();
            GUIUtility.GetStateObject(typeof(A), kept);
            int id = 0;
            GUIProbe.Draw = () =>
            {
                if (id == 0)
                {
                    id = GUIUtility.GetControlID(kHint, FocusType.Keyboard);
                    GUIUtility.GetStateObject(typeof(B), id);
                }
            };
            TestCalls.RunPlayerLoopFrames(1);
            GUIProbe.Draw = null;
            Assert.IsNotNull(GUIUtility.QueryStateObject(typeof(B), id));
            TestCalls.RunPlayerLoopFrames(1);
            Assert.IsNotNull(GUIUtility.QueryStateObject(typeof(B), id), "kept while the behaviour lives");
            VorelEngine.Object.DestroyImmediate(m_Probe);
            // Another behaviour's pass in the next frame drops the entry.
            GameObject other = new GameObject("other GUI probe");
            other.AddComponent<GUIProbe>();
            try
            {
                TestCalls.RunPlayerLoopFrames(2);
            }
            finally
            {
                VorelEngine.Object.DestroyImmediate(other);
            }
            Assert.Throws<KeyNotFoundException>(() => GUIUtility.QueryStateObject(typeof(B), id));
            Assert.IsNotNull(GUIUtility.QueryStateObject(typeof(A), kept), "entries made outside a pass stay");
        }

        static IEnumerator CheckDepthLater(List<Exception> seen)
        {
            yield return null;
            try
            {
                GUIUtility.CheckGUIDepth();
            }
            catch (Exception e)
            {
                seen.Add(e);
            }
        }

        [Test]
        public void TheDepthCheckFailsOutsideOnGUI()
        {
            var seen = new List<Exception>();
            m_Probe.GetComponent<GUIProbe>().StartCoroutine(CheckDepthLater(seen));
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(1, seen.Count);
            Assert.IsInstanceOf<ArgumentException>(seen[0]);
            Assert.Throws<ArgumentException>(() => { var s = GUI.skin; });
            Assert.Throws<ArgumentException>(() => GUI.Box(new Rect(0, 0, 1, 1), "x"));
        }

        static void AssertMatrix(Matrix4x4 expected, Matrix4x4 actual)
        {
            for (int i = 0; i < 16; ++i)
                Assert.AreEqual(expected[i], actual[i], 1e-4, "element " + i);
        }

        [Test]
        public void RotationsAboutAPivotKeepThePivotAndComposeLaterOnTheLeft()
        {
            Vector2 pivot = new Vector2(40, 30);
            Vector2 pivotOnScreen = Vector2.zero, corner = Vector2.zero;
            Matrix4x4 composed = Matrix4x4.identity;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.Repaint)
                    return;
                GUIUtility.RotateGUIAroundPivot(90, pivot);
                pivotOnScreen = GUIUtility.GUIPointToScreen(pivot);
                corner = GUIUtility.GUIPointToScreen(pivot + new Vector2(10, 0));
                GUI.matrix = Matrix4x4.identity;
                GUIUtility.RotateGUIAroundPivot(30, pivot);
                GUIUtility.RotateGUIAroundPivot(60, pivot);
                composed = GUI.matrix;
                GUI.matrix = Matrix4x4.identity;
            };
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(pivot.x, pivotOnScreen.x, 1e-4);
            Assert.AreEqual(pivot.y, pivotOnScreen.y, 1e-4);
            Assert.AreEqual(40, corner.x, 1e-4);
            Assert.AreEqual(40, corner.y, 1e-4, "a quarter turn takes +x to +y");
            Vector3 p = new Vector3(pivot.x, pivot.y, 0);
            Func<float, Matrix4x4> about = angle => Matrix4x4.TRS(p, Quaternion.Euler(0, 0, angle), Vector3.one) *
                                                    Matrix4x4.TRS(-p, Quaternion.identity, Vector3.one);
            AssertMatrix(about(60) * about(30), composed);
        }

        [Test]
        public void ScalingAboutAPivotKeepsThePivot()
        {
            Vector2 pivot = new Vector2(20, 10), seen = Vector2.zero, other = Vector2.zero;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.Repaint)
                    return;
                GUIUtility.ScaleGUIAroundPivot(new Vector2(2, 3), pivot);
                seen = GUIUtility.GUIPointToScreen(pivot);
                other = GUIUtility.GUIPointToScreen(new Vector2(21, 11));
                Rect back = GUIUtility.ScreenRectToGUI(GUIUtility.GUIRectToScreen(new Rect(21, 11, 5, 6)));
                Assert.AreEqual(21, back.x, 1e-4);
                Assert.AreEqual(6, back.height);
                GUI.matrix = Matrix4x4.identity;
            };
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(pivot, seen);
            Assert.AreEqual(new Vector2(22, 13), other);
        }

        [Test]
        public void TheCopyBufferKeepsItsTextAcrossFrames()
        {
            string before = GUIUtility.systemCopyBuffer;
            Assert.AreEqual("", before, "nothing else in the run copies");
            GUIProbe.Draw = () => GUIUtility.systemCopyBuffer = "copied in OnGUI";
            TestCalls.RunPlayerLoopFrames(1);
            GUIProbe.Draw = null;
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual("copied in OnGUI", GUIUtility.systemCopyBuffer);
            GUIUtility.systemCopyBuffer = before;
        }

        [Test]
        public void EachPassStartsWithTheDefaultSkinAndUnchanged()
        {
            var seen = new List<GUISkin>();
            var made = new List<GUISkin>();
            bool changedAtStart = false, nullReadsDefault = true, madeIsCurrent = true;
            GUIProbe.Draw = () =>
            {
                changedAtStart |= GUI.changed;
                seen.Add(GUI.skin);
                GUI.changed = true;
                GUISkin mine = ScriptableObject.CreateInstance<GUISkin>();
                made.Add(mine);
                GUI.skin = mine;
                madeIsCurrent &= GUISkin.current == mine;
                GUI.skin = null;
                nullReadsDefault &= GUI.skin == seen[0];
                GUI.skin = mine;
            };
            try
            {
                TestCalls.RunPlayerLoopFrames(2);
            }
            finally
            {
                GUIProbe.Draw = null;
                foreach (GUISkin skin in made)
                    VorelEngine.Object.DestroyImmediate(skin);
            }
            Assert.IsFalse(changedAtStart);
            Assert.IsTrue(madeIsCurrent);
            Assert.IsTrue(nullReadsDefault);
            Assert.GreaterOrEqual(seen.Count, 4);
            foreach (GUISkin skin in seen)
            {
                Assert.IsTrue(skin);
                Assert.AreSame(seen[0], skin);
            }
        }
    }
}
