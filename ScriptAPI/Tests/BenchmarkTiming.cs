using System;
using System.Diagnostics;

namespace VorelTests.Bench
{
    // The best-of timer the game's and the kit's --bench rows share: two warm-up runs, then the
    // fastest of repeats runs, in nanoseconds.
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
    }
}
