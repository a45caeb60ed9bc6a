using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The static Graphics calls on the recording device: queued and immediate mesh draws,
    // procedural draws, screen textures, blits (counted as the immediate quads they draw) and the
    // render-target buffers with their refusals.
    [TestFixture]
    public class GraphicsTests
    {
        private const string OnePass = "Shader \"Tests/GraphicsOnePass\" { SubShader { Pass { Color (1, 0, 0, 1) } } }\n";

        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        private static Mesh Triangle()
        {
            var mesh = new Mesh();
            mesh.vertices = new[] {new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0)};
            mesh.triangles = new[] {0, 1, 2};
            return mesh;
        }

        [SetUp]
        public void Capabilities()
        {
            RenderCalls.SetRenderTextureCaps(true, true, 2048, true);
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void Restore()
        {
            RenderTexture.active = null;
            RenderCalls.ClearQueuedRenderers(null);
            RenderCalls.RestoreCaps();
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void DrawMeshQueuesOneRendererWithACopiedBlock()
        {
            var eye = new GameObject("Eye", typeof(Camera));
            Camera camera = eye.GetComponent<Camera>();
            Mesh mesh = Triangle();
            var material = new Material(OnePass);
            int gloss = Shader.PropertyToID("_Gloss");
            var block = new MaterialPropertyBlock();
            block.AddFloat(gloss, 0.25f);
            try
            {
                int shared = RenderCalls.QueuedRendererCount(null);
                Graphics.DrawMesh(mesh, new Vector3(1, 2, 3), Quaternion.identity, material, 5, camera, 0, block, true, false);
                Assert.AreEqual(1, RenderCalls.QueuedRendererCount(camera), "queued for that camera");
                Assert.AreEqual(shared, RenderCalls.QueuedRendererCount(null), "not for every camera");
                Assert.AreEqual(5, RenderCalls.QueuedRendererLayer(camera, 0));

                block.Clear();
                block.AddFloat(gloss, 0.75f);
                Assert.AreEqual(0.25f, RenderCalls.QueuedRendererFloat(camera, 0, gloss), "a later change to the block does not reach the queued draw");

                Graphics.DrawMesh(mesh, Matrix4x4.identity, material, 3);
                Assert.AreEqual(shared + 1, RenderCalls.QueuedRendererCount(null), "without a camera: queued for every camera");
                Assert.AreEqual(3, RenderCalls.QueuedRendererLayer(null, shared));
                Assert.IsTrue(float.IsNaN(RenderCalls.QueuedRendererFloat(null, shared, gloss)), "no block passed, none copied");

                // An empty block object (disposed record) is skipped, not raised on.
                Graphics.DrawMesh(mesh, Matrix4x4.identity, material, 0, camera, 0, new MaterialPropertyBlock(), true, true);
                Assert.AreEqual(2, RenderCalls.QueuedRendererCount(camera));
            }
            finally
            {
                RenderCalls.ClearQueuedRenderers(camera);
                Object.DestroyImmediate(eye);
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(material);
            }
        }

        [Test]
        public void DrawMeshNowNeedsACurrentScriptPass()
        {
            Mesh mesh = Triangle();
            var material = new Material(OnePass);
            try
            {
                Assert.IsTrue(material.SetPass(0));
                RenderCalls.ClearDeviceLog();
                Graphics.DrawMeshNow(mesh, Matrix4x4.identity);
                Graphics.DrawMeshNow(mesh, new Vector3(1, 0, 0), Quaternion.identity);
                Assert.AreEqual(0, Logged("DrawMesh requires material.SetPass before!"));
                Assert.GreaterOrEqual(RenderCalls.DeviceLogCount("SetWorldMatrix()"), 2, "both forms draw at once with the object matrix");
                Assert.Throws<NullReferenceException>(() => Graphics.DrawMeshNow(null, Matrix4x4.identity));

                // The pass reads as none once its shader is gone.
                Object.DestroyImmediate(material.shader);
                RenderCalls.ClearDeviceLog();
                Graphics.DrawMeshNow(mesh, Matrix4x4.identity);
                Graphics.DrawMeshNow(null, Vector3.zero, Quaternion.identity);
                Assert.AreEqual(2, Logged("DrawMesh requires material.SetPass before!"), "refused before the mesh is converted");
                Assert.AreEqual(0, RenderCalls.DeviceLogCount("SetWorldMatrix()"), "nothing drawn");
            }
            finally
            {
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(material);
            }
        }

        [Test]
        public void DrawProceduralInstancingNeedsTheDevice()
        {
            // instancing capability, instance count, refused
            object[][] cases =
            {
                new object[] {false, 1, false},
                new object[] {false, 2, true},
                new object[] {true, 2, false},
                new object[] {true, 16, false},
            };
            foreach (object[] row in cases)
            {
                RenderCalls.SetInstancingCap((bool)row[0]);
                LifecycleCalls.StartLogCapture();
                Graphics.DrawProcedural(MeshTopology.Triangles, 3, (int)row[1]);
                Assert.AreEqual((bool)row[2] ? 1 : 0, Logged("Can't do instanced Graphics.DrawProcedural"),
                                "instancing " + row[0] + ", " + row[1] + " instances");
            }
            RenderCalls.SetInstancingCap(false);
            LifecycleCalls.StartLogCapture();
            Graphics.DrawProceduralIndirect(MeshTopology.Points, null, 0);
            Assert.AreEqual(1, Logged("Can't do indirect Graphics.DrawProcedural"), "indirect draws need instancing");
        }

        [Test]
        public void DrawTextureWithoutTextureIsRefused()
        {
            Graphics.DrawTexture(new Rect(0, 0, 16, 16), null);
            Assert.AreEqual(1, Logged("DrawGUITexture: texture is null"));
        }

        [Test]
        public void BlitsDrawOneQuadPerSelectedPass()
        {
            var source = new RenderTexture(16, 16, 0);
            var dest = new RenderTexture(16, 16, 0);
            var one = new Material(OnePass);
            var two = new Material(TestShaders.Lit);
            try
            {
                // material, pass, quads drawn, refusal message (null: none)
                object[][] cases =
                {
                    new object[] {null, -1, 0, "Graphics.Blit: material is null"},
                    new object[] {one, -1, 1, null},
                    new object[] {one, 0, 1, null},
                    new object[] {one, 7, 0, "Invalid pass number for Graphics.Blit"},
                    new object[] {two, -1, 2, null},
                    new object[] {two, 1, 1, null},
                    new object[] {two, 2, 0, "Invalid pass number for Graphics.Blit"},
                };
                foreach (object[] row in cases)
                {
                    string label = (row[0] == null ? "null" : ((Material)row[0]).shader.name) + " pass " + row[1];
                    LifecycleCalls.StartLogCapture();
                    RenderCalls.ClearDeviceLog();
                    Graphics.Blit(source, dest, (Material)row[0], (int)row[1]);
                    Assert.AreEqual((int)row[2], RenderCalls.DeviceLogCount("ImmediateEnd()"), label);
                    if (row[3] != null)
                        Assert.AreEqual(1, Logged((string)row[3]), label);
                    else
                        Assert.AreEqual(0, Logged("Graphics.Blit"), label);
                }

                LifecycleCalls.StartLogCapture();
                RenderCalls.ClearDeviceLog();
                Graphics.BlitMultiTap(source, dest, null, new Vector2(1, 0), new Vector2(-1, 0));
                Assert.AreEqual(1, Logged("Graphics.BlitMultiTap: material is null"));
                Assert.AreEqual(0, RenderCalls.DeviceLogCount("ImmediateEnd()"));
                Graphics.BlitMultiTap(source, dest, two, new Vector2(1, 0), new Vector2(-1, 0));
                Assert.AreEqual(2, RenderCalls.DeviceLogCount("ImmediateEnd()"), "one quad per pass");
            }
            finally
            {
                RenderTexture.active = null;
                Object.DestroyImmediate(source);
                Object.DestroyImmediate(dest);
                Object.DestroyImmediate(one);
                Object.DestroyImmediate(two);
            }
        }

        [Test]
        public void RenderTargetBuffersMustComeFromOnePlace()
        {
            var textures = new RenderTexture[5];
            for (int i = 0; i < textures.Length; ++i)
            {
                textures[i] = new RenderTexture(32, 32, 24);
                Assert.IsTrue(textures[i].Create());
            }
            try
            {
                RenderBuffer screen = new RenderBuffer();
                RenderBuffer color = textures[0].colorBuffer;
                RenderBuffer depth = textures[0].depthBuffer;
                const string mixColor = "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set color buffer from the screen.";
                const string mixDepth = "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth buffer from the screen.";

                RenderTexture.active = null;
                RenderBuffer none = Graphics.activeColorBuffer;
                Assert.AreEqual(0, none.m_RenderTextureInstanceID);
                Assert.AreEqual(IntPtr.Zero, none.m_BufferPtr);

                RenderCalls.ClearDeviceLog();
                Graphics.SetRenderTarget(screen, depth);
                Assert.AreEqual(1, Logged(mixColor));
                Graphics.SetRenderTarget(color, screen);
                Assert.AreEqual(1, Logged(mixDepth));
                Assert.AreEqual(0, RenderCalls.DeviceLogCount("SetRenderTargets(1, 0, -1)"), "refused before any device call");

                Graphics.SetRenderTarget(color, depth);
                Assert.AreEqual(textures[0], RenderTexture.active);
                RenderBuffer active = Graphics.activeColorBuffer;
                Assert.AreEqual(textures[0].GetInstanceID(), active.m_RenderTextureInstanceID);
                Assert.AreEqual(color.m_BufferPtr, active.m_BufferPtr);
                Assert.AreEqual(depth.m_BufferPtr, Graphics.activeDepthBuffer.m_BufferPtr);

                Graphics.SetRenderTarget(screen, screen);
                Assert.IsNull(RenderTexture.active, "both from the screen: the back buffer");

                // A record whose surface is not its render texture's never reaches the device.
                RenderBuffer forged = textures[0].colorBuffer;
                forged.m_BufferPtr = textures[1].colorBuffer.m_BufferPtr;
                LifecycleCalls.StartLogCapture();
                RenderCalls.ClearDeviceLog();
                Graphics.SetRenderTarget(forged, depth);
                Assert.AreEqual(1, Logged("RenderBuffer refused"));
                Assert.AreEqual(0, RenderCalls.DeviceLogCount("SetRenderTargets(1, 0, -1)"));
                Assert.IsNull(RenderTexture.active);

                // colour buffer count, accepted
                object[][] counts = {new object[] {0, false}, new object[] {1, true}, new object[] {4, true}, new object[] {5, false}};
                foreach (object[] row in counts)
                {
                    int count = (int)row[0];
                    var colors = new RenderBuffer[count];
                    for (int i = 0; i < count; ++i)
                        colors[i] = textures[i].colorBuffer;
                    RenderTexture.active = null;
                    LifecycleCalls.StartLogCapture();
                    RenderCalls.ClearDeviceLog();
                    Graphics.SetRenderTarget(colors, depth);
                    bool accepted = (bool)row[1];
                    Assert.AreEqual(accepted ? 0 : 1, Logged("Invalid color buffer count for SetRenderTarget"), count + " buffers");
                    Assert.AreEqual(accepted ? 1 : 0, RenderCalls.DeviceLogCount("SetRenderTargets(" + count + ", 0, -1)"), count + " buffers");
                    Assert.AreEqual(accepted ? textures[0] : null, RenderTexture.active, count + " buffers");
                }
            }
            finally
            {
                RenderTexture.active = null;
                foreach (RenderTexture texture in textures)
                    Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public void RandomWriteBufferMustExist()
        {
            var ex = Assert.Throws<NullReferenceException>(() => Graphics.SetRandomWriteTarget(0, (ComputeBuffer)null));
            Assert.AreEqual("GetRef", ex.Message);
            Graphics.SetRandomWriteTarget(0, (RenderTexture)null);
            Graphics.ClearRandomWriteTargets();
        }
    }
}
