using System;
using System.Collections.Generic;
using System.IO;
using System.Net;
using System.Threading.Tasks;
using Tarnholm.Generation;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Network
{
    /// <summary>
    /// The operations of a hosted world: every operation is carried out by the game mode's own
    /// operations, clients are served on a TCP port, each joining client gets a player and the world
    /// image, and player and tile changes are broadcast. Client requests are checked (positions inside
    /// the world, configured tile types and items, finite numbers, the right field count); a request
    /// that fails a check drops that client and changes nothing.
    /// A player state from a client is relayed as a message rebuilt from its checked values, at most the
    /// last one per player per update. A joining client's world image is compressed off the main thread
    /// from a copy of the world taken when its join starts, with at most <see cref="MaxJoinsInProgress"/>
    /// joins under way; the broadcasts that follow the copy wait behind the image. Main thread only, but
    /// for that compression, which touches nothing of the world.
    /// </summary>
    public sealed class ServerWorldOperations : WorldOperations, IServerListener, IMessageListener
    {
        public const float PlayerStateInterval = 0.1f;
        /// <summary>Entries per TileUpdates frame, so that every frame stays within the client's frame limit.</summary>
        public const int MaxTileUpdatesPerFrame = (NetworkConnection.ClientFrameLimit - 5) / TileUpdatesCodec.EntrySize;
        public const int DefaultMaxJoinsInProgress = 2;

        sealed class Join
        {
            public NetworkConnection connection;
            public World.TransferSnapshot snapshot;
            public Task<byte[]> image;
        }

        readonly WorldOperations inner;
        readonly bool createHostPlayer;
        readonly int port;
        readonly IPAddress bindAddress;
        NetworkServer server;
        readonly List<TilePosition> changedTiles = new List<TilePosition>();
        float sendTimer;
        readonly NetworkStats stats = NetworkStats.Instance;
        // Players whose state arrived since the last relay, in order of arrival, and the last checked values of each.
        readonly List<int> statesToRelay = new List<int>();
        readonly Dictionary<int, Vector3[]> statesPending = new Dictionary<int, Vector3[]>();
        // Clients whose hello was accepted, waiting for a join slot; then the joins under way.
        readonly List<NetworkConnection> waitingJoins = new List<NetworkConnection>();
        readonly List<Join> joins = new List<Join>();
        // Joins whose client left while the image was being built: their snapshot is free once the build ends.
        readonly List<Join> abandoned = new List<Join>();
        // Snapshots whose image is built, kept so that the next join copies into warm memory.
        readonly List<World.TransferSnapshot> spareSnapshots = new List<World.TransferSnapshot>();
        int maxJoinsInProgress = DefaultMaxJoinsInProgress;

        /// <summary>Serves on every local address at the protocol's port.</summary>
        public ServerWorldOperations(WorldOperations inner, bool createHostPlayer)
            : this(inner, createHostPlayer, IPAddress.Any, NetworkServer.DefaultPort)
        {
        }

        /// <summary>
        /// Serves at the given address and port (0 lets the system choose; see <see cref="LocalPort"/>).
        /// The name is the inner mode's, so that a hosted world's save loads back in its game mode.
        /// </summary>
        public ServerWorldOperations(WorldOperations inner, bool createHostPlayer, IPAddress bindAddress, int port)
            : base(inner.GetName())
        {
            if (bindAddress == null)
                throw new ArgumentNullException("bindAddress");
            this.inner = inner;
            this.createHostPlayer = createHostPlayer;
            this.bindAddress = bindAddress;
            this.port = port;
        }

        public WorldOperations Inner { get { return inner; } }
        /// <summary>The network server while the world is hosted; null before <see cref="SetWorld"/> and after <see cref="Shutdown"/>.</summary>
        public NetworkServer Server { get { return server; } }
        public int LocalPort { get { return server == null ? 0 : server.LocalPort; } }
        public int PendingTileChangeCount { get { return changedTiles.Count; } }

        /// <summary>Joins whose world image may be built at the same time; further clients wait their turn.</summary>
        public int MaxJoinsInProgress
        {
            get { return maxJoinsInProgress; }
            set { maxJoinsInProgress = Math.Max(1, value); }
        }

        /// <summary>Clients waiting for a join slot plus the joins under way.</summary>
        public int PendingJoinCount { get { return waitingJoins.Count + joins.Count + abandoned.Count; } }
        /// <summary>Images being built, those of clients that already left included.</summary>
        public int JoinsInProgress { get { return joins.Count + abandoned.Count; } }

        public override void OnTileChanged(int x, int y, int z, bool lightOnly)
        {
            if (!lightOnly)
                changedTiles.Add(new TilePosition(x, y, z));
        }

        // Light-only changes are not sent to clients (OnTileChanged passes them over too).
        public override void OnLightChanged(int[] cells, int count)
        {
        }

        // One id counter for the world: the inner operations create players and objects with theirs, and
        // the tile store asks this object for dynamic tiles' ids.
        public override int NextObjectId()
        {
            return inner.NextObjectId();
        }

        public override WorldObject CreateObject(ItemDefinition definition, float x, float y, float z)
        {
            return inner.CreateObject(definition, x, y, z);
        }

        public override void CreateTile(int x, int y, int z, byte type)
        {
            inner.CreateTile(x, y, z, type);
        }

        public override void UseItemOnTile(int x, int y, int z, ItemDefinition item)
        {
            inner.UseItemOnTile(x, y, z, item);
        }

        public override void DamageTile(int x, int y, int z, int damage)
        {
            inner.DamageTile(x, y, z, damage);
        }

        public override void ActivateTile(int x, int y, int z)
        {
            inner.ActivateTile(x, y, z);
        }

        public override void RemovePlayer(Actor player)
        {
            inner.RemovePlayer(player);
            if (server != null)
                server.Broadcast(new NetworkMessage(MessageType.PlayerLeft, new[] { NetworkMessage.FormatInt(player.id) }), player.id);
        }

        public override Actor CreatePlayer(string definitionName, float x, float y, float z)
        {
            Actor player = inner.CreatePlayer(definitionName, x, y, z);
            if (player != null && server != null)
                server.Broadcast(PlayerJoined(player), player.id);
            return player;
        }

        public override bool ApplyTileDamage(int x, int y, int z, Tile tile, TileDefinition definition, int damage)
        {
            return inner.ApplyTileDamage(x, y, z, tile, definition, damage);
        }

        public override void FillInventory(ObjectList inventory)
        {
            inner.FillInventory(inventory);
        }

        public override void Shutdown()
        {
            if (server != null)
            {
                server.Stop();
                server = null;
            }
            ClearClientWork();
            inner.Shutdown();
        }

        public override void Update(float deltaTime)
        {
            inner.Update(deltaTime);
            if (changedTiles.Count > 0)
            {
                stats.tileUpdatesSent += changedTiles.Count;
                if (server != null)
                    for (int start = 0; start < changedTiles.Count; start += MaxTileUpdatesPerFrame)
                    {
                        int count = Math.Min(MaxTileUpdatesPerFrame, changedTiles.Count - start);
                        server.Broadcast(new NetworkMessage(MessageType.TileUpdates,
                            TileUpdatesCodec.Encode(world.TileManager, changedTiles, start, count)), -1);
                    }
                changedTiles.Clear();
            }
            Player host = world.PlayerManager.LocalPlayer;
            if (host != null)
            {
                sendTimer += deltaTime;
                if (sendTimer > PlayerStateInterval)
                {
                    if (server != null)
                        server.Broadcast(PlayerState(host), host.id);
                    sendTimer = 0f;
                }
            }
            RelayPlayerStates();
            if (server != null)
            {
                StepJoins();
                server.Update();
            }
        }

        // The last checked state of each player that sent one since the last update, rebuilt as a new message.
        void RelayPlayerStates()
        {
            if (statesToRelay.Count == 0)
                return;
            foreach (int id in statesToRelay)
            {
                Vector3[] state = statesPending[id];
                if (server != null && world.PlayerManager.FindPlayerById(id) != null)
                    server.Broadcast(PlayerState(id, state[0], state[1]), id);
            }
            statesToRelay.Clear();
            statesPending.Clear();
        }

        // Finishes the joins whose image is ready, then starts waiting ones while slots are free.
        void StepJoins()
        {
            for (int i = 0; i < abandoned.Count; i++)
                if (abandoned[i].image.IsCompleted)
                {
                    Release(abandoned[i]);
                    abandoned.RemoveAt(i--);
                }
            for (int i = 0; i < joins.Count; i++)
            {
                Join join = joins[i];
                if (!join.image.IsCompleted)
                    continue;
                joins.RemoveAt(i--);
                Release(join);
                if (join.image.IsFaulted || join.image.IsCanceled)
                {
                    Exception e = join.image.Exception == null ? null : join.image.Exception.GetBaseException();
                    join.connection.Fail("the world image could not be built: " + (e == null ? "cancelled" : e.Message));
                    continue;
                }
                join.connection.SendFirst(new NetworkMessage(MessageType.WorldImage, join.image.Result));
                join.connection.HoldingOutgoing = false;
            }
            // An abandoned image still being built holds its slot: the work, not the clients, is bounded.
            while (joins.Count + abandoned.Count < maxJoinsInProgress && waitingJoins.Count > 0)
            {
                NetworkConnection connection = waitingJoins[0];
                waitingJoins.RemoveAt(0);
                try
                {
                    StartJoin(connection);
                }
                catch (Exception e)
                {
                    connection.Fail(e.Message);
                }
            }
        }

        void Release(Join join)
        {
            if (join.snapshot != null && spareSnapshots.Count < maxJoinsInProgress)
                spareSnapshots.Add(join.snapshot);
            join.snapshot = null;
        }

        void ClearClientWork()
        {
            statesToRelay.Clear();
            statesPending.Clear();
            waitingJoins.Clear();
            joins.Clear();
            abandoned.Clear();
            spareSnapshots.Clear();
        }

        public override void AfterWorldLoaded()
        {
            inner.AfterWorldLoaded();
        }

        // The inner mode chooses where players start (the preset mode has its own point).
        public override TilePosition GetSpawnPosition()
        {
            return inner.GetSpawnPosition();
        }

        public override void OnGenerationFinished()
        {
            inner.RecomputeNextObjectId();
            if (!createHostPlayer)
                return;
            var player = CreatePlayer(PlayerManager.LocalPlayerDefinitionName, 0f, 0f, 0f) as Player;
            if (player == null)
                return;
            player.tilePosition = GetSpawnPosition();
            player.MoveAboveSolidTiles();
            FillInventory(player.inventory);
        }

        public override WorldGenerationRunner CreateGenerationRunner(WorldCreationParameters parameters)
        {
            return inner.CreateGenerationRunner(parameters);
        }

        /// <summary>Binds the world, starts the network counters and the server; a world that already has content keeps its ids.</summary>
        public override void SetWorld(World newWorld)
        {
            base.SetWorld(newWorld);
            changedTiles.Clear();
            ClearClientWork();
            stats.Reset();
            stats.isServer = 1;
            stats.networked = 1;
            inner.SetWorld(newWorld);
            if (newWorld.TileManager != null && newWorld.TileManager.IsAllocated)
                inner.RecomputeNextObjectId();
            if (server == null)
            {
                server = new NetworkServer();
                server.Start(bindAddress, port, this, this);
            }
        }

        // ---- clients ----

        /// <summary>The client waits for a join slot; <see cref="Update"/> starts its join.</summary>
        public void OnClientConnected(NetworkConnection connection)
        {
            waitingJoins.Add(connection);
        }

        // Gives the client its player, copies the world for its image and starts compressing the copy.
        // Broadcasts from here on are queued behind the image, which shows the world as of this copy.
        void StartJoin(NetworkConnection connection)
        {
            TilePosition spawn = GetSpawnPosition();
            Vector3 centre = TileUtils.TileToVector3(spawn.x, spawn.y, spawn.z);
            var player = CreatePlayer(PlayerManager.RemotePlayerDefinitionName, centre.x, centre.y, centre.z) as Player;
            if (player == null)
                throw new NetworkException("the world has no object definition '" + PlayerManager.RemotePlayerDefinitionName + "' for remote players");
            try
            {
                player.tilePosition = spawn;
                FillInventory(player.inventory);
                connection.HoldingOutgoing = true;
                connection.PlayerId = player.id;
                World.TransferSnapshot spare = null;
                if (spareSnapshots.Count > 0)
                {
                    spare = spareSnapshots[spareSnapshots.Count - 1];
                    spareSnapshots.RemoveAt(spareSnapshots.Count - 1);
                }
                World.TransferSnapshot snapshot = world.SnapshotForTransfer(player, spare);
                foreach (Actor other in world.PlayerManager.GetPlayers())
                    if (other != player)
                        connection.Send(PlayerJoined(other));
                joins.Add(new Join { connection = connection, snapshot = snapshot, image = Task.Run(() => World.PackTransfer(snapshot)) });
            }
            catch
            {
                // The client is dropped unannounced: take its player away again.
                connection.PlayerId = -1;
                RemovePlayer(player);
                throw;
            }
            stats.connectedClients++;
        }

        public void OnClientDisconnected(NetworkConnection connection)
        {
            if (waitingJoins.Remove(connection))
                return;
            // A join under way is abandoned; its image is finished unseen.
            int at = joins.FindIndex(j => j.connection == connection);
            if (at >= 0)
            {
                abandoned.Add(joins[at]);
                joins.RemoveAt(at);
            }
            if (connection.PlayerId < 0)
                return;
            stats.connectedClients--;
            Actor player = world.PlayerManager.FindPlayerById(connection.PlayerId);
            if (player != null)
                RemovePlayer(player);
        }

        /// <summary>Carries out one client request; a malformed or refused one throws and so drops the client.</summary>
        public void OnMessage(NetworkConnection connection, NetworkMessage message)
        {
            switch (message.Type)
            {
                case MessageType.PlayerState:
                    ApplyPlayerState(connection, message);
                    break;
                case MessageType.CreateTileRequest:
                {
                    message.ExpectFields(4);
                    byte type = message.GetByte(0);
                    TilePosition p = ReadPosition(message, 1);
                    if (type >= world.TileManager.Definitions.Length)
                        throw new NetworkException("tile type " + type + " is not configured");
                    CreateTile(p.x, p.y, p.z, type);
                    break;
                }
                case MessageType.ActivateTileRequest:
                {
                    message.ExpectFields(3);
                    TilePosition p = ReadPosition(message, 0);
                    ActivateTile(p.x, p.y, p.z);
                    break;
                }
                case MessageType.UseItemRequest:
                {
                    message.ExpectFields(4);
                    string name = message.GetField(0);
                    TilePosition p = ReadPosition(message, 1);
                    ItemDefinition item = world.ObjectManager.GetDefinitionByName(name);
                    if (item == null)
                        throw new NetworkException("no item is named '" + name + "'");
                    UseItemOnTile(p.x, p.y, p.z, item);
                    break;
                }
                case MessageType.Unused:
                    break;
                default:
                    // World images, player lists and tile updates only ever come from the server.
                    throw new NetworkException("a client may not send message type " + message.Type);
            }
        }

        void ApplyPlayerState(NetworkConnection connection, NetworkMessage message)
        {
            message.ExpectFields(7);
            if (message.GetInt(0) != connection.PlayerId)
                return;
            Vector3 position = message.GetVector3(1);
            Vector3 rotation = message.GetVector3(4);
            Actor player = world.PlayerManager.FindPlayerById(connection.PlayerId);
            if (player == null)
                return;
            player.position = position;
            player.rotation = rotation;
            // Never the sender's bytes: the next update relays the last checked values, once.
            if (!statesPending.ContainsKey(player.id))
                statesToRelay.Add(player.id);
            statesPending[player.id] = new[] { position, rotation };
        }

        TilePosition ReadPosition(NetworkMessage message, int first)
        {
            var p = new TilePosition(message.GetInt(first), message.GetInt(first + 1), message.GetInt(first + 2));
            if (!world.TileManager.IsValidTile(p))
                throw new NetworkException("position " + p.x + ", " + p.y + ", " + p.z + " is outside the world");
            return p;
        }

        static NetworkMessage PlayerJoined(Actor player)
        {
            return new NetworkMessage(MessageType.PlayerJoined, new[]
            {
                NetworkMessage.FormatInt(player.id), PlayerManager.RemotePlayerDefinitionName,
                NetworkMessage.FormatFloat(player.position.x), NetworkMessage.FormatFloat(player.position.y),
                NetworkMessage.FormatFloat(player.position.z), NetworkMessage.FormatFloat(player.rotation.x),
                NetworkMessage.FormatFloat(player.rotation.y), NetworkMessage.FormatFloat(player.rotation.z),
            });
        }

        internal static NetworkMessage PlayerState(Actor player)
        {
            return PlayerState(player.id, player.position, player.rotation);
        }

        static NetworkMessage PlayerState(int id, Vector3 position, Vector3 rotation)
        {
            return new NetworkMessage(MessageType.PlayerState, new[]
            {
                NetworkMessage.FormatInt(id),
                NetworkMessage.FormatFloat(position.x), NetworkMessage.FormatFloat(position.y),
                NetworkMessage.FormatFloat(position.z), NetworkMessage.FormatFloat(rotation.x),
                NetworkMessage.FormatFloat(rotation.y), NetworkMessage.FormatFloat(rotation.z),
            });
        }
    }
}
