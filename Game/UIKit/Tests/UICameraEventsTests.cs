using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The event cameras' order, the hit test, delivery, the end-of-frame selection, keys, axes,
    // tooltips, the scroll wheel and the screen watch.
    [TestFixture]
    public class UICameraEventsTests : EventCameraFixture
    {
        // Another camera like the fixture's below the root.
        UICamera ExtraCamera(string name, float depth, Rect viewport)
        {
            GameObject holder = MakeChild(name, root);
            holder.transform.localScale = Vector3.one;
            holder.transform.localPosition = Vector3.zero;
            var camera = holder.AddComponent<Camera>();
            camera.orthographic = true;
            camera.orthographicSize = 1f;
            camera.nearClipPlane = -10f;
            camera.farClipPlane = 10f;
            camera.cullingMask = 1 << 0;
            camera.depth = depth;
            camera.rect = viewport;
            return holder.AddComponent<UICamera>();
        }

        static GameObject Cast(Vector2 pixel)
        {
            UICamera.rayTarget = null;
            RaycastHit hit = default(RaycastHit);
            return UICamera.CastAt(new Vector3(pixel.x, pixel.y, 0f), ref hit) ? UICamera.rayTarget : null;
        }

        // ---- cameras and hit tests

        [Test]
        public void TheDeepestCameraHandlesInputAndIsAskedFirst()
        {
            UICamera front = ExtraCamera("Front", 1f, new Rect(0f, 0f, 1f, 1f));
            Frames(1);
            Assert.AreSame(front, UICamera.eventCameras[0]);
            Assert.AreSame(front, UICamera.GetActiveEventCamera());
            Assert.IsFalse(events.HandlesEvents());
            Assert.AreEqual(a.gameObject, Cast(kCentreA));
            Assert.AreEqual(front.GetOwnCamera(), UICamera.activeCamera);
            EventRecorder.log.Clear();
            Tap(1, kCentreA);
            AssertLog("A PressChanged(True)", "A PressChanged(False)", "A SelectionChanged(True)", "A Clicked()");
        }

        [Test]
        public void APointOutsideACamerasViewportIsNotTestedThroughIt()
        {
            // x 384 is viewport x 1.2 of the left half; through that camera the ray would hit B too.
            UICamera half = ExtraCamera("Half", 1f, new Rect(0f, 0f, 0.5f, 1f));
            Assert.AreEqual(b.gameObject, Cast(new Vector2(384f, 480f)));
            Assert.AreEqual(eye, UICamera.activeCamera);
            Assert.AreEqual(a.gameObject, Cast(new Vector2(100f, 480f)));
            Assert.AreEqual(half.GetOwnCamera(), UICamera.activeCamera);
        }

        // A near widget of depth 3 over a far one of depth 5 (in a child panel) at pixel (320, 800).
        UIPanel NearAndFar(out QuadWidget near, out QuadWidget far)
        {
            near = Widget("Near", 0f, 40f, 3);
            near.transform.localPosition = new Vector3(0f, 40f, -1f);
            UIPanel clipping = ChildPanel("Clipping", panel.gameObject);
            clipping.transform.localScale = Vector3.one;
            clipping.transform.localPosition = Vector3.zero;
            far = Widget("Far", 0f, 40f, 5, clipping.gameObject);
            far.transform.localPosition = new Vector3(0f, 40f, 1f);
            Frames(1);
            return clipping;
        }

        // A 30 x 30 2D box collider with a recorder at a local position of the panel (z = 0).
        GameObject Flat2DBox(string name, float x, float y)
        {
            GameObject holder = MakeChild(name, panel.gameObject);
            holder.transform.localScale = Vector3.one;
            holder.transform.localPosition = new Vector3(x, y, 0f);
            Physics2DCalls.AddBoxCollider(holder, 30f, 30f);
            holder.AddComponent<EventRecorder>();
            return holder;
        }

        [TestCase(UIHitMode.PhysicsNearest, "Near")]
        [TestCase(UIHitMode.Flat2D, "Flat")]
        public void TheOtherHitModes(UIHitMode mode, string expected)
        {
            QuadWidget near, far;
            NearAndFar(out near, out far);
            Flat2DBox("Flat", 0f, 40f);
            events.hitMode = mode;
            GameObject found = Cast(new Vector2(320f, 800f));
            Assert.AreEqual(expected, found != null ? found.name : null);
        }

        [Test]
        public void Flat2DTargetsTheColliderUnderATapAndReportsTheViewportPoint()
        {
            GameObject flat = Flat2DBox("Flat", 0f, 40f);
            events.hitMode = UIHitMode.Flat2D;
            Frames(1);
            var point = new Vector2(320f, 800f);
            UICamera.rayTarget = null;
            RaycastHit hit = default(RaycastHit);
            Assert.IsTrue(UICamera.CastAt(new Vector3(point.x, point.y, 0f), ref hit));
            Assert.AreSame(flat, UICamera.rayTarget);
            Vector3 viewport = eye.ScreenToViewportPoint(new Vector3(point.x, point.y, 0f));
            Assert.AreEqual(viewport.x, hit.point.x, 1e-5f);
            Assert.AreEqual(viewport.y, hit.point.y, 1e-5f);
            Assert.IsNull(Cast(new Vector2(520f, 800f)), "beside the collider");
            Assert.IsNull(Cast(kCentreA), "the widgets' 3D colliders do not count");
            EventRecorder.log.Clear();
            Tap(1, point);
            AssertLog("Flat PressChanged(True)", "Flat PressChanged(False)", "Flat SelectionChanged(True)", "Flat Clicked()");
        }

        // A push button whose only collider is a 2D box: SetInteractive switches that collider, so
        // the flat hit test finds the button only while it is interactive, and the colour follows.
        [Test]
        public void APushButtonWithOnlyA2DColliderSwitchesItAndTheFlatHitsFollow()
        {
            QuadWidget quad = Quad("Flat", 3);
            quad.width = quad.height = 30;
            quad.transform.localScale = Vector3.one;
            quad.transform.localPosition = new Vector3(0f, 40f, 0f);
            Collider2D box = Physics2DCalls.AddBoxCollider(quad.gameObject, 30f, 30f);
            quad.gameObject.AddComponent<EventRecorder>();
            var button = quad.gameObject.AddComponent<UIPushButton>();
            events.hitMode = UIHitMode.Flat2D;
            Frames(1);
            var point = new Vector2(320f, 800f);
            Assert.IsNull(quad.GetComponent<Collider>());
            Assert.IsTrue(button.IsInteractive());
            Assert.AreSame(quad.gameObject, Cast(point));

            button.SetInteractive(false);
            Assert.IsFalse(box.enabled);
            Assert.IsTrue(button.enabled, "the collider is switched, not the component");
            Assert.IsFalse(button.IsInteractive());
            Assert.AreEqual(UITintState.Inactive, button.state);
            ButtonFixture.AssertColour(new Color(0.5f, 0.5f, 0.5f, 1f), quad.GetComponent<UIColorTween>().endValue, "fading to");
            Frames(40);
            ButtonFixture.AssertColour(new Color(0.5f, 0.5f, 0.5f, 1f), quad.GetColor(), "inactive");
            Assert.IsNull(Cast(point), "a disabled 2D collider is not hit");
            EventRecorder.log.Clear();
            Tap(1, point);
            AssertLog();

            button.SetInteractive(true);
            Assert.IsTrue(box.enabled);
            Assert.IsTrue(button.IsInteractive());
            Assert.AreEqual(UITintState.Resting, button.state);
            ButtonFixture.AssertColour(Color.white, quad.GetComponent<UIColorTween>().endValue, "fading to");
            Frames(40);
            Assert.Greater(quad.GetColor().r, 0.9f, "resting");
            Assert.AreSame(quad.gameObject, Cast(point));
            EventRecorder.log.Clear();
            Tap(1, point);
            CollectionAssert.IsSubsetOf(new[] { "Flat PressChanged(True)", "Flat PressChanged(False)", "Flat Clicked()" },
                                        EventRecorder.Texts());
        }

        [Test]
        public void WidgetDepthPicksTheHighestDepthInsideItsPanels()
        {
            QuadWidget near, far;
            UIPanel clipping = NearAndFar(out near, out far);
            var point = new Vector2(320f, 800f);
            Assert.AreEqual(far.gameObject, Cast(point), "the higher depth, though farther");

            clipping.clipMode = UIClipMode.SoftEdges;
            clipping.clipRegion = new Vector4(0f, -40f, 20f, 20f);
            Frames(1);
            Assert.AreEqual(near.gameObject, Cast(point), "the far hit point is clipped away");
        }

        [Test]
        public void AnObjectWhoseWidgetsAreAllDisabledCountsOnlyAsTheOnlyHit()
        {
            GameObject holder = MakeChild("Holder", panel.gameObject);
            holder.transform.localScale = Vector3.one;
            holder.transform.localPosition = new Vector3(0f, -40f, 0f);
            var box = holder.AddComponent<BoxCollider>();
            box.isTrigger = true;
            box.size = new Vector3(30f, 30f, 0f);
            QuadWidget inside = Widget("Inside", 0f, 0f, 9, holder);
            Object.DestroyImmediate(inside.GetComponent<BoxCollider>());
            inside.enabled = false;
            QuadWidget other = Widget("Other", 0f, -40f, 1);
            Frames(1);
            var point = new Vector2(320f, 160f);
            Assert.AreEqual(other.gameObject, Cast(point));
            other.GetComponent<BoxCollider>().enabled = false;
            Assert.AreEqual(holder, Cast(point));
        }

        [Test]
        public void BadPointsAndEmptyViewportsFindNothing()
        {
            foreach (float bad in new[] { float.NaN, float.PositiveInfinity, float.NegativeInfinity })
                Assert.IsNull(Cast(new Vector2(bad, 480f)), "x " + bad);
            eye.rect = new Rect(0f, 0f, 0f, 0f);
            Assert.IsNull(Cast(kCentreA));
            Step(Touch("began", 1, kCentreA));
            Step(Touch("ended", 1, kCentreA));
            AssertLog();
            Assert.AreEqual(0, Errors(""));
        }

        [Test]
        public void StartSortsOrthographicallyAndSwitchesTheEnginesMouseEventsOff()
        {
            Assert.AreEqual(TransparencySortMode.Orthographic, eye.transparencySortMode);
            Assert.AreEqual(0, eye.eventMask);
        }

        // ---- delivery

        [Test]
        public void AnEventSentFromInsideAHandlerIsDropped()
        {
            EventRecorder.reaction = (recorder, message) => {
                if (message == "Clicked")
                    UICamera.Notify(b.gameObject, UIMessages.Clicked, null);
            };
            Tap(1, kCentreA);
            CollectionAssert.DoesNotContain(Taken(), "B Clicked()");
            EventRecorder.reaction = null;
            UICamera.Notify(b.gameObject, UIMessages.Clicked, null);
            AssertLog("B Clicked()");
        }

        [Test]
        public void TheCatchAllTargetGetsEveryEventOnceMore()
        {
            GameObject all = Make("All");
            all.AddComponent<EventRecorder>();
            UICamera.catchAllTarget = all;
            Tap(1, kCentreA);
            AssertLog("A PressChanged(True)", "All PressChanged(True)", "A PressChanged(False)", "All PressChanged(False)",
                      "A SelectionChanged(True)", "All SelectionChanged(True)", "A Clicked()", "All Clicked()");
            Taken();
            UICamera.Notify(all, UIMessages.Clicked, null);
            AssertLog("All Clicked()");
        }

        [Test]
        public void InactiveAndDestroyedTargetsGetNothing()
        {
            b.gameObject.SetActive(false);
            UICamera.Notify(b.gameObject, UIMessages.Clicked, null);
            GameObject gone = Make("Gone");
            gone.AddComponent<EventRecorder>();
            Object.DestroyImmediate(gone);
            UICamera.Notify(gone, UIMessages.Clicked, null);
            UICamera.Notify(null, UIMessages.Clicked, null);
            AssertLog();
        }

        // ---- selection

        [Test]
        public void SelectionRequestsOfOneFrameEndInTheLastOne()
        {
            GameObject old = Make("Old");
            old.AddComponent<EventRecorder>();
            UICamera.SetSelectedObject(old);
            Frames(1);
            Taken();
            UICamera.SetSelectedObject(a.gameObject);
            UICamera.SetSelectedObject(b.gameObject);
            Assert.AreEqual(old, UICamera.selection, "until the frame's end");
            Frames(1);
            AssertLog("Old SelectionChanged(False)", "B SelectionChanged(True)");
            Assert.AreEqual(b.gameObject, UICamera.selection);
        }

        [Test]
        public void AClickWithinOneFrameMovesTheSelectionOnce()
        {
            RestMouseOverA();
            GameObject old = Make("Old");
            old.AddComponent<EventRecorder>();
            UICamera.SetSelectedObject(old);
            Frames(1);
            Taken();
            Step("key \"mouse 0\" down", "key \"mouse 0\" up");
            Idle(1);
            AssertLog("A PressChanged(True)", "A PressChanged(False)", "A HoverChanged(True)", "Old SelectionChanged(False)",
                      "A SelectionChanged(True)", "A Clicked()");
            Assert.AreEqual(a.gameObject, UICamera.selection);
        }

        [TestCase(true)]
        [TestCase(false)]
        public void ASwitchOfACameraThatLeavesBeforeTheFramesEndDoesNotHoldTheSelectionBack(bool deactivateObject)
        {
            UICamera.SetSelectedObject(a.gameObject);
            if (deactivateObject)
                eye.gameObject.SetActive(false);
            else
                events.enabled = false;
            Frames(1);
            if (deactivateObject)
                eye.gameObject.SetActive(true);
            else
                events.enabled = true;
            UICamera.SetSelectedObject(b.gameObject);
            Frames(1);
            Assert.AreEqual(b.gameObject, UICamera.selection);
            AssertLog("B SelectionChanged(True)");
        }

        [Test]
        public void ASwitchMovesToTheNextCameraWhenItsOwnLeaves()
        {
            UICamera other = ExtraCamera("Other", -1f, new Rect(0f, 0f, 1f, 1f));
            UICamera.SetSelectedObject(a.gameObject);
            eye.gameObject.SetActive(false);
            Frames(1);
            Assert.AreEqual(a.gameObject, UICamera.selection);
            Assert.AreSame(other, UICamera.GetActiveEventCamera());
            AssertLog("A SelectionChanged(True)");
        }

        // ---- keys and axes

        void SelectA()
        {
            UseKeys();
            UICamera.SetSelectedObject(a.gameObject);
            Frames(1);
            Taken();
        }

        [TestCase("up")]
        [TestCase("w")]
        public void NavigationKeysStepTheSelectionUp(string key)
        {
            SelectA();
            Step("key " + key + " down");
            Step("key " + key + " up");
            AssertLog("A KeyPressed(273)");
        }

        [Test]
        public void AHeldAxisStepsAtMostEveryQuarterSecond()
        {
            SelectA();
            LifecycleCalls.UseFakeRealTime(true, 20.0, 1.0 / 60.0);
            Frames(1);
            InputCalls.SetAxes(new[] { "Vertical" }, new[] { 1f }, new[] { 0 }, new[] { 0 });
            Idle(60);
            var frames = new List<int>();
            foreach (EventRecorder.Entry entry in EventRecorder.log)
            {
                Assert.AreEqual("A KeyPressed(273)", entry.text);
                frames.Add(entry.frame);
            }
            Assert.AreEqual(4, frames.Count, string.Join(", ", frames.ConvertAll(f => f.ToString()).ToArray()));
            for (int i = 1; i < frames.Count; ++i)
                Assert.GreaterOrEqual(frames[i] - frames[i - 1], 15);
        }

        [Test]
        public void MissingAxisNamesStepNothing()
        {
            SelectA();
            events.stepAxisX = "No such axis";
            events.stepAxisY = "";
            Idle(3);
            AssertLog();
            Assert.AreEqual(0, Errors(""));
        }

        [Test]
        public void ReturnPressesAndClicksTheSelection()
        {
            SelectA();
            Step("key return down");
            Step("key return up");
            AssertLog("A PressChanged(True)", "A PressChanged(False)", "A Clicked()");
            Assert.AreEqual(UICamera.kKeyPointerId, EventRecorder.log[0].pointerId);
        }

        [Test]
        public void EscapeWithTheMouseOnSendsTheBackKeyAndClearsTheSelectionAtTheFramesEnd()
        {
            UseMouse();
            UICamera.SetSelectedObject(a.gameObject);
            Frames(1);
            Taken();
            Step("key escape down");
            AssertLog("A KeyPressed(27)", "A SelectionChanged(False)");
            Assert.IsNull(UICamera.selection);
            Taken();
            Step("key escape up");
            Step("key escape down");
            AssertLog();
        }

        // ---- hover, tooltip, wheel, screen

        // The mouse brought over A while the camera looks away, so it arrives without a button.
        void RestMouseOverA()
        {
            UseMouse();
            events.enabled = false;
            Tap(1, kCentreA);
            events.enabled = true;
            Step();
        }

        [Test]
        public void AMouseAtRestRequestsTheTooltipAndLeavingHidesIt()
        {
            RestMouseOverA();
            AssertLog("A HoverChanged(True)");
            Taken();
            Idle(52);
            AssertLog("A TooltipRequested(True)");
            Taken();
            Step(Touch("began", 1, kCentreB));
            CollectionAssert.AreEqual(new[] { "A TooltipRequested(False)", "A HoverChanged(False)" }, Taken().GetRange(0, 2));
        }

        [Test]
        public void TheWheelScrollsTheHoveredObject()
        {
            RestMouseOverA();
            Taken();
            InputCalls.SetAxes(new[] { "Mouse ScrollWheel" }, new[] { 0.5f }, new[] { 0 }, new[] { 0 });
            Step();
            AssertLog("A Scrolled(0.5)");
        }

        [Test]
        public void AScreenSizeChangeIsReportedOnce()
        {
            int calls = 0;
            bool insideUpdate = false;
            UICamera.screenSizeChanged = () => {
                ++calls;
                insideUpdate = UICamera.activeInstance != null;
            };
            Idle(2);
            SetScreen(480, 640);
            Idle(3);
            Assert.AreEqual(1, calls);
            Assert.IsFalse(insideUpdate);
            Assert.AreEqual(480, UICamera.lastScreenWidth);
        }

        [Test]
        public void AnUpdateWithMovingFingersAllocatesOnlyTheRayCastsHitArrays()
        {
            var update = (Action)Delegate.CreateDelegate(typeof(Action), events, "Update");
            Step(Touch("began", 1, kCentreA), Touch("began", 2, kCentreB));
            var rays = new Ray[2];
            long difference = 0;
            for (int frame = 0; frame < 200; ++frame)
            {
                float dx = frame % 2 == 0 ? 2f : 0f;
                InputCalls.Frame(Touch("moved", 1, kCentreA + new Vector2(dx, 0f)) + "\n" +
                                 Touch("moved", 2, kCentreB + new Vector2(dx, 0f)) + "\n");
                for (int f = 0; f < 2; ++f)
                {
                    Vector2 p = Input.GetTouch(f).position;
                    rays[f] = eye.ScreenPointToRay(new Vector3(p.x, p.y, 0f));
                }
                long before = Allocations.Now();
                update();
                long afterUpdate = Allocations.Now();
                for (int f = 0; f < 2; ++f)
                    Physics.RaycastAll(rays[f], 20f, -1);
                if (frame >= 5)
                    difference += (afterUpdate - before) - (Allocations.Now() - afterUpdate);
            }
            Assert.AreEqual(2, UICamera.CountPressedPointers());
            Assert.AreEqual(0, UICamera.CountDraggingPointers());
            AssertLog("A PressChanged(True)", "B PressChanged(True)");
            Assert.AreEqual(0, difference);
        }

        // ---- bad input

        [Test]
        public void TenFingersAndTheLargestIdLeaveNoPointerBehind()
        {
            var began = new List<string>();
            var ended = new List<string>();
            for (int i = 0; i < 10; ++i)
            {
                began.Add(Touch("began", 10 + i, new Vector2(100f + 40f * i, 480f)));
                ended.Add(Touch("ended", 10 + i, new Vector2(100f + 40f * i, 480f)));
            }
            Step(began.ToArray());
            Assert.AreEqual(10, UICamera.touchPointers.Count);
            Step(ended.ToArray());
            Assert.AreEqual(0, UICamera.touchPointers.Count);
            Assert.AreEqual(0, Errors(""));

            UIPointerState largest = UICamera.GetTouchPointer(int.MaxValue);
            Assert.AreSame(largest, UICamera.GetTouchPointer(int.MaxValue));
            Assert.IsTrue(largest.freshTouch);
            UICamera.ForgetTouch(int.MaxValue);
            Assert.AreEqual(0, UICamera.touchPointers.Count);
            Assert.AreSame(UICamera.mousePointers[2], UICamera.GetTouchPointer(-3));
        }

        [Test]
        public void ABackKeyWithNothingSelectedDoesNothing()
        {
            UseMouse();
            UseKeys();
            Step("key escape down");
            AssertLog();
            Assert.IsNull(UICamera.selection);
            Assert.IsNull(UICamera.pendingSelection);
        }
    }
}
