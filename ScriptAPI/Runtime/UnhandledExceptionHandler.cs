using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Reports script exceptions that nothing caught to the engine's log, outermost first, then
    // lets the engine end the process when it happened on the main thread. The engine calls
    // RegisterUECatcher by name once the script assemblies are loaded.
    public sealed class UnhandledExceptionHandler
    {
        static void RegisterUECatcher()
        {
            AppDomain.CurrentDomain.UnhandledException += HandleUnhandledException;
        }

        static void HandleUnhandledException(object sender, UnhandledExceptionEventArgs args)
        {
            Exception exception = args.ExceptionObject as Exception;
            if (exception == null)
                return;
            PrintException("Unhandled Exception: ", exception);
            NativeUnhandledExceptionHandler();
        }

        static void PrintException(string title, Exception exception)
        {
            Debug.LogError(title + exception.ToString());
            if (exception.InnerException != null)
                PrintException("Inner Exception: ", exception.InnerException);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void NativeUnhandledExceptionHandler();
    }
}
