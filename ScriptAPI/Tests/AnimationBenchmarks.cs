using System;
using System.Collections;
using System.Diagnostics;

namespace VorelTests
{
    using VorelEngine;

    // The animation figures of the test host's --bench mode, each beside its reference in the same
    // run: a state's normalized time read and written against a plain script property doing the
    // same arithmetic, a foreach over a component's 100 states against 100 direct GetStateAtIndex
    // calls; an animator's SetFloat by hash against a script linear search over the same hashes
    // with a store, and the name hash against a table-driven script CRC-32 of the same bytes. Each
    // figure checks its loop's answer (the sum, the count, the hash or the value left) against what
    // the work must give, and the reference's against the same: a loop that did not do its work
    // fails the run.
    public static class AnimationBenchmarks
    {
        // A managed stand-in for a state: the same time-over-length arithmetic in plain properties.
        private sealed class PlainState
        {
            private double m_Time;
            private readonly float m_Length = 2;

            public float normalizedTime
            {
                get { return (float)(m_Time / m_Length); }
                set { m_Time = value * (double)m_Length; }
            }
        }

        // The loop's best time per call over three runs of count calls; each run's answer must be
        // expected(count) (within a relative 1e-4 for sums of floats), or the run fails.
        private static double Measure(string name, int count, Func<int, float> loop, Func<int, float> expected)
        {
            loop(1000);
            double best = double.MaxValue;
            for (int run = 0; run < 3; run++)
            {
                Stopwatch watch = Stopwatch.StartNew();
                float answer = loop(count);
                best = Math.Min(best, watch.Elapsed.TotalMilliseconds * 1e6 / count);
                float wanted = expected(count);
                if (!(Math.Abs(answer - wanted) <= 1e-4 * Math.Max(Math.Abs(answer), Math.Abs(wanted))))
                    throw new Exception(string.Format("{0}: answered {1}, the work gives {2}", name, answer, wanted));
            }
            Console.WriteLine("{0,-44} {1,8:F2} ns/op", name, best);
            return best;
        }

        // The sum the normalized-time loops give: each call reads back the time it wrote.
        private static float TimeSum(int n)
        {
            float s = 0;
            for (int i = 0; i < n; i++)
                s += (float)((i * 1e-6f) * (double)2 / 2);
            return s;
        }

        public static void Run()
        {
            var owner = new GameObject("Benchmarked");
            Animation animation = owner.AddComponent<Animation>();
            for (int i = 0; i < 100; i++)
            {
                var clip = new AnimationClip();
                clip.name = "S" + i.ToString("D3");
                clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 2, 1));
                animation.AddClip(clip, clip.name);
            }
            AnimationState state = animation["S000"];
            var plain = new PlainState();

            const int count = 1000000;
            double native = Measure("AnimationState.normalizedTime get+set", count, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                {
                    state.normalizedTime = i * 1e-6f;
                    s += state.normalizedTime;
                }
                return s;
            }, TimeSum);
            double script = Measure("plain script property get+set (reference)", count, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                {
                    plain.normalizedTime = i * 1e-6f;
                    s += plain.normalizedTime;
                }
                return s;
            }, TimeSum);
            Console.WriteLine("{0,-44} {1,8:F2} x (bound 3)", "normalizedTime / plain property", native / script);

            const int rounds = 20000;
            double enumerated = Measure("foreach over 100 states", rounds, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                    foreach (AnimationState each in animation)
                        s += each == null ? 0 : 1;
                return s;
            }, n => 100f * n);
            double direct = Measure("100 GetStateAtIndex calls (reference)", rounds, n =>
            {
                float s = 0;
                for (int i = 0; i < n; i++)
                {
                    int states = animation.GetStateCount();
                    for (int k = 0; k < states; k++)
                        s += animation.GetStateAtIndex(k) == null ? 0 : 1;
                }
                return s;
            }, n => 100f * n);
            Console.WriteLine("{0,-44} {1,8:F2} x (bound 1.5)", "foreach / direct", enumerated / direct);
            Object.DestroyImmediate(owner);
            RunAnimator();
        }

        private static readonly uint[] s_CrcTable = MakeCrcTable();

        private static uint[] MakeCrcTable()
        {
            uint[] table = new uint[256];
            for (uint n = 0; n < 256; n++)
            {
                uint c = n;
                for (int k = 0; k < 8; k++)
                    c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                table[n] = c;
            }
            return table;
        }

        // The reference hash: the CRC-32 of an ASCII name's bytes, by table.
        private static int ScriptCrc(string name)
        {
            uint crc = 0xFFFFFFFFu;
            for (int i = 0; i < name.Length; i++)
                crc = s_CrcTable[(crc ^ name[i]) & 0xFF] ^ (crc >> 8);
            return unchecked((int)~crc);
        }

        private static void RunAnimator()
        {
            string path = System.IO.Path.Combine(Environment.GetEnvironmentVariable("VOREL_SCRIPTING_TEST_DATA") ?? "",
                                                 "Animator/animator.assets");
            var rig = (GameObject)Object.Instantiate(AnimationCalls.LoadAnimatorAsset(path, 20));
            Animator animator = rig.GetComponent<Animator>();
            animator.Update(0.0f);
            // The controller's parameters in their order; the benchmark sets the last float.
            string[] names = { "Speed", "Jump", "Grounded", "Count", "Height" };
            int[] hashes = new int[names.Length];
            for (int i = 0; i < names.Length; i++)
                hashes[i] = Animator.StringToHash(names[i]);
            float[] values = new float[names.Length];
            int speed = hashes[0];

            const int count = 1000000;
            double native = Measure("Animator.SetFloat(int, float)", count, n =>
            {
                for (int i = 0; i < n; i++)
                    animator.SetFloat(speed, i * 1e-6f);
                return animator.GetFloat(speed);
            }, n => (n - 1) * 1e-6f);
            double search = Measure("script linear search and store (reference)", count, n =>
            {
                for (int i = 0; i < n; i++)
                {
                    int key = speed;
                    for (int k = 0; k < hashes.Length; k++)
                        if (hashes[k] == key)
                        {
                            values[k] = i * 1e-6f;
                            break;
                        }
                }
                return values[0];
            }, n => (n - 1) * 1e-6f);
            Console.WriteLine("{0,-44} {1,8:F2} x (bound 3)", "SetFloat / linear search", native / search);

            const string name = "Base.Walking";
            double hashed = Measure("Animator.StringToHash (12 ASCII chars)", count, n =>
            {
                int h = 0;
                for (int i = 0; i < n; i++)
                    h = unchecked(h + Animator.StringToHash(name));
                return h;
            }, n => unchecked(n * ScriptCrc(name)));
            double table = Measure("table CRC-32 of the same bytes (reference)", count, n =>
            {
                int h = 0;
                for (int i = 0; i < n; i++)
                    h = unchecked(h + ScriptCrc(name));
                return h;
            }, n => unchecked(n * ScriptCrc(name)));
            Console.WriteLine("{0,-44} {1,8:F2} x (bound 1.5)", "StringToHash / table CRC-32", hashed / table);
            Object.DestroyImmediate(rig);
        }
    }
}
