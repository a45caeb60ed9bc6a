using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The kit's push button: the state tint, a list of click callbacks, a sprite per state on the
    // target's sprite widget, and interactivity taken from the object's collider (the event
    // camera's ray casts hit it only while it is enabled), or failing that from its 2D collider
    // (the flat hit mode's point tests skip a disabled one). Without either the button is not
    // interactive and SetInteractive switches the component itself.
    public class UIPushButton : UIStateTint
    {
        public string hoverSpriteName;
        public string pressedSpriteName;
        public string inactiveSpriteName;
        public List<UIEventCallback> clickCallbacks = new List<UIEventCallback>();
        // Captured at initialisation from the sprite widget.
        public string normalSpriteName;
        [NonSerialized] public UISpriteWidget spriteWidget;
        // Show the pressed look while any drag passes over the button, not only its own press.
        public bool highlightOnDragOver;
        // Snap the sprite widget to the sprite's pixel size after every sprite change.
        public bool pixelPerfectOnChange;

        // The button whose click callbacks are running; a click on any button meanwhile is dropped.
        public static UIPushButton currentButton;

        // Writing shows the new resting sprite at once when the widget shows the old one (or the
        // button rests); otherwise it only stores it for the next return to rest.
        public string restingSpriteName
        {
            get
            {
                if (!initialized)
                    Initialize();
                return normalSpriteName;
            }
            set
            {
                if (!initialized)
                    Initialize();
                if (spriteWidget != null && !string.IsNullOrEmpty(normalSpriteName) &&
                    spriteWidget.GetSpriteName() == normalSpriteName)
                {
                    normalSpriteName = value;
                    ShowStateSprite(value);
                    return;
                }
                normalSpriteName = value;
                if (state == UITintState.Resting)
                    ShowStateSprite(value);
            }
        }

        public override void Initialize()
        {
            base.Initialize();
            spriteWidget = targetWidget as UISpriteWidget;
            if (spriteWidget != null)
                normalSpriteName = spriteWidget.GetSpriteName();
        }

        // The sprite follows the state even when the colour already did.
        public override void EnterState(UITintState value, bool instant)
        {
            base.EnterState(value, instant);
            switch (value)
            {
                case UITintState.Resting:
                    ShowStateSprite(normalSpriteName);
                    break;
                case UITintState.Hovered:
                    ShowStateSprite(hoverSpriteName);
                    break;
                case UITintState.Held:
                    ShowStateSprite(pressedSpriteName);
                    break;
                case UITintState.Inactive:
                    ShowStateSprite(inactiveSpriteName);
                    break;
            }
        }

        // An empty name, or one the widget's atlas lacks, leaves the previous sprite on screen.
        public void ShowStateSprite(string spriteName)
        {
            if (spriteWidget != null && !string.IsNullOrEmpty(spriteName) && spriteName != spriteWidget.GetSpriteName())
                UITools.ShowAtlasSprite(spriteWidget, spriteName, pixelPerfectOnChange);
        }

        public override bool IsInteractive()
        {
            if (!enabled)
                return false;
            Collider hit = GetComponent<Collider>();
            if (hit != null && hit.enabled)
                return true;
            Collider2D flat = GetComponent<Collider2D>();
            return flat != null && flat.enabled;
        }

        public override void SetInteractive(bool value)
        {
            Collider hit = GetComponent<Collider>();
            Collider2D flat = hit == null ? GetComponent<Collider2D>() : null;
            if (hit == null && flat == null)
            {
                enabled = value;
                return;
            }
            if (IsInteractive() == value)
                return;
            if (hit != null)
                hit.enabled = value;
            else
                flat.enabled = value;
            EnterState(value ? UITintState.Resting : UITintState.Inactive, false);
        }

        protected override void OnEnable()
        {
            if (!IsInteractive())
            {
                EnterState(UITintState.Inactive, true);
                return;
            }
            if (!initialized)
                return;
            switch (UICamera.inputScheme)
            {
                case UIInputScheme.Gamepad:
                    HoverChanged(UICamera.selection == gameObject);
                    break;
                case UIInputScheme.Touch:
                    EnterState(UITintState.Resting, false);
                    break;
                default:
                    HoverChanged(UICamera.rayTarget == gameObject);
                    break;
            }
        }

        // Without highlightOnDragOver only the pointer that pressed the button brings its pressed
        // look back.
        public override void DragEntered(GameObject dragged)
        {
            if (ReactsToDrag())
                base.DragEntered(dragged);
        }

        public override void DragExited(GameObject dragged)
        {
            if (ReactsToDrag())
                base.DragExited(dragged);
        }

        bool ReactsToDrag()
        {
            if (!IsInteractive())
                return false;
            if (highlightOnDragOver)
                return true;
            UIPointerState pointer = UICamera.activePointer;
            return pointer != null && pointer.pressTarget == gameObject;
        }

        // The guard is cleared whatever a callback throws (the exception goes on to the message
        // dispatch): a guard left set would silence every button for the rest of the session.
        public virtual void Clicked()
        {
            if (!ReferenceEquals(currentButton, null) || !IsInteractive())
                return;
            currentButton = this;
            try
            {
                UIEventCallback.ExecuteList(clickCallbacks);
            }
            finally
            {
                currentButton = null;
            }
        }
    }
}
