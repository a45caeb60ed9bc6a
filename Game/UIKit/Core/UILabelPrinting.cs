using VorelEngine;

namespace Tarnholm.UIKit
{
    // What a label produces from its processed text: its glyph quads with their shadow or
    // outline copies, caret and selection quads, and the queries from a point or a key to a
    // character, a word or a link. Everything prints through UITextLayout after the label's
    // settings were written into it, and is moved by the same pivot offset.
    public partial class UILabelWidget
    {
        // A link: "[url=" target "]" text "[/url]".
        public const string kLinkOpenMarker = "[url=", kLinkTargetEnd = "]", kLinkEndMarker = "[/url]";
        const int kLinkTargetOffset = 5;
        // The texts of the progress-value callbacks.
        public const string kProgressValueFormat = "0.00", kProgressPercentSuffix = "%";

        // Change-callback targets: the value of the progress control that is notifying, formatted,
        // or as a whole percent; nothing when no control is notifying.
        public void ShowActiveProgressValue()
        {
            UIProgressControl control = UIProgressControl.notifyingControl;
            if (!ReferenceEquals(control, null))
                SetText(control.GetValue().ToString(kProgressValueFormat, System.Globalization.CultureInfo.InvariantCulture));
        }

        public void ShowActiveProgressPercent()
        {
            UIProgressControl control = UIProgressControl.notifyingControl;
            if (!ReferenceEquals(control, null))
                SetText(Mathf.RoundToInt(control.GetValue() * 100f).ToString(System.Globalization.CultureInfo.InvariantCulture) +
                        kProgressPercentSuffix);
        }

        // The selection of the choice list whose notification runs, in the current language when
        // the list shows its items localized.
        public void SetCurrentPopupSelection()
        {
            UIChoiceList list = UIChoiceList.notifyingList;
            if (ReferenceEquals(list, null))
                return;
            string selected = list.GetSelection();
            SetText(list.localizeItems ? UILocalization.Lookup(selected) : selected);
        }

        public const int kKeyUp = 273, kKeyDown = 274, kKeyHome = 278, kKeyEnd = 279;
        const float kLineJump = 1000f;
        static readonly Vector2 kOverlayUv = new Vector2(0.5f, 0.5f);

        bool IsPremultipliedFont() { return kitFont != null && kitFont.IsPremultipliedAlpha(); }

        public override void FillGeometry(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            if (!HasFont())
                return;
            int offset = vertices.count;
            Color c = color;
            c.a = finalAlpha;
            if (IsPremultipliedFont())
                c = UITools.PremultiplyAlpha(c);
            string printed = GetProcessedText();
            int start = vertices.count;
            UpdateLayoutSettings();
            UITextLayout.tintColor = c;
            UITextLayout.BuildGeometry(printed, vertices, uvs, colors);
            OffsetVertices(vertices, start);
            if (effect == UILabelEffect.None || (kitFont != null && kitFont.IsPackedFont()))
                return;
            int end = vertices.count;
            float dx = decorOffset.x, dy = decorOffset.y;
            AddShadowPass(vertices, uvs, colors, offset, end, dx, -dy);
            if (effect != UILabelEffect.Outline)
                return;
            offset = end;
            end = vertices.count;
            AddShadowPass(vertices, uvs, colors, offset, end, -dx, dy);
            offset = end;
            end = vertices.count;
            AddShadowPass(vertices, uvs, colors, offset, end, dx, dy);
            offset = end;
            end = vertices.count;
            AddShadowPass(vertices, uvs, colors, offset, end, -dx, -dy);
        }

