namespace Tarnholm.UIKit
{
    // An older fixed-kind sprite component stored content may still name: it always draws
    // repeated tiles, whatever kind is set on it (the setter still stores the value).
    public class UIRepeatedSprite : UINineSliceSprite
    {
        public override UISpriteKind GetDrawKind() { return UISpriteKind.Repeated; }
    }
}
