using Tarnholm.Tiles;

namespace Tarnholm.Sectors
{
    /// <summary>
    /// A block of 16 x 16 x 16 cells that the game draws as one piece through its listener. The sector
    /// manager owns every sector and its queue flags; main thread only.
    /// </summary>
    public sealed class Sector
    {
        public const int Size = 16;
        public const int Shift = 4;

        ISectorWorld world;
        ISectorListener listener;
        readonly TilePosition position;
        readonly TilePosition origin;
        internal bool rebuildQueued;
        internal bool relightQueued;

        public Sector(ISectorWorld world, TilePosition position, TilePosition origin)
        {
            this.world = world;
            this.position = position;
            this.origin = origin;
        }

        public ISectorWorld World { get { return world; } }

        /// <summary>Sector coordinates: tile coordinates divided by 16.</summary>
        public TilePosition Position { get { return position; } }

        /// <summary>Tile coordinates of the sector's lowest corner.</summary>
        public TilePosition Origin { get { return origin; } }

        public bool RebuildQueued { get { return rebuildQueued; } }

        public bool RelightQueued { get { return relightQueued; } }

        /// <summary>Hands the sector to a new listener; the previous one is told to drop it first.</summary>
        public void SetListener(ISectorListener value)
        {
            if (listener != null)
                listener.SetSector(null);
            listener = value;
            if (listener != null)
                listener.SetSector(this);
        }

        public ISectorListener GetListener()
        {
            return listener;
        }

        public void Rebuild()
        {
            if (listener != null)
                listener.Rebuild();
        }

        public void Relight()
        {
            if (listener != null)
                listener.Relight();
        }

        /// <summary>Cuts the sector loose when its world ends, without telling the listener.</summary>
        public void Detach()
        {
            world = null;
            listener = null;
        }

        public override int GetHashCode()
        {
            return position.GetHashCode();
        }

        public override string ToString()
        {
            return "Sector " + position;
        }
    }
}
