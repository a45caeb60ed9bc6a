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
    // by name and the argument preparation are the difference.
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
            Console.WriteLine("{0,-56} {1,10:F0} ns {2,10:F0} ns  ratio {3:F2} (bound 1.5)",
                              "animation event into 100 objects / direct invocation", path, reference,
                              reference > 0 ? path / reference : 0);
            foreach (GameObject go in made)
                VorelEngine.Object.DestroyImmediate(go);
        }
    }
}
