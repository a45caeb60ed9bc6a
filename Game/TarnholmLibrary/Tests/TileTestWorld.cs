using System.Collections.Generic;
using Tarnholm.Rules;
using Tarnholm.Sectors;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    /// <summary>
    /// The smallest world a tile store, its sectors and its day cycle can run in: it records what the
    /// store reports and applies damage the standard way (energy 15 is indestructible).
    /// </summary>
    sealed class TileTestWorld : ITileStoreHost, ISectorWorld
    {
        public readonly WorldStats stats = new WorldStats();
        public readonly TileManager tiles;
        public SectorManager sectors;
        public bool runsTileUpdates = true;
        public bool hasViewer;
        public Vector3 viewer;
        public int nextId = 1;
        public int changeReports;
        public int lightOnlyReports;
        public readonly List<TilePosition> changes = new List<TilePosition>();
        /// <summary>When set, collects the cell indexes of every light-only report.</summary>
        public HashSet<int> lightCells;
        public readonly List<string> objectEvents = new List<string>();

        public TileTestWorld()
        {
            tiles = new TileManager(this);
        }

        /// <summary>A store of the given size with all three switches on and sectors created.</summary>
        public static TileTestWorld Create(TileDefinition[] definitions, int bitsX, int bitsY, int bitsZ, bool withSectors)
        {
            var world = new TileTestWorld();
            world.tiles.Allocate(definitions, bitsX, bitsY, bitsZ);
            if (withSectors)
            {
                world.sectors = new SectorManager(world);
                world.sectors.CreateSectors();
            }
            world.tiles.UpdatesEnabled = true;
            world.tiles.LightingEnabled = true;
            world.tiles.NotificationsEnabled = true;
            return world;
        }

        public WorldStats Stats { get { return stats; } }
        public SectorManager SectorManager { get { return sectors; } }
        public TileManager TileManager { get { return tiles; } }
        public bool RunsTileUpdates { get { return runsTileUpdates; } }

        public void OnTileChanged(int x, int y, int z, bool lightOnly)
        {
            changeReports++;
            if (lightOnly)
                lightOnlyReports++;
            else
                changes.Add(new TilePosition(x, y, z));
        }

        public void OnLightChanged(int[] cells, int count)
        {
            changeReports += count;
            lightOnlyReports += count;
            if (lightCells != null)
                for (int k = 0; k < count; k++)
                    lightCells.Add(cells[k]);
        }

        public bool ApplyTileDamage(int x, int y, int z, Tile tile, TileDefinition definition, int amount)
        {
            if (definition.energy == 15)
                return false;
            if (amount >= tile.GetEnergy())
            {
                tiles.DestroyTile(x, y, z);
                return true;
            }
            tiles.SetTileEnergy(x, y, z, (byte)(tile.GetEnergy() - amount));
            tiles.ExecuteDamageRules(x, y, z);
            return false;
        }

        public int NextObjectId()
        {
            return nextId++;
        }

        public IDynamicTile CreateDynamicTile(int x, int y, int z, int id, bool withMover)
        {
            return new FakeDynamicTile(id, new TilePosition(x, y, z), withMover);
        }

        public void ObjectCreated(IDynamicTile tile)
        {
            objectEvents.Add("created " + tile.Id);
        }

        public void ObjectRemoved(IDynamicTile tile)
        {
            objectEvents.Add("removed " + tile.Id);
        }

        public bool TryGetViewerPosition(out Vector3 position)
        {
            position = viewer;
            return hasViewer;
        }
    }

    sealed class FakeDynamicTile : IDynamicTile
    {
        public readonly bool withMover;
        public int changedCount;
        public int updates;
        public bool destroyed;

        public FakeDynamicTile(int id, TilePosition position, bool withMover)
        {
            Id = id;
            TilePosition = position;
            this.withMover = withMover;
        }

        public int Id { get; private set; }
        public TilePosition TilePosition { get; set; }
        public int Timeout { get; set; }
        public void MarkChanged() { changedCount++; }
        public void Update(float deltaTime) { updates++; }
        public void Destroy() { destroyed = true; }
    }

    /// <summary>Definition tables for tests: air, stone (opaque solid), glass (clear solid), lamp and
    /// torch (clear light sources 14 and 10), glowstone (opaque source 12), wood (opaque flammable).</summary>
    static class TestDefinitions
    {
        public const byte Air = 0, Stone = 1, Glass = 2, Lamp = 3, Torch = 4, Glowstone = 5, Wood = 6;

        public static TileDefinition[] Make()
        {
            return new[]
            {
                Def(Air, "air", false, false, 0, 0),
                Def(Stone, "stone", true, true, 0, 9),
                Def(Glass, "glass", false, true, 0, 3),
                Def(Lamp, "lamp", false, true, 14, 5),
                Def(Torch, "torch", false, false, 10, 1),
                Def(Glowstone, "glowstone", true, true, 12, 7),
                Flammable(Def(Wood, "wood", true, true, 0, 6)),
            };
        }

        public static TileDefinition Def(byte type, string name, bool opaque, bool solid, byte light, int energy)
        {
            return new TileDefinition
            {
                type = type,
                name = name,
                opaque = opaque,
                solid = solid,
                lightLevel = light,
                energy = energy,
                drawMode = opaque ? TileDrawMode.Solid : TileDrawMode.SeeThrough,
            };
        }

        static TileDefinition Flammable(TileDefinition d)
        {
            d.flammable = true;
            return d;
        }

        public static TileRule Rule(RuleTrigger trigger, params RuleAction[] actions)
        {
            var rule = new TileRule(trigger);
            foreach (RuleAction a in actions)
                rule.AddAction(a);
            return rule;
        }

        public static void AddRule(TileDefinition d, TileRule rule)
        {
            if (d.triggerRules == null)
                d.triggerRules = new TileRuleSet();
            d.triggerRules.Add(rule);
        }
    }

    /// <summary>Counts its runs and can change the cell it runs for (test-only action).</summary>
    sealed class ProbeAction : RuleAction
    {
        public int runs;
        public int setType = -1;
        public bool destroy;
        public readonly List<string> log;
        public readonly string label;

        public ProbeAction() : this(null, null)
        {
        }

        public ProbeAction(List<string> log, string label)
        {
            this.log = log;
            this.label = label;
        }

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            runs++;
            if (log != null)
                log.Add(label);
            if (destroy)
                store.DestroyTile(x, y, z);
            else if (setType >= 0)
                store.SetTileType(x, y, z, (byte)setType);
        }
    }

    /// <summary>A condition with a fixed verdict (test-only).</summary>
    sealed class FixedCondition : RuleCondition
    {
        public bool verdict;

        public FixedCondition() { }

        public FixedCondition(bool verdict) { this.verdict = verdict; }

        public override void Serialize(Tarnholm.Serialization.Serializer serializer)
        {
            serializer.SerializeBool(ref verdict, "verdict");
        }

        public override bool Evaluate(TileManager store, Tile tile, int x, int y, int z)
        {
            return verdict;
        }
    }
}
