using System;
using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Base of the library's one-step generators: each overrides <see cref="WorldGenerator.Step"/> to do
    /// all its work in one call on the main thread, with the tile store's updates, notifications and
    /// lighting off. Random numbers come from a clock-seeded source unless a test injects one through
    /// <see cref="UseRandom"/>, which then serves every draw of the generator (a fixed seed gives the
    /// same world twice).
    /// </summary>
    public abstract class OneStepGenerator : WorldGenerator
    {
        RandomSource injected;

        /// <summary>Makes every later draw of this generator come from source (null: back to the clock).</summary>
        public virtual void UseRandom(RandomSource source)
        {
            injected = source;
        }

        /// <summary>The source for one Step: the injected one, or a new clock-seeded one.</summary>
        protected RandomSource NewRandom()
        {
            return injected ?? new RandomSource();
        }

        /// <summary>
        /// Sets (x, y, z) to type for y = from down to to; nothing when from is below to. A band that a
        /// configuration sets past the world's top or floor is cut at the world's edge.
        /// </summary>
        protected static void FillColumn(TileManager tiles, int x, int z, int from, int to, byte type)
        {
            if (from >= tiles.SizeY)
                from = tiles.SizeY - 1;
            if (to < 0)
                to = 0;
            tiles.FillColumn(x, z, from, to, type);
        }

        /// <summary>The first free cell above the ground of column (x, z).</summary>
        protected static int SurfaceHeight(TileManager tiles, int x, int z)
        {
            int top = tiles.GetColumnTop(x, z);
            return tiles.GetTileType(x, top, z) != 0 ? top + 1 : top;
        }

        /// <summary>The mean column top over [x0, x1) × [z0, z1), in integer division.</summary>
        protected static int AverageColumnTop(TileManager tiles, int x0, int x1, int z0, int z1)
        {
            long sum = 0;
            for (int x = x0; x < x1; x++)
                for (int z = z0; z < z1; z++)
                    sum += tiles.GetColumnTop(x, z);
            return (int)(sum / ((long)(x1 - x0) * (z1 - z0)));
        }

        /// <summary>Fills column (x, z) from top, held within [min - 1, cap], down to min.</summary>
        protected static void FillHeldColumn(TileManager tiles, int x, int z, int top, int min, int cap, byte type)
        {
            if (top > cap)
                top = cap;
            else if (top < min - 1)
                top = min - 1;
            FillColumn(tiles, x, z, top, min, type);
        }

        protected static int Clamp(int value, int min, int max)
        {
            return value < min ? min : value > max ? max : value;
        }

        protected static GeneratorValueSpec Require(GeneratorValueSpec spec, string name)
        {
            if (spec == null)
                throw new ArgumentNullException(name);
            return spec;
        }
    }

    /// <summary>
    /// Base of the fractal-noise height maps: one tile type filled in every column from the height
    /// the noise gives down to minHeight, with the octave count and base frequency of the noise.
    /// </summary>
    public abstract class NoiseHeightmapGenerator : OneStepGenerator
    {
        protected readonly GeneratorValueSpec minHeight;
        protected readonly GeneratorValueSpec maxHeight;
        protected readonly int octaves;
        protected readonly float frequency;
        protected readonly byte tileType;

        protected NoiseHeightmapGenerator(GeneratorValueSpec minHeight, GeneratorValueSpec maxHeight, int octaves, float frequency, byte tileType)
        {
            this.minHeight = Require(minHeight, "minHeight");
            this.maxHeight = Require(maxHeight, "maxHeight");
            this.octaves = octaves;
            this.frequency = frequency;
            this.tileType = tileType;
        }

        /// <summary>Runner steps of <see cref="FillColumnsInBands"/>: slabs of z filled one per step.</summary>
        public const int Bands = 8;

        /// <summary>The bands <see cref="FillColumnsInBands"/> has filled.</summary>
        protected int bandsFilled;

        public override void Prepare()
        {
            base.Prepare();
            bandsFilled = 0;
        }

        /// <summary>
        /// The next band of <see cref="FillColumns"/>, z outer: true after the last. With a Placed rule,
        /// which could see the order, everything is filled at the first call, x outer.
        /// </summary>
        protected bool FillColumnsInBands(World world, int min, int cap, Func<int, int, int> heightAt)
        {
            TileManager tiles = world.TileManager;
            if (tiles.HasPlacedRule(tileType, tiles.GetDefinition(tileType)))
            {
                FillColumns(world, min, cap, heightAt);
                bandsFilled = 0;
                return true;
            }
            int depth = world.SizeZ;
            for (int z = depth * bandsFilled / Bands, end = depth * (bandsFilled + 1) / Bands; z < end; z++)
                for (int x = 0; x < world.SizeX; x++)
                    FillHeldColumn(tiles, x, z, heightAt(x, z), min, cap, tileType);
            if (++bandsFilled < Bands)
                return false;
            bandsFilled = 0;
            return true;
        }

        /// <summary>
        /// Fills every column from heightAt(x, z), held within [min - 1, cap], down to min, x outer and z
        /// inner. heightAt must depend on (x, z) alone: without Placed rules, which could see the order,
        /// the columns are filled z outer, neighbouring cells one after another, to the same result.
        /// </summary>
        protected void FillColumns(World world, int min, int cap, Func<int, int, int> heightAt)
        {
            TileManager tiles = world.TileManager;
            if (tiles.HasPlacedRule(tileType, tiles.GetDefinition(tileType)))
            {
                for (int x = 0; x < world.SizeX; x++)
                    for (int z = 0; z < world.SizeZ; z++)
                        FillHeldColumn(tiles, x, z, heightAt(x, z), min, cap, tileType);
                return;
            }
            for (int z = 0; z < world.SizeZ; z++)
                for (int x = 0; x < world.SizeX; x++)
                    FillHeldColumn(tiles, x, z, heightAt(x, z), min, cap, tileType);
        }
    }
}
