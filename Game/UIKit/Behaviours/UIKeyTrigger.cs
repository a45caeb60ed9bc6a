using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UIKeyModifier
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 3,
    }

    public enum UIKeyAction
    {
        // The key presses and clicks the object.
        ActAsClick = 0,
        // The key's release selects the object.
        SelectObject = 1,
    }

    // Binds one key, with an optional modifier held, to its object: the key presses and clicks it
    // like a pointer would, or its release makes the object the event camera's selection.
    public class UIKeyTrigger : MonoBehaviour
    {
        // One past the last key code the input manager knows.
        const int kKeyCodeEnd = 570;

        public KeyCode boundKey = KeyCode.None;
        public UIKeyModifier keyModifier = UIKeyModifier.None;
        public UIKeyAction keyAction = UIKeyAction.ActAsClick;
        // The object's text input just submitted with this key: its release does not select.
        public bool skipNextRelease;
        public bool hasTextInput;

        protected void Start()
        {
            var input = GetComponent<UITextInput>();
            hasTextInput = input != null;
            if (hasTextInput)
                UIEventCallback.AddToList(input.submitCallbacks, OnInputSubmitted);
        }

        public void OnInputSubmitted()
        {
            if (UICamera.activeKey == boundKey && ModifierHeld())
                skipNextRelease = true;
        }

        // The input manager refuses codes outside its range with an exception; 0 is no key.
        static bool IsKnownKey(KeyCode key) { return (uint)((int)key - 1) < kKeyCodeEnd - 1; }

        public bool ModifierHeld()
        {
            switch (keyModifier)
            {
                case UIKeyModifier.None:
                    return true;
                case UIKeyModifier.Shift:
                    return Input.GetKey(KeyCode.LeftShift) || Input.GetKey(KeyCode.RightShift);
                case UIKeyModifier.Control:
                    return Input.GetKey(KeyCode.LeftControl) || Input.GetKey(KeyCode.RightControl);
                case UIKeyModifier.Alt:
                    return Input.GetKey(KeyCode.LeftAlt) || Input.GetKey(KeyCode.RightAlt);
                default:
                    return false;
            }
        }

        protected void Update()
        {
            if (!IsKnownKey(boundKey) || !ModifierHeld())
                return;
            if (keyAction == UIKeyAction.ActAsClick)
                ActAsClick();
            else if (keyAction == UIKeyAction.SelectObject && Input.GetKeyUp(boundKey))
                SelectOnRelease();
        }

        // The key pointer and the mouse scheme stand in only for the notifications of the frames
        // where the key goes down or up; the pointer and scheme of the frame come back afterwards,
        // so that touches and the mouse keep their own behaviour on every button.
        void ActAsClick()
        {
            if (UICamera.textInputFocused)
                return;
            bool down = Input.GetKeyDown(boundKey);
            bool up = Input.GetKeyUp(boundKey);
            if (!down && !up)
                return;
            UIPointerState pointerBefore = UICamera.activePointer;
            UIInputScheme schemeBefore = UICamera.inputScheme;
            UIPointerState pointer = UICamera.keyPointer;
            UICamera.activePointer = pointer;
            UICamera.inputScheme = UIInputScheme.Mouse;
            pointer.target = gameObject;
            try
            {
                if (down)
                    UICamera.Notify(gameObject, UIMessages.PressChanged, true);
                if (up)
                {
                    UICamera.Notify(gameObject, UIMessages.PressChanged, false);
                    UICamera.Notify(gameObject, UIMessages.Clicked, null);
                }
            }
            finally
            {
                pointer.target = null;
                UICamera.activePointer = pointerBefore;
                UICamera.inputScheme = schemeBefore;
            }
        }

        void SelectOnRelease()
        {
            if (!hasTextInput)
            {
                UICamera.SetSelectedObject(gameObject);
                return;
            }
            if (!skipNextRelease && !UICamera.textInputFocused)
                UICamera.SetSelectedObject(gameObject);
            skipNextRelease = false;
        }
    }
}
