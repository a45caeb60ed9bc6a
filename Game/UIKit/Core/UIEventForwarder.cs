using VorelEngine;

namespace Tarnholm.UIKit
{
    // Lets code outside a UI object react to the object's UI events: each of the ten handlers runs
    // the callback stored for its event, passing this object first. Unset callbacks are skipped.
    public class UIEventForwarder : MonoBehaviour
    {
        public delegate void PlainCallback(GameObject gameObject);
        public delegate void ToggleCallback(GameObject gameObject, bool state);
        public delegate void FloatCallback(GameObject gameObject, float value);
        public delegate void VectorCallback(GameObject gameObject, Vector2 value);
        public delegate void ObjectCallback(GameObject gameObject, GameObject other);
        public delegate void KeyCallback(GameObject gameObject, KeyCode key);

        // Free for the caller; the forwarder does not read it.
        public object userData;
        public PlainCallback onPlain1;
        public PlainCallback onPlain2;
        public PlainCallback onPlain3;
        public ToggleCallback onToggle1;
        public ToggleCallback onToggle2;
        public ToggleCallback onToggle3;
        public FloatCallback onFloat;
        public VectorCallback onVector;
        public ObjectCallback onObject;
        public KeyCallback onKey;

        // The object's forwarder, added when it has none.
        public static UIEventForwarder Get(GameObject gameObject)
        {
            var forwarder = gameObject.GetComponent<UIEventForwarder>();
            return forwarder != null ? forwarder : gameObject.AddComponent<UIEventForwarder>();
        }

        void Clicked() { if (onPlain1 != null) onPlain1(gameObject); }

        void DoubleClicked() { if (onPlain2 != null) onPlain2(gameObject); }

        void DragBegan() { if (onPlain3 != null) onPlain3(gameObject); }

        void HoverChanged(bool state) { if (onToggle1 != null) onToggle1(gameObject, state); }

        void PressChanged(bool state) { if (onToggle2 != null) onToggle2(gameObject, state); }

        void SelectionChanged(bool state) { if (onToggle3 != null) onToggle3(gameObject, state); }

        void Scrolled(float value) { if (onFloat != null) onFloat(gameObject, value); }

        void Dragged(Vector2 delta) { if (onVector != null) onVector(gameObject, delta); }

        void Dropped(GameObject dragged) { if (onObject != null) onObject(gameObject, dragged); }

        void KeyPressed(KeyCode key) { if (onKey != null) onKey(gameObject, key); }
    }
}
