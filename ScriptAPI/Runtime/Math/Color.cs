using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Four float channels, normally 0..1 and never clamped except by the conversion to Color32.
    // Equality and hashing go through the Vector4 form; the named colours build a new value on
    // every call (no static state).
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        // The same text as the Vector3 indexer's message.
        private const string kIndexMessage = "Invalid Vector3 index!";
        private const string kPattern = "RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})";

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = 1f;
        }

        public static Color red { get { return new Color(1f, 0f, 0f, 1f); } }
        public static Color green { get { return new Color(0f, 1f, 0f, 1f); } }
        public static Color blue { get { return new Color(0f, 0f, 1f, 1f); } }
        public static Color white { get { return new Color(1f, 1f, 1f, 1f); } }
        public static Color black { get { return new Color(0f, 0f, 0f, 1f); } }
        public static Color yellow { get { return new Color(1f, 0.921568632f, 0.0156862754f, 1f); } }
        public static Color cyan { get { return new Color(0f, 1f, 1f, 1f); } }
        public static Color magenta { get { return new Color(1f, 0f, 1f, 1f); } }
        public static Color gray { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
        public static Color grey { get { return new Color(0.5f, 0.5f, 0.5f, 1f); } }
        public static Color clear { get { return new Color(0f, 0f, 0f, 0f); } }

        public float this[int index]
        {
            get
            {
                switch ((uint)index)
                {
                    case 0: return r;
                    case 1: return g;
                    case 2: return b;
                    case 3: return a;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
            set
            {
                switch ((uint)index)
                {
                    case 0: r = value; break;
                    case 1: g = value; break;
                    case 2: b = value; break;
                    case 3: a = value; break;
                    default: throw new IndexOutOfRangeException(kIndexMessage);
                }
            }
        }

        public static Color Lerp(Color a, Color b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
        }

        public Color ScaleRGB(float multiplier) { return new Color(r * multiplier, g * multiplier, b * multiplier, a); }
        public Color ScaleAlpha(float multiplier) { return new Color(r, g, b, a * multiplier); }
        public Color ScaleRGB(Color other) { return new Color(r * other.r, g * other.g, b * other.b, a); }

        // 0.299 r + 0.587 g + 0.114 b summed left to right; alpha ignored.
        public float grayscale { get { return 0.299f * r + 0.587f * g + 0.114f * b; } }

        public Color linear
        {
            get
            {
                return new Color(Mathf.GammaToLinearSpace(r), Mathf.GammaToLinearSpace(g), Mathf.GammaToLinearSpace(b), a);
            }
        }

        public Color gamma
        {
            get
            {
                return new Color(Mathf.LinearToGammaSpace(r), Mathf.LinearToGammaSpace(g), Mathf.LinearToGammaSpace(b), a);
            }
        }

        // Inlined: Mono inlines a body above 20 bytes of IL only when asked, and the call (the
        // arguments and the result copied through registers and the stack) costs more than the
        // arithmetic. Each operator updates its by-value copy of an operand in place: a new
        // value through the constructor costs the JIT a zeroed temporary and another copy.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator +(Color a, Color b) { a.r += b.r; a.g += b.g; a.b += b.b; a.a += b.a; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator -(Color a, Color b) { a.r -= b.r; a.g -= b.g; a.b -= b.b; a.a -= b.a; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator *(Color a, Color b) { a.r *= b.r; a.g *= b.g; a.b *= b.b; a.a *= b.a; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator *(Color a, float d) { a.r *= d; a.g *= d; a.b *= d; a.a *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator *(float d, Color a) { a.r *= d; a.g *= d; a.b *= d; a.a *= d; return a; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Color operator /(Color a, float d) { a.r /= d; a.g /= d; a.b /= d; a.a /= d; return a; }
        public static bool operator ==(Color lhs, Color rhs) { return (Vector4)lhs == (Vector4)rhs; }
        public static bool operator !=(Color lhs, Color rhs) { return (Vector4)lhs != (Vector4)rhs; }
        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
        public static implicit operator Color(Vector4 v) { return new Color(v.x, v.y, v.z, v.w); }

        public override int GetHashCode() { return ((Vector4)this).GetHashCode(); }

        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }

        public override string ToString() { return EngineStringFormat.Format(kPattern, new object[] { r, g, b, a }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(Color32.kSharedPattern,
                new object[] { r.ToString(format), g.ToString(format), b.ToString(format), a.ToString(format) });
        }
    }
}
