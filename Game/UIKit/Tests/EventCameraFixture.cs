using System.Collections.Generic;
using System.Globalization;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Cases of the event camera: the panel fixture's root on a 640 x 960 screen (the input view's
    // size; one UI unit is 8 pixels), its camera as the event camera, and two touching 30 x 30 quad
    // widgets with trigger box colliders and event recorders: A left of the centre (pixels 80 to
    // 320 across), B right of it (320 to 560), both 360 to 600 high. Input goes through the input
    // script frame by frame, one player-loop frame after each.
    public abstract class EventCameraFixture : PanelFixture
    {
        protected const int kScreenHeight = 960;
        protected UICamera events;
        protected QuadWidget a, b;

        protected static readonly Vector2 kCentreA = new Vector2(200f, 480f);
        protected static readonly Vector2 kCentreB = new Vector2(440f, 480f);

        [SetUp]
        public void MakeEventCamera()
        {
            InputCalls.BeginInputFrames();
            SetScreen(640, kScreenHeight);
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UICamera", UICamera.kExecutionOrder);
            ResetCameraStatics();
            EventRecorder.log.Clear();
            EventRecorder.reaction = null;
            a = Widget("A", -15f, 0f, 3);
            b = Widget("B", 15f, 0f, 3);
            events = eye.gameObject.AddComponent<UICamera>();
            // The root's scale comes with the first frame; widgets made later keep unit scale.
            Frames(1);
            EventRecorder.log.Clear();
        }

        [TearDown]
        public void DropEventCamera()
        {
            EventRecorder.reaction = null;
            InputCalls.RestoreAxes();
            InputCalls.EndInputFrames();
            ResetCameraStatics();
        }

        // The event camera's statics as a fresh process has them.
        internal static void ResetCameraStatics()
        {
            UICamera.eventCameras.Clear();
            UICamera.touchPointers.Clear();
            for (int i = 0; i < 3; ++i)
                UICamera.mousePointers[i] = new UIPointerState();
            UICamera.keyPointer = new UIPointerState();
            UICamera.selection = UICamera.pendingSelection = UICamera.hoverOwner = UICamera.rayTarget = null;
            UICamera.catchAllTarget = UICamera.missTarget = null;
            UICamera.screenSizeChanged = UICamera.customInputHook = null;
            UICamera.activeCamera = null;
            UICamera.activeInstance = null;
            UICamera.activePointer = null;
            UICamera.inputScheme = UIInputScheme.Mouse;
            UICamera.nextAxisStepTime = 0f;
            UICamera.notifying = false;
        }

        // A 30 x 30 quad with a widget collider and a recorder at a local position of the panel.
        protected QuadWidget Widget(string name, float x, float y, int depth, GameObject parent = null)
        {
            QuadWidget widget = Quad(name, depth, parent);
            widget.width = widget.height = 30;
            Transform t = widget.transform;
            t.localScale = Vector3.one;
            t.localPosition = new Vector3(x, y, 0f);
            UITools.AddWidgetCollider(widget.gameObject);
            widget.gameObject.AddComponent<EventRecorder>();
            return widget;
        }

        // The fixture's camera as the mouse (touches emulate it) instead of touch input.
        protected void UseMouse()
        {
            events.acceptTouch = false;
            events.acceptMouse = true;
        }

        protected void UseKeys()
        {
            events.acceptKeys = true;
            events.acceptGamepad = true;
        }

        // An input-script touch line at a screen pixel (the script takes view points, y down).
        protected static string Touch(string phase, int id, Vector2 pixel, int taps = 0)
        {
            string line = string.Format(CultureInfo.InvariantCulture, "touch {0} {1} {2} {3}", phase, id, pixel.x / 2f,
                                        (kScreenHeight - pixel.y) / 2f);
            return taps > 0 ? line + " tap " + taps : line;
        }

        // One frame of input lines, then one player-loop frame.
        protected static void Step(params string[] lines)
        {
            InputCalls.Frame(string.Join("\n", lines) + "\n");
            Frames(1);
        }

        protected static void Idle(int frames)
        {
            for (int i = 0; i < frames; ++i)
                Step();
        }

        // A touch pressed in one frame and released in the next.
        protected static void Tap(int id, Vector2 pixel)
        {
            Step(Touch("began", id, pixel));
            Step(Touch("ended", id, pixel));
        }

        protected static void AssertLog(params string[] expected)
        {
            CollectionAssert.AreEqual(expected, EventRecorder.Texts(), string.Join(" | ", EventRecorder.Texts().ToArray()));
        }

        protected static List<string> Taken()
        {
            List<string> texts = EventRecorder.Texts();
            EventRecorder.log.Clear();
            return texts;
        }
    }
}
