using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A polyline drawn as a camera-facing ribbon whose width and colour run from the first point
    // to the last. It takes part in rendering only while it has two or more points.
    public sealed class LineRenderer : Renderer
    {
        public void SetWidth(float start, float end)
        {
            INTERNAL_CALL_SetWidth(this, start, end);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetWidth(LineRenderer self, float start, float end);

        // Stored as 32-bit colours.
        public void SetColors(Color start, Color end)
        {
            INTERNAL_CALL_SetColors(this, ref start, ref end);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetColors(LineRenderer self, ref Color start, ref Color end);

        // A negative count is logged and taken as 0; new points are at the origin.
        public void SetVertexCount(int count)
        {
            INTERNAL_CALL_SetVertexCount(this, count);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetVertexCount(LineRenderer self, int count);

        // An index outside the points is logged and stores nothing.
        public void SetPosition(int index, Vector3 position)
        {
            INTERNAL_CALL_SetPosition(this, index, ref position);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetPosition(LineRenderer self, int index, ref Vector3 position);

        public extern bool useWorldSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // A fading ribbon behind its moving game object; with autodestruct the game object goes once
    // its trail has died out. The fields are stored as given.
    public sealed class TrailRenderer : Renderer
    {
        // Seconds a point lives.
        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float startWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float endWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool autodestruct
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
