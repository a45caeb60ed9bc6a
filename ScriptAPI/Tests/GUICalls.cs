using System;
using System.Runtime.CompilerServices;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The native GUI state as a running OnGUI sees it, and the input event queue around a frame.
    public static class GUICalls
    {
        // Records the GUI state's depth, colours, bound object state and pass nesting for the
        // native test that called DoGUI.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RecordPass();

        // Queues a mouse-down at (x, y) on the global input event queue.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueMouseDown(float x, float y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueuedEventCount();

        // The player loop's end-of-frame queue row holds the queue's clear.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool QueueRowClears();

        // The eight GUI rows of the scripting runtime's neighbour hooks hold the GUI's functions.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GUIRowsFilled();

        // The GUI manager's rows: the six gui rows of the player loop, the camera render's GUI
        // repaint and the scripting runtime's GUIManagerAddGUIScript.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GUIManagerRowsFilled();

        // Records (global frame count, current GUI event type) for the running OnGUI.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RecordFrameEvent();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearFrameEvents();

        // The event types recorded in the frame, in call order, separated by spaces.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string FrameEvents(int frame);

        // Queues an event of the type (a key-down carries the character 'a').
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueEventOfType(int type, float x, float y);

        // Queues an event of the type with a delta (a scroll wheel's amount, a drag's movement).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueEventWithDelta(int type, float x, float y, float deltaX, float deltaY);

        // The screen size Screen.width and Screen.height answer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetScreenSize(int width, int height);

        // Two camera objects: one rendering to the screen, one into a 64 x 64 render texture.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void MakeTestCameras();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyTestCameras();

        // The global frame count.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FrameCount();

        // The GUI state's enabled flag, and where its current event and its own event are.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGUIEnabled(bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr CurrentEventPointer();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr OwnEventPointer();

        // The raw type of the event the GUI state's current pointer addresses.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CurrentEventRawType();

        // Starts and ends the clip stack of a GUI pass on the current event.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginClipPass();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndClipPass();
    }

    // Stands in for the script Event's master-event hand-off: counts its calls.
    public static class MasterEventCounter
    {
        public static int Count;

        static void MakeMasterEventCurrent()
        {
            ++Count;
        }
    }

    // A behaviour whose OnGUI records the GUI state natively, and throws when asked.
    public class GUIPassProbe : MonoBehaviour
    {
        public static bool Throw;

        void OnGUI()
        {
            GUICalls.RecordPass();
            if (Throw)
                throw new InvalidOperationException("probe failed");
        }
    }

    // Stands in for the authorization dialog the GUI manager shows while a request is pending.
    public class UserAuthorizationDialog : MonoBehaviour
    {
        void OnGUI()
        {
            GUICalls.RecordPass();
        }
    }

    // Records every OnGUI call with its frame.
    public class GUIFrameRecorder : MonoBehaviour
    {
        void OnGUI()
        {
            GUICalls.RecordFrameEvent();
        }
    }

    // One layout and one repaint per frame, whatever the queue holds; the input events of a frame
    // each after their own layout pass.
    [TestFixture]
    public class GUIFrameTests
    {
        GameObject recorder;

        [SetUp]
        public void SetUp()
        {
            recorder = new GameObject("GUI recorder");
            recorder.AddComponent<GUIFrameRecorder>();
            // A camera rendering to the screen and one rendering into a render texture.
            GUICalls.MakeTestCameras();
            // Frames run earlier may have left events queued: one frame takes them.
            TestCalls.RunPlayerLoopFrames(1);
            GUICalls.ClearFrameEvents();
        }

        [TearDown]
        public void TearDown()
        {
            VorelEngine.Object.DestroyImmediate(recorder);
            GUICalls.DestroyTestCameras();
        }

        [Test]
        public void StartUpFillsTheGUIManagersRows()
        {
            Assert.IsTrue(GUICalls.GUIManagerRowsFilled());
        }

        [Test]
        public void TenFramesWithoutInputHaveOneLayoutAndOneRepaintEach()
        {
            int first = GUICalls.FrameCount();
            Assert.AreEqual(10, TestCalls.RunPlayerLoopFrames(10));
            for (int frame = first; frame < first + 10; ++frame)
                Assert.AreEqual("8 7", GUICalls.FrameEvents(frame), "frame " + frame);
        }

        [Test]
        public void QueuedInputComesBeforeTheOneRepaintAndAQueuedRepaintIsNoSecond()
        {
            int first = GUICalls.FrameCount();
            TestCalls.RunPlayerLoopFrames(2);
            GUICalls.QueueEventOfType(0, 5, 5);
            GUICalls.QueueEventOfType(4, 5, 5);
            TestCalls.RunPlayerLoopFrames(2);
            GUICalls.QueueEventOfType(7, 5, 5);
            GUICalls.QueueEventOfType(8, 5, 5);
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual("8 7", GUICalls.FrameEvents(first + 1));
            Assert.AreEqual("8 0 8 4 8 7", GUICalls.FrameEvents(first + 2));
            Assert.AreEqual("8 7", GUICalls.FrameEvents(first + 3));
            Assert.AreEqual("8 7", GUICalls.FrameEvents(first + 4));
            Assert.AreEqual("8 7", GUICalls.FrameEvents(first + 5));
        }

        [Test]
        public void TouchesOfTheInputScriptReachOnGUIAsMouseEventsInQueueOrder()
        {
            InputCalls.BeginInputFrames();
            try
            {
                int first = GUICalls.FrameCount();
                TestCalls.RunPlayerLoopFrames(1);
                // The emulated mouse: a touch going down is a mouse-down; one lifting is a
                // mouse-up at the touch, then one far away so nothing stays hovered.
                InputCalls.Frame("touch began 1 10 20\n");
                TestCalls.RunPlayerLoopFrames(1);
                InputCalls.Frame("touch ended 1 10 20\n");
                TestCalls.RunPlayerLoopFrames(1);
                TestCalls.RunPlayerLoopFrames(1);
                Assert.AreEqual("8 7", GUICalls.FrameEvents(first));
                Assert.AreEqual("8 0 8 7", GUICalls.FrameEvents(first + 1));
                Assert.AreEqual("8 1 8 1 8 7", GUICalls.FrameEvents(first + 2));
                Assert.AreEqual("8 7", GUICalls.FrameEvents(first + 3));
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }
    }

    [TestFixture]
    public class GUIQueueTests
    {
        [Test]
        public void StartUpFillsTheQueueAndGUIRows()
        {
            Assert.IsTrue(GUICalls.QueueRowClears());
            Assert.IsTrue(GUICalls.GUIRowsFilled());
        }

        [Test]
        public void AFrameEmptiesTheQueue()
        {
            // Earlier tests' emulated mouse events may still be queued: the frame takes them too.
            int before = GUICalls.QueuedEventCount();
            GUICalls.QueueMouseDown(10, 20);
            GUICalls.QueueMouseDown(30, 40);
            Assert.AreEqual(before + 2, GUICalls.QueuedEventCount());
            Assert.AreEqual(1, TestCalls.RunPlayerLoopFrames(1));
            Assert.AreEqual(0, GUICalls.QueuedEventCount());
        }
    }
}
