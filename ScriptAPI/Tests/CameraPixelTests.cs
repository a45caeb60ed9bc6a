using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // Script-driven camera renders on the real GL ES device (vorel_test_host --device es2|es3),
    // read back pixel by pixel: a render into a target texture, which render texture is active
    // after Render and RenderDontRestore, and cube-map renders of a face mask.
    [TestFixture]
    [Category("RealDevice")]
    public class CameraPixelTests
    {
        // The layer of this fixture's quads; the camera sees nothing else of the test scene.
        private const int kLayer = 30;

        private const string kUnlitShader =
            "Shader \"Tests/UnlitColor\" {\n" +
            "Properties { _Color (\"Main\", Color) = (1, 0, 0, 1) }\n" +
            "SubShader { Pass { Color [_Color] } }\n" +
            "}\n";

        private static readonly Color32 kRed = new Color32(255, 0, 0, 255);
        private static readonly Color32 kGreen = new Color32(0, 255, 0, 255);
        private static readonly Color32 kBlue = new Color32(0, 0, 255, 255);

        private int m_Level;
        private GameObject m_Eye;
        private Camera m_Camera;
        private Material m_Red, m_Green, m_Blue;
        private readonly System.Collections.Generic.List<Object> m_Made = new System.Collections.Generic.List<Object>();

        [SetUp]
        public void MakeCameraAndMaterials()
        {
            m_Level = RenderCalls.RealDeviceLevel();
            if (m_Level == 0)
                Assert.Ignore("draws on the real device: run the host with --device es2 or --device es3");
            m_Eye = new GameObject("Eye", typeof(Camera));
            m_Camera = m_Eye.GetComponent<Camera>();
            m_Camera.cullingMask = 1 << kLayer;
            m_Camera.clearFlags = CameraClearFlags.SolidColor;
            m_Camera.nearClipPlane = 0.3f;
            m_Camera.farClipPlane = 20;
            m_Red = MakeMaterial(kRed);
            m_Green = MakeMaterial(kGreen);
            m_Blue = MakeMaterial(kBlue);
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyEverything()
        {
            RenderTexture.active = null;
            if (m_Eye)
                Object.DestroyImmediate(m_Eye);
            foreach (Object made in m_Made)
                if (made)
                    Object.DestroyImmediate(made, true);
            m_Made.Clear();
            LifecycleCalls.StartLogCapture();
        }

        private Material MakeMaterial(Color32 color)
        {
            var material = new Material(kUnlitShader);
            material.color = color;
            m_Made.Add(material.shader);
            m_Made.Add(material);
            return material;
        }

        private RenderTexture MakeTexture(int width, int height, int depth, bool cube)
        {
            var texture = new RenderTexture(width, height, depth);
            texture.isCubemap = cube;
            m_Made.Add(texture);
            return texture;
        }

        // A quad of the given half extents around centre, in the plane of its rotation's x and y
        // axes, its front towards -z of the rotation (clockwise seen from there).
        private void MakeQuad(Vector3 centre, Quaternion rotation, float halfWidth, float halfHeight, Material material)
        {
            var mesh = new Mesh();
            mesh.vertices = new[]
            {
                new Vector3(-halfWidth, -halfHeight, 0), new Vector3(-halfWidth, halfHeight, 0),
                new Vector3(halfWidth, halfHeight, 0), new Vector3(halfWidth, -halfHeight, 0),
            };
            mesh.triangles = new[] {0, 1, 2, 0, 2, 3};
            mesh.RecalculateBounds();
            m_Made.Add(mesh);
            var quad = new GameObject("Quad", typeof(MeshFilter), typeof(MeshRenderer));
            quad.layer = kLayer;
            quad.transform.position = centre;
            quad.transform.rotation = rotation;
            quad.GetComponent<MeshFilter>().sharedMesh = mesh;
            quad.GetComponent<MeshRenderer>().sharedMaterial = material;
            m_Made.Add(quad);
        }

        private static Color32 Bytes(Color c)
        {
            return new Color32((byte)Math.Round(c.r * 255), (byte)Math.Round(c.g * 255), (byte)Math.Round(c.b * 255),
                               (byte)Math.Round(c.a * 255));
        }

        private static bool Near(Color32 expected, byte[] pixels, int offset)
        {
            return Math.Abs(expected.r - pixels[offset]) <= 1 && Math.Abs(expected.g - pixels[offset + 1]) <= 1 &&
                   Math.Abs(expected.b - pixels[offset + 2]) <= 1 && Math.Abs(expected.a - pixels[offset + 3]) <= 1;
        }

        private static string Text(byte[] pixels, int offset)
        {
            return "(" + pixels[offset] + ", " + pixels[offset + 1] + ", " + pixels[offset + 2] + ", " + pixels[offset + 3] + ")";
        }

        // Every pixel of rows read from the bottom against expected(x, y), within 1 per channel.
        private static void CheckPixels(string what, byte[] pixels, int width, int height, Func<int, int, Color32> expected)
        {
            Assert.AreEqual(width * height * 4, pixels.Length, what + ": the read-back size");
            int wrong = 0;
            string first = null;
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++)
                {
                    int offset = (y * width + x) * 4;
                    Color32 e = expected(x, y);
                    if (Near(e, pixels, offset))
                        continue;
                    if (wrong++ == 0)
                        first = "(" + x + ", " + y + ") is " + Text(pixels, offset) + ", expected " + e;
                }
            Assert.AreEqual(0, wrong, what + ": " + wrong + " wrong pixels, the first " + first);
        }

        private static void CheckBoundPixel(string what, Color32 expected)
        {
            byte[] pixel = RenderCalls.ReadBoundPixel(1, 1);
            Assert.AreEqual(4, pixel.Length, what);
            Assert.IsTrue(Near(expected, pixel, 0), what + ": the device's target shows " + Text(pixel, 0) + ", expected " + expected);
        }

        [Test]
        public void RenderFillsTheTargetWithTheClearColourAndTheQuad()
        {
            RenderTexture target = MakeTexture(64, 64, 24, false);
            m_Camera.targetTexture = target;
            m_Camera.orthographic = true;
            m_Camera.orthographicSize = 1;
            m_Eye.transform.position = new Vector3(0, 0, -5);
            var background = new Color(0.2f, 0.4f, 0.6f, 1);
            m_Camera.backgroundColor = background;
            // World x in [-0.5, 0.5] and y in [-0.25, 0.5]: pixel columns 16..47 and rows 24..47 of
            // the 64 x 64 target (2 world units over 64 pixels), off the centre so that a mirrored or
            // flipped picture shows.
            MakeQuad(new Vector3(0, 0.125f, 0), Quaternion.identity, 0.5f, 0.375f, m_Red);

            m_Camera.Render();

            Assert.IsNull(RenderTexture.active, "the back buffer is active again");
            Color32 clear = Bytes(background);
            CheckPixels("the target", RenderCalls.ReadPixels(target, -1), 64, 64,
                        (x, y) => x >= 16 && x < 48 && y >= 24 && y < 48 ? kRed : clear);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1), "no error was logged");
        }

        [Test]
        public void RenderRestoresTheActiveTextureAndRenderDontRestoreLeavesItsTarget()
        {
            RenderTexture previous = MakeTexture(32, 32, 0, false);
            RenderTexture target = MakeTexture(64, 64, 24, false);
            // The back buffer and the previous texture get contents of their own first.
            var screen = new GameObject("Screen", typeof(Camera));
            m_Made.Add(screen);
            Camera screenCamera = screen.GetComponent<Camera>();
            screenCamera.cullingMask = 0;
            screenCamera.clearFlags = CameraClearFlags.SolidColor;
            screenCamera.backgroundColor = new Color(1, 0, 1, 1);
            screenCamera.Render();
            m_Camera.backgroundColor = new Color(0, 1, 0, 1);
            m_Camera.targetTexture = previous;
            m_Camera.Render();
            m_Camera.targetTexture = target;

            var rows = new[]
            {
                // the texture active before, and the colour its first pixels show
                new object[] {null, new Color32(255, 0, 255, 255)},
                new object[] {previous, kGreen},
            };
            foreach (object[] row in rows)
            {
                var before = (RenderTexture)row[0];
                var shown = (Color32)row[1];
                string what = before ? "after the previous texture" : "after the back buffer";

                RenderTexture.active = before;
                m_Camera.backgroundColor = new Color(0, 0, 1, 1);
                m_Camera.Render();
                Assert.AreSame(before, RenderTexture.active, "Render, " + what);
                CheckBoundPixel("Render, " + what, shown);
                CheckPixels("Render's target, " + what, RenderCalls.ReadPixels(target, -1), 64, 64, (x, y) => kBlue);

                RenderTexture.active = before;
                m_Camera.backgroundColor = new Color(1, 1, 0, 1);
                m_Camera.RenderDontRestore();
                Assert.AreSame(target, RenderTexture.active, "RenderDontRestore, " + what);
                CheckBoundPixel("RenderDontRestore, " + what, new Color32(255, 255, 0, 255));
                CheckPixels("the previous texture keeps its pixels, " + what, RenderCalls.ReadPixels(previous, -1), 32, 32,
                            (x, y) => kGreen);
            }
        }

        [Test]
        public void RenderToCubemapFillsTheFacesOfTheMask()
        {
            RenderTexture cube = MakeTexture(32, 32, 16, true);
            m_Eye.transform.position = Vector3.zero;
            // A square of half size 1 at distance 3 on the axes of faces 0 (+x), 2 (+y) and 5 (-z):
            // under the face's 90-degree view it covers |u|, |v| <= 1/3, pixels 11..20 of each axis
            // of a 32-pixel face (centres at 10.5 and 21.5 fall outside). Each front looks at the
            // camera; the square is its own mirror image, so only the face it lands in matters.
            var quads = new[]
            {
                new object[] {0, Vector3.right, Vector3.up, kRed},
                new object[] {2, Vector3.up, Vector3.forward, kGreen},
                new object[] {5, Vector3.back, Vector3.up, kBlue},
            };
            var quadColours = new Color32?[6];
            var materials = new[] {m_Red, m_Green, m_Blue};
            for (int i = 0; i < quads.Length; i++)
            {
                var axis = (Vector3)quads[i][1];
                MakeQuad(axis * 3, Quaternion.LookRotation(axis, (Vector3)quads[i][2]), 1, 1, materials[i]);
                quadColours[(int)quads[i][0]] = (Color32)quads[i][3];
            }

            var passes = new[]
            {
                // background, face mask
                new object[] {new Color(0.2f, 0.2f, 0.2f, 1), 63},
                new object[] {new Color(0.6f, 0.4f, 0.8f, 1), (1 << 0) | (1 << 2) | (1 << 3)},
                new object[] {new Color(0, 0, 0, 1), 0},
            };
            var backgrounds = new Color32[6];
            foreach (object[] pass in passes)
            {
                int mask = (int)pass[1];
                m_Camera.backgroundColor = (Color)pass[0];
                Assert.IsTrue(m_Camera.RenderToCubemap(cube, mask), "mask " + mask);
                Assert.IsNull(m_Camera.targetTexture, "mask " + mask + ": the camera's own target again");
                for (int face = 0; face < 6; face++)
                    if ((mask & (1 << face)) != 0)
                        backgrounds[face] = Bytes((Color)pass[0]);
                for (int face = 0; face < 6; face++)
                {
                    Color32? quad = quadColours[face];
                    Color32 background = backgrounds[face];
                    CheckPixels("mask " + mask + ", face " + face, RenderCalls.ReadPixels(cube, face), 32, 32,
                                (x, y) => quad.HasValue && x >= 11 && x <= 20 && y >= 11 && y <= 20 ? quad.Value : background);
                }
            }
        }
    }
}
