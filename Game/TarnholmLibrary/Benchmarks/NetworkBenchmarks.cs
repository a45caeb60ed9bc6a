using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Threading;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Light;
using Tarnholm.Network;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;

namespace Tarnholm.Benchmarks
{
    /// <summary>
    /// The server's hot paths over loopback: one update that sends 1,000 tile changes to 8 clients, and
    /// a client joining the largest world preset (building the transfer image, sending and receiving it).
    /// </summary>
    static class NetworkBenchmarks
    {
        static void Report(string name, string value)
        {
            Console.WriteLine("  {0,-52} {1}", name, value);
        }

        static string Ms(double value)
        {
            return value.ToString("F3", CultureInfo.InvariantCulture) + " ms";
        }

        static double Median(List<double> times)
        {
            times.Sort();
            return times[times.Count / 2];
        }

        sealed class FlatGenerator : WorldGenerator
        {
            public override bool Step(World world)
            {
                for (int x = 0; x < world.SizeX; x++)
                    for (int z = 0; z < world.SizeZ; z++)
                        for (int y = 0; y < 8; y++)
                            world.TileManager.SetTileType(x, y, z, 1);
                return true;
            }
        }

        static WorldCreationParameters SmallParameters(GameModeEntry mode)
        {
            var tiles = new[]
            {
                new TileDefinition { type = 0, name = "Empty" },
                new TileDefinition { type = 1, name = "Stone", solid = true, opaque = true, energy = 5 },
            };
            var body = new TilePosition(1, 2, 1);
            return new WorldCreationParameters
            {
                sizePreset = new WorldSizePreset("bench", 7, 6, 7),
                dayCycle = new DayCycleDefinition { name = "day", length = 100, keyframes = new[] { new DayCycleKeyframe(0f, 100), new DayCycleKeyframe(1f, 100) } },
                generatorPreset = new GeneratorPreset("flat", new FlatGenerator()),
                tileDefinitions = tiles,
                itemDefinitions = new ItemDefinition[0],
                objectDefinitions = new[]
                {
                    new ObjectDefinition { name = PlayerManager.LocalPlayerDefinitionName, size = body },
                    new ObjectDefinition { name = PlayerManager.RemotePlayerDefinitionName, size = body },
                },
                playerDefinition = new PlayerDefinition { firstList = new int[0], secondList = new int[0] },
                gameMode = mode,
            };
        }

        static World Host(WorldCreationParameters parameters, out ServerWorldOperations server)
        {
            server = new ServerWorldOperations(new StandardWorldOperations(), true, IPAddress.Loopback, 0);
            parameters.gameMode = new GameModeEntry(server, "bench", "bench");
            var world = new World(null, null);
            WorldGenerationRunner runner = world.Create(parameters);
            while (!runner.Step())
            {
            }
            return world;
        }

        static bool Pump(Func<bool> done, Action step, double seconds)
        {
            var clock = Stopwatch.StartNew();
            while (!done())
            {
                if (clock.Elapsed.TotalSeconds > seconds)
                    return false;
                step();
            }
            return true;
        }

        public static void Run()
        {
            Console.WriteLine("network");
            TileChangesToEightClients();
            JoinLargestPreset();
        }

        static void TileChangesToEightClients()
        {
            ServerWorldOperations server;
            World world = Host(SmallParameters(null), out server);
            var clients = new List<Socket>();
            var sink = new byte[1 << 20];
            for (int i = 0; i < 8; i++)
            {
                var socket = new Socket(AddressFamily.InterNetwork, SocketType.Stream, ProtocolType.Tcp);
                socket.Connect(new IPEndPoint(IPAddress.Loopback, server.LocalPort));
                socket.Send(new[] { NetworkConnection.HelloByte });
                clients.Add(socket);
            }
            Action drain = () =>
            {
                foreach (Socket socket in clients)
                    while (socket.Available > 0)
                        socket.Receive(sink, Math.Min(sink.Length, socket.Available), SocketFlags.None);
            };
            if (!Pump(() => server.Server.Connections.Count(c => c.PlayerId >= 0) == 8, () => { world.Update(0f); drain(); }, 20))
                throw new InvalidOperationException("the clients did not join");
            for (int i = 0; i < 50; i++)
            {
                world.Update(0f);
                drain();
            }
            var times = new List<double>();
            for (int round = 0; round < 300; round++)
            {
                for (int i = 0; i < 1000; i++)
                    world.TileManager.SetTileType(i & 127, 8 + (round & 1), (i >> 7) & 127, (byte)((round + 1) & 1));
                var clock = Stopwatch.StartNew();
                server.Update(0f);
                times.Add(clock.Elapsed.TotalMilliseconds);
                drain();
                Thread.Sleep(0);
            }
            Report("server update: 1,000 tile changes to 8 clients", Ms(Median(times)) + "  (median of 300; " +
                (8 * (4 + 1000 * TileUpdatesCodec.EntrySize + 5) / 1024) + " KiB sent per update)");
            foreach (Socket socket in clients)
                socket.Close();
            world.Clear();
        }

