using System;
using System.Collections.Generic;
using Tarnholm.Generation;
using Tarnholm.Tiles;
using Tarnholm.Utils;

namespace Tarnholm.Generators
{
    /// <summary>
    /// Fills the empty cells of a height band with tile types drawn by weight: each type takes a share
    /// of the cells equal to its weight over the total. An empty list, or one of zero weights only,
    /// changes nothing. The cells are visited x outer in <see cref="Bands"/> runner steps.
    /// </summary>
    public sealed class PlainRandomWorldGenerator : OneStepGenerator
    {
        /// <summary>One weighted choice: a tile type and its weight.</summary>
        public struct TileTypeProbability
        {
            public int probability;
            public byte tileType;

            public TileTypeProbability(int probability, byte tileType)
            {
                this.probability = probability;
                this.tileType = tileType;
            }
        }

        readonly GeneratorValueSpec minY, maxY;
        // Sorted by weight, heaviest first, weights made cumulative.
        readonly TileTypeProbability[] cumulative;
        readonly int total;

        public PlainRandomWorldGenerator(GeneratorValueSpec minY, GeneratorValueSpec maxY, IEnumerable<TileTypeProbability> entries)
        {
            this.minY = Require(minY, "minY");
            this.maxY = Require(maxY, "maxY");
            var list = new List<TileTypeProbability>(entries ?? new TileTypeProbability[0]);
            foreach (TileTypeProbability entry in list)
                if (entry.probability < 0)
                    throw new ArgumentException("a tile weight below 0: " + entry.probability.ToString(System.Globalization.CultureInfo.InvariantCulture));
            list.Sort((a, b) => b.probability.CompareTo(a.probability));
            for (int i = 0; i < list.Count; i++)
            {
                total += list[i].probability;
                if (i > 0)
                    list[i] = new TileTypeProbability(list[i].probability + list[i - 1].probability, list[i].tileType);
            }
            cumulative = list.ToArray();
        }

        public int Total { get { return total; } }

        public override string ToString()
        {
            return "Scattering stone";
        }

        /// <summary>Runner steps: slabs of x, one per step, with one random source for the whole run.</summary>
        public const int Bands = 8;

        int bandsDone;
        RandomSource random;

        public override void Prepare()
        {
            base.Prepare();
            bandsDone = 0;
            random = null;
        }

        public override int GetStepCount()
        {
            return Bands;
        }

        public override int GetCurrentStep()
        {
            return bandsDone;
        }

        public override bool Step(World world)
        {
            TileManager tiles = world.TileManager;
            int y0 = Math.Max(minY.GetValue(world), 0);
            int y1 = Math.Min(maxY.GetValue(world), world.SizeY);
            if (total > 0)
            {
                if (random == null)
                    random = NewRandom();
                int width = world.SizeX;
                for (int x = width * bandsDone / Bands, end = width * (bandsDone + 1) / Bands; x < end; x++)
                    for (int z = 0; z < world.SizeZ; z++)
                        for (int y = y0; y < y1; y++)
                        {
                            if (tiles.GetTileType(x, y, z) != 0)
                                continue;
                            int f = random.NextInt(0, total);
                            for (int i = 0; i < cumulative.Length; i++)
                                if (cumulative[i].probability > f)
                                {
                                    tiles.SetTileType(x, y, z, cumulative[i].tileType);
                                    break;
                                }
                        }
            }
            if (++bandsDone < Bands)
                return false;
            bandsDone = 0;
            random = null;
            return true;
        }
    }
}
