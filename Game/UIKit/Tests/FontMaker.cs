using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Fonts for the text cases. The pixel font is a glyph table of 'A'-'Z', '0'-'9', ' ', '-' and
    // '_' in cells of 8 x 12 pixels, ten to a row, on the sprite "glyphs" (80 x 48 at 16, 8) of a
    // 128 x 128 atlas; nominal size 10; 'V' after 'A' and 'A' after 'V' kern by -1.
    public static class FontMaker
    {
        public const string kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_";
        public const string kSpriteName = "glyphs";
        public const int kCellWidth = 8, kCellHeight = 12, kCellsPerRow = 10;

        public static UIGlyphRecord Glyph(int index, int x, int y, int width, int height, int offsetX = 0, int offsetY = 0, int advance = 0)
        {
            return new UIGlyphRecord { index = index, x = x, y = y, width = width, height = height, offsetX = offsetX,
                                       offsetY = offsetY, advance = advance };
        }

        public static UIBitmapFontData PixelTable()
        {
            var data = new UIBitmapFontData { atlasSpriteName = kSpriteName, nominalSize = 10, baselineOffset = 8,
                                              textureWidth = kCellWidth * kCellsPerRow, textureHeight = kCellHeight * 4 };
            for (int i = 0; i < kCharacters.Length; ++i)
            {
                int column = i % kCellsPerRow, row = i / kCellsPerRow;
                // Glyphs 7 x 10 inside their cells, one pixel below the line's top.
                data.glyphList.Add(Glyph(kCharacters[i], column * kCellWidth, row * kCellHeight, 7, 10, 0, 1, kCellWidth));
            }
            data.FindGlyph('A').SetKerningAfter('V', -1);
            data.FindGlyph('V').SetKerningAfter('A', -1);
            return data;
        }

        // The pixel font on its own object, drawing from the atlas given (or a new one).
        public static UIBitmapFont PixelFont(GameObject gameObject, UISpriteAtlas atlas = null)
        {
            if (atlas == null)
            {
                atlas = AtlasMaker.Make(gameObject, 128);
                AtlasMaker.Record(atlas, kSpriteName, 16, 8, kCellWidth * kCellsPerRow, kCellHeight * 4);
            }
            var font = gameObject.AddComponent<UIBitmapFont>();
            font.fontData = PixelTable();
            font.atlas = atlas;
            return font;
        }

        // The layout font: letters and digits advance 10 with quads 8 x 12 from (1, -14) to (9, -2)
        // under the line's top; the space advances 5 (its quad 4 wide); '_' (from -15 to -13) and '-'
        // (from -9 to -7) advance 10; three Chinese digits advance 10. Texture 64 x 64, no atlas
        // and the whole texture as the glyph area; each glyph's texture corner is (index % 8 x 8,
        // index / 8 x 12) in the table's order.
        public const string kLayoutCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        public const char kEastern1 = '\u4E00', kEastern2 = '\u4E8C', kEastern3 = '\u4E09';

        public static UIBitmapFontData LayoutTable()
        {
            var data = new UIBitmapFontData { nominalSize = 16, textureWidth = 64, textureHeight = 64 };
            string all = kLayoutCharacters + new string(new[] { kEastern1, kEastern2, kEastern3 });
            int n = 0;
            foreach (char c in all)
                data.glyphList.Add(LayoutGlyph(n++, c, 8, 12, 1, 2, 10));
            data.glyphList.Add(LayoutGlyph(n++, ' ', 4, 12, 1, 2, 5));
            data.glyphList.Add(LayoutGlyph(n++, '_', 8, 2, 1, 13, 10));
            data.glyphList.Add(LayoutGlyph(n, '-', 8, 2, 1, 7, 10));
            return data;
        }

        static UIGlyphRecord LayoutGlyph(int n, char c, int width, int height, int offsetX, int offsetY, int advance)
        {
            return Glyph(c, n % 8 * 8, n / 8 * 12, width, height, offsetX, offsetY, advance);
        }

        public static UIBitmapFont LayoutFont(GameObject gameObject)
        {
            var font = gameObject.AddComponent<UIBitmapFont>();
            font.fontData = LayoutTable();
            return font;
        }

        // The host's built-in dynamic "Arial" (DejaVu Sans).
        public static Font BuiltinArial() { return Resources.GetBuiltinResource<Font>("Arial.ttf"); }

        // The kit tests' own dynamic font (DejaVu Sans) whose default material draws with
        // "UIKit/Text".
        public const string kTestSansName = "UIKit Test Sans";

        public static Font TestSans()
        {
            foreach (Object found in Resources.FindObjectsOfTypeAll(typeof(Font)))
                if (found.name == kTestSansName)
                    return (Font)found;
            return null;
        }

        public static UIBitmapFont DynamicFont(GameObject gameObject, Font engineFont)
        {
            var font = gameObject.AddComponent<UIBitmapFont>();
            font.engineFont = engineFont;
            return font;
        }

        // A material of a shader made from text under the name.
        public static Material ShaderMaterial(string shaderName)
        {
            return new Material("Shader \"" + shaderName + "\" { SubShader { Pass { Color (1, 1, 1, 1) } } }\n");
        }
    }
}
