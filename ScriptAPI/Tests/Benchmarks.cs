using System;
using System.Diagnostics;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Per-call costs across the boundary, printed by the test host's --bench mode.
    public static class Benchmarks
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static int ManagedAdd(int a, int b) { return a + b; }

        private static double Measure(string name, int count, Func<int, int> loop)
        {
            loop(1000);
            Stopwatch watch = Stopwatch.StartNew();
            loop(count);
            double ns = watch.Elapsed.TotalMilliseconds * 1e6 / count;
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", name, ns);
            return ns;
        }

        public static int Run(VorelEngine.Object liveA, VorelEngine.Object liveB)
        {
            const int count = 10000000;
            Measure("managed static call (reference)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = ManagedAdd(s, i); return s; });
            Measure("raw internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RawAdd(s, i); return s; });
            Measure("regular internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RegularAdd(s, i); return s; });
            if (liveA != null)
                Measure("CompareBaseObjectsInternal (two live)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += liveA == liveB ? 1 : 0; return s; });
            string text = new string('a', 32);
            long before = GC.GetTotalMemory(false);
            Measure("ICallStringToStdString, 32 ASCII units", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.StdStringLength(text); return s; });
            Console.WriteLine("managed heap growth over the string calls: {0} bytes", GC.GetTotalMemory(false) - before);
            return 0;
        }
    }
}
