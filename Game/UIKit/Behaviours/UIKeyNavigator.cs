using VorelEngine;

namespace Tarnholm.UIKit
{
    // Which directions may fall back to the geometric search when no explicit neighbour is set.
    public enum UINavigationConstraint
    {
        None = 0,
        VerticalOnly = 1,
        HorizontalOnly = 2,
        ExplicitOnly = 3,
    }

    // Moves the event camera's selection from its object to a neighbour on the arrow keys, the
    // event camera's navigation keys and tab: the explicit neighbour when it is active, else the
    // nearest enabled navigator within 45 degrees of the direction (distance across the movement
    // counts double).
    public class UIKeyNavigator : MonoBehaviour
    {
        const float kMinDirectionDot = 0.707f;

        public GameObject upTarget;
        public GameObject downTarget;
        public GameObject leftTarget;
        public GameObject rightTarget;
        public GameObject clickTarget;
        public UINavigationConstraint searchConstraint = UINavigationConstraint.None;
        // Take the selection when enabled, unless an active object holds it.
        public bool selectOnStart;

        // Every enabled navigator, in the order they were enabled.
        public static UIList<UIKeyNavigator> activeNavigators = new UIList<UIKeyNavigator>();

        public virtual void Clicked()
        {
            if (UITools.IsBehaviourActive(this) && UITools.IsGameObjectActive(clickTarget))
                UICamera.SetSelectedObject(clickTarget);
        }

        public virtual void KeyPressed(KeyCode key)
        {
            if (!UITools.IsBehaviourActive(this))
                return;
            GameObject next = null;
            switch (key)
            {
                case KeyCode.UpArrow:
                    next = FindUp();
                    break;
                case KeyCode.DownArrow:
                    next = FindDown();
                    break;
                case KeyCode.RightArrow:
                    next = FindRight();
                    break;
                case KeyCode.LeftArrow:
                    next = FindLeft();
                    break;
                case KeyCode.Tab:
                    if (Input.GetKey(KeyCode.LeftShift) || Input.GetKey(KeyCode.RightShift))
                        next = FirstOf(FindLeft, FindUp, FindDown, FindRight);
                    else
                        next = FirstOf(FindRight, FindDown, FindUp, FindLeft);
                    break;
            }
            if (next != null)
                UICamera.SetSelectedObject(next);
        }

        delegate GameObject Finder();

        static GameObject FirstOf(Finder a, Finder b, Finder c, Finder d)
        {
            GameObject found = a();
            if (found == null)
                found = b();
            if (found == null)
                found = c();
            if (found == null)
                found = d();
            return found;
        }

        protected virtual void OnDisable() { activeNavigators.Remove(this); }

        protected virtual void OnEnable()
        {
            activeNavigators.Add(this);
            if (selectOnStart && !UITools.IsGameObjectActive(UICamera.selection))
            {
                UICamera.inputScheme = UIInputScheme.Gamepad;
                UICamera.SetSelectedObject(gameObject);
            }
        }

        public GameObject FindLeft()
        {
            if (UITools.IsGameObjectActive(leftTarget))
                return leftTarget;
            if (searchConstraint == UINavigationConstraint.VerticalOnly || searchConstraint == UINavigationConstraint.ExplicitOnly)
                return null;
            return FindInDirection(Vector3.left, true);
        }

        public GameObject FindRight()
        {
            if (UITools.IsGameObjectActive(rightTarget))
                return rightTarget;
            if (searchConstraint == UINavigationConstraint.VerticalOnly || searchConstraint == UINavigationConstraint.ExplicitOnly)
                return null;
            return FindInDirection(Vector3.right, true);
        }

        public GameObject FindUp()
        {
            if (UITools.IsGameObjectActive(upTarget))
                return upTarget;
            if (searchConstraint == UINavigationConstraint.HorizontalOnly || searchConstraint == UINavigationConstraint.ExplicitOnly)
                return null;
            return FindInDirection(Vector3.up, false);
        }

        public GameObject FindDown()
        {
            if (UITools.IsGameObjectActive(downTarget))
                return downTarget;
            if (searchConstraint == UINavigationConstraint.HorizontalOnly || searchConstraint == UINavigationConstraint.ExplicitOnly)
                return null;
            return FindInDirection(Vector3.down, false);
        }

        // The nearest navigator within 45 degrees of the direction (given in the own transform's
        // axes); among equal distances the one enabled later.
        public GameObject FindInDirection(Vector3 direction, bool horizontal)
        {
            Transform own = transform;
            Vector3 worldDirection = own.TransformDirection(direction);
            Vector3 mine = CenterOf(gameObject);
            float bestDistance = float.MaxValue;
            GameObject best = null;
            for (int i = 0; i < activeNavigators.count; ++i)
            {
                UIKeyNavigator other = activeNavigators.items[i];
                if (other == this || other == null)
                    continue;
                Vector3 offset = CenterOf(other.gameObject) - mine;
                if (Vector3.Dot(worldDirection, offset.normalized) < kMinDirectionDot)
                    continue;
                offset = own.InverseTransformDirection(offset);
                if (horizontal)
                    offset.y *= 2f;
                else
                    offset.x *= 2f;
                float distance = offset.sqrMagnitude;
                if (distance <= bestDistance)
                {
                    bestDistance = distance;
                    best = other.gameObject;
                }
            }
            return best;
        }

        // The middle of the object's widget, else its world position.
        public static Vector3 CenterOf(GameObject gameObject)
        {
            var widget = gameObject.GetComponent<UIWidget>();
            if (widget == null)
                return gameObject.transform.position;
            Vector3[] corners = widget.GetWorldCorners();
            return (corners[0] + corners[2]) * 0.5f;
        }
    }
}
