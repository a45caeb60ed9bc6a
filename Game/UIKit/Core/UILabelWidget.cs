using System;
using System.Collections.Generic;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit
{
    // How a label's text meets its rectangle.
    public enum UILabelOverflow
    {
        // Wrap into the rectangle; lower the size in steps until the text fits.
        Shrink = 0,
        // Wrap into the rectangle; what does not fit is dropped.
        Clip = 1,
        // The widget takes the printed width and height.
        GrowBoth = 2,
        // The width stays; the widget takes the printed height.
        GrowHeight = 3,
    }

    public enum UILabelEffect
    {
        None = 0,
        Shadow = 1,
        Outline = 2,
    }

    // The kit's text widget: a text in a kit font or an engine dynamic font, processed lazily into
    // what fits the rectangle (wrapped, clipped, shrunk or grown to), printed through UITextLayout
    // with pivot alignment and shadow or outline copies. Labels keep the dynamic fonts they use
    // counted, so that a rebuild of a font's glyph texture makes each of them request its
    // characters again and refill.
    public partial class UILabelWidget : UIWidget
    {
        public const int kMaxFontSize = 256;
        // A size (width or height) that never limits the text.
        const int kUnlimited = 1000000;
        const int kFitProbeSize = 100000;

        public Font engineFont;
        public UIBitmapFont kitFont;
        public string text = "";
        public Material materialOverride;
        [NonSerialized] public Font activeDynamicFont;
        [NonSerialized] public string preparedText;
        public int pixelSizedDynamic = 1;
        public int fontSize = 16;
        public FontStyle fontStyle = FontStyle.Normal;
        public UITextAlignment alignment = UITextAlignment.Unspecified;
        public bool encoding = true;
        public int lineLimit;
        public UILabelEffect effect = UILabelEffect.None;
        public Color decorColor = Color.black;
        public int symbolMode = 1;
        public Vector2 decorOffset = Vector2.one;
        public UILabelOverflow overflow = UILabelOverflow.Shrink;
        public bool gradient;
        public Color shadeTop = Color.white;
        public Color shadeBottom = new Color(0.7f, 0.7f, 0.7f, 1f);
        public int letterGap;
        public int lineGap;
        public bool legacyShrinkToFit;
        public int legacyLineWidth;
        public int legacyLineHeight;
        public float legacyLineWidthFloat;
        public bool legacyMultiLine = true;
        [NonSerialized] public float densityScale = 1f;
        [NonSerialized] public bool needsProcessing = true;
        [NonSerialized] public bool premultipliedAlpha;
        [NonSerialized] public Vector2 textExtent;
        [NonSerialized] public float appliedScale = 1f;
        [NonSerialized] public int printedFontSize;
        [NonSerialized] public int lastWidth, lastHeight;

        public static UIList<UILabelWidget> allLabels = new UIList<UILabelWidget>();
        public static Dictionary<Font, int> fontUsage = new Dictionary<Font, int>();
        public static UIList<Vector3> scratchPositions = new UIList<Vector3>();
        public static UIList<int> scratchIndices = new UIList<int>();
        static readonly Font.FontTextureRebuildCallback s_RebuildCallback = OnFontTextureRebuilt;

        // ---- settings that only request processing

        public void SetNeedsProcessing(bool value)
        {
            needsProcessing = value;
            if (value)
                changed = true;
        }

        public bool IsChanged() { return needsProcessing; }

        public void SetFontStyle(FontStyle value)
        {
            if (fontStyle == value)
                return;
            fontStyle = value;
            SetNeedsProcessing(true);
            ProcessIfFont();
        }

        public void SetAlignment(UITextAlignment value)
        {
            if (alignment == value)
                return;
            alignment = value;
            SetNeedsProcessing(true);
            ProcessIfFont();
        }

        public void SetEncoding(bool value)
        {
            if (encoding == value)
                return;
            encoding = value;
            SetNeedsProcessing(true);
        }

        public void SetSymbolStyle(int value)
        {
            if (symbolMode == value)
                return;
            symbolMode = value;
            SetNeedsProcessing(true);
        }

        public void SetOverflow(UILabelOverflow value)
        {
            if (overflow == value)
                return;
            overflow = value;
            SetNeedsProcessing(true);
        }

        public void SetEffect(UILabelEffect value)
        {
            if (effect == value)
                return;
            effect = value;
            SetNeedsProcessing(true);
        }

        public void SetEffectDistance(Vector2 value)
        {
            if (decorOffset == value)
                return;
            decorOffset = value;
            SetNeedsProcessing(true);
        }

        public void SetEffectColor(Color value)
        {
            if (decorColor == value)
                return;
            decorColor = value;
            if (effect != UILabelEffect.None)
                SetNeedsProcessing(true);
        }

        public void SetGradient(bool value)
        {
            if (gradient == value)
                return;
            gradient = value;
            NotifyChanged();
        }

        public void SetGradientTop(Color value)
        {
            if (shadeTop == value)
                return;
            shadeTop = value;
            if (gradient)
                NotifyChanged();
        }

        public void SetGradientBottom(Color value)
        {
            if (shadeBottom == value)
                return;
            shadeBottom = value;
            if (gradient)
                NotifyChanged();
        }

        public void SetSpacingX(int value)
        {
            if (letterGap == value)
                return;
            letterGap = value;
            NotifyChanged();
        }

        public void SetSpacingY(int value)
        {
            if (lineGap == value)
                return;
            lineGap = value;
            NotifyChanged();
        }

        public void SetFontSize(int value)
        {
            value = Mathf.Clamp(value, 0, kMaxFontSize);
            if (fontSize == value)
                return;
            fontSize = value;
            SetNeedsProcessing(true);
            ProcessIfFont();
        }

        public void SetMaxLineCount(int value)
        {
            value = Mathf.Max(value, 0);
            if (lineLimit == value)
                return;
            lineLimit = value;
            SetNeedsProcessing(true);
            if (overflow == UILabelOverflow.Shrink)
                SnapToPixels();
        }

        public bool IsMultiLine() { return lineLimit != 1; }

        public void SetMultiLine(bool value)
        {
            if (IsMultiLine() == value)
                return;
            lineLimit = value ? 0 : 1;
            SetNeedsProcessing(true);
        }

        public bool IsShrinkToFit() { return overflow == UILabelOverflow.Shrink; }

        public void SetShrinkToFit(bool value)
        {
            if (value)
                SetOverflow(UILabelOverflow.Shrink);
        }

        public void SetLineWidth(int value) { SetWidth(value); }
        public void SetLineHeight(int value) { SetHeight(value); }
        public int GetLineWidth() { return width; }
        public int GetLineHeight() { return height; }

        public UIBitmapFont GetBitmapFont() { return kitFont; }
        public UIBitmapFont GetFont() { return kitFont; }
        public string GetText() { return text; }
        public int GetFontSize() { return fontSize; }
        public UITextAlignment GetAlignment() { return alignment; }
        public UILabelEffect GetEffect() { return effect; }
        public Color GetEffectColor() { return decorColor; }
        public Vector2 GetEffectDistance() { return decorOffset; }
        public bool GetGradient() { return gradient; }
        public Color GetGradientTop() { return shadeTop; }
        public Color GetGradientBottom() { return shadeBottom; }
        public int GetSpacingX() { return letterGap; }
        public int GetSpacingY() { return lineGap; }
        public bool GetEncoding() { return encoding; }
        public int GetSymbolMode() { return symbolMode; }
        public int GetMaxLineCount() { return lineLimit; }
        public UILabelOverflow GetOverflow() { return overflow; }
        public FontStyle GetFontStyle() { return fontStyle; }

        // ---- fonts

        public void SetFont(UIBitmapFont value) { SetBitmapFont(value); }

        public void SetBitmapFont(UIBitmapFont value)
        {
            if (kitFont == value)
                return;
            DetachFromPanel();
            kitFont = value;
            engineFont = null;
            // An enabled label moves its count to the dynamic font it now uses (or drops it), so
            // that a font it left loses its rebuild callback.
            if (allLabels.Contains(this))
                SetActiveDynamicFont(GetActiveFontObject());
            NotifyChanged();
        }

        public void SetDynamicFont(Font value)
        {
            if (engineFont == value)
                return;
            SetActiveDynamicFont(null);
            DetachFromPanel();
            engineFont = value;
            SetNeedsProcessing(true);
            kitFont = null;
            SetActiveDynamicFont(value);
            ProcessIfFont();
            if (activeDynamicFont != null)
                base.NotifyChanged();
        }

        public Object GetAnyFont()
        {
            if (kitFont != null)
                return kitFont;
            return engineFont;
        }

        public void SetAnyFont(Object value)
        {
            var bitmap = value as UIBitmapFont;
            if (bitmap != null)
                SetBitmapFont(bitmap);
            else
                SetDynamicFont(value as Font);
        }

        // The dynamic font in use: the label's own, else the kit font's (through its replacements).
        public Font GetActiveFontObject()
        {
            if (engineFont != null)
                return engineFont;
            if (kitFont != null)
                return kitFont.GetDynamicFont();
            return null;
        }

        public bool HasFont() { return kitFont != null || engineFont != null; }

        public int GetDefaultFontSize()
        {
            if (GetActiveFontObject() != null)
                return fontSize;
            if (kitFont != null)
                return kitFont.GetDefaultSize();
            return 16;
        }

        public bool UsesPixelSizedText() { return pixelSizedDynamic == 2 && GetActiveFontObject() != null; }

        public override Material GetMaterial()
        {
            if (materialOverride != null)
                return materialOverride;
            if (kitFont != null)
                return kitFont.GetMaterial();
            if (engineFont != null)
                return engineFont.material;
            return null;
        }

        public override void SetMaterial(Material value)
        {
            if (materialOverride == value)
                return;
            NotifyChanged();
            materialOverride = value;
            NotifyChanged();
        }

        public override void NotifyChanged()
        {
            SetNeedsProcessing(true);
            base.NotifyChanged();
        }

        // ---- text

        public void SetText(string value)
        {
            if (text == value)
                return;
            if (string.IsNullOrEmpty(value))
            {
                if (!string.IsNullOrEmpty(text))
                {
                    text = "";
                    SetNeedsProcessing(true);
                    ProcessIfFont();
                }
            }
            else
            {
                text = value;
                SetNeedsProcessing(true);
                ProcessIfFont();
            }
            if (autoFitCollider)
                FitCollider();
        }

        public string GetProcessedText()
        {
            if (lastWidth != width || lastHeight != height)
            {
                lastWidth = width;
                lastHeight = height;
                needsProcessing = true;
            }
            if (needsProcessing)
                PrepareText();
            return preparedText;
        }

        public Vector2 GetPrintedSize()
        {
            if (needsProcessing)
                PrepareText();
            return textExtent;
        }

        public void ProcessIfFont()
        {
            if (GetAnyFont() != null)
                PrepareText();
        }

        public void PrepareText() { PrepareTextEx(false, true); }

        // Wraps the text into the region, shrinking the size or growing the widget as the overflow
        // mode says.
        public void PrepareTextEx(bool legacy, bool full)
        {
            if (!HasFont())
                return;
            changed = true;
            needsProcessing = false;
            int regionWidth = legacy ? (legacyLineWidth != 0 ? legacyLineWidth : kUnlimited) : width;
            int regionHeight = legacy ? (legacyLineHeight != 0 ? legacyLineHeight : kUnlimited) : height;
            int size = legacy ? Mathf.RoundToInt(GetCachedTransform().localScale.x) : GetDefaultFontSize();
            printedFontSize = Mathf.Abs(size);
            appliedScale = 1f;
            if (regionWidth < 1 || regionHeight < 0)
            {
                preparedText = "";
                return;
            }
            bool dynamic = GetActiveFontObject() != null;
            bool crisp = dynamic && pixelSizedDynamic == 2;
            if (crisp)
            {
                UIScreenScaler root = GetScreenRoot();
                if (root != null)
                    densityScale = root.GetUnitsPerPixel();
            }
            else
                densityScale = 1f;
            if (full)
                UpdateLayoutSettings();
            UITextLayout.boxWidth = regionWidth;
            UITextLayout.boxHeight = regionHeight;
            if (overflow == UILabelOverflow.GrowBoth)
                UITextLayout.boxWidth = kUnlimited;
            if (overflow == UILabelOverflow.GrowBoth || overflow == UILabelOverflow.GrowHeight)
                UITextLayout.boxHeight = kUnlimited;
            if (printedFontSize <= 0)
            {
                GetCachedTransform().localScale = Vector3.one;
                preparedText = "";
                appliedScale = 1f;
                return;
            }
            int baseSize = printedFontSize;
            for (int trial = baseSize; trial > 0;)
            {
                if (crisp)
                {
                    printedFontSize = trial;
                    UITextLayout.requestedSize = trial;
                }
                else
                {
                    appliedScale = (float)trial / baseSize;
                    UITextLayout.sizeScale = dynamic ? appliedScale : (float)fontSize / kitFont.GetDefaultSize() * appliedScale;
                }
                UITextLayout.Recompute(false);
                bool fits = UITextLayout.Wrap(text, out preparedText, true);
                if (overflow == UILabelOverflow.Shrink && !fits)
                {
                    if (--trial <= 1)
                        return;
                    --trial;
                    continue;
                }
                textExtent = UITextLayout.MeasureText(preparedText);
                if (overflow == UILabelOverflow.GrowBoth)
                {
                    width = Mathf.Max(GetMinWidth(), RoundUpToEven(textExtent.x));
                    height = Mathf.Max(GetMinHeight(), RoundUpToEven(textExtent.y));
                }
                else if (overflow == UILabelOverflow.GrowHeight)
                    height = Mathf.Max(GetMinHeight(), RoundUpToEven(textExtent.y));
                if (legacy)
                {
                    SetWidth(Mathf.RoundToInt(textExtent.x));
                    SetHeight(Mathf.RoundToInt(textExtent.y));
                    GetCachedTransform().localScale = Vector3.one;
                }
                break;
            }
        }

        static int RoundUpToEven(float value)
        {
            int n = Mathf.RoundToInt(value);
            return (n & 1) != 0 ? n + 1 : n;
        }

        // Writes the label's settings into the text engine (every print or measure does so first).
        public void UpdateLayoutSettings()
        {
            UITextLayout.requestedSize = printedFontSize;
            UITextLayout.dynamicStyle = fontStyle;
            UITextLayout.boxWidth = width;
            UITextLayout.boxHeight = height;
            UITextLayout.lineLimit = lineLimit;
            UITextLayout.letterSpacing = letterGap;
            UITextLayout.lineSpacing = lineGap;
            UITextLayout.markupOn = encoding;
            UITextLayout.symbolMode = (UISymbolMode)symbolMode;
            UITextLayout.premultiplyColors = premultipliedAlpha;
            UITextLayout.gradientOn = gradient && (kitFont == null || !kitFont.IsPackedFont());
            UITextLayout.gradientTopColor = shadeTop;
            UITextLayout.gradientBottomColor = shadeBottom;
            bool dynamic = GetActiveFontObject() != null;
            UITextLayout.sizeScale = dynamic || kitFont == null ? appliedScale
                                                               : (float)fontSize / kitFont.GetDefaultSize() * appliedScale;
            if (kitFont != null)
            {
                UIBitmapFont last = UIReplacementChain.Resolve(kitFont);
                if (last != null && last.IsDynamic())
                {
                    UITextLayout.dynamicSource = last.GetDynamicFont();
                    UITextLayout.bitmapSource = null;
                }
                else
                {
                    UITextLayout.bitmapSource = last;
                    UITextLayout.dynamicSource = null;
                }
            }
            else
            {
                UITextLayout.dynamicSource = GetActiveFontObject();
                UITextLayout.bitmapSource = null;
            }
            if (UsesPixelSizedText())
            {
                UIScreenScaler root = GetScreenRoot();
                if (root != null)
                    UITextLayout.pixelRatio = root.GetUnitsPerPixel();
                if (UITextLayout.pixelRatio != densityScale)
                {
                    PrepareTextEx(false, false);
                    UITextLayout.boxWidth = width;
                    UITextLayout.boxHeight = height;
                }
            }
            else
                UITextLayout.pixelRatio = 1f;
            UITextLayout.lineAlignment = alignment != UITextAlignment.Unspecified ? alignment : AlignmentFromPivot();
            UITextLayout.Recompute();
        }

        UITextAlignment AlignmentFromPivot()
        {
            int column = (int)pivot % 3;
            return column == 0 ? UITextAlignment.Left : column == 2 ? UITextAlignment.Right : UITextAlignment.Center;
        }

        // ---- dynamic-font rebuilds

        public void SetActiveDynamicFont(Font font)
        {
            if (ReferenceEquals(activeDynamicFont, font))
                return;
            Font old = activeDynamicFont;
            if ((object)old != null)
            {
                int count;
                if (fontUsage.TryGetValue(old, out count))
                {
                    count = Mathf.Max(count - 1, 0);
                    if (count > 0)
                        fontUsage[old] = count;
                    else
                    {
                        fontUsage.Remove(old);
                        old.textureRebuildCallback -= s_RebuildCallback;
                    }
                }
                else
                    old.textureRebuildCallback -= s_RebuildCallback;
            }
            activeDynamicFont = font;
            if ((object)font != null)
            {
                int count;
                if (!fontUsage.TryGetValue(font, out count))
                    font.textureRebuildCallback += s_RebuildCallback;
                fontUsage[font] = count + 1;
            }
        }

        // The engine rebuilt a dynamic font's glyph texture: every label on a dynamic font asks for
        // its characters again and refills with the new texture coordinates.
        public static void OnFontTextureRebuilt()
        {
            for (int i = 0; i < allLabels.count; ++i)
            {
                UILabelWidget label = allLabels.items[i];
                if (label == null)
                    continue;
                Font font = label.GetActiveFontObject();
                if (font == null)
                    continue;
                font.RequestCharactersInTexture(label.text, label.printedFontSize, label.fontStyle);
                label.NotifyChanged();
            }
        }

        // ---- lifecycle

        protected override void Initialize()
        {
            base.Initialize();
            if (!allLabels.Contains(this))
                allLabels.Add(this);
            SetActiveDynamicFont(GetActiveFontObject());
        }

        protected override void OnDisable()
        {
            SetActiveDynamicFont(null);
            allLabels.Remove(this);
            base.OnDisable();
        }

        protected override void FirstStart()
        {
            base.FirstStart();
            if (legacyLineWidthFloat > 0f)
            {
                legacyLineWidth = Mathf.RoundToInt(legacyLineWidthFloat);
                legacyLineWidthFloat = 0f;
            }
            if (!legacyMultiLine)
            {
                lineLimit = 1;
                legacyMultiLine = true;
            }
            Material material = GetMaterial();
            Shader shader = material != null ? material.shader : null;
            premultipliedAlpha = shader != null && shader.name.Contains(UISpriteAtlas.kPremultipliedMarker);
            ProcessIfFont();
        }

        public override void UpgradeFromScale() { UpgradeLegacySettings(); }

        public void UpgradeLegacySettings()
        {
            PrepareTextEx(true, true);
            if (legacyShrinkToFit)
            {
                SetOverflow(UILabelOverflow.Shrink);
                lineLimit = 0;
            }
            if (legacyLineWidth != 0)
            {
                SetWidth(legacyLineWidth);
                SetOverflow(lineLimit > 0 ? UILabelOverflow.GrowHeight : UILabelOverflow.Shrink);
            }
            else
                SetOverflow(UILabelOverflow.GrowBoth);
            if (legacyLineHeight != 0)
                SetHeight(legacyLineHeight);
            if (kitFont != null)
            {
                int size = kitFont.GetDefaultSize();
                if (height < size)
                    SetHeight(size);
            }
            legacyLineWidth = 0;
            legacyLineHeight = 0;
            legacyShrinkToFit = false;
            if (GetComponent<BoxCollider>() != null)
                UITools.FitWidgetCollider(gameObject, true);
        }

        // ---- anchoring and geometry queries

        protected override void ApplyAnchors()
        {
            if (overflow == UILabelOverflow.GrowBoth && HasAllAnchors())
                overflow = UILabelOverflow.Shrink;
            else if (overflow == UILabelOverflow.GrowHeight && bottomAnchor.target != null && topAnchor.target != null)
                overflow = UILabelOverflow.Shrink;
            base.ApplyAnchors();
        }

        public override bool HasHorizontalAnchor() { return base.HasHorizontalAnchor() || overflow == UILabelOverflow.GrowBoth; }

        public override bool HasVerticalAnchor()
        {
            return base.HasVerticalAnchor() || overflow == UILabelOverflow.GrowBoth || overflow == UILabelOverflow.GrowHeight;
        }

        public override Vector3[] GetEdgeCenters(Transform relativeTo)
        {
            if (needsProcessing)
                PrepareText();
            return base.GetEdgeCenters(relativeTo);
        }

        public override Vector3[] GetWorldCorners()
        {
            if (needsProcessing)
                PrepareText();
            return base.GetWorldCorners();
        }

        public override Vector3[] GetLocalCorners()
        {
            if (needsProcessing)
                PrepareText();
            return base.GetLocalCorners();
        }

        public override Vector4 GetDrawRect()
        {
            if (needsProcessing)
                PrepareText();
            return base.GetDrawRect();
        }

        public override Vector2 GetLocalSize()
        {
            if (needsProcessing)
                PrepareText();
            return base.GetLocalSize();
        }

        // Whole-unit position, unit scale, and a size that only grows to hold the text.
        public override void SnapToPixels()
        {
            if (!HasFont())
            {
                base.SnapToPixels();
                return;
            }
            Transform t = GetCachedTransform();
            Vector3 p = t.localPosition;
            t.localPosition = new Vector3(Mathf.Round(p.x), Mathf.Round(p.y), Mathf.Round(p.z));
            t.localScale = Vector3.one;
            if (overflow == UILabelOverflow.GrowBoth)
            {
                FitSizeToText();
                return;
            }
            int w = width, h = height;
            UILabelOverflow mode = overflow;
            if (mode != UILabelOverflow.GrowHeight)
                width = kFitProbeSize;
            height = kFitProbeSize;
            overflow = UILabelOverflow.Shrink;
            PrepareText();
            overflow = mode;
            width = Mathf.Max(w, Mathf.Max(2, Mathf.RoundToInt(textExtent.x)));
            height = Mathf.Max(h, Mathf.Max(2, Mathf.RoundToInt(textExtent.y)));
            NotifyChanged();
        }

        public void FitSizeToText()
        {
            if (!HasFont())
                return;
            width = kFitProbeSize;
            height = kFitProbeSize;
            PrepareText();
            width = RoundUpToEven(textExtent.x);
            height = RoundUpToEven(textExtent.y);
            NotifyChanged();
        }
    }
}
