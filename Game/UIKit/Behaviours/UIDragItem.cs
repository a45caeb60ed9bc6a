using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // What must hold when a drag of an item begins for the item to be lifted.
    public enum UIDragStartCondition
    {
        None = 0,
        // Not when the drag began more vertically than horizontally (a vertical list still scrolls).
        MostlyHorizontal = 1,
        MostlyVertical = 2,
        // Only a second or more after the press.
        AfterHold = 3,
    }

    // Makes its object draggable out of its grid or table: when a drag of it begins, the item (or
    // a fresh copy of it) is lifted under the drag layer and follows the pointer; on release it
    // lands under the drop target found under the pointer or goes back home. The layouts left and
    // entered are asked to reposition their children. The four steps are virtual so that a derived
    // item can handle the drop its own way.
    public class UIDragItem : MonoBehaviour
    {
        // The pointer id of an item at rest.
        public const int kNoPointer = int.MinValue;
        public const float kHoldSeconds = 1f;

        [NonSerialized] public Transform itemTransform;
        // The parent the item had when the drag began; after a drop, its new parent.
        [NonSerialized] public Transform homeParent;
        // Off while dragged, so that the pointer hits what lies below the item.
        [NonSerialized] public Collider itemCollider;
        [NonSerialized] public UIScreenScaler screenScaler;
        [NonSerialized] public UIGridLayout homeGrid;
        [NonSerialized] public UITableLayout homeTable;
        // The item's scroll-area relay, off for the length of a drag (the list must not scroll).
        [NonSerialized] public MonoBehaviour dragRelay;
        public UIDragStartCondition startCondition = UIDragStartCondition.None;
        // Drags a new copy, removed on release, instead of the item itself.
        public bool dragCopy;
        [NonSerialized] public int pointerId = kNoPointer;
        // Real time of the last press.
        [NonSerialized] public float pressedAt;

        // ---- the four virtual steps, in slot order

        // Under the drop target found at or above the surface, else back home; either layout lines
        // the item up. A surface that is the item or lies below it counts as none: the item cannot
        // be parented under itself.
        public virtual void ReleaseItem(GameObject surface)
        {
            if (dragCopy)
            {
                UITools.DestroyObject(gameObject);
                return;
            }
            pointerId = kNoPointer;
            if (itemCollider != null)
                itemCollider.enabled = true;
            Transform landing = null;
            if (surface != null && !UITools.IsChild(itemTransform, surface.transform))
            {
                UIDropTarget target = UITools.FindInParents<UIDropTarget>(surface);
                if (target != null)
                    landing = target.dropParent != null ? target.dropParent : target.transform;
                if (UITools.IsChild(itemTransform, landing))
                    landing = null;
            }
            if (landing != null)
            {
                itemTransform.parent = landing;
                Vector3 p = itemTransform.localPosition;
                itemTransform.localPosition = new Vector3(p.x, p.y, 0f);
            }
            else if (homeParent != null)
                itemTransform.parent = homeParent;
            homeParent = itemTransform.parent;
            FindLayouts();
            if (dragRelay != null)
                dragRelay.enabled = true;
            UITools.BroadcastToRegistered(gameObject);
            RequestArrange();
        }

        public virtual void MoveItem(Vector3 delta) { itemTransform.localPosition += delta; }

        // Out of the layout and under the drag layer; the old layout closes the hole.
        public virtual void LiftItem()
        {
            if (itemTransform == null)
                Start();
            if (dragRelay != null)
                dragRelay.enabled = false;
            if (itemCollider != null)
                itemCollider.enabled = false;
            pointerId = UICamera.activePointerId;
            homeParent = itemTransform.parent;
            screenScaler = UITools.FindInParents<UIScreenScaler>(homeParent);
            FindLayouts();
            if (UIDragLayer.dragLayer != null)
                itemTransform.parent = UIDragLayer.dragLayer;
            Vector3 p = itemTransform.localPosition;
            itemTransform.localPosition = new Vector3(p.x, p.y, 0f);
            // Nothing but the pointer moves the item now.
            UIPositionTween tween = GetComponent<UIPositionTween>();
            if (tween != null)
                tween.enabled = false;
            UIPanelSpring spring = GetComponent<UIPanelSpring>();
            if (spring != null)
                spring.enabled = false;
            UITools.BroadcastToRegistered(gameObject);
            RequestArrange();
        }

        // Caches the item's parts; a copy made by a drag runs it before the engine does.
        public virtual void Start()
        {
            itemTransform = transform;
            itemCollider = GetComponent<Collider>();
            dragRelay = GetComponent<UIScrollAreaRelay>();
        }

        // ---- event handlers

        bool IsDragging { get { return pointerId != kNoPointer; } }

        void PressChanged(bool pressed)
        {
            if (pressed)
                pressedAt = UIRealTime.GetTime();
        }

        void DragBegan()
        {
            if (!enabled || IsDragging || !MayStart())
                return;
            if (itemTransform == null)
                Start();
            if (!dragCopy)
                LiftItem();
            else
                LiftCopy();
        }

        bool MayStart()
        {
            UIPointerState pointer = UICamera.activePointer;
            Vector2 travel = pointer != null ? pointer.pressTravel : Vector2.zero;
            float dx = Mathf.Abs(travel.x), dy = Mathf.Abs(travel.y);
            switch (startCondition)
            {
                case UIDragStartCondition.MostlyHorizontal: return dx >= dy;
                case UIDragStartCondition.MostlyVertical: return dy >= dx;
                case UIDragStartCondition.AfterHold: return UIRealTime.GetTime() >= pressedAt + kHoldSeconds;
                default: return true;
            }
        }

        // A copy under the item's parent takes the pointer over and is lifted in the item's place.
        // An item without a parent makes no copy (it would have nowhere to live): no drag starts.
        void LiftCopy()
        {
            Transform parent = itemTransform.parent;
            UIPointerState pointer = UICamera.activePointer;
            if (parent == null || pointer == null)
                return;
            GameObject copy = UITools.AddChildFromPrefab(parent.gameObject, gameObject);
            UIDragItem copyItem = copy != null ? copy.GetComponent<UIDragItem>() : null;
            if (copyItem == null)
            {
                UITools.DestroyObject(copy);
                return;
            }
            Transform t = copy.transform;
            t.localPosition = itemTransform.localPosition;
            t.localRotation = itemTransform.localRotation;
            t.localScale = itemTransform.localScale;
            // The item is pressed and maybe tinted: the copy keeps the item's resting colour.
            UIStateTint copyTint = copy.GetComponent<UIStateTint>(), ownTint = GetComponent<UIStateTint>();
            if (copyTint != null && ownTint != null)
                copyTint.restingColor = ownTint.restingColor;
            // Sent directly: the event camera drops a delivery made from inside a handler.
            GameObject released = pointer.pressTarget;
            if (UITools.IsGameObjectActive(released))
                released.SendMessage(UIMessages.PressChanged, false, SendMessageOptions.DontRequireReceiver);
            pointer.pressTarget = copy;
            pointer.dragTarget = copy;
            copyItem.Start();
            copyItem.LiftItem();
        }

        void Dragged(Vector2 delta)
        {
            if (!enabled || !IsDragging || pointerId != UICamera.activePointerId)
                return;
            float scale = screenScaler != null ? screenScaler.GetUnitsPerPixel() : 1f;
            MoveItem(new Vector3(delta.x * scale, delta.y * scale, 0f));
        }

        void DragEnded()
        {
            if (!enabled || !IsDragging || pointerId != UICamera.activePointerId)
                return;
            ReleaseItem(UICamera.rayTarget);
        }

        void FindLayouts()
        {
            homeGrid = UITools.FindInParents<UIGridLayout>(homeParent);
            homeTable = UITools.FindInParents<UITableLayout>(homeParent);
        }

        void RequestArrange()
        {
            if (homeTable != null)
                homeTable.RequestArrange(true);
            if (homeGrid != null)
                homeGrid.RequestArrange(true);
        }
    }
}
