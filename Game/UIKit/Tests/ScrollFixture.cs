using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Scroll areas under touches through the event camera: the event fixture's 640 x 960 screen
    // with the root's design height set to 960, so one unit of the panel is one pixel and the
    // panel's origin is the screen's centre (320, 480); real time scripted at 1/60 s a frame. The
    // panel clips with soft edges over (0, 0, 300, 200), softness (4, 4); items are quads with
    // widget colliders and relays to the area; bars live on a panel of their own beside it.
    public abstract class ScrollFixture : EventCameraFixture
    {
        protected const double kFrame = 1.0 / 60.0;
        protected static readonly Vector2 kCentre = new Vector2(320f, 480f);

        [SetUp]
        public void MakeScrollPanel()
        {
            ResetScrollStatics();
            LifecycleCalls.UseFakeRealTime(true, 20.0, kFrame);
            Object.DestroyImmediate(a.gameObject);
            Object.DestroyImmediate(b.gameObject);
            root.GetComponent<UIScreenScaler>().designHeight = kScreenHeight;
            panel.clipMode = UIClipMode.SoftEdges;
            panel.SetBaseClipRegion(new Vector4(0f, 0f, 300f, 200f));
            panel.SetClipSoftness(new Vector2(4f, 4f));
            Frames(2);
            EventRecorder.log.Clear();
        }

        [TearDown]
        public void DropScrollStatics() { ResetScrollStatics(); }

        static void ResetScrollStatics()
        {
            UIScrollArea.activeAreas.Clear();
            UISpringMover.activeMover = null;
            UIProgressControl.notifyingControl = null;
        }

        // Frames with an empty input frame each: a frame without one repeats the
        // last frame's touches.
        protected new static void Frames(int count) { Idle(count); }

        // World units per panel unit.
        protected float Scale { get { return root.transform.localScale.x; } }

        protected UIScrollArea Area(UIScrollAxes axes, UIReleaseEffect effect = UIReleaseEffect.InertiaAndSpring)
        {
            var area = panel.gameObject.AddComponent<UIScrollArea>();
            area.axes = axes;
            area.releaseEffect = effect;
            return area;
        }

        // A quad of the size given centred at a local position, with a collider and (unless told
        // otherwise) a relay to the area.
        protected QuadWidget Item(string name, float x, float y, int width, int height, GameObject parent = null, bool relay = true)
        {
            QuadWidget widget = Quad(name, 3, parent);
            widget.width = width;
            widget.height = height;
            Transform t = widget.transform;
            t.localScale = Vector3.one;
            t.localPosition = new Vector3(x, y, 0f);
            UITools.AddWidgetCollider(widget.gameObject);
            if (relay)
                widget.gameObject.AddComponent<UIScrollAreaRelay>();
            return widget;
        }

        // A child with unit scale at the parent's origin (parenting keeps the world scale).
        protected GameObject Child(string name, GameObject parent)
        {
            GameObject child = MakeChild(name, parent);
            child.transform.localScale = Vector3.one;
            child.transform.localPosition = Vector3.zero;
            return child;
        }

        // A scroll bar of the given order on a panel of its own under the root, near the bottom.
        protected UIScrollBarControl Bar(string name, UIFillOrder order)
        {
            GameObject holder = Child(name + " Panel", root);
            // Below the scrolled panel's window, away from the touches.
            holder.transform.localPosition = new Vector3(0f, -400f, 0f);
            holder.AddComponent<UIPanel>();
            QuadWidget track = Quad(name, 1, holder);
            track.width = track.height = 100;
            QuadWidget front = Quad(name + " Front", 2, track.gameObject);
            front.width = front.height = 100;
            var bar = track.gameObject.AddComponent<UIScrollBarControl>();
            bar.background = track;
            bar.foreground = front;
            bar.fillOrder = order;
            return bar;
        }

        // The content's extent in the panel's parent space (where the window stays).
        protected Rect ContentOnScreen(UIScrollArea area)
        {
            area.boundsValid = false;
            Bounds b = area.GetContentBounds();
            Vector3 p = panel.transform.localPosition;
            return Rect.MinMaxRect(b.min.x + p.x, b.min.y + p.y, b.max.x + p.x, b.max.y + p.y);
        }

        protected static Vector2 Pixel(float dx, float dy) { return kCentre + new Vector2(dx, dy); }

        // A finger pressed at the centre and moved by the offsets given, one frame each.
        protected static void PressAndMove(int id, params float[] xs)
        {
            Step(Touch("began", id, kCentre));
            foreach (float x in xs)
                Step(Touch("moved", id, Pixel(x, 0f)));
        }

        // The damping of one frame of the kit's damped spring in double precision: the velocity is
        // multiplied by total, and the frame moves it by move times the velocity before.
        protected static void DampModel(double strength, double seconds, out double move, out double total)
        {
            int ms = (int)Math.Round(Math.Min(seconds, 1.0) * 1000.0);
            double damping = 1.0 - strength * 0.001;
            total = Math.Pow(damping, ms);
            move = (total - 1.0) / Math.Log(damping) * 0.06;
        }

        protected static void AssertRelative(double expected, double actual, string what)
        {
            Assert.AreEqual(expected, actual, Math.Max(Math.Abs(expected), 1e-6) * 1e-4, what);
        }
    }
}
