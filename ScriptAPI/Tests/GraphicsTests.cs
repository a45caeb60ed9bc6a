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

        // The shorter queued forms by their argument count (mesh, place, material, layer, camera,
        // submesh, block), at a position and rotation or at a matrix: camera, submesh and block
        // reach the queue as given, the rest as null, 0 and null, and every form casts and receives
        // shadows.
        [TestCase(5, false)]
        [TestCase(6, false)]
        [TestCase(7, false)]
        [TestCase(8, false)]
        [TestCase(5, true)]
        [TestCase(6, true)]
        [TestCase(7, true)]
        [TestCase(8, true)]
        public void ShorterDrawMeshFormsFillTheDefaults(int arguments, bool matrix)
        {
            var eyeA = new GameObject("EyeA", typeof(Camera));
            var eyeB = new GameObject("EyeB", typeof(Camera));
            Camera camA = eyeA.GetComponent<Camera>(), camB = eyeB.GetComponent<Camera>();
            Mesh mesh = Triangle();
            mesh.subMeshCount = 3;
            var material = new Material(OnePass);
            var block = new MaterialPropertyBlock();
            block.AddFloat("_Cut", 0.25f);
            Vector3 p = new Vector3(1, 2, 3);
            Quaternion r = Quaternion.Euler(0, 90, 0);
            Matrix4x4 m = Matrix4x4.TRS(p, r, Vector3.one);
            try
            {
                int shared = RenderCalls.QueuedRendererCount(null);
                switch (arguments * (matrix ? -1 : 1))
                {
                    case 5: Graphics.DrawMesh(mesh, p, r, material, 5); break;
                    case 6: Graphics.DrawMesh(mesh, p, r, material, 5, camA); break;
                    case 7: Graphics.DrawMesh(mesh, p, r, material, 5, camA, 2); break;
                    case 8: Graphics.DrawMesh(mesh, p, r, material, 5, camA, 2, block); break;
                    case -5: Graphics.DrawMesh(mesh, m, material, 5); break;
                    case -6: Graphics.DrawMesh(mesh, m, material, 5, camA); break;
                    case -7: Graphics.DrawMesh(mesh, m, material, 5, camA, 2); break;
                    case -8: Graphics.DrawMesh(mesh, m, material, 5, camA, 2, block); break;
                }
                Camera queue = arguments == 5 ? null : camA;
                int index = arguments == 5 ? shared : 0;
                Assert.AreEqual(arguments == 5 ? shared + 1 : shared, RenderCalls.QueuedRendererCount(null), "every camera's queue");
                Assert.AreEqual(arguments == 5 ? 0 : 1, RenderCalls.QueuedRendererCount(camA), "camA's queue");
                Assert.AreEqual(0, RenderCalls.QueuedRendererCount(camB), "camB's queue");
                Assert.AreEqual(5, RenderCalls.QueuedRendererLayer(queue, index));
                Assert.AreEqual(arguments >= 7 ? 2 : 0, RenderCalls.QueuedRendererSubmesh(queue, index));
                Assert.AreEqual(3, RenderCalls.QueuedRendererShadows(queue, index), "casts and receives");
                float cut = RenderCalls.QueuedRendererFloat(queue, index, Shader.PropertyToID("_Cut"));
                if (arguments == 8)
                    Assert.AreEqual(0.25f, cut);
                else
                    Assert.IsNaN(cut, "no block");
            }
            finally
            {
                RenderCalls.ClearQueuedRenderers(camA);
                Object.DestroyImmediate(eyeA);
                Object.DestroyImmediate(eyeB);
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(material);
            }
        }

        [Test]
        public void ShorterDrawMeshFormsPassTheirNullsOn()
        {
            Mesh mesh = Triangle();
            var material = new Material(OnePass);
            try
            {
                Assert.DoesNotThrow(() => Graphics.DrawMesh(null, Vector3.zero, Quaternion.identity, material, 0, null));
                Assert.DoesNotThrow(() => Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, null, 0, null, 0));
                Assert.DoesNotThrow(() => Graphics.DrawMesh(null, Matrix4x4.identity, null, 0, null, 0, null));
                Assert.DoesNotThrow(() => Graphics.DrawMesh(mesh, Matrix4x4.identity, null, 0, null));
            }
            finally
            {
                RenderCalls.ClearQueuedRenderers(null);
                Object.DestroyImmediate(mesh);
                Object.DestroyImmediate(material);
            }
        }

        [Test]
        public void DrawMeshImmediateLegacyIsDrawMeshNow()
        {
            Mesh mesh = Triangle();
            var material = new Material(TestShaders.Lit);
            Vector3 p = new Vector3(1, 0, 2);
            Quaternion r = Quaternion.Euler(30, 0, 0);
            Matrix4x4 m = Matrix4x4.TRS(new Vector3(0, 3, 0), r, new Vector3(2, 2, 2));
            var forms = new[]
            {
                new Action[] {() => Graphics.DrawMeshNow(mesh, p, r), () => Graphics.DrawMeshImmediateLegacy(mesh, p, r)},
                new Action[] {() => Graphics.DrawMeshNow(mesh, p, r, 0), () => Graphics.DrawMeshImmediateLegacy(mesh, p, r, 0)},
                new Action[] {() => Graphics.DrawMeshNow(mesh, m), () => Graphics.DrawMeshImmediateLegacy(mesh, m)},
                new Action[] {() => Graphics.DrawMeshNow(mesh, m, 0), () => Graphics.DrawMeshImmediateLegacy(mesh, m, 0)},
            };
            try
            {
                Assert.IsTrue(material.SetPass(0));
                for (int i = 0; i < forms.Length; ++i)
                {
                    forms[i][0]();
                    RenderCalls.ClearDeviceLog();
                    forms[i][0]();
                    string[] now = RenderCalls.DeviceLog();
                    RenderCalls.ClearDeviceLog();
                    forms[i][1]();
                    Assert.That(now, Has.Some.StartsWith("SetWorldMatrix"), "form " + i + " draws");
                    Assert.AreEqual(now, RenderCalls.DeviceLog(), "form " + i);
                }
            }
            finally
            {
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

        private static ScreenTextureRecord LastScreenTexture()
        {
            ScreenTextureRecord record;
            Assert.AreEqual(1, RenderCalls.LastScreenTexture(out record), "one record reached the native call");
            return record;
        }

        [Test]
        public void ScreenTextureFormsFillTheRecord()
        {
            Texture texture = RenderCalls.MakeTexture(8, 8, false);
            var screen = new Rect(10, 20, 30, 40);
            var source = new Rect(0.25f, 0.5f, 0.5f, 0.25f);
            try
            {
                // The neutral tint is exactly 128 (0.5 as a float converts to 127), the whole
                // texture without borders, and no material.
                RenderCalls.RecordScreenTextures(true);
                Graphics.DrawTexture(screen, texture);
                ScreenTextureRecord record = LastScreenTexture();
                Assert.AreEqual(screen, record.screenRect);
                Assert.AreEqual(texture.GetInstanceID(), record.textureID);
                Assert.AreEqual(new Rect(0, 0, 1, 1), record.sourceRect);
                Assert.AreEqual(new[] {0, 0, 0, 0}, new[] {record.leftBorder, record.rightBorder, record.topBorder, record.bottomBorder});
                Assert.AreEqual(new Color32(128, 128, 128, 128), record.color);
                Assert.AreEqual(0, record.materialID);

                RenderCalls.RecordScreenTextures(true);
                Graphics.DrawTexture(screen, texture, 1, 2, 3, 4);
                record = LastScreenTexture();
                Assert.AreEqual(new[] {1, 2, 3, 4}, new[] {record.leftBorder, record.rightBorder, record.topBorder, record.bottomBorder});
                Assert.AreEqual(new Rect(0, 0, 1, 1), record.sourceRect);
                Assert.AreEqual(new Color32(128, 128, 128, 128), record.color);
                Assert.AreEqual(0, record.materialID);

                RenderCalls.RecordScreenTextures(true);
                Graphics.DrawTexture(screen, texture, source, 1, 2, 3, 4);
                record = LastScreenTexture();
                Assert.AreEqual(source, record.sourceRect);
                Assert.AreEqual(new[] {1, 2, 3, 4}, new[] {record.leftBorder, record.rightBorder, record.topBorder, record.bottomBorder});
                Assert.AreEqual(new Color32(128, 128, 128, 128), record.color);
                Assert.AreEqual(0, record.materialID);

                // A float colour is clamped and converted to bytes.
                RenderCalls.RecordScreenTextures(true);
                Graphics.DrawTexture(screen, texture, source, 1, 2, 3, 4, new Color(0.5f, 1.5f, -1f, 1f));
                record = LastScreenTexture();
                Assert.AreEqual(source, record.sourceRect);
                Assert.AreEqual(new Color32(127, 255, 0, 255), record.color);
                Assert.AreEqual(0, record.materialID);

                // The new forms pass a null texture on to the native refusal.
                RenderCalls.RecordScreenTextures(true);
                Graphics.DrawTexture(screen, null, source, 1, 2, 3, 4);
                Assert.AreEqual(0, LastScreenTexture().textureID);
                Assert.AreEqual(1, Logged("DrawGUITexture: texture is null"));
            }
            finally
            {
                RenderCalls.RecordScreenTextures(false);
                Object.DestroyImmediate(texture);
            }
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
        public void RenderTargetMipLevelAndCubeFace()
        {
            RenderCalls.SetMipMappedRenderTextureCap(true);
            var cube = new RenderTexture(16, 16, 0);
            cube.isCubemap = true;
            cube.useMipMap = true;
            try
            {
                Assert.IsTrue(cube.useMipMap);
                Assert.IsTrue(cube.Create());
                RenderCalls.ClearDeviceLog();
                Graphics.SetRenderTarget(cube, 2, CubemapFace.NegativeX);
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("SetRenderTargets(1, 2, 1)"), "mip 2, face 1");
                Assert.AreSame(cube, RenderTexture.active);
                RenderTexture.active = null;
                RenderCalls.ClearDeviceLog();
                Graphics.SetRenderTarget(cube, 1);
                Assert.AreEqual(1, RenderCalls.DeviceLogCount("SetRenderTargets(1, 1, -1)"), "mip 1, no face");

                // A destroyed texture: the back buffer, no raise.
                RenderTexture.active = null;
                Object.DestroyImmediate(cube);
                Graphics.SetRenderTarget(cube, 1, CubemapFace.PositiveY);
                Assert.IsNull(RenderTexture.active);
            }
            finally
            {
                RenderTexture.active = null;
                if (cube)
                    Object.DestroyImmediate(cube);
            }
        }

        [Test]
        public void DeviceSecondNamesAreTheSystemInformation()
        {
            Assert.AreEqual(SystemInfo.graphicsDeviceName, Graphics.deviceName);
            Assert.AreEqual(SystemInfo.graphicsDeviceVendor, Graphics.deviceVendor);
            Assert.AreEqual(SystemInfo.graphicsDeviceVersion, Graphics.deviceVersion);
            Assert.AreEqual(SystemInfo.supportsVertexPrograms, Graphics.supportsVertexProgram);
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
