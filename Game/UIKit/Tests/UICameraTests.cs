using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Touch and mouse pointers: presses, clicks, double clicks, drags, drops and the pointer
    // queries, as whole transcripts of the events the widgets received.
    [TestFixture]
    public class UICameraPointerTests : EventCameraFixture
    {
        static readonly Vector2 kRight = new Vector2(1f, 0f);

        [Test]
        public void ATapPressesReleasesSelectsAndClicks()
        {
            Tap(1, kCentreA);
            AssertLog("A PressChanged(True)", "A PressChanged(False)", "A SelectionChanged(True)", "A Clicked()");
            Assert.AreEqual(0, EventRecorder.log[0].pointerId, "the first finger's slot");
            Assert.AreEqual(EventRecorder.log[0].frame + 1, EventRecorder.log[1].frame);
            Assert.AreEqual(a.gameObject, UICamera.selection);
            Assert.AreEqual(0, UICamera.touchPointers.Count, "a released finger is forgotten");
        }

        [TestCase(15, true)]
        [TestCase(20, false)]
        public void TwoMouseClicksWithin035SecondsAreADoubleClick(int framesApart, bool doubleClick)
        {
            UseMouse();
            Tap(1, kCentreA);
            Idle(framesApart - 2);
            Taken();
            Tap(1, kCentreA);
            List<string> second = Taken();
            Assert.AreEqual(doubleClick, second.Contains("A DoubleClicked()"), string.Join(" | ", second.ToArray()));
            Assert.IsTrue(second.Contains("A Clicked()"));
        }

        [Test]
        public void ATouchWithTwoTapsDoubleClicksAtItsRelease()
        {
            Tap(1, kCentreB);
            Taken();
            Step(Touch("began", 2, kCentreA, 2));
            Step(Touch("ended", 2, kCentreA, 2));
            AssertLog("A PressChanged(True)", "B SelectionChanged(False)", "A PressChanged(False)", "A SelectionChanged(True)",
                      "A Clicked()", "A DoubleClicked()");
        }

        [TestCase(40f, false)]
        [TestCase(41f, true)]
        public void ATouchDragsBeyondFortyPixels(float travel, bool drags)
        {
            Step(Touch("began", 1, kCentreA));
            Taken();
            Step(Touch("moved", 1, kCentreA + kRight * travel));
            if (drags)
                AssertLog("A DragBegan()", "A DragEntered(A)", "A Dragged(41, 0)");
            else
                AssertLog();
        }

        [TestCase(4f, false)]
        [TestCase(5f, true)]
        public void TheMouseDragsBeyondFourPixels(float travel, bool drags)
        {
            UseMouse();
            Step(Touch("began", 1, kCentreA));
            Taken();
            Step(Touch("moved", 1, kCentreA + kRight * travel));
            Assert.AreEqual(drags, Taken().Contains("A DragBegan()"));
        }

        [Test]
        public void AMouseDragOfElevenPixelsSelectsWithoutAClickOverItsObjectAndDropsOverAnother()
        {
            UseMouse();
            Step(Touch("began", 1, kCentreA));
            Step(Touch("moved", 1, kCentreA + kRight * 11f));
            Taken();
            Step(Touch("ended", 1, kCentreA + kRight * 11f));
            AssertLog("A DragExited(A)", "A DragEnded()", "A PressChanged(False)", "A HoverChanged(True)",
                      "A SelectionChanged(True)");

            Step(Touch("began", 1, kCentreA));
            Step(Touch("moved", 1, kCentreA + kRight * 11f));
            Step(Touch("moved", 1, kCentreB));
            Taken();
            Step(Touch("ended", 1, kCentreB));
            AssertLog("B DragExited(A)", "A DragEnded()", "A PressChanged(False)", "B HoverChanged(True)", "B Dropped(A)");
        }

        [Test]
        public void LeavingTheObjectBeforeTheDragDistanceStartsTheDragAtOnce()
        {
            var edge = new Vector2(316f, 480f);
            Step(Touch("began", 1, edge));
            Taken();
            Step(Touch("moved", 1, edge + kRight * 8f));
            AssertLog("A DragBegan()", "A DragEntered(A)", "A DragExited(A)", "B DragEntered(A)", "A Dragged(8, 0)");
        }

        [Test]
        public void AHandlerCannotSwitchTheClickOfANoClickDragBackOn()
        {
            EventRecorder.reaction = (recorder, message) => {
                if (message == "Dragged")
                    UICamera.activePointer.clickPolicy = UIClickPolicy.ClickIfStill;
            };
            Step(Touch("began", 1, kCentreA));
            Step(Touch("moved", 1, kCentreA + kRight * 50f));
            Step(Touch("moved", 1, kCentreA));
            Step(Touch("ended", 1, kCentreA));
            CollectionAssert.DoesNotContain(Taken(), "A Clicked()");
        }

        [Test]
        public void WithoutMultiTouchASecondFingerIsIgnoredAndTheFirstIsPointerOne()
        {
            events.multiTouch = false;
            Step(Touch("began", 1, kCentreA), Touch("began", 2, kCentreB));
            Step(Touch("ended", 1, kCentreA), Touch("ended", 2, kCentreB));
            AssertLog("A PressChanged(True)", "A PressChanged(False)", "A SelectionChanged(True)", "A Clicked()");
            foreach (EventRecorder.Entry entry in EventRecorder.log)
                Assert.AreEqual(1, entry.pointerId);
        }

        [Test]
        public void TwoFingersPressTwoObjectsAndOneDrags()
        {
            Step(Touch("began", 1, kCentreA), Touch("began", 2, kCentreB));
            Step(Touch("moved", 1, kCentreA + kRight * 60f));
            Assert.IsTrue(UICamera.IsPressed(a.gameObject));
            Assert.IsTrue(UICamera.IsPressed(b.gameObject));
            Assert.IsFalse(UICamera.IsPressed(null));
            Assert.AreEqual(2, UICamera.CountPressedPointers());
            Assert.AreEqual(1, UICamera.CountDraggingPointers());
        }

        [Test]
        public void ThePointerRayIsTheActiveCamerasRayInsideAHandlerAndZeroOutside()
        {
            var rays = new List<Ray>();
            EventRecorder.reaction = (recorder, message) => rays.Add(UICamera.GetPointerRay());
            Step(Touch("began", 1, kCentreA));
            Ray expected = eye.ScreenPointToRay(new Vector3(kCentreA.x, kCentreA.y, 0f));
            Assert.AreEqual(1, rays.Count);
            AssertNear(expected.origin, rays[0].origin, 1e-4f, "origin");
            AssertNear(expected.direction, rays[0].direction, 1e-4f, "direction");
            Ray outside = UICamera.GetPointerRay();
            Assert.AreEqual(Vector3.zero, outside.origin);
            Assert.AreEqual(Vector3.zero, outside.direction);
        }

        [Test]
        public void NothingIsHighlightedDuringTouchInput()
        {
            var highlighted = new List<bool>();
            EventRecorder.reaction = (recorder, message) => highlighted.Add(UICamera.IsHighlighted(recorder.gameObject));
            Tap(1, kCentreA);
            CollectionAssert.AreEqual(new[] { false, false, false, false }, highlighted);
            Assert.AreEqual(UIInputScheme.Touch, UICamera.inputScheme);
        }

        [Test]
        public void PausingReleasesAPressedFingerWithoutAClickAndForgetsIt()
        {
            Step(Touch("began", 1, kCentreA));
            eye.gameObject.SendMessage("OnApplicationPause", true);
            AssertLog("A PressChanged(True)", "A PressChanged(False)", "A SelectionChanged(True)");
            Assert.AreEqual(0, UICamera.touchPointers.Count);
            Assert.AreEqual(0, UICamera.CountPressedPointers());
        }

        [Test]
        public void AFingerThatVanishesWithoutAnEndIsReleasedWithoutAClick()
        {
            Step(Touch("began", 1, kCentreA));
            Step("touch-drop 1");
            // The platform forgets its touches (as a reset of its input does).
            InputCalls.BeginInputFrames();
            Step();
            AssertLog("A PressChanged(True)", "A PressChanged(False)", "A SelectionChanged(True)");
            Assert.AreEqual(0, UICamera.CountPressedPointers());
            Assert.AreEqual(0, UICamera.touchPointers.Count);
        }

        [Test]
        public void AHandlerThatThrowsLeavesTheNextEventsDelivered()
        {
            EventRecorder.reaction = (recorder, message) => {
                if (message == "Clicked")
                    throw new InvalidOperationException("handler failed");
            };
            Tap(1, kCentreA);
            EventRecorder.reaction = null;
            Taken();
            Tap(1, kCentreB);
            AssertLog("B PressChanged(True)", "A SelectionChanged(False)", "B PressChanged(False)", "B SelectionChanged(True)",
                      "B Clicked()");
        }

        [Test]
        public void AHandlerThatDestroysItsObjectOrTheEventCameraBreaksNothing()
        {
            EventRecorder.reaction = (recorder, message) => {
                if (message == "PressChanged")
                    Object.Destroy(recorder.gameObject);
            };
            Tap(1, kCentreA);
            Idle(1);
            Assert.IsTrue(a == null);
            EventRecorder.reaction = (recorder, message) => Object.DestroyImmediate(events);
            Tap(1, kCentreB);
            Idle(2);
            Assert.AreEqual(0, UICamera.eventCameras.count);
            Assert.AreEqual(0, Errors(""));
        }
    }
}
