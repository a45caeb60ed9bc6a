using System;
using System.Diagnostics;

namespace VorelTests
{
    using VorelEngine;

    // The curve figures of the test host's --bench mode, each beside its reference in the same run:
    // Evaluate of a two-key curve against the same Hermite segment evaluated in script, and a
    // 1,000-key curve's keys read and written against two block copies of their 16,000 bytes.
    public static class AnimationCurveBenchmarks
    {
        private static double Measure(string name, int count, Func<int, float> loop)
        {
            loop(1000);
            Stopwatch watch = Stopwatch.StartNew();
            loop(count);
            double ns = watch.Elapsed.TotalMilliseconds * 1e6 / count;
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", name, ns);
            return ns;
        }

        // The Hermite segment between two keys, as the curve evaluates it.
        private static float Hermite(Keyframe a, Keyframe b, float t)
        {
            float dx = b.time - a.time;
            float u = (t - a.time) / dx;
            float u2 = u * u, u3 = u2 * u;
            return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * a.outTangent * dx + (-2 * u3 + 3 * u2) * b.value +
                   (u3 - u2) * b.inTangent * dx;
        }

        public static void Run()
        {
            Keyframe first = new Keyframe(0, 0, 0, 1.5f), second = new Keyframe(1, 1, 0.5f, 0);
            var curve = new AnimationCurve(first, second);
            const int count = 1000000;
            const float step = 1.0f / count;
            double evaluate = Measure("AnimationCurve.Evaluate (2 keys)", count, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                    s += curve.Evaluate(i * step);
                return s;
            });
            double script = Measure("the same segment in script (reference)", count, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                    s += Hermite(first, second, i * step);
                return s;
            });
            Console.WriteLine("{0,-40} {1,8:F2} x", "Evaluate / script Hermite", evaluate / script);

            var keys = new Keyframe[1000];
            for (int i = 0; i < keys.Length; i++)
                keys[i] = new Keyframe(i, i % 7, 0.25f, -0.25f);
            var large = new AnimationCurve(keys);
            const int rounds = 20000;
            double roundTrip = Measure("keys read and written (1,000 keys)", rounds, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                {
                    Keyframe[] read = large.keys;
                    large.keys = read;
                    s += read.Length;
                }
                return s;
            });
            var source = new byte[16000];
            var target = new byte[16000];
            double copies = Measure("two 16,000-byte BlockCopy (reference)", rounds, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                {
                    var fresh = new byte[16000];
                    Buffer.BlockCopy(source, 0, fresh, 0, fresh.Length);
                    Buffer.BlockCopy(fresh, 0, target, 0, target.Length);
                    s += target[i % 16000];
                }
                return s;
            });
            Console.WriteLine("{0,-40} {1,8:F2} x", "keys round trip / block copies", roundTrip / copies);
        }
    }
}
