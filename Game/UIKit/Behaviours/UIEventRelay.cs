using VorelEngine;

namespace Tarnholm.UIKit
{
    // Re-sends chosen UI events, unchanged, to another object. The send goes straight to the
    // engine, not through the event camera's delivery, so it arrives even while another event is
    // being delivered. A relay re-entered while it re-sends (a relay aimed at its own object, or
    // two aimed at each other) drops the inner event instead of sending it round forever.
    public class UIEventRelay : MonoBehaviour
    {
        public GameObject relayTarget;
        public bool relayHover;
        public bool relayPress;
        public bool relayClick;
        public bool relayDoubleClick;
        public bool relaySelect;
        public bool relayDrag;
        public bool relayDrop;
        public bool relaySignal;
        public bool relayScroll;

        bool relaying;

        void Relay(bool wanted, string message, object parameter, bool hasParameter)
        {
            if (!wanted || relaying || relayTarget == null)
                return;
            relaying = true;
            try
            {
                if (hasParameter)
                    relayTarget.SendMessage(message, parameter, SendMessageOptions.DontRequireReceiver);
                else
                    relayTarget.SendMessage(message, SendMessageOptions.DontRequireReceiver);
            }
            finally
            {
                relaying = false;
            }
        }

        void HoverChanged(bool isOver) { Relay(relayHover, UIMessages.HoverChanged, isOver, true); }

        void PressChanged(bool pressed) { Relay(relayPress, UIMessages.PressChanged, pressed, true); }

        void Clicked() { Relay(relayClick, UIMessages.Clicked, null, false); }

        void DoubleClicked() { Relay(relayDoubleClick, UIMessages.DoubleClicked, null, false); }

        void SelectionChanged(bool selected) { Relay(relaySelect, UIMessages.SelectionChanged, selected, true); }

        void Dragged(Vector2 delta) { Relay(relayDrag, UIMessages.Dragged, delta, true); }

        void Dropped(GameObject dragged) { Relay(relayDrop, UIMessages.Dropped, dragged, true); }

        void Signalled() { Relay(relaySignal, UIMessages.Signalled, null, false); }

        void Scrolled(float delta) { Relay(relayScroll, UIMessages.Scrolled, delta, true); }
    }
}
