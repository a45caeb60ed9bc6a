using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using Tarnholm.Generation;
using Tarnholm.Generators;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Operations
{
    /// <summary>
    /// Every change made to a world on behalf of a player or of the world's own simulation. The base
    /// class carries actions out directly on the local world (single player); game modes and the network
    /// variants override single operations. The tile store calls back into it on changes and damage.
    /// One object serves one world at a time (<see cref="SetWorld"/> rebinds it); main thread only.
    /// </summary>
    public class WorldOperations
    {
        readonly string name;
        protected World world;
        protected bool runsTileUpdates = true;
        int nextObjectId;

        // Whether a subclass hears of cells through OnTileChanged: otherwise a light-only report has
        // nobody to reach and OnLightChanged returns at once.
        readonly bool hearsTileChanges;

        protected WorldOperations(string name)
        {
            this.name = name;
            MethodInfo heard = GetType().GetMethod("OnTileChanged", new[] { typeof(int), typeof(int), typeof(int), typeof(bool) });
            hearsTileChanges = heard == null || heard.DeclaringType != typeof(WorldOperations);
        }

        public string GetName()
        {
            return name;
        }

        public World World { get { return world; } }

        /// <summary>False for a network client: the server runs its tile updates.</summary>
        public bool RunsTileUpdates { get { return runsTileUpdates; } }

        public virtual void OnTileChanged(int x, int y, int z, bool lightOnly)
        {
        }

        /// <summary>
        /// Light-only changes of the cells given by index (see <see cref="ITileStoreHost.OnLightChanged"/>):
        /// by default each is passed to <see cref="OnTileChanged"/> with lightOnly set, when a subclass
        /// overrides it.
        /// </summary>
        public virtual void OnLightChanged(int[] cells, int count)
        {
            if (!hearsTileChanges || world == null)
                return;
            TileManager tiles = world.TileManager;
            int bitsX = tiles.BitsX, zShift = tiles.BitsX + tiles.BitsY;
            int xMask = tiles.SizeX - 1, yMask = tiles.SizeY - 1;
            for (int k = 0; k < count; k++)
            {
                int i = cells[k];
                OnTileChanged(i & xMask, (i >> bitsX) & yMask, i >> zShift, true);
            }
        }

        public virtual int NextObjectId()
        {
            return nextObjectId++;
        }

        public virtual WorldObject CreateObject(ItemDefinition definition, float x, float y, float z)
        {
            return world.ObjectManager.CreateObject(definition, NextObjectId(), x, y, z, true);
        }

        /// <summary>Places a tile of the type into an empty cell; a cell that holds anything is left alone.</summary>
        public virtual void CreateTile(int x, int y, int z, byte type)
        {
            TileManager tiles = world.TileManager;
            if (tiles.GetTileType(x, y, z) == 0)
                tiles.SetTileType(x, y, z, type);
        }

        /// <summary>Damages the tile with the item and then lets an igniting item set it burning.</summary>
        public virtual void UseItemOnTile(int x, int y, int z, ItemDefinition item)
        {
            if (item.damage > 0)
                world.Operations.DamageTile(x, y, z, item.damage);
            TileManager tiles = world.TileManager;
            if (item.ignites && tiles.IsTileFlammable(x, y, z))
                tiles.SetTileBurning(x, y, z, true);
        }

        public virtual void DamageTile(int x, int y, int z, int damage)
        {
            world.TileManager.DamageTile(x, y, z, damage);
        }

        public virtual void ActivateTile(int x, int y, int z)
        {
            world.TileManager.ActivateTile(x, y, z);
        }

        public virtual void RemovePlayer(Actor player)
        {
            world.PlayerManager.RemovePlayer(player);
        }

        public virtual Actor CreatePlayer(string definitionName, float x, float y, float z)
        {
            ObjectDefinition definition = world.PlayerManager.GetDefinitionByName(definitionName);
            if (definition == null)
                return null;
            return world.PlayerManager.CreatePlayer(definition, NextObjectId(), x, y, z, true);
        }

        /// <summary>
        /// Lowers the tile's energy by damage, destroying it when nothing is left; indestructible types
        /// (definition energy 15) take no damage. True when the tile was destroyed.
        /// </summary>
        public virtual bool ApplyTileDamage(int x, int y, int z, Tile tile, TileDefinition definition, int damage)
        {
            if (definition.energy == 15)
                return false;
            TileManager tiles = world.TileManager;
            int energy = tile.GetEnergy();
            if (damage >= energy)
            {
                tiles.DestroyTile(x, y, z);
                return true;
            }
            tiles.SetTileEnergy(x, y, z, (byte)(energy - damage));
            tiles.ExecuteDamageRules(x, y, z);
            return false;
        }

        /// <summary>One of every item (tile items excepted), then 99 of every tile type.</summary>
        public virtual void FillInventory(ObjectList inventory)
        {
            foreach (ItemDefinition definition in world.ObjectManager.GetDefinitions())
                if (definition.kind != DefinitionKind.TileItem)
                    inventory.entries.Add(new ObjectListEntry(WorldObjectManager.MakeItem(world, definition, -1), 0, 1));
            foreach (TileDefinition definition in world.TileManager.Definitions)
                if (definition.type != 0)
                    inventory.entries.Add(new ObjectListEntry(new DynamicTile(world, definition, -1), 0, 99));
        }

        public virtual void Shutdown()
        {
        }

        /// <summary>Reads the mode's own state from the world header, after <see cref="SetWorld"/>.</summary>
        public virtual void LoadState(BinaryReader reader)
        {
        }

        public virtual void SaveState(BinaryWriter writer)
        {
        }

        public virtual void Update(float deltaTime)
        {
        }

        public virtual void AfterWorldLoaded()
        {
            RecomputeNextObjectId();
        }

        /// <summary>The centre column, on top of whatever stands there.</summary>
        public virtual TilePosition GetSpawnPosition()
        {
            int x = world.SizeX / 2;
            int z = world.SizeZ / 2;
            return new TilePosition(x, world.TileManager.GetColumnTop(x, z), z);
        }

        /// <summary>Called once when a newly generated world is complete: creates and equips the local player.</summary>
        public virtual void OnGenerationFinished()
        {
            RecomputeNextObjectId();
            var player = CreatePlayer(PlayerManager.LocalPlayerDefinitionName, 0f, 0f, 0f) as Player;
            if (player == null)
                return;
            FillInventory(player.inventory);
            player.tilePosition = GetSpawnPosition();
            player.MoveAboveSolidTiles();
        }

        public virtual WorldGenerationRunner CreateGenerationRunner(WorldCreationParameters parameters)
        {
            return WorldGenerationRunner.Build(world, parameters.generatorPreset.generator);
        }

        public virtual void SetWorld(World newWorld)
        {
            world = newWorld;
        }

        /// <summary>Sets the next id above every id in the world (0 for an empty world).</summary>
        public void RecomputeNextObjectId()
        {
            int max = -1;
            foreach (Actor actor in world.PlayerManager.GetPlayers())
                max = Math.Max(max, actor.id);
            foreach (WorldObject item in world.ObjectManager.GetObjects())
                max = Math.Max(max, item.id);
            foreach (IDynamicTile tile in world.TileManager.GetDynamicTileList())
                max = Math.Max(max, tile.Id);
            nextObjectId = max + 1;
        }

        /// <summary>Drops count creatures of random non-player kinds over the central 80 % of the floor.</summary>
        public void SpawnCreatures(int count)
        {
            var random = new RandomSource();
            ObjectDefinition[] defs = world.PlayerManager.GetDefinitions();
            if (defs.Length <= 1)
                return;
            for (int n = 0; n < count; n++)
            {
                int index = random.NextInt(0, defs.Length);
                int tries = 0;
                while (IsPlayerKind(defs[index]))
                {
                    index = (index + 1) % defs.Length;
                    if (++tries == defs.Length)
                        return;
                }
                double r1 = random.NextDouble();
                double r2 = random.NextDouble();
                var x = (float)(world.SizeX * (r1 * 0.8 + 0.1));
                var y = (float)(world.SizeY * 0.9);
                var z = (float)(world.SizeZ * (r2 * 0.8 + 0.1));
                world.PlayerManager.CreatePlayer(defs[index], NextObjectId(), x, y, z, true);
            }
        }

        // Player kinds are never spawned as creatures: names starting with the local player's name, and
        // the remote player's definition, whose name need not share that prefix.
        static bool IsPlayerKind(ObjectDefinition definition)
        {
            return definition.name != null &&
                (definition.name.StartsWith(PlayerManager.LocalPlayerDefinitionName, StringComparison.Ordinal) ||
                 definition.name == PlayerManager.RemotePlayerDefinitionName);
        }
    }

    /// <summary>The plain single-player game mode.</summary>
    public sealed class StandardWorldOperations : WorldOperations
    {
        public const string ModeName = "Standard";

        public StandardWorldOperations() : base(ModeName)
        {
        }
    }

    /// <summary>Single player with creatures roaming the new world.</summary>
    public sealed class PopulatedWorldOperations : WorldOperations
    {
        public const string ModeName = "Populated";
        public const int CreatureCount = 40;

        public PopulatedWorldOperations() : base(ModeName)
        {
        }

        public override void OnGenerationFinished()
        {
            base.OnGenerationFinished();
            SpawnCreatures(CreatureCount);
        }
    }

    /// <summary>
    /// The fixed preset world: its own built-in generator, a spawn point chosen by that generator and
    /// a small fixed inventory. Like every ready-made mode object it keeps the values of the last world.
    /// </summary>
    public sealed class PresetWorldOperations : WorldOperations
    {
        public const string ModeName = "Preset";
        /// <summary>The two items the player starts with (configuration names).</summary>
        public static readonly string[] StartItems = { "Pickaxe", "Lighter" };

        int spawnX, spawnY, spawnZ;

        public PresetWorldOperations() : base(ModeName)
        {
        }

        public override void FillInventory(ObjectList inventory)
        {
            foreach (string itemName in StartItems)
            {
                ItemDefinition definition = world.ObjectManager.GetDefinitionByName(itemName);
                if (definition != null)
                    inventory.entries.Add(new ObjectListEntry(WorldObjectManager.MakeItem(world, definition, -1), 0, 1));
            }
        }

        public override TilePosition GetSpawnPosition()
        {
            return new TilePosition(spawnX, spawnY, spawnZ);
        }

        /// <summary>Stores the spawn point the preset generator chose for the world being built.</summary>
        void SetSpawnPosition(int x, int y, int z)
        {
            spawnX = x;
            spawnY = y;
            spawnZ = z;
        }

        /// <summary>Ignores the configured generator: the preset world has its own, which also picks the spawn point.</summary>
        public override WorldGenerationRunner CreateGenerationRunner(WorldCreationParameters parameters)
        {
            var generator = new PresetWorldGenerator(world);
            TilePosition start = generator.StartPosition;
            SetSpawnPosition(start.x, start.y, start.z);
            return WorldGenerationRunner.Build(world, generator);
        }
    }
}
