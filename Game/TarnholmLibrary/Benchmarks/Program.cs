using System;

namespace Tarnholm.Benchmarks
{
    /// <summary>Runs the library's benchmarks by hand: "TarnholmLibrary.Benchmarks.exe --bench".</summary>
    static class Program
    {
        static int Main(string[] args)
        {
            if (Array.IndexOf(args, "--bench") < 0)
            {
                Console.WriteLine("usage: TarnholmLibrary.Benchmarks.exe --bench");
                return 2;
            }
            TileBenchmarks.Run();
            WorldBenchmarks.Run();
            GenerationBenchmarks.Run();
            NetworkBenchmarks.Run();
            return 0;
        }
    }
}
