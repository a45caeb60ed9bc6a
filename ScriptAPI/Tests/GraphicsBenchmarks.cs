using System;
using System.Diagnostics;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The Graphics and GL figures of the test host's --bench mode on the recording device with its
    // log off: GL.Vertex3 per vertex inside Begin/End batches of 1000, and queueing a mesh with
    // Graphics.DrawMesh (the queue is emptied between batches).
    public static class GraphicsBenchmarks
    {
        private static void Report(string name, Stopwatch watch, int count)
        {
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", name, watch.Elapsed.TotalMilliseconds * 1e6 / count);
        }

        public static void Run()
        {
            RenderCalls.SetDeviceLogEnabled(false);
            var mesh = new Mesh();
            mesh.vertices = new[] {new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0)};
            mesh.triangles = new[] {0, 1, 2};
            var material = new Material("Shader \"Tests/BenchOnePass\" { SubShader { Pass { Color (1, 0, 0, 1) } } }\n");
            try
            {
                const int batches = 2000, perBatch = 1000;
                for (int pass = 0; pass < 2; ++pass)
                {
                    Stopwatch watch = Stopwatch.StartNew();
                    for (int b = 0; b < batches; ++b)
                    {
                        GL.Begin(GL.TRIANGLES);
                        for (int i = 0; i < perBatch; ++i)
                            GL.Vertex3(i, 0, 0);
                        GL.End();
                    }
                    if (pass == 1)
                        Report("GL.Vertex3 (per vertex)", watch, batches * perBatch);
                }
                Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native device ImmediateVertex", RenderCalls.NativeImmediateVertexNanoseconds(batches));

                const int draws = 1000, rounds = 200;
                Matrix4x4 matrix = Matrix4x4.identity;
                TimeSpan queued = TimeSpan.Zero;
                for (int r = 0; r < rounds + 10; ++r)
                {
                    Stopwatch watch = Stopwatch.StartNew();
                    for (int i = 0; i < draws; ++i)
                        Graphics.DrawMesh(mesh, matrix, material, 0);
                    if (r >= 10)
                        queued += watch.Elapsed;
                    RenderCalls.ClearQueuedRenderers(null);
                }
                Console.WriteLine("{0,-40} {1,8:F2} ns/call", "Graphics.DrawMesh (queued)", queued.TotalMilliseconds * 1e6 / (draws * rounds));
            }
            finally
            {
                RenderCalls.SetDeviceLogEnabled(true);
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(material);
            }
        }
    }
}
