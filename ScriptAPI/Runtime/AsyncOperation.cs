using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The priorities of the background loading thread.
    public enum ThreadPriority
    {
        Low = 0,
        BelowNormal = 1,
        Normal = 2,
        High = 4
    }

    public partial class AsyncOperation
    {
        // Whether the operation has finished.
        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 to 1; a level load waiting for its activation stays at 0.9.
        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Queued operations of higher priority are performed first.
        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A level load with false stays loaded and inactive until it is set again.
        public extern bool allowSceneActivation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
