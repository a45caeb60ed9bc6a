using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Test internal calls for the Time, Random and PlayerPrefs classes (bodies in
    // Runtime/Mono/Tests/ScriptApiCalls.cpp).
    public static class ScriptApiCalls
    {
        // The time manager's values read natively: 0 frame time, 1 time since the level load,
        // 2 delta, 3 fixed time, 4 unscaled time, 5 unscaled delta, 6 fixed delta, 7 maximum delta,
        // 8 smooth delta, 9 time scale, 10 frame count, 11 rendered frame count, 12 capture rate.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern double NativeTime(int which);

        // Moves the frame clock to levelLoadTime, notes a level load there, then moves it to frameTime.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PlaceFrameClock(double levelLoadTime, double frameTime);

        // The generator's four words.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern uint RandomWord(int index);

        // Replaces the standard preference store by one over the file (read now).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UsePreferencesFile(string path);
    }
}
