using System;

namespace Tarnholm.Rules
{
    /// <summary>Grows the configuration's fixed arrays by one; loading is the only caller.</summary>
    static class ArrayAppend
    {
        public static T[] Append<T>(T[] array, T item)
        {
            int n = array == null ? 0 : array.Length;
            var result = new T[n + 1];
            if (n > 0)
                Array.Copy(array, result, n);
            result[n] = item;
            return result;
        }
    }
}