        // Moves the vertices from start on by the pivot offset (the text block aligned to the
        // pivot's column and row) and returns it.
        public Vector2 OffsetVertices(UIList<Vector3> vertices, int start)
        {
            Vector2 pivotOffset = GetPivotOffset();
            float fx = Mathf.Round(Mathf.Lerp(0f, -width, pivotOffset.x));
            float fy = Mathf.Round(Mathf.Lerp(height, 0f, pivotOffset.y) + Mathf.Lerp(textExtent.y - height, 0f, pivotOffset.y));
            Vector3[] v = vertices.items;
            for (int i = start, n = vertices.count; i < n; ++i)
            {
                v[i].x += fx;
                v[i].y += fy;
            }
            return new Vector2(fx, fy);
        }

        // One effect pass over [start, end): the copies appended at the end keep the glyph
        // colours (drawn on top); the range itself moves by (x, y) in the effect colour.
        public void AddShadowPass(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors, int start, int end,
                                  float x, float y)
        {
            Color c = decorColor;
            c.a *= finalAlpha;
            if (IsPremultipliedFont())
                c = UITools.PremultiplyAlpha(c);
            Color32 decor = c;
            for (int i = start; i < end; ++i)
            {
                vertices.Add(vertices.items[i]);
                uvs.Add(uvs.items[i]);
                colors.Add(colors.items[i]);
                Vector3 v = vertices.items[i];
                v.x += x;
                v.y += y;
                vertices.items[i] = v;
                colors.items[i] = decor;
            }
        }

        // Caret and selection quads of [start, end) of the processed text, in the label's space.
        public void EmitOverlay(int start, int end, UIGeometryBuffer caret, UIGeometryBuffer highlight, Color caretColor,
                                Color highlightColor)
        {
            caret.Clear();
            if (highlight != null)
                highlight.Clear();
            if (!HasFont())
                return;
            string printed = GetProcessedText();
            UpdateLayoutSettings();
            int caretStart = caret.vertices.count;
            if (highlight != null && start != end)
            {
                int highlightStart = highlight.vertices.count;
                UITextLayout.BuildCaretAndSelection(printed, start, end, caret.vertices, highlight.vertices);
                if (highlight.vertices.count > highlightStart)
                {
                    OffsetVertices(highlight.vertices, highlightStart);
                    PaintOverlay(highlight, highlightStart, highlightColor);
                }
            }
            else
                UITextLayout.BuildCaretAndSelection(printed, start, end, caret.vertices, null);
            OffsetVertices(caret.vertices, caretStart);
            PaintOverlay(caret, caretStart, caretColor);
        }

        void PaintOverlay(UIGeometryBuffer buffer, int start, Color c)
        {
            c.a *= finalAlpha;
            Color32 c32 = c;
            for (int i = start, n = buffer.vertices.count; i < n; ++i)
            {
                buffer.uvs.Add(kOverlayUv);
                buffer.colors.Add(c32);
            }
        }

        // ---- character queries

        public int CharIndexAtLocalPoint(Vector2 point) { return CharIndexAt(point); }

        public int CharIndexAtWorldPoint(Vector3 point) { return WorldToLocalIndex(point); }

        int WorldToLocalIndex(Vector3 point)
        {
            Vector3 local = GetCachedTransform().InverseTransformPoint(point);
            return CharIndexAt(new Vector2(local.x, local.y));
        }

        public int CharIndexAt(Vector2 point)
        {
            if (!HasFont())
                return 0;
            string printed = GetProcessedText();
            if (string.IsNullOrEmpty(printed))
                return 0;
            UpdateLayoutSettings();
            UITextLayout.BuildCharacterStops(printed, scratchPositions, scratchIndices);
            if (scratchPositions.count == 0)
                return 0;
            OffsetVertices(scratchPositions, 0);
            int nearest = UITextLayout.FindNearestVertex(scratchPositions, point);
            int index = scratchIndices.items[nearest];
            ClearScratch();
            return index;
        }

        static void ClearScratch()
        {
            scratchPositions.Clear();
            scratchIndices.Clear();
        }

