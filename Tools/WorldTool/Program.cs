using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using Tarnholm;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.IO;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace WorldTool
{
    /// <summary>
    /// Drives the voxel world library headless. "demo" runs the whole path: create and generate a world
    /// with a progress bar, run updates, apply edits, save, load back, and print statistics.
    /// </summary>
    static class Program
    {
        const string Usage =
            "usage: WorldTool demo [--out DIR] [--config DIR] [--preset NAME] [--size NAME] [--mode NAME] [--updates N]\n" +
            "       WorldTool info FILE [--config DIR]\n" +
            "  --config DIR  the game's five configuration documents (default: Game/Client/Config, found upward\n" +
            "                from the working and the tool's folders); --preset picks the generator preset and --size the\n" +
            "                size preset (default: the one named like the generator preset, else the first).\n" +
            GenerateCommand.Usage + NetworkCommands.Usage;

        static int Main(string[] args)
        {
            try
            {
                if (args.Length == 0)
                {
                    Console.Error.Write(Usage);
                    return 2;
                }
                var options = ParseOptions(args.Skip(1).ToArray());
                switch (args[0])
                {
                    case "demo":
                        return Demo(options);
                    case "info":
                        return Info(options);
                    case "generate":
                        return GenerateCommand.Run(options);
                    case "host": case "join":
                        return NetworkCommands.Run(args[0], options);
                    default:
                        Console.Error.Write(Usage);
                        return 2;
                }
            }
            catch (ArgumentException e)
            {
                Console.Error.WriteLine("WorldTool: " + e.Message);
                return 2;
            }
            catch (WorldFormatException e)
            {
                Console.Error.WriteLine("WorldTool: " + e.Message);
                return 1;
            }
        }

        static Dictionary<string, string> ParseOptions(string[] args)
        {
            var options = new Dictionary<string, string>();
            for (int i = 0; i < args.Length; i++)
            {
                if (args[i].StartsWith("--", StringComparison.Ordinal))
                {
                    if (i + 1 >= args.Length)
                        throw new ArgumentException("option " + args[i] + " needs a value");
                    options[args[i].Substring(2)] = args[++i];
                }
                else
                    options["file"] = args[i];
            }
            return options;
        }

        static string Option(Dictionary<string, string> options, string name, string fallback)
        {
            return GameConfig.Option(options, name, fallback);
        }

        static int Demo(Dictionary<string, string> options)
        {
            string outDir = Option(options, "out", "out");
            int updates = int.Parse(Option(options, "updates", "120"), CultureInfo.InvariantCulture);
            GameModeEntry mode = GameConfig.FindMode(Option(options, "mode", "Populated"));
            Directory.CreateDirectory(outDir);

            var views = new CountingViews();
            var world = new World(views, null);
            WorldCreationParameters parameters = Content(options, mode, "demo");
            WorldSizePreset size = parameters.sizePreset;
            GameConfig.Print("Creating a {0} x {1} x {2} world ({5}), game mode {3}, generator {4}", 1 << size.bitsX, 1 << size.bitsY,
                1 << size.bitsZ, mode.name, parameters.generatorPreset.name, size.name);

            var clock = Stopwatch.StartNew();
            int frames = GameConfig.Generate(world, parameters, 40);
            double generateMs = clock.Elapsed.TotalMilliseconds;
            GameConfig.Print("Generated in {0:F0} ms over {1} frames", generateMs, frames);

            clock.Restart();
            for (int i = 0; i < updates; i++)
                world.Update(1f / 30f);
            double updateMs = clock.Elapsed.TotalMilliseconds;

            clock.Restart();
            int edits = ApplyEdits(world);
            for (int i = 0; i < 30; i++)
                world.Update(1f / 30f);
            double editMs = clock.Elapsed.TotalMilliseconds;

            clock.Restart();
            byte[] image = world.Save();
            double saveMs = clock.Elapsed.TotalMilliseconds;
            string path = Path.Combine(outDir, "world.sav");
            AtomicFile.WriteAllBytes(path, image);

            clock.Restart();
            var loaded = new World(new CountingViews(), null);
            loaded.Load(parameters, File.ReadAllBytes(path));
            double loadMs = clock.Elapsed.TotalMilliseconds;
            // Loading runs one update tick (liquids flow, rules fire), so a few cells may differ from the saved ones.
            int changed = CountDifferentCells(world, loaded);
            bool same = world.SizeX == loaded.SizeX && world.SizeY == loaded.SizeY && world.SizeZ == loaded.SizeZ &&
                world.PlayerManager.Count == loaded.PlayerManager.Count && world.ObjectManager.Count == loaded.ObjectManager.Count;

            GameConfig.Print("{0} updates: {1:F2} ms per frame; {2} edits and 30 frames: {3:F0} ms", updates,
                updateMs / Math.Max(1, updates), edits, editMs);
            GameConfig.Print("Saved {0} ({1} bytes) in {2:F0} ms; loaded in {3:F0} ms; players and objects restored: {4}",
                path, image.Length, saveMs, loadMs, same ? "yes" : "NO");
            GameConfig.Print("Cells changed by the update tick that loading runs: {0} of {1}", changed,
                (long)world.SizeX * world.SizeY * world.SizeZ);
            PrintStatistics(loaded);
            GameConfig.Print("Object views: {0} created, {1} removed", views.Created, views.Removed);
            Console.WriteLine("Stats: " + world.Stats);
            world.Clear();
            loaded.Clear();
            return same ? 0 : 1;
        }

        static int Info(Dictionary<string, string> options)
        {
            string path = Option(options, "file", null);
            if (path == null)
                throw new ArgumentException("info needs a save file");
            var world = new World(null, null);
            world.Load(Content(options, GameModeEntry.GetAll()[0], "info"), File.ReadAllBytes(path));
            GameConfig.Print("{0}: {1} x {2} x {3}, game mode {4}", path, world.SizeX, world.SizeY, world.SizeZ, world.Operations.GetName());
            PrintStatistics(world);
            return 0;
        }

        /// <summary>
        /// The creation parameters from the game's configuration (an error when it is not found): the generator
        /// preset of --preset and the size preset of --size, named separately (see <see cref="GameConfig.Parameters"/>).
        /// </summary>
        static WorldCreationParameters Content(Dictionary<string, string> options, GameModeEntry mode, string command)
        {
            string dir = GameConfig.FindFolder(options);
            WorldConfig config = GameConfig.Load(dir);
            WorldCreationParameters parameters = GameConfig.Parameters(config, options, command, "medium", mode);
            Console.WriteLine("Using the configuration in " + Path.GetFullPath(dir));
            return parameters;
        }

        /// <summary>Digs, builds, burns, drops items and sets a column of sand falling next to the player.</summary>
        static int ApplyEdits(World world)
        {
            WorldOperations ops = world.Operations;
            TileManager tiles = world.TileManager;
            Player player = world.PlayerManager.LocalPlayer;
            TilePosition at = player != null ? player.tilePosition : new TilePosition(world.SizeX / 2, 0, world.SizeZ / 2);
            // Keep the edits, which reach 8 cells around the player, inside the world.
            at = new TilePosition(Math.Max(8, Math.Min(world.SizeX - 9, at.x)), at.y, Math.Max(8, Math.Min(world.SizeZ - 9, at.z)));
            int edits = 0;
            TileDefinition sandDefinition = tiles.GetDefinitionByName("Sand");
            byte sand = sandDefinition != null ? sandDefinition.type : (byte)1;
            ItemDefinition pickaxe = world.ObjectManager.GetDefinitionByName("Pickaxe");
            ItemDefinition torch = world.ObjectManager.GetDefinitionByName("Lighter");
            if (pickaxe == null || torch == null)
                throw new ArgumentException("the demo edits need the items \"Pickaxe\" and \"Lighter\"");
            for (int dx = 2; dx < 8; dx++)
            {
                int x = at.x + dx, z = at.z;
                int top = tiles.GetColumnTop(x, z);
                for (int hit = 0; hit < 3; hit++, edits++)
                    ops.UseItemOnTile(x, top, z, pickaxe);
                if (tiles.IsValidTile(x, top + 3, z + 2))
                {
                    ops.CreateTile(x, top + 3, z + 2, sand);
                    edits++;
                }
            }
            int gx = at.x - 3, gz = at.z - 3;
            ops.UseItemOnTile(gx, tiles.GetColumnTop(gx, gz), gz, torch);
            edits++;
            // A torch on the ground lights its surroundings from a source of its own.
            TileDefinition torchTile = tiles.GetDefinitionByName("Torch");
            int tx = at.x - 4, tz = at.z + 4;
            int ty = tiles.GetColumnTop(tx, tz) + 1;
            if (torchTile != null && tiles.IsValidTile(tx, ty, tz))
            {
                ops.CreateTile(tx, ty, tz, torchTile.type);
                edits++;
            }
            for (int i = 0; i < 5; i++, edits++)
                ops.CreateObject(pickaxe, at.x + 1.5f, at.y + 2f, at.z + 0.5f * i);
            int sx = at.x - 2, sz = at.z + 2;
            int sy = tiles.GetColumnTop(sx, sz) + 6;
            if (tiles.IsValidTile(sx, sy, sz))
            {
                tiles.SetTileType(sx, sy, sz, sand);
                tiles.SetTileDynamic(sx, sy, sz, true, true, -1);
                edits += 2;
            }
            return edits;
        }

        static int CountDifferentCells(World a, World b)
        {
            int different = 0;
            for (int x = 0; x < a.SizeX; x++)
                for (int y = 0; y < a.SizeY; y++)
                    for (int z = 0; z < a.SizeZ; z++)
                    {
                        uint ta = a.TileManager.GetTile(x, y, z).ToUInt32() & ~(uint)(Tile.UpdateQueuedBit << 16);
                        uint tb = b.TileManager.GetTile(x, y, z).ToUInt32() & ~(uint)(Tile.UpdateQueuedBit << 16);
                        if (ta != tb)
                            different++;
                    }
            return different;
        }

        static void PrintStatistics(World world)
        {
            var types = new long[256];
            var ambient = new long[16];
            var source = new long[16];
            TileManager tiles = world.TileManager;
            for (int x = 0; x < world.SizeX; x++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int z = 0; z < world.SizeZ; z++)
                    {
                        Tile t = tiles.GetTile(x, y, z);
                        types[t.type]++;
                        ambient[t.GetAmbientLight()]++;
                        source[t.GetSourceLight()]++;
                    }
            Console.WriteLine("Tile types:");
            for (int t = 0; t < tiles.Definitions.Length; t++)
                if (types[t] > 0)
                    GameConfig.Print("  {0,-10} {1,10}", tiles.Definitions[t].name, types[t]);
            Console.WriteLine("Light level   ambient     source");
            for (int l = 0; l < 16; l++)
                GameConfig.Print("  {0,2}  {1,12} {2,10}", l, ambient[l], source[l]);
            GameConfig.Print("Players and creatures: {0}; items: {1}; dynamic tiles: {2}", world.PlayerManager.Count,
                world.ObjectManager.Count, tiles.DynamicTileCount);
        }

        sealed class CountingViews : IObjectViewListener
        {
            public int Created, Removed;
            public void ObjectCreated(WorldObject worldObject) { Created++; }
            public void ObjectUpdated(WorldObject worldObject) { }
            public void ObjectRemoved(WorldObject worldObject) { Removed++; }
        }
    }
}
