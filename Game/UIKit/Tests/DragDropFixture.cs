using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Drag and drop under touches through the event camera: the event fixture's 640 x 960 screen
    // under the root of design height 120 (one panel unit is 8 pixels, the panel's origin the
    // screen's centre; a drag starts after more than 40 pixels), real time scripted at 0.02 s a
    // frame. A grid of four 20 x 20 white sprites "Item 0" .. "Item 3" (cell pitch 30, two per line,
    // sorted by name, its first cell at (-30, 40)), each with a trigger box collider, a drag item, a
    // scroll-area relay and an event recorder; a 30 x 30 sprite "Frame" with a collider and a drop
    // target at (25, -30); a drag layer under the panel.
    public abstract class DragDropFixture : EventCameraFixture
    {
        protected static readonly Vector3 kGridOrigin = new Vector3(-30f, 40f, 0f);
        protected static readonly Vector3 kFrameAt = new Vector3(25f, -30f, 0f);
        protected UISpriteAtlas atlas;
        protected UIGridLayout grid;
        protected UISpriteWidget[] items;
        protected UISpriteWidget frame;
        protected UIDropTarget dropTarget;
        protected Transform layer;

        [SetUp]
        public void MakeGridAndFrame()
        {
            Object.DestroyImmediate(a.gameObject);
            Object.DestroyImmediate(b.gameObject);
            UIDragLayer.dragLayer = null;
            atlas = AtlasMaker.White(MakeChild("Atlas", root), 8);
            layer = Placed("Drag Layer", panel.gameObject, Vector3.zero).transform;
            layer.gameObject.AddComponent<UIDragLayer>();
            GameObject holder = Placed("Grid", panel.gameObject, kGridOrigin);
            grid = holder.AddComponent<UIGridLayout>();
            grid.cellPitchX = grid.cellPitchY = 30f;
            grid.cellsPerLine = 2;
            grid.sortMode = UIGridSorting.ByName;
            items = new UISpriteWidget[4];
            for (int i = 0; i < items.Length; ++i)
            {
                items[i] = Sprite("Item " + i, holder, Vector3.zero, 20, i + 1);
                items[i].gameObject.AddComponent<EventRecorder>();
                items[i].gameObject.AddComponent<UIDragItem>();
                items[i].gameObject.AddComponent<UIScrollAreaRelay>();
            }
            frame = Sprite("Frame", panel.gameObject, kFrameAt, 30, 0);
            dropTarget = frame.gameObject.AddComponent<UIDropTarget>();
            UseFakeTime();
            Frames(2);
            EventRecorder.log.Clear();
        }

        [TearDown]
        public void DropDragLayer() { UIDragLayer.dragLayer = null; }

        static void UseFakeTime() { LifecycleCalls.UseFakeRealTime(true, 10.0, 0.02); }

        protected GameObject Placed(string name, GameObject parent, Vector3 at)
        {
            GameObject child = MakeChild(name, parent);
            child.transform.localScale = Vector3.one;
            child.transform.localRotation = Quaternion.identity;
            child.transform.localPosition = at;
            return child;
        }

        // A white square sprite with a trigger box collider.
        protected UISpriteWidget Sprite(string name, GameObject parent, Vector3 at, int size, int depth)
        {
            var sprite = Placed(name, parent, at).AddComponent<UISpriteWidget>();
            sprite.width = sprite.height = size;
            sprite.depth = depth;
            sprite.SetAtlas(atlas);
            sprite.SetSpriteName("white");
            UITools.AddWidgetCollider(sprite.gameObject);
            return sprite;
        }

        protected UIDragItem Item(int i) { return items[i].GetComponent<UIDragItem>(); }

        // The screen pixel of a point of the panel.
        protected static Vector2 Pixel(Vector3 panelPoint) { return new Vector2(320f + 8f * panelPoint.x, 480f + 8f * panelPoint.y); }

        // The grid's cell of a place in name order, in the grid's space.
        protected static Vector3 Cell(int place) { return new Vector3(30f * (place % 2), -30f * (place / 2), 0f); }

        // The centre of an item's cell on screen.
        protected static Vector2 CellPixel(int place) { return Pixel(kGridOrigin + Cell(place)); }

        // Presses item 0 at its centre and moves the finger by the travel in one frame: more than
        // 40 pixels start the drag at once, with that travel.
        protected static void PressAndDrag(Vector2 travel, int id = 1)
        {
            Step(Touch("began", id, CellPixel(0)));
            Step(Touch("moved", id, CellPixel(0) + travel));
        }

        // A drag of item 0 from its cell to the pixel given, in steps, released there.
        protected static void DragTo(Vector2 end, bool release = true)
        {
            Vector2 start = CellPixel(0);
            Step(Touch("began", 1, start));
            for (int i = 1; i <= 4; ++i)
                Step(Touch("moved", 1, Vector2.Lerp(start, end, i / 4f)));
            if (release)
                Step(Touch("ended", 1, end));
        }

        protected bool IsLifted(int i) { return items[i].transform.parent == layer; }

        protected void AssertInCells(params int[] order)
        {
            for (int place = 0; place < order.Length; ++place)
            {
                Transform t = items[order[place]].transform;
                Assert.AreEqual(grid.transform, t.parent, t.name + "'s parent");
                AssertNear(Cell(place), t.localPosition, 1e-3f, t.name + " in cell " + place);
            }
        }

        protected static void AssertNoFailures()
        {
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1), "exceptions logged");
            Assert.AreEqual(0, Errors(""), "errors logged");
        }
    }
}
