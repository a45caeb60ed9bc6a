namespace Tarnholm.UIKit
{
    // The nine points of a widget's rectangle, row by row from the top left.
    public enum UIPivot
    {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    }
}
