using System;
using System.Diagnostics;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The mesh and renderer figures of the test host's --bench mode: one sector-sized mesh built
    // through the script API beside the same native mesh operations on the same arrays, and
    // renderer.material once the renderer has its own instance.
    public static class MeshBenchmarks
    {
        private const int kQuads = 1500;
        private const int kBuilds = 300;

        public static void Run()
        {
            int vertexCount = kQuads * 4;
            var vertices = new Vector3[vertexCount];
            var normals = new Vector3[vertexCount];
            var uv = new Vector2[vertexCount];
            var uv2 = new Vector2[vertexCount];
            var colors = new Color32[vertexCount];
            for (int q = 0; q < kQuads; q++)
            {
                float x = q % 40, z = q / 40;
                for (int c = 0; c < 4; c++)
                {
                    int v = 4 * q + c;
                    vertices[v] = new Vector3(x + (c & 1), (q * 7) % 5, z + (c >> 1));
                    normals[v] = new Vector3(0, 1, 0);
                    uv[v] = new Vector2(c & 1, c >> 1);
                    uv2[v] = new Vector2(x / 40, z / 40);
                    colors[v] = new Color32((byte)q, (byte)(q >> 8), 255, 255);
                }
            }
            var submeshes = new int[3][];
            for (int s = 0; s < 3; s++)
            {
                int quads = kQuads / 3;
                submeshes[s] = new int[quads * 6];
                for (int i = 0; i < quads; i++)
                {
                    int b = 4 * (s * quads + i), t = 6 * i;
                    submeshes[s][t] = b; submeshes[s][t + 1] = b + 2; submeshes[s][t + 2] = b + 1;
                    submeshes[s][t + 3] = b + 1; submeshes[s][t + 4] = b + 2; submeshes[s][t + 5] = b + 3;
                }
            }

            var mesh = new Mesh();
            Action build = () =>
            {
                mesh.Clear();
                mesh.vertices = vertices;
                mesh.normals = normals;
                mesh.uv = uv;
                mesh.uv2 = uv2;
                mesh.colors32 = colors;
                mesh.subMeshCount = 3;
                for (int s = 0; s < 3; s++)
                    mesh.SetTriangles(submeshes[s], s);
                mesh.RecalculateBounds();
            };
            for (int i = 0; i < 20; i++)
                build();
            MeshCalls.NativeSectorMeshNanoseconds(vertices, normals, uv, uv2, colors, submeshes[0], submeshes[1], submeshes[2], 20);
            // Alternating rounds, the best of each: both sides see the same machine state.
            double script = double.MaxValue, native = double.MaxValue;
            for (int round = 0; round < 5; round++)
            {
                Stopwatch watch = Stopwatch.StartNew();
                for (int i = 0; i < kBuilds; i++)
                    build();
                script = Math.Min(script, watch.Elapsed.TotalMilliseconds * 1e6 / kBuilds);
                native = Math.Min(native, MeshCalls.NativeSectorMeshNanoseconds(vertices, normals, uv, uv2, colors, submeshes[0],
                                                                                submeshes[1], submeshes[2], kBuilds));
            }
            Console.WriteLine("{0,-40} {1,8:F3} ms, native {2:F3} ms, ratio {3:F3}", "sector mesh (6000 vertices, 3 submeshes)",
                              script / 1e6, native / 1e6, script / native);
            Object.DestroyImmediate(mesh);

            var go = new GameObject("BenchRenderer", typeof(MeshFilter), typeof(MeshRenderer));
            Renderer renderer = go.GetComponent<MeshRenderer>();
            Material own = renderer.material;
            const int reads = 1000000;
            Stopwatch readWatch = Stopwatch.StartNew();
            int same = 0;
            for (int i = 0; i < reads; i++)
                same += ReferenceEquals(renderer.material, own) ? 1 : 0;
            Console.WriteLine("{0,-40} {1,8:F2} ns/call ({2} of {3} the same)", "renderer.material after the first read",
                              readWatch.Elapsed.TotalMilliseconds * 1e6 / reads, same, reads);
            Object.DestroyImmediate(own);
            Object.DestroyImmediate(go);
        }
    }
}
