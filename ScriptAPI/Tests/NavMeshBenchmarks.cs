using System;
using VorelEngine;
using VorelTests.Bench;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // A frame of 200 agents on the "open" floor, each given a destination and asked its remaining
    // distance, from a script beside the same two operations called natively on the same agents;
    // best of 41 interleaved rounds of 20 frames.
    public static class NavMeshBenchmarks
    {
        private const int kAgents = 200;
        private const int kFrames = 20;
        private const int kRounds = 41;

        public static void Run()
        {
            if (!NavMeshCalls.LoadScene("open"))
            {
                Console.WriteLine("navigation benchmarks: the scene did not load");
                return;
            }
            NavMeshAgent[] agents = new NavMeshAgent[kAgents];
            GameObject[] objects = new GameObject[kAgents];
            for (int i = 0; i < kAgents; ++i)
            {
                objects[i] = new GameObject("Bench agent");
                objects[i].transform.position = new Vector3(0.5f + (i % 20) * 0.75f, 0, 0.5f + (i / 20) * 1.5f);
                agents[i] = objects[i].AddComponent<NavMeshAgent>();
            }
            NavMeshCalls.Frames(1);
            if (!NavMeshCalls.SetBenchAgents(agents))
                Console.WriteLine("navigation benchmarks: not every agent got a crowd slot");
            Vector3 a = new Vector3(15, 0, 15), b = new Vector3(1, 0, 15);
            Action managed = () =>
            {
                float sum = 0f;
                for (int f = 0; f < kFrames; ++f)
                {
                    Vector3 target = (f & 1) == 0 ? a : b;
                    for (int i = 0; i < kAgents; ++i)
                    {
                        agents[i].SetDestination(target);
                        sum += agents[i].remainingDistance;
                    }
                }
                GC.KeepAlive(sum);
            };
            Action native = () => NavMeshCalls.BenchAgentFrames(kFrames, ref a, ref b);
            double script = double.MaxValue, reference = double.MaxValue;
            for (int round = 0; round < kRounds; ++round)
            {
                script = Math.Min(script, BenchmarkTiming.BestNanoseconds(1, managed) / kFrames);
                reference = Math.Min(reference, BenchmarkTiming.BestNanoseconds(1, native) / kFrames);
            }
            Console.WriteLine("{0,-48} {1,10:F0} ns/frame", "200 agents SetDestination + remainingDistance (C#)", script);
            Console.WriteLine("{0,-48} {1,10:F0} ns/frame", "200 agents SetDestination + remainingDistance (C++)", reference);
            Console.WriteLine("agent frame C# / C++: {0:F3} (target <= 1.3)", script / reference);
            NavMeshCalls.SetBenchAgents(null);
            foreach (GameObject go in objects)
                Object.DestroyImmediate(go);
            NavMeshCalls.UnloadScene();
        }
    }
}
