using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIScrollBarControlTests : ValueControlFixture
    {
        UIScrollBarControl Bar(UIFillOrder order, float size, float value)
        {
            var bar = Control<UIScrollBarControl>(order);
            bar.barFraction = size;
            bar.storedValue = value;
            Frames(1);
            return bar;
        }

        [TestCase(UIFillOrder.FromLeft, 0f, 0f, 0f, 0.25f, 1f)]
        [TestCase(UIFillOrder.FromLeft, 1f, 0.75f, 0f, 1f, 1f)]
        [TestCase(UIFillOrder.FromLeft, 0.5f, 0.375f, 0f, 0.625f, 1f)]
        [TestCase(UIFillOrder.FromRight, 0f, 0.75f, 0f, 1f, 1f)]
        [TestCase(UIFillOrder.FromBottom, 0f, 0f, 0f, 1f, 0.25f)]
        [TestCase(UIFillOrder.FromTop, 0f, 0f, 0.75f, 1f, 1f)]
        public void TheBarCoversItsShareAtTheValue(UIFillOrder order, float value, float x0, float y0, float x1, float y1)
        {
            UIScrollBarControl bar = Bar(order, 0.25f, value);
            AssertRegion(x0, y0, x1, y1, bar.foreground);
        }

        [Test]
        public void ABarOfTheWholeTrackKeepsItsValueUnderThePointer()
        {
            UIScrollBarControl bar = Bar(UIFillOrder.FromLeft, 0.25f, 0.3f);
            bar.SetBarSize(1.7f);
            Assert.AreEqual(1f, bar.GetBarSize());
            AssertRegion(0f, 0f, 1f, 1f, bar.foreground);
            foreach (float x in new[] { -100f, 0f, 60f })
                Assert.AreEqual(0.3f, bar.PointToValue(new Vector2(x, 0f)), "at " + x);
        }

        [Test]
        public void ABarSizeChangeNotifiesAndRedrawsOnlyWhenTheClampedSizeDiffers()
        {
            UIScrollBarControl bar = Bar(UIFillOrder.FromLeft, 1f, 0f);
            UIEventCallback.AddToList(bar.changeCallbacks, Recorder("change"));
            bar.SetBarSize(0.5f);
            CollectionAssert.AreEqual(new[] { "change 0" }, changes);
            AssertRegion(0f, 0f, 0.5f, 1f, bar.foreground);
            Assert.IsFalse(bar.redrawPending);
            bar.SetBarSize(0.5f);
            bar.foreground.SetVisibleRegion(new Vector4(0f, 0f, 1f, 1f));
            bar.SetBarSize(0.5f);
            bar.SetBarSize(float.NaN);
            Assert.AreEqual(1, changes.Count);
            AssertRegion(0f, 0f, 1f, 1f, bar.foreground);
            Assert.IsFalse(bar.redrawPending, "no redraw asked for");
        }

        [Test]
        public void AnInactiveBarDrawsItsNewSizeOnItsNextFrame()
        {
            UIScrollBarControl bar = Bar(UIFillOrder.FromLeft, 1f, 0f);
            UIEventCallback.AddToList(bar.changeCallbacks, Recorder("change"));
            bar.enabled = false;
            bar.SetBarSize(0.25f);
            Assert.IsEmpty(changes);
            AssertRegion(0f, 0f, 1f, 1f, bar.foreground);
            bar.enabled = true;
            Frames(1);
            AssertRegion(0f, 0f, 0.25f, 1f, bar.foreground);
        }

        // The bar's centre follows the pointer on a centred 200-wide track.
        [TestCase(UIFillOrder.FromLeft, 0f, 0.5f)]
        [TestCase(UIFillOrder.FromLeft, 75f, 1f)]
        [TestCase(UIFillOrder.FromLeft, -75f, 0f)]
        [TestCase(UIFillOrder.FromRight, 75f, 0f)]
        [TestCase(UIFillOrder.FromRight, -37.5f, 0.75f)]
        public void APointOnTheTrackGivesTheValueWhoseBarCentreIsThere(UIFillOrder order, float x, float expected)
        {
            UIScrollBarControl bar = Bar(order, 0.25f, 0f);
            Assert.AreEqual(expected, bar.PointToValue(new Vector2(x, 0f)), 1e-5f);
        }

        [Test]
        public void TheMarkerFollowsTheDrawnBarsCentre()
        {
            var bar = Control<UIScrollBarControl>(UIFillOrder.FromLeft);
            GameObject thumb = MakeChild("Marker", bar.gameObject);
            bar.marker = thumb.transform;
            bar.barFraction = 0.25f;
            bar.storedValue = 1f;
            Frames(1);
            AssertNear(new Vector3(75f, 0f, 0f), thumb.transform.localPosition, 1e-4f, "marker");
        }

        [TestCase(1, false, UIFillOrder.FromTop)]
        [TestCase(1, true, UIFillOrder.FromBottom)]
        [TestCase(0, false, UIFillOrder.FromLeft)]
        [TestCase(0, true, UIFillOrder.FromRight)]
        public void TheOlderFormIsConvertedAtStart(int orientation, bool inverted, UIFillOrder expected)
        {
            var bar = Control<UIScrollBarControl>(UIFillOrder.FromLeft);
            bar.legacyOrientation = orientation;
            bar.legacyInverted = inverted;
            bar.legacyScrollValue = 0.6f;
            Frames(1);
            Assert.AreEqual(expected, bar.fillOrder);
            Assert.AreEqual(0.6f, bar.storedValue);
            Assert.AreEqual(2, bar.legacyOrientation);
        }
    }
}
