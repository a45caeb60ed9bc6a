using System;
using System.Runtime.InteropServices;

namespace VorelTests
{
    // The 32-bit words of a value record exactly as native code sees them: the record sits in a
    // pinned one-element array and is copied to or from an int array by the marshalling copy.
    public static class RecordWords
    {
        public static int[] Of<T>(T record) where T : struct
        {
            T[] one = { record };
            GCHandle pin = GCHandle.Alloc(one, GCHandleType.Pinned);
            try
            {
                int[] words = new int[Marshal.SizeOf(typeof(T)) / 4];
                Marshal.Copy(pin.AddrOfPinnedObject(), words, 0, words.Length);
                return words;
            }
            finally
            {
                pin.Free();
            }
        }

        // The same for a boxed record and for a record type known at run time.
        public static int[] OfBoxed(object boxed)
        {
            return (int[])typeof(RecordWords).GetMethod("Of").MakeGenericMethod(boxed.GetType()).Invoke(null, new[] { boxed });
        }

        public static object FromBoxed(Type type, int[] words)
        {
            return typeof(RecordWords).GetMethod("From").MakeGenericMethod(type).Invoke(null, new object[] { words });
        }

        public static T From<T>(params int[] words) where T : struct
        {
            if (words.Length * 4 != Marshal.SizeOf(typeof(T)))
                throw new ArgumentException(typeof(T).Name + " has " + Marshal.SizeOf(typeof(T)) / 4 + " words");
            T[] one = new T[1];
            GCHandle pin = GCHandle.Alloc(one, GCHandleType.Pinned);
            try
            {
                Marshal.Copy(words, 0, pin.AddrOfPinnedObject(), words.Length);
                return one[0];
            }
            finally
            {
                pin.Free();
            }
        }

        public static int Bits(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0); }
        public static float Float(int bits) { return BitConverter.ToSingle(BitConverter.GetBytes(bits), 0); }
    }
}
