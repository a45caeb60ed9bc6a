using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Clusters that replace one tile type by another inside a height band (ore veins, patches of sand):
    /// each eligible cell of a drawn box changes with probability 0.75; without replaceExposed only
    /// cells with a tile above them change. The clusters are placed in <see cref="Parts"/> runner steps,
    /// one run of clusters each, with one random source for the whole run.
    /// </summary>
    public sealed class ClusterReplaceGenerator : OneStepGenerator
    {
        const double KeepProbability = 0.25;

        readonly GeneratorValueSpec minY, maxY, count, minRadius, maxRadius;
        readonly byte fromType, toType;
        readonly bool replaceExposed;

        public ClusterReplaceGenerator(GeneratorValueSpec minY, GeneratorValueSpec maxY, GeneratorValueSpec count,
            GeneratorValueSpec minRadius, GeneratorValueSpec maxRadius, byte fromType, byte toType, bool replaceExposed = false)
        {
            this.minY = Require(minY, "minY");
            this.maxY = Require(maxY, "maxY");
            this.count = Require(count, "count");
            this.minRadius = Require(minRadius, "minRadius");
            this.maxRadius = Require(maxRadius, "maxRadius");
            this.fromType = fromType;
            this.toType = toType;
            this.replaceExposed = replaceExposed;
        }

        public override string ToString()
        {
            return "Seeding ores";
        }

        /// <summary>Runner steps: the clusters are split into this many runs, one per step.</summary>
        public const int Parts = 8;

        int partsDone;
        RandomSource random;

        public override void Prepare()
        {
            base.Prepare();
            partsDone = 0;
            random = null;
        }

        public override int GetStepCount()
        {
            return Parts;
        }

        public override int GetCurrentStep()
        {
            return partsDone;
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int n = count.GetValue(world);
            int rMin = minRadius.GetValue(world);
            int rMax = maxRadius.GetValue(world);
            int yMin = minY.GetValue(world);
            int yMax = maxY.GetValue(world);
            if (random == null)
                random = NewRandom();
            for (int i = (int)((long)n * partsDone / Parts), end = (int)((long)n * (partsDone + 1) / Parts); i < end; i++)
            {
                int cx = random.NextInt(rMax + 1, world.SizeX - rMax - 1);
                int cy = random.NextInt(rMax + 1, world.SizeY - rMax - 1);
                int cz = random.NextInt(rMax + 1, world.SizeZ - rMax - 1);
                int ex = random.NextInt(rMin, rMax);
                int ey = random.NextInt(rMin, rMax);
                int ez = random.NextInt(rMin, rMax);
                for (int x = cx - ex; x < cx + ex; x++)
                    for (int z = cz - ez; z < cz + ez; z++)
                        for (int y = cy - ey; y < cy + ey; y++)
                        {
                            if (y < yMin || y >= yMax)
                                continue;
                            if (random.NextDouble() > KeepProbability &&
                                (replaceExposed || tiles.GetTileType(x, y + 1, z) != 0) &&
                                tiles.GetTileType(x, y, z) == fromType)
                                tiles.SetTileType(x, y, z, toType);
                        }
            }
            if (++partsDone < Parts)
                return false;
            partsDone = 0;
            random = null;
            return true;
        }
    }
}
