using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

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

        public int fingerId { get { return m_FingerId; } }
        public Vector2 position { get { return m_Position; } }
        public Vector2 deltaPosition { get { return m_PositionDelta; } }
        public Vector2 positionDelta { get { return m_PositionDelta; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public float timeDelta { get { return m_TimeDelta; } }
        public int tapCount { get { return m_TapCount; } }
        public iPhoneTouchPhase phase { get { return (iPhoneTouchPhase)m_Phase; } }
    }

    // The touch phases of the older input class, as the platform numbers them.
    public enum iPhoneTouchPhase
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4
    }

    // An accelerometer sample as the older input class copies it.
    public struct iPhoneAccelerationEvent
    {
        private Vector3 m_Acceleration;
        private float m_TimeDelta;

        public Vector3 acceleration { get { return m_Acceleration; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public float timeDelta { get { return m_TimeDelta; } }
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

        // The platform layer's bridge to its reference-counted objects (exported by the player).
        [DllImport("__Internal")]
        private static extern IntPtr VorelNSObject_RetainObject(IntPtr obj);

        [DllImport("__Internal")]
        private static extern void VorelNSObject_ReleaseObject(IntPtr obj);

        [DllImport("__Internal")]
        private static extern int VorelNSError_Code(IntPtr error);

        [DllImport("__Internal")]
        private static extern IntPtr VorelNSError_Description(IntPtr error);

        [DllImport("__Internal")]
        private static extern IntPtr VorelNSError_Reason(IntPtr error);

        [DllImport("__Internal")]
        private static extern IntPtr VorelNSNotification_Name(IntPtr notification);

        // A platform error the engine hands to scripts: one reference held for the wrapper's life.
        public sealed class NSError
        {
            private IntPtr m_Handle;

            private NSError(IntPtr handle)
            {
                m_Handle = handle;
                VorelNSObject_RetainObject(handle);
            }

            ~NSError()
            {
                VorelNSObject_ReleaseObject(m_Handle);
            }

            // Null for a zero handle.
            public static NSError CreateNSError(IntPtr handle)
            {
                return handle == IntPtr.Zero ? null : new NSError(handle);
            }

            public int code { get { return VorelNSError_Code(m_Handle); } }
            public string description { get { return Marshal.PtrToStringAnsi(VorelNSError_Description(m_Handle)); } }
            public string reason { get { return Marshal.PtrToStringAnsi(VorelNSError_Reason(m_Handle)); } }
        }

        // A platform notification the engine hands to scripts: one reference held for the wrapper's life.
        public sealed class NSNotification
        {
            private IntPtr m_Handle;

            private NSNotification(IntPtr handle)
            {
                m_Handle = handle;
                VorelNSObject_RetainObject(handle);
            }

            ~NSNotification()
            {
                VorelNSObject_ReleaseObject(m_Handle);
            }

            // Null for a zero handle.
            public static NSNotification CreateNSNotification(IntPtr handle)
            {
                return handle == IntPtr.Zero ? null : new NSNotification(handle);
            }

            public string name { get { return Marshal.PtrToStringAnsi(VorelNSNotification_Name(m_Handle)); } }
        }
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

        // A new array: the count is read once, then one record per index.
        public static iPhoneTouch[] touches
        {
            get
            {
                int count = touchCount;
                var result = new iPhoneTouch[count];
                for (int i = 0; i < count; i++)
                    result[i] = GetTouch(i);
                return result;
            }
        }

        public static iPhoneAccelerationEvent[] accelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                var result = new iPhoneAccelerationEvent[count];
                for (int i = 0; i < count; i++)
                    result[i] = GetAccelerationEvent(i);
                return result;
            }
        }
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

        public static void StartLocationServiceUpdates(float desiredAccuracyInMeters)
        {
            StartLocationServiceUpdates(desiredAccuracyInMeters, 10.0f);
        }

        // 10 metres of accuracy and of update distance.
        public static void StartLocationServiceUpdates()
        {
            StartLocationServiceUpdates(10.0f, 10.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopLocationServiceUpdates();
    }

    // The movie modes of the older class, with the values of FullScreenMovieControlMode and
    // FullScreenMovieScalingMode.
    public enum iPhoneMovieControlMode
    {
        Full = 0,
        Minimal = 1,
        CancelOnTouch = 2,
        Hidden = 3
    }

    public enum iPhoneMovieScalingMode
    {
        None = 0,
        AspectFit = 1,
        AspectFill = 2,
        Fill = 3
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

        public static bool PlayMovie(string path, Color bgColor, iPhoneMovieControlMode controlMode, iPhoneMovieScalingMode scalingMode)
        {
            return PlayMovie(path, bgColor, (int)controlMode, (int)scalingMode);
        }

        public static bool PlayMovie(string path, Color bgColor, int controlMode)
        {
            return PlayMovie(path, bgColor, controlMode, 1);
        }

        // Full controls, scaled to fit.
        public static bool PlayMovie(string path, Color bgColor)
        {
            return PlayMovie(path, bgColor, 0, 1);
        }

        public static bool PlayMovieURL(string url, Color bgColor, int controlMode, int scalingMode)
        {
            return INTERNAL_CALL_PlayMovieURL(url, ref bgColor, controlMode, scalingMode);
        }

        public static bool PlayMovieURL(string url, Color bgColor, iPhoneMovieControlMode controlMode, iPhoneMovieScalingMode scalingMode)
        {
            return PlayMovieURL(url, bgColor, (int)controlMode, (int)scalingMode);
        }

        public static bool PlayMovieURL(string url, Color bgColor, int controlMode)
        {
            return PlayMovieURL(url, bgColor, controlMode, 1);
        }

        public static bool PlayMovieURL(string url, Color bgColor)
        {
            return PlayMovieURL(url, bgColor, 0, 1);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Vibrate();
    }
}
