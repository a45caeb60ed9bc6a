using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Controls and read-backs of the device services for the device binding tests.
    public static class DeviceCalls
    {
        // A bundle in a temporary folder ("Data/Raw/intro.vraw", "movies/outro.vraw"), the movie's
        // own controller and window, the virtual clock. EndMovies stops any movie and undoes it all.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string BeginMovies();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndMovies();

        // Runs the deferred start; false without a playing movie. The player's URL (a file's path, or
        // the URL text), its control style and scaling mode, the context's cancel-on-touch switch and
        // background colour.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool PlayingMovie(out string url, out int controlStyle, out int scalingMode, out bool cancelOnTouch,
                                               out VorelEngine.Color background);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int VibrationCount();

        // The shown activity indicator's style, -1 without one; 1 when its parent is the engine view.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ActivityIndicatorStyle(out bool onEngineView);

        // The device profile's hardware identifier and advertising values (the answer caches emptied).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDevice(string model, string advertisingIdentifier, bool tracking);

        // The extended attribute's value on the file: -1 without the attribute.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NoBackupAttribute(string path);

        // The screen state's current orientation, and its requested orientation.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ScreenOrientation(bool requested);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetScreenOrientation(int orientation);

        // Platform objects for the handle wrappers: an error, a notification (each with the one
        // reference its maker holds), their retain count, and the maker's release.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern System.IntPtr NewPlatformError(int code, string description, string reason);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern System.IntPtr NewPlatformNotification(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RetainCount(System.IntPtr platformObject);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleasePlatformObject(System.IntPtr platformObject);
    }
}

namespace VorelTests
{
    // The on-screen keyboard's host for the keyboard binding tests: a key window with a main view,
    // input-script lines with a run-loop pass after each, the shown control's traits, the releases.
    public static class KeyboardCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginKeyboard();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndKeyboard();

        // Two run-loop passes: the deferred show, then the keyboard's did-show.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Pass();

        // Input-script lines without ticks, each delivered with a pass after it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Run(string lines);

        // The edited control (the text view when multi-line): false without a keyboard.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool Shown(out int keyboardType, out bool secure, out bool multiline, out string text,
                                        out string placeholder);

        // The edited control's autocorrection and alert appearance: false without a keyboard.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ShownTraits(out bool autocorrection, out bool alert);

        // Keyboard records released so far.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ReleasedRecords();

        // Carries out the queued releases now, as the player loop does once per frame. (The NUnit
        // runner's thread is not the host's main thread, so a test's own Destroy queues too.)
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int DrainReleases();
    }
}
