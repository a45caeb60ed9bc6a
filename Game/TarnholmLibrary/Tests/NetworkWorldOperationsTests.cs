using System;
using System.Collections.Generic;
using System.Net;
using System.Net.Sockets;
using System.Threading;
using NUnit.Framework;
using Tarnholm.Network;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    /// <summary>A hosted world and clients joined to it over loopback, all stepped from the test's thread.</summary>
    public sealed class NetworkSession : IDisposable
    {
        public const float FrameTime = 0.02f;

        public sealed class Client
        {
            public ClientWorldOperations ops;
            public World world;
            public RecordingViews views = new RecordingViews();

            public void Step()
            {
                if (world != null)
                    world.Update(FrameTime);
                else
                    ops.Update(FrameTime);
            }
        }

        public readonly World hostWorld;
        public readonly ServerWorldOperations server;
        public readonly List<Client> clients = new List<Client>();

        public NetworkSession(int bitsX = 4, int bitsY = 4, int bitsZ = 4)
        {
            server = new ServerWorldOperations(new StandardWorldOperations(), true, IPAddress.Loopback, 0);
            hostWorld = new World(new RecordingViews(), null);
            var runner = hostWorld.Create(TestWorlds.Parameters(bitsX, bitsY, bitsZ, new FlatFillGenerator(4, TestWorlds.Stone),
                mode: new GameModeEntry(server, "Hosted", "A hosted world")));
            for (int frames = 0; !runner.Step(); frames++)
                Assert.Less(frames, 1000);
        }

        public int Port { get { return server.LocalPort; } }

        public void Step()
        {
            if (hostWorld.Operations != null)
                hostWorld.Update(FrameTime);
            foreach (Client client in clients)
                client.Step();
        }

        public bool Until(Func<bool> done)
        {
            return NetworkTesting.Pump(done, Step);
        }

        /// <summary>A client that has joined and built its world from the image.</summary>
        public Client Join()
        {
            var client = new Client
            {
                ops = new ClientWorldOperations("127.0.0.1", Port, ClientWorldOperations.WorldImageLimit(null), 5),
            };
            clients.Add(client);
            Assert.IsTrue(Until(() => client.ops.IsJoined || client.ops.IsDisconnected), "no world image");
            Assert.IsFalse(client.ops.IsDisconnected, client.ops.DisconnectReason);
            client.world = new World(client.views, null);
            client.ops.LoadWorld(client.world);
            Assert.IsNull(client.ops.WorldImage);
            return client;
        }

        public void Dispose()
        {
            foreach (Client client in clients)
                if (client.world != null)
                    client.world.Clear();
                else
                    client.ops.Shutdown();
            if (hostWorld.Operations != null)
                hostWorld.Clear();
        }
    }

    [TestFixture]
    public class NetworkWorldOperationsTests
    {
        NetworkSession session;
        LogRecorder log;

        [SetUp]
        public void SetUp()
        {
            log = new LogRecorder();
            session = new NetworkSession();
        }

        [TearDown]
        public void TearDown()
        {
            session.Dispose();
            log.Dispose();
        }

        static byte TypeAt(World world, int x, int y, int z)
        {
            return world.TileManager.GetTileType(x, y, z);
        }

        [Test]
        public void JoiningClientsGetTheWorldAndEachOtherButNotThemselves()
        {
            Player host = session.hostWorld.PlayerManager.LocalPlayer;
            Assert.IsNotNull(host, "the host player is created when generation finishes");
            NetworkSession.Client first = session.Join();
            Assert.AreEqual(TestWorlds.Stone, TypeAt(first.world, 3, 3, 3));
            Assert.AreEqual(0, TypeAt(first.world, 3, 4, 3));
            Player local = first.world.PlayerManager.LocalPlayer;
            Assert.AreEqual(session.server.Server.Connections[0].PlayerId, local.id);
            Assert.IsTrue(session.Until(() => first.world.PlayerManager.FindPlayerById(host.id) != null));

            NetworkSession.Client second = session.Join();
            Assert.IsTrue(session.Until(() => second.world.PlayerManager.Count == 3 && first.world.PlayerManager.Count == 3));
            int secondId = second.world.PlayerManager.LocalPlayer.id;
            Assert.AreNotEqual(local.id, secondId);
            Assert.AreEqual(1, Array.FindAll(second.world.PlayerManager.GetPlayers(), p => p.id == secondId).Length);
            Assert.AreEqual(3, session.hostWorld.PlayerManager.Count);
            // Client and server share the process's counters here, and each client resets them when it starts.
            int clientsCounted = NetworkStats.Instance.connectedClients;
            Assert.Greater(clientsCounted, 0);

            // Leaving removes the player everywhere.
            second.world.Clear();
            session.clients.Remove(second);
            Assert.IsTrue(session.Until(() => session.hostWorld.PlayerManager.Count == 2 && first.world.PlayerManager.Count == 2));
            Assert.AreEqual(clientsCounted - 1, NetworkStats.Instance.connectedClients);
        }

        [Test]
        public void ClientEditsChangeNothingUntilTheServerEchoesThemToEveryone()
        {
            NetworkSession.Client a = session.Join();
            NetworkSession.Client b = session.Join();
            a.world.Operations.CreateTile(5, 6, 7, TestWorlds.Sand);
            Assert.AreEqual(0, TypeAt(a.world, 5, 6, 7), "a client does not change its own world");
            Assert.IsTrue(session.Until(() => TypeAt(a.world, 5, 6, 7) == TestWorlds.Sand && TypeAt(b.world, 5, 6, 7) == TestWorlds.Sand));
            Assert.AreEqual(TestWorlds.Sand, TypeAt(session.hostWorld, 5, 6, 7));

            // A host edit reaches both clients; energy and burning travel too.
            session.hostWorld.Operations.UseItemOnTile(5, 6, 7, session.hostWorld.ObjectManager.GetDefinitionByName("Pickaxe"));
            session.hostWorld.TileManager.SetTileBurning(5, 3, 5, true);
            Assert.IsTrue(session.Until(() => a.world.TileManager.GetTileEnergy(5, 6, 7) == 0 && b.world.TileManager.IsTileBurning(5, 3, 5)));
            Assert.AreEqual(0, TypeAt(b.world, 5, 6, 7), "sand of energy 2 is destroyed by the pickaxe");
        }

        [Test]
        public void RepeatedChangesAreSentEachTimeAndLightOnlyChangesNotAtAll()
        {
            session.Join();
            int before = session.server.PendingTileChangeCount;
            TileManager tiles = session.hostWorld.TileManager;
            tiles.SetTileType(1, 5, 1, TestWorlds.Sand);
            tiles.SetTileType(1, 5, 1, TestWorlds.Stone);
            Assert.AreEqual(before + 2, session.server.PendingTileChangeCount);
            tiles.SetTileAmbientLight(2, 8, 2, 3);
            Assert.AreEqual(before + 2, session.server.PendingTileChangeCount);
        }

        [Test]
        public void LargeBatchesAreSplitIntoFramesWithinTheClientLimit()
        {
            session.Dispose();
            session = new NetworkSession(6, 4, 6);
            NetworkSession.Client client = session.Join();
            int received = NetworkStats.Instance.received[MessageType.TileUpdates];
            int changes = ServerWorldOperations.MaxTileUpdatesPerFrame + 100;
            for (int i = 0; i < changes; i++)
                session.server.OnTileChanged(i & 63, 4, (i >> 6) & 63, false);
            session.hostWorld.TileManager.SetTileType(63, 8, 63, TestWorlds.Lamp);
            Assert.IsTrue(session.Until(() => TypeAt(client.world, 63, 8, 63) == TestWorlds.Lamp));
            Assert.IsFalse(client.ops.IsDisconnected, client.ops.DisconnectReason);
            Assert.AreEqual(received + 2, NetworkStats.Instance.received[MessageType.TileUpdates]);
        }

        // The forged state names a player that nothing else moves (one without a connection), and the
        // sender is not stepped afterwards, so its own states cannot overwrite what the forgery changed.
        [Test]
        public void PlayerStateOfAnotherPlayerIsNeitherAppliedNorRelayed()
        {
            NetworkSession.Client a = session.Join();
            NetworkSession.Client b = session.Join();
            Actor other = session.server.CreatePlayer(PlayerManager.RemotePlayerDefinitionName, 4.5f, 6f, 4.5f);
            int aId = a.world.PlayerManager.LocalPlayer.id;
            Assert.IsTrue(session.Until(() => b.world.PlayerManager.FindPlayerById(other.id) != null &&
                b.world.PlayerManager.FindPlayerById(aId) != null));
            Actor aOnHost = session.hostWorld.PlayerManager.FindPlayerById(aId);
            a.ops.Connection.Send(new NetworkMessage(MessageType.PlayerState, new[] { other.id.ToString(), "1", "2", "3", "0", "0", "0" }));
            a.ops.Connection.Update(0);
            for (int i = 0; i < 30; i++)
            {
                session.hostWorld.Update(NetworkSession.FrameTime);
                b.Step();
                Assert.AreEqual(4.5f, other.position.x, "applied to the named player");
                Assert.AreNotEqual(1f, aOnHost.position.x, "applied to the sender's player");
                Assert.AreEqual(4.5f, b.world.PlayerManager.FindPlayerById(other.id).position.x, "relayed for the named player");
                Assert.AreNotEqual(1f, b.world.PlayerManager.FindPlayerById(aId).position.x, "relayed for the sender");
            }
            Assert.AreEqual(2, session.server.Server.Connections.Count, "nobody was dropped");

            // The sender's own state is applied on the server and relayed to the others.
            Player mine = a.world.PlayerManager.LocalPlayer;
            mine.position = new Vector3(2.5f, 9f, 3.25f);
            Assert.IsTrue(session.Until(() => b.world.PlayerManager.FindPlayerById(mine.id).position.z == 3.25f));
            Assert.AreEqual(2.5f, aOnHost.position.x);
        }

        sealed class StateRecorder : IMessageListener
        {
            public readonly List<string> states = new List<string>();
            public bool joined;

            public void OnMessage(NetworkConnection connection, NetworkMessage message)
            {
                if (message.Type == MessageType.WorldImage)
                    joined = true;
                else if (message.Type == MessageType.PlayerState)
                    states.Add(System.Text.Encoding.UTF8.GetString(message.Payload));
            }
        }

        // Padded but valid states, three in one server update: one relay, the last, in the shortest form.
        [Test]
        public void RelayedStateIsTheLastOfTheUpdateRebuiltFromTheCheckedValues()
        {
            NetworkSession.Client a = session.Join();
            var recorder = new StateRecorder();
            var observer = new NetworkConnection();
            observer.Connect("127.0.0.1", session.Port, recorder, 5);
            try
            {
                Assert.IsTrue(session.Until(() => { observer.Update(NetworkServer.FramesPerUpdate); return recorder.joined; }));
                string id = a.world.PlayerManager.LocalPlayer.id.ToString();
                // From here on the client a sends only what the test sends.
                for (int i = 0; i < 10; i++)
                {
                    session.hostWorld.Update(NetworkSession.FrameTime);
                    observer.Update(NetworkServer.FramesPerUpdate);
                    Thread.Sleep(2);
                }
                recorder.states.Clear();
                foreach (string x in new[] { " 0001.50000", "2.5e0", "+0003.2500000000" })
                    a.ops.Connection.Send(new NetworkMessage(MessageType.PlayerState, new[] { id, x, "40.000", "  2.25", "0", "0.0", "0" }));
                a.ops.Connection.Update(0);
                for (int i = 0; i < 20; i++)
                {
                    session.hostWorld.Update(NetworkSession.FrameTime);
                    observer.Update(NetworkServer.FramesPerUpdate);
                    Thread.Sleep(2);
                }
                List<string> mine = recorder.states.FindAll(t => t.StartsWith(id + ",", StringComparison.Ordinal));
                CollectionAssert.AreEqual(new[] { id + ",3.25,40,2.25,0,0,0" }, mine);
                Assert.AreEqual(3.25f, session.hostWorld.PlayerManager.FindPlayerById(int.Parse(id)).position.x);
            }
            finally
            {
                observer.Close();
            }
        }

        // A peer's text in an error reaches the log on one line: a line break cannot forge a log line.
        [Test]
        public void PeerTextInTheLogIsEscaped()
        {
            NetworkSession.Client a = session.Join();
            a.ops.Connection.Send(new NetworkMessage(MessageType.UseItemRequest, new[] { "Pick\\axe\nError: forged\r\u0085", "1", "3", "1" }));
            Assert.IsTrue(session.Until(() => session.server.Server.Connections.Count == 0));
            string line = log.Lines.Find(l => l.Contains("no item is named"));
            Assert.IsNotNull(line, string.Join(" | ", log.Lines));
            StringAssert.Contains("'Pick\\\\axe\\nError: forged\\r\\u0085'", line);
            Assert.AreEqual(-1, line.IndexOfAny(new[] { '\n', '\r', '\u0085' }));
        }

        // With one join at a time, three clients asking at once are all served, one after another, and the
        // edits made meanwhile reach each of them after its image.
        [Test]
        public void JoinsWaitForASlotAndSeeTheEditsMadeWhileWaiting()
        {
            session.server.MaxJoinsInProgress = 1;
            var waiting = new List<NetworkSession.Client>();
            for (int i = 0; i < 3; i++)
            {
                var client = new NetworkSession.Client { ops = new ClientWorldOperations("127.0.0.1", session.Port, ClientWorldOperations.WorldImageLimit(null), 5) };
                session.clients.Add(client);
                waiting.Add(client);
            }
            // Every hello is sent before the host looks, so the clients ask together.
            Assert.IsTrue(NetworkTesting.Pump(() => waiting.TrueForAll(c => !c.ops.Connection.IsConnecting), () => waiting.ForEach(c => c.ops.Update(0f))));
            waiting.ForEach(c => c.ops.Update(0f));
            int mostInProgress = 0;
            int edits = 0;
            Assert.IsTrue(session.Until(() =>
            {
                Assert.LessOrEqual(session.server.JoinsInProgress, 1);
                mostInProgress = Math.Max(mostInProgress, session.server.PendingJoinCount);
                // An edit on the host every round, while the joins go on.
                session.hostWorld.TileManager.SetTileType(edits % 16, 10, edits / 16 % 16, TestWorlds.Sand);
                edits++;
                foreach (NetworkSession.Client c in waiting)
                    if (c.ops.IsJoined && c.world == null)
                    {
                        c.world = new World(c.views, null);
                        c.ops.LoadWorld(c.world);
                    }
                return waiting.TrueForAll(c => c.world != null);
            }));
            Assert.Greater(mostInProgress, 1, "the clients waited together");
            for (int i = 0; i < 10; i++)
                session.Step();
            foreach (NetworkSession.Client c in waiting)
            {
                Assert.IsFalse(c.ops.IsDisconnected, c.ops.DisconnectReason);
                for (int e = 0; e < Math.Min(edits, 256); e++)
                    Assert.AreEqual(TestWorlds.Sand, TypeAt(c.world, e % 16, 10, e / 16 % 16), "edit " + e);
            }
        }

        [Test]
        public void PlayerStateLeavesOnlyWhenTheTimerExceedsTheInterval()
        {
            NetworkSession.Client client = session.Join();
            for (int i = 0; i < 3; i++)
                client.ops.Update(0.2f);
            int sent = NetworkStats.Instance.sent[MessageType.PlayerState];
            client.ops.Update(0.1f);
            Assert.AreEqual(sent, NetworkStats.Instance.sent[MessageType.PlayerState]);
            client.ops.Update(0.001f);
            client.ops.Update(0f);
            Assert.AreEqual(sent + 1, NetworkStats.Instance.sent[MessageType.PlayerState]);
        }

        [Test]
        public void ServerGoingAwayIsReportedNotThrown()
        {
            NetworkSession.Client client = session.Join();
            session.hostWorld.Clear();
            Assert.IsTrue(NetworkTesting.Pump(() => client.ops.IsDisconnected, () => client.world.Update(0.02f)));
            StringAssert.Contains("closed", client.ops.DisconnectReason);
            Assert.IsTrue(log.Contains("disconnected"));
            client.world.Update(0.02f);
            client.world.Operations.CreateTile(1, 5, 1, TestWorlds.Sand);
        }

        [Test]
        public void ConnectThatFailsIsReportedNotThrown()
        {
            int port = session.Port;
            session.hostWorld.Clear();
            var ops = new ClientWorldOperations("127.0.0.1", port, null);
            Assert.IsTrue(NetworkTesting.Pump(() => ops.IsDisconnected, () => ops.Update(0.02f)));
            StringAssert.Contains("ConnectionRefused", ops.DisconnectReason);
        }

        [TestCase(MessageType.CreateTileRequest, "5,1,16,1", "outside the world")]
        [TestCase(MessageType.CreateTileRequest, "5,-1,5,1", "outside the world")]
        [TestCase(MessageType.CreateTileRequest, "6,1,5,1", "not configured")]
        [TestCase(MessageType.CreateTileRequest, "256,1,5,1", "not a byte")]
        [TestCase(MessageType.CreateTileRequest, "5,1,5", "fields instead of 4")]
        [TestCase(MessageType.CreateTileRequest, "5,1,5,1,", "fields instead of 4")]
        [TestCase(MessageType.CreateTileRequest, "5,1.5,5,1", "not an integer")]
        [TestCase(MessageType.ActivateTileRequest, "1,5,2147483647", "outside the world")]
        [TestCase(MessageType.UseItemRequest, "Nothing,1,3,1", "no item")]
        [TestCase(MessageType.UseItemRequest, "Pickaxe,1,3,99", "outside the world")]
        [TestCase(MessageType.PlayerState, "{0},NaN,5,5,0,0,0", "not a finite number")]
        [TestCase(MessageType.PlayerState, "{0},1,5,5,0,-Infinity,0", "not a finite number")]
        [TestCase(MessageType.PlayerState, "{0},1,5,5,0,0", "fields instead of 7")]
        [TestCase(MessageType.TileUpdates, "", "may not send")]
        [TestCase(MessageType.WorldImage, "", "may not send")]
        public void RefusedRequestsThrowAndChangeNothing(int type, string text, string reason)
        {
            NetworkSession.Client client = session.Join();
            Actor player = session.hostWorld.PlayerManager.FindPlayerById(client.world.PlayerManager.LocalPlayer.id);
            Vector3 at = player.position;
            var connection = new NetworkConnection { PlayerId = player.id };
            byte[] before = session.hostWorld.Save();
            var message = new NetworkMessage(type, string.Format(text, player.id).Split(','));
            var error = Assert.Throws<NetworkException>(() => session.server.OnMessage(connection, message));
            StringAssert.Contains(reason, error.Message);
            Assert.AreEqual(at.x, player.position.x);
            session.hostWorld.Update(0f);
            CollectionAssert.AreEqual(new TestWorldCells(before).types, new TestWorldCells(session.hostWorld.Save()).types);
        }

        /// <summary>The tile types of a save image, read back through a fresh world.</summary>
        sealed class TestWorldCells
        {
            public readonly byte[] types;

            public TestWorldCells(byte[] image)
            {
                var world = new World(null, null);
                world.Load(TestWorlds.Parameters(4, 4, 4, new FlatFillGenerator(4, TestWorlds.Stone)), image);
                types = new byte[world.SizeX * world.SizeY * world.SizeZ];
                int i = 0;
                for (int x = 0; x < world.SizeX; x++)
                    for (int y = 0; y < world.SizeY; y++)
                        for (int z = 0; z < world.SizeZ; z++)
                            types[i++] = world.TileManager.GetTileType(x, y, z);
                world.Clear();
            }
        }

        [Test]
        public void AcceptedRequestsAreCarriedOutUnderTheGameModeRules()
        {
            NetworkSession.Client client = session.Join();
            var connection = new NetworkConnection { PlayerId = client.world.PlayerManager.LocalPlayer.id };
            session.server.OnMessage(connection, new NetworkMessage(MessageType.CreateTileRequest, new[] { "5", "1", "5", "1" }));
            session.server.OnMessage(connection, new NetworkMessage(MessageType.CreateTileRequest, new[] { "5", "1", "2", "1" }));
            session.server.OnMessage(connection, new NetworkMessage(MessageType.UseItemRequest, new[] { "Pickaxe", "2", "3", "2" }));
            session.server.OnMessage(connection, new NetworkMessage(MessageType.Unused, new byte[0]));
            Assert.AreEqual(TestWorlds.Sand, TypeAt(session.hostWorld, 1, 5, 1));
            Assert.AreEqual(TestWorlds.Stone, TypeAt(session.hostWorld, 1, 2, 1), "an occupied cell is left alone");
            Assert.AreEqual(3, session.hostWorld.TileManager.GetTileEnergy(2, 3, 2), "the pickaxe takes 2 of the stone's 5");
        }

        [Test]
        public void WorldImageLimitFitsTheLargestPreset()
        {
            var presets = new[] { new WorldSizePreset("s", 6, 6, 6), new WorldSizePreset("l", 8, 7, 8), new WorldSizePreset("none", -1, -1, -1) };
            int limit = ClientWorldOperations.WorldImageLimit(presets);
            Assert.GreaterOrEqual(limit, 4 * (1 << 23) + (1 << 16));
            Assert.AreEqual(NetworkConnection.ClientFrameLimit, ClientWorldOperations.WorldImageLimit(new WorldSizePreset[0]));
        }
    }

    /// <summary>A client against a scripted server: frame pacing before the world exists and checks of what the server sends.</summary>
    [TestFixture]
    public class NetworkClientChecksTests
    {
        Socket listener;
        Socket peer;
        ClientWorldOperations ops;
        LogRecorder log;

        [SetUp]
        public void SetUp()
        {
            log = new LogRecorder();
            Start(null);
        }

        void Start(WorldSizePreset[] presets)
        {
            listener = new Socket(AddressFamily.InterNetwork, SocketType.Stream, ProtocolType.Tcp);
            listener.Bind(new IPEndPoint(IPAddress.Loopback, 0));
            listener.Listen(1);
            ops = new ClientWorldOperations("127.0.0.1", ((IPEndPoint)listener.LocalEndPoint).Port, presets);
            peer = listener.Accept();
            peer.ReceiveTimeout = 60000;
            Assert.IsTrue(NetworkTesting.Pump(() => !ops.Connection.IsConnecting, () => ops.Update(0f)));
        }

        void Stop()
        {
            ops.Shutdown();
            peer.Close();
            listener.Close();
        }

        [TearDown]
        public void TearDown()
        {
            Stop();
            log.Dispose();
        }

        [TestCase(false)]
        [TestCase(true)]
        public void WorldImageLargerThanTheFrameLimitFitsWhenThePresetsNeedIt(bool largePreset)
        {
            if (largePreset)
            {
                Stop();
                Start(new[] { new WorldSizePreset("small", 6, 6, 6), new WorldSizePreset("large", 8, 7, 8) });
            }
            // A large preset's image is above 1 MB; its content does not matter until the game loads it.
            var image = new byte[1200000];
            SendFrame(MessageType.WorldImage, image);
            Assert.IsTrue(NetworkTesting.Pump(() => ops.IsJoined || ops.IsDisconnected, () => ops.Update(0f)));
            Assert.AreEqual(largePreset, ops.IsJoined, ops.DisconnectReason);
            if (!largePreset)
                StringAssert.Contains("above the limit", ops.DisconnectReason);
            else
            {
                // After the image the limit is the ordinary one again.
                SendFrame(MessageType.Unused, new byte[NetworkConnection.ClientFrameLimit]);
                var world = new World(null, null);
                Assert.IsTrue(NetworkTesting.Pump(() => ops.IsDisconnected, () => { world.Operations = ops; ops.SetWorld(world); ops.Update(0f); }));
                StringAssert.Contains("above the limit " + NetworkConnection.ClientFrameLimit, ops.DisconnectReason);
            }
        }

        void SendFrame(int type, byte[] payload)
        {
            peer.Send(NetworkTesting.Header(payload.Length + 1, type));
            peer.Send(payload);
        }

        static byte[] ImageOfASmallWorld()
        {
            World world = TestWorlds.Generated(4, 4, 4, 3);
            var player = (Player)world.PlayerManager.CreatePlayer(world.PlayerManager.GetDefinitionByName(PlayerManager.RemotePlayerDefinitionName), 7, 1, 5, 1, false);
            return world.SaveForTransfer(player);
        }

        [Test]
        public void BeforeTheImageExactlyOneFramePerUpdateIsHandled()
        {
            SendFrame(MessageType.WorldImage, ImageOfASmallWorld());
            SendFrame(MessageType.Unused, new byte[0]);
            SendFrame(MessageType.Unused, new byte[0]);
            int unused = NetworkStats.Instance.received[MessageType.Unused];
            Assert.IsTrue(NetworkTesting.Pump(() => ops.IsJoined, () => ops.Update(0f)));
            ops.Update(0f);
            Assert.AreEqual(unused, NetworkStats.Instance.received[MessageType.Unused], "nothing more before the world is built");
            var world = new World(null, null);
            ops.LoadWorld(world);
            Assert.AreEqual(7, world.PlayerManager.LocalPlayer.id);
            Assert.IsTrue(NetworkTesting.Pump(() => NetworkStats.Instance.received[MessageType.Unused] == unused + 2, () => world.Update(0.02f)));
        }

        static byte[] TileUpdates(int count, params int[] values)
        {
            var bytes = new List<byte>(BitConverter.GetBytes(count));
            foreach (int v in values)
                bytes.AddRange(BitConverter.GetBytes(v));
            return bytes.ToArray();
        }

        [TestCase(2, new[] { 1, 5, 1, TestWorlds.Sand }, "cannot hold")]
        [TestCase(-1, new int[0], "cannot hold")]
        [TestCase(1, new[] { 1, 5, 1 }, "cannot hold")]
        [TestCase(0, new[] { 7 }, "cannot hold")]
        [TestCase(0x10000000, new int[0], "cannot hold")]
        [TestCase(1, new[] { 16, 5, 1, TestWorlds.Sand }, "outside the world")]
        [TestCase(1, new[] { 1, 5, 1, 200 }, "unknown tile type")]
        public void MalformedTileUpdatesEndTheSessionAndChangeNothing(int count, int[] values, string reason)
        {
            SendFrame(MessageType.WorldImage, ImageOfASmallWorld());
            Assert.IsTrue(NetworkTesting.Pump(() => ops.IsJoined, () => ops.Update(0f)));
            var world = new World(null, null);
            ops.LoadWorld(world);
            // A good entry first: it must not be applied either.
            var all = new List<int> { 2, 6, 2, TestWorlds.Lamp };
            all.AddRange(values);
            SendFrame(MessageType.TileUpdates, TileUpdates(count < 0 ? count : count + 1, all.ToArray()));
            Assert.IsTrue(NetworkTesting.Pump(() => ops.IsDisconnected, () => world.Update(0.02f)));
            StringAssert.Contains(reason, ops.DisconnectReason);
            Assert.AreEqual(0, world.TileManager.GetTileType(2, 6, 2));
            Assert.AreEqual(0, world.TileManager.GetTileType(1, 5, 1));
        }

        [Test]
        public void RejectionTextReadAsAFrameLengthEndsTheSession()
        {
            peer.Send(System.Text.Encoding.UTF8.GetBytes(NetworkConnection.RejectionText));
            Assert.IsTrue(NetworkTesting.Pump(() => ops.IsDisconnected, () => ops.Update(0f)));
            StringAssert.Contains("frame length", ops.DisconnectReason);
        }
    }
}
