using System;
using System.Diagnostics;
using System.Reflection;

namespace VorelTests.Bench
{
    // The best-of timer the game's and the kit's --bench rows share: two warm-up runs, then the
    // fastest of repeats runs, in nanoseconds; and the allocation counter beside it.
    public static class BenchmarkTiming
    {
        public static double BestNanoseconds(int repeats, Action body)
        {
            body();
            body();
            double best = double.MaxValue;
            for (int r = 0; r < repeats; ++r)
            {
                Stopwatch watch = Stopwatch.StartNew();
                body();
                best = Math.Min(best, watch.Elapsed.TotalMilliseconds * 1e6);
            }
            return best;
        }

        // The managed bytes this thread has allocated so far. The runtime has the per-thread counter
        // even where the compile-time profile does not list it; without it, the heap's size.
        public static readonly Func<long> AllocatedBytes = MakeAllocatedBytes();

        private static Func<long> MakeAllocatedBytes()
        {
            MethodInfo counter = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread", BindingFlags.Public | BindingFlags.Static);
            if (counter != null)
                return (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), counter);
            return () => GC.GetTotalMemory(false);
        }
    }
}
