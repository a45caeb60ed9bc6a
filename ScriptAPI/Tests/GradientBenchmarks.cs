using System;
using System.Diagnostics;

namespace VorelTests
{
    using VorelEngine;

    // The gradient figures of the test host's --bench mode: Evaluate from script over a three-key
    // gradient, the script loop's own cost without the call, and the native evaluation of the same
    // record timed in the same run.
    public static class GradientBenchmarks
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

        public static void Run()
        {
            var gradient = new Gradient();
            gradient.SetKeys(new[] {new GradientColorKey(Color.red, 0), new GradientColorKey(Color.green, 0.4f), new GradientColorKey(Color.blue, 1)},
                             new[] {new GradientAlphaKey(1, 0), new GradientAlphaKey(0.25f, 0.7f), new GradientAlphaKey(1, 1)});
            const float step = 1.0f / 1023.0f;
            double script = Measure("Gradient.Evaluate (3 colour, 3 alpha keys)", 10000000, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                    s += gradient.Evaluate((i & 1023) * step).r;
                return s;
            });
            Color sample = Color.white;
            Measure("the same loop without the call (reference)", 10000000, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                {
                    sample.r = (i & 1023) * step;
                    s += sample.r;
                }
                return s;
            });
            double native = SceneSettingsCalls.NativeGradientEvaluateNanoseconds(gradient, 10000000);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native GradientNEW::Evaluate", native);
            Console.WriteLine("{0,-40} {1,8:F2} x", "Gradient.Evaluate script / native", script / native);
        }
    }
}
