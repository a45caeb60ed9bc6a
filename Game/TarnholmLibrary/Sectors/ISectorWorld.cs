using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Sectors
{
    /// <summary>
    /// What the sector manager and the day cycle need of the world that owns them (the world root
    /// implements it). Read on the main thread during the frame's update.
    /// </summary>
    public interface ISectorWorld
    {
        /// <summary>The allocated tile store whose size the sector grid follows.</summary>
        TileManager TileManager { get; }

        SectorManager SectorManager { get; }

        /// <summary>
        /// The local player's position, from which the sector queues are worked nearest first; false
        /// when the world has no local player yet (the last known position is used then).
        /// </summary>
        bool TryGetViewerPosition(out Vector3 position);
    }
}
