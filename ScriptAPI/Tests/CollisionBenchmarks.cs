using System;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    public class CollisionBenchReceiver : MonoBehaviour
    {
        public int received;
        private void OnCollisionEnter(Collision collision) { ++received; }
    }

    // The delivery of 1,000 contact records to game objects with one script receiver each, beside
    // 1,000 sends of the same message with a null collision to the same objects (the difference is
    // building the Collision objects). Both timed natively.
    public static class CollisionBenchmarks
    {
        public static void Run()
        {
            GameObject[] objects = new GameObject[1000];
            for (int i = 0; i < objects.Length; i++)
            {
                objects[i] = new GameObject("BenchBody");
                objects[i].transform.position = new Vector3(3000 + 3 * i, 0, 0);
                objects[i].AddComponent<SphereCollider>();
                Rigidbody body = objects[i].AddComponent<Rigidbody>();
                body.useGravity = false;
                objects[i].AddComponent<CollisionBenchReceiver>();
            }
            const int rounds = 50;
            RigidbodyCalls.DeliverContactRecordsNanoseconds(objects, 5);
            RigidbodyCalls.SendNullCollisionsNanoseconds(objects, 5);
            double delivery = RigidbodyCalls.DeliverContactRecordsNanoseconds(objects, rounds);
            double sends = RigidbodyCalls.SendNullCollisionsNanoseconds(objects, rounds);
            Console.WriteLine("{0,-44} {1,10:F0} ns/round", "SendQueuedMessages, 1,000 records", delivery);
            Console.WriteLine("{0,-44} {1,10:F0} ns/round", "1,000 sends with a null collision", sends);
            Console.WriteLine("delivery / sends: {0:F2} (target <= 2), received {1}", delivery / sends,
                              objects[0].GetComponent<CollisionBenchReceiver>().received);
            foreach (GameObject go in objects)
                Object.DestroyImmediate(go);
        }
    }
}