        static WorldCreationParameters LargestPreset()
        {
            string exeDir = Path.GetDirectoryName(typeof(NetworkBenchmarks).Assembly.Location);
            foreach (string dir in new[] { "Game/Client/Config", Path.Combine(exeDir, "../../Game/Client/Config") })
            {
                if (!File.Exists(Path.Combine(dir, WorldConfigLoader.DocumentNames[0])))
                    continue;
                string[] t = WorldConfigLoader.DocumentNames.Select(n => File.ReadAllText(Path.Combine(dir, n))).ToArray();
                WorldConfig config = new WorldConfigLoader().Load(t[0], t[1], t[2], t[3], t[4]);
                WorldSizePreset largest = config.sizePresets.OrderByDescending(p => p.bitsX + p.bitsY + p.bitsZ).First();
                GeneratorPreset generator = config.FindGeneratorPreset(largest.name) ?? config.generatorPresets[0];
                Console.WriteLine("  (the game's largest preset '{0}', {1} x {2} x {3}, generator '{4}')", largest.name,
                    1 << largest.bitsX, 1 << largest.bitsY, 1 << largest.bitsZ, generator.name);
                return new WorldCreationParameters
                {
                    sizePreset = largest, dayCycle = config.dayCycles[0], generatorPreset = generator,
                    tileDefinitions = config.tileDefinitions, itemDefinitions = config.itemDefinitions,
                    objectDefinitions = config.objectDefinitions, playerDefinition = config.playerDefinition,
                };
            }
            Console.WriteLine("  (no game configuration found: a flat 256 x 128 x 256 world)");
            WorldCreationParameters parameters = SmallParameters(null);
            parameters.sizePreset = new WorldSizePreset("largest", 8, 7, 8);
            return parameters;
        }

        static void JoinLargestPreset()
        {
            WorldCreationParameters parameters = LargestPreset();
            WorldSizePreset[] presets = { parameters.sizePreset };
            ServerWorldOperations server;
            World world = Host(parameters, out server);
            Player host = world.PlayerManager.LocalPlayer;
            byte[] image = null;
            var build = new List<double>();
            for (int i = 0; i < 7; i++)
            {
                var clock = Stopwatch.StartNew();
                image = world.SaveForTransfer(host);
                build.Add(clock.Elapsed.TotalMilliseconds);
            }
            Report("build the joiner's image", Ms(Median(build)) + "  (" + (image.Length / 1024) + " KiB)");
            // A join spends only the copy on the main thread; the compression runs on a pool thread.
            var copy = new List<double>();
            var pack = new List<double>();
            World.TransferSnapshot payload = null;
            for (int i = 0; i < 7; i++)
            {
                var clock = Stopwatch.StartNew();
                payload = world.SnapshotForTransfer(host, payload);
                copy.Add(clock.Elapsed.TotalMilliseconds);
                clock.Restart();
                World.PackTransfer(payload);
                pack.Add(clock.Elapsed.TotalMilliseconds);
            }
            Report("  of which on the main thread (copy)", Ms(Median(copy)));
            Report("  and off the main thread (write, deflate)", Ms(Median(pack)));

            var join = new List<double>();
            for (int i = 0; i < 5; i++)
            {
                GC.Collect();
                var clock = Stopwatch.StartNew();
                var client = new ClientWorldOperations("127.0.0.1", server.LocalPort, presets);
                if (!Pump(() => client.IsJoined || client.IsDisconnected, () => { world.Update(0f); client.Update(0f); }, 60) || client.IsDisconnected)
                    throw new InvalidOperationException("the join failed: " + client.DisconnectReason);
                join.Add(clock.Elapsed.TotalMilliseconds);
                client.Shutdown();
                Pump(() => server.Server.Connections.Count == 0, () => world.Update(0f), 10);
            }
            Report("join: connect, build, send and receive the image", Ms(Median(join)) + "  (median of 5, loopback)");
            world.Clear();
        }
    }
}
