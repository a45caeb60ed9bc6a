using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Script handles of native values that script fields store: each owns its native record through
    // its first field, made by the constructor's Init and released by the finalizer's Cleanup (the
    // release runs on the main thread).

    public struct Keyframe
    {
        private float m_Time;
        private float m_Value;
        private float m_InTangent;
        private float m_OutTangent;

        public Keyframe(float time, float value)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = 0;
            m_OutTangent = 0;
        }

        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = inTangent;
            m_OutTangent = outTangent;
        }

        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
        // Kept for scripts that set it: keys have no tangent mode, so it always reads 0.
        public int tangentMode { get { return 0; } set { } }
    }

    // How a curve (or an animation) continues before its first and after its last key.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Clamp = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8
    }

    public sealed class AnimationCurve
    {
        internal IntPtr m_Ptr;

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        ~AnimationCurve()
        {
            Cleanup();
        }

        // The value at the time, with the wrap modes applied. Inlined: the raw call answers every
        // curve with a record; the regular call raises for one without.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public float Evaluate(float time)
        {
            float value;
            if (!Evaluate_Fast(time, out value))
                value = Evaluate(this, time);
            return value;
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Evaluate_Fast(float time, out float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Evaluate(AnimationCurve self, float time);

        // Copies of the keys in time order; setting replaces them all (sorted by time).
        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }

        public Keyframe this[int index]
        {
            get { return GetKey_Internal(index); }
        }

        public extern int length { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Adds a key with smoothed tangents (its neighbours' are smoothed too); -1 when the time has a key.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int AddKey(float time, float value);

        // Adds the key with its own tangents; -1 when the time has a key.
        public int AddKey(Keyframe key)
        {
            return AddKey_Internal(key);
        }

        private int AddKey_Internal(Keyframe key)
        {
            return INTERNAL_CALL_AddKey_Internal(this, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key);

        // Replaces the key at index by key, kept in time order; answers its new index.
        public int MoveKey(int index, Keyframe key)
        {
            return INTERNAL_CALL_MoveKey(this, index, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveKey(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetKeys(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Keyframe GetKey_Internal(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Keyframe[] GetKeys();

        // Recalculates the key's tangents from its neighbours; weight -1 .. 1 leans them towards
        // the outgoing or the incoming segment.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothTangents(int index, float weight);

        public extern WrapMode preWrapMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern WrapMode postWrapMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd); the slope is worked
        // out in double precision.
        public static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            float slope = (float)(((double)valueEnd - valueStart) / ((double)timeEnd - timeStart));
            return new AnimationCurve(new Keyframe(timeStart, valueStart, 0, slope), new Keyframe(timeEnd, valueEnd, slope, 0));
        }

        // Flat at both ends: eases in and out between the two points.
        public static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            return new AnimationCurve(new Keyframe(timeStart, valueStart, 0, 0), new Keyframe(timeEnd, valueEnd, 0, 0));
        }
    }

    public struct GradientColorKey
    {
        public Color color;
        public float time;

        public GradientColorKey(Color col, float time)
        {
            color = col;
            this.time = time;
        }
    }

    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;

        public GradientAlphaKey(float alpha, float time)
        {
            this.alpha = alpha;
            this.time = time;
        }
    }

    // Up to 8 colour and 8 alpha keys; colours and alphas are kept as bytes and times in 1/65535
    // steps. Fewer than 2 keys set become 2 keys of the first key's value at times 0 and 1.
    public sealed class Gradient
    {
        internal IntPtr m_Ptr;

        public Gradient()
        {
            Init();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        // The colour at the time, clamped to 0 .. 1. Inlined: a call more costs the script as much as
        // the evaluation.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Color Evaluate(float time)
        {
            Color color;
            if (!Evaluate_Fast(time, out color))
                color = Evaluate(this, time);
            return color;
        }

        // Raw: false, with nothing written, for a gradient without its record; the regular call
        // then raises.
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Evaluate_Fast(float time, out Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Color Evaluate(Gradient self, float time);

        public extern GradientColorKey[] colorKeys { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern GradientAlphaKey[] alphaKeys { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Both kinds at once: nothing changes when either array is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys);

        ~Gradient()
        {
            Cleanup();
        }
    }

    public sealed partial class RectOffset
    {
        internal IntPtr m_Ptr;
#pragma warning disable 0414 // keeps the style that owns a borrowed record alive
        private readonly GUIStyle m_SourceStyle;
#pragma warning restore 0414

        public RectOffset()
        {
            Init();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        internal RectOffset(GUIStyle sourceStyle, IntPtr source)
        {
            m_SourceStyle = sourceStyle;
            m_Ptr = source;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        ~RectOffset()
        {
            if (m_SourceStyle == null)
                Cleanup();
        }
    }

    // The look of one state of a style; its record lives inside the style's record.
    public sealed partial class GUIStyleState
    {
        internal IntPtr m_Ptr;
#pragma warning disable 0414 // keeps the style that owns the record alive
        private readonly GUIStyle m_SourceStyle;
#pragma warning restore 0414

        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source)
        {
            m_SourceStyle = sourceStyle;
            m_Ptr = source;
            RefreshBackground();
        }

        public GUIStyleState()
        {
            Init();
        }

        ~GUIStyleState()
        {
            if (m_SourceStyle == null)
                Cleanup();
        }
    }

    public sealed partial class GUIStyle
    {
        internal IntPtr m_Ptr;

        public GUIStyle()
        {
            Init();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        ~GUIStyle()
        {
            Cleanup();
        }
    }
}
