using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using Tarnholm;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace WorldTool
{
    /// <summary>
    /// "generate --preset NAME [--size NAME] [--day NAME] [--mode NAME] [--config DIR]": builds a world from
    /// the game's XML configuration with the named generator preset, showing the runner's progress, and
    /// prints the tile-type histogram. The size preset defaults to the one of the same name, else the first.
    /// </summary>
    static class GenerateCommand
    {
        public const string Usage =
            "       WorldTool generate --preset NAME [--size NAME] [--day NAME] [--mode NAME] [--config DIR]\n";

        sealed class Listener : IObjectViewListener, ITileEffectListener
        {
            public void ObjectCreated(WorldObject o) { }
            public void ObjectUpdated(WorldObject o) { }
            public void ObjectRemoved(WorldObject o) { }
            public void PlayEffectAt(string name, Vector3 p) { }
            public void PlayEffectOn(string name, WorldObject o) { }
            public void PlayCueAt(string name, Vector3 p) { }
            public void PlayCueOn(string name, WorldObject o) { }
        }

        public static int Run(Dictionary<string, string> options)
        {
            string folder = GameConfig.FindFolder(options);
            WorldConfig config = GameConfig.Load(folder);
            WorldCreationParameters parameters = GameConfig.Parameters(config, options, "generate", null,
                GameConfig.FindMode(Get(options, "mode", GameModeEntry.GetAll()[0].name)));
            GeneratorPreset preset = parameters.generatorPreset;
            WorldSizePreset size = parameters.sizePreset;

            var listener = new Listener();
            var world = new World(listener, listener);
            GameConfig.Print("Generating \"{0}\" on a {1} x {2} x {3} world ({4}), configuration {5}", preset.name,
                1 << size.bitsX, 1 << size.bitsY, 1 << size.bitsZ, size.name, folder);
            var clock = Stopwatch.StartNew();
            WorldGenerationRunner runner = world.Create(parameters);
            int frames = 0;
            double longest = 0;
            string longestPhase = "";
            bool done = false;
            while (!done)
            {
                string phase = runner.ToString();
                var frame = Stopwatch.StartNew();
                done = runner.Step();
                frames++;
                if (frame.Elapsed.TotalMilliseconds > longest)
                {
                    longest = frame.Elapsed.TotalMilliseconds;
                    longestPhase = phase;
                }
                GameConfig.DrawProgress(runner.GetProgress(), done ? "done" : runner.ToString(), 30);
            }
            Console.WriteLine();
            GameConfig.Print("Generated in {0:F0} ms over {1} frames; longest frame {2:F0} ms ({3})",
                clock.Elapsed.TotalMilliseconds, frames, longest, longestPhase);
            PrintHistogram(world);
            world.Clear();
            return 0;
        }

        static void PrintHistogram(World world)
        {
            TileManager tiles = world.TileManager;
            var counts = new long[256];
            for (int x = 0; x < world.SizeX; x++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int z = 0; z < world.SizeZ; z++)
                        counts[tiles.GetTileType(x, y, z)]++;
            long total = (long)world.SizeX * world.SizeY * world.SizeZ;
            Console.WriteLine("Tile types:");
            for (int t = 0; t < tiles.Definitions.Length; t++)
                if (counts[t] > 0)
                    GameConfig.Print("  {0,-12} {1,10} {2,7:F2}%", tiles.Definitions[t].name, counts[t], 100.0 * counts[t] / total);
        }

        static string Get(Dictionary<string, string> options, string name, string fallback)
        {
            return GameConfig.Option(options, name, fallback);
        }
    }
}
