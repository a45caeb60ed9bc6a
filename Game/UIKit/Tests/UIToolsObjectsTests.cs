using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIToolsObjectsTests : PanelFixture
    {
        // A parent with two children, each with a grandchild, all inactive but the listed ones.
        GameObject Tree(bool firstChildActive)
        {
            GameObject top = Make("Top");
            for (int i = 0; i < 2; ++i)
            {
                GameObject child = MakeChild("Child" + i, top);
                MakeChild("Grandchild" + i, child).SetActive(false);
                child.SetActive(i == 0 && firstChildActive);
            }
            top.SetActive(false);
            return top;
        }

        [TestCase(true, false)]
        [TestCase(false, true)]
        public void ActivatingASubtreeWithNoActiveChildActivatesItWhole(bool firstChildActive, bool whole)
        {
            GameObject top = Tree(firstChildActive);
            UITools.Activate(top.transform);
            Assert.IsTrue(top.activeSelf);
            Assert.AreEqual(whole || firstChildActive, top.transform.GetChild(0).gameObject.activeSelf);
            Assert.AreEqual(whole, top.transform.GetChild(1).gameObject.activeSelf);
            Assert.AreEqual(whole, top.transform.GetChild(1).GetChild(0).gameObject.activeSelf, "grandchildren too");
            UITools.SetActiveChildren(top, false);
            Assert.IsFalse(top.transform.GetChild(0).gameObject.activeSelf);
            Assert.IsTrue(top.activeSelf);
        }

        [Test]
        public void ActivatingAttachesTheWidgetsBelowAtOnce()
        {
            GameObject holder = MakeChild("Holder", panel.gameObject);
            QuadWidget widget = Quad("W", 0, holder);
            Frames(1);
            UITools.SetActive(holder, false);
            Assert.IsNull(widget.panel);
            UITools.SetActive(holder, true);
            Assert.AreSame(panel, widget.panel, "attached without waiting for a frame");
            Assert.IsTrue(UITools.IsBehaviourActive(widget));
            widget.enabled = false;
            Assert.IsFalse(UITools.IsBehaviourActiveAlt(widget));
            Assert.IsFalse(UITools.IsGameObjectActive(null));
        }

        [Test]
        public void DestroyingWhilePlayingLeavesTheParentAtOnce()
        {
            GameObject parent = Make("Parent");
            GameObject child = MakeChild("Child", parent);
            UITools.DestroyObject(child);
            Assert.AreEqual(0, parent.transform.childCount);
            Frames(1);
            Assert.IsTrue(child == null);
            Assert.DoesNotThrow(() => UITools.DestroyObject(null));
        }

        [Test]
        public void LayersGoToTheSubtreeOrOnlyBelowIt()
        {
            GameObject top = Make("Top");
            GameObject child = MakeChild("Child", top), grandchild = MakeChild("Grandchild", child);
            UITools.SetChildLayer(top.transform, 7);
            Assert.AreEqual(0, top.layer);
            Assert.AreEqual(7, child.layer);
            Assert.AreEqual(7, grandchild.layer);
            UITools.SetLayer(top, 9);
            Assert.AreEqual(9, top.layer);
            Assert.AreEqual(9, grandchild.layer);
        }

        [Test]
        public void SnappingRoundsEveryObjectAndLetsWidgetsSnapThemselves()
        {
            GameObject top = Make("Top");
            top.transform.localPosition = new Vector3(0.6f, -1.4f, 2.5f);
            var widget = MakeChild("W", top).AddComponent<QuadWidget>();
            widget.transform.localPosition = new Vector3(3.7f, 0f, 0f);
            widget.transform.localScale = new Vector3(-4f, 2f, 1f);
            UITools.SnapToPixels(top.transform);
            Assert.AreEqual(new Vector3(1f, -1f, 2f), top.transform.localPosition);
            Assert.AreEqual(new Vector3(4f, 0f, 0f), widget.transform.localPosition);
            Assert.AreEqual(new Vector3(-1f, 1f, 1f), widget.transform.localScale);
            Assert.AreEqual(new Vector3(2f, -2f, 0f), UITools.RoundVector(new Vector3(1.5f, -2.4f, 0.2f)));
        }

        [Test]
        public void SnappingLeavesRootsAndPanelsWhereTheKitPutThem()
        {
            Frames(1);
            Vector3 rootScale = root.transform.localScale;
            Assert.AreNotEqual(Vector3.one, rootScale, "the scaler sized the root");
            panel.transform.localPosition = new Vector3(0.4f, 0.6f, 0f);
            GameObject plain = MakeChild("Plain", panel.gameObject);
            plain.transform.localPosition = new Vector3(0.4f, 0.6f, 0f);
            UITools.SnapToPixels(root.transform);
            Assert.AreEqual(rootScale, root.transform.localScale);
            Assert.AreEqual(new Vector3(0.4f, 0.6f, 0f), panel.transform.localPosition);
            Assert.AreEqual(new Vector3(0f, 1f, 0f), plain.transform.localPosition);
        }

        [Test]
        public void ABroadcastMovesEveryRectangleToItsNewParent()
        {
            BoxRect first = MakeChild("First", root).AddComponent<BoxRect>();
            BoxRect second = MakeChild("Second", root).AddComponent<BoxRect>();
            BoxRect moved = MakeChild("Moved", first.gameObject).AddComponent<BoxRect>();
            Frames(1);
            Assert.AreSame(first, moved.parentRect);
            moved.transform.parent = second.transform;
            UITools.BroadcastToRegistered(moved.gameObject);
            Assert.AreSame(second, moved.parentRect);
            Assert.IsFalse(first.childRects.Contains(moved));
            Assert.AreEqual(2, UITools.FindActiveOfType<UIPanel>().Length + UITools.FindActiveOfType<UIScreenScaler>().Length);
        }
    }
}
