using System;
using System.Diagnostics;
using System.Reflection;
using VorelEngine;
using VorelTests.Bench;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The physics queries from scripts beside their native references in the same run: Physics.Raycast
    // with an out hit against PhysicsManager::Raycast, and the all-hit cast through 100 boxes into a
    // managed array against the native query alone.
    public static class PhysicsBenchmarks
    {
        private delegate RaycastHit[] RaycastAllCall(ref Vector3 origin, ref Vector3 direction, float distance, int mask);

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
            long allocated = BenchmarkTiming.AllocatedBytes();
            watch.Start();
            for (int i = 0; i < calls; i++)
                hits += Physics.Raycast(ray, out hit, Mathf.Infinity, -1) ? 1 : 0;
            watch.Stop();
            allocated = BenchmarkTiming.AllocatedBytes() - allocated;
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

            RunOverloads();
        }

        // The overloads' own cost: the ray form against the vector form, the default-filling form
        // against the full one, and the hit record's transform against the collider's, each pair
        // over the same rays through a grid of 1,000 boxes, the best of 41 short rounds (the one
        // least disturbed by other work on the machine).
        private const int kRounds = 41;
        private const int kOverloadCalls = 2000;
        // One watch for every round, so that the allocation count sees only the casts.
        private static readonly Stopwatch s_Watch = new Stopwatch();

        private static void RunOverloads()
        {
            GameObject[] boxes = new GameObject[1000];
            for (int i = 0; i < boxes.Length; i++)
            {
                boxes[i] = new GameObject("GridBox");
                boxes[i].transform.position = new Vector3(2000 + (i % 10) * 3, (i / 10 % 10) * 3, (i / 100) * 3);
                boxes[i].AddComponent<BoxCollider>();
            }
            System.Random random = new System.Random(1000);
            Ray[] rays = new Ray[64];
            for (int i = 0; i < rays.Length; i++)
            {
                Vector3 origin = new Vector3(1990, (float)random.NextDouble() * 27, (float)random.NextDouble() * 27);
                Vector3 target = new Vector3(2000 + random.Next(10) * 3, random.Next(10) * 3, random.Next(10) * 3);
                rays[i] = new Ray(origin, target - origin);
            }
            const int mask = 1;

            double byRay = double.MaxValue, byVectors = double.MaxValue, shortForm = double.MaxValue, fullForm = double.MaxValue;
            for (int round = 0; round < kRounds; round++)
            {
                byVectors = Math.Min(byVectors, RaycastByVectors(rays, mask));
                byRay = Math.Min(byRay, RaycastByRay(rays, mask));
            }
            // Counted over warm calls: the first ones compile and make their wrappers.
            long allocated = BenchmarkTiming.AllocatedBytes();
            RaycastByVectors(rays, mask);
            RaycastByRay(rays, mask);
            allocated = BenchmarkTiming.AllocatedBytes() - allocated;
            for (int round = 0; round < kRounds; round++)
            {
                fullForm = Math.Min(fullForm, RaycastTestFull(rays));
                shortForm = Math.Min(shortForm, RaycastTestDefaults(rays));
            }
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "Raycast(Ray, out hit, 100, mask), 1,000 boxes", byRay);
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "Raycast(Vector3, Vector3, out hit, 100, mask)", byVectors);
            Console.WriteLine("ray / vectors: {0:F3} (target <= 1.1), managed bytes allocated by both: {1}", byRay / byVectors, allocated);
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "Raycast(Vector3, Vector3)", shortForm);
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "Raycast(Vector3, Vector3, Infinity, -5)", fullForm);
            Console.WriteLine("defaults / full: {0:F3} (target <= 1.05)", shortForm / fullForm);

            RaycastHit hit;
            Physics.Raycast(rays[0], out hit, 100, mask);
            double hitTransform = double.MaxValue, colliderTransform = double.MaxValue;
            for (int round = 0; round < kRounds; round++)
            {
                colliderTransform = Math.Min(colliderTransform, ColliderTransform(hit));
                hitTransform = Math.Min(hitTransform, HitTransform(hit));
            }
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "RaycastHit.transform (no rigidbody)", hitTransform);
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "hit.collider.transform", colliderTransform);
            Console.WriteLine("record / collider: {0:F3} (target <= 2), hit {1}", hitTransform / colliderTransform, hit.collider != null);

            foreach (GameObject box in boxes)
                Object.DestroyImmediate(box);
        }

        private static double RaycastByRay(Ray[] rays, int mask)
        {
            Stopwatch watch = s_Watch;
            watch.Restart();
            int hits = 0;
            RaycastHit hit;
            for (int i = 0; i < kOverloadCalls; i++)
                hits += Physics.Raycast(rays[i & 63], out hit, 100, mask) ? 1 : 0;
            return watch.Elapsed.TotalMilliseconds * 1e6 / kOverloadCalls;
        }

        private static double RaycastByVectors(Ray[] rays, int mask)
        {
            Stopwatch watch = s_Watch;
            watch.Restart();
            int hits = 0;
            RaycastHit hit;
            for (int i = 0; i < kOverloadCalls; i++)
            {
                Ray ray = rays[i & 63];
                hits += Physics.Raycast(ray.origin, ray.direction, out hit, 100, mask) ? 1 : 0;
            }
            return watch.Elapsed.TotalMilliseconds * 1e6 / kOverloadCalls;
        }

        private static double RaycastTestDefaults(Ray[] rays)
        {
            Stopwatch watch = s_Watch;
            watch.Restart();
            int hits = 0;
            for (int i = 0; i < kOverloadCalls; i++)
            {
                Ray ray = rays[i & 63];
                hits += Physics.Raycast(ray.origin, ray.direction) ? 1 : 0;
            }
            return watch.Elapsed.TotalMilliseconds * 1e6 / kOverloadCalls;
        }

        private static double RaycastTestFull(Ray[] rays)
        {
            Stopwatch watch = s_Watch;
            watch.Restart();
            int hits = 0;
            for (int i = 0; i < kOverloadCalls; i++)
            {
                Ray ray = rays[i & 63];
                hits += Physics.Raycast(ray.origin, ray.direction, Mathf.Infinity, -5) ? 1 : 0;
            }
            return watch.Elapsed.TotalMilliseconds * 1e6 / kOverloadCalls;
        }

        private static double HitTransform(RaycastHit hit)
        {
            Stopwatch watch = s_Watch;
            watch.Restart();
            Transform last = null;
            for (int i = 0; i < kOverloadCalls * 10; i++)
                last = hit.transform;
            return watch.Elapsed.TotalMilliseconds * 1e6 / (kOverloadCalls * 10);
        }

        private static double ColliderTransform(RaycastHit hit)
        {
            Stopwatch watch = s_Watch;
            watch.Restart();
            Transform last = null;
            for (int i = 0; i < kOverloadCalls * 10; i++)
                last = hit.collider.transform;
            return watch.Elapsed.TotalMilliseconds * 1e6 / (kOverloadCalls * 10);
        }
    }
}
