using System;
using Tarnholm.UIKit;
using VorelEngine;

namespace Tarnholm.Client
{
    // The on-screen stick at the lower left: the touch that starts on it drives it until it is
    // released, and every frame the stick reports the touch's angle (0 straight up, 90 to the
    // right) and its distance from the centre over the radius, at most 1; (0, -1) means at rest.
    public class OnScreenStick : MonoBehaviour
    {
        public const float RadiansToDegrees = 57.29578f;

        [NonSerialized] public Transform knob;
        [NonSerialized] public BoxCollider area;
        [NonSerialized] public int capturedTouch = -1;
        public Rect screenRect;
        public Vector2 center;
        [NonSerialized] public Vector3 knobRestPosition;
        [NonSerialized] public bool pressed;
        [NonSerialized] public Vector2 offset;
        [NonSerialized] public float lastTapTime = -1000;

        public static bool touchInput = true;
        public static event Action<float, float> Moved;

        public static void AddMoved(Action<float, float> handler) { Moved += handler; }
        public static void RemoveMoved(Action<float, float> handler) { Moved -= handler; }

        static void RaiseMoved(float angle, float magnitude)
        {
            Action<float, float> moved = Moved;
            if (moved != null)
                moved(angle, magnitude);
        }

        void Start()
        {
            knob = transform.Find(GameLiterals.StickKnobName);
            area = GetComponent<BoxCollider>();
            Transform sprite = transform.Find(GameLiterals.StickSpriteName);
            if (area != null && sprite != null)
            {
                Rect r = GameController.ScreenRectOf(sprite.gameObject);
                area.size = new Vector3(r.width, r.height, 0);
            }
            if (knob != null)
                knobRestPosition = knob.position;
            if (center != Vector2.zero)
                return;
            Camera eventCamera = EventCamera();
            if (eventCamera != null)
                center = eventCamera.WorldToScreenPoint(transform.position);
            if (area != null)
                screenRect = new Rect(center.x - area.size.x / 2, center.y - area.size.y / 2, area.size.x, area.size.y);
        }

        Camera EventCamera()
        {
            return UICamera.activeCamera != null ? UICamera.activeCamera : UITools.FindCameraForLayer(gameObject.layer);
        }

        void Update()
        {
            if (!touchInput)
            {
                RaiseMoved(0, -1);
                return;
            }
            if (!pressed)
                return;
            IGameInput input = GameInput.Current;
            int count = input.TouchCount;
            for (int i = 0; i < count; ++i)
            {
                Touch touch = input.GetTouch(i);
                if (capturedTouch == -1 && screenRect.Contains(touch.position))
                    capturedTouch = i;
                if (i == capturedTouch)
                    Drag(touch.position);
            }
        }

        // Reports the touch and moves the knob under it, or onto the rim beyond it.
        public void Drag(Vector2 position)
        {
            if (float.IsNaN(position.x) || float.IsNaN(position.y) || float.IsInfinity(position.x) || float.IsInfinity(position.y))
                return;
            offset = position - center;
            float theta = offset == Vector2.zero ? 0f : Mathf.Atan2(offset.x, offset.y);
            float angle = theta * RadiansToDegrees;
            Vector3 size = area != null ? area.size : Vector3.zero;
            float radius = size.x / 2;
            float d = offset.magnitude;
            Camera eventCamera = EventCamera();
            if (d < radius)
            {
                RaiseMoved(angle, d / radius);
                if (knob != null && eventCamera != null)
                    knob.position = eventCamera.ScreenToWorldPoint(new Vector3(position.x, position.y, 0));
            }
            else
            {
                RaiseMoved(angle, 1);
                if (knob != null && eventCamera != null)
                    knob.position = eventCamera.ScreenToWorldPoint(new Vector3(center.x + Mathf.Sin(theta) * size.x / 2,
                                                                               center.y + Mathf.Cos(theta) * size.y / 2, 0));
            }
        }

        public void PressChanged(bool value)
        {
            pressed = value;
            if (value)
                return;
            capturedTouch = -1;
            RaiseMoved(0, -1);
            if (knob != null)
                knob.position = knobRestPosition;
        }
    }

    // A button that reports its press and its release.
    public class TouchButton : MonoBehaviour
    {
        [NonSerialized] public Action<bool> pressCallback;

        public void AddPressHandler(Action<bool> handler) { pressCallback += handler; }
        public void RemovePressHandler(Action<bool> handler) { pressCallback -= handler; }

        public void PressChanged(bool pressed)
        {
            if (pressCallback != null)
                pressCallback(pressed);
        }
    }

    // On the full-screen touch catcher: a press holds the touch for tile edits, a drag looks
    // round, unless it is the stick's touch in the lower left corner.
    public class TouchForwarder : MonoBehaviour
    {
        [NonSerialized] public GameController controller;

        public virtual void PressChanged(bool pressed)
        {
            if (controller != null && enabled && gameObject.activeInHierarchy)
                controller.SetTouchHeld(pressed);
        }

        public virtual void Dragged(Vector2 delta)
        {
            if (controller == null)
                return;
            IGameInput input = GameInput.Current;
            if (input.TouchCount > 0)
            {
                Vector2 first = input.GetTouch(0).position;
                if (first.x < controller.stickArea.x && first.y < controller.stickArea.y)
                    return;
            }
            if (enabled && gameObject.activeInHierarchy)
                controller.OnTouchLook();
        }
    }
}
