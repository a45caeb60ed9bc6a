using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Turns the children of its transform, inside a scroll area, into an endless strip: they sit
    // at a fixed stride along the area's axis, and whenever the panel's clip area moves, a child
    // more than half the strip's length away from the view's centre moves to the other end. A
    // long list thus needs only a screen's worth of objects; a derived class refreshes an item's
    // content in ItemMoved. Children outside the view (plus one stride) may be deactivated.
    public class UILoopedItems : MonoBehaviour
    {
        [NonSerialized] public Transform ownTransform;
        [NonSerialized] public UIPanel panel;
        [NonSerialized] public UIScrollArea scrollArea;
        // The children, in strip order, as the last sort found them.
        [NonSerialized] public UIList<Transform> items = new UIList<Transform>();
        public int itemStride = 100;
        public bool hideOutside = true;
        // The strip runs along x (a HorizontalOnly area), else down along y.
        [NonSerialized] public bool alongX;

        [NonSerialized] Action<UIPanel> clipMovedHandler;
        readonly Vector3[] localCorners = new Vector3[4];
        // The game object of items[i], kept with the transform it was read from: a transform's
        // object never changes, so a recycle reads it from the engine only for a new item.
        [NonSerialized] Transform[] objectOwners = new Transform[0];
        [NonSerialized] GameObject[] itemObjects = new GameObject[0];

        protected void Start() { HandleStart(); }

        // Lays the strip out, recycles once, and takes over the panel's clip-moved hook. An
        // endless strip has no edge: the area must not keep it inside the clip or spring back.
        public virtual void HandleStart()
        {
            SortByPosition();
            Recycle();
            if (scrollArea == null)
                return;
            if (clipMovedHandler == null)
                clipMovedHandler = ClipMoved;
            panel.clipMovedCallback = clipMovedHandler;
            scrollArea.keepInsideClip = false;
            if (scrollArea.releaseEffect == UIReleaseEffect.InertiaAndSpring)
                scrollArea.releaseEffect = UIReleaseEffect.Inertia;
        }

        // Called for an item that moved to the other end of the strip, with its place in items.
        protected virtual void ItemMoved(Transform item, int index) { }

        public virtual void SortByName()
        {
            if (!FindScrollArea())
                return;
            CollectItems();
            UILayoutSorting.SortByKey(items.items, items.count, UIGridSorting.ByName);
            LayOutItems();
        }

        public virtual void SortByPosition()
        {
            if (!FindScrollArea())
                return;
            CollectItems();
            UILayoutSorting.SortByKey(items.items, items.count, alongX ? UIGridSorting.ByX : UIGridSorting.ByY);
            LayOutItems();
        }

        // The panel on the object or above it and the scroll area on the panel's object; false
        // without one, or when the area scrolls along both or custom axes.
        public bool FindScrollArea()
        {
            ownTransform = transform;
            panel = UITools.FindInParents<UIPanel>(gameObject);
            scrollArea = panel != null ? panel.GetComponent<UIScrollArea>() : null;
            if (scrollArea == null)
                return false;
            if (scrollArea.axes == UIScrollAxes.HorizontalOnly)
                alongX = true;
            else if (scrollArea.axes == UIScrollAxes.VerticalOnly)
                alongX = false;
            else
                return false;
            return true;
        }

        void CollectItems()
        {
            if (items.items != null)
                Array.Clear(items.items, 0, items.count);
            items.Clear();
            Array.Clear(objectOwners, 0, objectOwners.Length);
            Array.Clear(itemObjects, 0, itemObjects.Length);
            int count = ownTransform.childCount;
            for (int i = 0; i < count; ++i)
                items.Add(ownTransform.GetChild(i));
        }

        public void LayOutItems()
        {
            float stride = itemStride;
            for (int i = 0; i < items.count; ++i)
            {
                Transform item = items.items[i];
                if (item != null)
                    item.localPosition = alongX ? new Vector3(i * stride, 0f, 0f) : new Vector3(0f, -i * stride, 0f);
            }
        }

        public void ClipMoved(UIPanel movedPanel) { Recycle(); }

        // Moves every item that is more than half the strip's length from the view's centre by a
        // whole strip length toward it, at most once per call, and culls the items outside the
        // view when asked. A stride below 1 moves nothing.
        public void Recycle()
        {
            int count = items.count;
            if (itemStride < 1 || count == 0 || panel == null)
                return;
            if (ReferenceEquals(ownTransform, null))
                ownTransform = transform;
            float stride = itemStride;
            float half = stride * count * 0.5f;
            Vector3[] world = panel.GetWorldCorners();
            for (int i = 0; i < 4; ++i)
                localCorners[i] = ownTransform.InverseTransformPoint(world[i]);
            Vector3 centre = Vector3.Lerp(localCorners[0], localCorners[2], 0.5f);
            bool x = alongX;
            float lo = (x ? localCorners[0].x : localCorners[0].y) - stride;
            float hi = (x ? localCorners[2].x : localCorners[2].y) + stride;
            bool cull = hideOutside;
            float viewShift = 0f;
            if (cull)
            {
                Vector2 offset = panel.GetClipOffset();
                Vector3 own = ownTransform.localPosition;
                viewShift = x ? offset.x - own.x : offset.y - own.y;
                if (objectOwners.Length < count)
                {
                    Array.Resize(ref objectOwners, count);
                    Array.Resize(ref itemObjects, count);
                }
            }
            float middle = x ? centre.x : centre.y;
            Transform[] list = items.items;
            for (int i = 0; i < count; ++i)
            {
                Transform item = list[i];
                // The one liveness test of the item in this pass.
                if (item == null)
                    continue;
                Vector3 p = item.localPosition;
                float d = (x ? p.x : p.y) - middle;
                if (d < -half || d > half)
                {
                    float step = d < -half ? 2f * half : -2f * half;
                    if (x)
                        p.x += step;
                    else
                        p.y += step;
                    item.localPosition = p;
                    d = (x ? p.x : p.y) - middle;
                    ItemMoved(item, i);
                }
                if (cull)
                {
                    // Only a change of state is made, and never to a pressed item.
                    d += viewShift;
                    bool inside = lo < d && d < hi;
                    GameObject itemObject = ObjectOfItem(i, item);
                    if (itemObject.activeSelf != inside && !UICamera.IsPressed(itemObject))
                        UITools.SetActive(itemObject, inside, false);
                }
            }
        }

        GameObject ObjectOfItem(int i, Transform item)
        {
            if (i >= objectOwners.Length)
                return item.gameObject;
            if (!ReferenceEquals(objectOwners[i], item))
            {
                itemObjects[i] = item.gameObject;
                objectOwners[i] = item;
            }
            return itemObjects[i];
        }
    }
}
