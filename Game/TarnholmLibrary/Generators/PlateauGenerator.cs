using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Levels square areas to their average column top: higher columns are cut down, lower ones are
    /// filled up with one tile type; columns within one of the average are left alone.
    /// </summary>
    public sealed class PlateauGenerator : OneStepGenerator
    {
        readonly byte tileType;
        readonly GeneratorValueSpec count, minHalfSize, maxHalfSize;

        public PlateauGenerator(byte tileType, GeneratorValueSpec count, GeneratorValueSpec minHalfSize, GeneratorValueSpec maxHalfSize)
        {
            this.tileType = tileType;
            this.count = Require(count, "count");
            this.minHalfSize = Require(minHalfSize, "minHalfSize");
            this.maxHalfSize = Require(maxHalfSize, "maxHalfSize");
        }

        public override string ToString()
        {
            return "Levelling plateaus";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int n = count.GetValue(world);
            int sMin = minHalfSize.GetValue(world);
            int sMax = maxHalfSize.GetValue(world);
            RandomSource random = NewRandom();
            for (int i = 0; i < n; i++)
            {
                int cx = random.NextInt(sMax + 1, world.SizeX - sMax - 1);
                int cz = random.NextInt(sMax + 1, world.SizeZ - sMax - 1);
                int h = random.NextInt(sMin, sMax);
                if (h <= 0)
                    continue;
                int avg = AverageColumnTop(tiles, cx - h, cx + h, cz - h, cz + h);
                for (int x = cx - h; x < cx + h; x++)
                    for (int z = cz - h; z < cz + h; z++)
                    {
                        int top = tiles.GetColumnTop(x, z);
                        if (top > avg + 1)
                        {
                            for (int y = avg + 1; y <= top; y++)
                                tiles.SetTileType(x, y, z, 0);
                        }
                        else if (top < avg - 1)
                        {
                            for (int y = top; y <= avg; y++)
                                tiles.SetTileType(x, y, z, tileType);
                        }
                    }
            }
            return true;
        }
    }
}
