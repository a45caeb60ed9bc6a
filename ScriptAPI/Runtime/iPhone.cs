using System.Runtime.CompilerServices;

// The older records' fields are filled by the native side only.
#pragma warning disable 0169, 0649

namespace VorelEngine
{
    // Screen orientations of the older settings class: 1 and 2 portrait (upright, upside down),
    // 3 and 4 landscape.
    public enum iPhoneScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4
    }

    // A touch as the older input class copies it: the platform's touch without its raw position.
    public struct iPhoneTouch
    {
        private int m_FingerId;
        private Vector2 m_Position;
        private Vector2 m_PositionDelta;
        private float m_TimeDelta;
        private int m_TapCount;
        private int m_Phase;
    }

    // An accelerometer sample as the older input class copies it.
    public struct iPhoneAccelerationEvent
    {
        private Vector3 m_Acceleration;
        private float m_TimeDelta;
    }

    // Device facts: the generation, the no-backup file attribute, the vendor and advertising
    // identifiers and the tracking switch.
    public sealed class iPhone
    {
        // The generation number of the hardware identifier (0 for an unknown device).
        public static extern int generation { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNoBackupFlag(string path);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ResetNoBackupFlag(string path);

        public static extern string vendorIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string advertisingIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool advertisingTrackingEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // The older input class: touches, accelerometer events, the orientation and the last location,
    // with the same index errors as Input.
    public sealed class iPhoneInput
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern iPhoneTouch GetTouch(int index);

        public static extern int touchCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern bool multiTouchEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern iPhoneAccelerationEvent GetAccelerationEvent(int index);

        public static extern int accelerationEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 acceleration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // UIKit's device orientation, unchanged.
        public static extern int orientation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Prints a console line unless the location updates run; the last record in every case.
        public static extern LocationInfo lastLocation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // The older settings class: screen orientation, the idle timer, device and system names,
    // reachability, the generation and the location service.
    public sealed class iPhoneSettings
    {
        public static extern iPhoneScreenOrientation screenOrientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Reads whether the orientation is upright portrait; setting it is refused by the screen
        // manager with a console line.
        public static extern bool verticalOrientation
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool screenCanDarken
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern string uniqueIdentifier { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string name { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string model { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string systemName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string systemVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // 0 not reachable, 1 through the carrier's data network, 2 through the local network.
        public static extern int internetReachability { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int generation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int locationServiceStatus { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool locationServiceEnabledByUser { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Accuracy and update distance in metres.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StartLocationServiceUpdates(float desiredAccuracyInMeters, float updateDistanceInMeters);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopLocationServiceUpdates();
    }

    // Movies and vibration under their older class name.
    public sealed class iPhoneUtils
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_PlayMovie(string path, ref Color bgColor, int controlMode, int scalingMode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_PlayMovieURL(string url, ref Color bgColor, int controlMode, int scalingMode);

        public static bool PlayMovie(string path, Color bgColor, int controlMode, int scalingMode)
        {
            return INTERNAL_CALL_PlayMovie(path, ref bgColor, controlMode, scalingMode);
        }

        public static bool PlayMovieURL(string url, Color bgColor, int controlMode, int scalingMode)
        {
            return INTERNAL_CALL_PlayMovieURL(url, ref bgColor, controlMode, scalingMode);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();
    }
}
