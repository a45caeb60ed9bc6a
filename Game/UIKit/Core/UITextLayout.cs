using VorelEngine;

namespace Tarnholm.UIKit
{
    // The kit's one text engine: a caller fills the settings, calls Recompute, and then measures,
    // wraps and prints, every operation reading the same settings. Glyphs come from the bitmap
    // source when it is set, else from the dynamic source. Main thread only, not re-entrant: the
    // glyph queries fill and hand out the shared glyphScratch and charInfoScratch.
    public static partial class UITextLayout
    {
        // Settings (kept from the last caller; every layout client sets all of them).
        public static UIBitmapFont bitmapSource;
        public static Font dynamicSource;
        public static UIGlyphQuad glyphScratch = new UIGlyphQuad();
        public static int requestedSize = 16;
        public static float sizeScale = 1f;
        // Screen pixels per unit: dynamic glyphs are rendered at requestedSize / pixelRatio and
        // scaled back.
        public static float pixelRatio = 1f;
        public static FontStyle dynamicStyle = FontStyle.Normal;
        public static UITextAlignment lineAlignment = UITextAlignment.Left;
        public static Color tintColor = Color.white;
        public static int boxWidth = 1000000;
        public static int boxHeight = 1000000;
        // 0 or less: no limit.
        public static int lineLimit;
        public static bool gradientOn;
        public static Color gradientBottomColor = Color.white;
        public static Color gradientTopColor = Color.white;
        public static bool markupOn;
        public static float letterSpacing;
        public static float lineSpacing;
        public static bool premultiplyColors;
        public static UISymbolMode symbolMode = UISymbolMode.Off;

        // Derived by Recompute.
        public static int pixelSize;
        public static float advanceSpacing;
        public static float lineStep;
        public static float baselineShift;
        public static bool symbolsOn;

        // Scratch state of the printer.
        public static Color transparentColor = new Color(0f, 0f, 0f, 0f);
        public static UIList<Color> colorStack = new UIList<Color>();
        public static CharacterInfo charInfoScratch;
        public static UIList<float> widthScratch = new UIList<float>();
        public static Color32 gradientColor0;
        public static Color32 gradientColor1;
        // The four emboldening passes, (dx, dy) in pixels of the requested size.
        public static float[] emboldenOffsets = { -1f, 0f, 1f, 0f, 0f, -1f, 0f, 1f };

        // Requested before the baseline probe: the probe glyph and its fall-back.
        const string kBaselineRequest = ")_A";
        const string kBaselineFallbackRequest = "A";

        // Whether pixelSize is a size the dynamic font can render (false for a size or pixel ratio
        // of 0, which would otherwise ask for the font's own size or for the largest one).
        static bool dynamicSizeUsable;

        // The sources Recompute found alive. The per-glyph queries compare references with these
        // before asking the engine whether a source was destroyed (an internal call per glyph).
        static UIBitmapFont liveBitmap;
        static Font liveDynamic;

        static bool HasBitmapSource()
        {
            UIBitmapFont source = bitmapSource;
            return (object)source != null && (ReferenceEquals(source, liveBitmap) || source != null);
        }

        static bool HasDynamicSource()
        {
            Font source = dynamicSource;
            return (object)source != null && (ReferenceEquals(source, liveDynamic) || source != null);
        }

        // Mathf.RoundToInt and Mathf.Round (halves to even) for the per-glyph paths, without their
        // double-precision floor and without branches on the fraction: a float within 2^30 of 0 is
        // exact as a double, and adding then subtracting 1.5 x 2^52 rounds it to a whole number in
        // the machine's rounding mode, which is to nearest with halves to even. Anything else
        // (large, infinite, NaN) is left to Mathf.
        const float kFastRoundLimit = 1073741824f;
        const double kRoundingShift = 6755399441055744.0;

        public static int RoundToPixel(float f)
        {
            if (!(f > -kFastRoundLimit && f < kFastRoundLimit))
                return Mathf.RoundToInt(f);
            double shifted = (double)f + kRoundingShift;
            return (int)(shifted - kRoundingShift);
        }

        public static float RoundHalfEven(float f)
        {
            if (!(f > -kFastRoundLimit && f < kFastRoundLimit))
                return Mathf.Round(f);
            return RoundToPixel(f);
        }

        public static void Recompute() { Recompute(true); }

