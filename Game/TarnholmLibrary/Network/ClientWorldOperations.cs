using System;
using Tarnholm.Log;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Network
{
    /// <summary>
    /// The operations of a joined world: edits become requests to the server, and the server's
    /// broadcasts change the local world. The game calls <see cref="Update"/> every frame (itself until
    /// <see cref="IsJoined"/>, then through the world), builds the world from <see cref="WorldImage"/>
    /// (<see cref="LoadWorld"/>), and watches <see cref="IsDisconnected"/>: a failed connect, a server
    /// that goes away or sends something malformed ends the session with a reason, never an exception.
    /// Main thread only.
    /// </summary>
    public sealed class ClientWorldOperations : WorldOperations, IMessageListener
    {
        public const string ModeName = "NetworkClient";
        public const float PlayerStateInterval = 0.1f;
        public const double ConnectTimeoutSeconds = 10;
        /// <summary>Room in a world image for everything besides the cells and column tops.</summary>
        public const int WorldImageMargin = 1 << 20;

        readonly NetworkConnection connection = new NetworkConnection();
        readonly NetworkStats stats = NetworkStats.Instance;
        byte[] worldImage;
        bool joined;
        float sendTimer;
        string disconnectReason;

        /// <summary>
        /// Starts connecting to the host; <paramref name="sizePresets"/> (the configuration's) bound the
        /// world image the server may send, so that the largest preset's image fits and nothing larger is read.
        /// </summary>
        public ClientWorldOperations(string hostName, int port, WorldSizePreset[] sizePresets)
            : this(hostName, port, WorldImageLimit(sizePresets), ConnectTimeoutSeconds)
        {
        }

        public ClientWorldOperations(string hostName, int port, int maxWorldImageLength, double connectTimeoutSeconds)
            : base(ModeName)
        {
            runsTileUpdates = false;
            stats.Reset();
            stats.networked = 1;
            try
            {
                connection.Connect(hostName, port, this, connectTimeoutSeconds);
                connection.MaxFrameLength = Math.Max(NetworkConnection.ClientFrameLimit, maxWorldImageLength);
            }
            catch (Exception e)
            {
                Disconnect(NetworkServer.Describe(e));
            }
        }

        /// <summary>The largest world image any of the presets can produce (uncompressed cells, column tops and a margin).</summary>
        public static int WorldImageLimit(WorldSizePreset[] sizePresets)
        {
            long largest = NetworkConnection.ClientFrameLimit;
            if (sizePresets != null)
                foreach (WorldSizePreset preset in sizePresets)
                {
                    if (preset == null || preset.bitsX < 0 || preset.bitsY < 0 || preset.bitsZ < 0 ||
                        preset.bitsX + preset.bitsY + preset.bitsZ > TileManager.MaxTotalBits)
                        continue;
                    long cells = 1L << (preset.bitsX + preset.bitsY + preset.bitsZ);
                    long columns = 1L << (preset.bitsX + preset.bitsZ);
                    largest = Math.Max(largest, 4 * cells + columns + WorldImageMargin);
                }
            return (int)Math.Min(largest, int.MaxValue);
        }

        public NetworkConnection Connection { get { return connection; } }
        public bool IsJoined { get { return joined; } }
        /// <summary>The received world image until the game has built the world from it.</summary>
        public byte[] WorldImage { get { return worldImage; } }
        public bool IsDisconnected { get { return disconnectReason != null; } }
        /// <summary>Why the session ended, or null while it runs.</summary>
        public string DisconnectReason { get { return disconnectReason; } }

        /// <summary>Builds the world from the received image with this object as its operations, and drops the image.</summary>
        public WorldConfigSnapshot LoadWorld(World target)
        {
            if (worldImage == null)
                throw new InvalidOperationException("no world image has arrived");
            target.Operations = this;
            WorldConfigSnapshot snapshot = target.LoadFromTransfer(worldImage);
            worldImage = null;
            return snapshot;
        }

        public override void CreateTile(int x, int y, int z, byte type)
        {
            Send(MessageType.CreateTileRequest, type.ToString(System.Globalization.CultureInfo.InvariantCulture),
                NetworkMessage.FormatInt(x), NetworkMessage.FormatInt(y), NetworkMessage.FormatInt(z));
        }

        public override void UseItemOnTile(int x, int y, int z, ItemDefinition item)
        {
            Send(MessageType.UseItemRequest, item.name, NetworkMessage.FormatInt(x), NetworkMessage.FormatInt(y), NetworkMessage.FormatInt(z));
        }

        public override void ActivateTile(int x, int y, int z)
        {
            Send(MessageType.ActivateTileRequest, NetworkMessage.FormatInt(x), NetworkMessage.FormatInt(y), NetworkMessage.FormatInt(z));
        }

        void Send(int type, params string[] fields)
        {
            if (disconnectReason == null)
                connection.Send(new NetworkMessage(type, fields));
        }

        /// <summary>Sends the local player's state about ten times a second, then steps the connection.</summary>
        public override void Update(float seconds)
        {
            if (disconnectReason != null)
                return;
            try
            {
                Player local = joined && world != null ? world.PlayerManager.LocalPlayer : null;
                if (local != null)
                {
                    sendTimer += seconds;
                    if (sendTimer > PlayerStateInterval)
                    {
                        connection.Send(ServerWorldOperations.PlayerState(local));
                        sendTimer = 0f;
                    }
                }
                // One frame before joining, so the world image is the only message handled until the
                // world exists; none between the image and the game building the world from it.
                int frames = !joined ? 1 : world == null ? 0 : NetworkServer.FramesPerUpdate;
                if (!connection.Update(frames))
                    Disconnect("the server closed the connection");
            }
            catch (Exception e)
            {
                Disconnect(NetworkServer.Describe(e));
            }
        }

        void Disconnect(string reason)
        {
            disconnectReason = reason;
            StaticInfoHolder.LogLevel2("network: disconnected from " + connection.RemoteAddress + ": " + reason);
            try
            {
                connection.Close();
            }
            catch (Exception e)
            {
                StaticInfoHolder.LogLevel2("network: closing failed: " + NetworkServer.Describe(e));
            }
        }

        /// <summary>Closes the connection when the game ends the world.</summary>
        public override void Shutdown()
        {
            if (disconnectReason == null)
            {
                disconnectReason = "the world was closed";
                connection.Close();
            }
        }

        public override void OnGenerationFinished()
        {
        }

        // ---- messages from the server ----

        public void OnMessage(NetworkConnection from, NetworkMessage message)
        {
            switch (message.Type)
            {
                case MessageType.WorldImage:
                    if (joined)
                        throw new NetworkException("the server sent a second world image");
                    worldImage = message.Payload;
                    joined = true;
                    connection.MaxFrameLength = NetworkConnection.ClientFrameLimit;
                    break;
                case MessageType.PlayerJoined:
                    OnPlayerJoined(message);
                    break;
                case MessageType.PlayerLeft:
                {
                    message.ExpectFields(1);
                    Actor player = RemotePlayer(message.GetInt(0));
                    if (player != null)
                        world.PlayerManager.RemovePlayer(player);
                    break;
                }
                case MessageType.PlayerState:
                {
                    message.ExpectFields(7);
                    Actor player = RemotePlayer(message.GetInt(0));
                    Vector3 position = message.GetVector3(1);
                    Vector3 rotation = message.GetVector3(4);
                    if (player != null)
                    {
                        player.position = position;
                        player.rotation = rotation;
                    }
                    break;
                }
                case MessageType.TileUpdates:
                    ApplyTileUpdates(message.Payload);
                    break;
            }
        }

        // Another player with that id, or null; the local player is never moved or removed by the server.
        Actor RemotePlayer(int id)
        {
            CheckWorld();
            Actor player = world.PlayerManager.FindPlayerById(id);
            return player == world.PlayerManager.LocalPlayer ? null : player;
        }

        void CheckWorld()
        {
            if (world == null)
                throw new NetworkException("the server sent world changes before the world image");
        }

        void OnPlayerJoined(NetworkMessage message)
        {
            CheckWorld();
            message.ExpectFields(8);
            int id = message.GetInt(0);
            string name = message.GetField(1);
            Vector3 position = message.GetVector3(2);
            Vector3 rotation = message.GetVector3(5);
            if (name == PlayerManager.LocalPlayerDefinitionName)
                throw new NetworkException("the server announced another player as the local player");
            ObjectDefinition definition = world.PlayerManager.GetDefinitionByName(name);
            if (definition == null)
                throw new NetworkException("the server announced a player of the unknown kind '" + name + "'");
            if (world.PlayerManager.FindPlayerById(id) != null)
                return;
            Actor player = world.PlayerManager.CreatePlayer(definition, id, position.x, position.y, position.z, true);
            player.rotation = rotation;
        }

        // Every entry is checked before any is applied, so a malformed message changes nothing.
        void ApplyTileUpdates(byte[] payload)
        {
            CheckWorld();
            TileManager tiles = world.TileManager;
            int count = TileUpdatesCodec.ReadCount(payload);
            TilePosition p;
            Tile tile;
            for (int i = 0; i < count; i++)
            {
                TileUpdatesCodec.ReadEntry(payload, i, out p, out tile);
                if (!tiles.IsValidTile(p))
                    throw new NetworkException("a tile update names the position " + p.x + ", " + p.y + ", " + p.z + " outside the world");
                if (tile.type >= tiles.Definitions.Length)
                    throw new NetworkException("a tile update names the unknown tile type " + tile.type);
            }
            for (int i = 0; i < count; i++)
            {
                TileUpdatesCodec.ReadEntry(payload, i, out p, out tile);
                if (tiles.GetTileType(p.x, p.y, p.z) != tile.type)
                    tiles.SetTileType(p.x, p.y, p.z, tile.type);
                if (tiles.IsTileBurning(p.x, p.y, p.z) != tile.IsBurning())
                    tiles.SetTileBurning(p.x, p.y, p.z, tile.IsBurning());
                if (tiles.GetTileExtra(p.x, p.y, p.z) != tile.GetExtra())
                    tiles.SetTileExtra(p.x, p.y, p.z, tile.GetExtra());
                if (tiles.GetTileEnergy(p.x, p.y, p.z) != tile.GetEnergy())
                    tiles.SetTileEnergy(p.x, p.y, p.z, tile.GetEnergy());
            }
        }
    }
}
