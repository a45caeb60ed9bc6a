using System;
using System.Reflection;

namespace Tarnholm.UIKit.Tests
{
    // Bytes allocated by this thread so far. Mono 6.8's class library has the call, but the API
    // level the assemblies are compiled against does not declare it: bound once by reflection
    // (calling the bound delegate allocates nothing).
    static class Allocations
    {
        static readonly Func<long> s_Read = Bind();

        static Func<long> Bind()
        {
            MethodInfo method = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread", BindingFlags.Public | BindingFlags.Static);
            if (method == null)
                throw new MissingMethodException("GC", "GetAllocatedBytesForCurrentThread");
            return (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), method);
        }

        public static long Now() { return s_Read(); }
    }
}