        // The word around the index of the text as set (spaces delimit it), markup removed.
        public string GetWordAtCharacterIndex(int index)
        {
            if (index < 0 || text == null || index >= text.Length)
                return null;
            int start = text.LastIndexOf(' ', index) + 1;
            int end = text.IndexOf(' ', index);
            if (end < 0)
                end = text.Length;
            if (end <= start)
                return null;
            return UITextLayout.RemoveMarkup(text.Substring(start, end - start));
        }

        public string GetWordAtWorldPoint(Vector3 point) { return GetWordAtCharacterIndex(CharIndexAtWorldPoint(point)); }

        public string GetWordAtLocalPoint(Vector2 point) { return GetWordAtCharacterIndex(CharIndexAtLocalPoint(point)); }

        // The target of the link whose text holds the index, or null.
        public string GetLinkAtCharacterIndex(int index)
        {
            if (index < 0 || text == null || index >= text.Length)
                return null;
            // A marker starting at or before the index (it may reach past it).
            int from = Mathf.Min(text.Length - 1, index + kLinkOpenMarker.Length - 1);
            int open = text.LastIndexOf(kLinkOpenMarker, from, from + 1, System.StringComparison.Ordinal);
            if (open < 0)
                return null;
            int targetStart = open + kLinkTargetOffset;
            int close = text.IndexOf(kLinkTargetEnd, targetStart, System.StringComparison.Ordinal);
            if (close < 0)
                return null;
            int linkEnd = text.IndexOf(kLinkEndMarker, close, System.StringComparison.Ordinal);
            if (linkEnd >= 0 && linkEnd < index)
                return null;
            return text.Substring(targetStart, close - targetStart);
        }

        public string GetLinkAtWorldPoint(Vector3 point) { return GetLinkAtCharacterIndex(CharIndexAtWorldPoint(point)); }

        public string GetLinkAtLocalPoint(Vector2 point) { return GetLinkAtCharacterIndex(CharIndexAtLocalPoint(point)); }

        // Caret movement by the up, down, home and end keys.
        public int CharIndexAfterKey(int current, int key)
        {
            if (!HasFont())
                return current;
            string printed = GetProcessedText();
            if (string.IsNullOrEmpty(printed))
                return 0;
            float step = lineGap + GetDefaultFontSize();
            UpdateLayoutSettings();
            UITextLayout.BuildCharacterStops(printed, scratchPositions, scratchIndices);
            if (scratchPositions.count > 0)
            {
                OffsetVertices(scratchPositions, 0);
                for (int i = 0; i < scratchIndices.count; ++i)
                {
                    if (scratchIndices.items[i] != current)
                        continue;
                    Vector3 p = scratchPositions.items[i];
                    if (key == kKeyUp)
                        p.y += step;
                    else if (key == kKeyDown)
                        p.y -= step;
                    else if (key == kKeyHome)
                        p.x -= kLineJump;
                    else if (key == kKeyEnd)
                        p.x += kLineJump;
                    int found = scratchIndices.items[UITextLayout.FindNearestVertex(scratchPositions, new Vector2(p.x, p.y))];
                    if (found != current)
                    {
                        ClearScratch();
                        return found;
                    }
                    break;
                }
                ClearScratch();
            }
            if (key == kKeyUp || key == kKeyHome)
                return 0;
            if (key == kKeyDown || key == kKeyEnd)
                return printed.Length;
            return current;
        }

        // The first character from which the rest of the text fits the label's width, tags and
        // symbols counted as characters.
        public int FindFitStart(string value)
        {
            UpdateLayoutSettings();
            UITextLayout.markupOn = false;
            UITextLayout.symbolMode = UISymbolMode.Off;
            UITextLayout.Recompute(false);
            return UITextLayout.FitTailStart(value);
        }

        public bool Wrap(string value, out string wrapped) { return WrapEx(value, out wrapped, height); }

        // The height argument is not read: the label's own height limits the text.
        public bool WrapEx(string value, out string wrapped, int unusedHeight)
        {
            UpdateLayoutSettings();
            return UITextLayout.Wrap(value, out wrapped, false);
        }
    }
}
