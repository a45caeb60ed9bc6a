using System;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Tiles;

namespace Tarnholm.Config
{
    /// <summary>
    /// The game's configuration as the loader built it from the five documents. Complete and not changed
    /// after loading; its definitions are shared by every world made from it. The game picks a size
    /// preset, a day cycle and a generator preset from it to fill the creation parameters of a world.
    /// </summary>
    public sealed class WorldConfig
    {
        public WorldSizePreset[] sizePresets;
        public DayCycleDefinition[] dayCycles;
        public PlayerDefinition playerDefinition;
        public GeneratorPreset[] generatorPresets;
        /// <summary>Indexed by tile type; entry 0 is the empty tile.</summary>
        public TileDefinition[] tileDefinitions;
        /// <summary>The configured items, then one tile item per tile type from 1 up.</summary>
        public ItemDefinition[] itemDefinitions;
        public ObjectDefinition[] objectDefinitions;

        /// <summary>The size preset of that name (ordinal), or null.</summary>
        public WorldSizePreset FindSizePreset(string name)
        {
            return Array.Find(sizePresets ?? new WorldSizePreset[0], p => string.Equals(p.name, name, StringComparison.Ordinal));
        }

        /// <summary>The day cycle of that name (ordinal), or null.</summary>
        public DayCycleDefinition FindDayCycle(string name)
        {
            return Array.Find(dayCycles ?? new DayCycleDefinition[0], c => string.Equals(c.name, name, StringComparison.Ordinal));
        }

        /// <summary>The generator preset of that name (ordinal), or null.</summary>
        public GeneratorPreset FindGeneratorPreset(string name)
        {
            return Array.Find(generatorPresets ?? new GeneratorPreset[0], p => string.Equals(p.name, name, StringComparison.Ordinal));
        }
    }
}
