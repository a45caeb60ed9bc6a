using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Springs: water drops run downhill from random sources, one column per pass toward the first
    /// lower neighbour found, and settle in pits, where they stack into pools.
    /// </summary>
    public sealed class WaterFlowGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec minDrops, maxDrops, minSources, maxSources;
        readonly byte waterType;
        readonly int[] neighbourhood = new int[9];
        RandomSource random;
        int tries = 9;

        public WaterFlowGenerator(GeneratorValueSpec minDrops, GeneratorValueSpec maxDrops, GeneratorValueSpec minSources,
            GeneratorValueSpec maxSources, byte waterType)
        {
            this.minDrops = Require(minDrops, "minDrops");
            this.maxDrops = Require(maxDrops, "maxDrops");
            this.minSources = Require(minSources, "minSources");
            this.maxSources = Require(maxSources, "maxSources");
            this.waterType = waterType;
            random = new RandomSource();
        }

        public override void UseRandom(RandomSource source)
        {
            base.UseRandom(source);
            random = source ?? new RandomSource();
        }

        public override string ToString()
        {
            return "Running rivers";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int sources = random.NextInt(minSources.GetValue(world), maxSources.GetValue(world));
            for (int s = 0; s < sources; s++)
            {
                int x = random.NextInt(2, world.SizeX - 2);
                int z = random.NextInt(2, world.SizeZ - 2);
                tries = random.NextInt(3, 10);
                int drops = random.NextInt(minDrops.GetValue(world), maxDrops.GetValue(world));
                for (int d = 0; d < drops; d++)
                    Flow(world, tiles, x, z);
            }
            return true;
        }

        void Flow(World world, TileManager tiles, int x, int z)
        {
            int sizeX = world.SizeX, sizeY = world.SizeY, sizeZ = world.SizeZ;
            while (x > 0 && x < sizeX - 1 && z > 0 && z < sizeZ - 1)
            {
                for (int i = -1; i <= 1; i++)
                    for (int j = -1; j <= 1; j++)
                        neighbourhood[(i + 1) * 3 + j + 1] = SurfaceHeight(tiles, x + i, z + j);
                int best = neighbourhood[4];
                int nextX = x, nextZ = z;
                bool moved = false;
                int start = random.NextInt(9);
                for (int k = 0; k < tries; k++)
                {
                    int idx = (k + start) % 9;
                    int di = idx % 3 - 1, dj = idx / 3 - 1;
                    int value = neighbourhood[(di + 1) * 3 + dj + 1];
                    if (value < best)
                    {
                        best = value;
                        nextX = x + di;
                        nextZ = z + dj;
                        moved = true;
                        break;
                    }
                }
                if (best >= sizeY)
                    break;
                if (!moved)
                {
                    tiles.SetTileType(x, best, z, waterType);
                    return;
                }
                x = nextX;
                z = nextZ;
            }
            // The drop reached the border band or the top of the world: it lands where it stands.
            if (!tiles.IsValidTile(x, 0, z))
                return;
            int height = SurfaceHeight(tiles, x, z);
            if (height < sizeY)
                tiles.SetTileType(x, height, z, waterType);
        }
    }
}
