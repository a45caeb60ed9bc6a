namespace Tarnholm.UIKit
{
    // The names of the messages the kit sends by name: the fourteen UI events the event camera
    // delivers to the objects under the pointers (a handler is a method of the event's name), the
    // signal other code sends, and the language refresh sent when the localization changes.
    public static class UIMessages
    {
        public const string HoverChanged = "HoverChanged";
        public const string PressChanged = "PressChanged";
        public const string SelectionChanged = "SelectionChanged";
        public const string Clicked = "Clicked";
        public const string DoubleClicked = "DoubleClicked";
        public const string DragBegan = "DragBegan";
        public const string Dragged = "Dragged";
        public const string DragEntered = "DragEntered";
        public const string DragExited = "DragExited";
        public const string DragEnded = "DragEnded";
        public const string Dropped = "Dropped";
        public const string Scrolled = "Scrolled";
        public const string KeyPressed = "KeyPressed";
        public const string TooltipRequested = "TooltipRequested";
        // Never sent by the event camera: other code sends it by name to relays and handlers.
        public const string Signalled = "Signalled";

        public const string OnLocalize = "OnLocalize";
    }
}
