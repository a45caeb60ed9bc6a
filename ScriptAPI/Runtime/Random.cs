using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The script API's one random-number generator (xorshift128, state on the native side). Every
    // call steps plain state and is raw.
    public sealed class Random
    {
        public static extern int seed
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int RandomRangeInt(int min, int max);

        public static float RandomRange(float min, float max)
        {
            return Range(min, max);
        }

        public static int RandomRange(int min, int max)
        {
            return Range(min, max);
        }

        public static extern float value { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 insideUnitSphere { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetRandomUnitCircle(out Vector2 output);

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 point = new Vector2(0, 0);
                GetRandomUnitCircle(out point);
                return point;
            }
        }

        public static extern Vector3 onUnitSphere { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Quaternion rotation { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Quaternion rotationUniform { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
