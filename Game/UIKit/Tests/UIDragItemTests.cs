using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIDragItemTests : DragDropFixture
    {
        [TestCase(UIDragStartCondition.MostlyHorizontal, 15f, 45f, false)]
        [TestCase(UIDragStartCondition.MostlyHorizontal, 45f, 15f, true)]
        [TestCase(UIDragStartCondition.MostlyHorizontal, 30f, 30f, true)]
        [TestCase(UIDragStartCondition.MostlyVertical, 45f, -15f, false)]
        [TestCase(UIDragStartCondition.MostlyVertical, -15f, -45f, true)]
        [TestCase(UIDragStartCondition.None, 15f, 45f, true)]
        public void TheDirectionOfTheDragsStartDecidesTheLift(UIDragStartCondition condition, float dx, float dy, bool lifted)
        {
            Item(0).startCondition = condition;
            PressAndDrag(new Vector2(dx, dy));
            Assert.AreEqual(lifted, IsLifted(0));
            Assert.AreEqual(lifted, Item(0).pointerId != UIDragItem.kNoPointer, "the dragging pointer");
            Step(Touch("ended", 1, CellPixel(0) + new Vector2(dx, dy)));
        }

        // The drag begins in the frame after the hold: 0.5 s, or 1.02 s, after the press.
        [TestCase(24, false)]
        [TestCase(50, true)]
        public void AfterHoldLiftsOnlyASecondAfterThePress(int heldFrames, bool lifted)
        {
            Item(0).startCondition = UIDragStartCondition.AfterHold;
            Step(Touch("began", 1, CellPixel(0)));
            for (int i = 0; i < heldFrames; ++i)
                Step(Touch("moved", 1, CellPixel(0)));
            Step(Touch("moved", 1, CellPixel(0) + new Vector2(50f, 0f)));
            Assert.AreEqual(lifted, IsLifted(0));
        }

        [Test]
        public void TheLiftPutsTheItemUnderTheDragLayerAndTheGridClosesTheHole()
        {
            Transform t = items[0].transform;
            t.localPosition = new Vector3(0f, 0f, 3f);
            var tween = items[0].gameObject.AddComponent<UIPositionTween>();
            tween.enabled = false;
            UIPanelSpring spring = UIPanelSpring.Begin(items[0].gameObject, new Vector3(0f, 0f, 3f), 1f);
            // Running when the drag begins: the item's handler comes after the recorder's.
            EventRecorder.reaction = (recorder, message) =>
            {
                if (message == "DragBegan")
                    tween.enabled = spring.enabled = true;
            };
            PressAndDrag(new Vector2(48f, 0f));
            Assert.IsTrue(IsLifted(0), "under the drag layer");
            Assert.AreEqual(0f, t.localPosition.z, "local z");
            Assert.IsFalse(items[0].GetComponent<Collider>().enabled, "collider");
            Assert.IsFalse(items[0].GetComponent<UIScrollAreaRelay>().enabled, "relay");
            Assert.IsFalse(tween.enabled, "position tween");
            Assert.IsFalse(spring.enabled, "panel spring");
            Assert.AreEqual(grid, Item(0).homeGrid);
            Step(Touch("moved", 1, CellPixel(0) + new Vector2(48f, 0f)));
            AssertInCells(1, 2, 3);
            AssertNear(kGridOrigin + new Vector3(6f, 0f, 0f), t.localPosition, 1e-3f, "with the finger, in the layer's space");
        }

        [Test]
        public void ADragMovesTheItemByTheScalersUnitsPerPixel()
        {
            PressAndDrag(new Vector2(48f, 0f));
            Assert.IsTrue(IsLifted(0));
            // Design height 1920 on a screen 960 high: 2 units per pixel.
            root.GetComponent<UIScreenScaler>().designHeight = 1920;
            Vector3 before = items[0].transform.localPosition;
            Step(Touch("moved", 1, CellPixel(0) + new Vector2(58f, 5f)));
            AssertNear(before + new Vector3(20f, 10f, 0f), items[0].transform.localPosition, 1e-3f, "moved");
        }

        [TestCase(true)]
        [TestCase(false)]
        public void ReleasedOverADropTargetTheItemJoinsIt(bool withDropParent)
        {
            Transform landing = frame.transform;
            UIGridLayout slots = null;
            if (withDropParent)
            {
                // A grid of its own inside the frame, already holding one item before ours.
                landing = Placed("Slots", frame.gameObject, new Vector3(-5f, 5f, 0f)).transform;
                slots = landing.gameObject.AddComponent<UIGridLayout>();
                slots.cellPitchX = slots.cellPitchY = 10f;
                slots.sortMode = UIGridSorting.ByName;
                Placed("A slot", landing.gameObject, Vector3.zero);
                dropTarget.dropParent = landing;
                Frames(1);
            }
            items[0].transform.localPosition = new Vector3(0f, 0f, 2f);
            DragTo(Pixel(kFrameAt + new Vector3(3f, 2f, 0f)));
            Transform t = items[0].transform;
            Assert.AreEqual(landing, t.parent, "under the landing transform");
            Assert.AreEqual(0f, t.localPosition.z, "local z");
            Assert.IsTrue(items[0].GetComponent<Collider>().enabled, "collider");
            Assert.IsTrue(items[0].GetComponent<UIScrollAreaRelay>().enabled, "relay");
            Assert.AreEqual(UIDragItem.kNoPointer, Item(0).pointerId);
            Assert.AreEqual(landing, Item(0).homeParent);
            Assert.AreEqual(slots, Item(0).homeGrid);
            Frames(1);
            if (withDropParent)
                AssertNear(new Vector3(10f, 0f, 0f), t.localPosition, 1e-3f, "in the new grid's second cell");
            else
                AssertNear(new Vector3(3f, 2f, 0f), t.localPosition, 0.2f, "where it was dropped");
            AssertInCells(1, 2, 3);
        }

        [TestCase("empty space")]
        [TestCase("a widget without a drop target")]
        [TestCase("the item's own child")]
        [TestCase("a drop target whose drop parent lies inside the item")]
        public void ReleasedWhereNoTargetTakesItTheItemGoesBackToItsCell(string surface)
        {
            Vector3 end = new Vector3(10f, -50f, 0f);
            if (surface == "a widget without a drop target")
                Sprite("Plain", panel.gameObject, end, 10, 0);
            else if (surface == "the item's own child")
            {
                // The item is a drop target itself (a slot that takes items), and its child has a
                // collider of its own, under the finger all along: below the item's depth, so the
                // press takes the item, and hit once the item's collider is off.
                items[0].gameObject.AddComponent<UIDropTarget>();
                Sprite("Badge", items[0].gameObject, Vector3.zero, 10, 0);
            }
            else if (surface == "a drop target whose drop parent lies inside the item")
                dropTarget.dropParent = Placed("Pocket", items[0].gameObject, Vector3.zero).transform;
            if (surface == "a drop target whose drop parent lies inside the item")
                end = kFrameAt;
            Frames(1);
            DragTo(Pixel(end));
            Frames(1);
            AssertInCells(0, 1, 2, 3);
            Assert.IsTrue(items[0].GetComponent<Collider>().enabled, "collider");
            Assert.IsTrue(items[0].GetComponent<UIScrollAreaRelay>().enabled, "relay");
            AssertNoFailures();
        }

        [Test]
        public void ACopyIsDraggedInsteadOfTheItemAndRemovedOnRelease()
        {
            GameObject source = items[0].gameObject;
            Item(0).dragCopy = true;
            var tint = source.AddComponent<UIStateTint>();
            tint.pressedColor = new Color(1f, 0f, 0f, 1f);
            Frames(1);
            Step(Touch("began", 1, CellPixel(0)));
            // Tinted toward the pressed colour while held.
            for (int i = 0; i < 5; ++i)
                Step(Touch("moved", 1, CellPixel(0)));
            Assert.AreNotEqual(Color.white, items[0].GetColor(), "tinted while pressed");
            EventRecorder.log.Clear();
            Step(Touch("moved", 1, CellPixel(0) + new Vector2(48f, 0f)));
            Assert.AreEqual(grid.transform, source.transform.parent, "the source stays in the grid");
            Assert.AreEqual(1, layer.childCount, "one copy under the drag layer");
            GameObject copy = layer.GetChild(0).gameObject;
            UIPointerState finger = UICamera.GetTouchPointer(copy.GetComponent<UIDragItem>().pointerId);
            Assert.AreEqual(copy, finger.pressTarget, "the copy took the press");
            Assert.AreEqual(copy, finger.dragTarget, "and the drag");
            CollectionAssert.Contains(EventRecorder.Texts(), "Item 0 PressChanged(False)");
            Assert.AreEqual(Color.white, copy.GetComponent<UIStateTint>().restingColor, "the copy rests in the source's colour");
            Assert.IsFalse(copy.GetComponent<Collider>().enabled, "the copy's collider");
            Vector3 copyAt = copy.transform.localPosition;
            Step(Touch("moved", 1, CellPixel(0) + new Vector2(88f, 0f)));
            AssertNear(copyAt + new Vector3(5f, 0f, 0f), copy.transform.localPosition, 1e-3f, "the copy follows");
            Step(Touch("ended", 1, CellPixel(0) + new Vector2(88f, 0f)));
            Frames(20);
            Assert.IsTrue(copy == null, "the copy is gone");
            Assert.AreEqual(0, layer.childCount);
            AssertInCells(0, 1, 2, 3);
            Color shown = items[0].GetColor();
            AssertNear(new Vector4(1f, 1f, 1f, 1f), new Vector4(shown.r, shown.g, shown.b, shown.a), 1e-3f, "the source back in its normal colour");
            Assert.IsTrue(source.GetComponent<Collider>().enabled);
            AssertNoFailures();
        }

        [Test]
        public void WhileDraggedOtherDragStartsAndOtherPointersAreIgnored()
        {
            PressAndDrag(new Vector2(48f, 0f));
            Assert.IsTrue(IsLifted(0));
            items[0].SendMessage(UIMessages.DragBegan);
            Assert.AreEqual(grid.transform, Item(0).homeParent, "not lifted again");
            Vector3 at = items[0].transform.localPosition;
            UICamera.activePointerId = 2;
            items[0].SendMessage(UIMessages.Dragged, new Vector2(80f, 0f));
            items[0].SendMessage(UIMessages.DragEnded);
            AssertNear(at, items[0].transform.localPosition, 0f, "another pointer's drag");
            Assert.IsTrue(IsLifted(0), "another pointer's release");
            Step(Touch("ended", 1, CellPixel(0) + new Vector2(48f, 0f)));
            Frames(1);
            AssertInCells(0, 1, 2, 3);
        }

        [Test]
        public void ACopyOfAnItemWithoutParentIsNotMadeAndTheDragDoesNotStart()
        {
            Transform t = items[0].transform;
            t.parent = null;
            Item(0).dragCopy = true;
            UIPointerState pointer = UICamera.GetTouchPointer(1);
            pointer.pressTarget = pointer.dragTarget = items[0].gameObject;
            UICamera.activePointer = pointer;
            UICamera.activePointerId = 1;
            items[0].SendMessage(UIMessages.DragBegan);
            Assert.AreEqual(items[0].gameObject, pointer.pressTarget, "press target");
            Assert.AreEqual(items[0].gameObject, pointer.dragTarget, "drag target");
            Assert.AreEqual(UIDragItem.kNoPointer, Item(0).pointerId, "not dragging");
            Assert.AreEqual(0, layer.childCount, "no copy");
            AssertNoFailures();
            Object.DestroyImmediate(items[0].gameObject);
        }

        [TestCase("the drag layer destroyed during the drag")]
        [TestCase("the home grid destroyed before the drop")]
        [TestCase("the item destroyed in its own drag start")]
        public void LostPartsOfADragThrowNothing(string loss)
        {
            if (loss == "the item destroyed in its own drag start")
                EventRecorder.reaction = (recorder, message) =>
                {
                    if (message == "DragBegan" && recorder.name == "Item 0")
                        Object.Destroy(recorder.gameObject);
                };
            PressAndDrag(new Vector2(48f, 0f));
            if (loss == "the drag layer destroyed during the drag")
                Object.Destroy(layer.gameObject);
            else if (loss == "the home grid destroyed before the drop")
                Object.Destroy(grid);
            Step(Touch("moved", 1, CellPixel(0) + new Vector2(88f, 0f)));
            Step(Touch("ended", 1, CellPixel(0) + new Vector2(88f, 0f)));
            Frames(2);
            AssertNoFailures();
            if (loss == "the home grid destroyed before the drop")
            {
                Assert.AreEqual(grid == null ? items[1].transform.parent : null, items[0].transform.parent, "back under its home");
                AssertFinite(items[0].transform.localPosition, "position");
            }
        }
    }
}
