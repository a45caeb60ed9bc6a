using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // A slider that counts its redraws.
    public class CountingSlider : UISliderControl
    {
        public int redraws;

        public override void UpdateVisuals()
        {
            ++redraws;
            base.UpdateVisuals();
        }
    }

    // Progress controls and sliders driven through their operations and the UI event messages.
    [TestFixture]
    public class UIProgressControlTests : ValueControlFixture
    {
        CountingSlider Started(UIFillOrder order = UIFillOrder.FromLeft, int steps = 0, float value = 1f)
        {
            var slider = Control<CountingSlider>(order);
            slider.stepCount = steps;
            slider.storedValue = value;
            Frames(1);
            slider.redraws = 0;
            return slider;
        }

        [Test]
        public void ALabelShowsTheNotifyingControlsValueOrPercent()
        {
            CountingSlider slider = Started(steps: 0, value: 0f);
            var value = MakeChild("Value", panel.gameObject).AddComponent<UILabelWidget>();
            var percent = MakeChild("Percent", panel.gameObject).AddComponent<UILabelWidget>();
            value.SetText("none");
            value.ShowActiveProgressValue();
            Assert.AreEqual("none", value.GetText(), "nothing without a notifying control");
            UIEventCallback.AddToList(slider.changeCallbacks, value.ShowActiveProgressValue);
            UIEventCallback.AddToList(slider.changeCallbacks, percent.ShowActiveProgressPercent);
            slider.SetValue(0.256f);
            Assert.AreEqual("0.26", value.GetText());
            Assert.AreEqual("26%", percent.GetText());
            slider.SetValue(1f);
            Assert.AreEqual("1.00", value.GetText());
            Assert.AreEqual("100%", percent.GetText());
        }

        [Test]
        public void AStepControlRedrawsAndNotifiesOnlyWhenItsStepChanges()
        {
            CountingSlider slider = Started(steps: 5, value: 0f);
            UIProgressControl seen = null;
            UIEventCallback.AddToList(slider.changeCallbacks, () => { seen = UIProgressControl.notifyingControl; changes.Add("x"); });
            slider.SetValue(0.3f);
            Assert.AreEqual(0.3f, slider.storedValue);
            Assert.AreEqual(0.25f, slider.GetValue());
            Assert.AreEqual(1, slider.redraws);
            Assert.AreEqual(1, changes.Count);
            Assert.AreSame(slider, seen);
            Assert.IsNull(UIProgressControl.notifyingControl, "reset after the callbacks");
            slider.SetValue(0.32f);
            Assert.AreEqual(0.32f, slider.storedValue);
            Assert.AreEqual(1, slider.redraws, "same step: no redraw");
            Assert.AreEqual(1, changes.Count, "same step: no callback");
        }

        [TestCase(1, 1f, 1.5f)]
        [TestCase(0, 0.5f, float.NaN)]
        [TestCase(0, 0.5f, float.PositiveInfinity)]
        [TestCase(5, 0.5f, float.NegativeInfinity)]
        public void AValueThatClampsToTheStoredOneOrIsNotFiniteChangesNothing(int steps, float value, float set)
        {
            CountingSlider slider = Started(steps: steps, value: value);
            UIEventCallback.AddToList(slider.changeCallbacks, Recorder("change"));
            Vector4 region = slider.foreground.GetVisibleRegion();
            slider.SetValue(set);
            Assert.AreEqual(value, slider.storedValue);
            Assert.AreEqual(0, slider.redraws);
            Assert.IsEmpty(changes);
            AssertNear(region, slider.foreground.GetVisibleRegion(), 0f, "region");
        }

        [Test]
        public void StepCountOneIsContinuous()
        {
            CountingSlider slider = Started(steps: 1, value: 0f);
            slider.SetValue(0.3f);
            Assert.AreEqual(0.3f, slider.GetValue());
        }

        [TestCase(25, 1.7f, 20, 1f)]
        [TestCase(-3, -0.5f, 0, 0f)]
        [TestCase(7, 0.4f, 7, 0.4f)]
        public void ValidationClampsTheStepCountAndTheStoredValue(int steps, float value, int expectedSteps, float expectedValue)
        {
            CountingSlider slider = Started();
            slider.stepCount = steps;
            slider.storedValue = value;
            slider.Revalidate();
            Assert.AreEqual(expectedSteps, slider.stepCount);
            Assert.AreEqual(expectedValue, slider.storedValue);
            Assert.AreEqual(1, slider.redraws, "redrawn when active");
        }

        [Test]
        public void ValidationOfAnInactiveControlOnlyClamps()
        {
            CountingSlider slider = Started();
            slider.enabled = false;
            slider.stepCount = 30;
            slider.storedValue = 2f;
            slider.Revalidate();
            Assert.AreEqual(20, slider.stepCount);
            Assert.AreEqual(1f, slider.storedValue);
            Assert.AreEqual(0, slider.redraws);
        }

        // (order, steps, key, expected value from 0.5)
        [TestCase(UIFillOrder.FromLeft, 0, KeyCode.RightArrow, 0.625f)]
        [TestCase(UIFillOrder.FromLeft, 0, KeyCode.LeftArrow, 0.375f)]
        [TestCase(UIFillOrder.FromLeft, 3, KeyCode.RightArrow, 1f)]
        [TestCase(UIFillOrder.FromLeft, 0, KeyCode.UpArrow, 0.5f)]
        [TestCase(UIFillOrder.FromRight, 0, KeyCode.RightArrow, 0.625f)]
        [TestCase(UIFillOrder.FromBottom, 0, KeyCode.UpArrow, 0.625f)]
        [TestCase(UIFillOrder.FromTop, 0, KeyCode.DownArrow, 0.375f)]
        [TestCase(UIFillOrder.FromBottom, 0, KeyCode.RightArrow, 0.5f)]
        [TestCase(UIFillOrder.FromLeft, 0, KeyCode.Space, 0.5f)]
        public void ArrowKeysOfTheAxisStepTheStoredValue(UIFillOrder order, int steps, KeyCode key, float expected)
        {
            CountingSlider slider = Started(order, steps, 0.5f);
            UICamera.Notify(slider.gameObject, UIMessages.KeyPressed, key);
            Assert.AreEqual(expected, slider.storedValue, 1e-6f);
        }

        [Test]
        public void KeysStepTheStoredValueNotTheQuantisedOne()
        {
            CountingSlider slider = Started(steps: 5, value: 0.3f);
            slider.KeyPressed(KeyCode.RightArrow);
            Assert.AreEqual(0.55f, slider.storedValue, 1e-6f);
            Assert.AreEqual(0.5f, slider.GetValue());
            slider.enabled = false;
            slider.KeyPressed(KeyCode.RightArrow);
            Assert.AreEqual(0.55f, slider.storedValue, 1e-6f, "a disabled slider ignores keys");
        }

        [TestCase(UIFillOrder.FromLeft, 0f, 0f, 0.25f, 1f)]
        [TestCase(UIFillOrder.FromRight, 0.75f, 0f, 1f, 1f)]
        [TestCase(UIFillOrder.FromBottom, 0f, 0f, 1f, 0.25f)]
        [TestCase(UIFillOrder.FromTop, 0f, 0.75f, 1f, 1f)]
        public void TheForegroundIsCutToTheValue(UIFillOrder order, float x0, float y0, float x1, float y1)
        {
            CountingSlider slider = Started(order, 0, 0f);
            slider.SetValue(0.25f);
            AssertRegion(x0, y0, x1, y1, slider.foreground);
        }

        [TestCase(UIFillOrder.FromTop, UIFillMode.AlongY, true)]
        [TestCase(UIFillOrder.FromLeft, UIFillMode.AlongX, false)]
        public void APartialSpriteForegroundIsFilledInsteadOfCut(UIFillOrder order, UIFillMode mode, bool reversed)
        {
            var slider = Control<CountingSlider>(order);
            var front = (UISpriteWidget)slider.foreground;
            front.SetDrawKind(UISpriteKind.Partial);
            slider.storedValue = 0.4f;
            Frames(1);
            Assert.AreEqual(mode, front.GetFillMode());
            Assert.AreEqual(reversed, front.GetFillReversed());
            Assert.AreEqual(0.4f, front.GetFillFraction(), 1e-6f);
            AssertRegion(0f, 0f, 1f, 1f, front);
        }

        [TestCase(UIFillOrder.FromLeft, -45f)]
        [TestCase(UIFillOrder.FromRight, 45f)]
        public void TheMarkerSitsAtTheValueInsideTheForegroundsBorder(UIFillOrder order, float x)
        {
            var slider = Control<CountingSlider>(order);
            var front = (UISpriteWidget)slider.foreground;
            front.SetSpriteName("framed");
            front.SetDrawKind(UISpriteKind.NineSlice);
            GameObject thumb = MakeChild("Marker", slider.gameObject);
            thumb.transform.localPosition = new Vector3(3f, 7f, 5f);
            slider.marker = thumb.transform;
            slider.storedValue = 0.25f;
            Frames(1);
            AssertNear(new Vector3(x, 0f, 0f), thumb.transform.localPosition, 1e-4f, "marker");
        }

        [Test]
        public void AMarkerWithinAThousandthOfItsPlaceIsNotMoved()
        {
            var slider = Control<CountingSlider>(UIFillOrder.FromLeft);
            GameObject thumb = MakeChild("Marker", slider.gameObject);
            slider.marker = thumb.transform;
            slider.PlaceMarker(slider.transform.TransformPoint(new Vector3(20f, 0f, 0f)));
            thumb.transform.localPosition = new Vector3(20.0005f, 0f, 0f);
            slider.PlaceMarker(slider.transform.TransformPoint(new Vector3(20f, 0f, 0f)));
            Assert.AreEqual(20.0005f, thumb.transform.localPosition.x, 1e-6f, "not moved");
            slider.PlaceMarker(slider.transform.TransformPoint(new Vector3(30.4f, 0f, 0f)));
            Assert.AreEqual(30f, thumb.transform.localPosition.x, 1e-4f, "moved and rounded");
        }

        [Test]
        public void AlphaSwitchesTheCollidersOfForegroundAndMarker()
        {
            var slider = Control<CountingSlider>(UIFillOrder.FromLeft);
            UITools.AddWidgetCollider(slider.foreground.gameObject);
            UISpriteWidget thumb = Sprite("Marker", slider.gameObject, 10, 10);
            UITools.AddWidgetCollider(thumb.gameObject);
            slider.marker = thumb.transform;
            Frames(1);
            Collider[] hits = { slider.foreground.GetComponent<Collider>(), thumb.GetComponent<Collider>(), slider.background.GetComponent<Collider>() };
            slider.SetAlpha(0f);
            Assert.AreEqual(0f, slider.GetAlpha());
            Assert.AreEqual(0f, thumb.GetAlpha());
            foreach (Collider hit in hits)
                Assert.IsFalse(hit.enabled, hit.name);
            slider.SetAlpha(1f);
            foreach (Collider hit in hits)
                Assert.IsTrue(hit.enabled, hit.name);
        }

        [Test]
        public void StartWithoutAForegroundWarnsOnceAndDisablesTheControl()
        {
            var slider = Control<CountingSlider>(UIFillOrder.FromLeft);
            Object.DestroyImmediate(slider.foreground.gameObject);
            slider.background.autoFitCollider = false;
            UIEventCallback.AddToList(slider.changeCallbacks, Recorder("change"));
            Frames(2);
            Assert.AreEqual(1, Warnings(UIProgressControl.kNoForegroundWarning));
            Assert.AreEqual(slider.GetInstanceID(), LifecycleCalls.CapturedLogContext(UIProgressControl.kNoForegroundWarning), "the control is the context");
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(UIProgressControl.kNoForegroundWarning, -1), "nothing else of it");
            Assert.IsFalse(slider.enabled);
            Assert.AreEqual(0, slider.redraws);
            Assert.IsEmpty(changes);
            Assert.IsFalse(slider.background.autoFitCollider);
        }

        [Test]
        public void StartRunsTheCallbacksOnceWithTheControlNotifying()
        {
            var slider = Control<CountingSlider>(UIFillOrder.FromLeft);
            slider.storedValue = 0.5f;
            slider.background.autoFitCollider = false;
            UIEventCallback.AddToList(slider.changeCallbacks, Recorder("change"));
            Frames(3);
            CollectionAssert.AreEqual(new[] { "change 0.5" }, changes);
            Assert.IsTrue(slider.background.autoFitCollider);
            AssertRegion(0f, 0f, 0.5f, 1f, slider.foreground);
        }

        [Test]
        public void ANewForegroundIsDrawnOnTheNextFrame()
        {
            CountingSlider slider = Started(value: 0.5f);
            UISpriteWidget other = Sprite("Other", slider.gameObject, 100, 10);
            slider.SetForeground(other);
            Assert.IsTrue(slider.redrawPending);
            AssertRegion(0f, 0f, 1f, 1f, other);
            Frames(1);
            AssertRegion(0f, 0f, 0.5f, 1f, other);
            slider.redraws = 0;
            slider.SetForeground(other);
            Frames(1);
            Assert.AreEqual(0, slider.redraws, "the same widget: nothing");
        }

        [Test]
        public void AThrowingCallbackLeavesOtherControlsNotifying()
        {
            CountingSlider first = Started(value: 0f);
            UIEventCallback.AddToList(first.changeCallbacks, () => { throw new InvalidOperationException("callback fault"); });
            Assert.Throws<InvalidOperationException>(() => first.SetValue(0.5f));
            Assert.IsNull(UIProgressControl.notifyingControl);
            var second = Control<CountingSlider>(UIFillOrder.FromLeft);
            second.storedValue = 0f;
            Frames(1);
            UIEventCallback.AddToList(second.changeCallbacks, Recorder("second"));
            second.SetValue(0.5f);
            CollectionAssert.AreEqual(new[] { "second 0.5" }, changes);
        }

        [Test]
        public void AChangeMadeInsideACallbackRedrawsButDoesNotNotify()
        {
            CountingSlider first = Started(value: 0f);
            CountingSlider second = Started(value: 0f);
            UIEventCallback.AddToList(second.changeCallbacks, Recorder("second"));
            UIEventCallback.AddToList(first.changeCallbacks, () => second.SetValue(0.75f));
            first.SetValue(0.5f);
            Assert.AreEqual(0.75f, second.GetValue());
            AssertRegion(0f, 0f, 0.75f, 1f, second.foreground);
            Assert.IsEmpty(changes);
        }

        // A foreground offset from the control's origin: the point is taken into its own space.
        [TestCase(200f, 0.5f)]
        [TestCase(100f, 0f)]
        [TestCase(300f, 1f)]
        public void PointsAreComparedInTheForegroundsOwnSpace(float x, float expected)
        {
            var slider = Control<CountingSlider>(UIFillOrder.FromLeft);
            UIWidget front = slider.foreground;
            front.SetRawPivot(UIPivot.Left);
            front.transform.localPosition = new Vector3(100f, 0f, 0f);
            Assert.AreEqual(expected, slider.PointToValue(new Vector2(x, 0f)), 1e-5f);
        }

        [TestCase(UIFillOrder.FromLeft)]
        [TestCase(UIFillOrder.FromBottom)]
        public void AForegroundWithoutExtentKeepsTheValue(UIFillOrder order)
        {
            var slider = Control<CountingSlider>(order, 0, 0);
            slider.storedValue = 0.3f;
            Frames(1);
            Vector4 region = slider.foreground.GetVisibleRegion();
            slider.SetValue(slider.PointToValue(new Vector2(0f, 0f)));
            Assert.AreEqual(0.3f, slider.GetValue());
            AssertNear(region, slider.foreground.GetVisibleRegion(), 0f, "region");
        }

        [Test]
        public void BadStoredDataRaisesNothingAndDrawsNoNaN()
        {
            var slider = Control<CountingSlider>(UIFillOrder.FromLeft);
            slider.stepCount = 1000;
            slider.changeCallbacks = null;
            slider.marker = slider.foreground.transform;
            slider.storedValue = 0.3f;
            Frames(2);
            slider.SetValue(0.6f);
            slider.KeyPressed(KeyCode.RightArrow);
            Object.DestroyImmediate(slider.background.GetComponent<Collider>());
            Object.DestroyImmediate(slider.foreground.gameObject);
            slider.SetValue(0.1f);
            slider.SetAlpha(0.5f);
            Frames(1);
            Assert.IsFalse(float.IsNaN(slider.GetValue()));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }

        // (legacy direction, inverted, fill order)
        [TestCase(0, false, UIFillOrder.FromLeft)]
        [TestCase(0, true, UIFillOrder.FromRight)]
        [TestCase(1, false, UIFillOrder.FromBottom)]
        [TestCase(1, true, UIFillOrder.FromTop)]
        public void TheOlderFormIsConvertedOnceAtStart(int direction, bool inverted, UIFillOrder expected)
        {
            var slider = Control<CountingSlider>(UIFillOrder.FromLeft);
            UIWidget front = slider.foreground;
            slider.foreground = null;
            slider.legacyForeground = front.transform;
            slider.legacyDirection = direction;
            slider.legacyInverted = inverted;
            slider.legacyValue = 0.3f;
            Frames(1);
            Assert.AreEqual(expected, slider.fillOrder);
            Assert.AreEqual(0.3f, slider.storedValue);
            Assert.AreEqual(2, slider.legacyDirection);
            Assert.AreSame(front, slider.foreground);
            Assert.AreEqual(inverted, slider.inverted);
            slider.legacyValue = 0.9f;
            slider.Revalidate();
            Assert.AreEqual(0.3f, slider.storedValue, "converted once");
        }
    }
}
