using Tarnholm.Tiles;

namespace Tarnholm.Utils
{
    /// <summary>Result of a ray cast through the tile grid; a miss has position (0, 0, 0), face 0, tile 0.</summary>
    public sealed class TileHitInfo
    {
        public bool hit;
        public TilePosition position;
        /// <summary>The side of the hit tile the ray entered through (face numbers of <see cref="TileUtils.FaceOffset"/>).</summary>
        public int face;
        public Tile tile;
    }
}
