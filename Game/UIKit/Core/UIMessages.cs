namespace Tarnholm.UIKit
{
    // The names of the messages the kit sends by name: the fourteen UI events the event camera
    // delivers to the objects under the pointers (a handler is a method of the event's name), and
    // the language refresh sent when the localization changes.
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

        public const string OnLocalize = "OnLocalize";
    }
}
