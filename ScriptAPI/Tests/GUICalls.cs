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
