using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Records every ItemMoved with the Recycle it happened in.
    public class RecordingLoop : UILoopedItems
    {
        public readonly List<string> moves = new List<string>();
        public int recycles;

        protected override void ItemMoved(Transform item, int index) { moves.Add(recycles + ":" + item.name + "@" + index); }

        public void CountedRecycle()
        {
            ++recycles;
            Recycle();
        }
    }

    // Moves another item when its object is deactivated.
    public class MoveOnDisable : MonoBehaviour
    {
        public Transform target;
        public Vector3 to;

        protected void OnDisable()
        {
            if (target != null)
                target.localPosition = to;
        }
    }

    [TestFixture]
    public class UILoopedItemsTests : PanelFixture
    {
        UIScrollArea area;
        RecordingLoop loop;
        // The strip's behaviour: loop, or with plain the strip's own class, whose ItemMoved runs no
        // script (the children read for a recycle serve the whole pass).
        UILoopedItems looped;

        // A 300 x 200 clipping window around the panel's origin with a scroll area along the axes,
        // holding a strip of `count` bare items named "i0", "i1", ... at the origin.
        void MakeStrip(UIScrollAxes axes, int count, bool hide = false, bool plain = false)
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 300f, 200f);
            panel.clipFeather = Vector2.zero;
            area = panel.gameObject.AddComponent<UIScrollArea>();
            area.axes = axes;
            GameObject strip = MakeChild("Strip", panel.gameObject);
            for (int i = 0; i < count; ++i)
                MakeChild("i" + i, strip);
            looped = plain ? strip.AddComponent<UILoopedItems>() : (loop = strip.AddComponent<RecordingLoop>());
            looped.hideOutside = hide;
        }

        [TearDown]
        public void ReleaseThePointer() { UICamera.keyPointer.pressTarget = null; }

        Transform Item(int index) { return looped.transform.GetChild(index); }

        string Positions(bool alongX)
        {
            var parts = new List<string>();
            for (int i = 0; i < looped.transform.childCount; ++i)
            {
                Vector3 p = Item(i).localPosition;
                parts.Add((alongX ? p.x : p.y).ToString("0.###", System.Globalization.CultureInfo.InvariantCulture));
            }
            return string.Join(" ", parts.ToArray());
        }

        [TestCase(UIScrollAxes.HorizontalOnly, true, "0 100 200 -200 -100", false)]
        [TestCase(UIScrollAxes.VerticalOnly, false, "0 -100 -200 200 100", false)]
        [TestCase(UIScrollAxes.HorizontalOnly, true, "0 100 200 -200 -100", true)]
        [TestCase(UIScrollAxes.VerticalOnly, false, "0 -100 -200 200 100", true)]
        public void StartLaysTheStripOutAroundTheView(UIScrollAxes axes, bool alongX, string expected, bool plain)
        {
            MakeStrip(axes, 5, false, plain);
            Frames(1);
            Assert.AreEqual(alongX, looped.alongX);
            Assert.AreEqual(expected, Positions(alongX));
            if (!plain)
                CollectionAssert.AreEqual(new[] { "0:i3@3", "0:i4@4" }, loop.moves);
        }

        [TestCase(UIScrollAxes.HorizontalOnly, -260f, 240f)]
        [TestCase(UIScrollAxes.HorizontalOnly, 260f, -240f)]
        [TestCase(UIScrollAxes.HorizontalOnly, -250f, -250f)]
        [TestCase(UIScrollAxes.VerticalOnly, -260f, 240f)]
        [TestCase(UIScrollAxes.VerticalOnly, 251f, -249f)]
        public void AnItemMoreThanHalfTheStripAwayMovesAStripLength(UIScrollAxes axes, float from, float to)
        {
            MakeStrip(axes, 5);
            Frames(1);
            loop.moves.Clear();
            bool alongX = axes == UIScrollAxes.HorizontalOnly;
            Item(1).localPosition = alongX ? new Vector3(from, 0f, 0f) : new Vector3(0f, from, 0f);
            loop.CountedRecycle();
            Vector3 p = Item(1).localPosition;
            Assert.AreEqual(to, alongX ? p.x : p.y, 1e-3f);
            Assert.AreEqual(0f, alongX ? p.y : p.x);
            CollectionAssert.AreEqual(from == to ? new string[0] : new[] { "1:i1@1" }, loop.moves);
        }

        [TestCase(false)]
        [TestCase(true)]
        public void ItemsOutsideTheViewAndAStrideAreHiddenUnlessPressed(bool plain)
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 8, true, plain);
            // Eight items: laid out 0 .. 700, those past 400 brought round: 0 .. 400, -300 .. -100.
            // The view spans -150 .. 150, so -250 .. 250 keeps its items.
            Frames(1);
            Assert.AreEqual("0 100 200 300 400 -300 -200 -100", Positions(true));
            bool[] shown = { true, true, true, false, false, false, true, true };
            for (int i = 0; i < 8; ++i)
                Assert.AreEqual(shown[i], Item(i).gameObject.activeSelf, "item " + i);

            UICamera.keyPointer.pressTarget = Item(0).gameObject;
            area.ShiftLocal(new Vector3(-300f, 0f, 0f));
            // Scrolled by 300: the view covers 150 .. 450 of the strip, so 50 .. 550 keeps its items;
            // -300 and -200 came round to 500 and 600.
            Assert.AreEqual("0 100 200 300 400 500 600 -100", Positions(true));
            Assert.IsTrue(Item(0).gameObject.activeSelf, "pressed: kept though out of view");
            Assert.IsTrue(Item(4).gameObject.activeSelf, "scrolled into view");
            Assert.IsTrue(Item(5).gameObject.activeSelf, "came round into view");
            Assert.IsFalse(Item(6).gameObject.activeSelf, "came round beyond the view");
            Assert.IsFalse(Item(7).gameObject.activeSelf, "scrolled out of view");
            UICamera.keyPointer.pressTarget = null;
            looped.Recycle();
            Assert.IsFalse(Item(0).gameObject.activeSelf, "released: hidden");
        }

        [TestCase(UIScrollAxes.BothAxes)]
        [TestCase(UIScrollAxes.CustomAxes)]
        public void AnAreaAlongBothOrCustomAxesGetsNoLayoutButTheHook(UIScrollAxes axes)
        {
            MakeStrip(axes, 3);
            Item(0).localPosition = new Vector3(5f, 500f, 0f);
            Frames(1);
            Assert.IsFalse(loop.alongX);
            Assert.AreEqual(0, loop.items.count, "no sort, no layout");
            Assert.AreEqual(new Vector3(5f, 500f, 0f), Item(0).localPosition);
            Assert.IsNotNull(panel.clipMovedCallback);
            Assert.AreEqual(loop, panel.clipMovedCallback.Target);
        }

        [Test]
        public void StartFreesTheAreaFromItsEdges()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 3);
            area.keepInsideClip = true;
            area.releaseEffect = UIReleaseEffect.InertiaAndSpring;
            Frames(1);
            Assert.IsFalse(area.keepInsideClip);
            Assert.AreEqual(UIReleaseEffect.Inertia, area.releaseEffect);
            Assert.AreEqual(loop, panel.clipMovedCallback.Target, "the panel's only hook");
        }

        [Test]
        public void AnotherReleaseEffectIsKept()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 3);
            area.releaseEffect = UIReleaseEffect.NoEffect;
            Frames(1);
            Assert.AreEqual(UIReleaseEffect.NoEffect, area.releaseEffect);
        }

        [Test]
        public void WithoutItemsRecycleMovesNothing()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 0);
            Frames(1);
            loop.CountedRecycle();
            area.ShiftLocal(new Vector3(-30f, 0f, 0f));
            CollectionAssert.IsEmpty(loop.moves);
        }

        [Test]
        public void ADragThroughFortyStridesKeepsEveryItemNearTheView()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 6, true);
            Frames(1);
            loop.moves.Clear();
            // A hundred moves of 37 units carry the content 37 strides one way, ten more bring it
            // 3.7 strides back.
            for (int step = 0; step < 110; ++step)
            {
                ++loop.recycles;
                area.ShiftLocal(new Vector3(step < 100 ? -37f : 37f, 0f, 0f));
                // The view's centre in the strip: the panel moved one way, its clip offset the other.
                float centre = panel.GetClipOffset().x - loop.transform.localPosition.x;
                var movedNow = new HashSet<string>();
                foreach (string move in loop.moves)
                    if (move.StartsWith(loop.recycles + ":"))
                        Assert.IsTrue(movedNow.Add(move), "moved twice in one recycle: " + move);
                for (int i = 0; i < 6; ++i)
                    Assert.LessOrEqual(Math.Abs(Item(i).localPosition.x - centre), 300f, "step " + step + ", item " + i);
            }
            Assert.Greater(loop.moves.Count, 20);
        }

        [TestCase(0)]
        [TestCase(-100)]
        public void AStrideBelowOneMovesNothing(int stride)
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 4);
            loop.itemStride = stride;
            Frames(1);
            Item(1).localPosition = new Vector3(-1000f, 0f, 0f);
            loop.CountedRecycle();
            Assert.AreEqual(-1000f, Item(1).localPosition.x);
            CollectionAssert.IsEmpty(loop.moves);
        }

        // The culling keeps each item's object between recycles: an item put into the list in
        // place of another is culled by its own object, not by the one it replaced.
        [Test]
        public void CullingFollowsAnItemReplacedInTheList()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 8, true);
            Frames(1);
            int slot = -1;
            for (int i = 0; i < loop.items.count; ++i)
                if (loop.items.items[i].localPosition.x == 400f)
                    slot = i;
            Transform replaced = loop.items.items[slot];
            Assert.IsFalse(replaced.gameObject.activeSelf, "beyond the view");
            GameObject fresh = MakeChild("fresh", loop.gameObject);
            fresh.transform.localPosition = new Vector3(400f, 0f, 0f);
            loop.items.items[slot] = fresh.transform;
            loop.Recycle();
            Assert.IsFalse(fresh.activeSelf, "the new item is hidden beyond the view");
            fresh.transform.localPosition = Vector3.zero;
            replaced.gameObject.SetActive(true);
            loop.Recycle();
            Assert.IsTrue(fresh.activeSelf, "the new item is shown in the view");
            Assert.IsTrue(replaced.gameObject.activeSelf, "the item out of the list is left alone");
        }

        // An item culled in a pass runs its scripts, which may move an item later in the list:
        // that item is moved round from where the script put it.
        [Test]
        public void AnItemMovedByACulledItemsScriptIsRecycledFromThere()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 8, true);
            Frames(1);
            Assert.AreEqual("0 100 200 300 400 -300 -200 -100", Positions(true));
            var mover = Item(1).gameObject.AddComponent<MoveOnDisable>();
            mover.target = Item(6);
            mover.to = new Vector3(700f, 0f, 0f);
            loop.moves.Clear();
            // Beyond the view and its stride margin (-250 .. 250), but not half a strip away.
            Item(1).localPosition = new Vector3(350f, 0f, 0f);
            loop.CountedRecycle();
            Assert.IsFalse(Item(1).gameObject.activeSelf, "culled");
            Assert.AreEqual(-100f, Item(6).localPosition.x, "brought round from 700");
            CollectionAssert.AreEqual(new[] { "1:i6@6" }, loop.moves);
            Assert.IsTrue(Item(6).gameObject.activeSelf, "in the view");
        }

        // An item taken out of the strip stays in the list and is recycled by its own position.
        [Test]
        public void AnItemNoLongerAChildOfTheStripIsStillRecycled()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 5);
            Frames(1);
            loop.moves.Clear();
            Transform taken = Item(1);
            taken.parent = panel.transform;
            taken.localPosition = new Vector3(-260f, 0f, 0f);
            loop.CountedRecycle();
            Assert.AreEqual(240f, taken.localPosition.x, 1e-3f);
            CollectionAssert.AreEqual(new[] { "1:i1@1" }, loop.moves);
        }

        // Under an inactive strip every item is inactive in the hierarchy: the culling goes by each
        // item's own flag.
        [Test]
        public void UnderAnInactiveStripTheItemsOwnFlagsAreCulled()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 8, true);
            Frames(1);
            Item(3).gameObject.SetActive(true);
            Item(0).gameObject.SetActive(false);
            loop.gameObject.SetActive(false);
            loop.Recycle();
            Assert.IsFalse(Item(3).gameObject.activeSelf, "beyond the view");
            Assert.IsTrue(Item(0).gameObject.activeSelf, "in the view");
        }

        [Test]
        public void ItemsAddedAfterStartOrDestroyedAreLeftAlone()
        {
            MakeStrip(UIScrollAxes.HorizontalOnly, 4);
            Frames(1);
            GameObject late = MakeChild("late", loop.gameObject);
            late.transform.localPosition = new Vector3(-900f, 0f, 0f);
            Object.DestroyImmediate(Item(0).gameObject);
            loop.CountedRecycle();
            Assert.AreEqual(-900f, late.transform.localPosition.x);
        }
    }
}
