using System;
using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Terrain from fractal two-dimensional simplex noise around the middle of [minHeight, maxHeight],
    /// capped at 90 % of the band, filled in <see cref="NoiseHeightmapGenerator.Bands"/> runner steps. The noise offsets are drawn once per program run and shared by all
    /// instances, so two simplex layers with equal parameters follow one another (dirt over stone).
    /// </summary>
    public sealed class SimplexHeightmapGenerator : NoiseHeightmapGenerator
    {
        static bool offsetsDrawn;
        static int offsetX, offsetZ;

        public SimplexHeightmapGenerator(GeneratorValueSpec minHeight, GeneratorValueSpec maxHeight, int octaves, float frequency, byte tileType)
            : base(minHeight, maxHeight, octaves, frequency, tileType)
        {
        }

        public override string ToString()
        {
            return "Shaping the hills";
        }

        public override bool Step(World world)
        {
            if (!offsetsDrawn)
            {
                RandomSource random = NewRandom();
                offsetX = random.NextInt(0, 9999999);
                offsetZ = random.NextInt(0, 9999999);
                offsetsDrawn = true;
            }
            int min = minHeight.GetValue(world);
            int max = maxHeight.GetValue(world);
            int cap = (int)(min + (max - min) * 0.9f);
            int mid = min + (max - min) / 2;
            return FillColumnsInBands(world, min, cap,
                (x, z) => mid + (int)(FractalSimplex((float)(x + offsetX), (float)(z + offsetZ)) * (max - min)));
        }

        public override int GetStepCount()
        {
            return Bands;
        }

        public override int GetCurrentStep()
        {
            return bandsFilled;
        }

        float FractalSimplex(float px, float pz)
        {
            float sum = 0f, amplitude = 0.5f, f = frequency;
            for (int i = 0; i < octaves; i++)
            {
                sum += SimplexNoise.Noise2D(px * f, pz * f) * amplitude;
                amplitude *= 1f / octaves;
                f *= 2f;
            }
            return sum;
        }
    }

    /// <summary>Two-dimensional simplex noise over the classic 256-entry permutation, roughly in [-1, 1].</summary>
    public static class SimplexNoise
    {
        static readonly double F2 = 0.5 * (Math.Sqrt(3.0) - 1.0);
        static readonly double G2 = (3.0 - Math.Sqrt(3.0)) / 6.0;

        static readonly int[] GradX = { 1, -1, 1, -1, 1, -1, 1, -1, 0, 0, 0, 0 };
        static readonly int[] GradY = { 1, 1, -1, -1, 0, 0, 0, 0, 1, -1, 1, -1 };

        internal static readonly int[] Permutation = {
            151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142,
            8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117,
            35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71,
            134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41,
            55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89,
            18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226,
            250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182,
            189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43,
            172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97,
            228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107,
            49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138,
            236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
        };

        static int[] perm;
        static int[] permMod12;

        static void Build()
        {
            var p = new int[512];
            var m = new int[512];
            for (int i = 0; i < 512; i++)
            {
                p[i] = Permutation[i & 255];
                m[i] = p[i] % 12;
            }
            permMod12 = m;
            perm = p;
        }

        public static float Noise2D(float xin, float yin)
        {
            if (perm == null)
                Build();
            double s = (xin + yin) * F2;
            int i = FastFloor(xin + s);
            int j = FastFloor(yin + s);
            double t = (i + j) * G2;
            double x0 = xin - (i - t);
            double y0 = yin - (j - t);
            int i1, j1;
            if (x0 > y0) { i1 = 1; j1 = 0; }
            else { i1 = 0; j1 = 1; }
            double x1 = x0 - i1 + G2, y1 = y0 - j1 + G2;
            double x2 = x0 - 1.0 + 2.0 * G2, y2 = y0 - 1.0 + 2.0 * G2;
            int ii = i & 255, jj = j & 255;
            double n = Corner(permMod12[ii + perm[jj]], x0, y0)
                + Corner(permMod12[ii + i1 + perm[jj + j1]], x1, y1)
                + Corner(permMod12[ii + 1 + perm[jj + 1]], x2, y2);
            return (float)(70.0 * n);
        }

        static double Corner(int gradient, double x, double y)
        {
            double t = 0.5 - x * x - y * y;
            if (t < 0)
                return 0;
            t *= t;
            return t * t * (GradX[gradient] * x + GradY[gradient] * y);
        }

        static int FastFloor(double v)
        {
            int i = (int)v;
            return v < i ? i - 1 : i;
        }
    }
}
