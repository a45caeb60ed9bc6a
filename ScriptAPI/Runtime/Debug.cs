using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Log entries from scripts. Levels of Internal_Log: 0 a plain message, 1 a warning, 2 an error.
    public sealed class Debug
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string message, Object context);

        public static void LogError(object message)
        {
            Internal_Log(2, message != null ? message.ToString() : "Null", null);
        }
    }
}
