using System;
using System.Diagnostics;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The camera and render-texture figures of the test host's --bench mode: WorldToScreenPoint,
    // Camera.main among 100 game objects, and a warm temporary-pool round trip from script beside
    // the same native pair timed in the same run.
    public static class RenderBenchmarks
    {
        private static double Measure(string name, int count, Func<int, float> loop)
        {
            loop(1000);
            Stopwatch watch = Stopwatch.StartNew();
            loop(count);
            double ns = watch.Elapsed.TotalMilliseconds * 1e6 / count;
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", name, ns);
            return ns;
        }

        public static void Run()
        {
            var objects = new GameObject[100];
            for (int i = 0; i < objects.Length; i++)
                objects[i] = new GameObject("Filler" + i);
            var eye = new GameObject("Eye", typeof(Camera));
            eye.tag = "MainCamera";
            Camera camera = eye.GetComponent<Camera>();
            eye.transform.position = new Vector3(1, 2, -10);
            try
            {
                var point = new Vector3(3, 1, 4);
                Measure("Camera.WorldToScreenPoint", 5000000, n => { float s = 0; for (int i = 0; i < n; i++) s += camera.WorldToScreenPoint(point).x; return s; });
                Measure("Camera.main (100 game objects + camera)", 1000000, n => { float s = 0; for (int i = 0; i < n; i++) s += Camera.main != null ? 1 : 0; return s; });

                RenderCalls.SetRenderTextureCaps(true, true, 2048, true);
                RenderTexture.ReleaseTemporary(RenderTexture.GetTemporary(128, 128, 16));
                double script = Measure("GetTemporary + ReleaseTemporary (warm)", 1000000, n =>
                {
                    for (int i = 0; i < n; i++)
                        RenderTexture.ReleaseTemporary(RenderTexture.GetTemporary(128, 128, 16));
                    return 0;
                });
                double native = RenderCalls.NativeTemporaryPairNanoseconds(1000000);
                Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native GetTempBuffer + ReleaseTempBuffer", native);
                Console.WriteLine("{0,-40} {1,8:F2} x", "script pair / native pair", script / native);
                RenderCalls.PoolFrames(20);
                RenderCalls.RestoreCaps();
            }
            finally
            {
                Object.DestroyImmediate(eye);
                foreach (GameObject o in objects)
                    Object.DestroyImmediate(o);
            }
        }
    }
}
