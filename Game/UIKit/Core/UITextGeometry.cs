using VorelEngine;

namespace Tarnholm.UIKit
{
    // The printer: a (normally wrapped) text into quads of four vertices (bottom-left, top-left,
    // top-right, bottom-right), with texture coordinates and colours in the same order, appended to
    // the caller's lists. Lines lie lineStep apart downwards from y 0; a glyph that still overflows
    // boxWidth moves to the next line, and every finished line is aligned.
    public static partial class UITextLayout
    {
        const float kScriptScale = 0.75f;
        const float kSubscriptDrop = 0.4f, kSuperscriptRise = 0.05f;
        const float kItalicSlant = 0.1f;
        const float kTintedChannelScale = 0.49f, kTintedChannelBoost = 0.51f;

        public static void BuildGeometry(string text, UIList<Vector3> verts, UIList<Vector2> uvs, UIList<Color32> cols)
        {
            if (string.IsNullOrEmpty(text))
                return;
            int lineStart = verts.count;
            RequestGlyphs(text);
            OpenGlyphCache();
            try
            {
                Print(text, verts, uvs, cols, lineStart);
            }
            finally
            {
                CloseGlyphCache();
                colorStack.Clear();
            }
        }

        static void Print(string text, UIList<Vector3> verts, UIList<Vector2> uvs, UIList<Color32> cols, int lineStart)
        {
            colorStack.Add(Color.white);

            float x = 0f, y = 0f;
            int prev = 0;
            Color bottom = tintColor * gradientBottomColor, top = tintColor * gradientTopColor;
            Color32 current = tintColor;
            float scaledSize = pixelSize * pixelRatio;
            int mode = kScriptOff;
            bool bold = false, italic = false, underline = false, strike = false;
            bool aligning = lineAlignment != UITextAlignment.Left;

            bool bitmap = HasBitmapSource();
            Rect uvRect = default(Rect);
            float ku = 0f, kv = 0f;
            if (bitmap)
            {
                uvRect = bitmapSource.GetUVRect();
                // A table stored without a texture size counts it as 1 pixel, so that a damaged
                // font prints finite texture coordinates.
                ku = uvRect.width / Mathf.Max(1, bitmapSource.GetTexWidth());
                kv = uvRect.height / Mathf.Max(1, bitmapSource.GetTexHeight());
            }
            float uvTop = uvRect.y + uvRect.height;

            bool stopped = false;
            for (int i = 0, length = text.Length; i < length; ++i)
            {
                char ch = text[i];
                float startX = x;

                if (ch == '\n')
                {
                    if (aligning)
                    {
                        AlignLine(verts, lineStart, x - advanceSpacing);
                        lineStart = verts.count;
                    }
                    x = 0f;
                    y += lineStep;
                    prev = 0;
                    continue;
                }
                if (ch < ' ')
                {
                    prev = ch;
                    continue;
                }

                if (markupOn && ch == '[')
                {
                    int tagEnd = i;
                    if (ParseMarkup(text, ref tagEnd, colorStack, premultiplyColors, ref mode, ref bold, ref italic, ref underline, ref strike))
                    {
                        Color c = tintColor * colorStack.items[colorStack.count - 1];
                        current = c;
                        if (gradientOn)
                        {
                            bottom = gradientBottomColor * c;
                            top = gradientTopColor * c;
                        }
                        i = tagEnd - 1;
                        continue;
                    }
                }

                if (symbolsOn)
                {
                    UIFontSymbol symbol = MatchSymbolAt(text, i, length);
                    if (symbol != null)
                    {
                        if (!AddSymbol(symbol, verts, uvs, cols, current, ref x, ref y, ref lineStart))
                        {
                            stopped = true;
                            break;
                        }
                        i += symbol.GetMatchLength() - 1;
                        prev = 0;
                        continue;
                    }
                }

                UIGlyphQuad g = LookupGlyph(ch, prev);
                if (g == null)
                    continue;
                prev = ch;

                if (mode != kScriptOff)
                {
                    g.corner0 *= kScriptScale;
                    g.corner1 *= kScriptScale;
                    float shift = mode == kSubscript ? -sizeScale * requestedSize * kSubscriptDrop
                                                     : sizeScale * requestedSize * kSuperscriptRise;
                    g.corner0.y += shift;
                    g.corner1.y += shift;
                }

                float y0 = g.corner0.y, y1 = g.corner1.y;
                float left = g.corner0.x + x, right = g.corner1.x + x;
                float bottomY = y0 - y, topY = y1 - y;

                float w = g.advance;
                if (advanceSpacing < 0f)
                    w += advanceSpacing;
                if (RoundToPixel(x + w) > boxWidth)
                {
                    if (!BreakBefore(verts, ref lineStart, ref x, ref y, ref left, ref right, ref bottomY, ref topY))
                    {
                        stopped = true;
                        break;
                    }
                    startX = 0f;
                }

                // Underlined and struck-through spaces draw the space's quad and the line.
                if (ch == ' ' && (underline || strike))
                    ch = underline ? '_' : '-';

                if (mode == kScriptOff)
                    x += advanceSpacing + g.advance;
                else
                    x += (advanceSpacing + g.advance) * kScriptScale;

                if (ch == ' ')
                    continue;

                int passes = bold ? 4 : 1;
                if (uvs != null)
                {
                    if (bitmap)
                        ToTextureSpace(g, uvRect.x, uvTop, ku, kv);
                    float u0 = g.uv0.x, v0 = g.uv0.y, u1 = g.uv1.x, v1 = g.uv1.y;
                    for (int p = 0; p < passes; ++p)
                    {
                        if (g.uvRotated)
                            PutUVs(uvs, u0, v0, u1, v0, u1, v1, u0, v1);
                        else
                            PutUVs(uvs, u0, v0, u0, v1, u1, v1, u1, v0);
                    }
                }

                if (cols != null)
                {
                    int mask = g.channelMask;
                    if (mask == 0 || mask == 15)
                    {
                        if (gradientOn)
                        {
                            float t0 = (scaledSize + y0 / sizeScale) / scaledSize;
                            float t1 = (scaledSize + y1 / sizeScale) / scaledSize;
                            gradientColor0 = Color.Lerp(bottom, top, t0);
                            gradientColor1 = Color.Lerp(bottom, top, t1);
                            for (int p = 0; p < passes; ++p)
                                PutColors(cols, gradientColor0, gradientColor1, gradientColor1, gradientColor0);
                        }
                        else
                            PutColors(cols, current, passes);
                    }
                    else
                        PutColors(cols, ChannelColor(current, mask), passes);
                }

                float slant = italic ? requestedSize * kItalicSlant * ((topY - bottomY) / requestedSize) : 0f;
                if (!bold)
                    PutQuad(verts, left - slant, bottomY, left + slant, topY, right + slant, topY, right - slant, bottomY);
                else
                {
                    float[] offsets = emboldenOffsets;
                    for (int p = 0; p < 8; p += 2)
                    {
                        float s = offsets[p] + slant, dy = offsets[p + 1];
                        PutQuad(verts, left - s, bottomY + dy, left + s, topY + dy, right + s, topY + dy, right - s, bottomY + dy);
                    }
                }

                if (underline || strike)
                {
                    UIGlyphQuad d = LookupGlyph(strike ? '-' : '_', prev);
                    if (d == null)
                        continue;
                    if (uvs != null)
                    {
                        if (bitmap)
                            ToTextureSpace(d, uvRect.x, uvTop, ku, kv);
                        float cu = (d.uv0.x + d.uv1.x) * 0.5f, cv = (d.uv0.y + d.uv1.y) * 0.5f;
                        PutUVs(uvs, cu, cv, cu, cv, cu, cv, cu, cv);
                    }
                    float lowY = d.corner0.y - y, highY = d.corner1.y - y;
                    PutQuad(verts, startX, lowY, startX, highY, x, highY, x, lowY);
                    if (cols != null)
                    {
                        Color e = current;
                        if (strike)
                        {
                            e.r *= 0.5f;
                            e.g *= 0.5f;
                            e.b *= 0.5f;
                        }
                        e.a *= 0.75f;
                        Color32 edge = e;
                        PutColors(cols, edge, current, current, edge);
                    }
                }
            }

            if (!stopped && aligning && verts.count > lineStart)
                AlignLine(verts, lineStart, x - advanceSpacing);
        }

