using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // One character of a bitmap font: its rectangle in the font texture (pixels, y from the top),
    // where the rectangle is drawn from the pen, how far the pen moves, and the kerning amounts
    // after earlier characters.
    [Serializable]
    public class UIGlyphRecord
    {
        // Pairs (previous character, amount) stored flat: even positions hold characters.
        public List<int> kerningPairs;
        public int index;
        public int x;
        public int y;
        public int width;
        public int height;
        public int offsetX;
        public int offsetY;
        public int advance;
        // The texture channels holding the glyph: 0 or 15 all four, else one bit (1 blue, 2 green,
        // 4 red, 8 alpha).
        public int tag;

        // The amount after the previous character; 0 for none (or for previous 0). A lone last
        // entry of an odd-length list is no pair.
        public int KerningAfter(int previous)
        {
            if (kerningPairs == null || previous == 0)
                return 0;
            for (int i = 0, n = kerningPairs.Count - 1; i < n; i += 2)
                if (kerningPairs[i] == previous)
                    return kerningPairs[i + 1];
            return 0;
        }

        public void SetKerningAfter(int previous, int amount)
        {
            if (kerningPairs == null)
                kerningPairs = new List<int>();
            for (int i = 0, n = kerningPairs.Count - 1; i < n; i += 2)
                if (kerningPairs[i] == previous)
                {
                    kerningPairs[i + 1] = amount;
                    return;
                }
            // A lone last entry would shift the new pair off the pair boundary.
            if ((kerningPairs.Count & 1) != 0)
                kerningPairs.RemoveAt(kerningPairs.Count - 1);
            kerningPairs.Add(previous);
            kerningPairs.Add(amount);
        }

        // Cuts the rectangle to the pixel area; the offsets move with a cut left or top edge so
        // that what remains is drawn where it was.
        public void Clip(int xMin, int yMin, int xMax, int yMax)
        {
            int x1 = x + width, y1 = y + height;
            if (x < xMin)
            {
                int d = xMin - x;
                x += d;
                width -= d;
                offsetX += d;
            }
            if (y < yMin)
            {
                int d = yMin - y;
                y += d;
                height -= d;
                offsetY += d;
            }
            if (x1 > xMax)
                width -= x1 - xMax;
            if (y1 > yMax)
                height -= y1 - yMax;
        }
    }

    // A bitmap font's metrics and glyphs. The glyph list is the stored form; the index by character
    // is built from it on the first lookup (after loading, or after RemoveAllGlyphs).
    [Serializable]
    public class UIBitmapFontData
    {
        public string atlasSpriteName;
        public List<UIGlyphRecord> glyphList = new List<UIGlyphRecord>();
        public int nominalSize = 16;
        public int baselineOffset;
        public int textureWidth;
        public int textureHeight;

        [NonSerialized] Dictionary<int, UIGlyphRecord> glyphIndex;

        public bool HasGlyphs() { return glyphList != null && glyphList.Count > 0; }

        public int GetGlyphCount() { return HasGlyphs() ? glyphList.Count : 0; }

        public UIGlyphRecord FindGlyph(int index) { return FindGlyph(index, false); }

        // The glyph of the character; with createIfMissing, a new one appended to the list when the
        // font has none.
        public UIGlyphRecord FindGlyph(int index, bool createIfMissing)
        {
            if (glyphIndex == null)
                glyphIndex = new Dictionary<int, UIGlyphRecord>();
            if (glyphIndex.Count == 0)
                BuildIndex();
            UIGlyphRecord glyph;
            if (glyphIndex.TryGetValue(index, out glyph))
                return glyph;
            if (!createIfMissing)
                return null;
            glyph = new UIGlyphRecord { index = index };
            if (glyphList == null)
                glyphList = new List<UIGlyphRecord>();
            glyphList.Add(glyph);
            glyphIndex.Add(index, glyph);
            return glyph;
        }

        // A table holding two glyphs of one character keeps the first: one warning per code, and
        // the font goes on printing.
        void BuildIndex()
        {
            if (glyphList == null)
                return;
            foreach (UIGlyphRecord glyph in glyphList)
            {
                if (glyph == null)
                    continue;
                if (glyphIndex.ContainsKey(glyph.index))
                {
                    Debug.LogWarning("UIBitmapFontData: the glyph table holds more than one glyph of character " + glyph.index +
                                     "; the first is used");
                    continue;
                }
                glyphIndex.Add(glyph.index, glyph);
            }
        }

        public void RemoveAllGlyphs()
        {
            if (glyphIndex != null)
                glyphIndex.Clear();
            if (glyphList != null)
                glyphList.Clear();
        }

        public void ClipGlyphs(int xMin, int yMin, int xMax, int yMax)
        {
            if (!HasGlyphs())
                return;
            foreach (UIGlyphRecord glyph in glyphList)
                if (glyph != null)
                    glyph.Clip(xMin, yMin, xMax, yMax);
        }
    }
}