        public static void Recompute(bool requestBaselineGlyphs)
        {
            float quotient = requestedSize / pixelRatio;
            pixelSize = Mathf.RoundToInt(quotient);
            dynamicSizeUsable = pixelSize > 0 && !float.IsInfinity(quotient);
            liveBitmap = bitmapSource != null ? bitmapSource : null;
            liveDynamic = dynamicSource != null ? dynamicSource : null;
            advanceSpacing = letterSpacing * sizeScale;
            lineStep = (requestedSize + lineSpacing) * sizeScale;
            symbolsOn = (object)liveBitmap != null && liveBitmap.HasSymbols() && markupOn && symbolMode != UISymbolMode.Off;
            if ((object)liveDynamic == null || !requestBaselineGlyphs)
                return;
            if (!dynamicSizeUsable)
            {
                baselineShift = 0f;
                return;
            }
            dynamicSource.RequestCharactersInTexture(kBaselineRequest, pixelSize, dynamicStyle);
            if (!dynamicSource.GetCharacterInfo(')', out charInfoScratch, pixelSize, dynamicStyle))
            {
                dynamicSource.RequestCharactersInTexture(kBaselineFallbackRequest, pixelSize, dynamicStyle);
                if (!dynamicSource.GetCharacterInfo('A', out charInfoScratch, pixelSize, dynamicStyle))
                {
                    baselineShift = 0f;
                    return;
                }
            }
            float bottom = charInfoScratch.vert.y, top = bottom + charInfoScratch.vert.height;
            baselineShift = Mathf.Round(top + (pixelSize - top + bottom) * 0.5f);
        }

        // Renders the text's characters into the dynamic font's texture; nothing for bitmap fonts.
        public static void RequestGlyphs(string text)
        {
            if (dynamicSizeUsable && !string.IsNullOrEmpty(text) && HasDynamicSource())
                dynamicSource.RequestCharactersInTexture(RequestableText(text), pixelSize, dynamicStyle);
        }

        // The text without NUL characters and unpaired surrogates (neither has a glyph): the engine
        // converts a request to a UTF-8 C string, which ends at a NUL, and one unpaired surrogate
        // fails the whole conversion; either way the rest of the text would not be rendered. A text
        // without them is passed as it is.
        static bool IsUnrequestable(char c) { return c == '\0' || char.IsSurrogate(c); }

        static string RequestableText(string text)
        {
            int n = text.Length, i = 0;
            while (i < n && !IsUnrequestable(text[i]))
                ++i;
            if (i == n)
                return text;
            var kept = new System.Text.StringBuilder(n);
            kept.Append(text, 0, i);
            for (; i < n; ++i)
            {
                char c = text[i];
                if (char.IsHighSurrogate(c) && i + 1 < n && char.IsLowSurrogate(text[i + 1]))
                {
                    kept.Append(c).Append(text[i + 1]);
                    ++i;
                }
                else if (!IsUnrequestable(c))
                    kept.Append(c);
            }
            return kept.ToString();
        }

        public static UIFontSymbol MatchSymbolAt(string text, int offset, int textLength)
        {
            return HasBitmapSource() ? bitmapSource.FindSymbolAt(text, offset, textLength) : null;
        }

        // The bitmap source's glyph of the character (its replacement's table when it has one).
        static UIGlyphRecord FindBitmapGlyph(int ch)
        {
            UIBitmapFontData data = bitmapSource.GetFontData();
            return data != null ? data.FindGlyph(ch) : null;
        }

        static bool QueryDynamicGlyph(int ch)
        {
            if (!dynamicSizeUsable)
                return false;
            if (glyphCacheOpen)
                return QueryCachedDynamicGlyph(ch);
            return dynamicSource.GetCharacterInfo((char)ch, out charInfoScratch, pixelSize, dynamicStyle);
        }

        // The dynamic font's answers during one measuring, wrapping or printing call. The call
        // requests its text first and nothing else runs until it returns, so the font's texture
        // (and every answer) stays as it is: each distinct character is asked once, not once per
        // occurrence (an internal call each). Direct-mapped by the character's low bits; a new
        // generation empties the table.
        struct CachedGlyph
        {
            public int generation;
            public int character;
            public bool found;
            public CharacterInfo info;
            // What the measuring and the printing make of the answer, made once per character
            // too: the settings do not change during the call either.
            public bool measured;
            public float measuredAdvance;
            public UIGlyphQuad quad;
            public bool quadMade;
        }

        const int kGlyphCacheSize = 256;
        static readonly CachedGlyph[] s_GlyphCache = new CachedGlyph[kGlyphCacheSize];
        static int s_GlyphCacheGeneration;
        static bool glyphCacheOpen;

        static void OpenGlyphCache()
        {
            if (++s_GlyphCacheGeneration == int.MaxValue)
            {
                System.Array.Clear(s_GlyphCache, 0, kGlyphCacheSize);
                s_GlyphCacheGeneration = 1;
            }
            glyphCacheOpen = true;
        }

        static void CloseGlyphCache() { glyphCacheOpen = false; }

        static bool QueryCachedDynamicGlyph(int ch)
        {
            int slot = FillCachedGlyph(ch);
            if (!s_GlyphCache[slot].found)
                return false;
            charInfoScratch = s_GlyphCache[slot].info;
            return true;
        }

        // The cache slot holding the character's answer, asked of the font when it is not there.
        static int FillCachedGlyph(int ch)
        {
            int slot = ch & (kGlyphCacheSize - 1);
            if (s_GlyphCache[slot].generation == s_GlyphCacheGeneration && s_GlyphCache[slot].character == ch)
                return slot;
            bool found = dynamicSource.GetCharacterInfo((char)ch, out s_GlyphCache[slot].info, pixelSize, dynamicStyle);
            s_GlyphCache[slot].generation = s_GlyphCacheGeneration;
            s_GlyphCache[slot].character = ch;
            s_GlyphCache[slot].found = found;
            s_GlyphCache[slot].measured = false;
            s_GlyphCache[slot].quadMade = false;
            return slot;
        }

