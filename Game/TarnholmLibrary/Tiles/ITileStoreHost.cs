namespace Tarnholm.Tiles
{
    /// <summary>
    /// The tile store's view of the world that owns it (the world root implements it; tests use small
    /// fakes). Every call comes on the main thread from inside a tile store operation, which may be
    /// nested in a rule run; implementations may change cells through the store again.
    /// </summary>
    public interface ITileStoreHost
    {
        /// <summary>Counters the store and the rule conditions add to; never null.</summary>
        WorldStats Stats { get; }

        /// <summary>Receives the rebuild requests of changed cells; null while the world has no sectors.</summary>
        Sectors.SectorManager SectorManager { get; }

        /// <summary>The game mode runs tile updates (read by <see cref="TileManager.Load"/>).</summary>
        bool RunsTileUpdates { get; }

        /// <summary>A cell changed; lightOnly when only its light levels did. Told after the change.</summary>
        void OnTileChanged(int x, int y, int z, bool lightOnly);

        /// <summary>
        /// Cells whose light levels alone changed, as cell indices (x | y &lt;&lt; bitsX | z &lt;&lt; (bitsX +
        /// bitsY)): the same report as OnTileChanged(x, y, z, true) for each of cells[0, count), in
        /// order, in one call. The array belongs to the store and is read during the call only.
        /// </summary>
        void OnLightChanged(int[] cells, int count);

        /// <summary>
        /// Applies damage to a non-empty cell, usually by lowering its energy through the store or
        /// destroying it; returns true when the tile was destroyed.
        /// </summary>
        bool ApplyTileDamage(int x, int y, int z, Tile tile, TileDefinition definition, int amount);

        /// <summary>A fresh object id for a new dynamic tile.</summary>
        int NextObjectId();

        /// <summary>
        /// Makes the world object of the dynamic cell (x, y, z), whose record is already in place,
        /// with a mover component when withMover is set. The store announces it afterwards.
        /// </summary>
        IDynamicTile CreateDynamicTile(int x, int y, int z, int id, bool withMover);

        /// <summary>Tells the game's object views that a dynamic tile appeared.</summary>
        void ObjectCreated(IDynamicTile tile);

        /// <summary>Tells the game's object views that a dynamic tile went away (before it is destroyed).</summary>
        void ObjectRemoved(IDynamicTile tile);
    }
}
