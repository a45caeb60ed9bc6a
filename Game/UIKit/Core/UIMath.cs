using System;
using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The kit's stateless math: index and angle wrapping, hexadecimal and packed colours, pixel and
    // texture-coordinate rectangles, frame-rate-independent springs, pointer distances to quads and
    // the nine pivots. Main thread only (the pointer-distance scratch array is shared).
    public static partial class UIMath
    {
        // ---- scalars and indices ----

        // Not clamped: a factor outside 0..1 extrapolates.
        public static float Mix(float from, float to, float factor) { return from * (1f - factor) + to * factor; }

        public static int ClampToRange(int index, int count)
        {
            if (index < 0)
                return 0;
            if (index < count)
                return index;
            return count - 1;
        }

        // The index brought into 0..count-1 (by remainder, so any index returns at once); 0 when
        // count is 0 or less.
        public static int WrapIndex(int index, int count)
        {
            if (count <= 0)
                return 0;
            int wrapped = index % count;
            return wrapped < 0 ? wrapped + count : wrapped;
        }

        // Into -180..180 (both ends kept as they are reached: 540 gives 180, -540 gives -180). The
        // remainder is exact, so the result equals subtracting or adding 360 until in range, without
        // looping on huge angles.
        public static float NormalizeAngle(float degrees)
        {
            double angle = degrees;
            if (angle > 180.0 || angle < -180.0)
            {
                angle %= 360.0;
                if (angle > 180.0)
                    angle -= 360.0;
                else if (angle < -180.0)
                    angle += 360.0;
            }
            return (float)angle;
        }

        public static float Fraction(float value) { return value - Mathf.Floor(value); }

        // "0"-"9", "A"-"F" and "a"-"f"; any other character counts as 15.
        public static int HexDigitValue(char digit)
        {
            if (digit >= '0' && digit <= '9')
                return digit - '0';
            if (digit >= 'A' && digit <= 'F')
                return digit - 'A' + 10;
            if (digit >= 'a' && digit <= 'f')
                return digit - 'a' + 10;
            return 15;
        }

        // "0"-"9" and "A"-"F"; "F" above 15, "0" below 0.
        public static char HexDigitChar(int value)
        {
            if (value < 0)
                return '0';
            if (value < 10)
                return (char)('0' + value);
            if (value < 16)
                return (char)(value + 55);
            return 'F';
        }

        // Six upper-case, zero-padded digits of the low 24 bits (the colour markup compares them
        // with upper-cased text).
        public static string FormatHex24(int value) { return (value & 0xFFFFFF).ToString("X6"); }

        // Red, green, blue, alpha from the most significant byte down.
        public static int PackColor(Color color)
        {
            int r = Mathf.RoundToInt(color.r * 255f);
            int g = Mathf.RoundToInt(color.g * 255f);
            int b = Mathf.RoundToInt(color.b * 255f);
            int a = Mathf.RoundToInt(color.a * 255f);
            return (r << 24) | (g << 16) | (b << 8) | a;
        }

        const float kByteToUnit = 1f / 255f;

        public static Color UnpackColor(int packed)
        {
            return new Color(((packed >> 24) & 0xFF) * kByteToUnit, ((packed >> 16) & 0xFF) * kByteToUnit,
                             ((packed >> 8) & 0xFF) * kByteToUnit, (packed & 0xFF) * kByteToUnit);
        }

        public static Color UnpackColorBits(uint packed) { return UnpackColor(unchecked((int)packed)); }

        // `bits` characters "1" or "0", most significant requested bit first, with a space before
        // bits 23, 15 and 7 where they are within the count.
        public static string FormatBits(int value, int bits)
        {
            var text = new StringBuilder(Math.Max(0, Math.Min(bits, 64)) + 3);
            for (int bit = bits - 1; bit >= 0; --bit)
            {
                if (bit == 23 || bit == 15 || bit == 7)
                    text.Append(' ');
                bool set = bit < 32 && ((value >> bit) & 1) != 0;
                text.Append(set ? '1' : '0');
            }
            return text.ToString();
        }

        // ---- rectangles ----

        // Texture rows run bottom-up: a pixel rectangle measured from the top becomes texture
        // coordinates measured from the bottom. A size of 0 leaves the rectangle unchanged.
        public static Rect PixelsToUV(Rect pixels, int width, int height)
        {
            if (width == 0 || height == 0)
                return pixels;
            return Rect.MinMaxRect(pixels.xMin / width, 1f - pixels.yMax / height, pixels.xMax / width, 1f - pixels.yMin / height);
        }

        public static Rect UVToPixels(Rect uv, int width, int height, bool round)
        {
            float xMin = uv.xMin * width, xMax = uv.xMax * width;
            float yMin = (1f - uv.yMax) * height, yMax = (1f - uv.yMin) * height;
            if (round)
            {
                xMin = Mathf.RoundToInt(xMin);
                xMax = Mathf.RoundToInt(xMax);
                yMin = Mathf.RoundToInt(yMin);
                yMax = Mathf.RoundToInt(yMax);
            }
            return Rect.MinMaxRect(xMin, yMin, xMax, yMax);
        }

        public static Rect RoundRectEdges(Rect rect)
        {
            return Rect.MinMaxRect(Mathf.RoundToInt(rect.xMin), Mathf.RoundToInt(rect.yMin), Mathf.RoundToInt(rect.xMax),
                                   Mathf.RoundToInt(rect.yMax));
        }

        // Texture coordinates moved onto whole pixels of a texture of the size.
        public static Rect SnapUVToPixels(Rect uv, int width, int height)
        {
            return PixelsToUV(RoundRectEdges(UVToPixels(uv, width, height, true)), width, height);
        }

        // The offset that moves the rectangle minRect..maxRect inside the area minArea..maxArea,
        // each axis on its own. A rectangle larger than the area must cover it instead: the area is
        // widened on each side by the difference in size first, so scrolled content may rest with
        // either edge on the area's edge (or anywhere between) and only a gap is closed.
        public static Vector2 OffsetIntoArea(Vector2 minRect, Vector2 maxRect, Vector2 minArea, Vector2 maxArea)
        {
            return new Vector2(OffsetIntoRange(minRect.x, maxRect.x, minArea.x, maxArea.x),
                               OffsetIntoRange(minRect.y, maxRect.y, minArea.y, maxArea.y));
        }

        static float OffsetIntoRange(float minRect, float maxRect, float minArea, float maxArea)
        {
            float areaSize = maxArea - minArea, rectSize = maxRect - minRect;
            if (areaSize < rectSize)
            {
                float difference = rectSize - areaSize;
                minArea -= difference;
                maxArea += difference;
            }
            float offset = 0f;
            if (minRect < minArea)
                offset += minArea - minRect;
            if (maxRect > maxArea)
                offset -= maxRect - maxArea;
            return offset;
        }

        // ---- springs ----
        // Frame-rate independent: a frame of deltaTime seconds is simulated as whole milliseconds,
        // at most 1000 (a longer frame counts as one second; a negative or undefined one as none).

        static int SpringMilliseconds(float deltaTime)
        {
            if (!(deltaTime > 0f))
                return 0;
            return Mathf.RoundToInt(Math.Min(deltaTime, 1f) * 1000f);
        }

        // A frame of a damped spring: the factor that turns the velocity into this frame's move,
        // and the factor that damps the velocity. The damping of one millisecond is kept inside
        // (0, 1), so its power and logarithm stay finite for every strength; a strength of 0 or
        // less moves nothing and keeps the velocity.
        static float SpringDampenFactors(float strength, float deltaTime, out float total)
        {
            total = 1f;
            if (!(strength > 0f))
                return 0f;
            float damping = Math.Max(1e-6f, Math.Min(1f - strength * 0.001f, 1f - 1e-6f));
            total = Mathf.Pow(damping, SpringMilliseconds(deltaTime));
            return (total - 1f) / Mathf.Log(damping) * 0.06f;
        }

        // The distance to move this frame; the velocity is damped in place.
        public static Vector3 SpringDampen(ref Vector3 velocity, float strength, float deltaTime)
        {
            float total, move = SpringDampenFactors(strength, deltaTime, out total);
            Vector3 moved = velocity * move;
            velocity = velocity * total;
            return moved;
        }

        public static Vector2 SpringDampenVector2(ref Vector2 velocity, float strength, float deltaTime)
        {
            float total, move = SpringDampenFactors(strength, deltaTime, out total);
            Vector2 moved = velocity * move;
            velocity = velocity * total;
            return moved;
        }

        // The interpolation factor of this frame, 0..1.
        public static float SpringFactor(float strength, float deltaTime)
        {
            int steps = SpringMilliseconds(deltaTime);
            float step = Mathf.Clamp01(0.001f * strength);
            float factor = 0f;
            for (int i = 0; i < steps; ++i)
                factor += (1f - factor) * step;
            return factor;
        }

        public static float SpringLerpFloat(float from, float to, float strength, float deltaTime)
        {
            int steps = SpringMilliseconds(deltaTime);
            float step = Mathf.Clamp01(0.001f * strength);
            for (int i = 0; i < steps; ++i)
                from += (to - from) * step;
            return from;
        }

        public static Vector2 SpringLerpVector2(Vector2 from, Vector2 to, float strength, float deltaTime)
        {
            return Vector2.Lerp(from, to, SpringFactor(strength, deltaTime));
        }

        public static Vector3 SpringLerpVector3(Vector3 from, Vector3 to, float strength, float deltaTime)
        {
            return Vector3.Lerp(from, to, SpringFactor(strength, deltaTime));
        }

        public static Quaternion SpringLerpQuaternion(Quaternion from, Quaternion to, float strength, float deltaTime)
        {
            return Quaternion.Slerp(from, to, SpringFactor(strength, deltaTime));
        }

        // From `from` toward `to` the short way round, by at most maxAngle degrees.
        public static float StepAngleToward(float from, float to, float maxAngle)
        {
            float delta = NormalizeAngle(to - from);
            if (Mathf.Abs(delta) > maxAngle)
                delta = maxAngle * Mathf.Sign(delta);
            return from + delta;
        }

        // ---- pointer distances ----

        public static float PointSegmentDistance(Vector2 point, Vector2 a, Vector2 b)
        {
            Vector2 ab = b - a;
            float lengthSquared = ab.sqrMagnitude;
            if (lengthSquared == 0f)
                return (point - a).magnitude;
            float t = Vector2.Dot(point - a, ab) / lengthSquared;
            if (t < 0f)
                return (point - a).magnitude;
            if (t > 1f)
                return (point - b).magnitude;
            return (point - (a + ab * t)).magnitude;
        }

        // 0 inside the quad (even-odd rule), else the distance to its nearest edge. The quad's
        // four points are read from the start of the array.
        public static float PointQuadDistance(Vector2[] quad, Vector2 pointer)
        {
            bool inside = false;
            for (int i = 0, j = 4; i < 5; j = i++)
            {
                Vector2 c0 = quad[WrapIndex(i, 4)], c1 = quad[WrapIndex(j, 4)];
                if ((c0.y > pointer.y) != (c1.y > pointer.y) &&
                    pointer.x < (c1.x - c0.x) * (pointer.y - c0.y) / (c1.y - c0.y) + c0.x)
                    inside = !inside;
            }
            if (inside)
                return 0f;
            float closest = -1f;
            for (int i = 0; i < 4; ++i)
            {
                float distance = PointSegmentDistance(pointer, quad[i], quad[WrapIndex(i + 1, 4)]);
                if (distance < closest || closest < 0f)
                    closest = distance;
            }
            return closest;
        }

        static readonly Vector2[] s_ScreenCorners = new Vector2[4];

        // The same for four world corners seen through a camera.
        public static float PointQuadDistance(Vector3[] worldCorners, Vector2 pointer, Camera camera)
        {
            for (int i = 0; i < 4; ++i)
                s_ScreenCorners[i] = camera.WorldToScreenPoint(worldCorners[i]);
            return PointQuadDistance(s_ScreenCorners, pointer);
        }

        // ---- pivots ----

        // In the widget's unit square: x from the left (0) to the right (1), y from the bottom.
        public static Vector2 GetPivotOffset(UIPivot pivot)
        {
            Vector2 offset = Vector2.zero;
            if (pivot == UIPivot.Top || pivot == UIPivot.Center || pivot == UIPivot.Bottom)
                offset.x = 0.5f;
            else if (pivot == UIPivot.TopRight || pivot == UIPivot.Right || pivot == UIPivot.BottomRight)
                offset.x = 1f;
            if (pivot == UIPivot.TopLeft || pivot == UIPivot.Top || pivot == UIPivot.TopRight)
                offset.y = 1f;
            else if (pivot == UIPivot.Left || pivot == UIPivot.Center || pivot == UIPivot.Right)
                offset.y = 0.5f;
            return offset;
        }

        // Exact comparisons: only the edges 0 and 1 name side pivots; everything else is the middle.
        public static UIPivot PivotFromOffset(Vector2 offset)
        {
            if (offset.x == 0f)
                return offset.y == 0f ? UIPivot.BottomLeft : offset.y == 1f ? UIPivot.TopLeft : UIPivot.Left;
            if (offset.x == 1f)
                return offset.y == 0f ? UIPivot.BottomRight : offset.y == 1f ? UIPivot.TopRight : UIPivot.Right;
            return offset.y == 0f ? UIPivot.Bottom : offset.y == 1f ? UIPivot.Top : UIPivot.Center;
        }

        // ---- screen density ----

        const int kPlatformPhone = 8, kPlatformTablet = 11;

        // A pixel height scaled from 96 dots per inch to the screen's density, made even. A screen
        // that reports no density counts as 160 on the phone platforms and 96 elsewhere.
        public static int ScaleForDensity(float height)
        {
            float dpi = Screen.dpi;
            if (dpi == 0f)
            {
                int platform = Application.platform;
                dpi = platform == kPlatformPhone || platform == kPlatformTablet ? 160f : 96f;
            }
            int scaled = Mathf.RoundToInt(height * (96f / dpi));
            return (scaled & 1) == 1 ? scaled + 1 : scaled;
        }
    }
}
