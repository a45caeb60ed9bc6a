using System;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.Linq;
using System.Net;
using System.Threading;
using Tarnholm;
using Tarnholm.Config;
using Tarnholm.Generation;
using Tarnholm.Log;
using Tarnholm.Network;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;

namespace WorldTool
{
    /// <summary>
    /// "host" generates a world from the game's configuration and serves it on a TCP port; "join HOST" joins one. Both then run
    /// the world at about 60 updates a second and take line commands on standard input:
    /// "place X Y Z TYPE" edits through the world's operations, "get X Y Z" prints "tile X Y Z TYPE",
    /// "players" prints "players N", "quit" ends. Log lines are printed as "log: ...".
    /// </summary>
    static class NetworkCommands
    {
        public const string Usage =
            "       WorldTool host [--port N] [--bind ADDRESS] [--preset NAME] [--size NAME] [--day NAME] [--config DIR]\n" +
            "                      [--seconds N] [--hello-timeout S] [--idle-timeout S] [--frame-timeout S] [--max-connections N]\n" +
            "       WorldTool join HOST [--port N] [--seconds N] [--config DIR]\n";

        /// <summary>The size and generator preset hosted without --preset, as in "demo".</summary>
        const string DefaultPreset = "medium";

        sealed class Views : IObjectViewListener, ILogListener
        {
            public void ObjectCreated(Tarnholm.Objects.WorldObject o) { }
            public void ObjectUpdated(Tarnholm.Objects.WorldObject o) { }
            public void ObjectRemoved(Tarnholm.Objects.WorldObject o) { }

            public void OnLog(LogLevel level, string message)
            {
                Say("log: " + level + " " + message);
            }
        }

        public static int Run(string command, Dictionary<string, string> options)
        {
            StaticInfoHolder.GetInstance().Listener = new Views();
            return command == "host" ? Host(options) : Join(options);
        }

        static string Get(Dictionary<string, string> options, string name, string fallback)
        {
            string value;
            return options.TryGetValue(name, out value) ? value : fallback;
        }

        static double Number(Dictionary<string, string> options, string name, double fallback)
        {
            string text;
            return options.TryGetValue(name, out text) ? double.Parse(text, CultureInfo.InvariantCulture) : fallback;
        }

        static void Say(string line)
        {
            Console.WriteLine(line);
            Console.Out.Flush();
        }

        static int Host(Dictionary<string, string> options)
        {
            string folder = GameConfig.FindFolder(options);
            WorldConfig config = GameConfig.Load(folder);
            // The presets are checked before the port is opened; the game mode is the server itself.
            WorldCreationParameters parameters = GameConfig.Parameters(config, options, "host", DefaultPreset, null);
            var server = new ServerWorldOperations(new StandardWorldOperations(), true,
                IPAddress.Parse(Get(options, "bind", "0.0.0.0")), (int)Number(options, "port", NetworkServer.DefaultPort));
            parameters.gameMode = new GameModeEntry(server, "Hosted world", "A world shared over the network");
            WorldSizePreset size = parameters.sizePreset;
            GameConfig.Print("Hosting \"{0}\" on a {1} x {2} x {3} world ({4}), configuration {5}", parameters.generatorPreset.name,
                1 << size.bitsX, 1 << size.bitsY, 1 << size.bitsZ, size.name, folder);
            var world = new World(new Views(), null);
            GameConfig.Generate(world, parameters, 30);
            server.Server.HelloTimeout = Number(options, "hello-timeout", NetworkServer.DefaultHelloTimeout);
            server.Server.IdleTimeout = Number(options, "idle-timeout", NetworkServer.DefaultIdleTimeout);
            server.Server.FrameTimeout = Number(options, "frame-timeout", NetworkServer.DefaultFrameTimeout);
            server.Server.MaxConnections = (int)Number(options, "max-connections", NetworkServer.DefaultMaxConnections);
            Say(string.Format(CultureInfo.InvariantCulture, "listening {0} world {1} {2} {3}", server.LocalPort, world.SizeX, world.SizeY, world.SizeZ));
            int result = RunWorld(world, options, () => null);
            world.Clear();
            return result;
        }

        static int Join(Dictionary<string, string> options)
        {
            string host = Get(options, "file", null);
            if (host == null)
                throw new ArgumentException("join needs the host's name or address");
            // The configuration's size presets bound the world image the host may send.
            WorldConfig config = GameConfig.Load(GameConfig.FindFolder(options));
            var client = new ClientWorldOperations(host, (int)Number(options, "port", NetworkServer.DefaultPort), config.sizePresets);
            var clock = Stopwatch.StartNew();
            while (!client.IsJoined && !client.IsDisconnected)
            {
                client.Update(0.016f);
                Thread.Sleep(5);
                if (clock.Elapsed.TotalSeconds > Number(options, "seconds", 3600))
                {
                    Say("disconnected no world image arrived");
                    return 1;
                }
            }
            if (client.IsDisconnected)
            {
                Say("disconnected " + client.DisconnectReason);
                return 1;
            }
            var world = new World(new Views(), null);
            client.LoadWorld(world);
            Say(string.Format(CultureInfo.InvariantCulture, "joined {0} {1} {2} player {3}", world.SizeX, world.SizeY, world.SizeZ,
                world.PlayerManager.LocalPlayer.id));
            int result = RunWorld(world, options, () => client.IsDisconnected ? client.DisconnectReason : null);
            world.Clear();
            return result;
        }

        // Updates the world about 60 times a second and carries out the commands read from standard input.
        static int RunWorld(World world, Dictionary<string, string> options, Func<string> disconnected)
        {
            var lines = new ConcurrentQueue<string>();
            var reader = new Thread(() =>
            {
                string line;
                while ((line = Console.In.ReadLine()) != null)
                    lines.Enqueue(line);
                lines.Enqueue("quit");
            }) { IsBackground = true };
            reader.Start();
            double seconds = Number(options, "seconds", double.MaxValue);
            var clock = Stopwatch.StartNew();
            double last = 0;
            while (clock.Elapsed.TotalSeconds < seconds)
            {
                double now = clock.Elapsed.TotalSeconds;
                world.Update((float)Math.Min(0.1, now - last));
                last = now;
                string reason = disconnected();
                if (reason != null)
                {
                    Say("disconnected " + reason);
                    return 1;
                }
                string command;
                while (lines.TryDequeue(out command))
                    if (!Execute(world, command))
                        return 0;
                Thread.Sleep(15);
            }
            return 0;
        }

        static bool Execute(World world, string command)
        {
            string[] words = command.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
            if (words.Length == 0)
                return true;
            try
            {
                int[] n = words.Skip(1).Select(w => int.Parse(w, CultureInfo.InvariantCulture)).ToArray();
                switch (words[0])
                {
                    case "quit":
                        return false;
                    case "place":
                        world.Operations.CreateTile(n[0], n[1], n[2], checked((byte)n[3]));
                        break;
                    case "get":
                        Say(string.Format(CultureInfo.InvariantCulture, "tile {0} {1} {2} {3}", n[0], n[1], n[2],
                            world.TileManager.GetTileType(n[0], n[1], n[2])));
                        break;
                    case "players":
                        Say("players " + world.PlayerManager.Count);
                        break;
                    default:
                        Say("error unknown command " + words[0]);
                        break;
                }
            }
            catch (Exception e)
            {
                if (e is FormatException || e is IndexOutOfRangeException || e is OverflowException || e is ArgumentException)
                    Say("error " + e.Message);
                else
                    throw;
            }
            return true;
        }
    }
}
