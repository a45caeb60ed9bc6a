using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using Tarnholm.IO;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Sectors;
using Tarnholm.Serialization;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm
{
    // The save image (identifier, payload length, gzip payload) and the transfer image sent to a joining
    // player. Loading reads outside bytes: every length is bounded, the payload must be exactly as long
    // as declared and fully consumed, and the world is built in fresh parts that replace the current ones
    // only when everything has been read; on failure the world stays as it was.
    public sealed partial class World
    {
        /// <summary>The text at the start of every save image.</summary>
        public const string SaveIdentifier = "TarnholmWorldSave v1";
        public const int CompressionLevel = 1;
        /// <summary>Largest payload accepted: the largest tile store plus room for its other sections.</summary>
        public const int MaxPayloadLength = (1 << 30) + (1 << 26);
        // Deflate cannot expand data by more than about 1032:1; a larger declared length is a lie.
        const long MaxInflateRatio = 1032;
        /// <summary>Largest configuration snapshot a transfer image may carry.</summary>
        public const int MaxConfigSnapshotLength = 1 << 24;
        /// <summary>
        /// Room a payload has beyond its cell records and column tops, on top of one byte per cell: the
        /// rest of the header, the definition table, the dynamic tiles, objects, players, day cycle and
        /// the joining player.
        /// </summary>
        public const long MaxSectionAllowance = 1 << 24;

        static readonly Encoding Utf8 = new UTF8Encoding(false, true);

        // The shared game-mode object a load bound to this world, with the world it served before: a failed
        // load gives it back to that world.
        KeyValuePair<WorldOperations, World> reboundOperations;

        // ---- save image ----

        public byte[] Save()
        {
            byte[] head = TileManager.WrittenBy(writer =>
            {
                WriteHeader(writer, false);
                tileManager.WriteDefinitionTable(writer);
            });
            byte[] tail = TileManager.WrittenBy(writer =>
            {
                tileManager.WriteDynamicTilesAndTops(writer);
                objectManager.Save(writer);
                playerManager.Save(writer);
                dayCycle.Save(writer);
            });
            return Pack(new[] { head }, tileManager.tiles, new[] { tail }, 0, bitsX, bitsY, bitsZ, true);
        }

        /// <summary>
        /// The most bytes a payload may inflate to for a world of the given exponents whose sections
        /// before the header take prefix bytes: the header and what follows the cells are bounded by
        /// <see cref="MaxSectionAllowance"/> plus one byte per cell.
        /// </summary>
        public static long PayloadLimit(int bitsX, int bitsY, int bitsZ, long prefix)
        {
            long cells = 1L << (bitsX + bitsY + bitsZ);
            return prefix + 5 * cells + (1L << (bitsX + bitsZ)) + MaxSectionAllowance;
        }

        // A payload past the limit could not be read back: refuse to write it.
        static void CheckPayloadLimit(long length, long prefix, int bitsX, int bitsY, int bitsZ)
        {
            long limit = Math.Min(MaxPayloadLength, PayloadLimit(bitsX, bitsY, bitsZ, prefix));
            if (length > limit)
                throw new InvalidOperationException("the world's payload of " + length +
                    " bytes exceeds the " + limit + " bytes a load accepts for its size");
        }

        // The image of the payload made of the parts before, the tile records (as the tile section
        // writes them) and the parts after: the payload is compressed as it is written, so it never
        // lies in memory whole.
        static byte[] Pack(byte[][] before, Tile[] records, byte[][] after, long prefix, int bitsX, int bitsY, int bitsZ,
            bool withIdentifier)
        {
            long length = 4L * records.Length;
            foreach (byte[] part in before)
                length += part.Length;
            foreach (byte[] part in after)
                length += part.Length;
            CheckPayloadLimit(length, prefix, bitsX, bitsY, bitsZ);
            var image = new MemoryStream((int)(length / 8) + 64);
            using (var writer = new BinaryWriter(image, Utf8, true))
            {
                if (withIdentifier)
                    writer.Write(SaveIdentifier);
                writer.Write((int)length);
            }
            using (GzipStream gzip = GzipStream.ForCompression(image, CompressionLevel, true))
            {
                using (var writer = new BinaryWriter(gzip, Utf8, true))
                {
                    foreach (byte[] part in before)
                        writer.Write(part);
                    TileManager.WriteRecords(writer, records);
                    foreach (byte[] part in after)
                        writer.Write(part);
                }
                gzip.Finish();
            }
            return image.ToArray();
        }

        /// <summary>
        /// Restores the world from a save image with the definitions of the game's configuration.
        /// Throws <see cref="WorldFormatException"/> for anything that is not a readable save image
        /// (another identifier included); the world is then unchanged.
        /// </summary>
        public void Load(WorldCreationParameters parameters, byte[] image)
        {
            if (parameters == null)
                throw new ArgumentNullException("parameters");
            LoadStaged(image, true, reader =>
            {
                ReadHeader(reader, false);
                tileManager.Allocate(parameters.tileDefinitions, bitsX, bitsY, bitsZ);
                objectManager.SetDefinitions(parameters.itemDefinitions);
                playerManager.SetDefinitions(parameters.objectDefinitions);
                sectorManager.CreateSectors();
                dayCycle.SetDefinition(parameters.dayCycle);
                tileManager.Load(reader);
                objectManager.Load(reader);
                playerManager.Load(reader);
                dayCycle.Load(reader);
                CheckConsumed(reader);
                CheckObjectsFinite();
                playerDefinition = parameters.playerDefinition;
                operations.AfterWorldLoaded();
            });
        }

        // ---- transfer image ----

        /// <summary>The image a server sends to the joining player: configuration, world and that player's own record.</summary>
        public byte[] SaveForTransfer(Player player)
        {
            return PackTransfer(SnapshotForTransfer(player, null));
        }

        /// <summary>A transfer image taken apart: written parts around a copy of the tile records.</summary>
        public sealed class TransferSnapshot
        {
            internal byte[] head;
            internal TileStoreCopy tiles;
            internal byte[] tail;
            internal int bitsX, bitsY, bitsZ;
        }

        /// <summary>
        /// Everything the player's transfer image holds, as of now: the small sections written and the tile
        /// records copied (one array copy), so that <see cref="PackTransfer"/> can build the image on any thread.
        /// A snapshot whose image is built may be passed as <paramref name="reuse"/>: its record array is reused.
        /// </summary>
        public TransferSnapshot SnapshotForTransfer(Player player, TransferSnapshot reuse)
        {
            var snapshot = reuse ?? new TransferSnapshot();
            snapshot.bitsX = bitsX;
            snapshot.bitsY = bitsY;
            snapshot.bitsZ = bitsZ;
            var head = new MemoryStream();
            using (var writer = new BinaryWriter(head, Utf8, true))
            {
                WriteConfigSnapshot(writer);
                WriteHeader(writer, true);
            }
            snapshot.head = head.ToArray();
            snapshot.tiles = tileManager.CopyForSave(snapshot.tiles);
            var tail = new MemoryStream();
            using (var writer = new BinaryWriter(tail, Utf8, true))
            {
                objectManager.Save(writer);
                dayCycle.Save(writer);
                writer.Write(player.id);
                player.Serialize(writer);
            }
            snapshot.tail = tail.ToArray();
            return snapshot;
        }

        /// <summary>The transfer image of a snapshot; touches no world state, so any thread may call it.</summary>
        public static byte[] PackTransfer(TransferSnapshot snapshot)
        {
            TileStoreCopy tiles = snapshot.tiles;
            return Pack(new[] { snapshot.head, tiles.head }, tiles.records, new[] { tiles.tail, snapshot.tail },
                4 + BitConverter.ToInt32(snapshot.head, 0), snapshot.bitsX, snapshot.bitsY, snapshot.bitsZ, false);
        }

        /// <summary>
        /// Restores a world sent by a server, with the server's definitions; the operations object must
        /// already be in place. Returns the received configuration. Throws <see cref="WorldFormatException"/>
        /// for a malformed image; the world is then unchanged.
        /// </summary>
        public WorldConfigSnapshot LoadFromTransfer(byte[] image)
        {
            if (operations == null)
                throw new InvalidOperationException("set the world's operations before loading a transfer image");
            WorldConfigSnapshot snapshot = null;
            LoadStaged(image, false, reader =>
            {
                snapshot = ReadConfigSnapshot(reader);
                ReadHeader(reader, true);
                tileManager.Allocate(snapshot.tileDefinitions, bitsX, bitsY, bitsZ);
                objectManager.SetDefinitions(snapshot.itemDefinitions);
                playerManager.SetDefinitions(snapshot.objectDefinitions);
                sectorManager.CreateSectors();
                dayCycle.SetDefinition(null);
                tileManager.Load(reader);
                objectManager.Load(reader);
                dayCycle.Load(reader);
                int id = reader.ReadInt32();
                ObjectDefinition local = playerManager.GetDefinitionByName(PlayerManager.LocalPlayerDefinitionName);
                if (local == null)
                    throw new WorldFormatException("the received configuration has no local player definition");
                Actor player = playerManager.CreatePlayer(local, id, 0f, 0f, 0f, false);
                player.Deserialize(reader);
                ObjectViewListener.ObjectCreated(player);
                CheckConsumed(reader);
                CheckObjectsFinite();
                playerDefinition = snapshot.playerDefinition;
                operations.AfterWorldLoaded();
            });
            return snapshot;
        }

        // ---- sections ----

        public void WriteHeader(BinaryWriter writer, bool transfer)
        {
            writer.Write(bitsX);
            writer.Write(bitsY);
            writer.Write(bitsZ);
            if (!transfer)
            {
                writer.Write(operations.GetName());
                operations.SaveState(writer);
            }
            GeneratorSettings settings = generatorSettings ?? new GeneratorSettings();
            writer.Write(settings.settingInt);
            BinaryStreamUtils.WriteValueSpec(writer, settings.settingSpec);
            writer.Write(settings.settingFloat);
        }

        public void ReadHeader(BoundedBinaryReader reader, bool transfer)
        {
            long start = reader.BaseStream.Position;
            int x = reader.ReadInt32(), y = reader.ReadInt32(), z = reader.ReadInt32();
            try
            {
                TileManager.CheckSizeBits(x, y, z);
            }
            catch (ArgumentOutOfRangeException e)
            {
                throw new WorldFormatException("the saved world has the size exponents " + x + ", " + y + ", " + z, e);
            }
            // Before anything more is inflated: the world described bounds the payload.
            long limit = PayloadLimit(x, y, z, start);
            if (reader.BaseStream.Length > limit)
                throw new WorldFormatException("declared payload length " + reader.BaseStream.Length + " exceeds the " +
                    limit + " bytes its header allows");
            SetExponents(x, y, z);
            if (!transfer)
            {
                string mode = reader.ReadString();
                WorldOperations found = GameModeEntry.FindOperations(mode);
                if (found == null)
                    throw new WorldFormatException("the saved world names the unknown game mode '" + mode + "'");
                if (found != operations)
                    reboundOperations = new KeyValuePair<WorldOperations, World>(found, found.World);
                operations = found;
                operations.SetWorld(this);
                operations.LoadState(reader);
            }
            else
                operations.SetWorld(this);
            var settings = new GeneratorSettings();
            settings.settingInt = reader.ReadInt32();
            settings.settingSpec = BinaryStreamUtils.ReadValueSpec(reader);
            settings.settingFloat = reader.ReadSingle();
            generatorSettings = settings;

            // The tile section follows: refuse a payload too short for the cells before allocating them.
            long needed = 4L * sizeX * sizeY * sizeZ + (long)sizeX * sizeZ + 8;
            if (reader.Remaining < needed)
                throw new WorldFormatException("the payload is too short for a world of " + sizeX + " x " + sizeY + " x " + sizeZ);
        }

        public void WriteConfigSnapshot(BinaryWriter writer)
        {
            SerializableTypeRegistry.RegisterAll();
            var snapshot = new WorldConfigSnapshot
            {
                tileDefinitions = tileManager.Definitions,
                itemDefinitions = objectManager.GetDefinitions(),
                objectDefinitions = playerManager.GetDefinitions(),
                playerDefinition = playerDefinition,
            };
            byte[] tagged = new Serializer(true).WriteRoot(snapshot);
            if (tagged.Length > MaxConfigSnapshotLength)
                throw new InvalidOperationException("the configuration snapshot of " + tagged.Length +
                    " bytes exceeds the " + MaxConfigSnapshotLength + " bytes a transfer image may carry");
            writer.Write(tagged.Length);
            writer.Write(tagged);
        }

        public WorldConfigSnapshot ReadConfigSnapshot(BoundedBinaryReader reader)
        {
            int length = reader.ReadCount(1, "configuration byte");
            if (length > MaxConfigSnapshotLength)
                throw new WorldFormatException("the configuration snapshot of " + length + " bytes is out of range");
            byte[] tagged = reader.ReadBytes(length);
            SerializableTypeRegistry.RegisterAll();
            WorldConfigSnapshot snapshot = new Serializer(false).ReadRoot<WorldConfigSnapshot>(tagged);
            if (snapshot == null)
                throw new WorldFormatException("the configuration of the transfer image has no root object");
            return snapshot;
        }

        static void CheckConsumed(BoundedBinaryReader reader)
        {
            if (reader.Remaining != 0)
                throw new WorldFormatException(reader.Remaining + " bytes follow the last section of the payload");
        }

        void CheckObjectsFinite()
        {
            foreach (WorldObject o in playerManager.GetPlayers())
                CheckFinite(o);
            foreach (WorldObject o in objectManager.GetObjects())
                CheckFinite(o);
        }

        static void CheckFinite(WorldObject o)
        {
            if (!IsFinite(o.position) || !IsFinite(o.rotation))
                throw new WorldFormatException("object " + o.id + " has a position or rotation that is not finite");
        }

        static bool IsFinite(Vector3 v)
        {
            return !(float.IsNaN(v.x) || float.IsInfinity(v.x) || float.IsNaN(v.y) || float.IsInfinity(v.y) ||
                     float.IsNaN(v.z) || float.IsInfinity(v.z));
        }

        // ---- image envelope and staging ----

        // Reads the image's prefix and returns its payload, to be inflated as it is read.
        static PayloadStream Unpack(byte[] image, bool withIdentifier)
        {
            if (image == null)
                throw new ArgumentNullException("image");
            var stream = new MemoryStream(image, false);
            try
            {
                // Not disposed: that would close the stream the payload is read from.
                var reader = new BoundedBinaryReader(stream);
                if (withIdentifier)
                {
                    string identifier = reader.ReadString();
                    if (identifier != SaveIdentifier)
                        throw new WorldFormatException("not a world save: the identifier is '" + identifier + "'");
                }
                int length = reader.ReadInt32();
                if (length < 0 || length > MaxPayloadLength)
                    throw new WorldFormatException("declared payload length " + length + " is out of range");
                if (length > reader.Remaining * MaxInflateRatio + 1024)
                    throw new WorldFormatException("declared payload length " + length + " cannot come from " +
                        reader.Remaining + " compressed bytes");
                return new PayloadStream(stream, length);
            }
            catch (EndOfStreamException e)
            {
                throw new WorldFormatException("the image ends before its payload", e);
            }
            catch (Exception e)
            {
                if (e is WorldFormatException || !IsReadFailure(e))
                    throw;
                throw new WorldFormatException("the image is damaged: " + e.Message, e);
            }
        }

        // Whatever reading outside bytes raised, except the runtime's own distress, is the image's fault.
        static bool IsReadFailure(Exception e)
        {
            return !(e is OutOfMemoryException || e is System.Threading.ThreadAbortException ||
                     e is InsufficientExecutionStackException);
        }

        /// <summary>
        /// Reads the payload into fresh parts bound to this world. On success the old parts are released
        /// (their objects announced as removed) and the held announcements of the new ones replayed; on any
        /// failure the old parts are put back untouched.
        /// </summary>
        void LoadStaged(byte[] image, bool withIdentifier, Action<BoundedBinaryReader> body)
        {
            PayloadStream payload = Unpack(image, withIdentifier);
            var old = new Parts(this);
            reboundOperations = default(KeyValuePair<WorldOperations, World>);
            deferredViews = new DeferredObjectViews();
            stats = new WorldStats();
            sectorManager = new SectorManager(this);
            tileManager = new TileManager(this);
            objectManager = new WorldObjectManager(this);
            playerManager = new PlayerManager(this);
            dayCycle = new DayCycle(this);
            bool loaded = false;
            try
            {
                using (var reader = new BoundedBinaryReader(payload))
                {
                    body(reader);
                    payload.Finish();
                }
                loaded = true;
            }
            catch (Exception e)
            {
                if (e is WorldFormatException || !IsReadFailure(e))
                    throw;
                throw new WorldFormatException("the world image cannot be read: " + e.Message, e);
            }
            finally
            {
                DeferredObjectViews views = deferredViews;
                deferredViews = null;
                if (loaded)
                {
                    old.Release(objectViewListener);
                    views.ReplayTo(objectViewListener);
                }
                else
                {
                    old.Restore(this);
                    if (reboundOperations.Key != null)
                        reboundOperations.Key.SetWorld(reboundOperations.Value);
                }
                reboundOperations = default(KeyValuePair<WorldOperations, World>);
            }
        }

        /// <summary>The replaceable parts of a world, kept while a load builds their successors.</summary>
        sealed class Parts
        {
            readonly SectorManager sectorManager;
            readonly TileManager tileManager;
            readonly WorldObjectManager objectManager;
            readonly PlayerManager playerManager;
            readonly DayCycle dayCycle;
            readonly WorldOperations operations;
            readonly GeneratorSettings generatorSettings;
            readonly PlayerDefinition playerDefinition;
            readonly WorldStats stats;
            readonly int bitsX, bitsY, bitsZ;

            public Parts(World world)
            {
                sectorManager = world.sectorManager;
                tileManager = world.tileManager;
                objectManager = world.objectManager;
                playerManager = world.playerManager;
                dayCycle = world.dayCycle;
                operations = world.operations;
                generatorSettings = world.generatorSettings;
                playerDefinition = world.playerDefinition;
                stats = world.stats;
                bitsX = world.bitsX;
                bitsY = world.bitsY;
                bitsZ = world.bitsZ;
            }

            public void Restore(World world)
            {
                world.sectorManager = sectorManager;
                world.tileManager = tileManager;
                world.objectManager = objectManager;
                world.playerManager = playerManager;
                world.dayCycle = dayCycle;
                world.generatorSettings = generatorSettings;
                world.playerDefinition = playerDefinition;
                world.stats = stats;
                world.SetExponents(bitsX, bitsY, bitsZ);
                if (world.operations != operations)
                {
                    world.operations = operations;
                    if (operations != null)
                        operations.SetWorld(world);
                }
            }

            /// <summary>Ends the replaced parts; the game hears that their objects are gone.</summary>
            public void Release(IObjectViewListener listener)
            {
                if (listener != null)
                {
                    var gone = new List<WorldObject>();
                    gone.AddRange(playerManager.GetPlayers());
                    gone.AddRange(objectManager.GetObjects());
                    if (tileManager.IsAllocated)
                        foreach (IDynamicTile tile in tileManager.GetDynamicTileList())
                            gone.Add((WorldObject)tile);
                    foreach (WorldObject o in gone)
                        listener.ObjectRemoved(o);
                }
                sectorManager.Clear();
                if (tileManager.IsAllocated)
                    tileManager.Clear();
                objectManager.Clear();
                playerManager.Clear();
                dayCycle.Clear();
            }
        }
    }
}
