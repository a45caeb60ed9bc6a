using System;
using VorelEngine;

namespace VorelTests
{
    public class EventBenchReceiver : MonoBehaviour
    {
        public float total;

        void OnStep(float value) { total += value; }
    }

    // One animation event fired into 100 game objects with one matching behaviour each, beside
    // invoking the same method on the same instances through an invocation (bound 1.5): the lookup
    // by name and the argument preparation are the difference. The receivers' totals show both
    // sides made every call.
    public static class AnimationEventBenchmarks
    {
        public static void Run()
        {
            const int objects = 100;
            Component[] targets = new Component[objects];
            GameObject[] made = new GameObject[objects];
            for (int i = 0; i < objects; ++i)
            {
                made[i] = new GameObject("Bench dancer");
                targets[i] = made[i].AddComponent<EventBenchReceiver>();
            }
            double warm;
            AnimationCalls.TimeEventDispatch(targets, "OnStep", 100, 1, out warm);
            double reference;
            double path = AnimationCalls.TimeEventDispatch(targets, "OnStep", 1000, 7, out reference);
            // Every receiver heard each event and each direct call: 0.5 a call, (100 + 7 x 1000) rounds
            // of both.
            const float expected = 0.5f * 2 * (100 * 1 + 1000 * 7);
            for (int i = 0; i < objects; ++i)
            {
                float total = ((EventBenchReceiver)targets[i]).total;
                if (total != expected)
                    throw new Exception(string.Format("animation event benchmark: receiver {0} totals {1}, the calls give {2}",
                                                      i, total, expected));
            }
            if (!(path > 0) || !(reference > 0))
                throw new Exception("animation event benchmark: the dispatch timed nothing");
            Console.WriteLine("{0,-56} {1,10:F0} ns {2,10:F0} ns  ratio {3:F2} (bound 1.5)",
                              "animation event into 100 objects / direct invocation", path, reference,
                              reference > 0 ? path / reference : 0);
            foreach (GameObject go in made)
                VorelEngine.Object.DestroyImmediate(go);
        }
    }
}
