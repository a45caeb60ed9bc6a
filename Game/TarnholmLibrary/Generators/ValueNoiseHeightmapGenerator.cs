using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Terrain from fractal value noise over a 256 × 256 random table: columns rise from minHeight where
    /// the noise is positive and stay empty where it is not, capped at 70 % of the band (islands).
    /// </summary>
    public sealed class ValueNoiseHeightmapGenerator : NoiseHeightmapGenerator
    {
        const int TableSize = 256;

        // Lives from the first sample of a Step to the end of that Step.
        float[] table;

        public ValueNoiseHeightmapGenerator(GeneratorValueSpec minHeight, GeneratorValueSpec maxHeight, int octaves, float frequency, byte tileType)
            : base(minHeight, maxHeight, octaves, frequency, tileType)
        {
        }

        public override string ToString()
        {
            return "Raising islands";
        }

        public override bool Step(World world)
        {
            int min = minHeight.GetValue(world);
            int max = maxHeight.GetValue(world);
            int seed = NewRandom().NextInt();
            int cap = (int)(min + (max - min) * 0.7f);
            try
            {
                FillColumns(world, min, cap, (x, z) => (int)(min + FractalValue(x, z, seed) * (max - min)) - 1);
            }
            finally
            {
                table = null;
            }
            return true;
        }

        float FractalValue(float x, float y, int seed)
        {
            if (table == null)
                BuildTable(seed);
            float total = 0f, f = frequency, a = 1f;
            for (int i = 0; i < octaves; i++)
            {
                total += SmoothValue(x * f, y * f) * a;
                f *= 2f;
                a *= 0.5f;
            }
            return total < -1f ? -1f : total > 1f ? 1f : total;
        }

        void BuildTable(int seed)
        {
            var random = new RandomSource(seed);
            table = new float[TableSize * TableSize];
            for (int i = 0; i < TableSize; i++)
                for (int j = 0; j < TableSize; j++)
                    table[i * TableSize + j] = ((float)random.NextDouble() - 0.5f) * 2f;
        }

        // Bilinear blend toward the cell below (index - 1), so the surface is continuous.
        float SmoothValue(float x, float y)
        {
            int ix = (int)x, iy = (int)y;
            float fx = x - ix, fy = y - iy;
            int x0 = Wrap(ix), y0 = Wrap(iy), x1 = Wrap(ix + 255), y1 = Wrap(iy + 255);
            return fx * fy * table[x0 * TableSize + y0]
                + fx * (1f - fy) * table[x0 * TableSize + y1]
                + (1f - fx) * fy * table[x1 * TableSize + y0]
                + (1f - fx) * (1f - fy) * table[x1 * TableSize + y1];
        }

        static int Wrap(int i)
        {
            return ((i % TableSize) + TableSize) % TableSize;
        }
    }
}
