using System;
using Tarnholm.Generation;
using Tarnholm.Tiles;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Fills every column whose surface lies at minY or above from its surface up to maxY - 1 with one
    /// tile type: a sea when the type is water.
    /// </summary>
    public sealed class ColumnFillGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec minY, maxY;
        readonly byte tileType;

        public ColumnFillGenerator(GeneratorValueSpec minY, GeneratorValueSpec maxY, byte tileType)
        {
            this.minY = Require(minY, "minY");
            this.maxY = Require(maxY, "maxY");
            this.tileType = tileType;
        }

        public override string ToString()
        {
            return "Filling the seas";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int y0 = minY.GetValue(world);
            int y1 = Math.Min(maxY.GetValue(world), world.SizeY);
            for (int x = 0; x < world.SizeX; x++)
                for (int z = 0; z < world.SizeZ; z++)
                {
                    int surface = SurfaceHeight(tiles, x, z);
                    if (surface < y0)
                        continue;
                    for (int y = surface; y < y1; y++)
                        tiles.SetTileType(x, y, z, tileType);
                }
            return true;
        }
    }
}
