using Tarnholm.Light;
using Tarnholm.Tiles;

namespace Tarnholm.Generation
{
    /// <summary>
    /// Prepares a freshly generated world for play in five phases: queue the updating tiles (in
    /// <see cref="PreparingParts"/> twice over) and switch updates on; run update ticks while any are pending (at most 101; a long one over several steps); compute sun light; compute
    /// source light; switch lighting and notifications on and hand the world to the game mode.
    /// </summary>
    public sealed class FinishingGenerator : WorldGenerator
    {
        public const int DefaultUpdateBudget = 100;
        public const float UpdateTickSeconds = 0.1f;

        static readonly string[] PhaseTexts =
        {
            "Preparing tile updates",
            "Settling tiles",
            "Lighting the sky",
            "Lighting the lamps",
            "Finishing",
        };

        /// <summary>
        /// Runner steps of the first phase: the updating cells are found in this many slabs of z and
        /// queued in this many parts, so that no step takes long on a large world.
        /// </summary>
        public const int PreparingParts = 8;

        /// <summary>
        /// Work of one runner step while settling (see <see cref="TileManager.UpdatePart"/>): a long
        /// update tick is spread over several steps, to the same result.
        /// </summary>
        public const int SettlingWorkPerStep = 1 << 16;

        int step;
        int part;
        int updateBudget = DefaultUpdateBudget;
        TileManager.CellList found;
        int[] ordered;
        // An update tick is carried out in parts.
        bool settling;

        public int UpdateBudget { get { return updateBudget; } }

        public override int GetStepCount()
        {
            return 4 + 2 * PreparingParts;
        }

        public override int GetCurrentStep()
        {
            return step == 0 ? part : 2 * PreparingParts + step - 1;
        }

        public override void Prepare()
        {
            base.Prepare();
            step = 0;
            part = 0;
            found = null;
            ordered = null;
            settling = false;
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            switch (step)
            {
                case 0:
                    // The cells QueueAllUpdatingTiles queues, in the same order, over several steps.
                    if (part < PreparingParts)
                    {
                        if (found == null)
                            found = new TileManager.CellList();
                        int depth = tiles.SizeZ;
                        tiles.FindUpdatingCells(depth * part / PreparingParts, depth * (part + 1) / PreparingParts, found);
                        if (++part == PreparingParts)
                        {
                            ordered = tiles.OrderByColumn(found);
                            found = null;
                        }
                        return false;
                    }
                    int k = part - PreparingParts;
                    tiles.QueueCells(ordered, ordered.Length * k / PreparingParts, ordered.Length * (k + 1) / PreparingParts);
                    if (++part == 2 * PreparingParts)
                    {
                        ordered = null;
                        tiles.UpdatesEnabled = true;
                        step = 1;
                    }
                    return false;
                case 1:
                    if (settling || (tiles.PendingUpdateCount > 0 && updateBudget-- >= 0))
                        settling = !tiles.UpdatePart(UpdateTickSeconds, SettlingWorkPerStep);
                    else
                        step = 2;
                    return false;
                case 2:
                    AmbientLighting.InitializeAmbientLight(tiles);
                    step = 3;
                    return false;
                case 3:
                    SourceLighting.InitializeSourceLight(tiles);
                    step = 4;
                    return false;
                default:
                    tiles.LightingEnabled = true;
                    tiles.NotificationsEnabled = true;
                    world.Operations.OnGenerationFinished();
                    return true;
            }
        }

        public override string ToString()
        {
            return PhaseTexts[step];
        }
    }
}
