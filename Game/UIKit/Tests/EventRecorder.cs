using System;
using System.Collections.Generic;
using System.Globalization;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Logs every UI event its object receives, with the payload, as "<object> <Event>(<payload>)",
    // and beside it the active pointer id and the frame. A case hooks `reaction` to act inside a
    // handler.
    public class EventRecorder : MonoBehaviour
    {
        public struct Entry
        {
            public string text;
            public int pointerId;
            public int frame;
        }

        public static readonly List<Entry> log = new List<Entry>();
        public static Action<EventRecorder, string> reaction;

        public static List<string> Texts()
        {
            var texts = new List<string>();
            foreach (Entry entry in log)
                texts.Add(entry.text);
            return texts;
        }

        void Record(string message, string payload)
        {
            log.Add(new Entry { text = name + " " + message + "(" + payload + ")", pointerId = UICamera.activePointerId,
                                frame = Time.frameCount });
            if (reaction != null)
                reaction(this, message);
        }

        static string Of(Vector2 v) { return string.Format(CultureInfo.InvariantCulture, "{0:0.##}, {1:0.##}", v.x, v.y); }

        static string Of(GameObject g) { return g != null ? g.name : "null"; }

        void HoverChanged(bool state) { Record("HoverChanged", state.ToString()); }
        void PressChanged(bool state) { Record("PressChanged", state.ToString()); }
        void SelectionChanged(bool state) { Record("SelectionChanged", state.ToString()); }
        void Clicked() { Record("Clicked", ""); }
        void DoubleClicked() { Record("DoubleClicked", ""); }
        void DragBegan() { Record("DragBegan", ""); }
        void Dragged(Vector2 delta) { Record("Dragged", Of(delta)); }
        void DragEntered(GameObject dragged) { Record("DragEntered", Of(dragged)); }
        void DragExited(GameObject dragged) { Record("DragExited", Of(dragged)); }
        void DragEnded() { Record("DragEnded", ""); }
        void Dropped(GameObject dragged) { Record("Dropped", Of(dragged)); }
        void Scrolled(float value) { Record("Scrolled", value.ToString(CultureInfo.InvariantCulture)); }
        void KeyPressed(KeyCode key) { Record("KeyPressed", ((int)key).ToString(CultureInfo.InvariantCulture)); }
        void TooltipRequested(bool shown) { Record("TooltipRequested", shown.ToString()); }
        void Signalled() { Record("Signalled", ""); }
    }
}
