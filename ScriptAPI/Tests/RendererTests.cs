using System;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The script API of the renderer base on a mesh renderer of the test host: materials and the
    // renderer's own instances, lightmap and sorting values, subsets, bounds, property blocks and
    // the immediate Render on the recording device; and the pass check of a script SetPass.
    [TestFixture]
    public class RendererTests
    {
        private GameObject m_Object;
        private MeshRenderer m_Renderer;
        private Mesh m_Mesh;
        private Material m_Material;

        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        [SetUp]
        public void MakeRenderer()
        {
            m_Object = new GameObject("Drawn", typeof(MeshFilter), typeof(MeshRenderer));
            m_Renderer = m_Object.GetComponent<MeshRenderer>();
            m_Mesh = new Mesh();
            m_Mesh.vertices = new[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(-1, 1, 0), new Vector3(1, 3, 2) };
            m_Mesh.triangles = new[] { 0, 1, 2, 2, 1, 3 };
            m_Object.GetComponent<MeshFilter>().sharedMesh = m_Mesh;
            m_Material = new Material(TestShaders.Lit);
            m_Material.name = "Ground";
            m_Renderer.sharedMaterial = m_Material;
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyRenderer()
        {
            Object.DestroyImmediate(m_Object);
            Object.DestroyImmediate(m_Mesh);
            if (m_Material)
                Object.DestroyImmediate(m_Material.shader, true);
            if (m_Material)
                Object.DestroyImmediate(m_Material, true);
            MeshCalls.EndDrawCapture();
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void MaterialGivesTheRendererItsOwnInstanceOnce()
        {
            Material own = m_Renderer.material;
            Assert.AreNotSame(m_Material, own);
            Assert.AreEqual("Ground (Instance)", own.name);
            Assert.AreSame(own, m_Renderer.material);
            Assert.AreSame(own, m_Renderer.sharedMaterial);
            Assert.AreEqual(1, m_Renderer.sharedMaterials.Length);
            Assert.AreEqual("Ground", m_Material.name, "the shared material is left alone");
            Object.DestroyImmediate(own);
        }

        [Test]
        public void MaterialsWithoutSlots()
        {
            m_Renderer.sharedMaterials = new Material[0];
            Assert.IsNull(m_Renderer.sharedMaterial);
            Assert.AreEqual(0, m_Renderer.sharedMaterials.Length, "the shared accessor adds no slot");
            Material own = m_Renderer.material;
            Assert.IsNotNull(own, "the default material stands in");
            StringAssert.EndsWith(" (Instance)", own.name);
            Assert.AreEqual(1, m_Renderer.sharedMaterials.Length);
            Assert.AreSame(own, m_Renderer.sharedMaterials[0]);
            Object.DestroyImmediate(own);
        }

        [Test]
        public void MaterialArrays()
        {
            var second = new Material(m_Material);
            var third = new Material(m_Material);
            m_Renderer.sharedMaterials = new[] { second, null, third };
            m_Renderer.material = m_Material;
            Material[] slots = m_Renderer.sharedMaterials;
            Assert.AreEqual(3, slots.Length);
            Assert.AreSame(m_Material, slots[0], "only the first slot is replaced");
            Assert.IsNull(slots[1]);
            Assert.AreSame(third, slots[2]);
            Material[] own = m_Renderer.materials;
            Assert.AreEqual(3, own.Length);
            Assert.AreEqual("Ground (Instance)", own[0].name);
            Assert.AreSame(own[2], m_Renderer.sharedMaterials[2], "every slot became the renderer's own");
            foreach (Action call in new Action[] { () => m_Renderer.sharedMaterials = null, () => m_Renderer.materials = null })
            {
                var e = Assert.Throws<NullReferenceException>(() => call());
                Assert.AreEqual("material array is null", e.Message);
            }
            Assert.AreEqual(3, m_Renderer.sharedMaterials.Length, "a null array changes nothing");
            foreach (Material m in own)
                if (m)
                    Object.DestroyImmediate(m);
            Object.DestroyImmediate(second);
            Object.DestroyImmediate(third);
        }

        [TestCase(255, -1, false)]
        [TestCase(-1, -1, false)]
        [TestCase(0, 0, false)]
        [TestCase(254, 254, false)]
        [TestCase(300, -1, true)]
        [TestCase(-2, -1, true)]
        public void LightmapIndex(int value, int readBack, bool logged)
        {
            m_Renderer.lightmapIndex = 3;
            m_Renderer.lightmapIndex = value;
            Assert.AreEqual(readBack, m_Renderer.lightmapIndex);
            Assert.AreEqual(logged ? 1 : 0, Logged("Lightmap index must be less than 256"));
        }

        [TestCase(40000, -25536)]
        [TestCase(-32769, 32767)]
        [TestCase(12, 12)]
        public void SortingOrderIsSixteenBits(int value, int readBack)
        {
            m_Renderer.sortingOrder = value;
            Assert.AreEqual(readBack, m_Renderer.sortingOrder);
        }

        [Test]
        public void AnUnknownSortingLayerIsTheDefaultOne()
        {
            m_Renderer.sortingLayerName = "NoSuchLayer";
            Assert.AreEqual(0, m_Renderer.sortingLayerID);
            Assert.AreEqual("", m_Renderer.sortingLayerName);
            m_Renderer.sortingLayerID = 123456;
            Assert.AreEqual(0, m_Renderer.sortingLayerID);
        }

        [Test]
        public void SubsetIndicesGrowTheMaterials()
        {
            m_Renderer.sharedMaterials = new[] { m_Material, m_Material };
            Assert.IsFalse(m_Renderer.isPartOfStaticBatch);
            m_Renderer.SetSubsetIndex(5, 2);
            Assert.AreEqual(6, m_Renderer.sharedMaterials.Length);
            Assert.AreEqual(new[] { 0, 1, 2, 3, 4, 2 }, MeshCalls.SubsetIndices(m_Renderer));
        }

        [Test]
        public void ValuesAreStoredAsGiven()
        {
            m_Renderer.castShadows = false;
            m_Renderer.receiveShadows = false;
            m_Renderer.useLightProbes = true;
            m_Renderer.lightProbeAnchor = m_Object.transform;
            m_Renderer.lightmapScaleOffset = new Vector4(2, 3, 0.5f, 0.25f);
            Assert.IsFalse(m_Renderer.castShadows);
            Assert.IsFalse(m_Renderer.receiveShadows);
            Assert.IsTrue(m_Renderer.useLightProbes);
            Assert.AreSame(m_Object.transform, m_Renderer.lightProbeAnchor);
            Assert.AreEqual(new Vector4(2, 3, 0.5f, 0.25f), m_Renderer.lightmapScaleOffset);
            m_Renderer.enabled = false;
            Assert.IsFalse(m_Renderer.enabled);
        }

        [Test]
        public void BoundsPreferTheVisibleRendererThenTheFilter()
        {
            m_Object.transform.position = new Vector3(10, 0, 0);
            m_Object.transform.localScale = new Vector3(2, 2, 2);
            // Mesh bounds: center (0, 1, 1), extents (1, 2, 1); in world space (10, 2, 2), (2, 4, 2).
            Bounds shown = m_Renderer.bounds;
            Assert.AreEqual(new Vector3(10, 2, 2), shown.center);
            Assert.AreEqual(new Vector3(2, 4, 2), shown.extents);

            MeshCalls.SetSceneVisibility(m_Renderer, false);
            m_Mesh.bounds = new Bounds(new Vector3(0, 0, 5), new Vector3(1, 1, 1));
            Bounds filtered = m_Renderer.bounds;
            Assert.AreEqual(new Vector3(10, 0, 10), filtered.center, "the mesh filter's bounds in world space");
            Assert.AreEqual(new Vector3(1, 1, 1), filtered.extents, "size 1, scale 2");

            Object.DestroyImmediate(m_Object.GetComponent<MeshFilter>());
            Bounds none = m_Renderer.bounds;
            Assert.AreEqual(Vector3.zero, none.center);
            Assert.AreEqual(Vector3.zero, none.extents);
        }

        [Test]
        public void MatricesAreTheTransformsForRendering()
        {
            m_Object.transform.position = new Vector3(1, 2, 3);
            Assert.AreEqual(new Vector4(1, 2, 3, 1), m_Renderer.localToWorldMatrix.GetColumn(3));
            Assert.AreEqual(new Vector4(-1, -2, -3, 1), m_Renderer.worldToLocalMatrix.GetColumn(3));
        }

        private static Matrix4x4 Translation(float x, float y, float z)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m[0, 3] = x;
            m[1, 3] = y;
            m[2, 3] = z;
            return m;
        }

        [Test]
        public void RenderDrawsOnceWithThePassSetLast()
        {
            m_Object.transform.position = new Vector3(4, 5, 6);
            MeshCalls.ForgetScriptPass();
            Matrix4x4 world = Translation(7, 0, 0), view = Translation(0, 0, -9);

            MeshCalls.BeginDrawCapture(world, view);
            m_Renderer.Render(0);
            Assert.AreEqual(0, MeshCalls.EndDrawCapture());
            Assert.AreEqual(1, Logged("Render requires material.SetPass before!"));

            Assert.IsTrue(m_Material.SetPass(0));
            MeshCalls.BeginDrawCapture(world, view);
            m_Renderer.Render(0);
            Assert.AreEqual(1, MeshCalls.EndDrawCapture(), "one draw");
            Assert.AreEqual(m_Renderer.localToWorldMatrix, MeshCalls.CapturedDrawWorld(), "under the renderer's matrix");
            Assert.AreEqual(world, MeshCalls.DeviceWorld(), "the world matrix is put back");
            Assert.AreEqual(view, MeshCalls.DeviceView(), "the view matrix is put back");
            Assert.AreEqual(1, Logged("Render requires material.SetPass before!"));
        }

        [Test]
        public void APassTheDeviceCannotRunIsNotSet()
        {
            MeshCalls.ForgetScriptPass();
            bool previous = MeshCalls.SetDeviceFixedFunction(false);
            try
            {
                Assert.IsFalse(m_Material.SetPass(0), "fixed-function passes cannot run");
                Assert.IsNull(ShaderCalls.LastPassShader(), "no pass state is recorded");
                m_Renderer.Render(0);
                Assert.AreEqual(1, Logged("Render requires material.SetPass before!"));
            }
            finally
            {
                MeshCalls.SetDeviceFixedFunction(previous);
            }
            Assert.IsTrue(m_Material.SetPass(0));
            Assert.AreSame(m_Material.shader, ShaderCalls.LastPassShader());
        }

        [Test]
        public void PropertyBlocksAreCopiedBothWays()
        {
            var block = new MaterialPropertyBlock();
            block.AddFloat("_Fade", 0.5f);
            m_Renderer.SetPropertyBlock(block);
            block.AddFloat("_Late", 2);

            var read = new MaterialPropertyBlock();
            read.AddFloat("_Other", 9);
            m_Renderer.GetPropertyBlock(read);
            Assert.AreEqual(0.5f, read.GetFloat("_Fade"));
            Assert.AreEqual(0.0f, read.GetFloat("_Late"), "a change after the set does not reach the renderer");
            Assert.AreEqual(0.0f, read.GetFloat("_Other"), "the destination's records are replaced");

            m_Renderer.SetPropertyBlock(block);
            m_Renderer.GetPropertyBlock(read);
            Assert.AreEqual(2.0f, read.GetFloat("_Late"));

            m_Renderer.SetPropertyBlock(null);
            m_Renderer.GetPropertyBlock(read);
            Assert.AreEqual(0.0f, read.GetFloat("_Fade"), "null clears the renderer's block");

            var e = Assert.Throws<NullReferenceException>(() => m_Renderer.GetPropertyBlock(null));
            Assert.AreEqual("dest property block is null", e.Message);
        }

        [Test]
        public void DeadRenderersRaise()
        {
            var go = new GameObject("Gone", typeof(MeshRenderer));
            Renderer gone = go.GetComponent<MeshRenderer>();
            Object.DestroyImmediate(go);
            Assert.Throws<NullReferenceException>(() => { Material unused = gone.material; });
            Assert.Throws<NullReferenceException>(() => gone.Render(0));
            Assert.Throws<NullReferenceException>(() => gone.sortingOrder = 1);
        }
    }

    // Text assets read as zero-terminated UTF-8 text, their bytes whole.
    [TestFixture]
    public class TextAssetBindingTests
    {
        [TestCase(new byte[] { 0x61, 0x62, 0x00, 0x63, 0x64 }, "ab")]
        [TestCase(new byte[] { 0x61, 0x62, 0x63 }, "abc")]
        [TestCase(new byte[] { 0x00, 0x61 }, "")]
        [TestCase(new byte[] { 0x61, 0xFF, 0xFE, 0x62 }, "")]
        public void TextEndsAtTheFirstZeroByteAndBytesKeepEveryOne(byte[] data, string text)
        {
            TextAsset asset = LifecycleCalls.CreateTextAsset(data, true);
            Assert.AreEqual(text, asset.text);
            Assert.AreEqual(data, asset.bytes);
            LifecycleCalls.DestroyImmediate(asset.GetInstanceID());
        }
    }
}
