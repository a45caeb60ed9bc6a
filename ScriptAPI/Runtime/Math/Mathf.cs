using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The scalar math of the script API. Every named intermediate is a float local, so the runtime
    // (which evaluates float expressions in double precision) rounds exactly at those stores.
    public struct Mathf
    {
        public const float PI = 3.14159274f;
        public const float Infinity = float.PositiveInfinity;
        public const float NegativeInfinity = float.NegativeInfinity;
        public const float Deg2Rad = 0.0174532924f;
        public const float Rad2Deg = 57.29578f;
        // The smallest positive float (a denormal).
        public const float Epsilon = 1.401298E-45f;

        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Tan(float f) { return (float)Math.Tan(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Acos(float f) { return (float)Math.Acos(f); }
        public static float Atan(float f) { return (float)Math.Atan(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Abs(float f) { return Math.Abs(f); }
        public static int Abs(int value) { return Math.Abs(value); }

        public static float Min(float a, float b) { return a < b ? a : b; }

        public static float Min(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < result)
                    result = values[i];
            return result;
        }

        public static int Min(int a, int b) { return a < b ? a : b; }

        public static int Min(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] < result)
                    result = values[i];
            return result;
        }

        public static float Max(float a, float b) { return a > b ? a : b; }

        public static float Max(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > result)
                    result = values[i];
            return result;
        }

        public static int Max(int a, int b) { return a > b ? a : b; }

        public static int Max(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int result = values[0];
            for (int i = 1; i < count; i++)
                if (values[i] > result)
                    result = values[i];
            return result;
        }

        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Exp(float power) { return (float)Math.Exp(power); }
        // The natural logarithm of f over that of p (no special cases for the base).
        public static float Log(float f, float p) { return (float)(Math.Log(f) / Math.Log(p)); }
        public static float Log(float f) { return (float)Math.Log(f); }
        public static float Log10(float f) { return (float)Math.Log10(f); }

        public static float Ceil(float f) { return (float)CeilDouble(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        public static float Round(float f) { return (float)RoundDouble(f); }
        public static int CeilToInt(float f) { return ToInt(CeilDouble(f)); }
        public static int FloorToInt(float f) { return ToInt(Math.Floor(f)); }
        public static int RoundToInt(float f) { return ToInt(RoundDouble(f)); }

        // The floor, plus 1 unless it already equals the value.
        private static double CeilDouble(double value)
        {
            double floor = Math.Floor(value);
            return floor == value ? floor : floor + 1.0;
        }

        // Floor and fraction; a fraction above one half, or of exactly one half over an odd floor,
        // moves up, so ties go to the even neighbour.
        private static double RoundDouble(double value)
        {
            double floor = Math.Floor(value);
            double fraction = value - floor;
            if (fraction > 0.5 || (fraction == 0.5 && Math.Abs(Math.IEEERemainder(floor, 2.0)) == 1.0))
                floor += 1.0;
            return floor;
        }

        // An integral double to int: beyond the range gives the nearest bound, NaN gives 0.
        private static int ToInt(double value)
        {
            if (double.IsNaN(value))
                return 0;
            if (value >= 2147483647.0)
                return int.MaxValue;
            if (value <= -2147483648.0)
                return int.MinValue;
            return (int)value;
        }

        public static float Sign(float f) { return f >= 0f ? 1f : -1f; }

        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                value = min;
            else if (value > max)
                value = max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                value = min;
            else if (value > max)
                value = max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (value > 1f)
                return 1f;
            return value;
        }

        public static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

        public static float LerpAngle(float a, float b, float t)
        {
            float d = Repeat(b - a, 360f);
            if (d > 180f)
                d -= 360f;
            return a + d * Clamp01(t);
        }

        public static float MoveTowards(float current, float target, float maxDelta)
        {
            if (Abs(target - current) <= maxDelta)
                return target;
            return current + Sign(target - current) * maxDelta;
        }

        public static float MoveTowardsAngle(float current, float target, float maxDelta)
        {
            target = current + DeltaAngle(current, target);
            return MoveTowards(current, target, maxDelta);
        }

        public static float SmoothStep(float from, float to, float t)
        {
            t = Clamp01(t);
            t = -2f * t * t * t + 3f * t * t;
            return to * t + from * (1f - t);
        }

        public static float Gamma(float value, float absmax, float gamma)
        {
            bool negative = value < 0f;
            float a = Abs(value);
            if (a > absmax)
                return negative ? -a : a;
            float r = Pow(a / absmax, gamma) * absmax;
            return negative ? -r : r;
        }

        public static bool Approximately(float a, float b)
        {
            return Abs(b - a) < Max(1E-06f * Max(Abs(a), Abs(b)), 9.403955E-38f);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed)
        {
            float deltaTime = Time.deltaTime;
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            float deltaTime = Time.deltaTime;
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, Infinity, deltaTime);
        }

        // One step of a critically damped spring. When the step passes the target it stops there
        // and the velocity becomes 0; with a deltaTime of 0 that velocity is written as 0 rather
        // than 0 / 0, so a paused caller keeps a finite state.
        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed,
                                       float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            float factor = 1f / (1f + x + 0.48f * x * x + 0.235f * x * x * x);
            float change = current - target;
            float savedTarget = target;
            float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;
            float temp = (currentVelocity + omega * change) * deltaTime;
            currentVelocity = (currentVelocity - omega * temp) * factor;
            float output = target + (change + temp) * factor;
            if (savedTarget - current > 0f == output > savedTarget)
            {
                output = savedTarget;
                currentVelocity = deltaTime == 0f ? 0f : (output - savedTarget) / deltaTime;
            }
            return output;
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed)
        {
            float deltaTime = Time.deltaTime;
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            float deltaTime = Time.deltaTime;
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, Infinity, deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed,
                                            float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float Repeat(float t, float length) { return t - Floor(t / length) * length; }

        public static float PingPong(float t, float length)
        {
            t = Repeat(t, length * 2f);
            return length - Abs(t - length);
        }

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

        public static float DeltaAngle(float current, float target)
        {
            float d = Repeat(target - current, 360f);
            if (d > 180f)
                d -= 360f;
            return d;
        }

        public static bool LineIntersection(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4, ref Vector2 result)
        {
            Vector2 b = p2 - p1;
            Vector2 d = p4 - p3;
            float denom = b.x * d.y - b.y * d.x;
            if (denom == 0f)
                return false;
            Vector2 c = p3 - p1;
            float t = (c.x * d.y - c.y * d.x) / denom;
            result = new Vector2(p1.x + t * b.x, p1.y + t * b.y);
            return true;
        }

        public static bool LineSegmentIntersection(Vector2 p1, Vector2 p2, Vector2 p3, Vector2 p4, ref Vector2 result)
        {
            Vector2 b = p2 - p1;
            Vector2 d = p4 - p3;
            float denom = b.x * d.y - b.y * d.x;
            if (denom == 0f)
                return false;
            Vector2 c = p3 - p1;
            float t = (c.x * d.y - c.y * d.x) / denom;
            if (t < 0f || t > 1f)
                return false;
            float u = (c.x * b.y - c.y * b.x) / denom;
            if (u < 0f || u > 1f)
                return false;
            result = p1 + t * b;
            return true;
        }

        internal const string UnsupportedOperationMessage = "This operation is not supported; the result is 0.";

        // Stands in for an operation the platform does not offer: logs one error and writes 0.
        public static void UnsupportedOperation(ref float value, float a, float b)
        {
            Debug.LogError(UnsupportedOperationMessage);
            value = 0f;
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClosestPowerOfTwo(int value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsPowerOfTwo(int value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NextPowerOfTwo(int value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GammaToLinearSpace(float value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LinearToGammaSpace(float value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float PerlinNoise(float x, float y);
    }
}
