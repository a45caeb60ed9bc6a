namespace Tarnholm.Tiles
{
    /// <summary>
    /// Which geometry the game's mesh builder emits for a tile; the library only stores it. The
    /// configuration names a mode by its member name.
    /// </summary>
    public enum TileDrawMode
    {
        None = 0,
        Solid = 1,
        SeeThrough = 2,
        Other = 3,
        Liquid = 4,
    }
}
