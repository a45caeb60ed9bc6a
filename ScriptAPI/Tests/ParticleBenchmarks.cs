using System;
using VorelEngine;
using VorelTests.Bench;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Play() over a root and its ten particle-system children beside eleven Play(false) calls on the
    // same systems: the difference is the child walk and its list and array.
    public static class ParticleBenchmarks
    {
        public static void Run()
        {
            const int calls = 20000;
            GameObject root = new GameObject("Bench root", typeof(ParticleSystem));
            ParticleSystem[] systems = new ParticleSystem[11];
            systems[0] = root.GetComponent<ParticleSystem>();
            for (int i = 1; i < systems.Length; ++i)
            {
                GameObject child = new GameObject("Bench child", typeof(ParticleSystem));
                child.transform.parent = root.transform;
                systems[i] = child.GetComponent<ParticleSystem>();
            }
            ParticleSystem r = systems[0];
            double each = BenchmarkTiming.BestNanoseconds(5, () =>
            {
                for (int n = 0; n < calls; ++n)
                    for (int i = 0; i < systems.Length; ++i)
                        systems[i].Play(false);
            }) / calls;
            double walk = BenchmarkTiming.BestNanoseconds(5, () =>
            {
                for (int n = 0; n < calls; ++n)
                    r.Play();
            }) / calls;
            long before = BenchmarkTiming.AllocatedBytes();
            for (int n = 0; n < calls; ++n)
                r.Play();
            double bytes = (BenchmarkTiming.AllocatedBytes() - before) / (double)calls;
            Console.WriteLine("{0,-52} {1,10:F1} ns  reference {2,10:F1} ns  ratio {3,5:F2} (limit 1.5), {4:F0} bytes/call",
                              "ParticleSystem.Play(), 1 + 10 systems", walk, each, walk / each, bytes);
            // The walk makes three regular calls per child (GetChild, particleSystem, childCount)
            // and two for the root (the liveness test, childCount): with the eleven plays, 43
            // calls against the reference's 11. Their wrapper cost alone is the floor of the row.
            double empty = BenchmarkTiming.BestNanoseconds(5, () =>
            {
                int s = 0;
                for (int n = 0; n < calls; ++n)
                    for (int i = 0; i < 43; ++i)
                        s += TestCalls.RegularEmpty(r);
            }) / calls;
            Console.WriteLine("{0,-52} {1,10:F1} ns  floor / reference {2:F2}", "43 empty regular calls", empty, empty / each);
            Object.DestroyImmediate(root);
        }
    }
}
