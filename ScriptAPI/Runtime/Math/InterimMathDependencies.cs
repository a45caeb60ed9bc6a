using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Interim: the Mathf members and the text formatter that the matrix, colour, rectangle, box,
    // ray and plane types call, until the full Mathf and EngineStringFormat land beside them. The
    // formulas are the same ones; this file goes when they arrive.
    public sealed class Mathf
    {
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Min(float a, float b) { return a < b ? a : b; }
        public static float Max(float a, float b) { return a > b ? a : b; }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (value > 1f)
                return 1f;
            return value;
        }

        public static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0f;
                if (value > to)
                    return 1f;
                return (value - from) / (to - from);
            }
            if (from > to)
            {
                if (value < to)
                    return 1f;
                if (value > from)
                    return 0f;
                return 1f - (value - to) / (from - to);
            }
            return 0f;
        }

        public static bool Approximately(float a, float b)
        {
            return Math.Abs(b - a) < Max(1E-06f * Max(Math.Abs(a), Math.Abs(b)), 9.403955E-38f);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GammaToLinearSpace(float value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LinearToGammaSpace(float value);
    }

    public sealed class EngineStringFormat
    {
        public static string Format(string format, params object[] args) { return String.Format(format, args); }
    }
}
