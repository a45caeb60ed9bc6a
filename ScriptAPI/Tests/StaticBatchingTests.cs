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
}
