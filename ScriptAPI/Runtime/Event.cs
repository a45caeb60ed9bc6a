using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        DragUpdated = 9,
        DragPerform = 10,
        Ignore = 11,
        Used = 12,
        ValidateCommand = 13,
        ExecuteCommand = 14,
        DragExited = 15,
        ContextClick = 16
    }

    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        Numeric = 16,
        CapsLock = 32,
        FunctionKey = 64
    }

    // One GUI event over its native record. Records made by the constructors without a pointer
    // are owned and freed by the finaliser; a record given by pointer belongs to the native GUI.
    public sealed partial class Event
    {
        internal IntPtr m_Ptr;

        public Event()
        {
            Init();
        }

        public Event(Event other)
        {
            if (other == null)
                throw new ArgumentException("Event to copy from is null.");
            InitCopy(other);
        }

        internal Event(IntPtr ptr)
        {
            InitPtr(ptr);
        }

        ~Event()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitCopy(Event other);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitPtr(IntPtr ptr);

        public extern EventType rawType
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern EventType type
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern EventType GetTypeForControl(int controlID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_SetMousePosition(Event self, ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_GetMousePosition(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_SetMouseDelta(Event self, ref Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_GetMouseDelta(out Vector2 value);

        public extern int button
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern EventModifiers modifiers
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float pressure
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int clickCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern char character
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string commandName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern KeyCode keyCode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SetNativeEvent(IntPtr ptr);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Use();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool PopEvent(Event outEvent);
    }
}
