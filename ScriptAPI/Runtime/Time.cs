using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The frame clock of the time manager. The getters read plain state and are raw calls; the
    // setters may log and are regular.
    public sealed class Time
    {
        public static extern float time { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float timeSinceLevelLoad { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float deltaTime { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float fixedTime { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float unscaledTime { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float unscaledDeltaTime { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern float fixedDeltaTime
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern float maximumDeltaTime
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern float smoothDeltaTime { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern float timeScale
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern int frameCount { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int renderedFrameCount { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float realtimeSinceStartup { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern int captureFramerate
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
