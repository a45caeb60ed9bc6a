using System.Globalization;

namespace Tarnholm.Tiles
{
    /// <summary>Activity counters of one world, counted by the tile store and the rule conditions.</summary>
    public sealed class WorldStats
    {
        /// <summary>Rule actions considered by the tile store's action runs.</summary>
        public int actionsRun;
        /// <summary>Cells put into the pending-update queue.</summary>
        public int updatesQueued;
        /// <summary>Queued cells whose update actions ran.</summary>
        public int updatesProcessed;
        /// <summary>Rule conditions evaluated.</summary>
        public int conditionsEvaluated;

        public override string ToString()
        {
            CultureInfo c = CultureInfo.InvariantCulture;
            return "actions " + actionsRun.ToString(c) + ", queued " + updatesQueued.ToString(c) + ", processed "
                + updatesProcessed.ToString(c) + ", conditions " + conditionsEvaluated.ToString(c);
        }
    }
}
