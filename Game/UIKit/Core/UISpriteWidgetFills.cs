using VorelEngine;

namespace Tarnholm.UIKit
{
    // The partial (linear and radial) and per-section fills of the sprite widget.
    public partial class UISpriteWidget
    {
        const float kMinimumFraction = 0.001f;
        const float kHalfPi = 1.5707964f;

        static void SetQuad(Vector2[] points, float x0, float y0, float x1, float y1)
        {
            points[0] = new Vector2(x0, y0);
            points[1] = new Vector2(x0, y1);
            points[2] = new Vector2(x1, y1);
            points[3] = new Vector2(x1, y0);
        }

        static void AddCorners(Color32 c, UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            for (int i = 0; i < 4; ++i)
            {
                vertices.Add(new Vector3(cornerPoints[i].x, cornerPoints[i].y, 0f));
                uvs.Add(cornerUvs[i]);
                colors.Add(c);
            }
        }

        void FillPartial(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors, Color32 c)
        {
            float f = fillFraction;
            if (f < kMinimumFraction)
                return;
            Vector4 d = GetDrawRect();
            Vector4 u = GetUvRegion();
            float x0 = d.x, y0 = d.y, x1 = d.z, y1 = d.w;
            float ua = u.x, va = u.y, ub = u.z, vb = u.w;
            if (fillMode == UIFillMode.AlongX)
                CutLinearly(ref x0, ref x1, ref ua, ref ub, f, fillReversed);
            else if (fillMode == UIFillMode.AlongY)
                CutLinearly(ref y0, ref y1, ref va, ref vb, f, fillReversed);
            SetQuad(cornerPoints, x0, y0, x1, y1);
            SetQuad(cornerUvs, ua, va, ub, vb);
            if (f < 1f)
            {
                if (fillMode == UIFillMode.Sweep90)
                {
                    if (CutRadially(cornerPoints, cornerUvs, f, fillReversed, 0))
                        AddCorners(c, vertices, uvs, colors);
                    return;
                }
                if (fillMode == UIFillMode.Sweep180)
                {
                    for (int side = 0; side < 2; ++side)
                    {
                        float fx0 = side * 0.5f, fx1 = fx0 + 0.5f;
                        SetQuad(cornerPoints, Mathf.Lerp(x0, x1, fx0), y0, Mathf.Lerp(x0, x1, fx1), y1);
                        SetQuad(cornerUvs, Mathf.Lerp(ua, ub, fx0), va, Mathf.Lerp(ua, ub, fx1), vb);
                        float value = fillReversed ? f * 2f - (1 - side) : f * 2f - side;
                        if (CutRadially(cornerPoints, cornerUvs, Mathf.Clamp01(value), !fillReversed, UIMath.WrapIndex(side + 3, 4)))
                            AddCorners(c, vertices, uvs, colors);
                    }
                    return;
                }
                if (fillMode == UIFillMode.Sweep360)
                {
                    for (int quarter = 0; quarter < 4; ++quarter)
                    {
                        float fx0 = quarter < 2 ? 0f : 0.5f, fy0 = quarter == 0 || quarter == 3 ? 0f : 0.5f;
                        SetQuad(cornerPoints, Mathf.Lerp(x0, x1, fx0), Mathf.Lerp(y0, y1, fy0), Mathf.Lerp(x0, x1, fx0 + 0.5f),
                                Mathf.Lerp(y0, y1, fy0 + 0.5f));
                        SetQuad(cornerUvs, Mathf.Lerp(ua, ub, fx0), Mathf.Lerp(va, vb, fy0), Mathf.Lerp(ua, ub, fx0 + 0.5f),
                                Mathf.Lerp(va, vb, fy0 + 0.5f));
                        int corner = UIMath.WrapIndex(quarter + 2, 4);
                        float value = fillReversed ? f * 4f - corner : f * 4f - (3 - corner);
                        if (CutRadially(cornerPoints, cornerUvs, Mathf.Clamp01(value), fillReversed, corner))
                            AddCorners(c, vertices, uvs, colors);
                    }
                    return;
                }
            }
            AddCorners(c, vertices, uvs, colors);
        }

        // Keeps the fraction of the span (and of its texture range) at its start, or at its end
        // when reversed.
        static void CutLinearly(ref float p0, ref float p1, ref float t0, ref float t1, float f, bool reversed)
        {
            float dt = (t1 - t0) * f;
            if (reversed)
            {
                p0 = p1 - (p1 - p0) * f;
                t0 = t1 - dt;
            }
            else
            {
                p1 = p0 + (p1 - p0) * f;
                t1 = t0 + dt;
            }
        }

        // Cuts one quad around the corner; false when nothing of it is left to draw.
        public static bool CutRadially(Vector2[] points, Vector2[] uvs, float fraction, bool reversed, int corner)
        {
            if (fraction < kMinimumFraction)
                return false;
            if ((corner & 1) == 1)
                reversed = !reversed;
            if (!reversed && fraction > 0.999f)
                return true;
            float angle = Mathf.Clamp01(fraction);
            if (reversed)
                angle = 1f - angle;
            angle *= kHalfPi;
            float cos = Mathf.Cos(angle), sin = Mathf.Sin(angle);
            CutQuadrantPoints(points, cos, sin, reversed, corner);
            CutQuadrantPoints(uvs, cos, sin, reversed, corner);
            return true;
        }