        // A symbol's sprite quad at the pen; false when it alone is wider than the box at a line's
        // start (printing stops).
        static bool AddSymbol(UIFontSymbol symbol, UIList<Vector3> verts, UIList<Vector2> uvs, UIList<Color32> cols, Color32 current,
                              ref float x, ref float y, ref int lineStart)
        {
            float left = x + symbol.offsetX * sizeScale;
            float right = left + symbol.width * sizeScale;
            float topY = -(y + symbol.offsetY * sizeScale);
            float bottomY = topY - symbol.height * sizeScale;
            if (RoundToPixel(x + symbol.advance * sizeScale) > boxWidth &&
                !BreakBefore(verts, ref lineStart, ref x, ref y, ref left, ref right, ref bottomY, ref topY))
                return false;
            PutQuad(verts, left, bottomY, left, topY, right, topY, right, bottomY);
            x += advanceSpacing + symbol.advance * sizeScale;
            if (uvs != null)
            {
                Rect r = symbol.uv;
                float u0 = r.x, v0 = r.y, u1 = r.x + r.width, v1 = r.y + r.height;
                PutUVs(uvs, u0, v0, u0, v1, u1, v1, u1, v0);
            }
            if (cols != null)
                PutColors(cols, symbolMode == UISymbolMode.Tinted ? current : new Color32(255, 255, 255, current.a), 1);
            return true;
        }

