using System;
using Tarnholm.Generation;
using Tarnholm.Light;
using Tarnholm.Objects;
using Tarnholm.Operations;
using Tarnholm.Players;
using Tarnholm.Sectors;
using Tarnholm.Tiles;

namespace Tarnholm
{
    /// <summary>
    /// The root of one voxel world: owns the tile store, sectors, object and player managers and the
    /// day cycle, holds the game mode's operations object and the game's listeners, and orders the
    /// per-frame update. The game creates it, then calls <see cref="Create"/> or one of the loads, then
    /// <see cref="Update"/> once per frame, all on the main thread. A cleared world is not used again.
    /// </summary>
    public sealed partial class World
    {
        SectorManager sectorManager;
        TileManager tileManager;
        WorldObjectManager objectManager;
        PlayerManager playerManager;
        DayCycle dayCycle;
        WorldOperations operations;
        GeneratorSettings generatorSettings;
        PlayerDefinition playerDefinition;
        WorldStats stats;
        readonly IObjectViewListener objectViewListener;
        // While a load runs, announcements are held here and reach the game only if the load succeeds.
        DeferredObjectViews deferredViews;
        readonly ITileEffectListener tileEffectListener;
        int bitsX, bitsY, bitsZ;
        int sizeX, sizeY, sizeZ;

        public World(IObjectViewListener objectViewListener, ITileEffectListener tileEffectListener)
        {
            stats = new WorldStats();
            this.objectViewListener = objectViewListener;
            this.tileEffectListener = tileEffectListener;
            sectorManager = new SectorManager(this);
            tileManager = new TileManager(this);
            objectManager = new WorldObjectManager(this);
            playerManager = new PlayerManager(this);
            dayCycle = new DayCycle(this);
        }

        public SectorManager SectorManager { get { return sectorManager; } }
        public TileManager TileManager { get { return tileManager; } }
        public WorldObjectManager ObjectManager { get { return objectManager; } }
        public PlayerManager PlayerManager { get { return playerManager; } }
        public DayCycle DayCycle { get { return dayCycle; } }
        public WorldOperations Operations { get { return operations; } set { operations = value; } }
        public GeneratorSettings GeneratorSettings { get { return generatorSettings; } }
        public PlayerDefinition PlayerDefinition { get { return playerDefinition; } }
        public WorldStats Stats { get { return stats; } }
        /// <summary>The game's object-view listener (while a load runs, a recorder that replays on success).</summary>
        public IObjectViewListener ObjectViewListener
        {
            get { return deferredViews != null ? deferredViews : objectViewListener; }
        }
        public ITileEffectListener TileEffectListener { get { return tileEffectListener; } }
        public int BitsX { get { return bitsX; } }
        public int BitsY { get { return bitsY; } }
        public int BitsZ { get { return bitsZ; } }
        public int SizeX { get { return sizeX; } }
        public int SizeY { get { return sizeY; } }
        public int SizeZ { get { return sizeZ; } }

        /// <summary>
        /// Allocates a new world from the parameters and returns the runner that generates it; the game
        /// steps the runner once per frame until it finishes, and the world is usable after that.
        /// </summary>
        public WorldGenerationRunner Create(WorldCreationParameters parameters)
        {
            if (parameters == null)
                throw new ArgumentNullException("parameters");
            WorldSizePreset size = parameters.sizePreset;
            TileManager.CheckSizeBits(size.bitsX, size.bitsY, size.bitsZ);
            SetExponents(size.bitsX, size.bitsY, size.bitsZ);
            operations = parameters.gameMode.operations;
            operations.SetWorld(this);
            tileManager.Allocate(parameters.tileDefinitions, bitsX, bitsY, bitsZ);
            objectManager.SetDefinitions(parameters.itemDefinitions);
            playerManager.SetDefinitions(parameters.objectDefinitions);
            sectorManager.CreateSectors();
            dayCycle.SetDefinition(parameters.dayCycle);
            generatorSettings = parameters.generatorPreset.settings;
            playerDefinition = parameters.playerDefinition;
            return operations.CreateGenerationRunner(parameters);
        }

        void SetExponents(int x, int y, int z)
        {
            bitsX = x;
            bitsY = y;
            bitsZ = z;
            sizeX = 1 << x;
            sizeY = 1 << y;
            sizeZ = 1 << z;
        }

        /// <summary>One frame: players, tiles, objects, day cycle, sectors, then the operations object.</summary>
        public void Update(float dt)
        {
            playerManager.Update(dt);
            tileManager.Update(dt);
            objectManager.Update(dt);
            dayCycle.Update(dt);
            sectorManager.Update(dt);
            operations.Update(dt);
        }

        /// <summary>Ends the world: releases every part without telling the sector listeners.</summary>
        public void Clear()
        {
            stats = null;
            if (sectorManager != null)
            {
                sectorManager.Clear();
                sectorManager = null;
            }
            if (tileManager != null)
            {
                tileManager.Clear();
                tileManager = null;
            }
            if (objectManager != null)
            {
                objectManager.Clear();
                objectManager = null;
            }
            if (playerManager != null)
            {
                playerManager.Clear();
                playerManager = null;
            }
            if (dayCycle != null)
            {
                dayCycle.Clear();
                dayCycle = null;
            }
            if (operations != null)
            {
                operations.Shutdown();
                operations = null;
            }
        }
    }
}
