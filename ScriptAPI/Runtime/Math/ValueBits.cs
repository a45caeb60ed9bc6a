using System.Runtime.InteropServices;

namespace VorelEngine
{
    // The IEEE-754 bit pattern of a float as a signed int, for the value types' hashes; -0 and
    // every NaN keep their own patterns (the class library's float hash folds -0 into 0).
    internal static class ValueBits
    {
        [StructLayout(LayoutKind.Explicit)]
        private struct FloatWord
        {
            [FieldOffset(0)] public float value;
            [FieldOffset(0)] public int bits;
        }

        public static int Of(float value)
        {
            FloatWord word = new FloatWord();
            word.value = value;
            return word.bits;
        }
    }
}
