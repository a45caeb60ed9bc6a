using Tarnholm.Light;
using Tarnholm.Tiles;

namespace Tarnholm.Generation
{
    /// <summary>
    /// Prepares a freshly generated world for play in five phases: queue the updating tiles and switch
    /// updates on; run update ticks while any are pending (at most 101); compute sun light; compute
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

        int step;
        int updateBudget = DefaultUpdateBudget;

        public int UpdateBudget { get { return updateBudget; } }

        public override int GetStepCount()
        {
            return 5;
        }

        public override int GetCurrentStep()
        {
            return step;
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            switch (step)
            {
                case 0:
                    tiles.QueueAllUpdatingTiles();
                    tiles.UpdatesEnabled = true;
                    step = 1;
                    return false;
                case 1:
                    if (tiles.PendingUpdateCount > 0 && updateBudget-- >= 0)
                        tiles.Update(UpdateTickSeconds);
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
