using System;
using System.Collections.Generic;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The two native steps of static batching on three triangles under their own matrices.
    [TestFixture]
    public class StaticBatchingTests
    {
        [Test]
        public void CombinesTransformedVerticesThenOneSubmeshPerInstance()
        {
            var sources = new Mesh[3];
            var meshes = new MeshSubsetCombineUtility.MeshInstance[3];
            var submeshes = new MeshSubsetCombineUtility.SubMeshInstance[3];
            Vector3[] corners = {new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0)};
            for (int i = 0; i < 3; ++i)
            {
                sources[i] = new Mesh();
                sources[i].vertices = corners;
                sources[i].triangles = new[] {0, 1, 2};
                Matrix4x4 transform = Matrix4x4.TRS(new Vector3(10 * i, 0, 0), Quaternion.identity, new Vector3(1, 1 + i, 1));
                meshes[i].meshInstanceID = sources[i].GetInstanceID();
                meshes[i].transform = transform;
                meshes[i].lightmapTilingOffset = new Vector4(1, 1, 0, 0);
                submeshes[i].meshInstanceID = sources[i].GetInstanceID();
                submeshes[i].vertexOffset = 3 * i;
                submeshes[i].subMeshIndex = 0;
                submeshes[i].transform = transform;
            }
            Mesh combined = StaticBatchingUtility.InternalCombineVertices(meshes, "Combined Mesh");
            try
            {
                Assert.IsNotNull(combined);
                Assert.AreEqual("Combined Mesh", combined.name);
                Vector3[] vertices = combined.vertices;
                Assert.AreEqual(9, vertices.Length);
                for (int i = 0; i < 3; ++i)
                    for (int c = 0; c < 3; ++c)
                        Assert.AreEqual(meshes[i].transform.MultiplyPoint3x4(corners[c]), vertices[3 * i + c], "instance " + i + " corner " + c);

                StaticBatchingUtility.InternalCombineIndices(submeshes, combined);
                Assert.AreEqual(3, combined.subMeshCount, "one submesh per instance");
                Assert.IsFalse(combined.isReadable, "a static-batching result is not readable");
                Bounds bounds = combined.bounds;
                Assert.AreEqual(new Vector3(0, 0, 0), bounds.min);
                Assert.AreEqual(new Vector3(21, 3, 0), bounds.max);
            }
            finally
            {
                foreach (Mesh mesh in sources)
                    Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(combined);
            }
        }
    }

    // Static batching of scenes built here: which objects are combined, how they are cut into
    // batches and what their renderers hold afterwards.
    [TestFixture]
    public class StaticBatchingCombineTests
    {
        private readonly List<Object> m_Made = new List<Object>();
        private Material m_Material;

        private T Keep<T>(T o) where T : Object { m_Made.Add(o); return o; }

        [SetUp]
        public void SetUp()
        {
            m_Material = Keep(new Material(TestShaders.Lit));
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void TearDown()
        {
            foreach (MeshFilter filter in Object.FindObjectsOfType<MeshFilter>())
                if (filter.sharedMesh != null && filter.sharedMesh.name.StartsWith("Combined Mesh"))
                    m_Made.Add(filter.sharedMesh);
            for (int i = m_Made.Count - 1; i >= 0; --i)
                if (m_Made[i] != null)
                    Object.DestroyImmediate(m_Made[i]);
            m_Made.Clear();
        }

        private Mesh MakeMesh(int vertexCount, int submeshCount = 1)
        {
            Mesh mesh = Keep(new Mesh());
            var vertices = new Vector3[vertexCount];
            for (int i = 0; i < vertexCount; ++i)
                vertices[i] = new Vector3(i % 3 == 1 ? 1 : 0, i % 3 == 2 ? 1 : 0, 0);
            mesh.vertices = vertices;
            mesh.subMeshCount = submeshCount;
            for (int s = 0; s < submeshCount; ++s)
                mesh.SetTriangles(new[] {0, 1, 2}, s);
            return mesh;
        }

        private GameObject MakeObject(string name, Mesh mesh, Material material, int lightmapIndex = 0, Transform parent = null)
        {
            GameObject go = Keep(new GameObject(name, typeof(MeshFilter), typeof(MeshRenderer)));
            go.GetComponent<MeshFilter>().sharedMesh = mesh;
            Renderer renderer = go.renderer;
            renderer.sharedMaterial = material;
            renderer.lightmapIndex = lightmapIndex;
            if (parent != null)
                go.transform.parent = parent;
            return go;
        }

        private static int Warnings() { return LifecycleCalls.CapturedLogCount("Static batching", -1); }

        [Test]
        public void BatchesAreCutAtExactly64000VerticesAndNumberedFromTheSecond()
        {
            GameObject root = Keep(new GameObject("Level"));
            var objects = new GameObject[4];
            int[] sizes = {32000, 32000, 3, 3};
            for (int i = 0; i < 4; ++i)
                objects[i] = MakeObject("part" + i, MakeMesh(sizes[i]), m_Material, i, root.transform);
            StaticBatchingUtility.Combine(root);

            Mesh first = objects[0].GetComponent<MeshFilter>().sharedMesh;
            Mesh second = objects[2].GetComponent<MeshFilter>().sharedMesh;
            Assert.AreEqual("Combined Mesh (root: Level)", first.name);
            Assert.AreEqual("Combined Mesh (root: Level) 2", second.name);
            Assert.AreSame(first, objects[1].GetComponent<MeshFilter>().sharedMesh);
            Assert.AreSame(second, objects[3].GetComponent<MeshFilter>().sharedMesh);
            Assert.AreEqual(64000, first.vertexCount);
            Assert.AreEqual(6, second.vertexCount);
            Assert.AreEqual(2, first.subMeshCount);
            // Sorted by lightmap index, each batch's records are its objects in order.
            int[] record = {0, 1, 0, 1};
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(new[] {record[i]}, MeshCalls.SubsetIndices(objects[i].renderer), objects[i].name);
            foreach (GameObject go in objects)
            {
                Assert.AreNotEqual(0, go.renderer.staticBatchIndex, go.name);
                Assert.AreEqual(root.transform, go.renderer.staticBatchRootTransform, go.name);
                Assert.IsTrue(go.renderer.enabled, go.name);
            }
            Assert.AreEqual(0, Warnings());
        }

        [Test]
        public void ABatchOfOneMeshIsLeftAlone()
        {
            GameObject root = Keep(new GameObject("Level"));
            Mesh big = MakeMesh(64000), small = MakeMesh(3);
            GameObject a = MakeObject("big", big, m_Material, 0, root.transform);
            GameObject b = MakeObject("small", small, m_Material, 0, root.transform);
            StaticBatchingUtility.Combine(root);
            Assert.AreSame(big, a.GetComponent<MeshFilter>().sharedMesh);
            Assert.AreSame(small, b.GetComponent<MeshFilter>().sharedMesh);
            Assert.AreEqual(0, a.renderer.staticBatchIndex);
            Assert.AreEqual(0, b.renderer.staticBatchIndex);
        }

        [Test]
        public void ExtraMaterialsAreCutToTheSubmeshCountWithOneWarning()
        {
            GameObject root = Keep(new GameObject("Level"));
            GameObject two = MakeObject("two submeshes", MakeMesh(3, 2), m_Material, 0, root.transform);
            two.renderer.sharedMaterials = new[] {m_Material, m_Material, m_Material};
            MakeObject("other", MakeMesh(3), m_Material, 0, root.transform);
            StaticBatchingUtility.Combine(root);
            Assert.AreEqual(2, two.renderer.sharedMaterials.Length);
            Mesh combined = two.GetComponent<MeshFilter>().sharedMesh;
            Assert.AreEqual(3, combined.subMeshCount, "two records of the cut renderer, one of the other");
            Assert.AreEqual(1, Warnings());
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("'two submeshes' has 3 materials but its mesh has only 2 submeshes", -1));
        }

        [Test]
        public void WithoutARootEveryLoadedObjectTakesPartInWorldSpace()
        {
            GameObject a = MakeObject("a", MakeMesh(3), m_Material);
            GameObject b = MakeObject("b", MakeMesh(3), m_Material);
            a.transform.position = new Vector3(100, 0, 0);
            b.transform.position = new Vector3(0, 0, 50);
            StaticBatchingUtility.Combine(null);
            Mesh combined = a.GetComponent<MeshFilter>().sharedMesh;
            Assert.AreEqual("Combined Mesh (root: scene)", combined.name);
            Assert.AreSame(combined, b.GetComponent<MeshFilter>().sharedMesh);
            Assert.IsNull(a.renderer.staticBatchRootTransform);
            Assert.AreEqual(new Vector3(0, 0, 0), combined.bounds.min);
            Assert.AreEqual(new Vector3(101, 1, 50), combined.bounds.max);
        }

        [Test]
        public void UnderARootOnlyItsObjectsAreCombinedInItsSpace()
        {
            GameObject root = Keep(new GameObject("Rotated"));
            root.transform.position = new Vector3(10, 0, 0);
            root.transform.rotation = Quaternion.Euler(0, 90, 0);
            GameObject a = MakeObject("a", MakeMesh(3), m_Material, 0, root.transform);
            GameObject b = MakeObject("b", MakeMesh(3), m_Material, 0, root.transform);
            Mesh outsideMesh = MakeMesh(3);
            GameObject outside = MakeObject("outside", outsideMesh, m_Material);
            MakeObject("outside too", MakeMesh(3), m_Material);
            a.transform.position = new Vector3(10, 0, 5); // (-5, 0, 0) in the root's space
            b.transform.position = new Vector3(10, 0, 0); // the root's origin
            a.transform.rotation = Quaternion.identity;
            b.transform.rotation = Quaternion.identity;
            StaticBatchingUtility.Combine(root);
            Mesh combined = a.GetComponent<MeshFilter>().sharedMesh;
            Assert.AreEqual("Combined Mesh (root: Rotated)", combined.name);
            Assert.AreEqual(root.transform, a.renderer.staticBatchRootTransform);
            Assert.AreSame(outsideMesh, outside.GetComponent<MeshFilter>().sharedMesh);
            // The sources' x axis is the root's z axis: corners (0..1, 0..1, 0) end on z.
            Bounds bounds = combined.bounds;
            Vector3[] expected = {new Vector3(-5, 0, 0), new Vector3(0, 1, 1)};
            Vector3[] actual = {bounds.min, bounds.max};
            for (int i = 0; i < 2; ++i)
                Assert.Less((expected[i] - actual[i]).magnitude, 1e-4f, "corner " + i + ": " + actual[i]);
        }

        [Test]
        public void ObjectsThatDoNotQualifyAreSkippedSilently()
        {
            GameObject root = Keep(new GameObject("Level"));
            var kept = new List<KeyValuePair<GameObject, Mesh>>();
            GameObject noFilter = Keep(new GameObject("no filter", typeof(MeshRenderer)));
            noFilter.transform.parent = root.transform;
            GameObject nullMesh = MakeObject("null mesh", null, m_Material, 0, root.transform);
            Mesh unreadable = MakeMesh(3);
            unreadable.UploadMeshData(true);
            kept.Add(new KeyValuePair<GameObject, Mesh>(MakeObject("unreadable", unreadable, m_Material, 0, root.transform), unreadable));
            Mesh lone = MakeMesh(3);
            GameObject noRenderer = Keep(new GameObject("no renderer", typeof(MeshFilter)));
            noRenderer.GetComponent<MeshFilter>().sharedMesh = lone;
            noRenderer.transform.parent = root.transform;
            kept.Add(new KeyValuePair<GameObject, Mesh>(noRenderer, lone));
            Mesh disabledMesh = MakeMesh(3);
            GameObject disabled = MakeObject("disabled", disabledMesh, m_Material, 0, root.transform);
            disabled.renderer.enabled = false;
            kept.Add(new KeyValuePair<GameObject, Mesh>(disabled, disabledMesh));
            Mesh only = MakeMesh(3);
            kept.Add(new KeyValuePair<GameObject, Mesh>(MakeObject("the only candidate", only, m_Material, 0, root.transform), only));

            StaticBatchingUtility.Combine(root);
            foreach (var pair in kept)
                Assert.AreSame(pair.Value, pair.Key.GetComponent<MeshFilter>().sharedMesh, pair.Key.name);
            Assert.IsNull(nullMesh.GetComponent<MeshFilter>().sharedMesh);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", -1), "nothing is logged");
        }

        [Test]
        public void ASecondCombineLeavesTheFirstBatchInPlace()
        {
            GameObject root = Keep(new GameObject("Level"));
            GameObject a = MakeObject("a", MakeMesh(3), m_Material, 0, root.transform);
            GameObject b = MakeObject("b", MakeMesh(3), m_Material, 0, root.transform);
            StaticBatchingUtility.Combine(root);
            Mesh first = a.GetComponent<MeshFilter>().sharedMesh;
            int index = a.renderer.staticBatchIndex;
            StaticBatchingUtility.Combine(root);
            Assert.AreSame(first, a.GetComponent<MeshFilter>().sharedMesh);
            Assert.AreSame(first, b.GetComponent<MeshFilter>().sharedMesh);
            Assert.AreEqual(index, a.renderer.staticBatchIndex);
        }

        [Test]
        public void ObjectsAreOrderedByMaterialIdThenLightmapIndex()
        {
            Material m1 = Keep(new Material(TestShaders.Lit));
            Material m2 = Keep(new Material(TestShaders.Lit));
            if (m1.GetInstanceID() > m2.GetInstanceID())
            {
                Material t = m1; m1 = m2; m2 = t;
            }
            GameObject m2Light1 = MakeObject("m2 light 1", MakeMesh(3), m2, 1);
            GameObject m1Light5 = MakeObject("m1", MakeMesh(3), m1, 5);
            GameObject m2Light0 = MakeObject("m2 light 0", MakeMesh(3), m2, 0);
            GameObject bare = Keep(new GameObject("no renderer"));
            GameObject[] gos = {m2Light1, m1Light5, m2Light0, bare, null};
            Array.Sort(gos, new StaticBatchingOrder());
            // null and renderer-less objects share the keys (0, -1); material IDs may be negative.
            var expected = new List<KeyValuePair<int, int>> {
                new KeyValuePair<int, int>(0, -1), new KeyValuePair<int, int>(0, -1),
                new KeyValuePair<int, int>(m1.GetInstanceID(), 5), new KeyValuePair<int, int>(m2.GetInstanceID(), 0),
                new KeyValuePair<int, int>(m2.GetInstanceID(), 1)};
            expected.Sort((x, y) => x.Key != y.Key ? x.Key.CompareTo(y.Key) : x.Value.CompareTo(y.Value));
            for (int i = 0; i < gos.Length; ++i)
            {
                Renderer r = gos[i] == null ? null : gos[i].renderer;
                int material = r == null ? 0 : r.sharedMaterial.GetInstanceID();
                int lightmap = r == null ? -1 : r.lightmapIndex;
                Assert.AreEqual(expected[i], new KeyValuePair<int, int>(material, lightmap), "position " + i);
            }

            GameObject[] given = {m2Light1, null, m1Light5, bare, m2Light0};
            StaticBatchingUtility.Combine(given, null);
            var order = new StaticBatchingOrder();
            for (int i = 1; i < given.Length; ++i)
                Assert.LessOrEqual(order.Compare(given[i - 1], given[i]), 0, "Combine sorts the given array in place, position " + i);
            Mesh combined = m1Light5.GetComponent<MeshFilter>().sharedMesh;
            Assert.AreEqual(3, combined.subMeshCount);
            foreach (GameObject go in new[] {m2Light1, m1Light5, m2Light0})
            {
                Assert.AreSame(combined, go.GetComponent<MeshFilter>().sharedMesh, go.name);
                Assert.IsTrue(go.renderer.enabled, go.name);
            }
        }

        [Test]
        public void DestroyedObjectsAndADestroyedRootCombineAsWithNoRoot()
        {
            GameObject root = Keep(new GameObject("Gone"));
            GameObject gone = MakeObject("gone", MakeMesh(3), m_Material);
            GameObject a = MakeObject("a", MakeMesh(3), m_Material);
            GameObject b = MakeObject("b", MakeMesh(3), m_Material);
            Object.DestroyImmediate(gone);
            Object.DestroyImmediate(root);
            StaticBatchingUtility.Combine(new[] {a, gone, null, b}, root);
            Mesh combined = a.GetComponent<MeshFilter>().sharedMesh;
            Assert.AreEqual("Combined Mesh (root: scene)", combined.name);
            Assert.IsNull(a.renderer.staticBatchRootTransform);
        }

        [Test]
        public void OnlyStaticBatchableObjectsCombineNothingHere()
        {
            GameObject root = Keep(new GameObject("Level"));
            Mesh mesh = MakeMesh(3);
            GameObject a = MakeObject("a", mesh, m_Material, 0, root.transform);
            MakeObject("b", MakeMesh(3), m_Material, 0, root.transform);
            StaticBatchingCore.Combine(root, true);
            Assert.AreSame(mesh, a.GetComponent<MeshFilter>().sharedMesh);
        }
    }
}
