using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Centring on a child and relaying item events, over a horizontal scroll area whose "Grid"
    // child holds the items.
    [TestFixture]
    public class UIChildCenteringTests : ScrollFixture
    {
        UIScrollArea area;
        GameObject grid;
        QuadWidget[] items;

        // Items 100 wide at the x positions given, under the grid.
        UIChildCentering Centering(UIScrollAxes axes, params float[] xs)
        {
            area = Area(axes);
            grid = Child("Grid", panel.gameObject);
            items = new QuadWidget[xs.Length];
            for (int i = 0; i < xs.Length; ++i)
                items[i] = Item("Item " + i, xs[i], 0f, 100, 100, grid);
            return grid.AddComponent<UIChildCentering>();
        }

        UISpringMover Mover { get { return panel.GetComponent<UISpringMover>(); } }

        static void Hold(Vector2 pixel, int frames)
        {
            for (int i = 0; i < frames; ++i)
                Step(Touch("moved", 1, pixel));
        }

        [Test]
        public void AfterAFlickTheChildNearestTheRestingPointIsCentredNotTheNearestNow()
        {
            UIChildCentering centering = Centering(UIScrollAxes.HorizontalOnly, 0f, 100f, 200f, 300f, 400f);
            Frames(1);
            Assert.AreSame(items[0].gameObject, centering.GetLastCentered(), "the nearest at the start");
            PressAndMove(1, -41f, -71f, -101f, -131f);
            // Where the content stands and where its inertia would carry it, in the window's space.
            float x = X, pick = -area.GetInertia().x / Scale * area.inertiaGain * 0.1f;
            int now = Nearest(x, 0f), resting = Nearest(x, pick);
            Assert.AreNotEqual(now, resting, "the flick carries the content past the nearest child");
            Step(Touch("ended", 1, Pixel(-131f, 0f)));
            Assert.AreSame(items[resting].gameObject, centering.GetLastCentered());
            Assert.AreEqual(Vector3.zero, area.GetInertia(), "the inertia is spent on the choice");
            Assert.AreEqual(-items[resting].transform.localPosition.x, Mover.springTarget.x, 1e-3f);
            Assert.AreEqual(8f, Mover.springStrength);
            Frames(120);
            Assert.AreEqual(-items[resting].transform.localPosition.x, X, 1e-3f, "glided onto the child");
        }

        float X { get { return panel.transform.localPosition.x; } }

        // The item whose centre is nearest the pick point (both relative to the window's centre).
        int Nearest(float panelX, float pick)
        {
            int best = 0;
            for (int i = 1; i < items.Length; ++i)
                if (Mathf.Abs(items[i].transform.localPosition.x + panelX - pick) <
                    Mathf.Abs(items[best].transform.localPosition.x + panelX - pick))
                    best = i;
            return best;
        }

        [TestCase(2, 60f, 1)]
        [TestCase(2, 40f, 2)]
        [TestCase(2, -60f, 3)]
        [TestCase(0, 60f, 0)]
        [TestCase(4, -60f, 4)]
        public void AShortDragPastThePageThresholdMovesOneChildOn(int start, float drag, int expected)
        {
            var xs = new float[5];
            for (int i = 0; i < 5; ++i)
                xs[i] = (i - start) * 300f;
            UIChildCentering centering = Centering(UIScrollAxes.HorizontalOnly, xs);
            centering.pageThreshold = 50f;
            Frames(2);
            Assert.AreSame(items[start].gameObject, centering.GetLastCentered());
            Step(Touch("began", 1, kCentre));
            Step(Touch("moved", 1, Pixel(drag, 0f)));
            Hold(Pixel(drag, 0f), 30);
            Step(Touch("ended", 1, Pixel(drag, 0f)));
            Assert.AreSame(items[expected].gameObject, centering.GetLastCentered());
            Frames(120);
            Assert.AreEqual(-xs[expected], X, 1e-3f, "the panel glided onto it");
        }

        [TestCase(-50f, 50f)]
        [TestCase(50f, -50f)]
        public void OfTwoChildrenAtTheSameDistanceTheEarlierIsCentred(float first, float second)
        {
            UIChildCentering centering = Centering(UIScrollAxes.HorizontalOnly, first, second);
            Frames(1);
            Assert.AreSame(items[0].gameObject, centering.GetLastCentered());
        }

        [Test]
        public void ANegativePageThresholdIsMadePositive()
        {
            UIChildCentering centering = Centering(UIScrollAxes.HorizontalOnly, 0f, 300f);
            centering.pageThreshold = -50f;
            Frames(1);
            Assert.AreEqual(50f, centering.pageThreshold);
        }

        [Test]
        public void WithoutAScrollAreaAboveItWarnsOnceAndDisablesItself()
        {
            GameObject loose = Child("Loose", root);
            var centering = loose.AddComponent<UIChildCentering>();
            Frames(3);
            Assert.AreEqual(1, Warnings(UIChildCentering.kNoScrollAreaWarning));
            Assert.AreEqual(centering.GetInstanceID(), LifecycleCalls.CapturedLogContext(UIChildCentering.kNoScrollAreaWarning), "the component as context");
            Assert.IsFalse(centering.enabled);
        }

        [Test]
        public void TheCentringTakesOverTheAreasAndTheBarsDragFinished()
        {
            area = Area(UIScrollAxes.HorizontalOnly);
            area.horizontalBar = Bar("Bar", UIFillOrder.FromLeft);
            grid = Child("Grid", panel.gameObject);
            var centering = grid.AddComponent<UIChildCentering>();
            Frames(1);
            Assert.IsNotNull(area.dragFinished);
            Assert.AreSame(centering, area.dragFinished.Target);
            Assert.AreSame(centering, area.horizontalBar.dragFinished.Target);
            Assert.IsNull(centering.GetLastCentered(), "no children: nothing centred");
        }

        [Test]
        public void ClickingAnItemOfAVerticalListWithoutCentringGlidesThePanelsYOntoIt()
        {
            area = Area(UIScrollAxes.VerticalOnly);
            panel.transform.localPosition = new Vector3(7f, 0f, 0f);
            QuadWidget item = Item("Item", 30f, -120f, 100, 20);
            item.gameObject.AddComponent<UIClickCentering>();
            Frames(1);
            item.SendMessage(UIMessages.Clicked);
            Assert.IsNotNull(Mover);
            AssertNear(new Vector3(7f, 120f, 0f), Mover.springTarget, 1e-4f, "x kept, y to minus the item's");
            Assert.AreEqual(6f, Mover.springStrength);
            Frames(120);
            AssertNear(new Vector3(7f, 120f, 0f), panel.transform.localPosition, 1e-3f, "glided");
        }

        [Test]
        public void ClickingAnItemUnderACentringCentresIt()
        {
            UIChildCentering centering = Centering(UIScrollAxes.HorizontalOnly, 0f, 300f, 600f);
            items[2].gameObject.AddComponent<UIClickCentering>();
            Frames(1);
            items[2].SendMessage(UIMessages.Clicked);
            Assert.AreSame(items[2].gameObject, centering.GetLastCentered());
            Assert.AreEqual(-600f, Mover.springTarget.x, 1e-3f);
        }

        // ---- the relay

        [Test]
        public void TheRelayForwardsPressDragAndScrollToTheArea()
        {
            area = Area(UIScrollAxes.HorizontalOnly);
            area.dragStartsSoftly = false;
            QuadWidget item = Item("Item", 0f, 0f, 1200, 100);
            Frames(1);
            Step(Touch("began", 1, kCentre));
            Assert.IsTrue(area.held, "press");
            Step(Touch("moved", 1, Pixel(50f, 0f)));
            Assert.AreEqual(50f, X, 1e-3f, "drag");
            Step(Touch("ended", 1, Pixel(50f, 0f)));
            Assert.IsFalse(area.held, "release");
            item.SendMessage(UIMessages.Scrolled, 2f);
            Assert.AreEqual(0.5f, area.scrollSpeed, 1e-6f, "scroll");
        }

        [Test]
        public void TheOlderLinkMovesIntoTheLinkAtEnableAndIsNoLongerFollowedAutomatically()
        {
            area = Area(UIScrollAxes.HorizontalOnly);
            var other = Child("Other", root).AddComponent<UIPanel>().gameObject.AddComponent<UIScrollArea>();
            QuadWidget item = Item("Item", 0f, 0f, 100, 100);
            var relay = item.GetComponent<UIScrollAreaRelay>();
            relay.enabled = false;
            relay.legacyScrollArea = other;
            relay.enabled = true;
            Assert.AreSame(other, relay.scrollArea);
            Assert.IsNull(relay.legacyScrollArea);
            Frames(1);
            Assert.AreSame(other, relay.scrollArea, "a link set by hand stays");
            Assert.IsFalse(relay.autoFound);
            Step(Touch("began", 1, kCentre));
            Assert.IsTrue(other.held, "the press goes to the linked area");
            Assert.IsFalse(area.held);
            Step(Touch("ended", 1, kCentre));
            Assert.AreSame(other, relay.scrollArea, "not looked up again after the release");
        }

        [Test]
        public void AnItemMovedIntoAnotherAreaForwardsToItAfterTheRelease()
        {
            area = Area(UIScrollAxes.HorizontalOnly);
            UIPanel otherPanel = Child("Other", root).AddComponent<UIPanel>();
            otherPanel.clipMode = UIClipMode.SoftEdges;
            otherPanel.SetBaseClipRegion(new Vector4(0f, 0f, 300f, 200f));
            var other = otherPanel.gameObject.AddComponent<UIScrollArea>();
            QuadWidget item = Item("Item", 0f, 0f, 100, 100);
            var relay = item.GetComponent<UIScrollAreaRelay>();
            Frames(1);
            Assert.AreSame(area, relay.scrollArea);
            Step(Touch("began", 1, kCentre));
            Assert.IsTrue(area.held);
            // Dropped into the other area while held.
            item.transform.parent = otherPanel.transform;
            Step(Touch("ended", 1, kCentre));
            Assert.IsFalse(area.held, "the release reached the area that saw the press");
            Assert.AreSame(other, relay.scrollArea);
            Step(Touch("began", 1, kCentre));
            Assert.IsTrue(other.held, "later events go to the new area");
            Assert.IsFalse(area.held);
            Step(Touch("ended", 1, kCentre));
        }
    }
}
