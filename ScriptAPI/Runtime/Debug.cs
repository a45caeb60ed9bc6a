using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Log entries from scripts, debug lines and a few debug facilities. Levels of Internal_Log:
    // 0 a plain message, 1 a warning, 2 an error.
    public sealed class Debug
    {
        // Logged for a null message by the forms that accept one.
        const string kNullMessage = "Null";

        static string TextOf(object message)
        {
            return message != null ? message.ToString() : kNullMessage;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LogException(Exception exception, Object context);

        public static void Log(object message) { Internal_Log(0, TextOf(message), null); }
        public static void Log(object message, Object context) { Internal_Log(0, TextOf(message), context); }
        public static void LogError(object message) { Internal_Log(2, TextOf(message), null); }
        // The forms below convert the message directly: a null message raises to the caller.
        public static void LogError(object message, Object context) { Internal_Log(2, message.ToString(), context); }
        public static void LogWarning(object message) { Internal_Log(1, message.ToString(), null); }
        public static void LogWarning(object message, Object context) { Internal_Log(1, message.ToString(), context); }
        public static void LogException(Exception exception) { Internal_LogException(exception, null); }
        public static void LogException(Exception exception, Object context) { Internal_LogException(exception, context); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration,
                                                          bool depthTest);

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration) { DrawLine(start, end, color, duration, true); }
        public static void DrawLine(Vector3 start, Vector3 end, Color color) { DrawLine(start, end, color, 0.0f, true); }
        public static void DrawLine(Vector3 start, Vector3 end) { DrawLine(start, end, Color.white, 0.0f, true); }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
        {
            DrawLine(start, start + dir, color, duration, depthTest);
        }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration) { DrawRay(start, dir, color, duration, true); }
        public static void DrawRay(Vector3 start, Vector3 dir, Color color) { DrawRay(start, dir, color, 0.0f, true); }
        public static void DrawRay(Vector3 start, Vector3 dir) { DrawRay(start, dir, Color.white, 0.0f, true); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearDeveloperConsole();

        public static extern bool developerConsoleVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool isDebugBuild
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void OpenConsoleFile();
    }
}
