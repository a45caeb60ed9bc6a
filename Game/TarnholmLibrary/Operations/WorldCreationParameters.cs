using Tarnholm.Generation;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Serialization;
using Tarnholm.Tiles;

namespace Tarnholm.Operations
{
    /// <summary>A named world size: the three axis exponents (-1 where the configuration gives none).</summary>
    public sealed class WorldSizePreset
    {
        public string name;
        public int bitsX = -1;
        public int bitsY = -1;
        public int bitsZ = -1;

        public WorldSizePreset()
        {
        }

        public WorldSizePreset(string name, int bitsX, int bitsY, int bitsZ)
        {
            this.name = name;
            this.bitsX = bitsX;
            this.bitsY = bitsY;
            this.bitsZ = bitsZ;
        }
    }

    /// <summary>Settings of a generator preset that the world keeps, saves and the game's sky set-up reads.</summary>
    public sealed class GeneratorSettings
    {
        public GeneratorValueSpec settingSpec = new GeneratorValueSpec("0");
        public int settingInt = -1;
        public float settingFloat;
    }

    /// <summary>A named world generator with its settings.</summary>
    public sealed class GeneratorPreset
    {
        public string name;
        public readonly GeneratorSettings settings = new GeneratorSettings();
        public WorldGenerator generator;

        public GeneratorPreset()
        {
        }

        public GeneratorPreset(string name, WorldGenerator generator)
        {
            this.name = name;
            this.generator = generator;
        }
    }

    /// <summary>The player configuration: two integer lists whose meaning belongs to the game.</summary>
    public class PlayerDefinition : ISerializable
    {
        public int[] firstList;
        public int[] secondList;

        public void Serialize(Serializer serializer)
        {
            serializer.SerializeInts(ref firstList, "firstList");
            serializer.SerializeInts(ref secondList, "secondList");
        }
    }

    /// <summary>Everything <see cref="World.Create"/> needs for a new world, filled by the game from its configuration.</summary>
    public sealed class WorldCreationParameters
    {
        public WorldSizePreset sizePreset;
        public DayCycleDefinition dayCycle;
        public GeneratorPreset generatorPreset;
        public TileDefinition[] tileDefinitions;
        /// <summary>Items and tile items, for the object manager.</summary>
        public ItemDefinition[] itemDefinitions;
        public ObjectDefinition[] objectDefinitions;
        public PlayerDefinition playerDefinition;
        public GameModeEntry gameMode;
    }
}
