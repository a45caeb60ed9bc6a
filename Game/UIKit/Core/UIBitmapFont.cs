using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The kit's font: a bitmap font (a glyph table whose rectangles lie in a material's texture or
    // in one sprite of an atlas, with symbols drawn as atlas sprites), a wrapper of an engine
    // dynamic font, or a reference to a replacement font that answers in its place, so that a whole
    // UI switches typeface through one reference.
    // Every query but the replacement, validity, reference and symbol-editing ones answers from the
    // end of the replacement chain; a chain that does not end (a stored cycle) answers as a font
    // without replacement, with one error per query.
    public class UIBitmapFont : MonoBehaviour, IUIReplaceable<UIBitmapFont>
    {
        // A shader whose name holds this word draws glyphs packed one per texture channel.
        public const string kPackedMarker = "ChannelPacked";

        public Material material;
        public UIBitmapFontData fontData = new UIBitmapFontData();
        public UISpriteAtlas atlas;
        public UIBitmapFont replacement;
        public List<UIFontSymbol> symbols = new List<UIFontSymbol>();
        public Font engineFont;
        [NonSerialized] public UISpriteData spriteCache;
        public Rect uvRect = new Rect(0f, 0f, 1f, 1f);
        public int dynamicSize = 16;
        public FontStyle dynamicStyle = FontStyle.Normal;
        public int premultipliedState = -1;
        public int packedState = -1;

        static readonly Rect s_WholeTexture = new Rect(0f, 0f, 1f, 1f);

        // The font answering this one's queries: the end of the replacement chain.
        UIBitmapFont Target() { return UIReplacementChain.Resolve(this); }

        public UIBitmapFontData GetFontData() { return Target().fontData; }

        public void SetFontData(UIBitmapFontData value) { Target().fontData = value; }

        public int GetTexWidth()
        {
            UIBitmapFontData data = Target().fontData;
            return data != null ? data.textureWidth : 1;
        }

        public int GetTexHeight()
        {
            UIBitmapFontData data = Target().fontData;
            return data != null ? data.textureHeight : 1;
        }

        public void SetTexWidth(int value)
        {
            UIBitmapFontData data = Target().fontData;
            if (data != null)
                data.textureWidth = value;
        }

        public void SetTexHeight(int value)
        {
            UIBitmapFontData data = Target().fontData;
            if (data != null)
                data.textureHeight = value;
        }

        public bool HasSymbols()
        {
            List<UIFontSymbol> list = Target().symbols;
            return list != null && list.Count != 0;
        }

        public List<UIFontSymbol> GetSymbolList() { return Target().symbols; }

        public UISpriteAtlas GetAtlas() { return Target().atlas; }

        public string GetSpriteName()
        {
            UIBitmapFontData data = Target().fontData;
            return data != null ? data.atlasSpriteName : null;
        }

        public void SetSpriteName(string value)
        {
            UIBitmapFont font = Target();
            if (font.fontData == null || font.fontData.atlasSpriteName == value)
                return;
            font.fontData.atlasSpriteName = value;
            font.FlagChanged();
        }

        public int GetDefaultSize()
        {
            UIBitmapFont font = Target();
            if (font.engineFont != null || font.fontData == null)
                return font.dynamicSize;
            return font.fontData.nominalSize;
        }

        public void SetDefaultSize(int value) { Target().dynamicSize = value; }

        public int GetSize() { return GetDefaultSize(); }

        public void SetSize(int value) { SetDefaultSize(value); }

        public bool IsDynamic() { return Target().engineFont != null; }

        public Font GetDynamicFont() { return Target().engineFont; }

        public FontStyle GetDynamicFontStyle() { return Target().dynamicStyle; }

        public void SetDynamicFontStyle(FontStyle value)
        {
            UIBitmapFont font = Target();
            if (font.dynamicStyle == value)
                return;
            font.dynamicStyle = value;
            font.FlagChanged();
        }

        public Texture GetDynamicTexture()
        {
            Font dynamic = Target().engineFont;
            if (dynamic == null)
                return null;
            Material fontMaterial = dynamic.material;
            return UIShaderProperties.MainTextureOf(fontMaterial);
        }

        // This font's own glyph table or dynamic font (a replacement does not count).
        public bool IsValid() { return engineFont != null || (fontData != null && fontData.HasGlyphs()); }

        // Dropping the atlas keeps its material and the glyph area's texture coordinates, so the font
        // goes on drawing from the same texture area.
        public void SetAtlas(UISpriteAtlas value)
        {
            UIBitmapFont font = Target();
            if (font.atlas == value)
                return;
            if (value == null)
            {
                font.material = font.atlas.GetMaterial();
                font.packedState = -1;
                if (font.GetSpriteData() != null)
                    font.uvRect = font.GetUVRect();
            }
            font.premultipliedState = -1;
            font.atlas = value;
            font.FlagChanged();
        }

        // The atlas's material; else this font's own (a dynamic font's own material gets the dynamic
        // font's current glyph texture on every call, as that texture is rebuilt); else the dynamic
        // font's material.
        public Material GetMaterial()
        {
            UIBitmapFont font = Target();
            if (font.atlas != null)
                return font.atlas.GetMaterial();
            Font dynamic = font.engineFont;
            if (font.material != null)
            {
                if (dynamic != null)
                {
                    Material fontMaterial = dynamic.material;
                    if (font.material != fontMaterial)
                        font.material.SetTexture(UIShaderProperties.mainTexture, UIShaderProperties.MainTextureOf(fontMaterial));
                }
                return font.material;
            }
            return dynamic != null ? dynamic.material : null;
        }

        public void SetMaterial(Material value)
        {
            UIBitmapFont font = Target();
            if (font.material == value)
                return;
            font.premultipliedState = -1;
            font.packedState = -1;
            font.material = value;
            font.FlagChanged();
        }

        public Texture2D GetTexture()
        {
            Material m = GetMaterial();
            return UIShaderProperties.MainTextureOf(m) as Texture2D;
        }

        public bool IsPremultipliedAlpha()
        {
            UIBitmapFont font = Target();
            if (font.atlas != null)
                return font.atlas.IsPremultipliedAlpha();
            if (font.premultipliedState == -1)
                font.premultipliedState = ShaderNameHolds(font.material, UISpriteAtlas.kPremultipliedMarker) ? 1 : 0;
            return font.premultipliedState == 1;
        }

        public bool IsPackedFont()
        {
            UIBitmapFont font = Target();
            if (font.atlas != null)
                return false;
            if (font.packedState == -1)
                font.packedState = ShaderNameHolds(font.material, kPackedMarker) ? 1 : 0;
            return font.packedState == 1;
        }

        static bool ShaderNameHolds(Material m, string marker)
        {
            Shader shader = m != null ? m.shader : null;
            return shader != null && shader.name.Contains(marker);
        }

        // The glyph area in texture coordinates: the atlas sprite's when it is found; the whole
        // texture for an atlas lacking the sprite; without an atlas the font's own rectangle (the
        // whole texture unless set, or kept from a dropped atlas).
        public Rect GetUVRect()
        {
            UIBitmapFont font = Target();
            if (font.atlas == null)
                return font.uvRect;
            return font.GetSpriteData() != null ? font.uvRect : s_WholeTexture;
        }

        public void SetUVRect(Rect value)
        {
            UIBitmapFont font = Target();
            if (font.GetSpriteData() != null || font.uvRect == value)
                return;
            font.uvRect = value;
            font.FlagChanged();
        }

        // The atlas sprite holding the glyphs, looked up once per change: by the table's sprite name,
        // else by this object's name. When neither names a sprite the table's name is cleared.
        public UISpriteData GetSpriteData()
        {
            UIBitmapFont font = Target();
            if (font.spriteCache == null && font.atlas != null && font.fontData != null &&
                !string.IsNullOrEmpty(font.fontData.atlasSpriteName))
            {
                UISpriteData found = font.atlas.GetSprite(font.fontData.atlasSpriteName);
                if (found == null)
                    found = font.atlas.GetSprite(font.name);
                font.spriteCache = found;
                if (found == null)
                    font.fontData.atlasSpriteName = null;
                else
                    font.RefreshTexRect();
                font.InvalidateSymbols();
            }
            return font.spriteCache;
        }

        // The texture coordinates of the sprite with its trimmed margins put back (the glyph area
        // as it was before packing); a trimmed sprite also trims the glyphs to what was packed.
        void RefreshTexRect()
        {
            if (atlas == null)
                return;
            Texture texture = atlas.GetTexture();
            if (texture == null)
                return;
            UISpriteData s = spriteCache;
            var untrimmed = new Rect(s.pixelX - s.trimLeft, s.pixelY - s.trimTop, s.pixelWidth + s.trimLeft + s.trimRight,
                                     s.pixelHeight + s.trimTop + s.trimBottom);
            uvRect = UIMath.PixelsToUV(untrimmed, texture.width, texture.height);
            if (s.HasTrim())
                ClipGlyphsToSprite(texture);
        }

        // The packed pixel area of the sprite in the frame of the untrimmed glyph area.
        void ClipGlyphsToSprite(Texture texture)
        {
            UISpriteData s = spriteCache;
            Rect r = UIMath.UVToPixels(uvRect, texture.width, texture.height, true);
            fontData.ClipGlyphs(Mathf.RoundToInt(s.pixelX - r.x), Mathf.RoundToInt(s.pixelY - r.y),
                                Mathf.RoundToInt(s.pixelX + s.pixelWidth - r.x), Mathf.RoundToInt(s.pixelY + s.pixelHeight - r.y));
        }

        public void SetDynamicFont(Font value)
        {
            UIBitmapFont font = Target();
            if (font.engineFont == value)
                return;
            if (font.engineFont != null)
                font.SetMaterial(null);
            font.engineFont = value;
            font.FlagChanged();
        }

        public UIBitmapFont GetReplacement() { return replacement; }

        // A font never replaces itself, two fonts never point at each other (a replacement pointing
        // back here is cleared first), and a longer chain leading back here is refused.
        public void SetReplacement(UIBitmapFont value)
        {
            if (!UIReplacementChain.Admit(this, ref value, "font"))
                return;
            if (replacement != null)
                FlagChanged();
            replacement = value;
            FlagChanged();
        }

        // This font, or one its replacement chain reaches.
        public bool References(UIBitmapFont font) { return UIReplacementChain.Reaches(this, font); }

        // Two dynamic fonts of one family are related; otherwise only by reference. A dynamic font
        // without family names is related by reference alone.
        public static bool AreRelated(UIBitmapFont a, UIBitmapFont b)
        {
            if (a == null || b == null)
                return false;
            if (a.IsDynamic() && b.IsDynamic())
            {
                string family = FirstFamily(a.GetDynamicFont());
                if (family != null && family == FirstFamily(b.GetDynamicFont()))
                    return true;
            }
            return a == b || a.References(b) || b.References(a);
        }

        static string FirstFamily(Font font)
        {
            string[] names = font.fontNames;
            return names != null && names.Length != 0 ? names[0] : null;
        }

        // Drops the cached sprite and symbol metrics of this font and of its replacement chain (the
        // end of the chain first), so that the next queries read the atlas again.
        public void FlagChanged()
        {
            List<UIBitmapFont> chain = UIReplacementChain.Members(this);
            for (int c = chain.Count - 1; c >= 0; --c)
            {
                UIBitmapFont font = chain[c];
                font.spriteCache = null;
                RefreshLabelsOf(font);
                // The chain holds the font whose symbols this one answers with.
                font.InvalidateSymbols();
            }
        }

        // Enabled labels on active objects whose font is related leave their panel, re-join and
        // reprocess.
        static void RefreshLabelsOf(UIBitmapFont font)
        {
            foreach (UILabelWidget label in UITools.FindActiveOfType<UILabelWidget>())
            {
                if (label == null || !label.enabled || !UITools.IsGameObjectActive(label.gameObject))
                    continue;
                UIBitmapFont own = label.GetBitmapFont();
                if (own == null || !AreRelated(font, own))
                    continue;
                label.SetBitmapFont(null);
                label.SetBitmapFont(own);
            }
        }

        void InvalidateSymbols()
        {
            if (symbols == null)
                return;
            foreach (UIFontSymbol symbol in symbols)
                if (symbol != null)
                    symbol.Invalidate();
        }

        // This font's own symbol of the sequence; with create, a new one appended when there is none.
        public UIFontSymbol GetSymbol(string sequence, bool create)
        {
            if (symbols == null)
                symbols = new List<UIFontSymbol>();
            foreach (UIFontSymbol symbol in symbols)
                if (symbol != null && string.Equals(symbol.matchText, sequence, StringComparison.Ordinal))
                    return symbol;
            if (!create)
                return null;
            var made = new UIFontSymbol { matchText = sequence };
            symbols.Add(made);
            return made;
        }

        // The first of this font's own symbols (in list order, no longest match) whose sequence
        // starts at the offset and whose sprite resolves in the atlas; null when none does.
        public UIFontSymbol FindSymbolAt(string text, int offset, int length)
        {
            if (text == null || symbols == null)
                return null;
            int remaining = length - offset;
            UISpriteAtlas fontAtlas = null;
            bool atlasLooked = false;
            for (int i = 0, n = symbols.Count; i < n; ++i)
            {
                UIFontSymbol symbol = symbols[i];
                if (symbol == null)
                    continue;
                int count = symbol.GetMatchLength();
                string match = symbol.matchText;
                if (count == 0 || count > remaining || match == null || count > match.Length || offset < 0 || offset + count > text.Length)
                    continue;
                int j = 0;
                while (j < count && text[offset + j] == match[j])
                    ++j;
                if (j < count)
                    continue;
                if (!atlasLooked)
                {
                    fontAtlas = GetAtlas();
                    atlasLooked = true;
                }
                if (symbol.Prepare(fontAtlas))
                    return symbol;
            }
            return null;
        }

        public void AddTextSymbol(string sequence, string spriteName)
        {
            GetSymbol(sequence, true).atlasSpriteName = spriteName;
            FlagChanged();
        }

        public void DeleteTextSymbol(string sequence)
        {
            UIFontSymbol symbol = GetSymbol(sequence, false);
            if (symbol != null)
                symbols.Remove(symbol);
            FlagChanged();
        }

        public void RenameTextSymbol(string from, string to)
        {
            UIFontSymbol symbol = GetSymbol(from, false);
            if (symbol != null)
                symbol.Rename(to);
            FlagChanged();
        }

        public bool ReferencesSprite(string spriteName)
        {
            if (string.IsNullOrEmpty(spriteName))
                return false;
            if (string.Equals(spriteName, GetSpriteName(), StringComparison.Ordinal))
                return true;
            List<UIFontSymbol> list = GetSymbolList();
            if (list != null)
                foreach (UIFontSymbol symbol in list)
                    if (symbol != null && string.Equals(spriteName, symbol.atlasSpriteName, StringComparison.Ordinal))
                        return true;
            return false;
        }
    }
}
