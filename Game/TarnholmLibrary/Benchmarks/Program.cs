using System;

namespace Tarnholm.Benchmarks
{
    /// <summary>
    /// Runs the library's benchmarks by hand: "TarnholmLibrary.Benchmarks.exe --bench [group...]", the
    /// groups being tiles, side, world, generation, islands and network (all when none is named); side may be
    /// narrowed to some of its parts: sources, ambient, edits, updating, save. "--hash" prints digests of a
    /// few generated worlds instead, to compare them before and after a change to the settling.
    /// </summary>
    static class Program
    {
        static int Main(string[] args)
        {
            if (Array.IndexOf(args, "--hash") >= 0)
            {
                GenerationBenchmarks.HashWorlds();
                return 0;
            }
            if (Array.IndexOf(args, "--bench") < 0)
            {
                Console.WriteLine("usage: TarnholmLibrary.Benchmarks.exe --bench [tiles] [side [sources] [ambient] [edits] [updating] [save]] [world] [generation] [islands] [network]");
                return 2;
            }
            bool all = args.Length == 1;
            if (all || Array.IndexOf(args, "tiles") >= 0)
                TileBenchmarks.Run();
            if (all || Array.IndexOf(args, "side") >= 0)
                SideBySideBenchmarks.Run(args);
            if (all || Array.IndexOf(args, "world") >= 0)
                WorldBenchmarks.Run();
            if (all || Array.IndexOf(args, "generation") >= 0)
                GenerationBenchmarks.Run();
            if (all || Array.IndexOf(args, "islands") >= 0)
                GenerationBenchmarks.IslandsBesideLarge(3);
            if (all || Array.IndexOf(args, "network") >= 0)
                NetworkBenchmarks.Run();
            return 0;
        }
    }
}
