using System;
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

        // Replaces the standard preference store by one over the file (read now); an empty path
        // puts back the store the host starts with.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UsePreferencesFile(string path);

        // What a text generator's native record was asked for: 0 layouts, 1 vertex-count reads,
        // 2 vertex fills, then the last layout's 3 font size, 4 style and 5 wrap mode.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TextGeneratorRequests(VorelEngine.TextGenerator generator, int which);
    }
}

namespace VorelTests
{
    // An element class with two reference fields and an int, for the record-array conversions.
    public class RecordHolder
    {
        public object first;
        public string second;
        public int count;
    }

    // Array and string conversions of the binding frame (bodies in Runtime/Mono/Tests/ScriptApiCalls.cpp).
    public static class ArrayCalls
    {
        // 0: an empty list; 1: "a", the bytes C3 28, "€".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] Strings(int which);

        // count records (i: first "f<i>", second "s<i>", count 7 i); a nursery collection is forced
        // before every collectEvery-th element when collectEvery is above 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern RecordHolder[] Records(int count, int collectEvery);

        // Converts the array into native records; answers the sum of their counts.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RecordSum(RecordHolder[] holders, int collectEvery);

        // The native list's length after the last RecordSum, whether or not it raised.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LastRecordCount();

        // "<pointer is null> <length>" of the argument as the body received it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Arrival(int[] values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ElementAt(int[] values, int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetElementAt(int[] values, int index, int value);
    }
}

namespace VorelTests
{
    // Pointer-wrapper shapes: the runtime lays the two references first, so m_Ptr sits after them.
    public class PointerShapedHandle
    {
        public object first;
        public string second;
        public IntPtr m_Ptr;
    }

    // A listed class whose m_Ptr is not pointer-sized: refused when the layouts are read.
    public class BadPointerHandle
    {
        public int m_Ptr;
    }
}
