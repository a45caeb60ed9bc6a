using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.CompilerServices;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The runtime's float rule: single-precision operands evaluated in double precision, rounded
    // at every store. Also run by a host with single-precision evaluation forced
    // (ScriptingManagedSinglePrecision), where the same checks must see the other mode.
    [TestFixture]
    public class FloatRuleTests
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static float Opaque(float value) { return value; }

        [Test]
        public void ASumKeepsItsLowBitUntilItIsStored()
        {
            float a = Opaque(16777216f), b = Opaque(1f);
            float inOneExpression = (a + b) - a;
            float sum = a + b;
            float afterStore = sum - a;
            Assert.AreEqual(0f, afterStore);
            Assert.AreEqual(MathCalls.SinglePrecisionForced() ? 0f : 1f, inOneExpression);
        }

        private static float[] Floats(string[] words, int first, int count)
        {
            float[] values = new float[count];
            for (int i = 0; i < count; i++)
                values[i] = BitConverter.ToSingle(BitConverter.GetBytes(uint.Parse(words[first + i], NumberStyles.HexNumber)), 0);
            return values;
        }

        private static Vector3 V(float[] a, int i) { return new Vector3(a[i], a[i + 1], a[i + 2]); }
        private static Quaternion Q(float[] a, int i) { return new Quaternion(a[i], a[i + 1], a[i + 2], a[i + 3]); }
        private static float[] Of(Vector3 v) { return new[] {v.x, v.y, v.z}; }
        private static float[] Of(Quaternion q) { return new[] {q.x, q.y, q.z, q.w}; }

        private static float[] Concat(float[] a, float[] b)
        {
            float[] all = new float[a.Length + b.Length];
            a.CopyTo(all, 0);
            b.CopyTo(all, a.Length);
            return all;
        }

        // The managed result of one table row.
        private static float[] Evaluate(string operation, float[] i)
        {
            switch (operation)
            {
                case "Dot": return new[] {Vector3.Dot(V(i, 0), V(i, 3))};
                case "Cross": return Of(Vector3.Cross(V(i, 0), V(i, 3)));
                case "Distance": return new[] {Vector3.Distance(V(i, 0), V(i, 3))};
                case "Lerp": return Of(Vector3.Lerp(V(i, 0), V(i, 3), i[6]));
                case "ClampMagnitude": return Of(Vector3.ClampMagnitude(V(i, 0), i[3]));
                case "MoveTowards": return Of(Vector3.MoveTowards(V(i, 0), V(i, 3), i[6]));
                case "Angle": return new[] {Vector3.Angle(V(i, 0), V(i, 3))};
                case "Vector3.SmoothDamp":
                {
                    Vector3 velocity = V(i, 6);
                    Vector3 output = Vector3.SmoothDamp(V(i, 0), V(i, 3), ref velocity, i[9], i[10], i[11]);
                    return Concat(Of(output), Of(velocity));
                }
                case "Mathf.SmoothDamp":
                {
                    float velocity = i[2];
                    float output = Mathf.SmoothDamp(i[0], i[1], ref velocity, i[3], i[4], i[5]);
                    return new[] {output, velocity};
                }
                case "QuaternionProduct": return Of(Q(i, 0) * Q(i, 4));
                case "QuaternionRotate": return Of(Q(i, 0) * V(i, 4));
                case "QuaternionAngle": return new[] {Quaternion.Angle(Q(i, 0), Q(i, 4))};
                default: throw new ArgumentException("unknown operation " + operation);
            }
        }

        private static string[] TableLines()
        {
            string folder = Path.GetDirectoryName(typeof(FloatRuleTests).Assembly.Location);
            return File.ReadAllLines(Path.Combine(Path.Combine(folder, ".."), "value_rounding_table.txt"));
        }

        [Test]
        public void TheRoundingTableHoldsBitForBitAndTellsTheModesApart()
        {
            int rows = 0, differing = 0;
            HashSet<string> operations = new HashSet<string>();
            string firstDifference = null;
            foreach (string line in TableLines())
            {
                if (line.StartsWith("#"))
                    continue;
                string[] words = line.Split(' ');
                int colon = Array.IndexOf(words, ":");
                float[] inputs = Floats(words, 1, colon - 1);
                float[] expected = Floats(words, colon + 1, words.Length - colon - 1);
                float[] actual = Evaluate(words[0], inputs);
                rows++;
                operations.Add(words[0]);
                bool same = actual.Length == expected.Length;
                for (int k = 0; same && k < actual.Length; k++)
                    same = BitConverter.ToInt32(BitConverter.GetBytes(actual[k]), 0) == BitConverter.ToInt32(BitConverter.GetBytes(expected[k]), 0);
                if (!same)
                {
                    differing++;
                    if (firstDifference == null)
                        firstDifference = line + " -> managed " + string.Join(" ", Array.ConvertAll(actual, v => v.ToString("R")));
                }
            }
            Console.WriteLine("rounding table: {0} of {1} rows differ from the model ({2} evaluation)", differing, rows,
                              MathCalls.SinglePrecisionForced() ? "single-precision" : "double-precision");
            Assert.GreaterOrEqual(rows, 2000);
            Assert.AreEqual(12, operations.Count);
            if (MathCalls.SinglePrecisionForced())
                Assert.GreaterOrEqual(differing * 4, rows, "single-precision evaluation differs in only " + differing + " rows");
            else
                Assert.AreEqual(0, differing, firstDifference);
        }
    }
}
