using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Light;
using Tarnholm.Operations;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Benchmarks
{
    /// <summary>
    /// The library beside plain references of the same work, in one run and on the same input, each
    /// result checked against the reference's: the lighting against <see cref="ReferenceLight"/> (light
    /// fields compared cell for cell), saving and loading against one zlib call over the same
    /// uncompressed bytes. Every row gives the library's time, the reference's and their ratio.
    /// </summary>
    static class SideBySideBenchmarks
    {
        const byte Air = TileBenchmarks.Air, Stone = TileBenchmarks.Stone, Lamp15 = TileBenchmarks.Lamp15;

        // One row: the library's and the reference's median and minimum over the same runs, and the
        // ratios of the medians and of the minimums.
        static void Row(string name, double[] library, double[] reference, string unit, string check)
        {
            double scale = unit == "ms" ? 1e-6 : 1e-3;
            Func<double, string> format = v => (v * scale).ToString("0.###", CultureInfo.InvariantCulture);
            double lm = MedianOf(library), rm = MedianOf(reference), ln = MinOf(library), rn = MinOf(reference);
            Console.WriteLine("  {0,-56} {1,8} {2,8} {3,8} {4,8} {5,-2} {6,6}x {7,6}x  {8}", name,
                format(lm), format(ln), format(rm), format(rn), unit,
                (lm / rm).ToString("0.00", CultureInfo.InvariantCulture),
                (ln / rn).ToString("0.00", CultureInfo.InvariantCulture), check ?? "same result");
        }

        static double MedianOf(double[] samples)
        {
            var sorted = (double[])samples.Clone();
            Array.Sort(sorted);
            int n = sorted.Length;
            return (n & 1) != 0 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        }

        static double MinOf(double[] samples)
        {
            double min = double.MaxValue;
            foreach (double v in samples)
                min = Math.Min(min, v);
            return min;
        }

        static long Now()
        {
            return Stopwatch.GetTimestamp();
        }

        static double Nanoseconds(long start)
        {
            return (Stopwatch.GetTimestamp() - start) * 1e9 / Stopwatch.Frequency;
        }

        /// <summary>The parts named among <paramref name="parts"/> (sources, ambient, edits, updating, save), all when none is.</summary>
        public static void Run(string[] parts)
        {
            Console.WriteLine("== side by side: library median, minimum; reference median, minimum; ratio of medians, of minimums");
            var all = new KeyValuePair<string, Action>[]
            {
                new KeyValuePair<string, Action>("sources", Sources),
                new KeyValuePair<string, Action>("ambient", Ambient),
                new KeyValuePair<string, Action>("edits", Edits),
                new KeyValuePair<string, Action>("updating", UpdatingCells),
                new KeyValuePair<string, Action>("save", SaveAndLoad),
            };
            bool any = Array.Exists(all, part => Array.IndexOf(parts, part.Key) >= 0);
            foreach (KeyValuePair<string, Action> part in all)
                if (!any || Array.IndexOf(parts, part.Key) >= 0)
                    part.Value();
        }

        // ---- 400 level-15 sources in a 128^3 world ----

        static TileBenchmarks.BenchWorld Hills128()
        {
            var world = new TileBenchmarks.BenchWorld(7, 7, 7);
            TileManager t = world.tiles;
            for (int x = 0; x < 128; x++)
                for (int z = 0; z < 128; z++)
                {
                    int height = 40 + (int)(8 * Math.Sin(x * 0.09) + 8 * Math.Cos(z * 0.07));
                    for (int y = 0; y < height; y++)
                        t.SetTileType(x, y, z, Stone);
                }
            AmbientLighting.InitializeAmbientLight(t);
            SourceLighting.InitializeSourceLight(t);
            return world;
        }

        // Nothing blocks the light: every source fills its whole diamond.
        static TileBenchmarks.BenchWorld OpenAir128()
        {
            var world = new TileBenchmarks.BenchWorld(7, 7, 7);
            AmbientLighting.InitializeAmbientLight(world.tiles);
            SourceLighting.InitializeSourceLight(world.tiles);
            return world;
        }

        // Random cells above the ground (anywhere in open air).
        static List<TilePosition> SourcePositions(TileManager tiles)
        {
            var random = new RandomSource(7);
            var positions = new List<TilePosition>();
            while (positions.Count < 400)
            {
                int x = random.NextInt(0, 128), z = random.NextInt(0, 128);
                int bottom = tiles.GetTileType(x, tiles.GetColumnTop(x, z), z) == Air ? 0 : tiles.GetColumnTop(x, z) + 1;
                positions.Add(new TilePosition(x, random.NextInt(bottom, 128), z));
            }
            return positions;
        }

        static void Sources()
        {
            foreach (bool open in new[] { false, true })
            {
                Func<TileBenchmarks.BenchWorld> make = open ? (Func<TileBenchmarks.BenchWorld>)OpenAir128 : Hills128;
                List<TilePosition> positions = SourcePositions(make().tiles);
                string place = open ? "in open air" : "over hills";
                foreach (bool inPlay in new[] { false, true })
                {
                    TileManager tiles = null;
                    ReferenceLight plain = null;
                    string check = null;
                    double[] reference;
                    double[] library = Samples(8, () =>
                    {
                        TileBenchmarks.BenchWorld world = make();
                        tiles = world.tiles;
                        if (inPlay)
                            TileBenchmarks.Running(world);
                        else
                            tiles.LightingEnabled = true;
                        plain = new ReferenceLight(7, 7, 7);
                        plain.CopyFrom(tiles, true);
                    }, () =>
                    {
                        foreach (TilePosition p in positions)
                            tiles.SetTileType(p.x, p.y, p.z, Lamp15);
                    }, () =>
                    {
                        foreach (TilePosition p in positions)
                            plain.AddSource(p.x | p.y << 7 | p.z << 14, 15);
                    }, () => check = check ?? plain.Compare(tiles), out reference);
                    Row("400 sources of 15 in 128^3 " + place + (inPlay ? ", in play" : ", light only"),
                        library, reference, "ms", check);
                }
            }
        }

        // ---- ambient light from scratch ----

        static void Ambient()
        {
            TileBenchmarks.BenchWorld world = TileBenchmarks.Terrain(false);
            TileManager tiles = world.tiles;
            var plain = new ReferenceLight(8, 7, 8);
            plain.CopyFrom(tiles, false);
            double[] reference;
            double[] library = Samples(5, null, () => AmbientLighting.InitializeAmbientLight(tiles), plain.SkyFromScratch, null,
                out reference);
            Row("ambient light of 256x128x256 from scratch", library, reference, "ms", plain.Compare(tiles));
        }

        // ---- single opaque edits ----

        // Light only and in play on two copies of one world, their rounds taking turns, so that the
        // in-play extra is measured under the same load of a shared machine.
        static void Edits()
        {
            var stores = new TileManager[2];
            var plains = new ReferenceLight[2];
            for (int mode = 0; mode < 2; mode++)
            {
                TileBenchmarks.BenchWorld world = TileBenchmarks.Terrain(false);
                TileManager tiles = world.tiles;
                AmbientLighting.InitializeAmbientLight(tiles);
                SourceLighting.InitializeSourceLight(tiles);
                if (mode == 1)
                    TileBenchmarks.Running(world);
                else
                    tiles.LightingEnabled = true;
                stores[mode] = tiles;
                plains[mode] = new ReferenceLight(8, 7, 8);
                plains[mode].CopyFrom(tiles, true);
            }
            var random = new RandomSource(5);
            var open = new List<TilePosition>();
            for (int i = 0; i < 200; i++)
            {
                int x = random.NextInt(8, 248), z = random.NextInt(8, 248);
                open.Add(new TilePosition(x, stores[0].GetColumnTop(x, z) + 1, z));
            }
            EditRows("opaque edit in open land", stores, plains, open);

            const int rx = 100, rz = 100, roofY = 90;
            for (int mode = 0; mode < 2; mode++)
            {
                for (int x = rx; x < rx + 30; x++)
                    for (int z = rz; z < rz + 30; z++)
                        stores[mode].SetTileType(x, roofY, z, Stone);
                plains[mode].CopyFrom(stores[mode], true);
            }
            var roofed = new List<TilePosition>();
            for (int i = 0; i < 200; i++)
                roofed.Add(new TilePosition(rx + 5 + random.NextInt(20), roofY - 5, rz + 5 + random.NextInt(20)));
            EditRows("opaque edit under a 30x30 roof", stores, plains, roofed);
        }

        // Rounds over the same cells, each placing and removing a stone in every cell, the edits timed
        // one by one (the first round warms up), light only and in play in turn. A round's figure is
        // the mean of its single edits without the slowest twentieth: the occasional interrupt or
        // collection inside one sub-microsecond sample would dominate a plain mean, and the timer counts
        // in steps of 100 ns, too coarse for a median of single edits. The rows give median and minimum
        // over the rounds.
        static void EditRows(string name, TileManager[] stores, ReferenceLight[] plains, List<TilePosition> cells)
        {
            const int Rounds = 7;
            int n = cells.Count;
            var place = new double[2, Rounds];
            var remove = new double[2, Rounds];
            var plainPlace = new double[2, Rounds];
            var plainRemove = new double[2, Rounds];
            var a = new double[n];
            var b = new double[n];
            var c = new double[n];
            var d = new double[n];
            for (int round = -1; round < Rounds; round++)
                for (int mode = 0; mode < 2; mode++)
                {
                    TileManager tiles = stores[mode];
                    ReferenceLight plain = plains[mode];
                    for (int k = 0; k < n; k++)
                    {
                        TilePosition p = cells[k];
                        int i = p.x | p.y << tiles.BitsX | p.z << (tiles.BitsX + tiles.BitsY);
                        long start = Now();
                        tiles.SetTileType(p.x, p.y, p.z, Stone);
                        a[k] = Nanoseconds(start);
                        start = Now();
                        tiles.SetTileType(p.x, p.y, p.z, Air);
                        b[k] = Nanoseconds(start);
                        start = Now();
                        plain.PlaceOpaque(i);
                        c[k] = Nanoseconds(start);
                        start = Now();
                        plain.RemoveOpaque(i);
                        d[k] = Nanoseconds(start);
                        // As in play, an update tick between edits works off the queued cells.
                        tiles.Tick();
                    }
                    if (round < 0)
                        continue;
                    place[mode, round] = MeanOfFastest(a);
                    remove[mode, round] = MeanOfFastest(b);
                    plainPlace[mode, round] = MeanOfFastest(c);
                    plainRemove[mode, round] = MeanOfFastest(d);
                }
            var medians = new double[2, 2];
            for (int mode = 0; mode < 2; mode++)
            {
                string check = plains[mode].Compare(stores[mode]);
                string label = name + (mode == 1 ? ", in play" : ", light only");
                double[] placed = Row(place, mode), removed = Row(remove, mode);
                Row(label + ", place", placed, Row(plainPlace, mode), "us", check);
                Row(label + ", remove", removed, Row(plainRemove, mode), "us", check);
                medians[mode, 0] = MedianOf(placed);
                medians[mode, 1] = MedianOf(removed);
            }
            Console.WriteLine("    (in play beside light only, medians: place +" +
                ((medians[1, 0] - medians[0, 0]) * 1e-3).ToString("0.###", CultureInfo.InvariantCulture) + " us, remove " +
                (medians[1, 1] / medians[0, 1]).ToString("0.00", CultureInfo.InvariantCulture) + "x)");
        }

        static double[] Row(double[,] table, int row)
        {
            var values = new double[table.GetLength(1)];
            for (int k = 0; k < values.Length; k++)
                values[k] = table[row, k];
            return values;
        }

        static double MeanOfFastest(double[] samples)
        {
            var sorted = (double[])samples.Clone();
            Array.Sort(sorted);
            int kept = sorted.Length - sorted.Length / 20;
            double sum = 0;
            for (int k = 0; k < kept; k++)
                sum += sorted[k];
            return sum / kept;
        }

        // ---- queueing every updating cell ----

        // A 256x64x256 world of stone under rolling hills, still water over the low ground up to
        // height 36 (a tenth of the cells) and air above: QueueAllUpdatingTiles beside a plain scan of
        // the same records in memory order that lists the same cells.
        static void UpdatingCells()
        {
            var world = new TileBenchmarks.BenchWorld(8, 6, 8);
            TileManager tiles = world.tiles;
            for (int x = 0; x < 256; x++)
                for (int z = 0; z < 256; z++)
                {
                    int height = 30 + (int)(12 * Math.Sin(x * 0.05) * Math.Cos(z * 0.04));
                    for (int y = 0; y < 36; y++)
                        tiles.SetTileType(x, y, z, y < height ? Stone : TileBenchmarks.Still);
                }
            tiles.UpdatesEnabled = true;
            var isStill = new bool[256];
            isStill[TileBenchmarks.Still] = true;
            var listed = new int[tiles.SizeX * tiles.SizeY * tiles.SizeZ];
            var records = new uint[listed.Length];
            for (int z = 0, i = 0; z < tiles.SizeZ; z++)
                for (int y = 0; y < tiles.SizeY; y++)
                    for (int x = 0; x < tiles.SizeX; x++)
                        records[i++] = tiles.GetTile(x, y, z).ToUInt32();
            int found = 0;
            double[] reference;
            double[] library = Samples(9, null, tiles.QueueAllUpdatingTiles, () => found = ScanInMemoryOrder(records, isStill, listed), () =>
            {
                if (tiles.PendingUpdateCount != found)
                    throw new InvalidOperationException("queued " + tiles.PendingUpdateCount + " cells, the scan found " + found);
                // The tick runs the updates, which change nothing, and clears the queued flags.
                tiles.Tick();
            }, out reference);
            Row("QueueAllUpdatingTiles 256x64x256, " + found + " cells", library, reference, "ms", null);
            double cells = listed.Length;
            Console.WriteLine("    (per cell of the world: " + (MedianOf(library) / cells).ToString("0.00", CultureInfo.InvariantCulture) +
                " ns, memory-order scan " + (MedianOf(reference) / cells).ToString("0.00", CultureInfo.InvariantCulture) + " ns)");
        }

        // The plain reference: a copy of the cells' records (the type in the low byte) in one array,
        // read in memory order.
        static int ScanInMemoryOrder(uint[] records, bool[] updating, int[] listed)
        {
            int found = 0;
            for (int i = 0; i < records.Length; i++)
                if (updating[records[i] & 0xFF])
                    listed[found++] = i;
            return found;
        }

        // ---- save and load of game-generated worlds ----

        [StructLayout(LayoutKind.Sequential)]
        struct ZStream
        {
            public IntPtr nextIn;
            public uint availIn;
            public UIntPtr totalIn;
            public IntPtr nextOut;
            public uint availOut;
            public UIntPtr totalOut;
            public IntPtr msg;
            public IntPtr state;
            public IntPtr zalloc;
            public IntPtr zfree;
            public IntPtr opaque;
            public int dataType;
            public UIntPtr adler;
            public UIntPtr reserved;
        }

        [DllImport("libz.so.1")]
        static extern IntPtr zlibVersion();
        [DllImport("libz.so.1")]
        static extern int inflateInit2_(ref ZStream stream, int windowBits, IntPtr version, int size);
        [DllImport("libz.so.1")]
        static extern int inflate(ref ZStream stream, int flush);
        [DllImport("libz.so.1")]
        static extern int inflateEnd(ref ZStream stream);
        [DllImport("libz.so.1")]
        static extern int deflateInit2_(ref ZStream stream, int level, int method, int windowBits, int memLevel, int strategy,
            IntPtr version, int size);
        [DllImport("libz.so.1")]
        static extern int deflate(ref ZStream stream, int flush);
        [DllImport("libz.so.1")]
        static extern int deflateEnd(ref ZStream stream);

        // One inflate call of the whole gzip member at data[offset..] into output; returns the bytes produced.
        static int Inflate(byte[] data, int offset, byte[] output)
        {
            var z = new ZStream();
            GCHandle input = GCHandle.Alloc(data, GCHandleType.Pinned), target = GCHandle.Alloc(output, GCHandleType.Pinned);
            try
            {
                if (inflateInit2_(ref z, 31, zlibVersion(), Marshal.SizeOf(typeof(ZStream))) != 0)
                    throw new InvalidOperationException("inflateInit2 failed");
                z.nextIn = input.AddrOfPinnedObject() + offset;
                z.availIn = (uint)(data.Length - offset);
                z.nextOut = target.AddrOfPinnedObject();
                z.availOut = (uint)output.Length;
                int result = inflate(ref z, 4);
                int produced = output.Length - (int)z.availOut;
                inflateEnd(ref z);
                if (result != 1)
                    throw new InvalidDataException("inflate ended with " + result);
                return produced;
            }
            finally
            {
                input.Free();
                target.Free();
            }
        }

        // One deflate call at level 1 (gzip) of the whole payload; returns the compressed length.
        static int Deflate(byte[] data, byte[] output)
        {
            var z = new ZStream();
            GCHandle input = GCHandle.Alloc(data, GCHandleType.Pinned), target = GCHandle.Alloc(output, GCHandleType.Pinned);
            try
            {
                if (deflateInit2_(ref z, 1, 8, 31, 8, 0, zlibVersion(), Marshal.SizeOf(typeof(ZStream))) != 0)
                    throw new InvalidOperationException("deflateInit2 failed");
                z.nextIn = input.AddrOfPinnedObject();
                z.availIn = (uint)data.Length;
                z.nextOut = target.AddrOfPinnedObject();
                z.availOut = (uint)output.Length;
                int result = deflate(ref z, 4);
                int produced = output.Length - (int)z.availOut;
                deflateEnd(ref z);
                if (result != 1)
                    throw new InvalidDataException("deflate ended with " + result);
                return produced;
            }
            finally
            {
                input.Free();
                target.Free();
            }
        }

        static WorldConfig LoadConfig()
        {
            string folder = GenerationBenchmarks.FindConfigFolder();
            string[] t = Array.ConvertAll(WorldConfigLoader.DocumentNames, n => File.ReadAllText(Path.Combine(folder, n)));
            return new WorldConfigLoader().Load(t[0], t[1], t[2], t[3], t[4]);
        }

        static WorldCreationParameters Parameters(WorldConfig config, string generator)
        {
            return new WorldCreationParameters
            {
                sizePreset = new WorldSizePreset("bench", 8, 6, 8),
                dayCycle = config.dayCycles[0],
                generatorPreset = config.FindGeneratorPreset(generator),
                tileDefinitions = config.tileDefinitions,
                itemDefinitions = config.itemDefinitions,
                objectDefinitions = config.objectDefinitions,
                playerDefinition = config.playerDefinition,
                gameMode = GameModeEntry.GetAll()[0],
            };
        }

        // Runs of the library and the reference taken in turn, after one warm-up round, so that both see
        // the same load of a shared machine: the library's times, the reference's into reference. Each
        // round may be prepared (before) and checked or cleaned up (after) untimed.
        static double[] Samples(int runs, Action before, Action library, Action referenceAction, Action after,
            out double[] reference)
        {
            var times = new double[runs];
            reference = new double[runs];
            for (int round = -1; round < runs; round++)
            {
                if (before != null)
                    before();
                GC.Collect();
                long start = Now();
                library();
                double ns = Nanoseconds(start);
                GC.Collect();
                start = Now();
                referenceAction();
                double rns = Nanoseconds(start);
                if (after != null)
                    after();
                if (round >= 0)
                {
                    times[round] = ns;
                    reference[round] = rns;
                }
            }
            return times;
        }

        static double[] Samples(Action library, Action referenceAction, out double[] reference)
        {
            return Samples(9, null, library, referenceAction, null, out reference);
        }

        static void SaveAndLoad()
        {
            WorldConfig config = LoadConfig();
            foreach (string generator in new[] { "medium", "islands", "large" })
            {
                WorldCreationParameters parameters = Parameters(config, generator);
                // A fixed seed: every run loads the same worlds, so that runs compare.
                GenerationBenchmarks.SeedAll(parameters.generatorPreset.generator, 7);
                var world = new World(null, null);
                WorldGenerationRunner runner = world.Create(parameters);
                while (!runner.Step())
                {
                }
                byte[] image = world.Save();

                // The payload as the image carries it: after the identifier string and the length.
                int offset = 1 + World.SaveIdentifier.Length + 4;
                var payload = new byte[BitConverter.ToInt32(image, offset - 4)];
                var packed = new byte[payload.Length + (1 << 20)];
                int produced = Inflate(image, offset, payload);
                string label = "256x64x256 '" + generator + "' (" + (image.Length / 1024) + " KiB, " + (payload.Length >> 20) + " MiB payload)";

                // The tile section into a stream with room for it, beside a plain copy of as many bytes.
                TileManager tiles = world.TileManager;
                var section = new MemoryStream(payload.Length);
                var writer = new BinaryWriter(section);
                var copy = new byte[payload.Length];
                double[] plainCopy;
                double[] tileSection = Samples(() => { section.Position = 0; tiles.Save(writer); writer.Flush(); },
                    () => Buffer.BlockCopy(payload, 0, copy, 0, payload.Length), out plainCopy);
                Row("tile section " + label + " beside a copy", tileSection, plainCopy, "ms", null);

                double[] deflate;
                double[] save = Samples(() => world.Save(), () => Deflate(payload, packed), out deflate);

                var loaded = new World(null, null);
                double[] inflate;
                double[] load = Samples(() => loaded.Load(parameters, image), () => Inflate(image, offset, new byte[payload.Length]), out inflate);
                double[] unused;
                double[] warm = Samples(() => Inflate(image, offset, payload), () => { }, out unused);
                byte[] again = loaded.Save();
                var payloadAgain = new byte[payload.Length];
                string check = produced == payload.Length && Inflate(again, offset, payloadAgain) == payload.Length &&
                    Equal(payload, payloadAgain) ? null : "MISMATCH: the loaded world saves another payload";
                Row("World.Save " + label, save, deflate, "ms", check);
                Row("World.Load " + label, load, inflate, "ms", check);
                // The load to a world ready for its first tick beside the gunzip tool inflating the same
                // gzip stream (the image after its identifier and length) to /dev/null, whole process.
                string gzipFile = Path.Combine(Path.GetTempPath(), "tarnholm-bench-" + generator + ".gz");
                using (var file = File.Create(gzipFile))
                    file.Write(image, offset, image.Length - offset);
                double[] gunzip;
                double[] loadBesideTool = Samples(() => loaded.Load(parameters, image), () => Gunzip(gzipFile), out gunzip);
                File.Delete(gzipFile);
                Row("World.Load " + label + " beside gunzip", loadBesideTool, gunzip, "ms", check);
                Console.WriteLine("    (liquid cells: " + LiquidCells(loaded) + ", pending updates after the load: " +
                    loaded.TileManager.PendingUpdateCount + ")");
                Console.WriteLine("    (zlib into a reused array: " + (MedianOf(warm) * 1e-6).ToString("0.###", CultureInfo.InvariantCulture) + " ms)");
                world.Clear();
                loaded.Clear();
            }
        }

        static void Gunzip(string path)
        {
            var start = new ProcessStartInfo("sh", "-c 'gunzip -c \"" + path + "\" > /dev/null'") { UseShellExecute = false };
            using (Process tool = Process.Start(start))
            {
                tool.WaitForExit();
                if (tool.ExitCode != 0)
                    throw new InvalidOperationException("gunzip ended with " + tool.ExitCode);
            }
        }

        static int LiquidCells(World world)
        {
            int count = 0;
            for (int x = 0; x < world.SizeX; x++)
                for (int y = 0; y < world.SizeY; y++)
                    for (int z = 0; z < world.SizeZ; z++)
                        count += world.TileManager.IsTileLiquid(x, y, z) ? 1 : 0;
            return count;
        }

        static bool Equal(byte[] a, byte[] b)
        {
            if (a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; i++)
                if (a[i] != b[i])
                    return false;
            return true;
        }
    }
}
