using System;
using System.Collections.Generic;
using System.Diagnostics;

namespace VorelTests
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The static-batching and text-generator figures of the test host's --bench mode, each beside
    // its reference in the same run: the whole Combine against its two native steps on the same
    // records, and a cached Populate against the comparison it makes.
    public static class ModuleBenchmarks
    {
        const int kObjects = 1000;

        public static void Run()
        {
            StaticBatching();
            TextGeneration();
        }

        private static List<GameObject> MakeScene(GameObject root, Mesh mesh, Material material)
        {
            var objects = new List<GameObject>(kObjects);
            for (int i = 0; i < kObjects; ++i)
            {
                GameObject go = new GameObject("bench " + i, typeof(MeshFilter), typeof(MeshRenderer));
                go.GetComponent<MeshFilter>().sharedMesh = mesh;
                go.renderer.sharedMaterial = material;
                go.transform.parent = root.transform;
                go.transform.position = new Vector3(i % 32, i / 32, 0);
                objects.Add(go);
            }
            return objects;
        }

        private static void StaticBatching()
        {
            Mesh mesh = new Mesh();
            var vertices = new Vector3[24];
            var triangles = new int[36];
            for (int i = 0; i < 24; ++i)
                vertices[i] = new Vector3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
            for (int i = 0; i < 36; ++i)
                triangles[i] = i % 24;
            mesh.vertices = vertices;
            mesh.triangles = triangles;
            Material material = new Material("Shader \"Bench/Batch\" { SubShader { Pass { Color (1, 1, 1, 1) } } }\n");

            double bestWhole = double.MaxValue, bestNative = double.MaxValue;
            for (int round = 0; round < 5; ++round)
            {
                GameObject root = new GameObject("Bench root");
                List<GameObject> objects = MakeScene(root, mesh, material);
                Matrix4x4 inverse = root.transform.worldToLocalMatrix;
                var meshes = new MeshSubsetCombineUtility.MeshInstance[kObjects];
                var submeshes = new MeshSubsetCombineUtility.SubMeshInstance[kObjects];
                for (int i = 0; i < kObjects; ++i)
                {
                    Matrix4x4 m = inverse * objects[i].transform.localToWorldMatrix;
                    meshes[i] = new MeshSubsetCombineUtility.MeshInstance {meshInstanceID = mesh.GetInstanceID(), transform = m,
                                                                           lightmapTilingOffset = new Vector4(1, 1, 0, 0)};
                    submeshes[i] = new MeshSubsetCombineUtility.SubMeshInstance {meshInstanceID = mesh.GetInstanceID(), vertexOffset = 24 * i,
                                                                                 gameObjectInstanceID = objects[i].GetInstanceID(), transform = m};
                }
                Stopwatch watch = Stopwatch.StartNew();
                Mesh combined = StaticBatchingUtility.InternalCombineVertices(meshes, "Bench");
                StaticBatchingUtility.InternalCombineIndices(submeshes, combined);
                bestNative = Math.Min(bestNative, watch.Elapsed.TotalMilliseconds);
                Object.DestroyImmediate(combined);

                watch = Stopwatch.StartNew();
                StaticBatchingUtility.Combine(root);
                bestWhole = Math.Min(bestWhole, watch.Elapsed.TotalMilliseconds);
                Object.DestroyImmediate(objects[0].GetComponent<MeshFilter>().sharedMesh);
                foreach (GameObject go in objects)
                    Object.DestroyImmediate(go);
                Object.DestroyImmediate(root);
            }
            Console.WriteLine("{0,-40} {1,8:F3} ms", "StaticBatchingUtility.Combine, 1000 x 24", bestWhole);
            Console.WriteLine("{0,-40} {1,8:F3} ms", "the two native combine calls (reference)", bestNative);
            Console.WriteLine("{0,-40} {1,8:F2} x", "Combine / native calls", bestWhole / bestNative);
            Object.DestroyImmediate(mesh);
            Object.DestroyImmediate(material);
        }

        private static void TextGeneration()
        {
            var settings = new TextGenerationSettings {
                color = Color.white, fontSize = 14, textAnchor = TextAnchor.MiddleCenter, extents = new Vector2(200, 40),
                pivot = new Vector2(0.5f, 0.5f), font = Resources.GetBuiltinResource<Font>("Arial.ttf")};
            var other = settings;
            string text = "The quick brown fox jumps", same = new string(text.ToCharArray());
            const int count = 2000000;
            using (var generator = new TextGenerator())
            {
                generator.Populate(text, settings);
                double hit = Benchmarks.Measure("TextGenerator.Populate (cache hit)", count, n =>
                {
                    for (int i = 0; i < n; i++)
                        generator.Populate(same, other);
                    return 0;
                });
                double compare = Benchmarks.Measure("settings Equals + ordinal text (reference)", count, n =>
                {
                    int s = 0;
                    for (int i = 0; i < n; i++)
                        s += string.Equals(same, text) && other.Equals(settings) ? 1 : 0;
                    return s;
                });
                Console.WriteLine("{0,-40} {1,8:F2} x", "cached Populate / comparison", hit / compare);
            }
        }
    }
}
