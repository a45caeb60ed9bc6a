namespace Tarnholm.UIKit
{
    public static partial class UITools
    {
        // Shows the sprite on the widget when the widget's atlas has it (a missing widget, atlas or
        // record leaves the current sprite), then snaps the widget to the sprite's pixels on request.
        public static bool ShowAtlasSprite(UISpriteWidget widget, string spriteName, bool snapToPixels)
        {
            if (widget == null)
                return false;
            UISpriteAtlas atlas = widget.GetAtlas();
            if (atlas == null || atlas.GetSprite(spriteName) == null)
                return false;
            widget.SetSpriteName(spriteName);
            if (snapToPixels)
                widget.SnapToPixels();
            return true;
        }
    }
}
