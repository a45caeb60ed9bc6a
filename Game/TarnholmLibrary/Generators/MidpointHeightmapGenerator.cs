using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Terrain from recursive midpoint displacement: a height field in [0, 1] over the world's floor,
    /// scaled into [minHeight, maxHeight]; every column is filled with one tile type from its height
    /// down to minHeight.
    /// </summary>
    public sealed class MidpointHeightmapGenerator : OneStepGenerator
    {
        readonly GeneratorValueSpec minHeight;
        readonly GeneratorValueSpec maxHeight;
        readonly float roughness;
        readonly byte tileType;
        RandomSource random;

        // Per Step: the field, its row length and the displacement divisor.
        float[] heights;
        int stride;
        float sizeSum;

        public MidpointHeightmapGenerator(GeneratorValueSpec minHeight, GeneratorValueSpec maxHeight, float roughness, byte tileType)
        {
            this.minHeight = Require(minHeight, "minHeight");
            this.maxHeight = Require(maxHeight, "maxHeight");
            this.roughness = roughness;
            this.tileType = tileType;
            random = new RandomSource();
        }

        public override void UseRandom(RandomSource source)
        {
            base.UseRandom(source);
            random = source ?? new RandomSource();
        }

        public override string ToString()
        {
            return "Raising the land";
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int sizeX = world.SizeX, sizeZ = world.SizeZ;
            int min = minHeight.GetValue(world);
            int max = maxHeight.GetValue(world);
            stride = sizeZ + 1;
            heights = new float[(sizeX + 1) * stride];
            sizeSum = sizeX + sizeZ;
            float c1 = (float)random.NextDouble();
            float c2 = (float)random.NextDouble();
            float c3 = (float)random.NextDouble();
            float c4 = (float)random.NextDouble();
            Subdivide(0, 0, sizeX, sizeZ, c1, c2, c3, c4);
            for (int x = 0; x < sizeX; x++)
                for (int z = 0; z < sizeZ; z++)
                {
                    int top = min + (int)(heights[x * stride + z] * (max - min));
                    FillColumn(tiles, x, z, top, min, tileType);
                }
            heights = null;
            return true;
        }

        // Corner values belong to (x, z), (x + w, z), (x + w, z + d), (x, z + d). The recursion depth is
        // the log of the larger size, so it stays shallow.
        void Subdivide(int x, int z, int w, int d, float c1, float c2, float c3, float c4)
        {
            int hw = w / 2, hd = d / 2;
            float avg = (c1 + c2 + c3 + c4) / 4f;
            if (w > 1 || d > 1)
            {
                float mid = avg + Displace(hw + hd);
                if (mid < 0f) mid = 0f;
                else if (mid > 1f) mid = 1f;
                float e1 = (c1 + c2) / 2f, e2 = (c2 + c3) / 2f, e3 = (c3 + c4) / 2f, e4 = (c4 + c1) / 2f;
                Subdivide(x, z, hw, hd, c1, e1, mid, e4);
                Subdivide(x + hw, z, hw, hd, e1, c2, e2, mid);
                Subdivide(x + hw, z + hd, hw, hd, mid, e2, c3, e3);
                Subdivide(x, z + hd, hw, hd, e4, mid, e3, c4);
            }
            else
            {
                heights[x * stride + z] = avg;
            }
        }

        float Displace(float s)
        {
            return (float)((random.NextDouble() - 0.5) * (s / sizeSum * roughness));
        }
    }
}
