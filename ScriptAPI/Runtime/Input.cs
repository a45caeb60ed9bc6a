using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How the input method composes text; stored by the input manager, nothing else reacts to it here.
    public enum IMECompositionMode
    {
        Auto = 0,
        On = 1,
        Off = 2
    }

    // The keyboard, mouse, touches and sensors as the input manager and the platform layer hold them
    // for the current frame. The key, button, axis, mouse and touch queries are raw calls (the event
    // camera and the touch forwarding ask them every frame); whatever allocates a managed object, logs
    // or takes the accelerometer queue's lock is regular.
    public sealed class Input
    {
        static Gyroscope s_MainGyro;
        static LocationService s_LocationServiceInstance;
        static Compass s_CompassInstance;

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int mainGyroIndex_Internal();

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyInt(int key);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyString(string name);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyUpInt(int key);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyUpString(string name);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyDownInt(int key);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern bool GetKeyDownString(string name);

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAxis(string axisName);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetAxisRaw(string axisName);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButton(string buttonName);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButtonDown(string buttonName);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetButtonUp(string buttonName);

        public static bool GetKey(string name) { return GetKeyString(name); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool GetKey(KeyCode key) { return GetKeyInt((int)key); }
        public static bool GetKeyDown(string name) { return GetKeyDownString(name); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool GetKeyDown(KeyCode key) { return GetKeyDownInt((int)key); }
        public static bool GetKeyUp(string name) { return GetKeyUpString(name); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool GetKeyUp(KeyCode key) { return GetKeyUpInt((int)key); }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] GetJoystickNames();

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButton(int button);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonDown(int button);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetMouseButtonUp(int button);

        // Calls the platform's input reset, which leaves axis values and key states as they are.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ResetInputAxes();

        public static extern bool anyKey { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool anyKeyDown { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string inputString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Vector3 mousePosition { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool mousePresent { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern bool simulateMouseWithTouches
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool compensateSensors
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool isGyroAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The shared gyroscope, made on first use with the platform's main gyroscope index.
        public static Gyroscope gyroscope
        {
            get
            {
                if (s_MainGyro == null)
                    s_MainGyro = new Gyroscope(mainGyroIndex_Internal());
                return s_MainGyro;
            }
        }

        public static extern Vector3 acceleration { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Read under the accelerometer queue's lock: regular.
        public static extern int accelerationEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern AccelerationEvent GetAccelerationEvent(int index);

        // A new array of this frame's accelerometer events (empty when there are none).
        public static AccelerationEvent[] allAccelerationEvents
        {
            get
            {
                int count = accelerationEventCount;
                AccelerationEvent[] events = new AccelerationEvent[count];
                for (int i = 0; i < count; ++i)
                    events[i] = GetAccelerationEvent(i);
                return events;
            }
        }

        public static extern int touchCount { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The record comes back through the out argument: the runtime's wrapper of a call that
        // returns a 40-byte record copies it twice on the way back, one written in place is not copied.
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetTouch(int index, out Touch touch);

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Touch GetTouch(int index)
        {
            Touch touch;
            GetTouch(index, out touch);
            return touch;
        }

        // A new array of the touches active this frame, in slot order (empty when there are none).
        public static Touch[] allTouches
        {
            get
            {
                int count = touchCount;
                Touch[] result = new Touch[count];
                for (int i = 0; i < count; ++i)
                    GetTouch(i, out result[i]);
                return result;
            }
        }

        public static extern bool multiTouchEnabled
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static LocationService locationService
        {
            get
            {
                if (s_LocationServiceInstance == null)
                    s_LocationServiceInstance = new LocationService();
                return s_LocationServiceInstance;
            }
        }

        public static Compass compass
        {
            get
            {
                if (s_CompassInstance == null)
                    s_CompassInstance = new Compass();
                return s_CompassInstance;
            }
        }

        // UIKit's device orientation, unchanged (0 unknown ... 6 face down).
        public static extern int deviceOrientation { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern bool eatKeyPressOnTextFieldFocus
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern IMECompositionMode imeCompositionMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern string compositionString { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool imeIsSelected { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Vector2 compositionCursorPos
        {
            get
            {
                Vector2 position;
                INTERNAL_get_compositionCursorPos(out position);
                return position;
            }
            set { INTERNAL_set_compositionCursorPos(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_get_compositionCursorPos(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_compositionCursorPos(ref Vector2 value);

        // No tracked devices here: the identity rotation and the origin for every index.
        public static Quaternion GetDeviceRotation(int deviceID) { return Quaternion.identity; }
        public static Vector3 GetDevicePosition(int deviceID) { return Vector3.zero; }
    }

    // The device's gyroscope. The platform drives one gyroscope (index 0); every call passes this
    // object's index, which the native side ignores.
    public sealed class Gyroscope
    {
        readonly int m_GyroIndex;

        internal Gyroscope(int index) { m_GyroIndex = index; }

        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 rotationRate_Internal(int idx);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 rotationRateUnbiased_Internal(int idx);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 gravity_Internal(int idx);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 userAcceleration_Internal(int idx);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion attitude_Internal(int idx);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern bool getEnabled_Internal(int idx);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void setEnabled_Internal(int idx, bool enabled);
        [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] static extern float getUpdateInterval_Internal(int idx);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void setUpdateInterval_Internal(int idx, float interval);

        // Radians per second.
        public Vector3 rotationRate { get { return rotationRate_Internal(m_GyroIndex); } }
        public Vector3 rotationRateUnbiased { get { return rotationRateUnbiased_Internal(m_GyroIndex); } }
        public Vector3 gravity { get { return gravity_Internal(m_GyroIndex); } }
        public Vector3 userAcceleration { get { return userAcceleration_Internal(m_GyroIndex); } }
        public Quaternion attitude { get { return attitude_Internal(m_GyroIndex); } }

        public bool enabled
        {
            get { return getEnabled_Internal(m_GyroIndex); }
            set { setEnabled_Internal(m_GyroIndex, value); }
        }

        // Seconds.
        public float updateInterval
        {
            get { return getUpdateInterval_Internal(m_GyroIndex); }
            set { setUpdateInterval_Internal(m_GyroIndex, value); }
        }
    }

    // The location service: statuses 0 stopped, 1 initializing, 2 running, 3 failed.
    public sealed class LocationService
    {
        public extern bool isEnabledByUser { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int status { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Prints a console line unless the updates run; answers the last delivered record in every case.
        public extern LocationInfo lastData { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Accuracy and update distance in metres.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Start(float desiredAccuracyInMeters, float updateDistanceInMeters);
        public void Start(float desiredAccuracyInMeters) { Start(desiredAccuracyInMeters, 10.0f); }
        public void Start() { Start(10.0f, 10.0f); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Stop();
    }

    // The compass: headings in degrees, the raw geomagnetic vector, the time of the last heading.
    public sealed class Compass
    {
        public extern float magneticHeading { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float trueHeading { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float headingAccuracy { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Vector3 rawVector { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern double timestamp { [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern bool enabled
        {
            [RawInternalCall] [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
