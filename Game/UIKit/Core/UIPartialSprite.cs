namespace Tarnholm.UIKit
{
    // An older fixed-kind sprite component stored content may still name: it always draws
    // a partial fill, whatever kind is set on it (the setter still stores the value).
    public class UIPartialSprite : UISpriteWidget
    {
        public override UISpriteKind GetDrawKind() { return UISpriteKind.Partial; }
    }
}
