namespace Tarnholm.Generation
{
    /// <summary>
    /// Spreads world generation over frames: the game calls <see cref="Step"/> once per frame until it
    /// returns true and shows <see cref="GetProgress"/> meanwhile. Main thread only.
    /// </summary>
    public sealed class WorldGenerationRunner
    {
        readonly WorldGenerator generator;
        readonly World world;
        bool finished;
        readonly int stepCount;

        public WorldGenerationRunner(WorldGenerator generator, World world)
        {
            this.generator = generator;
            this.world = world;
            generator.Prepare();
            stepCount = generator.GetStepCount();
        }

        public WorldGenerator Generator { get { return generator; } }

        /// <summary>One step of the current generator; true once everything is done (later calls do nothing).</summary>
        public bool Step()
        {
            if (!finished && generator.Step(world))
                finished = true;
            return finished;
        }

        /// <summary>Percent done, truncated; 100 when there is nothing to do.</summary>
        public int GetProgress()
        {
            if (stepCount == 0)
                return 100;
            return generator.GetCurrentStep() * 100 / stepCount;
        }

        public bool IsFinished()
        {
            return finished;
        }

        public override string ToString()
        {
            return generator.ToString();
        }

        /// <summary>
        /// The chain of a new world: the configured generator followed by the finishing process, with the
        /// tile store's updates, notifications and lighting off until the finishing process turns them on.
        /// </summary>
        public static WorldGenerationRunner Build(World world, WorldGenerator configured)
        {
            Tiles.TileManager tiles = world.TileManager;
            tiles.UpdatesEnabled = false;
            tiles.NotificationsEnabled = false;
            tiles.LightingEnabled = false;
            var chain = new CompositeWorldGenerator();
            chain.Add(configured);
            chain.Add(new FinishingGenerator());
            return new WorldGenerationRunner(chain, world);
        }
    }
}