        // A glyph or symbol at pen x that overflows the box: the line so far is aligned and the quad
        // (left .. right, bottomY .. topY) moves to the start of the next line. False when the pen is
        // at the line's start already (the quad alone is wider than the box: printing stops).
        static bool BreakBefore(UIList<Vector3> verts, ref int lineStart, ref float x, ref float y, ref float left, ref float right,
                                ref float bottomY, ref float topY)
        {
            if (x == 0f)
                return false;
            if (lineAlignment != UITextAlignment.Left && verts.count > lineStart)
            {
                AlignLine(verts, lineStart, x - advanceSpacing);
                lineStart = verts.count;
            }
            left -= x;
            right -= x;
            bottomY -= lineStep;
            topY -= lineStep;
            x = 0f;
            y += lineStep;
            return true;
        }

        // A bitmap glyph's texture pixels (y down) into texture coordinates inside the font's area.
        static void ToTextureSpace(UIGlyphQuad g, float uvLeft, float uvTop, float ku, float kv)
        {
            g.uv0.x = uvLeft + ku * g.uv0.x;
            g.uv1.x = uvLeft + ku * g.uv1.x;
            g.uv0.y = uvTop - kv * g.uv0.y;
            g.uv1.y = uvTop - kv * g.uv1.y;
        }

        // The colour of a glyph kept in some texture channels: the current colour at 0.49, with
        // 0.51 added to the one channel (blue 1, green 2, red 4, alpha 8) the shader reads.
        static Color32 ChannelColor(Color32 current, int mask)
        {
            Color c = (Color)current * kTintedChannelScale;
            switch (mask)
            {
                case 1: c.b += kTintedChannelBoost; break;
                case 2: c.g += kTintedChannelBoost; break;
                case 4: c.r += kTintedChannelBoost; break;
                case 8: c.a += kTintedChannelBoost; break;
            }
            return c;
        }

