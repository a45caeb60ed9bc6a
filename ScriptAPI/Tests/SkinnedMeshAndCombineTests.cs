using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Mesh combining through the script API: merged and per-part submeshes, the part matrices, and
    // the combiner's refusals and warnings with the target left as it was.
    [TestFixture]
    public class CombineMeshesTests
    {
        private const int kError = 1;
        private const int kWarning = 512;

        private Mesh m_A, m_B, m_C, m_Target;

        private static Mesh MakeMesh(string name, Vector3[] vertices, int[] triangles)
        {
            var mesh = new Mesh();
            mesh.name = name;
            mesh.vertices = vertices;
            mesh.triangles = triangles;
            return mesh;
        }

        private static Matrix4x4 Translation(float x, float y, float z)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m[0, 3] = x;
            m[1, 3] = y;
            m[2, 3] = z;
            return m;
        }

        private static CombineInstance Part(Mesh mesh, Matrix4x4 transform)
        {
            var part = new CombineInstance();
            part.mesh = mesh;
            part.transform = transform;
            return part;
        }

        [SetUp]
        public void MakeMeshes()
        {
            m_A = MakeMesh("A", new[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) }, new[] { 0, 1, 2 });
            m_B = MakeMesh("B", new[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0) },
                           new[] { 0, 2, 1, 1, 2, 3 });
            m_C = MakeMesh("C", new[] { new Vector3(0, 0, 1), new Vector3(0, 1, 1), new Vector3(1, 0, 1) }, new[] { 0, 1, 2 });
            m_Target = MakeMesh("Target", new[] { new Vector3(7, 7, 7), new Vector3(8, 7, 7), new Vector3(7, 8, 7) }, new[] { 0, 1, 2 });
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyMeshes()
        {
            foreach (Mesh mesh in new[] { m_A, m_B, m_C, m_Target })
                Object.DestroyImmediate(mesh);
            LifecycleCalls.StartLogCapture();
        }

        private CombineInstance[] ThreeParts()
        {
            Matrix4x4 scaled = Matrix4x4.identity;
            scaled[0, 0] = 2;
            scaled[1, 1] = 3;
            return new[] { Part(m_A, Translation(10, 0, 0)), Part(m_B, scaled), Part(m_C, Translation(0, 0, -1)) };
        }

        private static readonly Vector3[] kTransformed =
        {
            new Vector3(10, 0, 0), new Vector3(11, 0, 0), new Vector3(10, 1, 0),
            new Vector3(0, 0, 0), new Vector3(2, 0, 0), new Vector3(0, 3, 0), new Vector3(2, 3, 0),
            new Vector3(0, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 0, 0)
        };

        [Test]
        public void MergedPartsGiveOneSubmeshOfAllTrianglesWithMovedVertices()
        {
            m_Target.CombineMeshes(ThreeParts(), true, true);
            Assert.AreEqual(kTransformed, m_Target.vertices);
            Assert.AreEqual(1, m_Target.subMeshCount);
            Assert.AreEqual(new[] { 0, 1, 2, 3, 5, 4, 4, 5, 6, 7, 8, 9 }, m_Target.GetTriangles(0));
            Assert.AreEqual(new Vector3(5.5f, 1.5f, 0), m_Target.bounds.center, "the bounds are recalculated");
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", kError) + LifecycleCalls.CapturedLogCount("", kWarning));
        }

        [Test]
        public void UnmergedPartsGiveOneSubmeshEach()
        {
            m_Target.CombineMeshes(ThreeParts(), false);
            Assert.AreEqual(kTransformed, m_Target.vertices, "the two-argument form applies the matrices");
            Assert.AreEqual(3, m_Target.subMeshCount);
            Assert.AreEqual(new[] { 0, 1, 2 }, m_Target.GetTriangles(0));
            Assert.AreEqual(new[] { 3, 5, 4, 4, 5, 6 }, m_Target.GetTriangles(1));
            Assert.AreEqual(new[] { 7, 8, 9 }, m_Target.GetTriangles(2));
        }

        [Test]
        public void WithoutMatricesTheVerticesStayAsTheyAre()
        {
            m_Target.CombineMeshes(ThreeParts(), true, false);
            Vector3[] vertices = m_Target.vertices;
            Assert.AreEqual(10, vertices.Length);
            Assert.AreEqual(m_B.vertices[3], vertices[6]);
            Assert.AreEqual(m_C.vertices[0], vertices[7]);
            m_Target.CombineMeshes(ThreeParts());
            Assert.AreEqual(kTransformed, m_Target.vertices, "the one-argument form merges and applies the matrices");
            Assert.AreEqual(1, m_Target.subMeshCount);
        }

        [Test]
        public void ANullPartWarnsAndTheRestAreCombined()
        {
            CombineInstance[] parts = ThreeParts();
            parts[1].mesh = null;
            m_Target.CombineMeshes(parts);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Combine mesh instance 1 is null.", kWarning));
            Assert.AreEqual(6, m_Target.vertexCount);
            Assert.AreEqual(new[] { 0, 1, 2, 3, 4, 5 }, m_Target.GetTriangles(0));
            Assert.AreEqual(new Vector3(0, 0, 0), m_Target.vertices[3], "the third part's matrix still applies");
        }

        [Test]
        public void ADestroyedPartMeshCountsAsNull()
        {
            CombineInstance[] parts = ThreeParts();
            var gone = new Mesh();
            parts[0].mesh = gone;
            Object.DestroyImmediate(gone);
            m_Target.CombineMeshes(parts);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Combine mesh instance 0 is null.", kWarning));
            Assert.AreEqual(7, m_Target.vertexCount);
        }

        [Test]
        public void ABadSubmeshIndexWarnsAndTheOtherPartsAreCombined()
        {
            CombineInstance[] parts = ThreeParts();
            parts[2].subMeshIndex = 5;
            m_Target.CombineMeshes(parts);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Submesh index 5 is invalid for mesh C.", kWarning));
            int[] triangles = m_Target.GetTriangles(0);
            Assert.AreEqual(new[] { 0, 1, 2, 3, 5, 4, 4, 5, 6 }, triangles, "the bad part adds no triangles");
        }

        [Test]
        public void EachRecordTakesItsOwnSubmesh()
        {
            m_B.subMeshCount = 2;
            m_B.SetTriangles(new[] { 0, 2, 1 }, 0);
            m_B.SetTriangles(new[] { 1, 2, 3 }, 1);
            var parts = new[] { Part(m_B, Matrix4x4.identity), Part(m_B, Translation(5, 0, 0)) };
            parts[1].subMeshIndex = 1;
            m_Target.CombineMeshes(parts, false);
            Assert.AreEqual(2, m_Target.subMeshCount);
            Assert.AreEqual(new[] { 0, 2, 1 }, m_Target.GetTriangles(0));
            Assert.AreEqual(new[] { 5, 6, 7 }, m_Target.GetTriangles(1), "the second record's submesh 1, after the first's vertices");
            Assert.AreEqual(new Vector3(6, 1, 0), m_Target.vertices[7]);
        }

        public enum Refusal
        {
            SourceIsTarget,
            TargetNotReadable,
            SourceNotReadable
        }

        [TestCase(Refusal.SourceIsTarget, "Cannot combine into a mesh that is also in the CombineInstances input: Target")]
        [TestCase(Refusal.TargetNotReadable, "Cannot combine into mesh that does not allow access: Target")]
        [TestCase(Refusal.SourceNotReadable, "Cannot combine mesh that does not allow access: B")]
        public void RefusalsLogAndLeaveTheTargetAlone(Refusal refusal, string message)
        {
            CombineInstance[] parts = ThreeParts();
            if (refusal == Refusal.SourceIsTarget)
                parts[2].mesh = m_Target;
            else if (refusal == Refusal.SourceNotReadable)
                m_B.UploadMeshData(true);
            else
            {
                m_Target.UploadMeshData(true);
                LifecycleCalls.StartLogCapture();
            }
            m_Target.CombineMeshes(parts);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(message, kError));
            Assert.AreEqual(3, m_Target.vertexCount, "the target keeps its vertices");
            Assert.AreEqual(1, m_Target.subMeshCount);
            if (refusal != Refusal.TargetNotReadable)
                Assert.AreEqual(new Vector3(8, 7, 7), m_Target.vertices[1]);
        }

        [Test]
        public void NoPartsLeaveAnEmptyMeshAndADeadTargetRaises()
        {
            m_Target.CombineMeshes(new CombineInstance[0]);
            Assert.AreEqual(0, m_Target.vertexCount);
            m_Target.CombineMeshes(null);
            Assert.AreEqual(0, m_Target.vertexCount, "a null array is no parts");
            var gone = new Mesh();
            Object.DestroyImmediate(gone);
            Assert.Throws<NullReferenceException>(() => gone.CombineMeshes(ThreeParts()));
        }
    }

    // The skinned mesh renderer's script API: bones with empty entries, the root bone as a
    // transform's ID only, stored settings, baking's required mesh and the blend-shape weights.
    [TestFixture]
    public class SkinnedMeshRendererBindingTests
    {
        private GameObject m_Object;
        private SkinnedMeshRenderer m_Renderer;
        private Mesh m_Mesh;

        [SetUp]
        public void MakeRenderer()
        {
            m_Object = new GameObject("Skinned", typeof(SkinnedMeshRenderer));
            m_Renderer = m_Object.GetComponent<SkinnedMeshRenderer>();
            m_Mesh = new Mesh();
            m_Mesh.vertices = new[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
            m_Mesh.triangles = new[] { 0, 1, 2 };
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyRenderer()
        {
            Object.DestroyImmediate(m_Object);
            Object.DestroyImmediate(m_Mesh);
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void BonesKeepTheirEmptyEntries()
        {
            var hip = new GameObject("Hip").transform;
            var knee = new GameObject("Knee").transform;
            m_Renderer.bones = new[] { hip, null, knee };
            Transform[] bones = m_Renderer.bones;
            Assert.AreEqual(3, bones.Length);
            Assert.AreSame(hip, bones[0]);
            Assert.IsNull(bones[1]);
            Assert.AreSame(knee, bones[2]);
            Object.DestroyImmediate(knee.gameObject);
            Assert.IsNull(m_Renderer.bones[2], "a bone that is gone reads as null");
            m_Renderer.bones = null;
            Assert.AreEqual(0, m_Renderer.bones.Length, "a null array empties the list");
            Object.DestroyImmediate(hip.gameObject);
        }

        [Test]
        public void TheRootBoneIsATransformOrNone()
        {
            Transform root = new GameObject("Root").transform;
            m_Renderer.rootBone = root;
            Assert.AreSame(root, m_Renderer.rootBone);
            Assert.AreEqual(root.GetInstanceID(), SceneRendererCalls.RootBoneID(m_Renderer));
            Assert.IsTrue(SceneRendererCalls.SetPropertyUnchecked(m_Renderer, "rootBone", m_Mesh));
            Assert.AreEqual(0, SceneRendererCalls.RootBoneID(m_Renderer), "an object that is not a transform stores none");
            m_Renderer.rootBone = root;
            m_Renderer.rootBone = null;
            Assert.AreEqual(0, SceneRendererCalls.RootBoneID(m_Renderer));
            Assert.IsNull(m_Renderer.rootBone);
            Object.DestroyImmediate(root.gameObject);
        }

        [Test]
        public void SettingsRoundTrip()
        {
            Assert.IsTrue(m_Renderer.legacyFlag);
            m_Renderer.legacyFlag = false;
            Assert.IsTrue(m_Renderer.legacyFlag, "the legacy flag ignores what is set");

            m_Renderer.quality = SkinQuality.Bone2;
            Assert.AreEqual(SkinQuality.Bone2, m_Renderer.quality);
            m_Renderer.quality = (SkinQuality)3;
            Assert.AreEqual((SkinQuality)3, m_Renderer.quality, "stored unchanged");

            m_Renderer.sharedMesh = m_Mesh;
            Assert.AreSame(m_Mesh, m_Renderer.sharedMesh);
            m_Renderer.sharedMesh = null;
            Assert.IsNull(m_Renderer.sharedMesh);

            foreach (bool value in new[] { true, false })
            {
                m_Renderer.updateWhenOffscreen = value;
                Assert.AreEqual(value, m_Renderer.updateWhenOffscreen);
            }

            var bounds = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
            m_Renderer.localBounds = bounds;
            Assert.AreEqual(bounds, m_Renderer.localBounds);
        }

        [Test]
        public void BakeMeshNeedsAMesh()
        {
            Assert.Throws<NullReferenceException>(() => m_Renderer.BakeMesh(null));
            var gone = new Mesh();
            Object.DestroyImmediate(gone);
            Assert.Throws<NullReferenceException>(() => m_Renderer.BakeMesh(gone));
            // One bone moved by (5, 0, 0) from its bind pose carries every vertex with it.
            Transform bone = new GameObject("Bone").transform;
            bone.position = new Vector3(5, 0, 0);
            var weight = new BoneWeight();
            weight.weight0 = 1;
            m_Mesh.boneWeights = new[] { weight, weight, weight };
            m_Mesh.bindposes = new[] { Matrix4x4.identity };
            m_Renderer.bones = new[] { bone };
            m_Renderer.sharedMesh = m_Mesh;
            var baked = new Mesh();
            m_Renderer.BakeMesh(baked);
            Assert.AreEqual(new[] { new Vector3(5, 0, 0), new Vector3(6, 0, 0), new Vector3(5, 1, 0) }, baked.vertices);
            Assert.AreEqual(m_Mesh.triangles, baked.triangles);
            Assert.AreEqual(new Vector3(0, 0, 0), m_Mesh.vertices[0], "the source mesh is left alone");
            Object.DestroyImmediate(baked);
            Object.DestroyImmediate(bone.gameObject);
        }

        [Test]
        public void BlendShapeWeightsOutOfRange()
        {
            MeshCalls.AddBlendShape(m_Mesh, "Smile");
            MeshCalls.AddBlendShape(m_Mesh, "Frown");
            m_Renderer.sharedMesh = m_Mesh;
            m_Renderer.SetBlendShapeWeight(1, 40);
            Assert.AreEqual(40.0f, m_Renderer.GetBlendShapeWeight(1));
            Assert.AreEqual(0.0f, m_Renderer.GetBlendShapeWeight(0));
            foreach (int index in new[] { -1, 2 })
                Assert.AreEqual(0.0f, m_Renderer.GetBlendShapeWeight(index));
            m_Renderer.SetBlendShapeWeight(2, 5);
            m_Renderer.SetBlendShapeWeight(-1, 5);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Array index (2) is out of bounds (size=2)", 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Array index (-1) is out of bounds (size=2)", 1));
            Assert.AreEqual(40.0f, m_Renderer.GetBlendShapeWeight(1), "a refused set changes nothing");
        }

        [Test]
        public void DeadRenderersRaise()
        {
            var go = new GameObject("Gone", typeof(SkinnedMeshRenderer));
            SkinnedMeshRenderer gone = go.GetComponent<SkinnedMeshRenderer>();
            Object.DestroyImmediate(go);
            Assert.Throws<NullReferenceException>(() => { Transform[] unused = gone.bones; });
            Assert.Throws<NullReferenceException>(() => gone.quality = SkinQuality.Bone1);
            Assert.Throws<NullReferenceException>(() => gone.SetBlendShapeWeight(0, 1));
        }
    }
}
