using System;
using System.Diagnostics;
using VorelEngine;
using VorelTests.Bench;
using Object = VorelEngine.Object;

namespace VorelTests
{
    public class RestingCollisionReceiver : MonoBehaviour
    {
        public int received;
        private void OnCollisionStay(Collision collision) { ++received; }
    }

    public class RestingPlainReceiver : MonoBehaviour
    {
        public int received;
        private void OnCollisionStay() { ++received; }
    }

    // The force overloads' own cost (the three-float form against the vector form, the vector form
    // against the one with the mode given), best of 41 interleaved rounds; and the delivery of the
    // stay records of 100 boxes resting on a floor, replayed from one simulated step, with script
    // receivers that take the collision, with receivers that take nothing and with no script.
    public static class RigidbodyBenchmarks
    {
        private const int kRounds = 41;
        private const int kCalls = 20000;
        private static readonly Stopwatch s_Watch = new Stopwatch();

        public static void Run()
        {
            RunForceOverloads();
            RunRestingDelivery();
        }

        private static void RunForceOverloads()
        {
            GameObject go = new GameObject("ForceBench");
            go.transform.position = new Vector3(7000, 0, 0);
            go.AddComponent<SphereCollider>();
            Rigidbody body = go.AddComponent<Rigidbody>();
            body.useGravity = false;

            ThreeFloats(body);
            WithVector(body);
            WithMode(body);
            long allocated = BenchmarkTiming.AllocatedBytes();
            ThreeFloats(body);
            WithVector(body);
            WithMode(body);
            allocated = BenchmarkTiming.AllocatedBytes() - allocated;
            double floats = double.MaxValue, vector = double.MaxValue, mode = double.MaxValue;
            for (int round = 0; round < kRounds; round++)
            {
                floats = Math.Min(floats, ThreeFloats(body));
                vector = Math.Min(vector, WithVector(body));
                mode = Math.Min(mode, WithMode(body));
            }
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "AddForce(float, float, float)", floats);
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "AddForce(Vector3)", vector);
            Console.WriteLine("{0,-48} {1,8:F2} ns/call", "AddForce(Vector3, ForceMode.Force)", mode);
            Console.WriteLine("floats / vector: {0:F3} (target <= 1.1), vector / with mode: {1:F3} (target <= 1.05), " +
                              "managed bytes allocated by all three: {2}", floats / vector, vector / mode, allocated);
            Object.DestroyImmediate(go);
        }

        private static double ThreeFloats(Rigidbody body)
        {
            s_Watch.Restart();
            for (int i = 0; i < kCalls; i++)
                body.AddForce(1e-6f, 2e-6f, 3e-6f);
            return s_Watch.Elapsed.TotalMilliseconds * 1e6 / kCalls;
        }

        private static double WithVector(Rigidbody body)
        {
            s_Watch.Restart();
            for (int i = 0; i < kCalls; i++)
                body.AddForce(new Vector3(1e-6f, 2e-6f, 3e-6f));
            return s_Watch.Elapsed.TotalMilliseconds * 1e6 / kCalls;
        }

        private static double WithMode(Rigidbody body)
        {
            s_Watch.Restart();
            for (int i = 0; i < kCalls; i++)
                body.AddForce(new Vector3(1e-6f, 2e-6f, 3e-6f), ForceMode.Force);
            return s_Watch.Elapsed.TotalMilliseconds * 1e6 / kCalls;
        }

        private static void RunRestingDelivery()
        {
            GameObject floor = new GameObject("RestFloor");
            floor.transform.position = new Vector3(8000, -0.5f, 0);
            floor.AddComponent<BoxCollider>().size = new Vector3(30, 1, 30);
            GameObject[] boxes = new GameObject[100];
            Rigidbody[] bodies = new Rigidbody[boxes.Length];
            for (int i = 0; i < boxes.Length; i++)
            {
                boxes[i] = new GameObject("RestBox");
                boxes[i].transform.position = new Vector3(7990 + (i % 10) * 2, 0.5f, -10 + (i / 10) * 2);
                boxes[i].AddComponent<BoxCollider>();
                bodies[i] = boxes[i].AddComponent<Rigidbody>();
                boxes[i].AddComponent<RestingCollisionReceiver>();
            }
            RigidbodyCalls.FixedSteps(10);
            foreach (Rigidbody body in bodies)
                body.WakeUp();
            int records = RigidbodyCalls.SnapshotContacts();
            if (records <= 0)
            {
                Console.WriteLine("resting delivery: no contact records ({0})", records);
                Cleanup(floor, boxes);
                return;
            }
            const int rounds = 200;
            RigidbodyCalls.DeliverSnapshotNanoseconds(10);
            double withCollision = RigidbodyCalls.DeliverSnapshotNanoseconds(rounds);
            int received = boxes[0].GetComponent<RestingCollisionReceiver>().received;
            foreach (GameObject box in boxes)
            {
                Object.DestroyImmediate(box.GetComponent<RestingCollisionReceiver>());
                box.AddComponent<RestingPlainReceiver>();
            }
            RigidbodyCalls.DeliverSnapshotNanoseconds(10);
            double plain = RigidbodyCalls.DeliverSnapshotNanoseconds(rounds);
            foreach (GameObject box in boxes)
                Object.DestroyImmediate(box.GetComponent<RestingPlainReceiver>());
            RigidbodyCalls.DeliverSnapshotNanoseconds(10);
            double native = RigidbodyCalls.DeliverSnapshotNanoseconds(rounds);
            RigidbodyCalls.ClearContactSnapshot();

            Console.WriteLine("{0,-48} {1,8:F2} ns/message", "stay records, receivers take the collision", withCollision / records);
            Console.WriteLine("{0,-48} {1,8:F2} ns/message", "stay records, receivers take nothing", plain / records);
            Console.WriteLine("{0,-48} {1,8:F2} ns/message", "stay records, no script", native / records);
            Console.WriteLine("managed share per message: {0:F0} ns, of it the collision record: {1:F0} ns ({2} records, {3} received by one box)",
                              (withCollision - native) / records, (withCollision - plain) / records, records, received);
            Cleanup(floor, boxes);
        }

        private static void Cleanup(GameObject floor, GameObject[] boxes)
        {
            foreach (GameObject box in boxes)
                Object.DestroyImmediate(box);
            Object.DestroyImmediate(floor);
        }
    }
}
