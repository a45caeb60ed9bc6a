using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.CompilerServices;
using Tarnholm.IO;
using Tarnholm.Light;
using Tarnholm.Rules;
using Tarnholm.Utils;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// The world's tile store: one flat array of <see cref="Tile"/> records for a box whose edges are
    /// powers of two, the definition table, the column heights, the pending-update queues that drive
    /// tile rules and the dynamic tiles. Every change of a cell goes through it and fans out to the
    /// lighting, the rules, the sectors and the world's operations object, as the three switches
    /// allow. Main thread only; operations are re-entrant (rules run inside them and may change any
    /// cell). Public per-cell operations refuse positions outside the box.
    /// </summary>
    public partial class TileManager
    {
        /// <summary>Sectors are 16 cells wide, so no axis may be smaller.</summary>
        public const int MinBits = 4;
        /// <summary>Column tops are bytes, so the height is at most 256 cells.</summary>
        public const int MaxBitsY = 8;
        public const int MaxBitsXZ = 16;
        /// <summary>At most 2^28 cells (1 GiB of records).</summary>
        public const int MaxTotalBits = 28;
        /// <summary>Light level of a burning tile that has no light of its own.</summary>
        public const byte BurningLightLevel = 14;
        /// <summary>Seconds between two update ticks.</summary>
        public const float TickInterval = 0.1f;

        readonly ITileStoreHost world;
        internal Tile[] tiles;
        // The cells' queued flags, bit i & 63 of word i >> 6 for cell i, kept apart from the records so
        // that queueing a cell's neighbours reads a small array instead of their scattered records. The
        // records never carry the flag; GetTile puts it into the value it returns.
        ulong[] queued;
        DynamicTileMap dynamicTiles = new DynamicTileMap();
        TileDefinition[] definitions;
        // Cell indices: the queue being filled and the one a tick drains.
        CellQueue pendingUpdates;
        CellQueue updateQueueA = new CellQueue();
        CellQueue updateQueueB = new CellQueue();
        byte[] columnTops;
        readonly Dictionary<TilePosition, IDynamicTile> timedDynamicTiles = new Dictionary<TilePosition, IDynamicTile>();
        internal int bitsX, bitsY, bitsZ;
        internal int sizeX, sizeY, sizeZ;
        internal int zShift;
        bool updatesEnabled;
        bool notificationsEnabled;
        bool lightingEnabled;
        int tickCount;
        float tickTimer;
        int changeCount;

        // Reused per call so that neither a frame's update nor a light change allocates per cell.
        internal readonly LightWork lightWork = new LightWork();
        // While set, the light operations leave their changes for the caller to report.
        bool holdLightReports;
        // The dynamic tiles to step, the first dynamicSnapshotCount entries.
        IDynamicTile[] dynamicSnapshot = new IDynamicTile[16];
        int dynamicSnapshotCount;
        readonly List<IDynamicTile> expiredTiles = new List<IDynamicTile>();

        public TileManager(ITileStoreHost world)
        {
            if (world == null)
                throw new ArgumentNullException("world");
            this.world = world;
            pendingUpdates = updateQueueA;
        }

        /// <summary>The world that owns the store.</summary>
        public ITileStoreHost Host { get { return world; } }

        // The host's counters, asked for once: every queued and processed cell counts.
        WorldStats stats;

        /// <summary>The host's statistics (null without a host), read once and kept.</summary>
        internal WorldStats Stats
        {
            // Read on every queued and processed cell: inlined.
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get { return stats ?? (stats = world == null ? null : world.Stats); }
        }

        public int BitsX { get { return bitsX; } }
        public int BitsY { get { return bitsY; } }
        public int BitsZ { get { return bitsZ; } }
        public int SizeX { get { return sizeX; } }
        public int SizeY { get { return sizeY; } }
        public int SizeZ { get { return sizeZ; } }
        public bool IsAllocated { get { return tiles != null; } }

        /// <summary>Pending updates are queued and processed, and changed cells queue their neighbours.</summary>
        public bool UpdatesEnabled { get { return updatesEnabled; } set { updatesEnabled = value; } }

        /// <summary>Changes are reported to the sectors and the operations object.</summary>
        public bool NotificationsEnabled { get { return notificationsEnabled; } set { notificationsEnabled = value; } }

        /// <summary>Changes update the light incrementally.</summary>
        public bool LightingEnabled { get { return lightingEnabled; } set { lightingEnabled = value; } }

        public TileDefinition[] Definitions { get { return definitions; } }

        public int PendingUpdateCount { get { return pendingUpdates.Count; } }

        public int DynamicTileCount { get { return dynamicTiles.Count; } }

        public int TimedDynamicTileCount { get { return timedDynamicTiles.Count; } }

        /// <summary>
        /// Grows with every write of what a save keeps of a cell other than its light (type, flags,
        /// energy, extra value, dynamic tile and its timeout): equal values before and after some work
        /// mean that it changed no such thing.
        /// </summary>
        public int ChangeCount { get { return changeCount; } }

        /// <summary>
        /// Refuses size exponents the store cannot hold: below <see cref="MinBits"/>, above the per-axis
        /// limits, or whose sum exceeds <see cref="MaxTotalBits"/>.
        /// </summary>
        public static void CheckSizeBits(int bitsX, int bitsY, int bitsZ)
        {
            CheckAxisBits("x", bitsX, MaxBitsXZ);
            CheckAxisBits("y", bitsY, MaxBitsY);
            CheckAxisBits("z", bitsZ, MaxBitsXZ);
            if (bitsX + bitsY + bitsZ > MaxTotalBits)
                throw new ArgumentOutOfRangeException("bitsX",
                    string.Format(System.Globalization.CultureInfo.InvariantCulture,
                        "world size exponents {0} + {1} + {2} exceed {3} bits ({4} cells at most)",
                        bitsX, bitsY, bitsZ, MaxTotalBits, 1 << MaxTotalBits));
        }

        static void CheckAxisBits(string axis, int bits, int max)
        {
            if (bits < MinBits || bits > max)
                throw new ArgumentOutOfRangeException("bits" + axis.ToUpperInvariant(),
                    string.Format(System.Globalization.CultureInfo.InvariantCulture,
                        "world size exponent on {0} is {1}; it must lie in {2}..{3}", axis, bits, MinBits, max));
        }

        /// <summary>
        /// Sizes the box (all cells empty and unlit) and takes the definition table, whose entry i must
        /// describe type i. Runs once per world, before anything reads a cell.
        /// </summary>
        public void Allocate(TileDefinition[] definitions, int bitsX, int bitsY, int bitsZ)
        {
            CheckSizeBits(bitsX, bitsY, bitsZ);
            CheckDefinitions(definitions);
            this.bitsX = bitsX;
            this.bitsY = bitsY;
            this.bitsZ = bitsZ;
            zShift = bitsX + bitsY;
            sizeX = 1 << bitsX;
            sizeY = 1 << bitsY;
            sizeZ = 1 << bitsZ;
            tiles = new Tile[1 << (bitsX + bitsY + bitsZ)];
            AdviseLargePages(tiles);
            queued = new ulong[Math.Max(1, tiles.Length >> 6)];
            cellAndNeighbours = new[] { 0, -1, 1, -(1 << bitsX), 1 << bitsX, -(1 << zShift), 1 << zShift };
            columnTops = new byte[1 << (bitsX + bitsZ)];
            this.definitions = definitions;
            tickCount = new RandomSource().NextInt(0, 100);
            tickTimer = 0f;
        }

        // A fresh record array is not touched yet: large pages can still back it.
        static unsafe void AdviseLargePages(Tile[] records)
        {
            fixed (Tile* start = records)
                LargePages.Advise((IntPtr)start, (long)records.Length * sizeof(Tile));
        }

        static void CheckDefinitions(TileDefinition[] definitions)
        {
            if (definitions == null || definitions.Length == 0)
                throw new ArgumentException("a tile store needs at least the empty definition", "definitions");
            if (definitions.Length > TileDefinition.MaxDefinitions)
                throw new ArgumentException("a tile store holds at most 256 definitions, not " + definitions.Length,
                    "definitions");
            for (int i = 0; i < definitions.Length; i++)
            {
                if (definitions[i] == null)
                    throw new ArgumentException("tile definition " + i + " is missing", "definitions");
                if (definitions[i].type != i)
                    throw new ArgumentException("tile definition '" + definitions[i].name + "' at index " + i +
                        " carries type " + definitions[i].type, "definitions");
            }
        }

        // ---------------------------------------------------------------- indexing and checks

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal int Index(int x, int y, int z)
        {
            return x | y << bitsX | z << zShift;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsValidTile(int x, int y, int z)
        {
            return (uint)x < (uint)sizeX && (uint)y < (uint)sizeY && (uint)z < (uint)sizeZ;
        }

        public bool IsValidTile(TilePosition p)
        {
            return IsValidTile(p.x, p.y, p.z);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        void Check(int x, int y, int z)
        {
            if ((uint)x >= (uint)sizeX || (uint)y >= (uint)sizeY || (uint)z >= (uint)sizeZ)
                ThrowOutside(x, y, z);
        }

        void ThrowOutside(int x, int y, int z)
        {
            if (tiles == null)
                throw new InvalidOperationException("the tile store is not allocated");
            throw new ArgumentOutOfRangeException("position", string.Format(System.Globalization.CultureInfo.InvariantCulture,
                "cell ({0}, {1}, {2}) lies outside the world of {3} x {4} x {5} cells", x, y, z, sizeX, sizeY, sizeZ));
        }

        TileDefinition DefinitionOf(byte type)
        {
            return definitions[type];
        }

        // ---------------------------------------------------------------- reading

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public Tile GetTile(int x, int y, int z)
        {
            Check(x, y, z);
            int i = x | y << bitsX | z << zShift;
            Tile tile = tiles[i];
            tile.flags |= (byte)((queued[i >> 6] >> (i & 63) & 1) * Tile.UpdateQueuedBit);
            return tile;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public byte GetTileType(int x, int y, int z)
        {
            Check(x, y, z);
            return tiles[x | y << bitsX | z << zShift].type;
        }

        public TileDefinition GetDefinition(byte type)
        {
            return definitions[type];
        }

        /// <summary>The first definition whose name equals <paramref name="name"/> exactly, or null.</summary>
        public TileDefinition GetDefinitionByName(string name)
        {
            for (int i = 0; i < definitions.Length; i++)
                if (string.Equals(definitions[i].name, name, StringComparison.Ordinal))
                    return definitions[i];
            return null;
        }

        /// <summary>The y of the highest non-empty cell of column (x, z), 0 for an empty column.</summary>
        public byte GetColumnTop(int x, int z)
        {
            Check(x, 0, z);
            return columnTops[x | z << bitsX];
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsTileSolid(int x, int y, int z) { return DefinitionOf(GetTileType(x, y, z)).solid; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsTileLiquid(int x, int y, int z) { return DefinitionOf(GetTileType(x, y, z)).liquid; }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsTileFlammable(int x, int y, int z) { return DefinitionOf(GetTileType(x, y, z)).flammable; }
        public TileDrawMode GetTileDrawMode(int x, int y, int z) { return DefinitionOf(GetTileType(x, y, z)).drawMode; }

        public bool TileHasRuleForTrigger(int x, int y, int z, RuleTrigger trigger)
        {
            return DefinitionOf(GetTileType(x, y, z)).FindRule(trigger) != null;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsTileOpaque(int x, int y, int z) { return GetTile(x, y, z).IsOpaque(); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsTileLightSource(int x, int y, int z) { return GetTile(x, y, z).IsLightSource(); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsTileBurning(int x, int y, int z) { return GetTile(x, y, z).IsBurning(); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public bool IsTileDynamic(int x, int y, int z) { return GetTile(x, y, z).IsDynamic(); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public byte GetTileAmbientLight(int x, int y, int z) { return GetTile(x, y, z).GetAmbientLight(); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public byte GetTileSourceLight(int x, int y, int z) { return GetTile(x, y, z).GetSourceLight(); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public byte GetTileEnergy(int x, int y, int z) { return GetTile(x, y, z).GetEnergy(); }
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public byte GetTileExtra(int x, int y, int z) { return GetTile(x, y, z).GetExtra(); }

        /// <summary>The dynamic tile of the cell; the cell must be dynamic (ask <see cref="IsTileDynamic"/>).</summary>
        public IDynamicTile GetDynamicTile(int x, int y, int z)
        {
            IDynamicTile tile;
            if (!IsValidTile(x, y, z) || !dynamicTiles.TryGetValue(Index(x, y, z), out tile))
                throw new KeyNotFoundException("no dynamic tile at " + new TilePosition(x, y, z));
            return tile;
        }

        public List<IDynamicTile> GetDynamicTileList()
        {
            var list = new List<IDynamicTile>(dynamicTiles.Count);
            dynamicTiles.CopyValuesTo(list);
            return list;
        }

        public int GetTickCount()
        {
            return tickCount;
        }

        /// <summary>The light a record emits: its definition's level, or the burning level.</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal int EmissionOf(Tile tile)
        {
            return EmissionOf(tile.type, tile.flags);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        int EmissionOf(int type, int flags)
        {
            if ((flags & Tile.LightSourceBit) == 0)
                return 0;
            int level = definitions[type].lightLevel;
            return level > 0 ? level : BurningLightLevel;
        }

        // ---------------------------------------------------------------- writing

        /// <summary>
        /// Gives the cell a fresh tile of <paramref name="type"/> (light and the queued flag carry
        /// over), then updates light, runs the Placed rules, queues updates, keeps the column top and
        /// reports the change, as the switches allow.
        /// </summary>
        public void SetTileType(int x, int y, int z, byte type)
        {
            Check(x, y, z);
            if (type >= definitions.Length)
                throw new ArgumentOutOfRangeException("type", "tile type " + type + " has no definition");
            int i = Index(x, y, z);
            bool wasDynamic = tiles[i].IsDynamic();
            if (wasDynamic)
            {
                SetTileDynamic(x, y, z, false, false, 0);
                tiles[i].SetDynamic(false);
            }
            Tile old = tiles[i];
            TileDefinition def = definitions[type];
            Tile fresh = old;
            fresh.type = type;
            // The type's energy, opacity and light-source flag (the queued flag lives beside the records).
            fresh.flags = (byte)((def.energy & 0x0F) << 4 | (def.opaque ? Tile.OpaqueBit : 0) |
                (def.lightLevel > 0 ? Tile.LightSourceBit : 0));
            fresh.state = 0;
            tiles[i] = fresh;
            if (fresh.flags != old.flags || fresh.type != old.type || old.state != 0 || wasDynamic)
                changeCount++;
            ApplyLightChange(x, y, z, old.type | old.flags << 8, fresh.type | fresh.flags << 8);

            if (def.triggerRules != null && HasPlacedRule(type, def))
                ExecuteTileRules(x, y, z, RuleTrigger.Placed);
            if (updatesEnabled)
                QueueCellAndNeighbours(i, x, y, z);
            // The Placed rules may have changed the cell again: the top follows what the cell holds now.
            UpdateColumnTop(x, y, z, tiles[i].type);
            if (notificationsEnabled)
                ReportAt(x, y, z, false);
        }

        /// <summary>
        /// <see cref="SetTileType"/> for (x, y, z), y from top down to bottom, to the same result as
        /// those calls in that order. With the three switches off and a type that neither glows nor has
        /// a Placed rule (as generators mostly write) the records are written directly.
        /// </summary>
        public void FillColumn(int x, int z, int top, int bottom, byte type)
        {
            if (top < bottom)
                return;
            Check(x, top, z);
            Check(x, bottom, z);
            if (type >= definitions.Length)
                throw new ArgumentOutOfRangeException("type", "tile type " + type + " has no definition");
            TileDefinition def = definitions[type];
            if (updatesEnabled || notificationsEnabled || lightingEnabled || def.lightLevel > 0 ||
                (def.triggerRules != null && HasPlacedRule(type, def)))
            {
                for (int y = top; y >= bottom; y--)
                    SetTileType(x, y, z, type);
                return;
            }
            byte flags = (byte)((def.energy & 0x0F) << 4 | (def.opaque ? Tile.OpaqueBit : 0));
            Tile[] cells = tiles;
            int column = x | z << bitsX;
            changeCount++;
            for (int y = top; y >= bottom; y--)
            {
                int i = x | y << bitsX | z << zShift;
                if ((cells[i].state & Tile.DynamicBit) != 0)
                {
                    SetTileType(x, y, z, type);
                    continue;
                }
                byte light = cells[i].light;
                // A light source that goes keeps no light of its own (what lighting-off placing does).
                if ((cells[i].flags & Tile.LightSourceBit) != 0)
                    light &= 0x0F;
                cells[i] = new Tile(type, light, flags, 0);
            }
            if (type != 0)
            {
                if (columnTops[column] < top)
                    columnTops[column] = (byte)top;
            }
            else if (columnTops[column] >= bottom && columnTops[column] <= top)
            {
                int found = 0;
                for (int y = bottom - 1; y >= 0; y--)
                    if (cells[x | y << bitsX | z << zShift].type != 0)
                    {
                        found = y;
                        break;
                    }
                columnTops[column] = (byte)found;
            }
        }

        // Per type, the rule array last looked at and whether it holds a Placed rule: placing a tile
        // looks its rules up again only when its definition was given other rules.
        readonly TileRule[][] placedRulesSeen = new TileRule[256][];
        readonly bool[] placedRuleFound = new bool[256];

        /// <summary>Whether the definition (the one of type) has a rule for the Placed trigger.</summary>
        public bool HasPlacedRule(byte type, TileDefinition def)
        {
            TileRule[] rules = def.triggerRules == null ? null : def.triggerRules.rules;
            if (rules == null)
                return false;
            if (!ReferenceEquals(placedRulesSeen[type], rules))
            {
                placedRuleFound[type] = def.FindRule(RuleTrigger.Placed) != null;
                placedRulesSeen[type] = rules;
            }
            return placedRuleFound[type];
        }

        /// <summary>
        /// Moves the record of cell A to cell B (the dynamic-tile mover's fall), leaving A empty with
        /// its light, and moves the cell's dynamic tile along.
        /// </summary>
        public void MoveTile(int x, int y, int z, int toX, int toY, int toZ)
        {
            Check(x, y, z);
            Check(toX, toY, toZ);
            if (x == toX && y == toY && z == toZ)
                return;
            int a = Index(x, y, z);
            int b = Index(toX, toY, toZ);
            if (tiles[b].IsDynamic())
            {
                // The destination's own dynamic tile would be orphaned by the overwrite.
                SetTileDynamic(toX, toY, toZ, false, false, 0);
                tiles[b].SetDynamic(false);
            }
            Tile moving = tiles[a];
            Tile vacated = moving;
            changeCount++;
            vacated.type = 0;
            vacated.flags = 0;
            vacated.state = 0;
            tiles[a] = vacated;
            ApplyLightChange(x, y, z, moving, vacated);
            UpdateColumnTop(x, y, z, 0);

            Tile before = tiles[b];
            Tile arriving = moving;
            arriving.light = before.light;
            // The queued flags tell whether a position is in the update queue, so they stay with the
            // cells: they are kept apart from the records, which move.
            tiles[b] = arriving;
            if (moving.IsDynamic())
            {
                IDynamicTile dynamicTile;
                if (dynamicTiles.Move(a, b, out dynamicTile))
                {
                    var to = new TilePosition(toX, toY, toZ);
                    dynamicTile.TilePosition = to;
                    if (timedDynamicTiles.Count > 0 && timedDynamicTiles.Remove(new TilePosition(x, y, z)))
                        timedDynamicTiles[to] = dynamicTile;
                }
            }
            ApplyLightChange(toX, toY, toZ, before, arriving);
            UpdateColumnTop(toX, toY, toZ, arriving.type);

            if (updatesEnabled)
            {
                QueueTileAndNeighbours(x, y, z);
                QueueTileAndNeighbours(toX, toY, toZ);
            }
            if (notificationsEnabled)
            {
                ReportAt(x, y, z, false);
                ReportAt(toX, toY, toZ, false);
            }
        }

        /// <summary>Runs the Destroyed rules once and empties the cell; nothing for an empty or dying cell.</summary>
        public void DestroyTile(int x, int y, int z)
        {
            Check(x, y, z);
            int i = Index(x, y, z);
            if (tiles[i].type == 0 || tiles[i].IsDestroying())
                return;
            tiles[i].SetDestroying(true);
            if (DeferInsideChain(x, y, z, RuleTrigger.Destroyed, tiles[i].type))
                return;
            ExecuteTileRules(x, y, z, RuleTrigger.Destroyed);
            SetTileType(x, y, z, 0);
        }

        /// <summary>Passes the damage to the operations object; true when the tile was destroyed.</summary>
        public bool DamageTile(int x, int y, int z, int amount)
        {
            Check(x, y, z);
            Tile tile = tiles[Index(x, y, z)];
            if (tile.type == 0)
                return false;
            return world.ApplyTileDamage(x, y, z, tile, definitions[tile.type], amount);
        }

        /// <summary>
        /// Sets or clears the burning flag. A tile that starts burning runs its Ignited rules and, unless
        /// it already glows, becomes a clear light source of <see cref="BurningLightLevel"/>; when it stops,
        /// its opacity and light return to its definition's.
        /// </summary>
        public void SetTileBurning(int x, int y, int z, bool burning)
        {
            Check(x, y, z);
            int i = Index(x, y, z);
            Tile tile = tiles[i];
            if (tile.type == 0 || tile.IsBurning() == burning)
                return;
            changeCount++;
            tiles[i].SetBurning(burning);
            if (burning)
            {
                ExecuteTileRules(x, y, z, RuleTrigger.Ignited);
                Tile now = tiles[i];
                // The Ignited rules may have replaced or put out the tile; then there is nothing to light.
                if (now.type == tile.type && now.IsBurning() && !now.IsLightSource())
                {
                    Tile lit = now;
                    lit.SetLightSource(true);
                    lit.SetOpaque(false);
                    tiles[i] = lit;
                    ApplyLightChange(x, y, z, now, lit);
                }
            }
            else
            {
                Tile now = tiles[i];
                TileDefinition def = definitions[now.type];
                Tile restored = now;
                restored.SetLightSource(def.lightLevel > 0);
                restored.SetOpaque(def.opaque);
                tiles[i] = restored;
                ApplyLightChange(x, y, z, now, restored);
            }
            if (updatesEnabled)
                QueueTileAndNeighbours(x, y, z);
            if (notificationsEnabled)
                ReportAt(x, y, z, false);
        }

        public void SetTileEnergy(int x, int y, int z, byte energy)
        {
            Check(x, y, z);
            int i = Index(x, y, z);
            if (tiles[i].GetEnergy() != (energy & 0x0F))
                changeCount++;
            tiles[i].SetEnergy((byte)(energy & 0x0F));
            if (notificationsEnabled)
                ReportAt(x, y, z, false);
        }

        public void SetTileExtra(int x, int y, int z, byte value)
        {
            Check(x, y, z);
            int i = Index(x, y, z);
            if (tiles[i].GetExtra() != (value & 0x0F))
                changeCount++;
            tiles[i].SetExtra((byte)(value & 0x0F));
            if (notificationsEnabled)
                ReportAt(x, y, z, false);
            if (updatesEnabled)
                QueueTileAndNeighbours(x, y, z);
        }

        /// <summary>Writes the ambient level and reports a light-only change.</summary>
        public void SetTileAmbientLight(int x, int y, int z, byte level)
        {
            Check(x, y, z);
            WriteAmbient(Index(x, y, z), level & 0x0F);
            ReportLightChanges();
        }

        /// <summary>Writes the source level and reports a light-only change.</summary>
        public void SetTileSourceLight(int x, int y, int z, byte level)
        {
            Check(x, y, z);
            WriteSource(Index(x, y, z), level & 0x0F);
            ReportLightChanges();
        }

        /// <summary>Whether light writes are to be reported (the notifications switch).</summary>
        internal bool ReportsChanges { get { return notificationsEnabled; } }

        // The lighting's writers: unchecked, by cell index. The change is reported by the next
        // ReportLightChanges, which every light operation runs at its end.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal void WriteAmbient(int i, int level)
        {
            Debug.Assert((uint)i < (uint)tiles.Length && (uint)level < 16);
            tiles[i].light = (byte)((tiles[i].light & 0xF0) | level);
            if (notificationsEnabled)
                lightWork.AddChanged(i);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal void WriteSource(int i, int level)
        {
            Debug.Assert((uint)i < (uint)tiles.Length && (uint)level < 16);
            tiles[i].light = (byte)((tiles[i].light & 0x0F) | (level << 4));
            if (notificationsEnabled)
                lightWork.AddChanged(i);
        }

        /// <summary>
        /// Reports the light-only changes of the cells the lighting wrote since the last call: each
        /// sector around them is queued once (<see cref="Sectors.SectorManager.QueueTilesChanged"/>), a
        /// dynamic tile among them is flagged as changed, and the operations object hears of each cell.
        /// </summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal void ReportLightChanges()
        {
            // Every light operation ends here, mostly with nothing to report or inside an edit that
            // reports once at its end: that test is made where called.
            if (lightWork.changedCount != 0 && !holdLightReports)
                ReportHeldLightChanges();
        }

        void ReportHeldLightChanges()
        {
            LightWork work = lightWork;
            int count = work.changedCount;
            int[] cells = work.changed;
            // The reports change no cell, so the list stays as it is while it is read.
            Sectors.SectorManager sectors = world.SectorManager;
            int xMask = sizeX - 1, yMask = sizeY - 1;
            if (sectors != null && count == 1 && work.covered == 0)
            {
                // One cell that no fill left out (an edit in open land): its sectors straight away.
                int i = cells[0];
                sectors.QueueCellChanged(i & xMask, (i >> bitsX) & yMask, i >> zShift);
            }
            else if (sectors != null)
            {
                // The cells a fill left out share their sectors with a cell before them.
                int kinds;
                int[] kindCells = work.CellsForSectors(out kinds);
                sectors.QueueCellsInside(kindCells, kinds);
            }
            if (dynamicTiles.Count > 0)
            {
                Tile[] records = tiles;
                for (int k = 0; k < count; k++)
                {
                    int i = cells[k];
                    IDynamicTile tile;
                    if ((records[i].state & Tile.DynamicBit) != 0 &&
                        dynamicTiles.TryGetValue(i, out tile))
                        tile.MarkChanged();
                }
            }
            world.OnLightChanged(cells, count);
            work.ClearChanged();
        }

        /// <summary>
        /// Makes the cell dynamic (creating and announcing its dynamic tile, with a mover when asked,
        /// timed when timeout &gt; 0) or static again (removing and destroying it). A cell that is already
        /// dynamic only takes the new timeout when it is at least 0.
        /// </summary>
        public void SetTileDynamic(int x, int y, int z, bool dynamic, bool withMover, int timeout)
        {
            Check(x, y, z);
            int i = Index(x, y, z);
            var position = new TilePosition(x, y, z);
            if (tiles[i].IsDynamic() == dynamic)
            {
                if (dynamic && timeout >= 0)
                    SetDynamicTileTimeout(x, y, z, timeout);
                return;
            }
            changeCount++;
            if (!dynamic)
            {
                IDynamicTile old;
                if (dynamicTiles.TryGetValue(i, out old))
                {
                    dynamicTiles.Remove(i);
                    timedDynamicTiles.Remove(position);
                    world.ObjectRemoved(old);
                    old.Destroy();
                }
                tiles[i].SetDynamic(false);
            }
            else
            {
                tiles[i].SetDynamic(true);
                IDynamicTile created = world.CreateDynamicTile(x, y, z, world.NextObjectId(), withMover);
                dynamicTiles.Set(i, created);
                if (timeout > 0)
                {
                    created.Timeout = timeout;
                    timedDynamicTiles[position] = created;
                }
                world.ObjectCreated(created);
            }
            if (notificationsEnabled)
                ReportAt(x, y, z, false);
        }

        public void SetDynamicTileTimeout(int x, int y, int z, int timeout)
        {
            Check(x, y, z);
            var position = new TilePosition(x, y, z);
            IDynamicTile tile;
            int i = Index(x, y, z);
            if (!tiles[i].IsDynamic() || !dynamicTiles.TryGetValue(i, out tile))
                return;
            if (tile.Timeout != Math.Max(timeout, 0))
                changeCount++;
            if (tile.Timeout > 0)
            {
                if (timeout < 1)
                {
                    tile.Timeout = 0;
                    timedDynamicTiles.Remove(position);
                }
                else
                {
                    tile.Timeout = timeout;
                }
            }
            else if (timeout > 0)
            {
                tile.Timeout = timeout;
                timedDynamicTiles[position] = tile;
            }
        }

        /// <summary>Puts the cell into the pending-update queue once (its queued flag guards it).</summary>
        public void QueueTileUpdate(int x, int y, int z)
        {
            Check(x, y, z);
            QueueUpdateAt(x, y, z);
        }

        void QueueUpdateAt(int x, int y, int z)
        {
            if (QueueCell(Index(x, y, z)))
                Stats.updatesQueued++;
        }

        // Queues the cell unless it is queued already; true when it was queued now.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        bool QueueCell(int i)
        {
            ulong bit = 1UL << (i & 63);
            if ((queued[i >> 6] & bit) != 0)
                return false;
            queued[i >> 6] |= bit;
            pendingUpdates.Enqueue(i);
            return true;
        }

        /// <summary>Queues the cell, then its face neighbours inside the box: -x, +x, -y, +y, -z, +z.</summary>
        public void QueueTileAndNeighbours(int x, int y, int z)
        {
            Check(x, y, z);
            QueueCellAndNeighbours(Index(x, y, z), x, y, z);
        }

        // QueueTileAndNeighbours for cell i at (x, y, z), inside the box.
        void QueueCellAndNeighbours(int i, int x, int y, int z)
        {
            // The cell, then each neighbour inside the box, as bits in the order of cellAndNeighbours.
            int added;
            // A cell off the box's faces has all six neighbours: queued without the bit loop.
            if ((uint)(x - 1) < (uint)(sizeX - 2) && (uint)(y - 1) < (uint)(sizeY - 2) && (uint)(z - 1) < (uint)(sizeZ - 2))
                added = pendingUpdates.EnqueueUnqueuedSeven(queued, i, 1 << bitsX, 1 << zShift, cellAndNeighbours);
            else
            {
                int which = 1 | (x > 0 ? 2 : 0) | (x < sizeX - 1 ? 4 : 0) | (y > 0 ? 8 : 0) | (y < sizeY - 1 ? 16 : 0) |
                    (z > 0 ? 32 : 0) | (z < sizeZ - 1 ? 64 : 0);
                added = pendingUpdates.EnqueueUnqueued(queued, i, which, cellAndNeighbours);
            }
            if (added > 0)
                Stats.updatesQueued += added;
        }

        // Index steps from a cell to itself and its face neighbours: -x, +x, -y, +y, -z, +z.
        int[] cellAndNeighbours;

        // QueueAllUpdatingTiles's list of the cells it found, in the order read.
        int[] updatingFound;

        /// <summary>Queues every cell whose type has update actions, x outer, y middle, z inner.</summary>
        public unsafe void QueueAllUpdatingTiles()
        {
            bool[] updating = UpdatingTypes();
            if (updating == null)
                return;
            // The cells are read row by row (a row of x lies together in memory), y outer and z inner, so
            // they are found in the order y, z, x: one stable counting sort by x makes that the queue's.
            int slice = sizeX << bitsZ;
            // The list of the cells found is kept for the next call, as the queue keeps its room for
            // the same cells.
            int[] found = updatingFound ?? new int[Math.Min(tiles.Length, 1 << 16)];
            var xStarts = new int[sizeX + 1];
            int count = 0;
            fixed (Tile* cells = tiles)
            fixed (ulong* flags = queued)
            fixed (bool* isUpdating = updating)
            fixed (int* xs = xStarts)
            {
                for (int y = 0; y < sizeY; y++)
                {
                    if (found.Length - count < slice)
                        Array.Resize(ref found, Math.Min(tiles.Length, Math.Max(found.Length * 2, count + slice)));
                    fixed (int* into = found)
                    {
                        // Counted at x + 1, so that the sums below make each entry the start of its x.
                        for (int z = 0, from = y << bitsX; z < sizeZ; z++, from += 1 << zShift)
                            count = MarkUnqueued((byte*)cells, flags, from, sizeX, (byte*)isUpdating, into, count, xs + 1);
                    }
                }
                for (int x = 1; x <= sizeX; x++)
                    xs[x] += xs[x - 1];
            }
            updatingFound = found;
            // Sorted straight into the queue's own slots.
            int at;
            int[] slots = pendingUpdates.Append(count, out at);
            fixed (int* from = found)
            fixed (int* to = &slots[at])
            fixed (int* xs = xStarts)
                ScatterByX(from, count, to, xs, sizeX - 1);
            Stats.updatesQueued += count;
        }

        // Writes each of the count cells to the next place of its x (cell & xMask) in to.
        static unsafe void ScatterByX(int* cells, int count, int* to, int* places, int xMask)
        {
            for (int k = 0; k < count; k++)
            {
                int cell = cells[k];
                to[places[cell & xMask]++] = cell;
            }
        }

        // Of the row of length records from cell from on, flags those of an updating type not queued yet
        // as queued, lists their indexes at into[count...] and counts each at perX[x]; returns the new
        // count. Rows are a multiple of 4 long: four records at a time are passed over when none is of
        // an updating type, as most are. A loop of few values, so that the JIT keeps them all in
        // registers.
        static unsafe int MarkUnqueued(byte* records, ulong* flags, int from, int length, byte* isUpdating, int* into, int count, int* perX)
        {
            // Records are 4 bytes: the type at offset 0, the flags at 2.
            byte* c = records + ((long)from << 2);
            int n = count;
            for (int x = 0; x < length; x += 4, c += 16)
            {
                if ((isUpdating[c[0]] | isUpdating[c[4]] | isUpdating[c[8]] | isUpdating[c[12]]) == 0)
                    continue;
                n = MarkFour(c, flags, from + x, isUpdating, into, n, perX + x);
            }
            return n;
        }

        // MarkUnqueued for the four records from c on, of cells first...first + 3.
        static unsafe int MarkFour(byte* records, ulong* flags, int first, byte* isUpdating, int* into, int count, int* perX)
        {
            // Locals rather than the parameters: the runtime keeps parameters it changes on the stack.
            byte* c = records;
            int n = count;
            for (int k = 0; k < 4; k++, c += 4)
            {
                int i = first + k;
                ulong bit = 1UL << (i & 63);
                if (isUpdating[c[0]] == 0 || (flags[i >> 6] & bit) != 0)
                    continue;
                flags[i >> 6] |= bit;
                into[n++] = i;
                perX[k]++;
            }
            return n;
        }

        /// <summary>
        /// A set of cells as bits in column order: bit z | y &lt;&lt; bitsZ | x &lt;&lt; (bitsZ + bitsY)
        /// for cell (x, y, z), so that rising bits run x outer, y middle, z inner, the order
        /// <see cref="QueueAllUpdatingTiles"/> queues in. One bit per cell instead of a list and its
        /// sorted copy.
        /// </summary>
        internal ulong[] NewColumnOrderSet()
        {
            return new ulong[(tiles.Length + 63) >> 6];
        }

        /// <summary>Marks the cells of z in [fromZ, toZ) whose type has update actions; returns how many.</summary>
        internal int MarkUpdatingCells(int fromZ, int toZ, ulong[] set)
        {
            bool[] updating = UpdatingTypes();
            if (updating == null)
                return 0;
            Tile[] cells = tiles;
            int xMask = sizeX - 1, yMask = sizeY - 1, columnShift = bitsZ + bitsY;
            int marked = 0;
            for (int i = fromZ << zShift, end = toZ << zShift; i < end; i++)
                if (updating[cells[i].type])
                {
                    int bit = i >> zShift | ((i >> bitsX) & yMask) << bitsZ | (i & xMask) << columnShift;
                    set[bit >> 6] |= 1UL << (bit & 63);
                    marked++;
                }
            return marked;
        }

        /// <summary>
        /// Queues the cells marked in words [fromWord, toWord) of a column-order set, in rising order;
        /// room is made for expected more cells.
        /// </summary>
        internal void QueueMarkedCells(ulong[] set, int fromWord, int toWord, int expected)
        {
            // Room for all of them at once instead of growing the queue step by step.
            pendingUpdates.Reserve(expected);
            ulong[] flags = queued;
            int zMask = sizeZ - 1, yMask = sizeY - 1, columnShift = bitsZ + bitsY;
            int added = 0;
            for (int w = fromWord; w < toWord; w++)
                for (ulong word = set[w]; word != 0; word &= word - 1)
                {
                    int t = w << 6 | LowestBit(word);
                    int i = (t >> columnShift) | ((t >> bitsZ) & yMask) << bitsX | (t & zMask) << zShift;
                    ulong bit = 1UL << (i & 63);
                    if ((flags[i >> 6] & bit) != 0)
                        continue;
                    flags[i >> 6] |= bit;
                    pendingUpdates.Enqueue(i);
                    added++;
                }
            Stats.updatesQueued += added;
        }

        // Per type, whether it has update actions; null when none has.
        bool[] UpdatingTypes()
        {
            var updating = new bool[256];
            bool any = false;
            for (int t = 0; t < definitions.Length; t++)
            {
                updating[t] = definitions[t].updateActions != null;
                any |= updating[t];
            }
            return any ? updating : null;
        }

        /// <summary>A first-in first-out queue of cell indices in one growing ring.</summary>
        sealed class CellQueue
        {
            int[] items = new int[1024];
            int head;
            int count;

            public int Count { get { return count; } }

            public void Enqueue(int cell)
            {
                if (count == items.Length)
                    Grow(count * 2);
                int at = head + count;
                if (at >= items.Length)
                    at -= items.Length;
                items[at] = cell;
                count++;
            }

            /// <summary>
            /// Queues cell i + steps[k] for each bit k of which (in rising order), each unless its
            /// queued flag (in flags) is set, setting it; returns how many were queued now. At most 7 bits.
            /// </summary>
            public unsafe int EnqueueUnqueued(ulong[] flags, int i, int which, int[] steps)
            {
                if (count + 7 > items.Length)
                    Grow(Math.Max(count * 2, count + 7));
                int[] a = items;
                int at = head + count;
                if (at >= a.Length)
                    at -= a.Length;
                int queued = 0;
                // Every index is inside the store: the box bits leave out the neighbours beyond it.
                fixed (ulong* words = flags)
                fixed (int* step = steps)
                fixed (int* ring = a)
                {
                    int length = a.Length;
                    for (int k = 0, bits = which; bits != 0; k++, bits >>= 1)
                    {
                        if ((bits & 1) == 0)
                            continue;
                        int cell = i + step[k];
                        ulong bit = 1UL << (cell & 63);
                        if ((words[cell >> 6] & bit) != 0)
                            continue;
                        words[cell >> 6] |= bit;
                        ring[at] = cell;
                        if (++at == length)
                            at = 0;
                        queued++;
                    }
                }
                count += queued;
                return queued;
            }

            /// <summary>
            /// <see cref="EnqueueUnqueued"/> of cell i and all six face neighbours (rows strideY and planes
            /// strideZ cells apart, as steps lists them), which the caller knows to lie inside the store,
            /// in the same order.
            /// </summary>
            public unsafe int EnqueueUnqueuedSeven(ulong[] flags, int i, int strideY, int strideZ, int[] steps)
            {
                if (count + 7 > items.Length)
                    Grow(Math.Max(count * 2, count + 7));
                int at = head + count;
                if (at >= items.Length)
                    at -= items.Length;
                // Near the ring's end the slots wrap: the general loop takes care of it.
                if (at + 7 > items.Length)
                    return EnqueueUnqueued(flags, i, 127, steps);
                int queued;
                fixed (ulong* words = flags)
                fixed (int* ring = items)
                {
                    // Each cell is written to the next slot and its flag set whether it was queued or not;
                    // the slot is kept only when the flag was clear. No branch on the flags.
                    int* slot = ring + at;
                    queued = Offer(words, slot, 0, i);
                    queued = Offer(words, slot, queued, i - 1);
                    queued = Offer(words, slot, queued, i + 1);
                    queued = Offer(words, slot, queued, i - strideY);
                    queued = Offer(words, slot, queued, i + strideY);
                    queued = Offer(words, slot, queued, i - strideZ);
                    queued = Offer(words, slot, queued, i + strideZ);
                }
                count += queued;
                return queued;
            }

            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            static unsafe int Offer(ulong* words, int* slots, int queued, int cell)
            {
                ulong* word = words + (cell >> 6);
                ulong old = *word;
                *word = old | 1UL << (cell & 63);
                slots[queued] = cell;
                return queued + (int)(~(old >> (cell & 63)) & 1);
            }

            /// <summary>
            /// Enqueues n cells the caller writes: returns the queue's array, in which they are the n
            /// slots from at on, right behind the cells queued before.
            /// </summary>
            public int[] Append(int n, out int at)
            {
                // Contiguous slots: an empty ring starts again at 0, one that would wrap is laid out
                // from 0 first.
                if (count == 0)
                    head = 0;
                if (head + count + n > items.Length)
                    Grow(Math.Max(count + n, items.Length));
                at = head + count;
                count += n;
                return items;
            }

            /// <summary>Reads the records of the next count cells (at most all queued); returns their types or-ed.</summary>
            public int Touch(Tile[] cells, int count)
            {
                int touched = 0;
                int[] a = items;
                for (int k = 0, at = head, n = Math.Min(count, this.count); k < n; k++)
                {
                    touched |= cells[a[at]].type;
                    if (++at == a.Length)
                        at = 0;
                }
                return touched;
            }

            public int Dequeue()
            {
                int cell = items[head];
                if (++head == items.Length)
                    head = 0;
                count--;
                return cell;
            }

            /// <summary>Makes room for <paramref name="more"/> further cells.</summary>
            public void Reserve(int more)
            {
                if (count + more > items.Length)
                    Grow(Math.Max(count + more, items.Length * 2));
            }

            /// <summary>Clears the queued flag of every cell in the queue.</summary>
            public void ClearQueuedFlags(ulong[] flags)
            {
                int[] a = items;
                for (int k = 0, at = head; k < count; k++)
                {
                    int cell = a[at];
                    flags[cell >> 6] &= ~(1UL << (cell & 63));
                    if (++at == a.Length)
                        at = 0;
                }
            }

            void Grow(int capacity)
            {
                var grown = new int[capacity];
                int first = Math.Min(count, items.Length - head);
                Array.Copy(items, head, grown, 0, first);
                Array.Copy(items, 0, grown, first, count - first);
                items = grown;
                head = 0;
            }
        }

        // ---------------------------------------------------------------- rules

        /// <summary>Runs the cell's rule for the trigger; false when its definition has none.</summary>
        public bool ExecuteTileRules(int x, int y, int z, RuleTrigger trigger)
        {
            Check(x, y, z);
            Tile tile = tiles[Index(x, y, z)];
            TileRule rule = definitions[tile.type].FindRule(trigger);
            if (rule == null)
                return false;
            if (!DeferInsideChain(x, y, z, trigger, tile.type))
                RunRuleChain(x, y, z, tile, rule.actions);
            return true;
        }

        public bool ActivateTile(int x, int y, int z) { return ExecuteTileRules(x, y, z, RuleTrigger.Activated); }
        public bool ExecuteDamageRules(int x, int y, int z) { return ExecuteTileRules(x, y, z, RuleTrigger.Damaged); }
        public bool ExecuteRestRules(int x, int y, int z) { return ExecuteTileRules(x, y, z, RuleTrigger.CameToRest); }

        void ProcessTileUpdate(int i, int x, int y, int z)
        {
            Tile[] cells = tiles;
            int type = cells[i].type;
            TileActionList list = definitions[type].updateActions;
            if (list == null)
                return;
            RuleAction[] actions = list.actions;
            // Most updates of a settled world change nothing: resting sand (its one action waits for an
            // empty cell below) and a liquid's source over the same liquid. Those are told from the
            // records here, counted as the run would count them, without the run.
            if (actions != null && actions.Length == 1 && actions[0] != null)
            {
                RuleAction only = actions[0];
                RuleCondition condition = only.condition;
                var neighbour = condition as NeighbourTypeCondition;
                if (neighbour != null)
                {
                    if (!NeighbourIs(neighbour, x, y, z))
                    {
                        WorldStats counted = Stats;
                        counted.updatesProcessed++;
                        counted.actionsRun++;
                        counted.conditionsEvaluated++;
                        chainActions++;
                        return;
                    }
                }
                else if (condition == null)
                {
                    if (only != loneActionSeen[type])
                    {
                        // An object's class never changes: told once per action.
                        loneActionSeen[type] = only;
                        loneIsLiquidFlow[type] = only.GetType() == typeof(LiquidFlowAction);
                    }
                    var flow = loneIsLiquidFlow[type] ? (LiquidFlowAction)only : null;
                    // A source (level 0) that flows every tick, over the same liquid: it neither dries
                    // up nor settles, and stops at the liquid below.
                    if (flow != null && flow.period == 1 && flow.maxSpread >= 0 && (cells[i].state >> 4) == 0 && y > 0 &&
                        cells[i - (1 << bitsX)].type == type)
                    {
                        WorldStats counted = Stats;
                        counted.updatesProcessed++;
                        counted.actionsRun++;
                        chainActions++;
                        return;
                    }
                }
            }
            Stats.updatesProcessed++;
            RunActionsAt(i, x, y, z, cells[i], actions);
        }

        /// <summary>Whether the condition's neighbour of (x, y, z) lies in the store and is of its type
        /// (<see cref="NeighbourTypeCondition.Evaluate"/> without the count).</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        internal bool NeighbourIs(NeighbourTypeCondition condition, int x, int y, int z)
        {
            int cx = x + condition.offset.x, cy = y + condition.offset.y, cz = z + condition.offset.z;
            return (uint)cx < (uint)sizeX && (uint)cy < (uint)sizeY && (uint)cz < (uint)sizeZ &&
                tiles[cx | cy << bitsX | cz << zShift].type == condition.tileType;
        }

        // Per type, the lone update action last looked at, and whether it is a plain liquid flow
        // (a subclass may flow otherwise, so only the class itself is taken).
        readonly RuleAction[] loneActionSeen = new RuleAction[256];
        readonly bool[] loneIsLiquidFlow = new bool[256];

        /// <summary>
        /// Runs the actions in order, each whose condition holds, and stops after an action that changed
        /// the type of the cell (the tile they were written for is gone).
        /// </summary>
        public void RunActions(int x, int y, int z, Tile tile, RuleAction[] actions)
        {
            Check(x, y, z);
            RunActionsAt(Index(x, y, z), x, y, z, tile, actions);
        }

        // RunActions for a cell inside the box whose index is i.
        void RunActionsAt(int i, int x, int y, int z, Tile tile, RuleAction[] actions)
        {
            if (actions == null)
                return;
            Stats.actionsRun += actions.Length;
            chainActions += actions.Length;
            for (int a = 0; a < actions.Length; a++)
            {
                RuleAction action = actions[a];
                if (action == null)
                    continue;
                RuleCondition condition = action.condition;
                if (condition != null)
                {
                    // The commonest condition (a loose tile's "nothing below") is tested here, as its
                    // Evaluate would: counted, then the neighbour's type compared.
                    var neighbour = condition as NeighbourTypeCondition;
                    if (neighbour != null)
                    {
                        WorldStats stats = Stats;
                        if (stats != null)
                            stats.conditionsEvaluated++;
                        if (!NeighbourIs(neighbour, x, y, z))
                            continue;
                    }
                    else if (!condition.Evaluate(this, tile, x, y, z))
                        continue;
                }
                action.Execute(this, tile, x, y, z);
                if (tiles[i].type != tile.type)
                    return;
            }
        }

        public void RunAction(int x, int y, int z, Tile tile, RuleAction action)
        {
            Check(x, y, z);
            Stats.actionsRun++;
            chainActions++;
            if (action.CheckCondition(this, tile, x, y, z))
                action.Execute(this, tile, x, y, z);
        }

        // ---------------------------------------------------------------- change reports

        public void NotifyTileChanged(int x, int y, int z)
        {
            Check(x, y, z);
            ReportAt(x, y, z, false);
        }

        /// <summary>
        /// Queues the sectors around the cell for rebuild, flags its dynamic tile as changed and tells
        /// the operations object; lightOnly says that only light levels changed.
        /// </summary>
        public void ReportTileChange(int x, int y, int z, bool lightOnly)
        {
            Check(x, y, z);
            ReportAt(x, y, z, lightOnly);
        }

        void ReportAt(int x, int y, int z, bool lightOnly)
        {
            Debug.Assert(IsValidTile(x, y, z));
            Sectors.SectorManager sectors = world.SectorManager;
            if (sectors != null)
                sectors.QueueCellChanged(x, y, z);
            if (tiles[Index(x, y, z)].IsDynamic())
            {
                IDynamicTile tile;
                if (dynamicTiles.TryGetValue(Index(x, y, z), out tile))
                    tile.MarkChanged();
            }
            world.OnTileChanged(x, y, z, lightOnly);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        void UpdateColumnTop(int x, int y, int z, byte type)
        {
            int c = x | z << bitsX;
            if (type != 0)
            {
                if (columnTops[c] < y)
                    columnTops[c] = (byte)y;
                return;
            }
            if (columnTops[c] == y)
                LowerColumnTop(x, y, z, c);
        }

        // The top cell (x, y, z) of column c was emptied: the top is the next non-empty cell below.
        void LowerColumnTop(int x, int y, int z, int c)
        {
            // The top was this cell, so everything above it is empty already.
            int top = 0;
            for (int yy = y - 1; yy >= 0; yy--)
            {
                if (tiles[x | yy << bitsX | z << zShift].type != 0)
                {
                    top = yy;
                    break;
                }
            }
            columnTops[c] = (byte)top;
        }

        /// <summary>
        /// Brings the light in line with a changed record of cell (x, y, z), already written: a cell
        /// that blocks more or emits less is darkened and refilled, one that passes more or emits more
        /// spreads its light. Without lighting a light source just takes its own level.
        /// </summary>
        void ApplyLightChange(int x, int y, int z, Tile before, Tile after)
        {
            ApplyLightChange(x, y, z, before.type | before.flags << 8, after.type | after.flags << 8);
        }

        // The records' type and flags come as type | flags << 8: a record passed by value is copied a
        // byte at a time and read back whole, which stalls the copy's reads.
        void ApplyLightChange(int x, int y, int z, int before, int after)
        {
            int flagsBefore = before >> 8, flagsAfter = after >> 8;
            if (!lightingEnabled && ((flagsBefore | flagsAfter) & Tile.LightSourceBit) == 0)
                return;
            bool wasOpaque = (flagsBefore & Tile.OpaqueBit) != 0;
            bool isOpaque = (flagsAfter & Tile.OpaqueBit) != 0;
            int emittedBefore = EmissionOf(before & 0xFF, flagsBefore);
            int emittedAfter = EmissionOf(after & 0xFF, flagsAfter);
            if (!lightingEnabled)
            {
                if (emittedAfter != emittedBefore || ((flagsBefore ^ flagsAfter) & Tile.LightSourceBit) != 0)
                {
                    WriteSource(Index(x, y, z), emittedAfter);
                    ReportLightChanges();
                }
                return;
            }
            // Both fills' changes are reported together, once.
            holdLightReports = true;
            try
            {
                if (isOpaque && !wasOpaque)
                    AmbientLighting.RemoveAmbientLight(this, x, y, z);
                else if (wasOpaque && !isOpaque)
                    AmbientLighting.AddAmbientLight(this, x, y, z, tiles[Index(x, y, z)].GetAmbientLight());

                if ((isOpaque && !wasOpaque) || emittedAfter < emittedBefore)
                    SourceLighting.RemoveSourceLight(this, x, y, z);
                else if (((wasOpaque && !isOpaque) || emittedAfter > emittedBefore) &&
                    (emittedAfter > 0 || (tiles[Index(x, y, z)].light & 0xF0) != 0))
                    // (A cell without source light that emits none has nothing to spread.)
                    SourceLighting.AddSourceLight(this, x, y, z, (byte)emittedAfter);
            }
            finally
            {
                holdLightReports = false;
            }
            ReportLightChanges();
        }

        // ---------------------------------------------------------------- per frame

        /// <summary>Runs at most one tick per frame (every <see cref="TickInterval"/>) and steps the dynamic tiles.</summary>
        public void Update(float dt)
        {
            if (splitUpdate != SplitPhase.None)
                throw new InvalidOperationException("an update carried out in parts is not finished");
            while (!UpdatePart(dt, int.MaxValue))
            {
            }
        }

        /// <summary>
        /// Carries out <see cref="Update"/>(dt) over several calls, each doing at most about
        /// <paramref name="work"/> units (a cell update is one, a dynamic tile's step
        /// <see cref="DynamicStepWork"/>); true when the update is complete. The calls until then must
        /// pass the same dt, and nothing else may change the world between them: the result is then
        /// that of one <see cref="Update"/>.
        /// </summary>
        public bool UpdatePart(float dt, int work)
        {
            if (work < 1)
                throw new ArgumentOutOfRangeException("work");
            if (splitUpdate == SplitPhase.TickingAlone)
                throw new InvalidOperationException("a tick carried out in parts is not finished");
            if (splitUpdate == SplitPhase.None)
            {
                BeginRuleBudget();
                tickTimer += dt;
                if (tickTimer >= TickInterval)
                {
                    draining = StartTick();
                    splitUpdate = SplitPhase.Ticking;
                }
                else
                    BeginDynamicSteps();
            }
            if (splitUpdate == SplitPhase.Ticking)
            {
                if (draining != null)
                {
                    work -= DrainTick(draining, work);
                    if (draining.Count > 0)
                        return false;
                    draining = null;
                }
                EndTick();
                tickTimer = 0f;
                BeginDynamicSteps();
            }
            int steps = dynamicSnapshotCount;
            IDynamicTile[] stepping = dynamicSnapshot;
            while (dynamicStepped < steps)
            {
                if (work <= 0)
                    return false;
                stepping[dynamicStepped++].Update(dt);
                work -= DynamicStepWork;
            }
            ClearDynamicSnapshot();
            dynamicStepped = 0;
            splitUpdate = SplitPhase.None;
            return true;
        }

        /// <summary>Work units of one dynamic tile's step in <see cref="UpdatePart"/>.</summary>
        public const int DynamicStepWork = 32;

        /// <summary>
        /// Carries out <see cref="Tick"/> over several calls, each processing at most
        /// <paramref name="work"/> queued cells; true when the tick is complete. Nothing else may change
        /// the world between the calls: the result is then that of one <see cref="Tick"/>.
        /// </summary>
        public bool TickPart(int work)
        {
            if (work < 1)
                throw new ArgumentOutOfRangeException("work");
            if (splitUpdate == SplitPhase.None)
            {
                draining = StartTick();
                splitUpdate = SplitPhase.TickingAlone;
            }
            else if (splitUpdate != SplitPhase.TickingAlone)
                throw new InvalidOperationException("an update carried out in parts is not finished");
            if (draining != null)
            {
                DrainTick(draining, work);
                if (draining.Count > 0)
                    return false;
                draining = null;
            }
            EndTick();
            splitUpdate = SplitPhase.None;
            return true;
        }

        enum SplitPhase { None, Ticking, Stepping, TickingAlone }

        SplitPhase splitUpdate;
        // The queue the running tick drains, and the dynamic tiles stepped so far.
        CellQueue draining;
        int dynamicStepped;

        // Drops the snapshot's references, so that it keeps no released tile alive.
        void ClearDynamicSnapshot()
        {
            Array.Clear(dynamicSnapshot, 0, dynamicSnapshotCount);
            dynamicSnapshotCount = 0;
        }

        // A snapshot of the dynamic tiles to step: steps may add and remove dynamic tiles.
        void BeginDynamicSteps()
        {
            ClearDynamicSnapshot();
            if (dynamicTiles.Count > 0)
                dynamicSnapshotCount = dynamicTiles.CopyValuesTo(ref dynamicSnapshot);
            dynamicStepped = 0;
            splitUpdate = SplitPhase.Stepping;
        }

        /// <summary>
        /// One update tick: counts down the timed dynamic tiles (firing TimerExpired), then processes the
        /// cells queued before the tick began; requests made meanwhile wait for the next tick.
        /// </summary>
        public void Tick()
        {
            if (splitUpdate == SplitPhase.Ticking || splitUpdate == SplitPhase.TickingAlone)
                throw new InvalidOperationException("an update carried out in parts is not finished");
            CellQueue previous = StartTick();
            if (previous != null)
                DrainTick(previous, int.MaxValue);
            EndTick();
        }

        // The start of a tick: counts the timed dynamic tiles down (firing TimerExpired), clears the
        // queued flags and swaps the queues; returns the queue to drain, null when there is none.
        CellQueue BeginTick()
        {
            if (!tickCounts || (pendingUpdates.Count == 0 && timedDynamicTiles.Count == 0))
                return null;
            if (timedDynamicTiles.Count > 0)
            {
                expiredTiles.Clear();
                foreach (IDynamicTile tile in timedDynamicTiles.Values)
                {
                    tile.Timeout = tile.Timeout - 1;
                    if (tile.Timeout <= 0)
                        expiredTiles.Add(tile);
                }
                foreach (IDynamicTile tile in expiredTiles)
                    timedDynamicTiles.Remove(tile.TilePosition);
                foreach (IDynamicTile tile in expiredTiles)
                {
                    TilePosition p = tile.TilePosition;
                    if (IsValidTile(p) && tiles[Index(p.x, p.y, p.z)].IsDynamic() && tile.Timeout < 1)
                        ExecuteTileRules(p.x, p.y, p.z, RuleTrigger.TimerExpired);
                }
                expiredTiles.Clear();
            }
            pendingUpdates.ClearQueuedFlags(queued);
            CellQueue previous = pendingUpdates;
            pendingUpdates = previous == updateQueueA ? updateQueueB : updateQueueA;
            return previous;
        }

        // Whether the running tick counts: only a tick begun with updates on does.
        bool tickCounts;

        CellQueue StartTick()
        {
            tickCounts = updatesEnabled;
            return BeginTick();
        }

        // Processes at most limit cells of the tick's queue; returns how many.
        int DrainTick(CellQueue previous, int limit)
        {
            int xMask = sizeX - 1, yMask = sizeY - 1;
            int done = 0, touched = 0;
            while (previous.Count > 0 && done < limit)
            {
                // The records of the next cells are read ahead, so that their misses overlap.
                if ((done & (TouchAhead - 1)) == 0)
                    touched |= previous.Touch(tiles, TouchAhead);
                int i = previous.Dequeue();
                ProcessTileUpdate(i, i & xMask, (i >> bitsX) & yMask, i >> zShift);
                done++;
            }
            prefetchSink |= touched;
            return done;
        }

        void EndTick()
        {
            if (tickCounts)
                tickCount++;
        }

        /// <summary>
        /// <see cref="QueueCells"/> for the count cells of the bit set (bit z | y &lt;&lt; bitsZ | x &lt;&lt;
        /// (bitsZ + bitsY) for cell (x, y, z), so in the order QueueAllUpdatingTiles queues them), none of
        /// them queued yet, then <see cref="Tick"/>. With nothing else pending and no timed dynamic tile,
        /// the tick would set the cells' queued flags only to clear them again before their updates: they
        /// are run straight from the set.
        /// </summary>
        void TickUpdatingCells(ulong[] bits, int count)
        {
            if (count == 0)
            {
                Tick();
                return;
            }
            int zMask = sizeZ - 1, yMask = sizeY - 1, columnShift = bitsZ + bitsY;
            if (!updatesEnabled || pendingUpdates.Count > 0 || timedDynamicTiles.Count > 0)
            {
                QueueMarkedCells(bits, 0, bits.Length, count);
                Tick();
                return;
            }
            Stats.updatesQueued += count;
            // The cells of one word lie a z step apart, a page or more: their records are read once
            // before the updates run, so that the misses overlap instead of stalling one by one.
            var batch = new int[64];
            Tile[] cells = tiles;
            int touched = 0;
            for (int w = 0; w < bits.Length; w++)
            {
                int n = 0;
                for (ulong word = bits[w]; word != 0; word &= word - 1)
                {
                    int t = w << 6 | LowestBit(word);
                    batch[n++] = (t >> columnShift) | ((t >> bitsZ) & yMask) << bitsX | (t & zMask) << zShift;
                }
                for (int k = 0; k < n; k++)
                    touched |= cells[batch[k]].type;
                for (int k = 0; k < n; k++)
                {
                    int i = batch[k];
                    ProcessTileUpdate(i, i & (sizeX - 1), (i >> bitsX) & yMask, i >> zShift);
                }
            }
            prefetchSink = touched;
            tickCount++;
        }

        // Keeps the reads ahead of a tick from being dropped; cells read ahead while draining a tick.
        internal int prefetchSink;
        const int TouchAhead = 32;

        static readonly int[] DeBruijnBits =
        {
            0, 1, 48, 2, 57, 49, 28, 3, 61, 58, 50, 42, 38, 29, 17, 4, 62, 55, 59, 36, 53, 51, 43, 22, 45, 39, 33, 30, 24, 18, 12, 5,
            63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21, 44, 32, 23, 11, 46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9, 13, 8, 7, 6,
        };

        // The position of the lowest set bit of a non-zero word.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static int LowestBit(ulong word)
        {
            return DeBruijnBits[((word & (0UL - word)) * 0x03F79D71B4CB0A89UL) >> 58];
        }

        // ---------------------------------------------------------------- persistence

        /// <summary>
        /// Writes the tile section: the definition table (type, name), every record with its queued
        /// flag cleared, the dynamic tiles (id, position, timeout) and the column tops.
        /// </summary>
        public void Save(BinaryWriter writer)
        {
            WriteDefinitionTable(writer);
            WriteRecords(writer, tiles);
            WriteDynamicTilesAndTops(writer);
        }

        internal void WriteDefinitionTable(BinaryWriter writer)
        {
            writer.Write(definitions.Length);
            for (int t = 0; t < definitions.Length; t++)
            {
                writer.Write(definitions[t].type);
                writer.Write(definitions[t].name ?? string.Empty);
            }
        }

        // Reads only the given records, so a copy of them may be written on any thread. The records are
        // written as they lie in memory (type, light, flags, state), two at a time through a mask that
        // clears the queued flag, a block at a time.
        internal static unsafe void WriteRecords(BinaryWriter writer, Tile[] tiles)
        {
            const int BlockRecords = 16 * 1024;
            var buffer = new byte[BlockRecords * 4];
            uint keep = new Tile(0xFF, 0xFF, unchecked((byte)~Tile.UpdateQueuedBit), 0xFF).ToUInt32();
            if (!BitConverter.IsLittleEndian)
                keep = keep >> 24 | (keep >> 8 & 0xFF00) | (keep << 8 & 0xFF0000) | keep << 24;
            ulong pair = keep | (ulong)keep << 32;
            fixed (Tile* records = tiles)
            fixed (byte* block = buffer)
            {
                for (int start = 0; start < tiles.Length; start += BlockRecords)
                {
                    // Stores hold a power of two of at least 2^12 records, so every block holds pairs.
                    int count = Math.Min(BlockRecords, tiles.Length - start);
                    Debug.Assert((count & 1) == 0);
                    ulong* from = (ulong*)(records + start), to = (ulong*)block;
                    for (int k = 0, pairs = count >> 1; k < pairs; k++)
                        to[k] = from[k] & pair;
                    writer.Write(buffer, 0, count * 4);
                }
            }
        }

        internal void WriteDynamicTilesAndTops(BinaryWriter writer)
        {
            writer.Write(dynamicTiles.Count);
            int xMask = sizeX - 1, yMask = sizeY - 1;
            foreach (KeyValuePair<int, IDynamicTile> entry in dynamicTiles.Entries())
            {
                int i = entry.Key;
                writer.Write(entry.Value.Id);
                BinaryStreamUtils.WriteTilePosition(writer, new TilePosition(i & xMask, (i >> bitsX) & yMask, i >> zShift));
                writer.Write(entry.Value.Timeout);
            }
            writer.Write(columnTops);
        }

        /// <summary>
        /// Reads the tile section of an allocated store: saved types are translated to the current
        /// definitions by name (unknown names become empty), dynamic tiles are recreated with movers and
        /// announced, then the switches are set for a running world. Refuses malformed sections with
        /// <see cref="InvalidDataException"/>; a short stream ends in <see cref="EndOfStreamException"/>.
        /// </summary>
        public void Load(BinaryReader reader)
        {
            if (tiles == null)
                throw new InvalidOperationException("the tile store is not allocated");
            int count = reader.ReadInt32();
            if (count < 0 || count > TileDefinition.MaxDefinitions)
                throw new InvalidDataException("the saved world lists " + count + " tile definitions");
            var translation = new byte[256];
            for (int t = 0; t < count; t++)
            {
                byte savedType = reader.ReadByte();
                string name = reader.ReadString();
                TileDefinition current = GetDefinitionByName(name);
                translation[savedType] = current == null ? (byte)0 : current.type;
            }

            bool runsUpdates = world.RunsTileUpdates;
            using (RecordScanner records = ReadRecords(reader, translation, runsUpdates ? UpdatingTypes() : null))
                LoadAfterRecords(reader, records, runsUpdates);
        }

        // The rest of the tile section, while the records may still be rewritten on the scanner's thread.
        void LoadAfterRecords(BinaryReader reader, RecordScanner records, bool runsUpdates)
        {
            int dynamicCount = reader.ReadInt32();
            Stream stream = reader.BaseStream;
            var bounded = reader as BoundedBinaryReader;
            long remaining = bounded != null ? bounded.Remaining : stream.CanSeek ? stream.Length - stream.Position : long.MaxValue;
            if (dynamicCount < 0 || dynamicCount > tiles.Length || (long)dynamicCount * 20 > remaining)
                throw new InvalidDataException("the saved world lists " + dynamicCount + " dynamic tiles");
            List<byte[]> entries = ReadDynamicEntries(reader, dynamicCount);
            // The saved column tops are derived data: they were computed from the cells above.
            ReadFully(reader, new byte[columnTops.Length], columnTops.Length);
            // Entries the stream has backed get their room at once.
            if (dynamicTiles.Count == 0 && dynamicCount > 4096)
                dynamicTiles = new DynamicTileMap(dynamicCount);
            bool derivedChanged = records.WaitScanned();
            CreateDynamicTiles(entries, dynamicCount);

            // A type may have changed or vanished since the save: the cells' opacity and emission follow
            // the current definitions, and where they differ the saved light is stale and computed anew.
            // A cell marked dynamic without a dynamic tile kept its saved bits: refresh them all then.
            foreach (int c in records.MarkedDynamic)
                if (!tiles[c].IsDynamic())
                {
                    derivedChanged |= RefreshDefinitionFlags();
                    break;
                }
            if (derivedChanged)
            {
                AmbientLighting.InitializeAmbientLight(this);
                SourceLighting.InitializeSourceLight(this);
            }

            updatesEnabled = runsUpdates;
            lightingEnabled = true;
            notificationsEnabled = true;
            if (runsUpdates)
            {
                // Every cell whose type has update actions, as QueueAllUpdatingTiles finds them.
                int count;
                ulong[] updating = records.WaitUpdating(out count);
                TickUpdatingCells(updating, count);
            }
        }

        const int DynamicEntryBytes = 20, DynamicEntryBlock = 4096;

        // The saved dynamic tiles (id, position, timeout; 20 bytes each) in blocks of DynamicEntryBlock
        // entries, read as they arrive: a count that the stream cannot back allocates nothing big.
        static List<byte[]> ReadDynamicEntries(BinaryReader reader, int count)
        {
            var blocks = new List<byte[]>();
            for (int done = 0; done < count; done += DynamicEntryBlock)
            {
                var block = new byte[Math.Min(DynamicEntryBlock, count - done) * DynamicEntryBytes];
                ReadFully(reader, block, block.Length);
                blocks.Add(block);
            }
            return blocks;
        }

        // Recreates the saved dynamic tiles with movers and announces them. No record kept its dynamic
        // flag, so a cell flagged here already has a tile of an earlier entry.
        unsafe void CreateDynamicTiles(List<byte[]> blocks, int count)
        {
            foreach (byte[] block in blocks)
            {
                for (int k = 0; k < block.Length / DynamicEntryBytes; k++)
                {
                    int id, timeout;
                    TilePosition p;
                    fixed (byte* bytes = block)
                    {
                        int* words = (int*)bytes + 5 * k;
                        id = words[0];
                        p = new TilePosition(words[1], words[2], words[3]);
                        timeout = words[4];
                    }
                    if (!IsValidTile(p))
                        throw new InvalidDataException("a saved dynamic tile lies outside the world: " + p);
                    int i = Index(p.x, p.y, p.z);
                    if (tiles[i].IsDynamic())
                        throw new InvalidDataException("two saved dynamic tiles share the cell " + p);
                    tiles[i].SetDynamic(true);
                    IDynamicTile tile = world.CreateDynamicTile(p.x, p.y, p.z, id, true);
                    dynamicTiles.Add(i, tile);
                    if (timeout > 0)
                    {
                        tile.Timeout = timeout;
                        timedDynamicTiles[p] = tile;
                    }
                    world.ObjectCreated(tile);
                }
            }
        }

        // Per type, the opaque and light-source bits (as record-word bits) of a placed and of a burning
        // tile: a burning tile that does not glow by itself is lit and passes light.
        void DerivedFlags(out uint[] placed, out uint[] burning)
        {
            placed = new uint[256];
            burning = new uint[256];
            for (int t = 0; t < definitions.Length; t++)
            {
                TileDefinition def = definitions[t];
                uint bits = (uint)((def.opaque ? Tile.OpaqueBit : 0) | (def.lightLevel > 0 ? Tile.LightSourceBit : 0));
                placed[t] = bits << 16;
                burning[t] = (def.lightLevel > 0 ? bits : Tile.LightSourceBit) << 16;
            }
        }

        // Sets the opaque and light-source bits of every cell that is not dynamic as placing and burning
        // set them (an empty cell does not burn); true when some cell changed.
        bool RefreshDefinitionFlags()
        {
            const byte derived = Tile.OpaqueBit | Tile.LightSourceBit;
            var placed = new byte[definitions.Length];
            var burning = new byte[definitions.Length];
            for (int t = 0; t < definitions.Length; t++)
            {
                TileDefinition def = definitions[t];
                placed[t] = (byte)((def.opaque ? Tile.OpaqueBit : 0) | (def.lightLevel > 0 ? Tile.LightSourceBit : 0));
                // A burning tile that does not glow by itself is lit and passes light.
                burning[t] = def.lightLevel > 0 ? placed[t] : Tile.LightSourceBit;
            }
            bool changed = false;
            Tile[] cells = tiles;
            for (int i = 0; i < cells.Length; i++)
            {
                byte state = cells[i].state;
                if ((state & Tile.DynamicBit) != 0)
                    continue;
                int type = cells[i].type;
                if (type == 0 && (state & Tile.BurningBit) != 0)
                {
                    state &= unchecked((byte)~Tile.BurningBit);
                    cells[i].state = state;
                    changed = true;
                }
                byte want = (state & Tile.BurningBit) != 0 ? burning[type] : placed[type];
                byte flags = cells[i].flags;
                if ((flags & derived) != want)
                {
                    cells[i].flags = (byte)((flags & ~derived) | want);
                    changed = true;
                }
            }
            return changed;
        }

        static void ReadFully(PayloadStream payload, IntPtr target, int count)
        {
            int done = 0;
            while (done < count)
            {
                int n = payload.Read(target + done, count - done);
                if (n <= 0)
                    throw new EndOfStreamException("the saved world ends inside its tile section");
                done += n;
            }
        }

        static void ReadFully(BinaryReader reader, byte[] buffer, int count)
        {
            int done = 0;
            while (done < count)
            {
                int n = reader.Read(buffer, done, count - done);
                if (n <= 0)
                    throw new EndOfStreamException("the saved world ends inside its tile section");
                done += n;
            }
        }

        /// <summary>Destroys every dynamic tile and drops the cells; the store is unusable afterwards.</summary>
        public void Clear()
        {
            var destroyed = new List<IDynamicTile>(dynamicTiles.Count);
            dynamicTiles.CopyValuesTo(destroyed);
            foreach (IDynamicTile tile in destroyed)
                tile.Destroy();
            dynamicTiles.Clear();
            timedDynamicTiles.Clear();
            tiles = null;
            queued = null;
            definitions = null;
            columnTops = null;
            pendingUpdates = null;
            updateQueueA = null;
            updateQueueB = null;
            sizeX = sizeY = sizeZ = 0;
        }
    }
}
