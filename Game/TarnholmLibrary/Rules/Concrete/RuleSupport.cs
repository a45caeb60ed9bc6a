using System;
using Tarnholm.Objects;
using Tarnholm.Tiles;

namespace Tarnholm.Rules
{
    /// <summary>
    /// What the concrete rule classes need beyond the tile store: the world that owns it (effects,
    /// object creation), the statistics, and the field keys they share with the definitions.
    /// </summary>
    public static class RuleSupport
    {
        /// <summary>The key of the tile item's damage, shared by the damaging actions.</summary>
        public const string DamageKey = "damage";
        /// <summary>The key of the item's ignition flag, shared by the explosion.</summary>
        public const string IgnitesKey = "ignites";
        /// <summary>The flag of the dynamic action, shared by the burning action.</summary>
        public const string DynamicKey = "dynamic";
        /// <summary>The cue name of the position and dynamic-tile cue actions.</summary>
        public const string CueNameKey = "name";

        /// <summary>Every condition evaluation is counted in the world's statistics.</summary>
        public static void CountCondition(TileManager store)
        {
            WorldStats stats = store.Stats;
            if (stats != null)
                stats.conditionsEvaluated++;
        }

        /// <summary>The world that owns the store, or null for a store run by a test host.</summary>
        public static World WorldOf(TileManager store)
        {
            return store.Host as World;
        }

        public static ITileEffectListener EffectListenerOf(TileManager store)
        {
            World world = WorldOf(store);
            return world == null ? null : world.TileEffectListener;
        }

        /// <summary>Creates an item object at the centre of the cell through the world's operations.</summary>
        public static void CreateObject(TileManager store, ItemDefinition definition, int x, int y, int z)
        {
            World world = WorldOf(store);
            if (world == null || world.Operations == null)
                return;
            world.Operations.CreateObject(definition, x, y, z);
        }

        /// <summary>Releases the dynamic tile of a dynamic cell (after its own update when it is running).</summary>
        public static void ReleaseDynamicTile(TileManager store, int x, int y, int z)
        {
            var dynamicTile = store.GetDynamicTile(x, y, z) as DynamicTile;
            if (dynamicTile != null)
                dynamicTile.Release();
            else
                store.SetTileDynamic(x, y, z, false, false, 0);
        }
    }
}
