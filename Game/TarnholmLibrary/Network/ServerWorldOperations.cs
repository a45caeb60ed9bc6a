using System;
using System.Collections.Generic;
using System.IO;
using System.Net;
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
    /// that fails a check drops that client and changes nothing. Main thread only.
    /// </summary>
    public sealed class ServerWorldOperations : WorldOperations, IServerListener, IMessageListener
    {
        public const float PlayerStateInterval = 0.1f;
        /// <summary>Entries per TileUpdates frame, so that every frame stays within the client's frame limit.</summary>
        public const int MaxTileUpdatesPerFrame = (NetworkConnection.ClientFrameLimit - 5) / TileUpdatesCodec.EntrySize;

        readonly WorldOperations inner;
        readonly bool createHostPlayer;
        readonly int port;
        readonly IPAddress bindAddress;
        NetworkServer server;
        readonly List<TilePosition> changedTiles = new List<TilePosition>();
        float sendTimer;
        readonly NetworkStats stats = NetworkStats.Instance;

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

        public override void OnTileChanged(int x, int y, int z, bool lightOnly)
        {
            if (!lightOnly)
                changedTiles.Add(new TilePosition(x, y, z));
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
            if (server != null)
                server.Update();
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

        public void OnClientConnected(NetworkConnection connection)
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
                connection.PlayerId = player.id;
                connection.Send(new NetworkMessage(MessageType.WorldImage, world.SaveForTransfer(player)));
                foreach (Actor other in world.PlayerManager.GetPlayers())
                    if (other != player)
                        connection.Send(PlayerJoined(other));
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
            stats.connectedClients--;
            Actor player = world.PlayerManager.FindPlayerById(connection.PlayerId);
            if (player != null && connection.PlayerId >= 0)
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
            server.Broadcast(message, connection.PlayerId);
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
            return new NetworkMessage(MessageType.PlayerState, new[]
            {
                NetworkMessage.FormatInt(player.id),
                NetworkMessage.FormatFloat(player.position.x), NetworkMessage.FormatFloat(player.position.y),
                NetworkMessage.FormatFloat(player.position.z), NetworkMessage.FormatFloat(player.rotation.x),
                NetworkMessage.FormatFloat(player.rotation.y), NetworkMessage.FormatFloat(player.rotation.z),
            });
        }
    }
}