        static float DynamicAdvance(ref CharacterInfo info) { return RoundHalfEven(info.width * sizeScale * pixelRatio); }

        static float MeasureDynamicGlyph(int ch)
        {
            if (!dynamicSizeUsable)
                return 0f;
            if (!glyphCacheOpen)
                return QueryDynamicGlyph(ch) ? DynamicAdvance(ref charInfoScratch) : 0f;
            int slot = FillCachedGlyph(ch);
            if (!s_GlyphCache[slot].found)
                return 0f;
            if (!s_GlyphCache[slot].measured)
            {
                s_GlyphCache[slot].measuredAdvance = DynamicAdvance(ref s_GlyphCache[slot].info);
                s_GlyphCache[slot].measured = true;
            }
            return s_GlyphCache[slot].measuredAdvance;
        }

        // The pen advance of the character after the previous one (kerning for bitmap fonts only);
        // 0 when the font has no such glyph. A bitmap source lacking the glyph does not fall back
        // to the dynamic source.
        public static float MeasureGlyph(int ch, int prev)
        {
            if (HasBitmapSource())
            {
                UIGlyphRecord glyph = FindBitmapGlyph(ch);
                if (glyph == null)
                    return 0f;
                int advance = glyph.advance;
                if (prev != 0)
                    advance += glyph.KerningAfter(prev);
                return advance * sizeScale;
            }
            if (HasDynamicSource())
                return MeasureDynamicGlyph(ch);
            return 0f;
        }

        // glyphScratch filled for the character after the previous one, or null when the font has
        // no such glyph.
        public static UIGlyphQuad LookupGlyph(int ch, int prev)
        {
            if (HasBitmapSource())
                return LookupBitmapGlyph(ch, prev);
            if (HasDynamicSource())
                return LookupDynamicGlyph(ch);
            return null;
        }

        static UIGlyphQuad LookupBitmapGlyph(int ch, int prev)
        {
            UIGlyphRecord glyph = FindBitmapGlyph(ch);
            if (glyph == null)
                return null;
            int kerning = prev != 0 ? glyph.KerningAfter(prev) : 0;
            UIGlyphQuad quad = glyphScratch;
            float left = glyph.offsetX + kerning, top = -glyph.offsetY;
            quad.corner0 = new Vector2(left, top - glyph.height);
            quad.corner1 = new Vector2(left + glyph.width, top);
            quad.uv0 = new Vector2(glyph.x, glyph.y + glyph.height);
            quad.uv1 = new Vector2(glyph.x + glyph.width, glyph.y);
            quad.advance = glyph.advance + kerning;
            quad.channelMask = glyph.tag;
            quad.uvRotated = false;
            if (sizeScale != 1f)
            {
                quad.corner0 *= sizeScale;
                quad.corner1 *= sizeScale;
                quad.advance *= sizeScale;
            }
            return quad;
        }

        static UIGlyphQuad LookupDynamicGlyph(int ch)
        {
            if (!dynamicSizeUsable)
                return null;
            if (!glyphCacheOpen)
            {
                if (!QueryDynamicGlyph(ch))
                    return null;
                MakeDynamicQuad(glyphScratch, ref charInfoScratch);
                return glyphScratch;
            }
            int slot = FillCachedGlyph(ch);
            if (!s_GlyphCache[slot].found)
                return null;
            UIGlyphQuad made = s_GlyphCache[slot].quad;
            if (!s_GlyphCache[slot].quadMade)
            {
                if (made == null)
                    s_GlyphCache[slot].quad = made = new UIGlyphQuad();
                MakeDynamicQuad(made, ref s_GlyphCache[slot].info);
                s_GlyphCache[slot].quadMade = true;
            }
            UIGlyphQuad quad = glyphScratch;
            quad.corner0 = made.corner0;
            quad.corner1 = made.corner1;
            quad.uv0 = made.uv0;
            quad.uv1 = made.uv1;
            quad.advance = made.advance;
            quad.channelMask = 0;
            quad.uvRotated = made.uvRotated;
            return quad;
        }

        static void MakeDynamicQuad(UIGlyphQuad quad, ref CharacterInfo info)
        {
            Rect vert = info.vert, uv = info.uv;
            float bottom = vert.y + vert.height - baselineShift;
            quad.corner0 = new Vector2(vert.x, bottom);
            quad.corner1 = new Vector2(vert.x + vert.width, bottom - vert.height);
            quad.uv0 = new Vector2(uv.x, uv.y);
            quad.uv1 = new Vector2(uv.x + uv.width, uv.y + uv.height);
            quad.advance = info.width;
            quad.channelMask = 0;
            quad.uvRotated = info.flipped;
            float f = sizeScale * pixelRatio;
            if (f != 1f)
            {
                quad.corner0 *= f;
                quad.corner1 *= f;
                quad.advance *= f;
            }
            quad.advance = RoundHalfEven(quad.advance);
        }
    }
}
