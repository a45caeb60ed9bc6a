using System;
using VorelEngine;
using VorelTests.Bench;
using Object = VorelEngine.Object;

namespace VorelTests
{
    public class StayRecordReceiver2D : MonoBehaviour
    {
        public int received;
        private void OnCollisionStay2D(Collision2D collision) { received += collision.contacts.Length > 0 ? 1 : 0; }
    }

    public class StayPlainReceiver2D : MonoBehaviour
    {
        public int received;
        private void OnCollisionStay2D() { ++received; }
    }

    // The 2D script API beside its references in the same run: Physics2D.RaycastNonAlloc over 1,000
    // box colliders (10 on the ray) against the 2D manager's count form called natively on the same
    // world; Rigidbody2D.velocity get and set against Transform.position get and set; OnCollisionStay2D with
    // the Collision2D record against the same deliveries to handlers without a parameter.
    public static class Physics2DBenchmarks
    {
        private const int kCalls = 20000;
        private const int kRounds = 15;

        public static void Run()
        {
            RunRaycast();
            RunVelocity();
            RunCollisionStay();
        }

        // OnCollisionStay2D on each of 200 resting pairs, to handlers taking the Collision2D record
        // and then, on the same pairs, to handlers without a parameter (the same delivery without
        // building the record).
        private static void RunCollisionStay()
        {
            const int pairs = 200;
            GameObject[] made = new GameObject[2 * pairs];
            for (int i = 0; i < pairs; i++)
            {
                GameObject floor = made[2 * i] = new GameObject("StayFloor2D");
                floor.transform.position = new Vector3(12000 + 3 * i, -1, 0);
                floor.AddComponent<BoxCollider2D>();
                GameObject box = made[2 * i + 1] = new GameObject("StayBox2D");
                box.transform.position = new Vector3(12000 + 3 * i, 0, 0);
                box.AddComponent<Rigidbody2D>();
                box.AddComponent<BoxCollider2D>();
                box.AddComponent<StayRecordReceiver2D>();
            }
            Physics2DCalls.FixedSteps(10);
            const int rounds = 200;
            double records = Physics2DCalls.ReportContactsNanoseconds(rounds);
            int received = made[1].GetComponent<StayRecordReceiver2D>().received;
            for (int i = 0; i < pairs; i++)
            {
                Object.DestroyImmediate(made[2 * i + 1].GetComponent<StayRecordReceiver2D>());
                made[2 * i + 1].AddComponent<StayPlainReceiver2D>();
            }
            double plain = Physics2DCalls.ReportContactsNanoseconds(rounds);
            int plainReceived = made[1].GetComponent<StayPlainReceiver2D>().received;
            Console.WriteLine("{0,-40} {1,8:F0} ns/report", "OnCollisionStay2D(Collision2D), 200", records);
            Console.WriteLine("{0,-40} {1,8:F0} ns/report", "OnCollisionStay2D(), 200", plain);
            Console.WriteLine("records / plain: {0:F2} (target <= 1.5), received {1} and {2}", records / plain, received, plainReceived);
            foreach (GameObject go in made)
                Object.DestroyImmediate(go);
        }

        private static void RunRaycast()
        {
            GameObject[] boxes = new GameObject[1000];
            for (int i = 0; i < boxes.Length; i++)
            {
                boxes[i] = new GameObject("RayBench2D");
                boxes[i].transform.position = new Vector3(5000 + (i % 100) * 2, (i / 100) * 2, 0);
                Physics2DCalls.AddBoxCollider(boxes[i], 1, 1);
            }
            Vector2 origin = new Vector2(5000, -5), up = new Vector2(0, 1);
            RaycastHit2D[] hits = new RaycastHit2D[16];
            int found = 0;
            double script = BenchmarkTiming.BestNanoseconds(kRounds, () => {
                for (int i = 0; i < kCalls; i++)
                    found = Physics2D.RaycastNonAlloc(origin, up, hits, float.PositiveInfinity, -1);
            }) / kCalls;
            double native = Physics2DCalls.NativeRaycastNanoseconds(origin, up, float.PositiveInfinity, hits.Length, kCalls);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "Physics2D.RaycastNonAlloc (1000, 10 hit)", script);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "Physics2DManager::Raycast (native)", native);
            Console.WriteLine("script / native: {0:F2} (target <= 1.3), hits {1}", script / native, found);
            foreach (GameObject box in boxes)
                Object.DestroyImmediate(box);
        }

        private static void RunVelocity()
        {
            GameObject go = new GameObject("VelocityBench2D");
            go.transform.position = new Vector3(9000, 0, 0);
            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            body.gravityScale = 0;
            Transform t = go.transform;
            Vector2 v = new Vector2(1, 2);
            double velocity = BenchmarkTiming.BestNanoseconds(kRounds, () => {
                for (int i = 0; i < kCalls; i++)
                    body.velocity = body.velocity + v;
            }) / kCalls;
            double position = BenchmarkTiming.BestNanoseconds(kRounds, () => {
                for (int i = 0; i < kCalls; i++)
                    t.position = t.position + Vector3.zero;
            }) / kCalls;
            body.velocity = Vector2.zero;
            Console.WriteLine("{0,-40} {1,8:F2} ns/pair", "Rigidbody2D.velocity get + set", velocity);
            Console.WriteLine("{0,-40} {1,8:F2} ns/pair", "Transform.position get + set", position);
            Console.WriteLine("velocity / position: {0:F2} (target <= 1.2)", velocity / position);
            Object.DestroyImmediate(go);
        }
    }
}
