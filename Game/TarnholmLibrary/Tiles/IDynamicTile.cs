namespace Tarnholm.Tiles
{
    /// <summary>
    /// What the tile store needs of the world object that drives one dynamic cell. The store creates
    /// it through <see cref="ITileStoreHost.CreateDynamicTile"/>, keys it by <see cref="TilePosition"/>,
    /// rewrites the position when the cell's record moves, counts down <see cref="Timeout"/> on its
    /// ticks and calls <see cref="Destroy"/> when the cell stops being dynamic. Main thread only.
    /// </summary>
    public interface IDynamicTile
    {
        int Id { get; }

        /// <summary>The cell the object drives; kept equal to the cell of its record by the store.</summary>
        TilePosition TilePosition { get; set; }

        /// <summary>Remaining store ticks of a timed dynamic tile, 0 when not timed.</summary>
        int Timeout { get; set; }

        /// <summary>Called each time a change of the cell is reported; the game's view rebuilds then.</summary>
        void MarkChanged();

        /// <summary>The per-frame step; it may add and remove dynamic tiles of the store.</summary>
        void Update(float deltaTime);

        /// <summary>Releases the object after the store has dropped it.</summary>
        void Destroy();
    }
}
