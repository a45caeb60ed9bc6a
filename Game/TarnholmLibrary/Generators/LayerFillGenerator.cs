using System;
using Tarnholm.Generation;
using Tarnholm.Tiles;

namespace Tarnholm.Generators
{
    /// <summary>Sets every empty cell of the height band [minY, maxY) to one tile type.</summary>
    public sealed class LayerFillGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec minY, maxY;
        readonly byte tileType;

        public LayerFillGenerator(GeneratorValueSpec minY, GeneratorValueSpec maxY, byte tileType)
        {
            this.minY = Require(minY, "minY");
            this.maxY = Require(maxY, "maxY");
            this.tileType = tileType;
        }

        public override string ToString()
        {
            return "Laying layers";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            // The band is cut at the world's floor and top.
            int y0 = Math.Max(minY.GetValue(world), 0);
            int y1 = Math.Min(maxY.GetValue(world), world.SizeY);
            for (int x = 0; x < world.SizeX; x++)
                for (int z = 0; z < world.SizeZ; z++)
                    for (int y = y0; y < y1; y++)
                        if (tiles.GetTileType(x, y, z) == 0)
                            tiles.SetTileType(x, y, z, tileType);
            return true;
        }
    }
}
