using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The platform's control styles: 0 full controls, 1 the embedded (minimal) style, 2 none with a
    // touch ending the movie, 3 none.
    public enum FullScreenMovieControlMode
    {
        Full = 0,
        Minimal = 1,
        CancelOnInput = 2,
        Hidden = 3
    }

    // Scaling modes passed to the movie player unchanged.
    public enum FullScreenMovieScalingMode
    {
        None = 0,
        AspectFit = 1,
        AspectFill = 2,
        Fill = 3
    }

    // Device services: full-screen movies, vibration, the loading activity indicator, the shader
    // binary cache, and the player's display and indicator settings (changed in memory only).
    public sealed class Handheld
    {
        // Plays a movie over the game: a path holding "://" is a URL, one beginning with "/" is used
        // as it is, any other is inside the bundle's "Data/Raw" folder. Answers true in every case.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_PlayFullScreenMovie(string path, ref Color bgColor, FullScreenMovieControlMode controlMode,
                                                                     FullScreenMovieScalingMode scalingMode);

        public static bool PlayFullScreenMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode,
                                               FullScreenMovieScalingMode scalingMode)
        {
            return INTERNAL_CALL_PlayFullScreenMovie(path, ref bgColor, controlMode, scalingMode);
        }

        public static bool PlayFullScreenMovie(string path, Color bgColor, FullScreenMovieControlMode controlMode)
        {
            return PlayFullScreenMovie(path, bgColor, controlMode, FullScreenMovieScalingMode.AspectFit);
        }

        public static bool PlayFullScreenMovie(string path, Color bgColor)
        {
            return PlayFullScreenMovie(path, bgColor, FullScreenMovieControlMode.Full, FullScreenMovieScalingMode.AspectFit);
        }

        // On black, with full controls, scaled to fit.
        public static bool PlayFullScreenMovie(string path)
        {
            return PlayFullScreenMovie(path, Color.black, FullScreenMovieControlMode.Full, FullScreenMovieScalingMode.AspectFit);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartActivityIndicator();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopActivityIndicator();

        // Empties the program-binary cache: its files are removed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearShaderCache();

        public static extern bool use32BitDisplayBuffer
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static void SetActivityIndicatorStyle(int style)
        {
            SetActivityIndicatorStyleImpl(style);
        }

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetActivityIndicatorStyleImpl(int style);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetActivityIndicatorStyle();
    }
}
