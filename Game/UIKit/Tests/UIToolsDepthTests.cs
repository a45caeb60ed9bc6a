using System;
using System.Linq;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Widget and panel depths, and widgets added on top.
    [TestFixture]
    public class UIToolsDepthTests : PanelFixture
    {
        static int[] Depths(params UIWidget[] widgets) { return widgets.Select(w => w.depth).ToArray(); }

        static int[] Parse(string list) { return list.Split(',').Select(int.Parse).ToArray(); }

        [Test]
        public void TheNextDepthIsOneAboveTheDeepestBelow()
        {
            Assert.AreEqual(0, UITools.NextDepth(Make("Empty")));
            GameObject holder = MakeChild("Holder", panel.gameObject);
            Quad("Five", 5, holder);
            Quad("Nine", 9, holder).gameObject.SetActive(false);
            Assert.AreEqual(10, UITools.NextDepth(holder), "inactive widgets count");
            QuadWidget hit = Quad("WithCollider", 20, holder);
            hit.gameObject.AddComponent<BoxCollider>();
            Assert.AreEqual(21, UITools.NextDepth(holder, false));
            Assert.AreEqual(10, UITools.NextDepth(holder, true), "widgets with colliders below are skipped");
            Assert.AreEqual(21, UITools.NextDepth(hit.gameObject, true), "but not the object's own");
        }

        [Test]
        public void ShiftingMovesPanelsOrWidgets()
        {
            UIPanel inner = ChildPanel("Inner", panel.gameObject);
            inner.SetDepth(2);
            QuadWidget w = Quad("W", 4);
            Assert.AreEqual(1, UITools.ShiftDepth(panel.gameObject, 10));
            Assert.AreEqual(new[] { 10, 12 }, new[] { panel.depth, inner.depth });
            Assert.AreEqual(4, w.depth, "widgets stay below a panel object");

            GameObject holder = MakeChild("Holder", panel.gameObject);
            QuadWidget a = Quad("A", 1, holder), b = Quad("B", 3, holder);
            b.gameObject.SetActive(false);
            Assert.AreEqual(2, UITools.ShiftDepth(holder, -5));
            CollectionAssert.AreEqual(new[] { -4, -2 }, Depths(a, b));
            Assert.AreEqual(0, UITools.ShiftDepth(null, 1));
        }

        [TestCase("5,5,9,20", "0,0,1,2")]
        [TestCase("20,9,5,5", "2,1,0,0")]
        [TestCase("-7,3", "0,1")]
        public void WidgetDepthsOfOnePanelCountFromZero(string before, string after)
        {
            int[] depths = Parse(before);
            var widgets = new QuadWidget[depths.Length];
            for (int i = 0; i < depths.Length; ++i)
                widgets[i] = Quad("W" + i, depths[i]);
            Frames(1);
            UITools.NormalizeWidgetDepths();
            CollectionAssert.AreEqual(Parse(after), Depths(widgets));
        }

        [Test]
        public void WidgetDepthsFollowThePanelOrder()
        {
            UIPanel second = ChildPanel("Second", root);
            second.SetDepth(1);
            QuadWidget a = Quad("A", 5), b = Quad("B", 9), c = Quad("C", 1, second.gameObject);
            Frames(1);
            // Not started yet: ordered by the panel it will join.
            QuadWidget d = Quad("D", 5, second.gameObject);
            Object.DestroyImmediate(Quad("Gone", 3));
            UITools.NormalizeWidgetDepths();
            CollectionAssert.AreEqual(new[] { 0, 1, 2, 3 }, Depths(a, b, c, d));
            Assert.AreEqual(4, UITools.NextDepth(root));
        }

        [Test]
        public void EqualPanelDepthsStayEqualInInstanceOrder()
        {
            panel.SetDepth(-3);
            UIPanel x = ChildPanel("X", root), y = ChildPanel("Y", root);
            x.SetDepth(4);
            y.SetDepth(4);
            UITools.NormalizePanelDepths();
            Assert.AreEqual(new[] { 0, 1, 1 }, new[] { panel.depth, x.depth, y.depth });
            UIPanel first = x.GetInstanceID() < y.GetInstanceID() ? x : y;
            Assert.AreSame(panel, UIPanel.allPanels.items[0]);
            Assert.AreSame(first, UIPanel.allPanels.items[1]);
        }

        [Test]
        public void BringingForwardAndPushingBack()
        {
            QuadWidget a = Quad("A", 0), b = Quad("B", 1), c = Quad("C", 2);
            Frames(1);
            UITools.BringForward(a.gameObject);
            CollectionAssert.AreEqual(new[] { 2, 0, 1 }, Depths(a, b, c));
            UITools.PushBack(c.gameObject);
            CollectionAssert.AreEqual(new[] { 2, 1, 0 }, Depths(a, b, c));

            UIPanel other = ChildPanel("Other", root);
            other.SetDepth(5);
            UITools.PushBack(other.gameObject);
            Assert.AreEqual(new[] { 1, 0 }, new[] { panel.depth, other.depth });
        }

        [Test]
        public void AddedWidgetsComeOnTopAtTheDefaultSize()
        {
            GameObject holder = MakeChild("Holder", panel.gameObject);
            holder.layer = 3;
            Quad("Seven", 7, holder);
            QuadWidget added = UITools.AddWidget<QuadWidget>(holder);
            Assert.AreEqual("Tests.QuadWidget", added.gameObject.name);
            Assert.AreSame(holder.transform, added.transform.parent);
            Assert.AreEqual(new[] { 100, 100, 8 }, new[] { added.width, added.height, added.depth });
            Assert.AreEqual(3, added.gameObject.layer);
        }

        [TestCase("frame", 2, UISpriteKind.NineSlice)]
        [TestCase("plain", 0, UISpriteKind.Stretched)]
        [TestCase("missing", 0, UISpriteKind.Stretched)]
        public void AddedSpritesSliceWhenTheirSpriteHasInsets(string name, int inset, UISpriteKind kind)
        {
            UISpriteAtlas atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "plain", 0, 0, 8, 8);
            AtlasMaker.Record(atlas, "frame", 8, 0, 8, 8, 2);
            UISpriteWidget sprite = UITools.AddSprite(panel.gameObject, atlas, name);
            Assert.AreEqual("SpriteWidget", sprite.gameObject.name);
            Assert.AreEqual(kind, sprite.GetDrawKind());
            Assert.AreSame(atlas, sprite.GetAtlas());
            Assert.AreEqual(name, sprite.GetSpriteName());
        }

        [Test]
        public void AddedSpritesWithoutAnAtlasAreStretched()
        {
            UISpriteWidget sprite = UITools.AddSprite(panel.gameObject, null, "frame");
            Assert.AreEqual(UISpriteKind.Stretched, sprite.GetDrawKind());
            Assert.IsNull(sprite.GetAtlas());
        }
    }
}
