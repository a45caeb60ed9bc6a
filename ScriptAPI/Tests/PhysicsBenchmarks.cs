using System;
using System.Diagnostics;
using System.Reflection;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The physics queries from scripts beside their native references in the same run: Physics.Raycast
    // with an out hit against PhysicsManager::Raycast, and the all-hit cast through 100 boxes into a
    // managed array against the native query alone.
    public static class PhysicsBenchmarks
    {
        private delegate RaycastHit[] RaycastAllCall(ref Vector3 origin, ref Vector3 direction, float distance, int mask);

        // The runtime has the per-thread counter even where the compile-time profile does not list it.
        private static readonly Func<long> s_AllocatedBytes = MakeAllocatedBytes();

        private static Func<long> MakeAllocatedBytes()
        {
            MethodInfo counter = typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread", BindingFlags.Public | BindingFlags.Static);
            if (counter != null)
                return (Func<long>)Delegate.CreateDelegate(typeof(Func<long>), counter);
            return () => GC.GetTotalMemory(false);
        }

        public static void Run()
        {
            GameObject[] boxes = new GameObject[100];
            for (int i = 0; i < boxes.Length; i++)
            {
                boxes[i] = new GameObject("BenchBox");
                boxes[i].transform.position = new Vector3(1000, 0, 2 + 2 * i);
                boxes[i].AddComponent<BoxCollider>();
            }
            Vector3 origin = new Vector3(1000, 0, 0), direction = new Vector3(0, 0, 1);
            // Across the row, so that one box is hit: the binding's cost beside one kit cast.
            Vector3 side = new Vector3(995, 0, 2), across = new Vector3(1, 0, 0);
            Ray ray = new Ray(side, across);

            const int calls = 10000;
            RaycastHit hit;
            for (int i = 0; i < 1000; i++)
                Physics.Raycast(ray, out hit, Mathf.Infinity, -1);
            Stopwatch watch = new Stopwatch();
            int hits = 0;
            long allocated = s_AllocatedBytes();
            watch.Start();
            for (int i = 0; i < calls; i++)
                hits += Physics.Raycast(ray, out hit, Mathf.Infinity, -1) ? 1 : 0;
            watch.Stop();
            allocated = s_AllocatedBytes() - allocated;
            double script = watch.Elapsed.TotalMilliseconds * 1e6 / calls;
            double native = PhysicsCalls.NativeRaycastNanoseconds(side, across, calls);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "Physics.Raycast (out hit, one box)", script);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "PhysicsManager::Raycast (native)", native);
            Console.WriteLine("script / native: {0:F2} (target <= 2), managed bytes allocated: {1}, hits {2}", script / native, allocated, hits);

            RaycastAllCall raycastAll = (RaycastAllCall)Delegate.CreateDelegate(typeof(RaycastAllCall),
                typeof(Physics).GetMethod("INTERNAL_CALL_RaycastAll", BindingFlags.NonPublic | BindingFlags.Static));
            const int allCalls = 1000;
            for (int i = 0; i < 50; i++)
                raycastAll(ref origin, ref direction, Mathf.Infinity, -1);
            watch = Stopwatch.StartNew();
            int elements = 0;
            for (int i = 0; i < allCalls; i++)
                elements += raycastAll(ref origin, ref direction, Mathf.Infinity, -1).Length;
            double scriptAll = watch.Elapsed.TotalMilliseconds * 1e6 / allCalls;
            double nativeAll = PhysicsCalls.NativeRaycastAllNanoseconds(origin, direction, allCalls);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "RaycastAll into an array (100 hits)", scriptAll);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "PhysicsManager::RaycastAll (native)", nativeAll);
            Console.WriteLine("array / native: {0:F2} (target <= 1.5), elements {1}", scriptAll / nativeAll, elements / allCalls);

            foreach (GameObject box in boxes)
                Object.DestroyImmediate(box);
        }
    }
}
