using Tarnholm.Light;
using Tarnholm.Tiles;

namespace Tarnholm.Generation
{
    /// <summary>
    /// Prepares a freshly generated world for play in five phases: queue the updating tiles (in
    /// <see cref="PreparingParts"/> twice over) and switch updates on; run update ticks while any are
    /// pending (at most 101 in all; a long one over several steps); compute sun light; compute source
    /// light; switch lighting and notifications on and hand the world to the game mode.
    /// </summary>
    /// <remarks>
    /// An update may read cells beyond the face neighbours whose changes queue it (a liquid looks for
    /// the nearest drop a few cells away), so an empty queue does not prove the world settled. A load
    /// queues every updating cell and runs a tick; for a saved world to load unchanged, settling ends
    /// only when the world has not changed since every updating cell was last queued, or after a check:
    /// every updating cell queued again (in parts, like the first phase) and ticks alone, without the
    /// dynamic tiles' steps, run until nothing is pending. A check that changes something goes back to
    /// settling. The check's ticks draw on the same budget.
    /// </remarks>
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
        // The updating cells in column order, and how many.
        ulong[] found;
        int foundCount;
        // An update tick is carried out in parts.
        bool settling;
        // The store's change count when every updating cell was last queued; whether a check is queuing
        // them (part counts its runner steps as in the first phase) or running its ticks.
        int passChanges;
        bool requeuing, checking;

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
            settling = false;
            requeuing = false;
            checking = false;
        }

        // One runner step of queuing every updating cell: the cells are found in PreparingParts slabs of
        // z, then queued in as many parts, in QueueAllUpdatingTiles's order; true after the last part.
        bool QueuePart(TileManager tiles)
        {
            if (part < PreparingParts)
            {
                if (part == 0)
                {
                    found = tiles.NewColumnOrderSet();
                    foundCount = 0;
                }
                int depth = tiles.SizeZ;
                foundCount += tiles.MarkUpdatingCells(depth * part / PreparingParts, depth * (part + 1) / PreparingParts, found);
                part++;
                return false;
            }
            int k = part - PreparingParts, words = found.Length;
            tiles.QueueMarkedCells(found, (int)((long)words * k / PreparingParts), (int)((long)words * (k + 1) / PreparingParts),
                k == 0 ? foundCount : 0);
            if (++part < 2 * PreparingParts)
                return false;
            found = null;
            part = 0;
            passChanges = tiles.ChangeCount;
            return true;
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            switch (step)
            {
                case 0:
                    // The cells QueueAllUpdatingTiles queues, in the same order, over several steps.
                    if (QueuePart(tiles))
                    {
                        tiles.UpdatesEnabled = true;
                        step = 1;
                    }
                    return false;
                case 1:
                    Settle(tiles);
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

        // One runner step of the second phase.
        void Settle(TileManager tiles)
        {
            if (requeuing)
            {
                requeuing = !QueuePart(tiles);
                checking = !requeuing;
            }
            else if (checking)
            {
                if (settling || (tiles.PendingUpdateCount > 0 && updateBudget-- >= 0))
                {
                    settling = !tiles.TickPart(SettlingWorkPerStep);
                    // A change is settled as usual; the next check begins once the queue is empty.
                    if (!settling && tiles.ChangeCount != passChanges)
                        checking = false;
                }
                else
                    step = 2;
            }
            else if (settling || (tiles.PendingUpdateCount > 0 && updateBudget-- >= 0))
                settling = !tiles.UpdatePart(UpdateTickSeconds, SettlingWorkPerStep);
            else if (tiles.ChangeCount != passChanges && updateBudget >= 0)
                requeuing = !QueuePart(tiles);
            else
                step = 2;
        }

        public override string ToString()
        {
            return PhaseTexts[step];
        }
    }
}