        // Room for four more elements at the list's end; the storage to write them into.
        static T[] Reserve<T>(UIList<T> list)
        {
            while (list.items == null || list.count + 4 > list.items.Length)
                list.Grow();
            return list.items;
        }

        static void PutQuad(UIList<Vector3> list, float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
        {
            Vector3[] a = Reserve(list);
            int n = list.count;
            a[n].x = x0;
            a[n].y = y0;
            a[n].z = 0f;
            a[n + 1].x = x1;
            a[n + 1].y = y1;
            a[n + 1].z = 0f;
            a[n + 2].x = x2;
            a[n + 2].y = y2;
            a[n + 2].z = 0f;
            a[n + 3].x = x3;
            a[n + 3].y = y3;
            a[n + 3].z = 0f;
            list.count = n + 4;
        }

        static void PutUVs(UIList<Vector2> list, float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3)
        {
            Vector2[] a = Reserve(list);
            int n = list.count;
            a[n].x = u0;
            a[n].y = v0;
            a[n + 1].x = u1;
            a[n + 1].y = v1;
            a[n + 2].x = u2;
            a[n + 2].y = v2;
            a[n + 3].x = u3;
            a[n + 3].y = v3;
            list.count = n + 4;
        }

        static void PutColors(UIList<Color32> list, Color32 c0, Color32 c1, Color32 c2, Color32 c3)
        {
            Color32[] a = Reserve(list);
            int n = list.count;
            a[n] = c0;
            a[n + 1] = c1;
            a[n + 2] = c2;
            a[n + 3] = c3;
            list.count = n + 4;
        }

        // The colour on quads of the count.
        static void PutColors(UIList<Color32> list, Color32 c, int quads)
        {
            for (int q = 0; q < quads; ++q)
                PutColors(list, c, c, c, c);
        }

        // Moves the vertices of one printed line (from first on, printed width given) to the line
        // alignment: centred on whole pixels, right-aligned, or justified to the box width.
        public static void AlignLine(UIList<Vector3> verts, int first, float width)
        {
            Vector3[] v = verts.items;
            int end = verts.count;
            switch (lineAlignment)
            {
                case UITextAlignment.Center:
                {
                    float pad = (boxWidth - width) * 0.5f;
                    if (pad < 0f)
                        return;
                    bool restOdd = (Mathf.RoundToInt(boxWidth - width) & 1) != 0;
                    bool boxOdd = (Mathf.RoundToInt(boxWidth) & 1) != 0;
                    if (restOdd != boxOdd)
                        pad += 0.5f * sizeScale;
                    for (int k = first; k < end; ++k)
                        v[k].x += pad;
                    return;
                }
                case UITextAlignment.Right:
                {
                    float pad = boxWidth - width;
                    if (pad < 0f)
                        return;
                    for (int k = first; k < end; ++k)
                        v[k].x += pad;
                    return;
                }
                case UITextAlignment.Justified:
                {
                    if (width < boxWidth * 0.65f || (boxWidth - width) * 0.5f < 1f)
                        return;
                    int quads = (end - first) / 4;
                    if (quads < 1)
                        return;
                    float step = 1f / (quads - 1);
                    float scale = boxWidth / width;
                    for (int q = 1; q < quads; ++q)
                    {
                        int k = first + q * 4;
                        float x0 = v[k].x, x1 = v[k + 2].x, w = x1 - x0;
                        float a0 = x0 * scale, a1 = a0 + w;
                        float b1 = x1 * scale, b0 = b1 - w;
                        float t = q * step;
                        float nx0 = RoundHalfEven(Mathf.Lerp(a0, b0, t)), nx1 = RoundHalfEven(Mathf.Lerp(a1, b1, t));
                        v[k].x = nx0;
                        v[k + 1].x = nx0;
                        v[k + 2].x = nx1;
                        v[k + 3].x = nx1;
                    }
                    return;
                }
            }
        }
    }
}
