using System.Runtime.InteropServices;

namespace VorelEngine
{
    // The bit pattern of a float read as an int, without boxing or unsafe code; the value types'
    // hashes use it (so +0 and -0 hash differently, unlike the class library's float hash).
    [StructLayout(LayoutKind.Explicit)]
    internal struct FloatBits
    {
        [FieldOffset(0)] private float m_Float;
        [FieldOffset(0)] private int m_Int;

        public static int Of(float value)
        {
            FloatBits bits = default(FloatBits);
            bits.m_Float = value;
            return bits.m_Int;
        }
    }
}
