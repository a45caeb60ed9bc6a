using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A character sequence of a bitmap font drawn as one atlas sprite (an item icon inside a line).
    // Its metrics come from the sprite on the first Prepare after each Invalidate.
    [Serializable]
    public class UIFontSymbol
    {
        public string matchText;
        public string atlasSpriteName;
        public int offsetX;
        public int offsetY;
        public int width;
        public int height;
        public int advance;
        public Rect uv;

        [NonSerialized] UISpriteData cachedSprite;
        [NonSerialized] bool valid;
        [NonSerialized] int cachedLength;

        // The length of the match text when first asked: a later change of the text is not seen.
        public int GetMatchLength()
        {
            if (cachedLength == 0)
                cachedLength = matchText != null ? matchText.Length : 0;
            return cachedLength;
        }

        // The next Prepare reads the sprite again.
        public void Invalidate() { valid = false; }

        // A new match text of the font's own renaming: its length is taken afresh.
        internal void Rename(string text)
        {
            matchText = text;
            cachedLength = 0;
        }

        // Whether the sprite resolves in the atlas; the metrics are taken from it on first success.
        public bool Prepare(UISpriteAtlas atlas)
        {
            if (atlas == null)
                return false;
            if (!valid)
            {
                if (string.IsNullOrEmpty(atlasSpriteName))
                    return false;
                cachedSprite = atlas.GetSprite(atlasSpriteName);
                if (cachedSprite != null)
                {
                    Texture texture = atlas.GetTexture();
                    if (texture == null)
                        cachedSprite = null;
                    else
                    {
                        UISpriteData s = cachedSprite;
                        uv = UIMath.PixelsToUV(new Rect(s.pixelX, s.pixelY, s.pixelWidth, s.pixelHeight), texture.width, texture.height);
                        offsetX = s.trimLeft;
                        offsetY = s.trimTop;
                        width = s.pixelWidth;
                        height = s.pixelHeight;
                        advance = s.pixelWidth + s.trimLeft + s.trimRight;
                        valid = true;
                    }
                }
            }
            return cachedSprite != null;
        }
    }
}
