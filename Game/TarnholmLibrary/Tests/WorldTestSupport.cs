using System.Collections.Generic;
using Tarnholm.Generation;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Rules;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    /// <summary>Records what the world tells the game about its objects.</summary>
    public sealed class RecordingViews : IObjectViewListener
    {
        public readonly List<WorldObject> Created = new List<WorldObject>();
        public readonly List<WorldObject> Removed = new List<WorldObject>();

        public void ObjectCreated(WorldObject worldObject) { Created.Add(worldObject); }
        public void ObjectUpdated(WorldObject worldObject) { }
        public void ObjectRemoved(WorldObject worldObject) { Removed.Add(worldObject); }
    }

    /// <summary>Counts how often it runs; used as a rule action to observe triggers.</summary>
    public sealed class CountingAction : RuleAction
    {
        public int Runs;

        public override void Execute(TileManager store, Tile tile, int x, int y, int z)
        {
            Runs++;
        }
    }

    /// <summary>Fills every column up to a fixed height in one step; stands in for a configured generator.</summary>
    public sealed class FlatFillGenerator : WorldGenerator
    {
        readonly int height;
        readonly byte type;
        public int Steps;

        public FlatFillGenerator(int height, byte type)
        {
            this.height = height;
            this.type = type;
        }

        public override bool Step(World world)
        {
            Steps++;
            for (int x = 0; x < world.SizeX; x++)
                for (int z = 0; z < world.SizeZ; z++)
                    for (int y = 0; y < height; y++)
                        world.TileManager.SetTileType(x, y, z, type);
            return true;
        }

        public override string ToString()
        {
            return "Flat fill";
        }
    }

    /// <summary>A small configuration and worlds made from it.</summary>
    public static class TestWorlds
    {
        public const byte Stone = 1, Lamp = 2, Water = 3, Bedrock = 4, Sand = 5;

        public static TileDefinition Tile(byte type, string name, int energy, bool solid, bool opaque, bool liquid = false, byte light = 0)
        {
            return new TileDefinition
            {
                type = type, name = name, energy = energy, solid = solid, opaque = opaque, liquid = liquid, lightLevel = light,
                faceTextures = new int[] { 1, 2, 3, 4, 5, 6 }, flammable = name == "Stone",
            };
        }

        public static TileDefinition[] Tiles()
        {
            return new[]
            {
                Tile(0, "Empty", 0, false, false),
                Tile(Stone, "Stone", 5, true, true),
                Tile(Lamp, "Lamp", 3, true, true, light: 7),
                Tile(Water, "Water", 15, false, false, liquid: true),
                Tile(Bedrock, "Bedrock", 15, true, true),
                Tile(Sand, "Sand", 2, true, true),
            };
        }

        public static WorldCreationParameters Parameters(int bitsX, int bitsY, int bitsZ, WorldGenerator generator,
            TileDefinition[] tiles = null, GameModeEntry mode = null)
        {
            tiles = tiles ?? Tiles();
            var items = new List<ItemDefinition>
            {
                new ItemDefinition { name = "Pickaxe", damage = 2, visual = new VisualDefinition { resource = "pick" } },
                new ItemDefinition { name = "Lighter", ignites = true },
            };
            for (int t = 1; t < tiles.Length; t++)
                items.Add(new TileItemDefinition { name = tiles[t].name, tileDefinition = tiles[t] });
            return new WorldCreationParameters
            {
                sizePreset = new WorldSizePreset("test", bitsX, bitsY, bitsZ),
                dayCycle = new DayCycleDefinition
                {
                    name = "day", length = 100,
                    keyframes = new[] { new DayCycleKeyframe(0f, 0), new DayCycleKeyframe(0.5f, 100), new DayCycleKeyframe(1f, 0) },
                },
                generatorPreset = new GeneratorPreset("flat", generator),
                tileDefinitions = tiles,
                itemDefinitions = items.ToArray(),
                objectDefinitions = new[]
                {
                    new ObjectDefinition { name = PlayerManager.LocalPlayerDefinitionName, size = new TilePosition(1, 2, 1) },
                    new ObjectDefinition { name = PlayerManager.RemotePlayerDefinitionName, size = new TilePosition(1, 2, 1) },
                    new ObjectDefinition { name = "Sheep", size = new TilePosition(1, 1, 1) },
                },
                playerDefinition = new PlayerDefinition { firstList = new[] { 4, 5 }, secondList = new int[0] },
                gameMode = mode ?? GameModeEntry.GetAll()[0],
            };
        }

        /// <summary>A generated world of the given size, floor of stone up to (not including) floorHeight.</summary>
        public static World Generated(int bitsX, int bitsY, int bitsZ, int floorHeight, RecordingViews views = null,
            GameModeEntry mode = null)
        {
            var world = new World(views, null);
            WorldGenerationRunner runner = world.Create(Parameters(bitsX, bitsY, bitsZ, new FlatFillGenerator(floorHeight, Stone), mode: mode));
            for (int frames = 0; !runner.Step(); frames++)
                if (frames > 10000)
                    throw new System.InvalidOperationException("generation does not finish");
            return world;
        }
    }
}
