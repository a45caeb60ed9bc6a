using System;
using System.Reflection;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The camera's script calls on the test host: staleness of the projection, rectangles and the
    // aspect, the conversions against double-precision references, the camera lists, the argument
    // checks and the oblique projection.
    [TestFixture]
    public class CameraTests
    {
        private GameObject m_Object;
        private Camera m_Camera;
        private Rect m_WindowBefore;

        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        [SetUp]
        public void MakeCamera()
        {
            m_WindowBefore = RenderCalls.GetWindowRect();
            RenderCalls.SetWindowRect(new Rect(0, 0, 200, 100));
            m_Object = new GameObject("Eye", typeof(Camera));
            m_Camera = m_Object.GetComponent<Camera>();
            m_Object.transform.position = new Vector3(1, 2, -10);
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyCamera()
        {
            Object.DestroyImmediate(m_Object);
            RenderCalls.SetWindowRect(m_WindowBefore);
            LifecycleCalls.StartLogCapture();
        }

        private static void Near(float expected, float actual, float tolerance, string what)
        {
            Assert.LessOrEqual(Math.Abs(expected - actual), tolerance, what + ": expected " + expected.ToString("R") + ", was " + actual.ToString("R"));
        }

        [Test]
        public void ProjectionSettersMarkStaleAndTheNextReadRebuilds()
        {
            var cases = new Action<Camera>[]
            {
                c => c.fieldOfView = 30, c => c.nearClipPlane = 0.5f, c => c.farClipPlane = 40, c => c.orthographicSize = 3,
                c => c.orthographic = true, c => c.aspect = 1.25f,
            };
            for (int i = 0; i < cases.Length; i++)
            {
                if (i == 3)
                    m_Camera.orthographic = true; // the size matters only orthographically
                Matrix4x4 before = m_Camera.projectionMatrix;
                int rebuilt = RenderCalls.ProjectionRecomputes(m_Camera);
                cases[i](m_Camera);
                Assert.AreEqual(rebuilt, RenderCalls.ProjectionRecomputes(m_Camera), "case " + i + ": the setter only marks");
                Matrix4x4 after = m_Camera.projectionMatrix;
                Assert.AreEqual(rebuilt + 1, RenderCalls.ProjectionRecomputes(m_Camera), "case " + i + ": the read rebuilds");
                Assert.AreNotEqual(before, after, "case " + i);
                m_Camera.orthographic = false;
            }
            m_Camera.fieldOfView = 90;
            m_Camera.aspect = 2;
            Matrix4x4 p = m_Camera.projectionMatrix;
            Near(1f, p[1, 1], 1e-5f, "cot(45)");
            Near(0.5f, p[0, 0], 1e-5f, "cot(45) / aspect");
        }

        [Test]
        public void CustomProjectionStaysUntilReset()
        {
            Matrix4x4 custom = Matrix4x4.identity;
            custom[0, 3] = 0.25f;
            m_Camera.projectionMatrix = custom;
            m_Camera.fieldOfView = 20;
            Assert.AreEqual(custom, m_Camera.projectionMatrix);
            m_Camera.ResetProjectionMatrix();
            Near(1f / (float)Math.Tan(10 * Math.PI / 180), m_Camera.projectionMatrix[1, 1], 1e-4f, "from the field of view again");
        }

        [Test]
        public void RectSetsAnImplicitAspectOnly()
        {
            m_Camera.rect = new Rect(0, 0, 0.5f, 1);
            Near(1f, m_Camera.aspect, 1e-6f, "100 x 100 pixels");
            m_Camera.rect = new Rect(0, 0, 1, 0.5f);
            Near(4f, m_Camera.aspect, 1e-6f, "200 x 50 pixels");
            m_Camera.aspect = 3;
            m_Camera.rect = new Rect(0, 0, 0.5f, 1);
            Assert.AreEqual(3f, m_Camera.aspect, "an aspect set by script stays");
            m_Camera.rect = new Rect(0, 0, 1, 0);
            m_Camera.ResetAspect();
            Assert.AreEqual(1f, m_Camera.aspect, "pixel height 0");
        }

        [Test]
        public void PixelRectIsCutToTheTargetAndSetsTheNormalizedRect()
        {
            m_Camera.rect = new Rect(-0.5f, 0.25f, 1, 1);
            Assert.AreEqual(new Rect(0, 25, 100, 75), m_Camera.pixelRect);
            Assert.AreEqual(100f, m_Camera.pixelWidth);
            Assert.AreEqual(75f, m_Camera.pixelHeight);
            m_Camera.pixelRect = new Rect(20, 10, 100, 50);
            Assert.AreEqual(new Rect(0.1f, 0.1f, 0.5f, 0.5f), m_Camera.rect);
            m_Camera.pixelRect = new Rect(-20, 0, 400, 100);
            Assert.AreEqual(new Rect(-0.1f, 0, 2, 1), m_Camera.rect, "the normalized rectangle is never clamped");
        }

        // gluProject's window coordinates in double precision, with the camera's matrices and its
        // rounded pixel rectangle.
        private static double[] Project(Matrix4x4 view, Matrix4x4 projection, Rect r, Vector3 p)
        {
            double[] eye = new double[4], clip = new double[4];
            double[] point = {p.x, p.y, p.z, 1};
            for (int i = 0; i < 4; i++)
                for (int k = 0; k < 4; k++)
                    eye[i] += view[i, k] * point[k];
            for (int i = 0; i < 4; i++)
                for (int k = 0; k < 4; k++)
                    clip[i] += projection[i, k] * eye[k];
            double x0 = Math.Floor(r.x + 0.5), y0 = Math.Floor(r.y + 0.5);
            double w = Math.Floor(r.xMax + 0.5) - x0, h = Math.Floor(r.yMax + 0.5) - y0;
            return new[] {x0 + (clip[0] / clip[3] + 1) * 0.5 * w, y0 + (clip[1] / clip[3] + 1) * 0.5 * h, -eye[2]};
        }

        [Test]
        public void WorldToScreenPointMatchesTheProjectionOfSeededPoints()
        {
            m_Camera.rect = new Rect(0.105f, 0.2f, 0.7f, 0.65f);
            m_Object.transform.rotation = Quaternion.Euler(10, 30, 5);
            var random = new System.Random(76);
            Matrix4x4 view = m_Camera.worldToCameraMatrix, projection = m_Camera.projectionMatrix;
            Vector3 forward = m_Object.transform.forward, eye = m_Object.transform.position;
            int tested = 0;
            while (tested < 10000)
            {
                Vector3 p = eye + new Vector3((float)random.NextDouble() * 40 - 20, (float)random.NextDouble() * 40 - 20, (float)random.NextDouble() * 40 - 20);
                double depth = Vector3.Dot(p - eye, forward);
                if (depth < 0.5)
                    continue;
                double[] expected = Project(view, projection, m_Camera.pixelRect, p);
                if (expected[0] < -200 || expected[0] > 400 || expected[1] < -100 || expected[1] > 200)
                    continue;
                Vector3 s = m_Camera.WorldToScreenPoint(p);
                Vector3 glu = RenderCalls.GluProject(m_Camera, p);
                Assert.LessOrEqual(Math.Abs(s.x - glu.x), 1e-3, "x of " + p + " against gluProject");
                Assert.LessOrEqual(Math.Abs(s.y - glu.y), 1e-3, "y of " + p + " against gluProject");
                Assert.LessOrEqual(Math.Abs(s.x - expected[0]), 1e-3, "x of " + p);
                Assert.LessOrEqual(Math.Abs(s.y - expected[1]), 1e-3, "y of " + p);
                Assert.LessOrEqual(Math.Abs(s.z - depth), 1e-3 * Math.Max(1, depth), "z of " + p);
                tested++;
            }
            m_Object.transform.rotation = Quaternion.identity;
            Assert.AreEqual(Vector3.zero, m_Camera.WorldToScreenPoint(eye + new Vector3(3, -1, 0)), "a point in the camera's plane");
        }

        [Test]
        public void ScreenToWorldAndRaysReturnToTheCamerasAxis()
        {
            Rect r = m_Camera.pixelRect;
            Vector3 centre = new Vector3(r.x + r.width / 2, r.y + r.height / 2, 7);
            Vector3 world = m_Camera.ScreenToWorldPoint(centre);
            Vector3 expected = m_Object.transform.position + m_Object.transform.forward * 7;
            Assert.Less((world - expected).magnitude, 1e-4f, world.ToString("F5"));
            Vector3 back = m_Camera.WorldToScreenPoint(new Vector3(4, -1, 12));
            Assert.Less((m_Camera.ScreenToWorldPoint(back) - new Vector3(4, -1, 12)).magnitude, 2e-3f, "screen to world inverts world to screen");
            Ray ray = m_Camera.ScreenPointToRay(centre);
            Assert.Less((ray.origin - (m_Object.transform.position + m_Object.transform.forward * m_Camera.nearClipPlane)).magnitude, 1e-4f);
            Assert.Less((ray.direction - m_Object.transform.forward).magnitude, 1e-4f);
            Ray viewportRay = m_Camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 99));
            Assert.Less((viewportRay.origin - ray.origin).magnitude, 1e-4f);
        }

        [Test]
        public void ViewportConversions()
        {
            m_Camera.rect = new Rect(0.25f, 0.5f, 0.5f, 0.5f); // pixels (50, 50, 100, 50)
            var rows = new[]
            {
                // viewport point, screen point
                new[] {new Vector3(0, 0, 1), new Vector3(50, 50, 1)},
                new[] {new Vector3(1, 1, 2), new Vector3(150, 100, 2)},
                new[] {new Vector3(0.5f, 0.25f, -3), new Vector3(100, 62.5f, -3)},
                new[] {new Vector3(-1, 2, 0), new Vector3(-50, 150, 0)},
            };
            foreach (Vector3[] row in rows)
            {
                Assert.AreEqual(row[1], m_Camera.ViewportToScreenPoint(row[0]), row[0].ToString());
                Assert.AreEqual(row[0], m_Camera.ScreenToViewportPoint(row[1]), row[1].ToString());
            }
            Vector3 world = m_Camera.ViewportToWorldPoint(new Vector3(0.3f, 0.6f, 5));
            Vector3 viewport = m_Camera.WorldToViewportPoint(world);
            Assert.Less((viewport - new Vector3(0.3f, 0.6f, 5)).magnitude, 1e-3f, viewport.ToString("F5"));
        }

        [Test]
        public void CameraListsAndMain()
        {
            var second = new GameObject("Second", typeof(Camera));
            var offscreen = new GameObject("Offscreen", typeof(Camera));
            var texture = new RenderTexture(32, 32, 0);
            try
            {
                second.GetComponent<Camera>().depth = -1;
                offscreen.GetComponent<Camera>().targetTexture = texture;
                offscreen.GetComponent<Camera>().depth = 5;
                Assert.AreEqual(3, Camera.allCamerasCount);
                Camera[] all = Camera.allCameras;
                Assert.AreEqual(new[] {offscreen.GetComponent<Camera>(), second.GetComponent<Camera>(), m_Camera}, all,
                                "off-screen first, then by depth");
                m_Camera.depth = -2;
                Assert.AreSame(m_Camera, Camera.allCameras[1], "a new depth re-sorts");

                var longer = new Camera[5];
                longer[4] = m_Camera;
                Assert.AreEqual(3, Camera.GetAllCameras(longer));
                Assert.AreSame(offscreen.GetComponent<Camera>(), longer[0]);
                Assert.AreSame(m_Camera, longer[4], "extra elements stay");
                var e = Assert.Throws<ArgumentException>(() => Camera.GetAllCameras(new Camera[2]));
                Assert.AreEqual("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.", e.Message);

                Assert.IsNull(Camera.main, "no camera is tagged");
                second.tag = "MainCamera";
                m_Object.tag = "MainCamera";
                second.GetComponent<Camera>().enabled = false;
                Assert.AreSame(m_Camera, Camera.main, "the first enabled one");
                m_Object.SetActive(false);
                Assert.IsNull(Camera.main, "nor on an inactive object");
                m_Object.SetActive(true);
            }
            finally
            {
                Object.DestroyImmediate(second);
                Object.DestroyImmediate(offscreen);
                Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public void SecondNamesReadAndWriteThePlainProperties()
        {
            m_Camera.fieldOfViewLegacy = 50;
            Assert.AreEqual(50, m_Camera.fieldOfView);
            m_Camera.fieldOfView = 70;
            Assert.AreEqual(70, m_Camera.fieldOfViewLegacy);

            m_Camera.nearClipPlane = 0.5f;
            Assert.AreEqual(0.5f, m_Camera.nearClipPlaneLegacy);
            m_Camera.nearClipPlaneLegacy = 0.25f;
            Assert.AreEqual(0.25f, m_Camera.nearClipPlane);

            m_Camera.farClipPlaneLegacy = 250;
            Assert.AreEqual(250, m_Camera.farClipPlane);
            m_Camera.farClipPlane = 400;
            Assert.AreEqual(400, m_Camera.farClipPlaneLegacy);

            m_Camera.orthographicLegacy = true;
            Assert.IsTrue(m_Camera.orthographic);
            m_Camera.orthographic = false;
            Assert.IsFalse(m_Camera.orthographicLegacy);

            Assert.IsNull(Camera.mainLegacy, "no camera is tagged");
            m_Object.tag = "MainCamera";
            Assert.AreSame(Camera.main, Camera.mainLegacy);
            Assert.AreSame(m_Camera, Camera.mainLegacy);
        }

        [Test]
        public void LayerCullDistancesNeedExactly32()
        {
            foreach (int length in new[] {31, 33})
            {
                var e = Assert.Throws<VorelException>(() => m_Camera.layerCullDistances = new float[length]);
                Assert.AreEqual(" Array needs to contain exactly 32 floats for layerCullDistances.", e.Message);
            }
            var distances = new float[32];
            distances[7] = 12.5f;
            m_Camera.layerCullDistances = distances;
            Assert.AreEqual(distances, m_Camera.layerCullDistances);
            Assert.Throws<NullReferenceException>(() => m_Camera.layerCullDistances = null);
        }

        private static RenderBuffer Forged(RenderBuffer buffer, int instanceID)
        {
            object boxed = buffer;
            typeof(RenderBuffer).GetField("m_RenderTextureInstanceID", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(boxed, instanceID);
            return (RenderBuffer)boxed;
        }

        [Test]
        public void TargetBuffersCountAndRecords()
        {
            RenderCalls.SetRenderTextureCaps(true, true, 2048, true);
            var textures = new RenderTexture[5];
            try
            {
                for (int i = 0; i < textures.Length; i++)
                    textures[i] = new RenderTexture(16, 16, i == 0 ? 24 : 0);
                RenderBuffer depth = textures[0].depthBuffer;
                int countBefore = RenderCalls.TargetColorBufferCount(m_Camera);
                foreach (int count in new[] {0, 5})
                {
                    var colors = new RenderBuffer[count];
                    for (int i = 0; i < count; i++)
                        colors[i] = textures[i].colorBuffer;
                    m_Camera.SetTargetBuffers(colors, depth);
                    Assert.AreEqual(1, Logged("Invalid color buffer count for SetTargetBuffers"), count + " buffers");
                    Assert.AreEqual(countBefore, RenderCalls.TargetColorBufferCount(m_Camera), "nothing changes");
                    LifecycleCalls.StartLogCapture();
                }
                var four = new[] {textures[0].colorBuffer, textures[1].colorBuffer, textures[2].colorBuffer, textures[3].colorBuffer};
                m_Camera.SetTargetBuffers(four, depth);
                Assert.AreEqual(4, RenderCalls.TargetColorBufferCount(m_Camera));

                // A record naming another texture than the one owning its surface, or no texture.
                var camera = new GameObject("Other", typeof(Camera));
                try
                {
                    Camera other = camera.GetComponent<Camera>();
                    other.SetTargetBuffers(Forged(textures[1].colorBuffer, textures[2].GetInstanceID()), depth);
                    Assert.AreEqual(1, Logged("RenderBuffer refused: its buffer is not a surface of its render texture"));
                    other.SetTargetBuffers(new[] {Forged(textures[1].colorBuffer, m_Object.GetInstanceID())}, depth);
                    Assert.AreEqual(1, Logged("RenderBuffer refused: its instance ID names no render texture"));
                    Assert.AreEqual(countBefore, RenderCalls.TargetColorBufferCount(other), "the refused records change nothing");
                }
                finally
                {
                    Object.DestroyImmediate(camera);
                }
            }
            finally
            {
                m_Camera.targetTexture = null;
                foreach (RenderTexture texture in textures)
                    Object.DestroyImmediate(texture);
                RenderCalls.RestoreCaps();
            }
        }

        // A 4 x 4 inverse in double precision (Gauss-Jordan with partial pivoting).
        private static double[,] Inverse(Matrix4x4 m)
        {
            var a = new double[4, 8];
            for (int r = 0; r < 4; r++)
            {
                for (int c = 0; c < 4; c++)
                    a[r, c] = m[r, c];
                a[r, 4 + r] = 1;
            }
            for (int c = 0; c < 4; c++)
            {
                int pivot = c;
                for (int r = c + 1; r < 4; r++)
                    if (Math.Abs(a[r, c]) > Math.Abs(a[pivot, c]))
                        pivot = r;
                for (int k = 0; k < 8; k++)
                {
                    double t = a[c, k];
                    a[c, k] = a[pivot, k];
                    a[pivot, k] = t;
                }
                double d = a[c, c];
                for (int k = 0; k < 8; k++)
                    a[c, k] /= d;
                for (int r = 0; r < 4; r++)
                    if (r != c)
                    {
                        double f = a[r, c];
                        for (int k = 0; k < 8; k++)
                            a[r, k] -= f * a[c, k];
                    }
            }
            var inverse = new double[4, 4];
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++)
                    inverse[r, c] = a[r, 4 + c];
            return inverse;
        }

        private static void CheckOblique(Camera camera, Vector4 clip, double[] corner)
        {
            Matrix4x4 p = camera.projectionMatrix;
            double[,] q = Inverse(p);
            var qv = new double[4];
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++)
                    qv[r] += q[r, c] * corner[c];
            double k = 2 / (clip.x * qv[0] + clip.y * qv[1] + clip.z * qv[2] + clip.w * qv[3]);
            Matrix4x4 m = camera.CalculateObliqueMatrix(clip);
            for (int c = 0; c < 4; c++)
            {
                double expected = clip[c] * k - p[3, c];
                Assert.LessOrEqual(Math.Abs(m[2, c] - expected), 1e-4 * Math.Max(1, Math.Abs(expected)), "third row, column " + c);
                for (int r = 0; r < 4; r++)
                    if (r != 2)
                        Assert.AreEqual(p[r, c], m[r, c], "row " + r + " stays");
            }
            Assert.AreEqual(p, camera.projectionMatrix, "the camera keeps its projection");
        }

        [Test]
        public void ObliqueMatrix()
        {
            // Both signs 0: q is the sum of the inverse's last two columns.
            CheckOblique(m_Camera, new Vector4(0, 0, 0, 2), new double[] {0, 0, 1, 1});
            // A plane through the near plane's centre, tilted: signs (1, -1).
            float n = m_Camera.nearClipPlane;
            Vector3 normal = new Vector3(0.3f, -0.2f, -1).normalized;
            Vector4 clip = new Vector4(normal.x, normal.y, normal.z, -Vector3.Dot(normal, new Vector3(0, 0, -n)));
            CheckOblique(m_Camera, clip, new double[] {1, -1, 1, 1});
        }

        [Test]
        public void CubeRendersDrawTheMaskedFacesAndPutTheCameraBack()
        {
            RenderCalls.SetRenderTextureCaps(true, true, 2048, true);
            var cube = new RenderTexture(32, 32, 16);
            cube.isCubemap = true;
            var flat = new RenderTexture(32, 32, 16);
            Texture cubemap = RenderCalls.MakeTexture(32, 32, true);
            try
            {
                m_Camera.fieldOfView = 50;
                m_Camera.aspect = 1.5f;
                Matrix4x4 view = m_Camera.worldToCameraMatrix;
                var rows = new[] {new[] {0, 0}, new[] {5, 2}, new[] {63, 6}}; // face mask, faces drawn
                foreach (int[] row in rows)
                {
                    RenderCalls.ClearDeviceLog();
                    Assert.IsTrue(m_Camera.RenderToCubemap(cube, row[0]), "mask " + row[0]);
                    Assert.AreEqual(row[1], RenderCalls.DeviceLogCount("SetUserBackfaceMode(true)"), "mask " + row[0]);
                    Assert.AreEqual(50f, m_Camera.fieldOfView);
                    Assert.AreEqual(1.5f, m_Camera.aspect);
                    Assert.IsNull(m_Camera.targetTexture);
                    Assert.AreEqual(view, m_Camera.worldToCameraMatrix, "the view follows the transform again");
                }
                for (int face = 0; face < 6; face++)
                {
                    RenderCalls.ClearDeviceLog();
                    m_Camera.RenderToCubemap(cube, 1 << face);
                    Assert.AreEqual(1, RenderCalls.DeviceLogCount("SetRenderTargets(1, 0, " + face + ")"), "face " + face + " is made active");
                }
                Assert.IsFalse(m_Camera.RenderToCubemap(flat, 63));
                Assert.AreEqual(1, Logged("Render texture must be a cubemap"));

                RenderCalls.ClearDeviceLog();
                Assert.IsTrue(m_Camera.RenderToCubemap((Cubemap)cubemap, 3));
                Assert.AreEqual(2, RenderCalls.DeviceLogCount("SetUserBackfaceMode(true)"), "the cube map's two faces");

                var gone = new GameObject("Gone", typeof(Camera)).GetComponent<Camera>();
                Object.DestroyImmediate(gone.gameObject);
                LifecycleCalls.StartLogCapture();
                Assert.IsFalse(gone.RenderToCubemap((RenderTexture)null));
                Assert.IsFalse(gone.RenderToCubemap((Cubemap)null));
                Assert.AreEqual(2, Logged("Cubemap must not be null"), "the texture is tested before the camera");
                Object.DestroyImmediate(cubemap);
                Assert.IsFalse(m_Camera.RenderToCubemap((Cubemap)cubemap));
                Assert.AreEqual(3, Logged("Cubemap must not be null"), "a destroyed cube map");
                Assert.Throws<NullReferenceException>(() => gone.RenderToCubemap(cube));
            }
            finally
            {
                Object.DestroyImmediate(cube);
                Object.DestroyImmediate(flat);
                if (cubemap)
                    Object.DestroyImmediate(cubemap);
                RenderCalls.RestoreCaps();
            }
        }

        [Test]
        public void FilteringCopyingAndTheirNullArguments()
        {
            MethodInfo isFiltered = typeof(Camera).GetMethod("IsFiltered", BindingFlags.NonPublic | BindingFlags.Instance);
            Assert.IsTrue((bool)isFiltered.Invoke(m_Camera, new object[] {null}));
            Assert.IsTrue((bool)isFiltered.Invoke(m_Camera, new object[] {m_Object}));
            m_Camera.CopyFrom(null);
            Assert.AreEqual(1, Logged("Camera to copy from must not be null"));
            var source = new GameObject("Source", typeof(Camera));
            source.GetComponent<Camera>().fieldOfView = 33;
            m_Camera.CopyFrom(source.GetComponent<Camera>());
            Assert.AreEqual(33f, m_Camera.fieldOfView);
            Object.DestroyImmediate(source);
            var destroyed = new GameObject("Gone", typeof(Camera)).GetComponent<Camera>();
            Object.DestroyImmediate(destroyed.gameObject);
            Assert.Throws<NullReferenceException>(() => { float unused = destroyed.fieldOfView; });
        }
    }
}
