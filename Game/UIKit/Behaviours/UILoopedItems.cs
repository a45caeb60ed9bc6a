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
        // The game object of items[i], kept with the transform it was read from: a transform's
        // object never changes, so a recycle reads it from the engine only for a new item.
        [NonSerialized] Transform[] objectOwners = new Transform[0];
        [NonSerialized] GameObject[] itemObjects = new GameObject[0];
        // The strip's children read in one call for a recycle, and where each item was found
        // among them.
        [NonSerialized] UIChildBuffer childBuffer = new UIChildBuffer();
        [NonSerialized] int[] childSlots = new int[0];
        [NonSerialized] GameObject ownObject;
        [NonSerialized] Transform ownObjectOwner;
        [NonSerialized] bool stripActive;
        [NonSerialized] bool childrenStale;
        // 0 until found, then 1 (ItemMoved overridden) or 2.
        [NonSerialized] int itemMovedOverridden;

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
            // Of the corners in the strip's space, the view's centre and edges need the bottom-left
            // and the top-right one.
            Vector3 first = ownTransform.InverseTransformPoint(world[0]);
            Vector3 third = ownTransform.InverseTransformPoint(world[2]);
            Vector3 centre = Vector3.Lerp(first, third, 0.5f);
            bool x = alongX;
            float lo = (x ? first.x : first.y) - stride;
            float hi = (x ? third.x : third.y) + stride;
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
            // The strip's children read in one call: an item found among them is alive, and its
            // position and (under an active strip) its own active flag are read there. An item that
            // is not a child any more is asked on its own, with its liveness test. A script run by
            // the pass (an activation, an overridden ItemMoved) may change any item: the next item
            // then reads the children again.
            ReadChildren(count);
            bool[] childActive = childBuffer.activeInHierarchy;
            Vector3[] childPositions = childBuffer.localPositions;
            for (int i = 0; i < count; ++i)
            {
                if (childrenStale)
                {
                    ReadChildren(count);
                    childActive = childBuffer.activeInHierarchy;
                    childPositions = childBuffer.localPositions;
                }
                i = SkipSettled(i, count, list, childSlots, childBuffer.children, childBuffer.count, childPositions, childActive, x,
                                middle, half, cull, stripActive, viewShift, lo, hi);
                if (i >= count)
                    break;
                Transform item = list[i];
                // The place the item was found at last, else a search.
                int slot = childSlots[i];
                if (slot >= childBuffer.count || !ReferenceEquals(childBuffer.children[slot], item) || (object)item == null)
                    slot = FindChildSlot(i, item);
                Vector3 p;
                if (slot >= 0)
                    p = childPositions[slot];
                else
                {
                    // The one liveness test of an item outside the children read.
                    if (item == null)
                        continue;
                    p = item.localPosition;
                }
                float d = (x ? p.x : p.y) - middle;
                if (d < -half || d > half)
                {
                    float step = d < -half ? 2f * half : -2f * half;
                    if (x)
                        p.x += step;
                    else
                        p.y += step;
                    item.localPosition = p;
                    if (slot >= 0)
                        childPositions[slot] = p;
                    d = (x ? p.x : p.y) - middle;
                    ItemMoved(item, i);
                    if (MovingRunsScripts())
                        childrenStale = true;
                }
                if (cull)
                {
                    // Only a change of state is made, and never to a pressed item.
                    d += viewShift;
                    bool inside = lo < d && d < hi;
                    bool activeSelf;
                    GameObject itemObject = null;
                    if (slot >= 0 && stripActive)
                        activeSelf = childActive[slot];
                    else
                    {
                        itemObject = ObjectOfItem(i, item);
                        activeSelf = itemObject.activeSelf;
                    }
                    if (activeSelf != inside)
                    {
                        if ((object)itemObject == null)
                            itemObject = ObjectOfItem(i, item);
                        if (!UICamera.IsPressed(itemObject))
                        {
                            UITools.SetActive(itemObject, inside, false);
                            childrenStale = true;
                        }
                    }
                }
            }
            childBuffer.Release();
        }

        // The first item from i on that needs more than the children read: one not at its place
        // among them, or to be moved, or (when culling) not in the state the view gives it. The
        // tests are those of Recycle's loop, in a loop of their own without calls.
        static int SkipSettled(int i, int count, Transform[] list, int[] slots, Transform[] children, int read, Vector3[] positions,
                               bool[] active, bool x, float middle, float half, bool cull, bool activeKnown, float viewShift,
                               float lo, float hi)
        {
            for (; i < count; ++i)
            {
                Transform item = list[i];
                int slot = slots[i];
                if (slot >= read || !ReferenceEquals(children[slot], item) || (object)item == null)
                    return i;
                float d = (x ? positions[slot].x : positions[slot].y) - middle;
                if (d < -half || d > half)
                    return i;
                if (cull)
                {
                    if (!activeKnown)
                        return i;
                    d += viewShift;
                    bool inside = lo < d && d < hi;
                    if (inside != active[slot])
                        return i;
                }
            }
            return i;
        }

        // Reads the strip's children and whether the strip is active in the hierarchy (then a
        // child's flag there is its own).
        void ReadChildren(int count)
        {
            childBuffer.Read(ownTransform);
            if (!ReferenceEquals(ownObjectOwner, ownTransform))
            {
                ownObject = ownTransform.gameObject;
                ownObjectOwner = ownTransform;
            }
            stripActive = ownObject.activeInHierarchy;
            if (childSlots.Length < count)
                Array.Resize(ref childSlots, count);
            childrenStale = false;
        }

        // Where items[i] is among the children read, or -1.
        int FindChildSlot(int i, Transform item)
        {
            if ((object)item == null)
                return -1;
            Transform[] children = childBuffer.children;
            int read = childBuffer.count;
            for (int k = 0; k < read; ++k)
                if (ReferenceEquals(children[k], item))
                {
                    childSlots[i] = k;
                    return k;
                }
            return -1;
        }

        // Whether the class overrides ItemMoved, whose scripts may then change the items; found once.
        bool MovingRunsScripts()
        {
            if (itemMovedOverridden == 0)
            {
                System.Reflection.MethodInfo method = GetType().GetMethod(
                    "ItemMoved", System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic |
                                     System.Reflection.BindingFlags.Public, null, new[] { typeof(Transform), typeof(int) }, null);
                itemMovedOverridden = method != null && method.DeclaringType == typeof(UILoopedItems) ? 2 : 1;
            }
            return itemMovedOverridden == 1;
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
