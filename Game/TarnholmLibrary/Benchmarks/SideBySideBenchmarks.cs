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

        static void Row(string name, double library, double reference, string unit, string check)
        {
            double scale = unit == "ms" ? 1e-6 : 1e-3;
            Console.WriteLine("  {0,-52} {1,10} {2,10}  {3,6}x  {4}", name,
                (library * scale).ToString("0.###", CultureInfo.InvariantCulture) + " " + unit,
                (reference * scale).ToString("0.###", CultureInfo.InvariantCulture) + " " + unit,
                (library / reference).ToString("0.00", CultureInfo.InvariantCulture),
                check ?? "same result");
        }

        static long Now()
        {
            return Stopwatch.GetTimestamp();
        }

        static double Nanoseconds(long start)
        {
            return (Stopwatch.GetTimestamp() - start) * 1e9 / Stopwatch.Frequency;
        }

        public static void Run()
        {
            Console.WriteLine("== side by side: library, plain reference, ratio");
            Sources();
            Ambient();
            Edits();
            SaveAndLoad();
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

        static List<TilePosition> SourcePositions(TileManager tiles)
        {
            var random = new RandomSource(7);
            var positions = new List<TilePosition>();
            while (positions.Count < 400)
            {
                int x = random.NextInt(0, 128), z = random.NextInt(0, 128);
                int y = random.NextInt(tiles.GetColumnTop(x, z) + 1, 128);
                positions.Add(new TilePosition(x, y, z));
            }
            return positions;
        }

        static void Sources()
        {
            List<TilePosition> positions = SourcePositions(Hills128().tiles);
            foreach (bool inPlay in new[] { false, true })
            {
                double library = double.MaxValue, reference = double.MaxValue;
                string check = null;
                // The first run warms up; of the others the fastest of each counts, library and reference
                // taking turns so that both see the same load of a shared machine.
                for (int run = 0; run < 9; run++)
                {
                    TileBenchmarks.BenchWorld world = Hills128();
                    TileManager tiles = world.tiles;
                    if (inPlay)
                        TileBenchmarks.Running(world);
                    else
                        tiles.LightingEnabled = true;
                    var plain = new ReferenceLight(7, 7, 7);
                    plain.CopyFrom(tiles, true);

                    GC.Collect();
                    long start = Now();
                    foreach (TilePosition p in positions)
                        tiles.SetTileType(p.x, p.y, p.z, Lamp15);
                    double ns = Nanoseconds(start);

                    GC.Collect();
                    start = Now();
                    foreach (TilePosition p in positions)
                        plain.AddSource(p.x | p.y << 7 | p.z << 14, 15);
                    double rns = Nanoseconds(start);
                    if (run > 0)
                    {
                        library = Math.Min(library, ns);
                        reference = Math.Min(reference, rns);
                    }
                    check = check ?? plain.Compare(tiles);
                }
                Row(inPlay ? "400 sources of 15 in 128^3, sectors/reports/updates" : "400 sources of 15 in 128^3, light only",
                    library, reference, "ms", check);
            }
        }

        // ---- ambient light from scratch ----

        static void Ambient()
        {
            TileBenchmarks.BenchWorld world = TileBenchmarks.Terrain(false);
            TileManager tiles = world.tiles;
            var plain = new ReferenceLight(8, 7, 8);
            plain.CopyFrom(tiles, false);
            double library = double.MaxValue, reference = double.MaxValue;
            for (int run = 0; run < 4; run++)
            {
                GC.Collect();
                long start = Now();
                AmbientLighting.InitializeAmbientLight(tiles);
                double ns = Nanoseconds(start);
                start = Now();
                plain.SkyFromScratch();
                double rns = Nanoseconds(start);
                if (run > 0)
                {
                    library = Math.Min(library, ns);
                    reference = Math.Min(reference, rns);
                }
            }
            Row("ambient light of 256x128x256 from scratch", library, reference, "ms", plain.Compare(tiles));
        }

        // ---- single opaque edits ----

        static void Edits()
        {
            foreach (bool inPlay in new[] { false, true })
            {
                TileBenchmarks.BenchWorld world = TileBenchmarks.Terrain(false);
                TileManager tiles = world.tiles;
                AmbientLighting.InitializeAmbientLight(tiles);
                SourceLighting.InitializeSourceLight(tiles);
                if (inPlay)
                    TileBenchmarks.Running(world);
                else
                    tiles.LightingEnabled = true;
                var plain = new ReferenceLight(8, 7, 8);
                plain.CopyFrom(tiles, true);
                var random = new RandomSource(5);
                string mode = inPlay ? ", in play" : ", light only";

                var open = new List<TilePosition>();
                for (int i = 0; i < 220; i++)
                {
                    int x = random.NextInt(8, 248), z = random.NextInt(8, 248);
                    open.Add(new TilePosition(x, tiles.GetColumnTop(x, z) + 1, z));
                }
                EditRows("opaque edit in open land" + mode, tiles, plain, open);

                const int rx = 100, rz = 100, roofY = 90;
                for (int x = rx; x < rx + 30; x++)
                    for (int z = rz; z < rz + 30; z++)
                        tiles.SetTileType(x, roofY, z, Stone);
                plain.CopyFrom(tiles, true);
                var roofed = new List<TilePosition>();
                for (int i = 0; i < 220; i++)
                    roofed.Add(new TilePosition(rx + 5 + random.NextInt(20), roofY - 5, rz + 5 + random.NextInt(20)));
                EditRows("opaque edit under a 30x30 roof" + mode, tiles, plain, roofed);
            }
        }

        // The first 20 edits warm up; the rest are timed one by one, placing and removing a stone. Each
        // row gives the mean of the single edits without the slowest twentieth: the occasional interrupt
        // or collection that lands inside one sub-microsecond sample would dominate a plain mean, and the
        // timer counts in steps of 100 ns, too coarse for a median.
        static void EditRows(string name, TileManager tiles, ReferenceLight plain, List<TilePosition> cells)
        {
            int n = cells.Count - 20;
            var place = new double[n];
            var remove = new double[n];
            var plainPlace = new double[n];
            var plainRemove = new double[n];
            for (int k = 0; k < cells.Count; k++)
            {
                TilePosition p = cells[k];
                int i = p.x | p.y << tiles.BitsX | p.z << (tiles.BitsX + tiles.BitsY);
                long start = Now();
                tiles.SetTileType(p.x, p.y, p.z, Stone);
                double a = Nanoseconds(start);
                start = Now();
                tiles.SetTileType(p.x, p.y, p.z, Air);
                double b = Nanoseconds(start);
                start = Now();
                plain.PlaceOpaque(i);
                double c = Nanoseconds(start);
                start = Now();
                plain.RemoveOpaque(i);
                double d = Nanoseconds(start);
                // As in play, an update tick between edits works off the queued cells.
                tiles.Tick();
                if (k >= 20)
                {
                    place[k - 20] = a;
                    remove[k - 20] = b;
                    plainPlace[k - 20] = c;
                    plainRemove[k - 20] = d;
                }
            }
            string check = plain.Compare(tiles);
            Row(name + ", place", MeanOfFastest(place), MeanOfFastest(plainPlace), "us", check);
            Row(name + ", remove", MeanOfFastest(remove), MeanOfFastest(plainRemove), "us", check);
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

        static double Median(Action action)
        {
            double other;
            return Medians(action, null, out other);
        }

        // The medians of library and reference runs taken in turn, so that both see the same load of a
        // shared machine; the reference's median goes to reference (none without a reference action).
        static double Medians(Action library, Action referenceAction, out double reference)
        {
            library();
            if (referenceAction != null)
                referenceAction();
            const int Runs = 9;
            var times = new double[Runs];
            var referenceTimes = new double[Runs];
            for (int i = 0; i < Runs; i++)
            {
                if (referenceAction != null)
                {
                    GC.Collect();
                    long at = Now();
                    referenceAction();
                    referenceTimes[i] = Nanoseconds(at);
                }
                GC.Collect();
                long start = Now();
                library();
                times[i] = Nanoseconds(start);
            }
            Array.Sort(times);
            Array.Sort(referenceTimes);
            reference = referenceTimes[Runs / 2];
            return times[Runs / 2];
        }

        static void SaveAndLoad()
        {
            WorldConfig config = LoadConfig();
            foreach (string generator in new[] { "medium", "islands" })
            {
                WorldCreationParameters parameters = Parameters(config, generator);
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
                // A load makes a new world, so the reference inflates into a new array too; the figure
                // into a reused one shows what first touching fresh memory costs on this machine.
                double warm = Median(() => Inflate(image, offset, payload));
                int produced = Inflate(image, offset, payload);
                double deflate;
                double save = Medians(() => world.Save(), () => Deflate(payload, packed), out deflate);

                var loaded = new World(null, null);
                double inflate;
                double load = Medians(() => loaded.Load(parameters, image), () => Inflate(image, offset, new byte[payload.Length]), out inflate);
                byte[] again = loaded.Save();
                var payloadAgain = new byte[payload.Length];
                string check = produced == payload.Length && Inflate(again, offset, payloadAgain) == payload.Length &&
                    Equal(payload, payloadAgain) ? null : "MISMATCH: the loaded world saves another payload";
                string label = "256x64x256 '" + generator + "' (" + (image.Length / 1024) + " KiB, " + (payload.Length >> 20) + " MiB payload)";
                Row("World.Save " + label, save, deflate, "ms", check);
                Row("World.Load " + label, load, inflate, "ms", check);
                Console.WriteLine("    (zlib into a reused array: " + (warm * 1e-6).ToString("0.###", CultureInfo.InvariantCulture) + " ms)");
                world.Clear();
                loaded.Clear();
            }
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
