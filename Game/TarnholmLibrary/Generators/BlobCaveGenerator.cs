using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Irregular cave blobs inside a height band: each blob is cleared slice by slice along a random
    /// axis order with radii that wobble within [minRadius, maxRadius]; heights are clamped into the
    /// band, so a blob flattens against its floor and ceiling.
    /// </summary>
    public sealed class BlobCaveGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec count, minRadius, maxRadius, minY, maxY;

        public BlobCaveGenerator(GeneratorValueSpec count, GeneratorValueSpec minRadius, GeneratorValueSpec maxRadius,
            GeneratorValueSpec minY, GeneratorValueSpec maxY)
        {
            this.count = Require(count, "count");
            this.minRadius = Require(minRadius, "minRadius");
            this.maxRadius = Require(maxRadius, "maxRadius");
            this.minY = Require(minY, "minY");
            this.maxY = Require(maxY, "maxY");
        }

        public override string ToString()
        {
            return "Hollowing caves";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int n = count.GetValue(world);
            int rMin = minRadius.GetValue(world);
            int rMax = maxRadius.GetValue(world);
            int yMin = minY.GetValue(world);
            int yMax = maxY.GetValue(world);
            RandomSource random = NewRandom();
            var centre = new int[3];
            var radii = new int[3];
            var p = new int[3];
            for (int i = 0; i < n; i++)
            {
                centre[0] = random.NextInt(rMax + 1, world.SizeX - rMax - 1);
                centre[1] = random.NextInt(yMin, yMax);
                centre[2] = random.NextInt(rMax + 1, world.SizeZ - rMax - 1);
                for (int a = 0; a < 3; a++)
                    radii[a] = random.NextInt(rMin, rMax);
                int a1 = random.NextInt(3);
                p[0] = p[1] = p[2] = 0;
                for (int k1 = centre[a1] - radii[a1]; k1 <= centre[a1] + radii[a1]; k1++)
                {
                    p[a1] = k1;
                    int a2 = (random.NextInt(2) + a1 + 1) % 3;
                    int a3 = 3 - a1 - a2;
                    radii[a2] = Clamp(radii[a2] + random.NextInt(5) - 2, rMin, rMax);
                    for (int k2 = centre[a2] - radii[a2]; k2 <= centre[a2] + radii[a2]; k2++)
                    {
                        p[a2] = k2;
                        radii[a3] = Clamp(radii[a3] + random.NextInt(5) - 2, rMin, rMax);
                        for (int k3 = centre[a3] - radii[a3]; k3 <= centre[a3] + radii[a3]; k3++)
                        {
                            p[a3] = k3;
                            p[1] = Clamp(p[1], yMin, yMax);
                            // A band reaching past the world's top or floor is cut at the world's edge.
                            if (tiles.IsValidTile(p[0], p[1], p[2]))
                                tiles.SetTileType(p[0], p[1], p[2], 0);
                        }
                    }
                }
            }
            return true;
        }
    }
}
