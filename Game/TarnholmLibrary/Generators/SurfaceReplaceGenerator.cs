using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>Replaces the top tile of each column of one type by another, each with a probability.</summary>
    public sealed class SurfaceReplaceGenerator : OneStepGenerator
    {
        readonly byte fromType, toType;
        readonly float probability;

        public SurfaceReplaceGenerator(byte fromType, byte toType, float probability)
        {
            this.fromType = fromType;
            this.toType = toType;
            this.probability = probability;
        }

        public override string ToString()
        {
            return "Growing grass";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            RandomSource random = NewRandom();
            for (int x = 0; x < world.SizeX; x++)
                for (int z = 0; z < world.SizeZ; z++)
                {
                    int top = tiles.GetColumnTop(x, z);
                    if (tiles.GetTileType(x, top, z) == fromType && random.NextDouble() <= probability)
                        tiles.SetTileType(x, top, z, toType);
                }
            return true;
        }
    }
}