        public static void CutQuadrantPoints(Vector2[] p, float cos, float sin, bool reversed, int corner)
        {
            int i0 = corner, i1 = UIMath.WrapIndex(corner + 1, 4), i2 = UIMath.WrapIndex(corner + 2, 4), i3 = UIMath.WrapIndex(corner + 3, 4);
            if ((corner & 1) == 1)
            {
                if (cos < sin)
                {
                    cos /= sin;
                    sin = 1f;
                    if (reversed)
                    {
                        p[i1].x = Mathf.Lerp(p[i0].x, p[i2].x, cos);
                        p[i2].x = p[i1].x;
                    }
                }
                else if (sin < cos)
                {
                    sin /= cos;
                    cos = 1f;
                    if (!reversed)
                    {
                        p[i2].y = Mathf.Lerp(p[i0].y, p[i2].y, sin);
                        p[i3].y = p[i2].y;
                    }
                }
                else
                {
                    cos = 1f;
                    sin = 1f;
                }
                if (!reversed)
                    p[i3].x = Mathf.Lerp(p[i0].x, p[i2].x, cos);
                else
                    p[i1].y = Mathf.Lerp(p[i0].y, p[i2].y, sin);
            }
            else
            {
                if (sin < cos)
                {
                    sin /= cos;
                    cos = 1f;
                    if (!reversed)
                    {
                        p[i1].y = Mathf.Lerp(p[i0].y, p[i2].y, sin);
                        p[i2].y = p[i1].y;
                    }
                }
                else if (cos < sin)
                {
                    cos /= sin;
                    sin = 1f;
                    if (reversed)
                    {
                        p[i2].x = Mathf.Lerp(p[i0].x, p[i2].x, cos);
                        p[i3].x = p[i2].x;
                    }
                }
                else
                {
                    cos = 1f;
                    sin = 1f;
                }
                if (reversed)
                    p[i3].y = Mathf.Lerp(p[i0].y, p[i2].y, sin);
                else
                    p[i1].x = Mathf.Lerp(p[i0].x, p[i2].x, cos);
            }
        }

        void FillPerSection(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors, Color32 c, UISpriteData sprite)
        {
            if (!sprite.HasInsets())
            {
                FillStretched(vertices, uvs, colors, c);
                return;
            }
            Material material = GetMaterial();
            Texture tex = UIShaderProperties.MainTextureOf(material);
            if (tex == null)
                return;
            float pixel = AtlasPixelSize();
            float tileWidth = innerUvRect.width * tex.width * pixel, tileHeight = innerUvRect.height * tex.height * pixel;
            // At least one unit, so tiling ends (NaN included).
            if (!(tileWidth >= 1f))
                tileWidth = 1f;
            if (!(tileHeight >= 1f))
                tileHeight = 1f;
            FillGridCorners();
            Vector2[] p = cornerPoints, t = cornerUvs;
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row)
                {
                    float xa = p[col].x, xb = p[col + 1].x, ya = p[row].y, yb = p[row + 1].y;
                    float ua = t[col].x, ub = t[col + 1].x, va = t[row].y, vb = t[row + 1].y;
                    UISectionMode mode;
                    bool alongX = true, alongY = true;
                    if (col == 1 && row == 1)
                        mode = centreSection;
                    else if (col == 1)
                    {
                        mode = row == 0 ? bottomSection : topSection;
                        alongY = false;
                    }
                    else if (row == 1)
                    {
                        mode = col == 0 ? leftSection : rightSection;
                        alongX = false;
                    }
                    else
                        mode = UISectionMode.Stretch;
                    if (mode == UISectionMode.Stretch)
                        AddQuad(xa, xb, ya, yb, ua, ub, va, vb, c, vertices, uvs, colors);
                    else if (mode == UISectionMode.Repeat)
                        AddTiles(xa, xb, ya, yb, ua, ub, va, vb, alongX ? tileWidth : 0f, alongY ? tileHeight : 0f, c, vertices, uvs,
                                 colors);
                }
        }

        // Tiles over the cell, row by row from the bottom; a tile size of 0 leaves that direction
        // as one stretched span. The last tile of a row or column is cut.
        static void AddTiles(float xa, float xb, float ya, float yb, float ua, float ub, float va, float vb, float tileWidth,
                             float tileHeight, Color32 c, UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            float stepY = tileHeight > 0f ? tileHeight : yb - ya;
            float stepX = tileWidth > 0f ? tileWidth : xb - xa;
            if (!(stepX > 0f) || !(stepY > 0f))
                return;
            for (float y = ya; y < yb; y += stepY)
            {
                float y2 = y + stepY, vEnd = vb;
                if (y2 > yb)
                {
                    vEnd = Mathf.Lerp(va, vb, (yb - y) / stepY);
                    y2 = yb;
                }
                for (float x = xa; x < xb; x += stepX)
                {
                    float x2 = x + stepX, uEnd = ub;
                    if (x2 > xb)
                    {
                        uEnd = Mathf.Lerp(ua, ub, (xb - x) / stepX);
                        x2 = xb;
                    }
                    AddQuad(x, x2, y, y2, ua, uEnd, va, vEnd, c, vertices, uvs, colors);
                }
            }
        }
    }
}
