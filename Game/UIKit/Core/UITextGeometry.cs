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
                if (Mathf.RoundToInt(x + w) > boxWidth)
                {
                    if (x == 0f)
                    {
                        stopped = true;
                        break;
                    }
                    if (aligning && verts.count > lineStart)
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
                    Vector2 uv0 = g.uv0, uv1 = g.uv1;
                    for (int p = 0; p < passes; ++p)
                    {
                        if (g.uvRotated)
                        {
                            uvs.Add(uv0);
                            uvs.Add(new Vector2(uv1.x, uv0.y));
                            uvs.Add(uv1);
                            uvs.Add(new Vector2(uv0.x, uv1.y));
                        }
                        else
                        {
                            uvs.Add(uv0);
                            uvs.Add(new Vector2(uv0.x, uv1.y));
                            uvs.Add(uv1);
                            uvs.Add(new Vector2(uv1.x, uv0.y));
                        }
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
                            {
                                cols.Add(gradientColor0);
                                cols.Add(gradientColor1);
                                cols.Add(gradientColor1);
                                cols.Add(gradientColor0);
                            }
                        }
                        else
                            AddRepeated(cols, current, passes * 4);
                    }
                    else
                        AddRepeated(cols, ChannelColor(current, mask), passes * 4);
                }

                float slant = italic ? requestedSize * kItalicSlant * ((topY - bottomY) / requestedSize) : 0f;
                if (!bold)
                {
                    verts.Add(new Vector3(left - slant, bottomY));
                    verts.Add(new Vector3(left + slant, topY));
                    verts.Add(new Vector3(right + slant, topY));
                    verts.Add(new Vector3(right - slant, bottomY));
                }
                else
                {
                    float[] offsets = emboldenOffsets;
                    for (int p = 0; p < 8; p += 2)
                    {
                        float s = offsets[p] + slant, dy = offsets[p + 1];
                        verts.Add(new Vector3(left - s, bottomY + dy));
                        verts.Add(new Vector3(left + s, topY + dy));
                        verts.Add(new Vector3(right + s, topY + dy));
                        verts.Add(new Vector3(right - s, bottomY + dy));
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
                        var centre = new Vector2((d.uv0.x + d.uv1.x) * 0.5f, (d.uv0.y + d.uv1.y) * 0.5f);
                        for (int k = 0; k < 4; ++k)
                            uvs.Add(centre);
                    }
                    float lowY = d.corner0.y - y, highY = d.corner1.y - y;
                    verts.Add(new Vector3(startX, lowY));
                    verts.Add(new Vector3(startX, highY));
                    verts.Add(new Vector3(x, highY));
                    verts.Add(new Vector3(x, lowY));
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
                        cols.Add(edge);
                        cols.Add(current);
                        cols.Add(current);
                        cols.Add(edge);
                    }
                }
            }

            if (!stopped && aligning && verts.count > lineStart)
                AlignLine(verts, lineStart, x - advanceSpacing);
            colorStack.Clear();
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
            if (Mathf.RoundToInt(x + symbol.advance * sizeScale) > boxWidth)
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
                topY -= lineStep;
                bottomY -= lineStep;
                x = 0f;
                y += lineStep;
            }
            verts.Add(new Vector3(left, bottomY));
            verts.Add(new Vector3(left, topY));
            verts.Add(new Vector3(right, topY));
            verts.Add(new Vector3(right, bottomY));
            x += advanceSpacing + symbol.advance * sizeScale;
            if (uvs != null)
            {
                Rect r = symbol.uv;
                uvs.Add(new Vector2(r.x, r.y));
                uvs.Add(new Vector2(r.x, r.y + r.height));
                uvs.Add(new Vector2(r.x + r.width, r.y + r.height));
                uvs.Add(new Vector2(r.x + r.width, r.y));
            }
            if (cols != null)
                AddRepeated(cols, symbolMode == UISymbolMode.Tinted ? current : new Color32(255, 255, 255, current.a), 4);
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

        static void AddRepeated(UIList<Color32> cols, Color32 c, int n)
        {
            for (int k = 0; k < n; ++k)
                cols.Add(c);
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
                        float nx0 = Mathf.Round(Mathf.Lerp(a0, b0, t)), nx1 = Mathf.Round(Mathf.Lerp(a1, b1, t));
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
