using VorelEngine;

namespace Tarnholm.UIKit
{
    // A progress control that takes input: a press or a drag on the track sets the value under
    // the pointer, the marker is dragged with its press offset kept, and the arrow keys of the
    // control's axis step the value.
    public class UISliderControl : UIProgressControl
    {
        // The older stored form, converted once.
        public Transform legacyForeground;
        public float legacyValue = 1f;
        // 0 horizontal, 1 vertical, 2 already converted.
        public int legacyDirection = 2;
        public bool legacyInverted;

        public float sliderValue
        {
            get { return GetValue(); }
            set { SetValue(value); }
        }

        // The direction says the inversion; the older setter changes nothing.
        public bool inverted
        {
            get { return RunsBackwards(); }
            set { }
        }

        public override void HookInput()
        {
            GameObject track = background != null && background.GetComponent<Collider>() != null ? background.gameObject : gameObject;
            UIEventForwarder trackEvents = UIEventForwarder.Get(track);
            trackEvents.onToggle2 += TrackPressed;
            trackEvents.onVector += TrackDragged;
            if (marker != null && marker.GetComponent<Collider>() != null &&
                (foreground == null || foreground.GetCachedTransform() != marker))
                HookMarkerHandlers(marker.gameObject);
        }

        protected void HookMarkerHandlers(GameObject target)
        {
            UIEventForwarder events = UIEventForwarder.Get(target);
            events.onToggle2 += MarkerPressed;
            events.onVector += MarkerDragged;
        }

        public override void UpgradeLegacyFields()
        {
            if (legacyDirection == 2)
                return;
            storedValue = legacyValue;
            if (legacyForeground != null)
                foreground = legacyForeground.GetComponent<UIWidget>();
            if (legacyDirection == 0)
                fillOrder = legacyInverted ? UIFillOrder.FromRight : UIFillOrder.FromLeft;
            else
                fillOrder = legacyInverted ? UIFillOrder.FromTop : UIFillOrder.FromBottom;
            legacyDirection = 2;
        }

        static bool PointerInput() { return UICamera.inputScheme != UIInputScheme.Gamepad; }

        public void TrackPressed(GameObject source, bool pressed)
        {
            if (!PointerInput())
                return;
            eventCamera = UICamera.activeCamera;
            SetValue(ScreenPointToValue(UICamera.lastPointerPosition));
            if (!pressed && dragFinished != null)
                dragFinished();
        }

        public void TrackDragged(GameObject source, Vector2 delta)
        {
            if (!PointerInput())
                return;
            eventCamera = UICamera.activeCamera;
            SetValue(ScreenPointToValue(UICamera.lastPointerPosition));
        }

        public void MarkerPressed(GameObject source, bool pressed)
        {
            if (!PointerInput())
                return;
            if (pressed)
                pressOffset = foreground == null ? 0f : GetValue() - ScreenPointToValue(UICamera.lastPointerPosition);
            else if (dragFinished != null)
                dragFinished();
        }

        public void MarkerDragged(GameObject source, Vector2 delta)
        {
            if (!PointerInput())
                return;
            eventCamera = UICamera.activeCamera;
            SetValue(pressOffset + ScreenPointToValue(UICamera.lastPointerPosition));
        }

        // The step goes onto the stored value; inversion does not change the keys' sense.
        public void KeyPressed(KeyCode key)
        {
            if (!enabled)
                return;
            float step = stepCount > 1 ? 1f / (stepCount - 1) : 0.125f;
            if (RunsHorizontally())
            {
                if (key == KeyCode.LeftArrow)
                    SetValue(storedValue - step);
                else if (key == KeyCode.RightArrow)
                    SetValue(storedValue + step);
            }
            else if (key == KeyCode.DownArrow)
                SetValue(storedValue - step);
            else if (key == KeyCode.UpArrow)
                SetValue(storedValue + step);
        }
    }
}
