using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Tunnels that wind down from the surface: a head moving in sixteenths of a tile clears a cube
    /// whose radius wanders within [minRadius, maxRadius]; a tunnel ends where its cube would leave the
    /// world.
    /// </summary>
    public sealed class TunnelCaveGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec count, minRadius, maxRadius, minLength, maxLength;

        public TunnelCaveGenerator(GeneratorValueSpec count, GeneratorValueSpec minRadius, GeneratorValueSpec maxRadius,
            GeneratorValueSpec minLength, GeneratorValueSpec maxLength)
        {
            this.count = Require(count, "count");
            this.minRadius = Require(minRadius, "minRadius");
            this.maxRadius = Require(maxRadius, "maxRadius");
            this.minLength = Require(minLength, "minLength");
            this.maxLength = Require(maxLength, "maxLength");
        }

        public override string ToString()
        {
            return "Digging tunnels";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int n = count.GetValue(world);
            int rMin = minRadius.GetValue(world);
            int rMax = maxRadius.GetValue(world);
            int lMin = minLength.GetValue(world);
            int lMax = maxLength.GetValue(world);
            RandomSource random = NewRandom();
            for (int i = 0; i < n; i++)
            {
                int x = random.NextInt(rMax + 1, world.SizeX - rMax - 1);
                int z = random.NextInt(rMax + 1, world.SizeZ - rMax - 1);
                int y = tiles.GetColumnTop(x, z);
                Dig(tiles, random, x, y, z, rMin, rMax, lMin, lMax);
            }
            return true;
        }

        static void Dig(TileManager tiles, RandomSource random, int x, int y, int z, int rMin, int rMax, int lMin, int lMax)
        {
            int r = rMin;
            TilePosition d = Direction(random);
            var p = new TilePosition(x * 16, y * 16, z * 16);
            int length = random.NextInt(lMin, lMax);
            for (int step = 0; step < length; step++)
            {
                r = Clamp(r + random.NextInt(3) - 1, rMin, rMax);
                int cx = p.x >> 4, cy = p.y >> 4, cz = p.z >> 4;
                if (!tiles.IsValidTile(cx - r - 1, cy - r - 1, cz - r - 1) || !tiles.IsValidTile(cx + r + 1, cy + r + 1, cz + r + 1))
                    return;
                for (int ix = cx - r; ix <= cx + r; ix++)
                    for (int iy = cy - r; iy <= cy + r; iy++)
                        for (int iz = cz - r; iz <= cz + r; iz++)
                            tiles.SetTileType(ix, iy, iz, 0);
                if (random.NextInt(0, 100) > 85)
                    d = Direction(random);
                p = p + d;
            }
        }

        // Never upward: the vertical part is 0 or negative.
        static TilePosition Direction(RandomSource random)
        {
            int dx = random.NextInt(32) - 16;
            int dy = -random.NextInt(8);
            int dz = random.NextInt(32) - 16;
            return new TilePosition(dx, dy, dz);
        }
    }
}
