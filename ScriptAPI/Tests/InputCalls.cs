using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Controls of the input manager and the platform's touches and sensors for the input tests.
    public static class InputCalls
    {
        // Puts a 320 x 480 point engine view (scale 2) into a window of its own and empties the
        // touch slots, the accelerometer queue, the location service and the key state.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginInputFrames();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndInputFrames();

        // One frame: the previous frame's went-down and went-up sets cleared, the input-script lines
        // (without ticks) delivered, then the frame's input step (sensors, touch slots, the mouse).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Frame(string lines);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetKey(int code, bool down);

        // Replaces the axes by key axes (type 0) or mouse axes (type 1) with the given values; the
        // first key of axis i is keys[i]. RestoreAxes brings the default axes back.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetAxes(string[] names, float[] values, int[] types, int[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RestoreAxes();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int KeyCodeOfName(string name);

        // The touch slot's record as the platform holds it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern VorelEngine.Touch SlotRecord(int slot);

        // Empties the touch slots inside the next GetTouch, between its count and its copy.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EmptySlotsInsideNextGetTouch();

        // The location manager's desired accuracy and distance filter (-1 without a manager).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LocationSetting(int which);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StoreLocation(VorelEngine.LocationInfo info);

        // One sample into the accelerometer queue of this frame, as the sensor queue delivers it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueAcceleration(float x, float y, float z, double timestamp);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGyro(float x, float y, float z, float w);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetCompositionString(string text);

        // Installs a modal-window query answering open (true) or none (false: no query installed).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetModalWindowOpen(bool open);
    }
}
