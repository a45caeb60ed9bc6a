using System;
using System.Diagnostics;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The line and combine figures of the test host's --bench mode: LineRenderer.SetPosition over
    // 1,000 points, and Mesh.CombineMeshes of 100 cubes through the script API beside the native
    // combine of the same parts into the same target in the same run.
    public static class SceneRendererBenchmarks
    {
        private const int kCubes = 100;

        // A cube of 24 vertices (4 per face, with normals and uv) and 12 triangles.
        private static Mesh MakeCube()
        {
            var vertices = new Vector3[24];
            var normals = new Vector3[24];
            var uv = new Vector2[24];
            var triangles = new int[36];
            for (int face = 0; face < 6; face++)
            {
                int axis = face / 2;
                float sign = face % 2 == 0 ? 1 : -1;
                var n = new Vector3(axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0);
                var u = new Vector3(n.y, n.z, n.x);
                Vector3 v = Vector3.Cross(n, u);
                for (int c = 0; c < 4; c++)
                {
                    float a = (c & 1) == 0 ? -0.5f : 0.5f, b = (c & 2) == 0 ? -0.5f : 0.5f;
                    vertices[4 * face + c] = n * 0.5f + u * a + v * b;
                    normals[4 * face + c] = n;
                    uv[4 * face + c] = new Vector2(a + 0.5f, b + 0.5f);
                }
                int t = 6 * face, o = 4 * face;
                triangles[t] = o; triangles[t + 1] = o + 1; triangles[t + 2] = o + 2;
                triangles[t + 3] = o + 2; triangles[t + 4] = o + 1; triangles[t + 5] = o + 3;
            }
            var mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.normals = normals;
            mesh.uv = uv;
            mesh.triangles = triangles;
            return mesh;
        }

        public static void Run()
        {
            var go = new GameObject("BenchLine", typeof(LineRenderer));
            LineRenderer line = go.GetComponent<LineRenderer>();
            const int points = 1000, sweeps = 2000;
            line.SetVertexCount(points);
            Action<int> sweep = n =>
            {
                for (int s = 0; s < n; s++)
                    for (int i = 0; i < points; i++)
                        line.SetPosition(i, new Vector3(i, s, 0));
            };
            sweep(20);
            Stopwatch lineWatch = Stopwatch.StartNew();
            sweep(sweeps);
            double perSweep = lineWatch.Elapsed.TotalMilliseconds * 1e6 / sweeps;
            Console.WriteLine("{0,-40} {1,8:F2} us per 1000 ({2:F2} ns/call)", "LineRenderer.SetPosition, 1000 points",
                              perSweep / 1e3, perSweep / points);
            Object.DestroyImmediate(go);

            Mesh cube = MakeCube();
            var parts = new CombineInstance[kCubes];
            var meshes = new Mesh[kCubes];
            for (int i = 0; i < kCubes; i++)
            {
                meshes[i] = cube;
                Matrix4x4 m = Matrix4x4.identity;
                m[0, 3] = 2 * i;
                parts[i].mesh = cube;
                parts[i].transform = m;
            }
            var target = new Mesh();
            const int combines = 200;
            for (int i = 0; i < 10; i++)
                target.CombineMeshes(parts);
            SceneRendererCalls.NativeCombineNanoseconds(meshes, target, 10);
            // Alternating rounds, the best of each: both sides see the same machine state.
            double script = double.MaxValue, native = double.MaxValue;
            for (int round = 0; round < 5; round++)
            {
                Stopwatch watch = Stopwatch.StartNew();
                for (int i = 0; i < combines; i++)
                    target.CombineMeshes(parts);
                script = Math.Min(script, watch.Elapsed.TotalMilliseconds * 1e6 / combines);
                native = Math.Min(native, SceneRendererCalls.NativeCombineNanoseconds(meshes, target, combines));
            }
            Console.WriteLine("{0,-40} {1,8:F2} us, native {2:F2} us, ratio {3:F3}", "CombineMeshes, 100 cubes (2400 vertices)",
                              script / 1e3, native / 1e3, script / native);
            Object.DestroyImmediate(target);
            Object.DestroyImmediate(cube);
        }
    }
}
