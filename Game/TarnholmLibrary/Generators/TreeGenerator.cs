using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Plants trees on columns whose top tile is of the ground type: a trunk under a box-shaped crown
    /// with its eight corners cut. A tree grows only where its whole box is empty, so trees never
    /// overlap.
    /// </summary>
    public sealed class TreeGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec minCount, maxCount;
        readonly int minTrunkHeight, maxTrunkHeight, minCrownHeight, maxCrownHeight, minCrownRadius, maxCrownRadius;
        readonly byte groundType, trunkType, leafType;
        RandomSource random;

        public TreeGenerator(GeneratorValueSpec minCount, GeneratorValueSpec maxCount, int minTrunkHeight, int maxTrunkHeight,
            int minCrownHeight, int maxCrownHeight, int minCrownRadius, int maxCrownRadius,
            byte groundType, byte trunkType, byte leafType)
        {
            this.minCount = Require(minCount, "minCount");
            this.maxCount = Require(maxCount, "maxCount");
            this.minTrunkHeight = minTrunkHeight;
            this.maxTrunkHeight = maxTrunkHeight;
            this.minCrownHeight = minCrownHeight;
            this.maxCrownHeight = maxCrownHeight;
            this.minCrownRadius = minCrownRadius;
            this.maxCrownRadius = maxCrownRadius;
            this.groundType = groundType;
            this.trunkType = trunkType;
            this.leafType = leafType;
            random = new RandomSource();
        }

        public override void UseRandom(RandomSource source)
        {
            base.UseRandom(source);
            random = source ?? new RandomSource();
        }

        public override string ToString()
        {
            return "Planting trees";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int n = random.NextInt(minCount.GetValue(world), maxCount.GetValue(world));
            int margin = 2 * maxCrownRadius;
            for (int i = 0; i < n; i++)
            {
                int x = random.NextInt(margin, world.SizeX - margin);
                int z = random.NextInt(margin, world.SizeZ - margin);
                TryPlant(world, tiles, x, z);
            }
            return true;
        }

        bool TryPlant(World world, TileManager tiles, int x, int z)
        {
            int t = tiles.GetColumnTop(x, z);
            if (t >= world.SizeY - 2 * (maxTrunkHeight + maxCrownHeight) || tiles.GetTileType(x, t, z) != groundType)
                return false;
            int trunk = random.NextInt(minTrunkHeight, maxTrunkHeight + 1);
            int crown = random.NextInt(minCrownHeight, maxCrownHeight + 1);
            int r = random.NextInt(minCrownRadius, maxCrownRadius + 1);
            int y0 = t + 1;
            int yEnd = t + trunk + crown;
            for (int ix = x - r; ix <= x + r; ix++)
                for (int iz = z - r; iz <= z + r; iz++)
                    for (int iy = y0; iy <= yEnd; iy++)
                        if (tiles.GetTileType(ix, iy, iz) != 0)
                            return false;
            int b = y0 + trunk;
            for (int iy = b; iy < b + crown; iy++)
                for (int ix = x - r; ix <= x + r; ix++)
                    for (int iz = z - r; iz <= z + r; iz++)
                        tiles.SetTileType(ix, iy, iz, leafType);
            CutCorners(tiles, x, b, z, r);
            CutCorners(tiles, x, b + crown - 1, z, r);
            for (int iy = y0; iy < b + crown / 2; iy++)
                tiles.SetTileType(x, iy, z, trunkType);
            return true;
        }

        static void CutCorners(TileManager tiles, int x, int y, int z, int r)
        {
            tiles.SetTileType(x - r, y, z - r, 0);
            tiles.SetTileType(x - r, y, z + r, 0);
            tiles.SetTileType(x + r, y, z + r, 0);
            tiles.SetTileType(x + r, y, z - r, 0);
        }
    }
}
