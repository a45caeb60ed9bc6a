using VorelEngine;

namespace Tarnholm.UIKit
{
    // Shows one sprite per state on a sprite widget: idle, hovered, pressed and not interactive.
    // Interactive while its object's collider is enabled. Empty sprite names are filled with the
    // widget's sprite when the component starts.
    public class UISpriteStateButton : MonoBehaviour
    {
        // The widget of this object when none is set at enable.
        public UISpriteWidget stateSprite;
        public string idleSprite;
        public string overSprite;
        public string downSprite;
        public string offSprite;
        // Snap the widget to the sprite's pixel size after each change.
        public bool snapToPixels = true;

        public bool IsInteractive()
        {
            Collider hit = GetComponent<Collider>();
            return hit != null && hit.enabled;
        }

        public void SetInteractive(bool value)
        {
            Collider hit = GetComponent<Collider>();
            if (hit == null || hit.enabled == value)
                return;
            hit.enabled = value;
            RefreshSprite();
        }

        public void RefreshSprite()
        {
            if (stateSprite == null)
                return;
            if (IsInteractive())
                ShowSprite(UICamera.IsHighlighted(gameObject) ? overSprite : idleSprite);
            else
                ShowSprite(offSprite);
        }

        // A name the widget's atlas lacks leaves the current sprite.
        public void ShowSprite(string spriteName) { UITools.ShowAtlasSprite(stateSprite, spriteName, snapToPixels); }

        void HoverChanged(bool isOver)
        {
            if (IsInteractive() && stateSprite != null)
                ShowSprite(isOver ? overSprite : idleSprite);
        }

        // The pressed sprite shows even while not interactive.
        void PressChanged(bool pressed)
        {
            if (pressed)
                ShowSprite(downSprite);
            else
                RefreshSprite();
        }

        void OnEnable()
        {
            if (stateSprite == null)
                stateSprite = GetComponent<UISpriteWidget>();
            RefreshSprite();
        }

        // Runs at start as well: the player sends no validation message.
        void OnValidate()
        {
            if (stateSprite == null)
                return;
            string current = stateSprite.GetSpriteName();
            if (string.IsNullOrEmpty(idleSprite))
                idleSprite = current;
            if (string.IsNullOrEmpty(overSprite))
                overSprite = current;
            if (string.IsNullOrEmpty(downSprite))
                downSprite = current;
            if (string.IsNullOrEmpty(offSprite))
                offSprite = current;
        }

        void Start() { OnValidate(); }
    }
}
