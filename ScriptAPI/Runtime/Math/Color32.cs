using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Four byte channels in the layout of the native ColorRGBA32. No operators, indexer or
    // equality of its own: the runtime's value-type equality and hash apply.
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        // One pattern for both Color32 text forms and Color.ToString(format).
        internal const string kSharedPattern = "RGBA({0}, {1}, {2}, {3})";

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // t is clamped; each byte is a + d t with d the signed difference, truncated (never rounded
        // up). A NaN t gives 0 in every channel.
        public static Color32 Lerp(Color32 a, Color32 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color32(LerpChannel(a.r, b.r, t), LerpChannel(a.g, b.g, t), LerpChannel(a.b, b.b, t), LerpChannel(a.a, b.a, t));
        }

        private static byte LerpChannel(byte from, byte to, float t)
        {
            float d = to - from;
            // The value lies in 0..255 (or is NaN, which converts to a pattern whose low byte is
            // 0), so the signed conversion truncates exactly like an unsigned one, without the
            // runtime's slower unsigned-conversion helper.
            return (byte)(int)(from + d * t);
        }

        // Clamp01 per channel, then channel * 255 in double precision truncated towards zero; only
        // exactly 1 gives 255, and a NaN channel gives 0.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static implicit operator Color32(Color c)
        {
            Color32 result;
            result.r = ToByte(c.r);
            result.g = ToByte(c.g);
            result.b = ToByte(c.b);
            result.a = ToByte(c.a);
            return result;
        }

        // The clamp written out: below 0 (and NaN, which Clamp01 passes and the conversion turns
        // into 0) gives 0, 1 and above 255, otherwise the truncated product. The value is then
        // within 0..255, so the signed conversion truncates like the unsigned one, without the
        // runtime's slower unsigned-conversion helper.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static byte ToByte(float channel)
        {
            if (!(channel > 0f))
                return 0;
            if (channel >= 1f)
                return 255;
            return (byte)(int)(channel * 255.0);
        }

        public static implicit operator Color(Color32 c) { return new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f); }

        public override string ToString() { return EngineStringFormat.Format(kSharedPattern, new object[] { r, g, b, a }); }

        public string ToString(string format)
        {
            return EngineStringFormat.Format(kSharedPattern,
                new object[] { r.ToString(format), g.ToString(format), b.ToString(format), a.ToString(format) });
        }
    }
}
