using System;
using System.Globalization;
using System.IO;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The script math against independent references: the improved-noise port, and the engine's
    // native math library over the same records.
    [TestFixture]
    public class MathReferenceTests
    {
        private static float FromBits(string word)
        {
            return BitConverter.ToSingle(BitConverter.GetBytes(uint.Parse(word, NumberStyles.HexNumber)), 0);
        }

        [Test]
        public void PerlinNoiseMatchesTheImprovedNoiseReference()
        {
            string folder = Path.GetDirectoryName(typeof(MathReferenceTests).Assembly.Location);
            string[] lines = File.ReadAllLines(Path.Combine(Path.Combine(folder, ".."), "improved_noise.txt"));
            Assert.AreEqual(10000, lines.Length);
            double largest = 0.0;
            foreach (string line in lines)
            {
                string[] words = line.Split(' ');
                float x = FromBits(words[0]), y = FromBits(words[1]);
                double expected = double.Parse(words[2], CultureInfo.InvariantCulture);
                double difference = Math.Abs(Mathf.PerlinNoise(x, y) - expected);
                largest = Math.Max(largest, difference);
                Assert.LessOrEqual(difference, 1e-6, "PerlinNoise(" + x.ToString("R") + ", " + y.ToString("R") + ")");
                Assert.AreEqual(Mathf.PerlinNoise(x, y), Mathf.PerlinNoise(-x, y));
                Assert.AreEqual(Mathf.PerlinNoise(x, y), Mathf.PerlinNoise(x, -y));
            }
            Console.WriteLine("PerlinNoise: largest difference from the reference {0:E3}", largest);
            float lattice = (float)(0.69 / 1.483);
            foreach (float[] point in new[] {new[] {0f, 0f}, new[] {3f, 7f}, new[] {-12f, 255f}, new[] {256f, 1000f}})
                Assert.AreEqual(lattice, Mathf.PerlinNoise(point[0], point[1]), 1e-7f);
        }

        // Distance in units of the last place of the given scale (the ULP of a float of that size).
        private static double Ulps(double difference, double scale)
        {
            float s = (float)Math.Max(Math.Abs(scale), float.Epsilon);
            int b = BitConverter.ToInt32(BitConverter.GetBytes(s), 0);
            double ulp = BitConverter.ToSingle(BitConverter.GetBytes(b + 1), 0) - s;
            return Math.Abs(difference) / ulp;
        }

        private sealed class Worst
        {
            public string Name;
            public double Ulps;
            public Worst(string name) { Name = name; }
            public void Note(double difference, double scale)
            {
                double ulps = Ulps(difference, scale);
                if (ulps > Ulps || double.IsNaN(ulps))
                    Ulps = ulps;
            }
        }

        [Test]
        public void ManagedAgreesWithTheNativeLibraryWithinTwoUlps()
        {
            System.Random random = new System.Random(121);
            Func<float> r = () => (float)(random.NextDouble() * 20.0 - 10.0);
            Func<Quaternion> unit = () =>
            {
                Quaternion q = new Quaternion(r(), r(), r(), r());
                float length = (float)Math.Sqrt(Quaternion.Dot(q, q));
                return new Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
            };
            Worst normalize = new Worst("Normalize"), dot = new Worst("Dot"), cross = new Worst("Cross"), magnitude = new Worst("magnitude"),
                  lerp = new Worst("Lerp"), product = new Worst("Quaternion * Quaternion"), rotate = new Worst("Quaternion * Vector3");
            for (int i = 0; i < 100000; i++)
            {
                Vector3 a = new Vector3(r(), r(), r()), b = new Vector3(r(), r(), r());
                float t = (float)random.NextDouble();
                Vector3 n = Vector3.Normalize(a), nn = MathCalls.Normalize(ref a);
                for (int k = 0; k < 3; k++)
                    normalize.Note(n[k] - nn[k], 1.0);
                // A sum of products: the native side rounds every product, so the scale is the sum
                // of the products' magnitudes.
                dot.Note(Vector3.Dot(a, b) - MathCalls.Dot(ref a, ref b), Math.Abs(a.x * b.x) + Math.Abs(a.y * b.y) + Math.Abs(a.z * b.z));
                Vector3 c = Vector3.Cross(a, b), cc = MathCalls.Cross(ref a, ref b);
                cross.Note(c.x - cc.x, Math.Abs(a.y * b.z) + Math.Abs(a.z * b.y));
                cross.Note(c.y - cc.y, Math.Abs(a.z * b.x) + Math.Abs(a.x * b.z));
                cross.Note(c.z - cc.z, Math.Abs(a.x * b.y) + Math.Abs(a.y * b.x));
                magnitude.Note(a.magnitude - MathCalls.Magnitude(ref a), a.magnitude);
                Vector3 l = Vector3.Lerp(a, b, t), ll = MathCalls.Lerp(ref a, ref b, t);
                for (int k = 0; k < 3; k++)
                    lerp.Note(l[k] - ll[k], Math.Abs(a[k]) + Math.Abs(b[k] - a[k]));
                Quaternion p = unit(), q = unit();
                Quaternion pq = p * q, native = MathCalls.Multiply(ref p, ref q);
                for (int k = 0; k < 4; k++)
                    product.Note(pq[k] - native[k], 1.0);
                // The native rotation is v + w·t + u × t with t = 2·(u × v), u the vector part: its
                // scale per component is the sum of the magnitudes of those terms, with |t| bounded
                // by the magnitudes of its own products.
                Vector3 pr = p * a, nativeRotated = MathCalls.Rotate(ref p, ref a);
                double[] u = {p.x, p.y, p.z}, v = {a.x, a.y, a.z}, bound = new double[3];
                for (int k = 0; k < 3; k++)
                    bound[k] = 2.0 * (Math.Abs(u[(k + 1) % 3] * v[(k + 2) % 3]) + Math.Abs(u[(k + 2) % 3] * v[(k + 1) % 3]));
                for (int k = 0; k < 3; k++)
                {
                    double scale = Math.Abs(v[k]) + Math.Abs(p.w) * bound[k] + Math.Abs(u[(k + 1) % 3]) * bound[(k + 2) % 3] +
                                   Math.Abs(u[(k + 2) % 3]) * bound[(k + 1) % 3];
                    rotate.Note(pr[k] - nativeRotated[k], scale);
                }
            }
            foreach (Worst worst in new[] {normalize, dot, cross, magnitude, lerp, product, rotate})
            {
                Console.WriteLine("managed against native, {0}: largest difference {1:F3} ULPs", worst.Name, worst.Ulps);
                Assert.LessOrEqual(worst.Ulps, 2.0, worst.Name);
            }
        }
    }
}
