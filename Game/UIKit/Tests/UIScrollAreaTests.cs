using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIScrollAreaTests : ScrollFixture
    {
        UIScrollArea area;
        int finished;

        // An area of the axes given over one item spanning the content rectangle, started by a frame.
        UIScrollArea AreaOver(UIScrollAxes axes, float x0, float x1, float y0, float y1,
                              UIReleaseEffect effect = UIReleaseEffect.InertiaAndSpring)
        {
            area = Area(axes, effect);
            finished = 0;
            area.dragFinished = () => ++finished;
            Item("Content", (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (int)(x1 - x0), (int)(y1 - y0));
            return area;
        }

        float X { get { return panel.transform.localPosition.x; } }

        float Y { get { return panel.transform.localPosition.y; } }

        static void Hold(int id, Vector2 pixel, int frames)
        {
            for (int i = 0; i < frames; ++i)
                Step(Touch("moved", id, pixel));
        }

        // The window stays where it was: the clip centre in the panel's parent space is the origin.
        void AssertWindowStays()
        {
            Vector4 r = panel.GetEffectiveClipRect();
            Assert.AreEqual(0f, r.x + X, 1e-3f, "window x");
            Assert.AreEqual(0f, r.y + Y, 1e-3f, "window y");
        }

        // ---- bars

        [TestCase(false, -300f, 300f, 0.5f, 0.5f, 1f - 308f / 600f)]
        [TestCase(false, -300f, 300f, 0.25f, 0.25f, 1f - 308f / 600f)]
        [TestCase(false, -50f, 50f, 0.5f, 0.5f, 0.9808f)]
        [TestCase(true, -300f, 300f, 0.25f, 0.25f, 1f - 408f / 600f)]
        public void TheBarsShowWhereTheWindowIsAndItsShareOfTheContent(bool vertical, float lo, float hi, float fraction,
                                                                        float value, float size)
        {
            if (vertical)
                AreaOver(UIScrollAxes.VerticalOnly, -50f, 50f, lo, hi);
            else
                AreaOver(UIScrollAxes.HorizontalOnly, lo, hi, -50f, 50f);
            UIScrollBarControl bar = Bar("Bar", vertical ? UIFillOrder.FromTop : UIFillOrder.FromLeft);
            if (vertical)
                area.verticalBar = bar;
            else
                area.horizontalBar = bar;
            Frames(1);
            area.ScrollToFraction(vertical ? 0f : fraction, vertical ? fraction : 0f, false);
            area.RefreshBars(true);
            Assert.AreEqual(value, bar.GetValue(), 1e-5f, "value");
            Assert.AreEqual(size, bar.GetBarSize(), 1e-5f, "bar size");
        }

        [TestCase(UIScrollBarVisibility.ShownWhenOverflowing, 50f, 0f)]
        [TestCase(UIScrollBarVisibility.ShownWhenOverflowing, 300f, 1f)]
        [TestCase(UIScrollBarVisibility.ShownWhileMoving, 300f, 0f)]
        [TestCase(UIScrollBarVisibility.AlwaysShown, 50f, 1f)]
        public void AnIdleBarFadesToItsVisibility(UIScrollBarVisibility visibility, float halfWidth, float alpha)
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -halfWidth, halfWidth, -50f, 50f);
            area.barVisibility = visibility;
            area.horizontalBar = Bar("Bar", UIFillOrder.FromLeft);
            Frames(1);
            area.horizontalBar.SetAlpha(1f);
            Frames(21);
            Assert.AreEqual(alpha, area.horizontalBar.GetAlpha(), 1e-5f);
        }

        [Test]
        public void WhileMovingTheBarFadesInWithinASixthAndOutWithinAThirdOfASecond()
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -1500f, 1500f, -50f, 50f);
            area.barVisibility = UIScrollBarVisibility.ShownWhileMoving;
            UIScrollBarControl bar = Bar("Bar", UIFillOrder.FromLeft);
            area.horizontalBar = bar;
            Frames(22);
            Assert.AreEqual(0f, bar.GetAlpha(), "hidden while idle");
            PressAndMove(1, 41f);
            int frames = 1;
            for (float x = 51f; bar.GetAlpha() < 1f && frames < 30; x += 10f, ++frames)
                Step(Touch("moved", 1, Pixel(x, 0f)));
            Assert.That(frames, Is.InRange(10, 11), "frames to fade in");
            Hold(1, Pixel(300f, 0f), 40);
            Assert.AreEqual(1f, bar.GetAlpha(), "held still: the pointer drags until the release");
            Step(Touch("ended", 1, Pixel(300f, 0f)));
            frames = 0;
            while (area.GetInertia().magnitude > 0.01f && frames < 600)
            {
                Frames(1);
                ++frames;
            }
            frames = 0;
            while (bar.GetAlpha() > 0f && frames < 60)
            {
                Frames(1);
                ++frames;
            }
            Assert.That(frames, Is.InRange(19, 21), "frames to fade out");
        }

        [Test]
        public void MovingTheVerticalBarScrollsTheContentWithoutWritingTheBarsBack()
        {
            AreaOver(UIScrollAxes.VerticalOnly, -50f, 50f, -300f, 300f);
            UIScrollBarControl bar = Bar("Bar", UIFillOrder.FromTop);
            area.verticalBar = bar;
            Frames(1);
            int notified = 0;
            UIEventCallback.AddToList(bar.changeCallbacks, () => ++notified);
            bar.SetValue(0.25f);
            // The window's centre at a quarter of the way from 204 to -204.
            Assert.AreEqual(-102f, Y, 1e-3f);
            AssertWindowStays();
            Assert.AreEqual(0.25f, bar.GetValue());
            Assert.AreEqual(1, notified, "the user's change only");
        }

        [Test]
        public void ABarCallbackThatThrowsDoesNotStopTheAreaFollowingItsBars()
        {
            AreaOver(UIScrollAxes.VerticalOnly, -50f, 50f, -300f, 300f);
            UIScrollBarControl bar = Bar("Bar", UIFillOrder.FromTop);
            area.verticalBar = bar;
            Frames(1);
            bool throwNow = true;
            UIEventCallback.AddToList(bar.changeCallbacks, () =>
            {
                if (!throwNow)
                    return;
                throwNow = false;
                throw new InvalidOperationException("a user callback");
            });
            area.ScrollToFraction(0f, 0.5f, false);
            Assert.Throws<InvalidOperationException>(() => area.RefreshBars(true));
            Assert.IsFalse(area.ignoreBarChanges);
            bar.SetValue(0.25f);
            Assert.AreEqual(-102f, Y, 1e-3f, "the content follows the bar again");
        }

        [Test]
        public void AChangedBaseClipRegionPlacesTheContentFromTheBars()
        {
            AreaOver(UIScrollAxes.VerticalOnly, -50f, 50f, -300f, 300f);
            UIScrollBarControl bar = Bar("Bar", UIFillOrder.FromTop);
            area.verticalBar = bar;
            Frames(1);
            bar.storedValue = 1f;
            panel.SetBaseClipRegion(new Vector4(0f, 0f, 300f, 100f));
            Rect content = ContentOnScreen(area);
            Assert.AreEqual(-46f, content.yMin, 1e-3f, "the content's bottom at the window's");
            AssertWindowStays();
            Assert.AreEqual(1f, bar.GetValue());
            Assert.AreEqual(92f / 600f, bar.GetBarSize(), 1e-5f, "the bars refreshed for the new window");
        }

        [Test]
        public void TheBarsFollowEveryStepOfTheSpringMoverAndOfAPanelSpringOnTheContent()
        {
            area = Area(UIScrollAxes.HorizontalOnly);
            GameObject content = Child("Content", panel.gameObject);
            Item("Wide", 0f, 0f, 1200, 100, content);
            UIScrollBarControl bar = Bar("Bar", UIFillOrder.FromLeft);
            area.horizontalBar = bar;
            Frames(1);
            area.ScrollToFraction(0f, 0f, true);
            area.RefreshBars(true);
            Assert.AreEqual(0f, bar.GetValue(), 1e-5f);

            UISpringMover.Begin(panel.gameObject, panel.transform.localPosition - new Vector3(400f, 0f, 0f), 10f);
            AssertBarsFollow(bar, "spring mover");
            var spring = UIPanelSpring.Begin(content, new Vector3(300f, 0f, 0f), 10f);
            spring.refreshScrollArea = true;
            AssertBarsFollow(bar, "panel spring");
            Assert.AreSame(area, spring.scrollArea);
        }

        // Each frame of a running glide leaves the bar where a fresh refresh puts it.
        void AssertBarsFollow(UIScrollBarControl bar, string what)
        {
            float start = bar.GetValue();
            for (int i = 0; i < 20; ++i)
            {
                Frames(1);
                float shown = bar.GetValue();
                area.RefreshBars(true);
                Assert.AreEqual(bar.GetValue(), shown, 1e-5f, what + " frame " + i);
            }
            Assert.Greater(Mathf.Abs(bar.GetValue() - start), 1e-3f, what + " moved the bar");
        }

        // ---- placing the content

        [TestCase(0f, 0f, -146f, 96f)]
        [TestCase(1f, 1f, -454f, 304f)]
        [TestCase(0.5f, 0.5f, -300f, 200f)]
        public void ScrollToFractionAlignsTheContentWithTheWindowsInnerEdges(float x, float y, float left, float top)
        {
            AreaOver(UIScrollAxes.BothAxes, -300f, 300f, -200f, 200f);
            Frames(1);
            area.ScrollToFraction(x, y, false);
            Rect content = ContentOnScreen(area);
            Assert.AreEqual(left, content.xMin, 1e-3f, "left");
            Assert.AreEqual(top, content.yMax, 1e-3f, "top");
            AssertWindowStays();
        }

        [TestCase(0, -146f, 96f)]
        [TestCase(8, -454f, 304f)]
        [TestCase(4, -300f, 200f)]
        public void ReturnToRestAlignsTheRestCorner(int corner, float left, float top)
        {
            AreaOver(UIScrollAxes.BothAxes, -300f, 300f, -200f, 200f);
            area.restCorner = corner;
            Frames(1);
            area.ShiftLocal(new Vector3(37f, -21f, 0f));
            area.ReturnToRest();
            Rect content = ContentOnScreen(area);
            Assert.AreEqual(left, content.xMin, 1e-3f, "left");
            Assert.AreEqual(top, content.yMax, 1e-3f, "top");
            AssertWindowStays();
        }

        [Test]
        public void AwakeMakesThePanelClipAndConvertsTheOlderStoredForm()
        {
            panel.clipMode = UIClipMode.NoClip;
            area = Area(UIScrollAxes.HorizontalOnly);
            Assert.AreEqual(UIClipMode.BoundsOnly, panel.clipMode);
            Assert.AreEqual(Vector3.zero, area.legacyScale, "the default movement converted");
            Assert.AreEqual(UIScrollAxes.HorizontalOnly, area.axes);
        }

        [TestCase(0f, 1f, UIScrollAxes.VerticalOnly, 1f, 0f)]
        [TestCase(1f, 1f, UIScrollAxes.BothAxes, 1f, 0f)]
        [TestCase(0.5f, 1f, UIScrollAxes.CustomAxes, 0.5f, 1f)]
        [TestCase(0.0001f, 0f, UIScrollAxes.HorizontalOnly, 1f, 0f)]
        public void TheOlderMovementVectorBecomesTheAxes(float x, float y, UIScrollAxes axes, float cx, float cy)
        {
            area = Area(UIScrollAxes.HorizontalOnly);
            area.legacyScale = new Vector3(x, y, 0f);
            area.HandleAwake();
            Assert.AreEqual(axes, area.axes);
            Assert.AreEqual(new Vector2(cx, cy), area.customAxes);
            Assert.AreEqual(x * x + y * y > 0.001f ? Vector3.zero : new Vector3(x, y, 0f), area.legacyScale);
        }

        [TestCase(1f, 0f, 2)]
        [TestCase(0f, 1f, 6)]
        [TestCase(0.5f, 0.5f, 4)]
        [TestCase(0f, 0f, 0)]
        public void TheOlderContentAlignmentBecomesTheRestCorner(float x, float y, int corner)
        {
            area = Area(UIScrollAxes.HorizontalOnly);
            area.legacyRelativePosition = new Vector2(x, y);
            area.HandleAwake();
            Assert.AreEqual(corner, area.restCorner);
            Assert.AreEqual(Vector2.zero, area.legacyRelativePosition);
        }

        // ---- dragging

        [Test]
        public void PastTheEdgeTheContentFollowsAtHalfSpeedAndGathersHalfTheInertia()
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -300f, 300f, -50f, 50f);
            Frames(1);
            area.ScrollToFraction(0f, 0f, false);
            area.ShiftLocal(new Vector3(10f, 0f, 0f));
            Assert.AreEqual(164f, X, 1e-3f, "10 units past the left edge");
            double move, total;
            DampModel(9.0, kFrame, out move, out total);
            double inertia = 0.0;
            PressAndMove(1, 41f);
            Assert.AreEqual(164f, X, 1e-3f, "the drag starts softly");
            float[] expected = { 184f, 204f };
            for (int i = 0; i < 2; ++i)
            {
                Step(Touch("moved", 1, Pixel(81f + 40f * i, 0f)));
                Assert.AreEqual(expected[i], X, 1e-3f, "half of 40 units");
                inertia = 0.5 * (inertia + 0.67 * 0.35 * 40.0) * total;
                AssertRelative(inertia, area.GetInertia().x / Scale, "inertia after move " + i);
            }
            Hold(1, Pixel(121f, 0f), 60);
            Assert.AreEqual(204f, X, 1e-3f);

            Step(Touch("ended", 1, Pixel(121f, 0f)));
            Assert.AreEqual(1, finished, "the release finished the drag");
            var mover = panel.GetComponent<UISpringMover>();
            Assert.IsNotNull(mover, "springs back");
            Assert.IsTrue(mover.enabled);
            Assert.AreEqual(13f, mover.springStrength);
            Assert.AreEqual(154f, mover.springTarget.x, "the rounded position inside");
            Frames(120);
            Assert.IsFalse(mover.enabled, "arrived");
            Assert.AreEqual(154f, X, 1e-3f);
            AssertWindowStays();
            Assert.AreEqual(1, finished, "no coasting after a held release");
        }

        [TestCase(UIReleaseEffect.Inertia, false)]
        [TestCase(UIReleaseEffect.InertiaAndSpring, true)]
        public void HardEdgesKeepTheContentInsideTheWindowDuringADrag(UIReleaseEffect effect, bool leaves)
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -300f, 300f, -50f, 50f, effect);
            Frames(1);
            area.ScrollToFraction(0f, 0f, false);
            PressAndMove(1, 41f);
            float furthest = float.MinValue;
            for (int i = 1; i <= 5; ++i)
            {
                Step(Touch("moved", 1, Pixel(41f + 30f * i, 0f)));
                furthest = Mathf.Max(furthest, ContentOnScreen(area).xMin);
            }
            if (leaves)
                Assert.Greater(furthest, -145f, "dragged past the left edge");
            else
                Assert.LessOrEqual(furthest, -145f, "never past the left edge (within a unit)");
            Step(Touch("ended", 1, Pixel(191f, 0f)));
        }

        [Test]
        public void AReleaseInTheMiddleCoastsOnTheDampedInertiaThenFinishesAgain()
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -1500f, 1500f, -50f, 50f);
            Frames(1);
            area.ScrollToFraction(0.5f, 0f, false);
            PressAndMove(1, 41f, 101f);
            Step(Touch("ended", 1, Pixel(101f, 0f)));
            Assert.AreEqual(1, finished);
            double move, total;
            DampModel(9.0, kFrame, out move, out total);
            int frames = 0;
            while (area.GetInertia().magnitude > 0.0001f && frames < 600)
            {
                double inertia = area.GetInertia().x, x = X;
                Assert.Greater(inertia, 0.0, "coasting right");
                Assert.AreEqual(1, finished, "frame " + frames);
                Frames(1);
                ++frames;
                AssertRelative(inertia * total, area.GetInertia().x, "damped inertia, frame " + frames);
                Assert.AreEqual(inertia * move / Scale, X - x, 1e-3, "coasting step, frame " + frames);
            }
            Assert.That(frames, Is.InRange(5, 599));
            Assert.AreEqual(2, finished, "finished again when the inertia died out");
            Frames(3);
            Assert.AreEqual(Vector3.zero, area.GetInertia());
            Assert.AreEqual(2, finished);
        }

        [TestCase(true, 0f)]
        [TestCase(false, 41f)]
        public void ASoftDragStartDoesNotJumpByTheTravelBeforeTheDrag(bool softly, float jump)
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -1500f, 1500f, -50f, 50f);
            area.dragStartsSoftly = softly;
            Frames(1);
            area.ScrollToFraction(0.5f, 0f, false);
            float start = X;
            PressAndMove(1, 41f);
            Assert.AreEqual(start + jump, X, 1e-3f, "at the first drag event");
            Step(Touch("moved", 1, Pixel(51f, 0f)));
            Assert.AreEqual(start + jump + 10f, X, 1e-3f, "then with the finger");
            Step(Touch("ended", 1, Pixel(51f, 0f)));
        }

        [TestCase(50f, 0f)]
        [TestCase(300f, 30f)]
        public void DragOnlyWhenOverflowingHoldsContentThatFits(float halfWidth, float moved)
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -halfWidth, halfWidth, -50f, 50f);
            area.dragOnlyWhenOverflowing = true;
            area.dragStartsSoftly = false;
            Frames(1);
            float start = X;
            PressAndMove(1, 41f, 71f);
            Assert.AreEqual(start + (moved > 0f ? 71f : 0f), X, 1e-3f);
            Step(Touch("ended", 1, Pixel(71f, 0f)));
        }

        [TestCase(1f, 1f, 0.25f, 0.5f)]
        [TestCase(1f, -1f, 0.25f, -0.25f)]
        [TestCase(-1f, 1f, -0.25f, 0.25f)]
        public void TheWheelCancelsTheSpeedWhenItTurnsTheOtherWay(float first, float second, float afterFirst, float afterSecond)
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -1500f, 1500f, -50f, 50f);
            area.HandleWheel(first);
            Assert.AreEqual(afterFirst, area.scrollSpeed, 1e-6f);
            area.HandleWheel(second);
            Assert.AreEqual(afterSecond, area.scrollSpeed, 1e-6f);
        }

        [Test]
        public void TheWheelSpeedFeedsTheInertiaAgainstTheWheelsDirection()
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -1500f, 1500f, -50f, 50f);
            Frames(1);
            area.ScrollToFraction(0.5f, 0f, false);
            float start = X;
            area.HandleWheel(1f);
            Frames(1);
            double move, total;
            DampModel(9.0, kFrame, out move, out total);
            // 0.25 x 0.05 world units a step, pushed against the wheel.
            AssertRelative(-0.0125 * total, area.GetInertia().x, "inertia");
            Assert.AreEqual(-0.0125 * move / Scale, X - start, 1e-3, "the first step");
        }

        // ---- allocation

        [Test]
        public void DraggingAndCoastingAllocateNothingAfterWarmUp()
        {
            AreaOver(UIScrollAxes.HorizontalOnly, -1500f, 1500f, -50f, 50f);
            area.horizontalBar = Bar("Bar", UIFillOrder.FromLeft);
            area.dragStartsSoftly = false;
            Frames(2);
            // Driven directly: the event camera boxes every event's payload and its hit tests
            // return arrays, neither of which is the area's.
            events.enabled = false;
            var pointer = new UIPointerState { position = kCentre };
            UICamera.activePointer = pointer;
            UICamera.activePointerId = 1;
            UICamera.activeCamera = eye;
            RaycastHit hit = UICamera.lastRayHit;
            hit.point = panel.transform.position;
            UICamera.lastRayHit = hit;
            area.HandlePress(true);
            DragFrames(pointer, 40);
            long before = Allocations.Now();
            DragFrames(pointer, 300);
            long dragging = Allocations.Now() - before;
            area.HandlePress(false);
            CoastFrames(40);
            before = Allocations.Now();
            CoastFrames(300);
            long coasting = Allocations.Now() - before;
            UICamera.activePointer = null;
            Assert.AreEqual(0, dragging, "300 drag frames");
            Assert.AreEqual(0, coasting, "300 coasting frames");
        }

        void DragFrames(UIPointerState pointer, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                pointer.position.x += i % 20 < 10 ? 3f : -3f;
                area.HandleDrag();
                TestCalls.RunPlayerLoopFrames(1);
            }
        }

        // A fresh push every 30 frames keeps it coasting, back and forth.
        void CoastFrames(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                if (i % 30 == 0)
                    area.SetInertia(new Vector3(i % 60 == 0 ? 0.02f : -0.02f, 0f, 0f));
                TestCalls.RunPlayerLoopFrames(1);
            }
        }

        // ---- bad input

        public enum BadInput { EmptyContent, ZeroClipRegion, ParallelRay, DragWithoutPress, HugeGain, BarsDestroyed }

        [TestCase(BadInput.EmptyContent)]
        [TestCase(BadInput.ZeroClipRegion)]
        [TestCase(BadInput.ParallelRay)]
        [TestCase(BadInput.DragWithoutPress)]
        [TestCase(BadInput.HugeGain)]
        [TestCase(BadInput.BarsDestroyed)]
        public void BadInputLeavesEveryPositionFinite(BadInput input)
        {
            area = Area(UIScrollAxes.BothAxes);
            if (input != BadInput.EmptyContent)
                Item("Content", 0f, 0f, 1200, 800);
            area.horizontalBar = Bar("H", UIFillOrder.FromLeft);
            area.verticalBar = Bar("V", UIFillOrder.FromTop);
            if (input == BadInput.ZeroClipRegion)
                panel.SetBaseClipRegion(Vector4.zero);
            if (input == BadInput.HugeGain)
                area.inertiaGain = 1e6f;
            Frames(1);
            area.ScrollToFraction(0.5f, 0.5f, true);
            area.ReturnToRest();

            var pointer = new UIPointerState { position = kCentre };
            UICamera.activePointer = pointer;
            UICamera.activePointerId = 1;
            UICamera.activeCamera = eye;
            if (input == BadInput.DragWithoutPress)
                area.canScroll = true;
            else
                area.HandlePress(true);
            if (input == BadInput.ParallelRay)
                area.dragPlane = new Plane(Vector3.up, Vector3.zero);
            if (input == BadInput.BarsDestroyed)
            {
                Object.DestroyImmediate(area.horizontalBar.gameObject);
                Object.DestroyImmediate(area.verticalBar.gameObject);
            }
            bool noPlane = input == BadInput.ParallelRay || input == BadInput.DragWithoutPress;
            Vector3 before = panel.transform.localPosition;
            for (int i = 0; i < 10; ++i)
            {
                pointer.position += new Vector2(30f, -20f);
                pointer.pressTravel += new Vector2(30f, -20f);
                area.HandleDrag();
                if (!noPlane)
                    area.HandleWheel(i % 2 == 0 ? 1f : -3f);
                Frames(1);
            }
            if (noPlane)
                Assert.AreEqual(before, panel.transform.localPosition, "no plane to drag on: nothing moves");
            area.HandlePress(false);
            UICamera.activePointer = null;
            Frames(120);
            AssertFinite(panel.transform.localPosition, "panel position");
            Vector2 offset = panel.GetClipOffset();
            AssertFinite(new Vector3(offset.x, offset.y, 0f), "clip offset");
            AssertFinite(area.GetInertia(), "inertia");
        }
    }
}
