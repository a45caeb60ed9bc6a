using VorelEngine;

namespace Tarnholm.UIKit
{
    // The UI event that makes a message sender send.
    public enum UIMessageTrigger
    {
        Click = 0,
        HoverOn = 1,
        HoverOff = 2,
        Press = 3,
        Release = 4,
        DoubleClick = 5,
    }

    // Sends one named message, with this object as its parameter, to a target object (or to every
    // active object of the target's hierarchy) when the chosen event happens.
    public class UIMessageSender : MonoBehaviour
    {
        // This object when none is set at the first send (and kept).
        public GameObject messageTarget;
        // Nothing is sent while it is empty.
        public string messageName;
        public UIMessageTrigger trigger = UIMessageTrigger.Click;
        public bool wholeHierarchy;
        [System.NonSerialized] public bool started;

        public void DispatchMessage()
        {
            if (string.IsNullOrEmpty(messageName))
                return;
            if (messageTarget == null)
                messageTarget = gameObject;
            if (!wholeHierarchy)
            {
                messageTarget.SendMessage(messageName, gameObject, SendMessageOptions.DontRequireReceiver);
                return;
            }
            // Inactive descendants are not listed, so they get nothing.
            Transform[] all = messageTarget.GetComponentsInChildren<Transform>();
            for (int i = 0; i < all.Length; ++i)
                all[i].gameObject.SendMessage(messageName, gameObject, SendMessageOptions.DontRequireReceiver);
        }

        void HoverChanged(bool isOver)
        {
            if (enabled && (isOver ? trigger == UIMessageTrigger.HoverOn : trigger == UIMessageTrigger.HoverOff))
                DispatchMessage();
        }

        void PressChanged(bool pressed)
        {
            if (enabled && (pressed ? trigger == UIMessageTrigger.Press : trigger == UIMessageTrigger.Release))
                DispatchMessage();
        }

        // A key or gamepad selection counts as hover; a mouse or touch one does not.
        void SelectionChanged(bool selected)
        {
            if (!enabled || (selected && UICamera.inputScheme != UIInputScheme.Gamepad))
                return;
            HoverChanged(selected);
        }

        void Clicked()
        {
            if (enabled && trigger == UIMessageTrigger.Click)
                DispatchMessage();
        }

        void DoubleClicked()
        {
            if (enabled && trigger == UIMessageTrigger.DoubleClick)
                DispatchMessage();
        }

        void Start() { started = true; }

        // Enabled under the pointer: the hover-on message goes at once.
        void OnEnable()
        {
            if (started)
                HoverChanged(UICamera.IsHighlighted(gameObject));
        }
    }
}
