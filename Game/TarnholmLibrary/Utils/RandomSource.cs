using System;

namespace Tarnholm.Utils
{
    /// <summary>
    /// The library's pseudo-random source over the class library's generator. The library seeds it
    /// from the seed clock (<see cref="SetClock"/>); tests and benchmarks pass a seed to get the same sequence twice. Main thread.
    /// </summary>
    public sealed class RandomSource
    {
        readonly Random random;

        // Sources made within one millisecond would share the clock's seed and draw the same numbers
        // (successive generators placing their clusters at the same spots): each draw of a seed mixes in
        // a count of the sources made so far.
        static int made;

        /// <summary>A source seeded from the clock's millisecond count, distinct from the ones made before it.</summary>
        public RandomSource() : this(ClockSeed())
        {
        }

        static int ClockSeed()
        {
            int n = System.Threading.Interlocked.Increment(ref made);
            return ClockMilliseconds() ^ unchecked(n * (int)0x9E3779B1);
        }

        static Func<int> clock;

        /// <summary>
        /// The clock every clock seed of the library reads, in milliseconds: the system's tick count
        /// unless the game gives its own (the player's clock, so a run under a scripted clock repeats).
        /// Null brings the tick count back. Set before the first world is made.
        /// </summary>
        public static void SetClock(Func<int> milliseconds)
        {
            clock = milliseconds;
        }

        /// <summary>The seed clock's reading now.</summary>
        public static int ClockMilliseconds()
        {
            Func<int> current = clock;
            return current != null ? current() : Environment.TickCount;
        }

        public RandomSource(int seed)
        {
            random = new Random(seed);
        }

        /// <summary>A non-negative integer below int.MaxValue.</summary>
        public int NextInt()
        {
            return random.Next();
        }

        /// <summary>An integer in [0, max); 0 when max is at most 1.</summary>
        public int NextInt(int max)
        {
            return max <= 1 ? 0 : random.Next(max);
        }

        /// <summary>An integer in [min, max); min when max - min is at most 1 (an empty range is not an error).</summary>
        public int NextInt(int min, int max)
        {
            if ((long)max - min <= 1)
                return min;
            return random.Next(min, max);
        }

        /// <summary>A double in [0, 1).</summary>
        public double NextDouble()
        {
            return random.NextDouble();
        }
    }
}
