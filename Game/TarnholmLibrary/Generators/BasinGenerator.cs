using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Flat-bottomed pits: each basin clears a rectangle down to its average column top minus a drawn
    /// depth; the floor layer keeps its tiles. A basin whose floor would lie at 1 or below is skipped.
    /// </summary>
    public sealed class BasinGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec count, minHalfSize, maxHalfSize, minDepth, maxDepth;

        public BasinGenerator(GeneratorValueSpec count, GeneratorValueSpec minHalfSize, GeneratorValueSpec maxHalfSize,
            GeneratorValueSpec minDepth, GeneratorValueSpec maxDepth)
        {
            this.count = Require(count, "count");
            this.minHalfSize = Require(minHalfSize, "minHalfSize");
            this.maxHalfSize = Require(maxHalfSize, "maxHalfSize");
            this.minDepth = Require(minDepth, "minDepth");
            this.maxDepth = Require(maxDepth, "maxDepth");
        }

        public override string ToString()
        {
            return "Sinking basins";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int n = count.GetValue(world);
            int sMin = minHalfSize.GetValue(world);
            int sMax = maxHalfSize.GetValue(world);
            int dMin = minDepth.GetValue(world);
            int dMax = maxDepth.GetValue(world);
            RandomSource random = NewRandom();
            for (int i = 0; i < n; i++)
            {
                int cx = random.NextInt(sMax + 1, world.SizeX - sMax - 1);
                int cz = random.NextInt(sMax + 1, world.SizeZ - sMax - 1);
                int hx = random.NextInt(sMin, sMax);
                int hz = random.NextInt(sMin, sMax);
                int depth = random.NextInt(dMin, dMax);
                // An empty rectangle has no average; it changes nothing.
                if (hx <= 0 || hz <= 0)
                    continue;
                int avg = AverageColumnTop(tiles, cx - hx, cx + hx, cz - hz, cz + hz);
                if (avg - depth <= 1)
                    continue;
                for (int x = cx - hx; x < cx + hx; x++)
                    for (int z = cz - hz; z < cz + hz; z++)
                    {
                        int top = tiles.GetColumnTop(x, z);
                        for (int y = avg - depth + 1; y <= top; y++)
                            tiles.SetTileType(x, y, z, 0);
                    }
            }
            return true;
        }
    }
}
