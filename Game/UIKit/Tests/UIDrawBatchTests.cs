using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIDrawBatchTests : PanelFixture
    {
        UIDrawBatch Batch(Material material = null, Shader shader = null)
        {
            UIDrawBatch batch = UIDrawBatch.Create(panel, material, null, shader);
            batch.clipPanel = panel;
            return batch;
        }

        static void Fill(UIDrawBatch batch, int vertices, int colors = -1)
        {
            for (int i = 0; i < vertices; ++i)
            {
                batch.vertices.Add(new Vector3(i, i, 0f));
                batch.uvs.Add(Vector2.zero);
            }
            for (int i = 0; i < (colors < 0 ? vertices : colors); ++i)
                batch.colors.Add(new Color32(255, 255, 255, 255));
        }

        static void AssertEmptied(UIDrawBatch batch)
        {
            Assert.AreEqual(0, batch.vertices.count + batch.uvs.count + batch.colors.count + batch.normals.count + batch.tangents.count,
                            "the five lists are emptied");
        }

        [Test]
        public void TwoQuadsGetTwoTrianglesEach()
        {
            UIDrawBatch batch = Batch();
            Fill(batch, 8);
            batch.BuildMesh();
            CollectionAssert.AreEqual(new[] { 0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4 }, batch.mesh.triangles);
            Assert.AreEqual(4, batch.GetTriangleCount());
            AssertEmptied(batch);
            Assert.AreSame(batch.mesh, batch.meshFilter.sharedMesh);
            Assert.AreEqual(4, batch.mesh.hideFlags);
            Assert.AreEqual(12, batch.GetRenderMaterial().hideFlags);
        }

        [TestCase(6, -1)]
        [TestCase(8, 4)]
        [TestCase(0, -1)]
        public void ListsThatAreNotWholeQuadsClearTheMesh(int vertices, int colors)
        {
            UIDrawBatch batch = Batch();
            Fill(batch, 8);
            batch.BuildMesh();
            Fill(batch, vertices, colors);
            batch.BuildMesh();
            Assert.AreEqual(1, Errors("do not form whole quads"));
            Assert.AreEqual(0, batch.meshFilter.sharedMesh.vertexCount, "the mesh is cleared");
            AssertEmptied(batch);
        }

        [TestCase(65000, false)]
        [TestCase(64996, true)]
        public void SixtyFiveThousandVerticesAreRejected(int vertices, bool accepted)
        {
            UIDrawBatch batch = Batch();
            Fill(batch, vertices);
            batch.BuildMesh();
            Assert.AreEqual(accepted ? 0 : 1, Errors("too many for one batch"));
            Assert.AreEqual(accepted ? vertices / 2 : 0, batch.GetTriangleCount());
            Assert.AreEqual(accepted ? vertices : 0, batch.meshFilter.sharedMesh != null ? batch.meshFilter.sharedMesh.vertexCount : 0);
            AssertEmptied(batch);
        }

        [TestCase(20, 32)]
        [TestCase(8, 8)]
        public void TheWholeStorageIsHandedOverUnlessLessThanHalfIsUsed(int vertices, int meshVertices)
        {
            UIDrawBatch batch = Batch();
            Fill(batch, vertices);
            Assert.AreEqual(32, batch.vertices.items.Length);
            batch.BuildMesh();
            Assert.AreEqual(meshVertices, batch.mesh.vertexCount);
            Assert.AreEqual(vertices / 2, batch.GetTriangleCount());
        }

        [Test]
        public void IndexArraysAreSharedByLengthAndElevenAreKept()
        {
            UIDrawBatch.indexBufferCache.Clear();
            UIDrawBatch a = Batch(), b = Batch();
            Fill(a, 8);
            Fill(b, 8);
            a.BuildMesh();
            b.BuildMesh();
            Assert.AreSame(a.indices, b.indices);
            for (int quads = 1; quads <= 12; ++quads)
                UIDrawBatch.GetIndexBuffer(quads * 4, quads * 6);
            Assert.AreEqual(11, UIDrawBatch.indexBufferCache.Count);
        }

        [TestCase("Hidden/UIKit/Colored 2", 1, "Hidden/UIKit/Colored 1")]
        [TestCase("Hidden/UIKit/Colored 2", 0, "UIKit/Colored")]
        [TestCase("UIKit/Colored", 3, "Hidden/UIKit/Colored 3")]
        public void TheShaderVariantFollowsTheSoftClipsOfTheChain(string baseShader, int softClips, string drawn)
        {
            UIPanel clip = panel;
            for (int i = 1; i < softClips; ++i)
                clip = ChildPanel("Inner " + i, clip.gameObject);
            Frames(1);
            for (UIPanel p = clip; p != null; p = p.parentPanel)
                p.clipMode = UIClipMode.SoftEdges;
            if (softClips == 0)
                panel.clipMode = UIClipMode.NoClip;
            UIDrawBatch batch = UIDrawBatch.Create(clip, null, null, Shader.Find(baseShader));
            batch.clipPanel = clip;
            Fill(batch, 4);
            batch.BuildMesh();
            Assert.AreEqual(drawn, batch.GetRenderMaterial().shader.name);
            Assert.AreEqual(softClips, batch.clipCount);
        }

        [Test]
        public void TheSingleClipFallbackGetsTheAreaAsTextureOffsetAndScale()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipFeather = new Vector2(4f, 5f);
            UIDrawBatch batch = Batch(null, Shader.Find("UIKit/Test"));
            Fill(batch, 4);
            batch.BuildMesh();
            Assert.IsTrue(batch.legacyClipShader);
            Assert.AreEqual("UIKit/Test (AlphaClip)", batch.GetRenderMaterial().shader.name);
            panel.batchClipRegion = new Vector4(10f, 20f, 150f, 100f);
            batch.SendMessage("OnWillRenderObject");
            Material m = batch.GetRenderMaterial();
            Assert.AreEqual(-10f / 150f, m.mainTextureOffset.x, 1e-5f);
            Assert.AreEqual(-20f / 100f, m.mainTextureOffset.y, 1e-5f);
            Assert.AreEqual(1f / 150f, m.mainTextureScale.x, 1e-6f);
            Assert.AreEqual(1f / 100f, m.mainTextureScale.y, 1e-6f);
            AssertNear(new Vector4(150f / 4f, 100f / 5f, 0f, 0f), m.GetVector("_ClipSharpness"), 1e-4f, "sharpness");
        }

        [Test]
        public void AShaderWithoutVariantsStillGetsAMaterialAndOneError()
        {
            UIPanel inner = ChildPanel("Inner", panel.gameObject);
            Frames(1);
            panel.clipMode = inner.clipMode = UIClipMode.SoftEdges;
            UIDrawBatch batch = UIDrawBatch.Create(inner, null, null, Shader.Find("UIKit/Test"));
            batch.clipPanel = inner;
            Fill(batch, 4);
            batch.BuildMesh();
            Assert.IsNotNull(batch.GetRenderMaterial());
            Assert.AreEqual(1, Errors("no shader \"UIKit/Test\" for 2 soft clip"));
        }

        [Test]
        public void ThePanelsRegionAndSoftnessBecomeTheFirstClipLevel()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 300f, 200f);
            panel.clipFeather = new Vector2(4f, 4f);
            panel.UpdateDrawBatches();
            UIDrawBatch batch = Batch();
            Fill(batch, 4);
            batch.BuildMesh();
            batch.SendMessage("OnWillRenderObject");
            Material m = batch.GetRenderMaterial();
            AssertNear(new Vector4(0f, 0f, 1f / 150f, 1f / 100f), m.GetVector("_ClipRange0"), 1e-6f, "range 0");
            AssertNear(new Vector4(37.5f, 25f, 0f, 1f), m.GetVector("_ClipArgs0"), 1e-5f, "args 0");
        }

        [TestCase(0f, 0f, 1f)]
        [TestCase(30f, 0.5f, 0.866025f)]
        public void AParentLevelIsTakenRelativeToTheBatchsPanel(float turn, float sin, float cos)
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 200f, 200f);
            panel.clipFeather = new Vector2(4f, 4f);
            UIPanel inner = ChildPanel("Inner", panel.gameObject);
            inner.transform.localPosition = new Vector3(20f, 10f, 0f);
            inner.transform.localRotation = Quaternion.Euler(0f, 0f, turn);
            Frames(1);
            inner.clipMode = UIClipMode.SoftEdges;
            panel.UpdateDrawBatches();
            inner.UpdateDrawBatches();
            UIDrawBatch batch = UIDrawBatch.Create(inner, null, null, null);
            batch.clipPanel = inner;
            Fill(batch, 4);
            batch.BuildMesh();
            batch.SendMessage("OnWillRenderObject");
            Material m = batch.GetRenderMaterial();
            if (turn == 0f)
                AssertNear(new Vector4(0.2f, 0.1f, 0.01f, 0.01f), m.GetVector("_ClipRange1"), 1e-5f, "range 1");
            AssertNear(new Vector4(25f, 25f, sin, cos), m.GetVector("_ClipArgs1"), 1e-4f, "args 1");
            Assert.AreEqual(0, Warnings("turned about x or y"));
        }

        [Test]
        public void AParentTurnedAboutXWarnsAndOnlyItsZTurnIsUsed()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            UIPanel inner = ChildPanel("Inner", panel.gameObject);
            inner.transform.localRotation = Quaternion.Euler(-10f, 0f, 0f);
            Frames(1);
            inner.clipMode = UIClipMode.SoftEdges;
            UIDrawBatch batch = UIDrawBatch.Create(inner, null, null, null);
            batch.clipPanel = inner;
            Fill(batch, 4);
            batch.BuildMesh();
            batch.SendMessage("OnWillRenderObject");
            Assert.AreEqual(1, Warnings("turned about x or y"));
            AssertNear(new Vector4(0f, 1f, 0f, 0f), new Vector4(batch.GetRenderMaterial().GetVector("_ClipArgs1").z,
                                                                 batch.GetRenderMaterial().GetVector("_ClipArgs1").w), 1e-4f, "no z turn");
        }

        [TestCase(0f, 4f, 150f, 1000f, 25f)]
        [TestCase(-2f, 4f, 150f, 1000f, 25f)]
        [TestCase(4f, 4f, 0f, 0f, 0f)]
        [TestCase(0f, 0f, 0.5f, 0f, 0f)]
        public void SharpnessAndRangeStayFinite(float softX, float softY, float halfWidth, float sharpX, float sharpY)
        {
            UIDrawBatch batch = Batch();
            Fill(batch, 4);
            batch.BuildMesh();
            batch.ApplyClipRegion(0, new Vector4(0f, 0f, halfWidth, 100f), new Vector2(softX, softY), 0f);
            Vector4 range = batch.GetRenderMaterial().GetVector("_ClipRange0");
            Vector4 args = batch.GetRenderMaterial().GetVector("_ClipArgs0");
            Assert.AreEqual(sharpX, args.x, 1e-4f);
            Assert.AreEqual(sharpY, args.y, 1e-4f);
            Assert.IsFalse(float.IsNaN(range.x) || float.IsInfinity(range.z), "finite range " + range);
        }

        [Test]
        public void AReleasedBatchIsReusedWhilePlayingAndDestroyedOtherwise()
        {
            UIDrawBatch batch = UIDrawBatch.Acquire(null);
            Assert.AreEqual("UIDrawBatch", batch.gameObject.name);
            UIDrawBatch.Release(batch);
            Assert.IsFalse(batch.gameObject.activeSelf);
            UIDrawBatch again = UIDrawBatch.Acquire("B");
            Assert.AreSame(batch, again);
            Assert.AreEqual("B", again.gameObject.name);
            Assert.IsTrue(again.gameObject.activeSelf);

            ObjectCalls.SetWorldPlaying(false);
            UIDrawBatch.Release(again);
            Assert.AreEqual(0, UIDrawBatch.inactiveBatches.count);
            Assert.IsTrue(again == null, "destroyed");
            Assert.AreEqual(0, Errors("Destroy"));
        }

        [Test]
        public void ABatchOfADestroyedPanelIsStillReleasedCleanly()
        {
            Quad("W", 0);
            Frames(2);
            UIDrawBatch batch = panel.drawBatches[0];
            Object.DestroyImmediate(panel.gameObject);
            Assert.DoesNotThrow(() => Frames(2));
            Assert.IsTrue(batch == null || !batch.gameObject.activeSelf, "nothing of it is drawn");
        }
    }
}
