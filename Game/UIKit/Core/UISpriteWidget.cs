using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UISpriteKind
    {
        Stretched = 0,
        NineSlice = 1,
        Repeated = 2,
        Partial = 3,
        PerSection = 4,
    }

    public enum UIFillMode
    {
        AlongX = 0,
        AlongY = 1,
        Sweep90 = 2,
        Sweep180 = 3,
        Sweep360 = 4,
    }

    public enum UIMirrorMode
    {
        None = 0,
        MirrorX = 1,
        MirrorY = 2,
        MirrorXY = 3,
    }

    public enum UISectionMode
    {
        Hidden = 0,
        Stretch = 1,
        Repeat = 2,
    }

    // A widget drawing one sprite of an atlas as a stretched quad, a nine-slice grid, repeated
    // tiles, a partial (linear or radial) fill or a grid with a mode per section. The partial and
    // per-section fills are in UISpriteWidgetFills.cs.
    public partial class UISpriteWidget : UIWidget
    {
        public UISpriteAtlas sourceAtlas;
        public string selectedName;
        [System.NonSerialized] public UISpriteData resolvedSprite;
        public UISpriteKind drawKind = UISpriteKind.Stretched;
        public UIFillMode fillMode = UIFillMode.Sweep360;
        public float fillFraction = 1f;
        public bool fillReversed;
        public UIMirrorMode mirrorMode = UIMirrorMode.None;
        public bool legacyCentreFlag = true;
        [System.NonSerialized] public Rect innerUvRect;
        [System.NonSerialized] public Rect outerUvRect;
        [System.NonSerialized] public bool lookupDone;
        public UISectionMode centreSection = UISectionMode.Stretch;
        public UISectionMode leftSection = UISectionMode.Stretch;
        public UISectionMode rightSection = UISectionMode.Stretch;
        public UISectionMode bottomSection = UISectionMode.Stretch;
        public UISectionMode topSection = UISectionMode.Stretch;

        // Scratch of every fill: the grid's column/row edges and their texture coordinates, or
        // the corners of the quad being cut.
        public static readonly Vector2[] cornerPoints = new Vector2[4];
        public static readonly Vector2[] cornerUvs = new Vector2[4];

        // ---- properties

        public UISpriteAtlas GetAtlas() { return sourceAtlas; }

        public void SetAtlas(UISpriteAtlas value)
        {
            if (sourceAtlas == value)
                return;
            DetachFromPanel();
            sourceAtlas = value;
            lookupDone = false;
            resolvedSprite = null;
            if (string.IsNullOrEmpty(selectedName) && value != null)
            {
                var list = value.GetSpriteList();
                if (list.Count > 0 && list[0] != null)
                    AssignSprite(list[0]);
            }
            if (!string.IsNullOrEmpty(selectedName))
            {
                string previous = selectedName;
                selectedName = "";
                SetSpriteName(previous);
                NotifyChanged();
            }
        }

        public string GetSpriteName() { return selectedName; }

        public void SetSpriteName(string value)
        {
            if (string.IsNullOrEmpty(value))
            {
                if (string.IsNullOrEmpty(selectedName))
                    return;
                selectedName = "";
            }
            else
            {
                if (value == selectedName)
                    return;
                selectedName = value;
            }
            resolvedSprite = null;
            changed = true;
            lookupDone = false;
        }

        public virtual UISpriteKind GetDrawKind() { return drawKind; }

        public virtual void SetDrawKind(UISpriteKind value)
        {
            if (drawKind != value)
            {
                drawKind = value;
                NotifyChanged();
            }
        }

        public UIMirrorMode GetMirrorMode() { return mirrorMode; }

        public void SetMirrorMode(UIMirrorMode value)
        {
            if (mirrorMode != value)
            {
                mirrorMode = value;
                NotifyChanged();
            }
        }

        public bool GetDrawCentre() { return centreSection != UISectionMode.Hidden; }

        public void SetDrawCentre(bool value)
        {
            if (value != GetDrawCentre())
            {
                centreSection = value ? UISectionMode.Stretch : UISectionMode.Hidden;
                NotifyChanged();
            }
        }

        public UIFillMode GetFillMode() { return fillMode; }

        public void SetFillMode(UIFillMode value)
        {
            if (fillMode != value)
            {
                fillMode = value;
                changed = true;
            }
        }

        public float GetFillFraction() { return fillFraction; }

        // A value that is not a number is refused: it would turn every cut vertex into NaN.
        public void SetFillFraction(float value)
        {
            if (float.IsNaN(value))
                return;
            value = Mathf.Clamp01(value);
            if (fillFraction != value)
            {
                fillFraction = value;
                changed = true;
            }
        }

        public bool GetFillReversed() { return fillReversed; }

        public void SetFillReversed(bool value)
        {
            if (fillReversed != value)
            {
                fillReversed = value;
                changed = true;
            }
        }

        public bool HasSprite() { return ResolveSprite() != null; }

        // ---- the sprite record

        // The cached record of the selected name; an empty name takes the atlas's first sprite.
        public UISpriteData ResolveSprite()
        {
            if (!lookupDone)
                resolvedSprite = null;
            if (resolvedSprite != null)
                return resolvedSprite;
            if (sourceAtlas == null)
                return null;
            if (!string.IsNullOrEmpty(selectedName))
            {
                UISpriteData found = sourceAtlas.GetSprite(selectedName);
                if (found == null)
                    return null;
                AssignSprite(found);
                return found;
            }
            var list = sourceAtlas.GetSpriteList();
            if (list.Count == 0 || list[0] == null)
                return null;
            AssignSprite(list[0]);
            selectedName = list[0].name;
            return list[0];
        }

        public void AssignSprite(UISpriteData record)
        {
            changed = true;
            lookupDone = true;
            if (record != null)
            {
                resolvedSprite = record;
                selectedName = record.name;
            }
            else
            {
                selectedName = resolvedSprite != null ? resolvedSprite.name : "";
                resolvedSprite = null;
            }
        }

        float AtlasPixelSize() { return sourceAtlas != null ? sourceAtlas.GetPixelSize() : 1f; }

        static bool IsGridKind(UISpriteKind kind) { return kind == UISpriteKind.NineSlice || kind == UISpriteKind.PerSection; }

        bool MirrorsX() { return mirrorMode == UIMirrorMode.MirrorX || mirrorMode == UIMirrorMode.MirrorXY; }

        bool MirrorsY() { return mirrorMode == UIMirrorMode.MirrorY || mirrorMode == UIMirrorMode.MirrorXY; }

        // The whole sprite's texture coordinates (x0, y0, x1, y1), swapped by the mirroring.
        public virtual Vector4 GetUvRegion() { return Mirrored(outerUvRect); }

        // The rectangle as (x0, y0, x1, y1), each axis swapped when the widget mirrors it.
        Vector4 Mirrored(Rect r)
        {
            bool mx = MirrorsX(), my = MirrorsY();
            return new Vector4(mx ? r.xMax : r.xMin, my ? r.yMax : r.yMin, mx ? r.xMin : r.xMax, my ? r.yMin : r.yMax);
        }

        // ---- overrides of the widget base

        public override Material GetMaterial() { return sourceAtlas != null ? sourceAtlas.GetMaterial() : null; }

        protected override void FrameUpdate()
        {
            base.FrameUpdate();
            if (changed || !lookupDone)
            {
                lookupDone = true;
                resolvedSprite = null;
                changed = true;
            }
        }

        protected override void Initialize()
        {
            if (!legacyCentreFlag)
            {
                legacyCentreFlag = true;
                centreSection = UISectionMode.Hidden;
            }
            base.Initialize();
        }

        // The local rectangle less the sprite's trim (scaled to the widget for the single-quad
        // kinds), then the visible region keeping at least the border.
        public override Vector4 GetDrawRect()
        {
            Vector2 offset = GetPivotOffset();
            float x0 = -offset.x * width, y0 = -offset.y * height;
            float x1 = x0 + width, y1 = y0 + height;
            UISpriteData sprite = ResolveSprite();
            UISpriteKind kind = GetDrawKind();
            if (sprite != null && kind != UISpriteKind.Repeated)
            {
                int left = sprite.trimLeft, bottom = sprite.trimBottom, right = sprite.trimRight, top = sprite.trimTop;
                int fullWidth = left + sprite.pixelWidth + right, fullHeight = bottom + sprite.pixelHeight + top;
                float sx = 1f, sy = 1f;
                if (fullWidth > 0 && fullHeight > 0 && (kind == UISpriteKind.Stretched || kind == UISpriteKind.Partial))
                {
                    if ((fullWidth & 1) != 0)
                        ++right;
                    if ((fullHeight & 1) != 0)
                        ++top;
                    sx = (1f / fullWidth) * width;
                    sy = (1f / fullHeight) * height;
                }
                if (MirrorsX())
                {
                    x0 += right * sx;
                    x1 -= left * sx;
                }
                else
                {
                    x0 += left * sx;
                    x1 -= right * sx;
                }
                if (MirrorsY())
                {
                    y0 += top * sy;
                    y1 -= bottom * sy;
                }
                else
                {
                    y0 += bottom * sy;
                    y1 -= top * sy;
                }
            }
            Vector4 b = sourceAtlas != null ? GetBorder() * AtlasPixelSize() : Vector4.zero;
            float minX = b.x + b.z, minY = b.y + b.w;
            Vector4 r = visibleRegion;
            return new Vector4(Mathf.Lerp(x0, x1 - minX, r.x), Mathf.Lerp(y0, y1 - minY, r.y), Mathf.Lerp(x0 + minX, x1, r.z),
                               Mathf.Lerp(y0 + minY, y1, r.w));
        }

        // The sprite's insets (left, bottom, right, top) for the grid kinds.
        public override Vector4 GetBorder()
        {
            if (!IsGridKind(GetDrawKind()))
                return base.GetBorder();
            UISpriteData sprite = ResolveSprite();
            if (sprite == null)
                return Vector4.zero;
            return new Vector4(sprite.insetLeft, sprite.insetBottom, sprite.insetRight, sprite.insetTop);
        }

        public override int GetMinWidth()
        {
            if (!IsGridKind(GetDrawKind()))
                return 2;
            Vector4 b = GetBorder() * AtlasPixelSize();
            int n = Mathf.RoundToInt(b.x + b.z);
            UISpriteData sprite = ResolveSprite();
            if (sprite != null)
                n += sprite.trimLeft + sprite.trimRight;
            return Mathf.Max(2, (n & 1) != 0 ? n + 1 : n);
        }

        public override int GetMinHeight()
        {
            if (!IsGridKind(GetDrawKind()))
                return 2;
            Vector4 b = GetBorder() * AtlasPixelSize();
            int n = Mathf.RoundToInt(b.y + b.w);
            UISpriteData sprite = ResolveSprite();
            if (sprite != null)
                n += sprite.trimTop + sprite.trimBottom;
            return Mathf.Max(2, (n & 1) != 0 ? n + 1 : n);
        }

        // Whole-unit placement, then the sprite's own pixel size (even) for the single-quad
        // kinds and for grid sprites without insets.
        public override void SnapToPixels()
        {
            if (!HasSprite())
                return;
            base.SnapToPixels();
            UISpriteData sprite = ResolveSprite();
            if (sprite == null)
                return;
            UISpriteKind kind = GetDrawKind();
            if (kind != UISpriteKind.Stretched && kind != UISpriteKind.Partial && sprite.HasInsets())
                return;
            if (GetMainTexture() == null)
                return;
            float p = AtlasPixelSize();
            int w = Mathf.RoundToInt(p * (sprite.pixelWidth + sprite.trimLeft + sprite.trimRight));
            int h = Mathf.RoundToInt(p * (sprite.pixelHeight + sprite.trimBottom + sprite.trimTop));
            if ((w & 1) != 0)
                ++w;
            if ((h & 1) != 0)
                ++h;
            SetWidth(w);
            SetHeight(h);
        }

        // ---- geometry

        Color32 VertexColor()
        {
            Color c = color;
            c.a = finalAlpha;
            if (sourceAtlas != null && sourceAtlas.IsPremultipliedAlpha())
                c = UITools.PremultiplyAlpha(c);
            return c;
        }

        public override void FillGeometry(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            Texture tex = GetMainTexture();
            if (tex == null)
                return;
            if (resolvedSprite == null && sourceAtlas != null)
                resolvedSprite = sourceAtlas.GetSprite(selectedName);
            UISpriteData sprite = resolvedSprite;
            if (sprite == null)
                return;
            int w = tex.width, h = tex.height;
            outerUvRect = UIMath.PixelsToUV(new Rect(sprite.pixelX, sprite.pixelY, sprite.pixelWidth, sprite.pixelHeight), w, h);
            innerUvRect = UIMath.PixelsToUV(new Rect(sprite.pixelX + sprite.insetLeft, sprite.pixelY + sprite.insetTop,
                                                     sprite.pixelWidth - sprite.insetLeft - sprite.insetRight,
                                                     sprite.pixelHeight - sprite.insetBottom - sprite.insetTop), w, h);
            Color32 c = VertexColor();
            switch (GetDrawKind())
            {
            case UISpriteKind.Stretched:
                FillStretched(vertices, uvs, colors, c);
                break;
            case UISpriteKind.NineSlice:
                FillNineSlice(vertices, uvs, colors, c, sprite);
                break;
            case UISpriteKind.Repeated:
                FillRepeated(vertices, uvs, colors, c);
                break;
            case UISpriteKind.Partial:
                FillPartial(vertices, uvs, colors, c);
                break;
            case UISpriteKind.PerSection:
                FillPerSection(vertices, uvs, colors, c, sprite);
                break;
            }
        }

        // One quad from (xa, ya) to (xb, yb): bottom-left, top-left, top-right, bottom-right.
        public static void AddQuad(float xa, float xb, float ya, float yb, float ua, float ub, float va, float vb, Color32 c,
                                   UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            vertices.Add(new Vector3(xa, ya, 0f));
            vertices.Add(new Vector3(xa, yb, 0f));
            vertices.Add(new Vector3(xb, yb, 0f));
            vertices.Add(new Vector3(xb, ya, 0f));
            uvs.Add(new Vector2(ua, va));
            uvs.Add(new Vector2(ua, vb));
            uvs.Add(new Vector2(ub, vb));
            uvs.Add(new Vector2(ub, va));
            colors.Add(c);
            colors.Add(c);
            colors.Add(c);
            colors.Add(c);
        }

        void FillStretched(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors, Color32 c)
        {
            Vector4 d = GetDrawRect();
            Vector4 u = GetUvRegion();
            AddQuad(d.x, d.z, d.y, d.w, u.x, u.z, u.y, u.w, c, vertices, uvs, colors);
        }

        // The grid's column and row edges into cornerPoints and their texture coordinates into
        // cornerUvs, both mirrored as the widget is.
        void FillGridCorners()
        {
            Vector4 d = GetDrawRect();
            Vector4 b = GetBorder() * AtlasPixelSize();
            bool mx = MirrorsX(), my = MirrorsY();
            cornerPoints[0] = new Vector2(d.x, d.y);
            cornerPoints[3] = new Vector2(d.z, d.w);
            cornerPoints[1] = new Vector2(d.x + (mx ? b.z : b.x), d.y + (my ? b.w : b.y));
            cornerPoints[2] = new Vector2(d.z - (mx ? b.x : b.z), d.w - (my ? b.y : b.w));
            Rect o = outerUvRect, i = innerUvRect;
            float u0 = o.xMin, u1 = i.xMin, u2 = i.xMax, u3 = o.xMax;
            float v0 = o.yMin, v1 = i.yMin, v2 = i.yMax, v3 = o.yMax;
            if (mx)
            {
                cornerUvs[0].x = u3;
                cornerUvs[1].x = u2;
                cornerUvs[2].x = u1;
                cornerUvs[3].x = u0;
            }
            else
            {
                cornerUvs[0].x = u0;
                cornerUvs[1].x = u1;
                cornerUvs[2].x = u2;
                cornerUvs[3].x = u3;
            }
            if (my)
            {
                cornerUvs[0].y = v3;
                cornerUvs[1].y = v2;
                cornerUvs[2].y = v1;
                cornerUvs[3].y = v0;
            }
            else
            {
                cornerUvs[0].y = v0;
                cornerUvs[1].y = v1;
                cornerUvs[2].y = v2;
                cornerUvs[3].y = v3;
            }
        }

        void FillNineSlice(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors, Color32 c, UISpriteData sprite)
        {
            if (!sprite.HasInsets())
            {
                FillStretched(vertices, uvs, colors, c);
                return;
            }
            FillGridCorners();
            Vector2[] p = cornerPoints, t = cornerUvs;
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row)
                {
                    if (col == 1 && row == 1 && centreSection == UISectionMode.Hidden)
                        continue;
                    AddQuad(p[col].x, p[col + 1].x, p[row].y, p[row + 1].y, t[col].x, t[col + 1].x, t[row].y, t[row + 1].y, c,
                            vertices, uvs, colors);
                }
        }

        void FillRepeated(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors, Color32 c)
        {
            Material material = GetMaterial();
            Texture tex = UIShaderProperties.MainTextureOf(material);
            if (tex == null)
                return;
            Vector4 d = GetDrawRect();
            Rect inner = innerUvRect;
            Vector4 range = Mirrored(inner);
            float ua = range.x, va = range.y, ub = range.z, vb = range.w;
            float pixel = AtlasPixelSize();
            float tileWidth = inner.width * tex.width * pixel, tileHeight = inner.height * tex.height * pixel;
            // Also refuses NaN tiles (a sprite record that is not a rectangle of the texture).
            if (!(tileWidth >= 2f) || !(tileHeight >= 2f))
                return;
            for (float y = d.y; y < d.w; y += tileHeight)
            {
                float y2 = y + tileHeight, vEnd = vb;
                if (y2 > d.w)
                {
                    vEnd = Mathf.Lerp(va, vb, (d.w - y) / tileHeight);
                    y2 = d.w;
                }
                for (float x = d.x; x < d.z; x += tileWidth)
                {
                    float x2 = x + tileWidth, uEnd = ub;
                    if (x2 > d.z)
                    {
                        uEnd = Mathf.Lerp(ua, ub, (d.z - x) / tileWidth);
                        x2 = d.z;
                    }
                    AddQuad(x, x2, y, y2, ua, uEnd, va, vEnd, c, vertices, uvs, colors);
                }
            }
        }
    }
}
