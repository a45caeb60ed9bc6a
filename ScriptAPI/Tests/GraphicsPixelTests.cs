using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The static drawing calls on the real GL ES device (vorel_test_host --device es2|es3), read
    // back pixel by pixel: a blit between render textures, a mesh queued with Graphics.DrawMesh for
    // the camera's next render, and an immediate-mode quad read through Texture2D.ReadPixels.
    [TestFixture]
    [Category("RealDevice")]
    public class GraphicsPixelTests
    {
        private const int kLayer = 30;

        private const string kUnlitShader =
            "Shader \"Tests/GraphicsPixelUnlit\" {\n" +
            "Properties { _Color (\"Main\", Color) = (1, 0, 0, 1) }\n" +
            "SubShader { Pass { Color [_Color] } }\n" +
            "}\n";

        private const string kVertexColorShader =
            "Shader \"Tests/GraphicsPixelVertexColor\" {\n" +
            "SubShader { Pass { Cull Off ZTest Always ZWrite Off\n" +
            "BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } }\n" +
            "}\n";

        // The copy shader Graphics.Blit draws with, which the test host's resources do not hold;
        // made once and kept, as the blit keeps its copy material.
        private const string kBlitCopyShader =
            "Shader \"Hidden/BlitCopy\" {\n" +
            "Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n" +
            "SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine texture } } }\n" +
            "}\n";
        private static Shader s_BlitCopy;

        private readonly System.Collections.Generic.List<Object> m_Made = new System.Collections.Generic.List<Object>();

        [SetUp]
        public void RequireTheRealDevice()
        {
            if (RenderCalls.RealDeviceLevel() == 0)
                Assert.Ignore("draws on the real device: run the host with --device es2 or --device es3");
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyEverything()
        {
            RenderTexture.active = null;
            foreach (Object made in m_Made)
                if (made)
                    Object.DestroyImmediate(made, true);
            m_Made.Clear();
            LifecycleCalls.StartLogCapture();
        }

        private T Keep<T>(T made) where T : Object
        {
            m_Made.Add(made);
            return made;
        }

        private Material MakeMaterial(string source)
        {
            var material = Keep(new Material(source));
            m_Made.Add(material.shader);
            return material;
        }

        private static bool Near(Color32 expected, byte r, byte g, byte b, int tolerance)
        {
            return Math.Abs(expected.r - r) <= tolerance && Math.Abs(expected.g - g) <= tolerance && Math.Abs(expected.b - b) <= tolerance;
        }

        // Every pixel of RGBA rows read from the bottom against expected(x, y), within 1 per channel.
        private static void CheckPixels(string what, byte[] pixels, int width, int height, Func<int, int, Color32> expected)
        {
            Assert.AreEqual(width * height * 4, pixels.Length, what + ": the read-back size");
            int wrong = 0;
            string first = null;
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++)
                {
                    int o = (y * width + x) * 4;
                    Color32 e = expected(x, y);
                    if (Near(e, pixels[o], pixels[o + 1], pixels[o + 2], 1))
                        continue;
                    if (wrong++ == 0)
                        first = "(" + x + ", " + y + ") is (" + pixels[o] + ", " + pixels[o + 1] + ", " + pixels[o + 2] + "), expected " + e;
                }
            Assert.AreEqual(0, wrong, what + ": " + wrong + " wrong pixels, the first " + first);
        }

        [Test]
        public void BlitCopiesOneRenderTextureIntoAnother()
        {
            if (s_BlitCopy == null)
            {
                s_BlitCopy = new Material(kBlitCopyShader).shader;
                ShaderCalls.RegisterShaderName(s_BlitCopy, "Hidden/BlitCopy");
            }
            RenderTexture source = Keep(new RenderTexture(32, 16, 0)), dest = Keep(new RenderTexture(32, 16, 0));
            Texture2D pattern = Keep(new Texture2D(4, 2, TextureFormat.RGBA32, false));
            var texels = new Color32[8];
            for (int i = 0; i < 8; ++i)
                texels[i] = i < 4 ? new Color32(255, 0, 0, 255) : new Color32(0, 255, 0, 255);
            pattern.SetPixels32(texels);
            pattern.filterMode = FilterMode.Point;
            pattern.Apply();
            LifecycleCalls.StartLogCapture();
            RenderTexture.active = dest;
            GL.Clear(false, true, new Color(0, 0, 1, 1));
            RenderTexture.active = source;
            GL.Clear(false, true, new Color(1, 0, 0, 1));
            RenderTexture.active = null;

            Graphics.Blit(source, dest);
            Assert.AreSame(dest, RenderTexture.active, "the blit leaves its target active");
            RenderTexture.active = null;
            CheckPixels("the copy of the red texture", RenderCalls.ReadPixels(dest, -1), 32, 16, (x, y) => new Color32(255, 0, 0, 255));

            // A texture with a lower red and an upper green half keeps its orientation.
            Graphics.Blit(pattern, dest);
            RenderTexture.active = null;
            CheckPixels("the copy of the two-row texture", RenderCalls.ReadPixels(dest, -1), 32, 16,
                        (x, y) => y < 8 ? new Color32(255, 0, 0, 255) : new Color32(0, 255, 0, 255));
            // The blit's first use makes its copy material, which looks for the error shader that the
            // test host's resources lack; nothing else may be logged.
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1) - LifecycleCalls.CapturedLogCount("Internal-ErrorShader", 1),
                            "no error was logged");
        }

        [Test]
        public void TextureStagesReachTheDeviceWithTheirTexturesAndConstantColours()
        {
            Texture2D red = Keep(new Texture2D(2, 2, TextureFormat.RGBA32, false));
            red.SetPixels32(new[] {new Color32(255, 0, 0, 255), new Color32(255, 0, 0, 255), new Color32(255, 0, 0, 255), new Color32(255, 0, 0, 255)});
            red.Apply();
            RenderTexture target = Keep(new RenderTexture(8, 8, 0));
            // the pass's texture stages, the colour drawn
            object[][] cases =
            {
                new object[] {"SetTexture [_MainTex] { combine texture }", new Color32(255, 0, 0, 255)},
                new object[] {"SetTexture [_MainTex] { constantColor (0, 1, 0, 1) combine constant }", new Color32(0, 255, 0, 255)},
                new object[] {"SetTexture [_MainTex] { constantColor [_Tint] combine constant }", new Color32(0, 0, 255, 255)},
                new object[] {"SetTexture [_MainTex] { constantColor (0, 0, 1, 1) combine texture + constant }", new Color32(255, 0, 255, 255)},
                new object[] {"SetTexture [_MainTex] { combine texture } SetTexture [_Second] { constantColor (0, 1, 0, 1) combine previous + constant }",
                              new Color32(255, 255, 0, 255)},
            };
            foreach (object[] c in cases)
            {
                Material material = MakeMaterial("Shader \"Tests/Stages\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Second (\"Second\", 2D) = \"white\" {} " +
                                                 "_Tint (\"Tint\", Color) = (0, 0, 1, 1) } SubShader { Pass { ZTest Always Cull Off ZWrite Off " + c[0] + " } } }");
                material.SetTexture("_MainTex", red);
                material.SetTexture("_Second", red);
                RenderTexture.active = target;
                GL.Clear(false, true, new Color(0, 0, 0, 1));
                GL.PushMatrix();
                GL.LoadOrtho();
                Assert.IsTrue(material.SetPass(0), (string)c[0]);
                GL.Begin(GL.QUADS);
                GL.TexCoord2(0, 0);
                GL.Vertex3(0, 0, 0);
                GL.TexCoord2(0, 1);
                GL.Vertex3(0, 1, 0);
                GL.TexCoord2(1, 1);
                GL.Vertex3(1, 1, 0);
                GL.TexCoord2(1, 0);
                GL.Vertex3(1, 0, 0);
                GL.End();
                GL.PopMatrix();
                RenderTexture.active = null;
                var expected = (Color32)c[1];
                CheckPixels((string)c[0], RenderCalls.ReadPixels(target, -1), 8, 8, (x, y) => expected);
            }
        }

        [Test]
        public void DrawMeshAppearsInTheCamerasNextRenderWithTheBlockAsPassed()
        {
            var eye = Keep(new GameObject("Eye", typeof(Camera)));
            Camera camera = eye.GetComponent<Camera>();
            RenderTexture target = Keep(new RenderTexture(64, 64, 24));
            camera.targetTexture = target;
            camera.cullingMask = 1 << kLayer;
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0, 0, 0, 1);
            camera.orthographic = true;
            camera.orthographicSize = 1;
            camera.nearClipPlane = 0.3f;
            camera.farClipPlane = 20;
            eye.transform.position = new Vector3(0, 0, -5);

            var mesh = Keep(new Mesh());
            // World x in [-0.5, 0.5], y in [0, 0.5]: columns 16..47 and rows 32..47 of the target.
            mesh.vertices = new[] {new Vector3(-0.5f, 0, 0), new Vector3(-0.5f, 0.5f, 0), new Vector3(0.5f, 0.5f, 0), new Vector3(0.5f, 0, 0)};
            mesh.triangles = new[] {0, 1, 2, 0, 2, 3};
            mesh.RecalculateBounds();
            Material material = MakeMaterial(kUnlitShader);
            var block = new MaterialPropertyBlock();
            block.AddColor("_Color", new Color(0, 1, 0, 1));

            Graphics.DrawMesh(mesh, Matrix4x4.identity, material, kLayer, camera, 0, block, false, false);
            block.Clear();
            block.AddColor("_Color", new Color(0, 0, 1, 1));
            camera.Render();

            var green = new Color32(0, 255, 0, 255);
            var black = new Color32(0, 0, 0, 255);
            CheckPixels("the queued draw with the block as it was", RenderCalls.ReadPixels(target, -1), 64, 64,
                        (x, y) => x >= 16 && x < 48 && y >= 32 && y < 48 ? green : black);

            camera.Render();
            CheckPixels("queued for one render only", RenderCalls.ReadPixels(target, -1), 64, 64, (x, y) => black);
        }

        [Test]
        public void ImmediateQuadKeepsItsVertexColoursAtTheCorners()
        {
            const int size = 256;
            RenderTexture target = Keep(new RenderTexture(size, size, 0));
            Texture2D read = Keep(new Texture2D(size, size, TextureFormat.RGB24, false));
            Material material = MakeMaterial(kVertexColorShader);
            LifecycleCalls.StartLogCapture();
            // Bottom-left, top-left, top-right, bottom-right in the 0..1 square of LoadOrtho.
            var corners = new[] {new Vector3(0, 0, 0), new Vector3(0, 1, 0), new Vector3(1, 1, 0), new Vector3(1, 0, 0)};
            var colours = new[] {new Color32(255, 0, 0, 255), new Color32(0, 255, 0, 255), new Color32(0, 0, 255, 255), new Color32(255, 255, 255, 255)};

            RenderTexture.active = target;
            GL.Clear(false, true, new Color(0, 0, 0, 1));
            GL.PushMatrix();
            GL.LoadOrtho();
            Assert.IsTrue(material.SetPass(0));
            GL.Begin(GL.QUADS);
            for (int i = 0; i < 4; ++i)
            {
                GL.Color(colours[i]);
                GL.Vertex(corners[i]);
            }
            GL.End();
            GL.PopMatrix();
            read.ReadPixels(new Rect(0, 0, size, size), 0, 0, false);
            RenderTexture.active = null;

            Color32[] pixels = read.GetPixels32();
            // The corner pixels' centres are half a pixel inside: within 2 per channel of the vertex colour.
            int[][] at = {new[] {0, 0}, new[] {0, size - 1}, new[] {size - 1, size - 1}, new[] {size - 1, 0}};
            for (int i = 0; i < 4; ++i)
            {
                Color32 p = pixels[at[i][1] * size + at[i][0]];
                Assert.IsTrue(Near(colours[i], p.r, p.g, p.b, 2), "corner " + i + " reads " + p + ", expected " + colours[i]);
            }
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1), "no error was logged");
        }
    }
}
