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
            MeasureValueTypes(count);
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

        // The matrix product and affine point transform beside native loops of the engine's kernels,
        // the colour conversion, and an event with ten runtime listeners (allocation checked).
        private static void MeasureValueTypes(int count)
        {
            Matrix4x4 a = new Matrix4x4(), b = new Matrix4x4();
            for (int i = 0; i < 16; i++)
            {
                a[i] = 0.25f * i - 1f;
                b[i] = 1f / (i + 1);
            }
            double managedProduct = Measure("Matrix4x4 * Matrix4x4", count, n => {
                Matrix4x4 m = b;
                for (int i = 0; i < n; i++) { m = a * m; m.m00 = i & 7; }
                return (int)m.m11; });
            double nativeProduct = MathValueCalls.ProductNanoseconds(count);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native MultiplyMatrix4x4", nativeProduct);
            Console.WriteLine("Matrix4x4 product managed / native: {0:F2}", managedProduct / nativeProduct);
            double managedPoint = Measure("Matrix4x4.MultiplyPoint3x4", count, n => {
                Vector3 p = new Vector3(1, 2, 3), r = p;
                for (int i = 0; i < n; i++) { p.x = i & 15; r = a.MultiplyPoint3x4(p); }
                return (int)r.x; });
            double nativePoint = MathValueCalls.MultiplyPoint3Nanoseconds(count);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native Matrix4x4f::MultiplyPoint3", nativePoint);
            Console.WriteLine("MultiplyPoint3x4 managed / native: {0:F2}", managedPoint / nativePoint);
            Measure("Color to Color32", count, n => {
                Color c = new Color(0.1f, 0.5f, 0.9f, 1f); Color32 b32 = new Color32();
                for (int i = 0; i < n; i++) { c.r = (i & 255) * 0.00390625f; b32 = c; }
                return b32.r; });
            VorelEngine.Events.ScriptEvent<int> scriptEvent = new VorelEngine.Events.ScriptEvent<int>();
            int sum = 0;
            for (int i = 0; i < 10; i++)
                scriptEvent.AddListener(v => sum += v);
            const int invokes = 100000;
            scriptEvent.Invoke(1);
            int collections = GC.CollectionCount(0);
            long before = GC.GetTotalMemory(false);
            Measure("ScriptEvent<int>.Invoke, 10 listeners", invokes, n => { for (int i = 0; i < n; i++) scriptEvent.Invoke(1); return sum; });
            Console.WriteLine("ScriptEvent<int>.Invoke over {0} + 1000 invokes: heap growth {1} bytes, {2} collections",
                invokes, GC.GetTotalMemory(false) - before, GC.CollectionCount(0) - collections);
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
