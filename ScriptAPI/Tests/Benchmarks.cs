using System;
using System.Diagnostics;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // Per-call costs across the boundary, printed by the test host's --bench mode.
    public static class Benchmarks
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static int ManagedAdd(int a, int b) { return a + b; }

        private static double Measure(string name, int count, Func<int, int> loop)
        {
            loop(1000);
            Stopwatch watch = Stopwatch.StartNew();
            loop(count);
            double ns = watch.Elapsed.TotalMilliseconds * 1e6 / count;
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", name, ns);
            return ns;
        }

        public static int Run(VorelEngine.Object liveA, VorelEngine.Object liveB)
        {
            const int count = 10000000;
            Measure("managed static call (reference)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = ManagedAdd(s, i); return s; });
            Measure("raw internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RawAdd(s, i); return s; });
            Measure("regular internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RegularAdd(s, i); return s; });
            if (liveA != null)
                Measure("CompareBaseObjectsInternal (two live)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += liveA == liveB ? 1 : 0; return s; });
            string text = new string('a', 32);
            long before = GC.GetTotalMemory(false);
            Measure("ICallStringToStdString, 32 ASCII units", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.StdStringLength(text); return s; });
            Console.WriteLine("managed heap growth over the string calls: {0} bytes", GC.GetTotalMemory(false) - before);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "ScriptingTypeRegistry::GetType (hit)", TestCalls.TypeRegistryHitNanoseconds(1000000));
            MeasureScriptApi(count, liveA);
            MeasureInput(count);
            MeasureCoroutineStep();
            return 0;
        }

        // The script API's hottest members and the converter inside a raw call, beside an empty raw call.
        private static void MeasureScriptApi(int count, VorelEngine.Object transform)
        {
            Measure("Time.deltaTime", count, n => { float s = 0; for (int i = 0; i < n; i++) s += Time.deltaTime; return (int)s; });
            Measure("Time.time", count, n => { float s = 0; for (int i = 0; i < n; i++) s += Time.time; return (int)s; });
            Measure("Random.value", count, n => { float s = 0; for (int i = 0; i < n; i++) s += VorelEngine.Random.value; return (int)s; });
            Measure("Random.Range(float, float)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += VorelEngine.Random.Range(0.0f, 1.0f); return (int)s; });
            Measure("raw internal call, empty", count, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.RawEmpty(transform); return s; });
            if (transform != null)
                Measure("raw internal call converting a Transform", count, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.RawConvertTransform(transform); return s; });
        }

        // The per-frame input queries of the event camera and the touch forwarding, and whether the raw
        // ones allocate (the nursery's collection count over a million calls).
        private static void MeasureInput(int count)
        {
            InputCalls.BeginInputFrames();
            try
            {
                string lines = "";
                for (int t = 0; t < 16; t++)
                    lines += "touch began " + (t + 1) + " " + (10 + t) + " " + (20 + t) + "\n";
                InputCalls.Frame(lines);
                InputCalls.SetKey((int)KeyCode.A, true);
                Measure("Input.GetKey(KeyCode)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetKey(KeyCode.A) ? 1 : 0; return s; });
                Measure("Input.GetMouseButton(0)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetMouseButton(0) ? 1 : 0; return s; });
                Measure("Input.touchCount", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.touchCount; return s; });
                Measure("Input.GetButton(\"a\")", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetButton("a") ? 1 : 0; return s; });
                Measure("Input.GetAxis(\"Horizontal\")", count, n => { float s = 0; for (int i = 0; i < n; i++) s += Input.GetAxis("Horizontal"); return (int)s; });
                Measure("Input.GetTouch(0)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetTouch(0).touchId; return s; });
                Measure("Input.allTouches (16 touches)", count / 100, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.allTouches.Length; return s; });
                int collections = GC.CollectionCount(0);
                int sum = 0;
                for (int i = 0; i < 1000000; i++)
                {
                    sum += Input.GetKey(KeyCode.A) ? 1 : 0;
                    sum += Input.GetMouseButton(0) ? 1 : 0;
                    sum += Input.GetButton("a") ? 1 : 0;
                    sum += (int)Input.GetAxis("Horizontal");
                    sum += Input.GetTouch(i & 15).touchId + Input.touchCount;
                    sum += (int)Input.mousePosition.x;
                }
                Console.WriteLine("collections over 10^6 rounds of the raw input queries: {0} ({1})", GC.CollectionCount(0) - collections, sum);
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }

        // A yield-of-null coroutine step under the player loop against one raw runtime invoke.
        private static void MeasureCoroutineStep()
        {
            const int coroutines = 1000, frames = 200;
            int go = LifecycleCalls.CreateGameObject("Bench", true);
            int id = LifecycleCalls.AddScript(go, "VorelTests", "BenchStepper");
            BenchStepper stepper = (BenchStepper)LifecycleCalls.Instance(id);
            TestCalls.RunPlayerLoopFrames(10);
            Stopwatch watch = Stopwatch.StartNew();
            TestCalls.RunPlayerLoopFrames(frames);
            double baseFrame = watch.Elapsed.TotalMilliseconds * 1e6 / frames;
            for (int i = 0; i < coroutines; i++)
                stepper.StartCoroutine(stepper.Forever());
            TestCalls.RunPlayerLoopFrames(10);
            watch = Stopwatch.StartNew();
            TestCalls.RunPlayerLoopFrames(frames);
            double frame = watch.Elapsed.TotalMilliseconds * 1e6 / frames;
            double step = (frame - baseFrame) / coroutines;
            double raw = LifecycleCalls.RawInvokeNanoseconds(stepper, "Empty", 1000000);
            Console.WriteLine("{0,-40} {1,8:F2} ns/step", "coroutine step (yield null)", step);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "raw mono_runtime_invoke", raw);
            Console.WriteLine("coroutine step / raw invoke: {0:F2}", step / raw);
            LifecycleCalls.DestroyImmediate(go);
        }
    }

    public class BenchStepper : MonoBehaviour
    {
        public void Empty()
        {
        }

        public System.Collections.IEnumerator Forever()
        {
            while (true)
                yield return null;
        }
    }
}
