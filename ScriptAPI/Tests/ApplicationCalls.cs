using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Internal calls whose bodies live in the native test host (Runtime/Mono/Tests/ApplicationCalls.cpp).
    // The Entry* calls answer the last captured log entry whose message contains the text.
    public static class ApplicationCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartEntryCapture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopEntryCapture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EntryCount(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EntryMode(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EntryInstanceID(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string EntryFile(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int EntryLine(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int OpenedURLCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastOpenedURL();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool QuitRequested();

        // The authorization manager's granted rights, and its dialog object (null while none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGrantedRights(int rights);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GrantedRights();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern VorelEngine.GameObject AuthorizationDialog();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int VersionNumber(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string BuildSettingsVersion();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool BuildSettingsDebugFlag();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetBuildSettingsDebugFlag(bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ScreenshotPending();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string PendingScreenshotPath();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DeferredLogEntries();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LogOnWorkerThread(string message, bool occupySlots);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeSystemLanguage();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeReachability();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern uint NativeMemoryTotal(bool reserved);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetTestGraphicsCaps(bool restore);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string NativeDeviceText(int which);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeDeviceNumber(int which);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern VorelEngine.Texture2D NewTestTexture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int CursorState(int which);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ApplySettingsCursor(VorelEngine.Texture2D texture, float x, float y);

        // Moves the caches folder (and the crash-report folder under it) to the root; null restores it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetCachesRoot(string root);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteCrashReport(string name, long seconds, string backtrace);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string CrashReportFolder();
    }
}
