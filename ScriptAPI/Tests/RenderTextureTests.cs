using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // Render textures with the device's capabilities set per case, on the recording device and on
    // the real devices (category "BothDevices"): the temporary pool, the description setters once
    // surfaces exist, creation limits, buffers and the active target.
    [TestFixture]
    [Category("BothDevices")]
    public class RenderTextureTests
    {
        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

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
            RenderCalls.PoolFrames(20);
            RenderCalls.RestoreCaps();
            LifecycleCalls.StartLogCapture();
        }

        [Test]
        public void TemporaryPoolHandsOutReusesAndForgets()
        {
            RenderCalls.PoolFrames(20);
            RenderTexture first = RenderTexture.GetTemporary(256, 256, 24, RenderTextureFormat.Default, RenderTextureReadWrite.Default, 1);
            RenderTexture second = RenderTexture.GetTemporary(256, 256, 24, RenderTextureFormat.Default, RenderTextureReadWrite.Default, 1);
            Assert.AreNotSame(first, second);
            StringAssert.StartsWith("TempBuffer ", first.name);
            int number = int.Parse(first.name.Substring(11));
            Assert.AreEqual("TempBuffer " + (number + 1), second.name);
            Assert.AreEqual(24, first.depth);
            RenderTexture.ReleaseTemporary(first);
            Assert.AreSame(first, RenderTexture.GetTemporary(256, 256, 24, RenderTextureFormat.Default, RenderTextureReadWrite.Default, 1));
            Assert.IsNull(RenderTexture.GetTemporary(64, 64, 0, RenderTextureFormat.Default, RenderTextureReadWrite.Default, 3));

            RenderTexture.ReleaseTemporary(first);
            RenderTexture.ReleaseTemporary(second);
            RenderCalls.PoolFrames(15);
            Assert.IsTrue(first, "alive for 15 frames");
            RenderCalls.PoolFrames(1);
            Assert.IsFalse(first, "destroyed on the 16th");
            Assert.IsFalse(second);

            var own = new RenderTexture(8, 8, 0);
            RenderTexture.ReleaseTemporary(own);
            Assert.AreEqual(1, Logged("Attempting to release RenderTexture that were not gotten as a temp buffer"));
            RenderTexture.ReleaseTemporary(null);
            Object.DestroyImmediate(own);
        }

        [Test]
        public void TemporarySizeFromTheCurrentCamera()
        {
            var eye = new GameObject("Eye", typeof(Camera));
            Rect window = RenderCalls.GetWindowRect();
            RenderCalls.SetWindowRect(new Rect(0, 0, 200, 100));
            try
            {
                Camera camera = eye.GetComponent<Camera>();
                camera.pixelRect = new Rect(0, 0, 120, 80);
                Camera.SetupCurrent(camera);
                Rect r = camera.pixelRect;
                RenderTexture whole = RenderTexture.GetTemporary(0, 0, 0);
                RenderTexture half = RenderTexture.GetTemporary(-2, -2, 0);
                Assert.AreEqual(new[] {(int)r.width, (int)r.height}, new[] {whole.width, whole.height});
                Assert.AreEqual(new[] {(int)r.width / 2, (int)r.height / 2}, new[] {half.width, half.height});
                RenderTexture.ReleaseTemporary(whole);
                RenderTexture.ReleaseTemporary(half);
                Camera.SetupCurrent(null);
                Assert.IsNull(Camera.current);
                Assert.IsNull(RenderTexture.GetTemporary(0, 0, 0), "no current camera");
            }
            finally
            {
                RenderCalls.SetWindowRect(window);
                Object.DestroyImmediate(eye);
            }
        }

        [Test]
        public void DescriptionIsFixedOnceCreated()
        {
            var texture = new RenderTexture(64, 32, 16);
            try
            {
                texture.depth = 8;
                Assert.AreEqual(16, texture.depth);
                texture.depth = 32;
                Assert.AreEqual(24, texture.depth);
                texture.depth = 0;
                Assert.AreEqual(0, texture.depth);
                Assert.IsTrue(texture.isPowerOfTwo, "64 x 32");
                Assert.IsTrue(texture.Create());
                Assert.IsTrue(texture.IsCreated());
                var rows = new[]
                {
                    new object[] {(Action)(() => texture.width = 128), "Resizing of render texture that is loaded not supported!"},
                    new object[] {(Action)(() => texture.height = 128), "Resizing of render texture that is loaded not supported!"},
                    new object[] {(Action)(() => texture.depth = 24), "Setting depth of render texture that is loaded not supported!"},
                    new object[] {(Action)(() => texture.format = RenderTextureFormat.ARGBHalf), "Changing format of render texture that is loaded not supported!"},
                    new object[] {(Action)(() => texture.isCubemap = true), "Setting dimension of already created render texture is not supported!"},
                    new object[] {(Action)(() => texture.isVolume = true), "Setting dimension of already created render texture is not supported!"},
                    new object[] {(Action)(() => texture.volumeDepth = 4), "Setting volume depth of already created render texture is not supported!"},
                    new object[] {(Action)(() => texture.antiAliasing = 2), "Setting anti-aliasing of already created render texture is not supported!"},
                    new object[] {(Action)(() => texture.enableRandomWrite = true), "Can't change random write mode of already created render texture!"},
                };
                foreach (object[] row in rows)
                {
                    LifecycleCalls.StartLogCapture();
                    ((Action)row[0])();
                    Assert.AreEqual(1, Logged((string)row[1]), (string)row[1]);
                }
                Assert.AreEqual(new[] {64, 32, 0, 1, 1}, new[] {texture.width, texture.height, texture.depth, texture.volumeDepth, texture.antiAliasing});
                Assert.IsFalse(texture.isCubemap || texture.isVolume || texture.enableRandomWrite);
                texture.Release();
                Assert.IsFalse(texture.IsCreated());
                texture.width = 128;
                Assert.AreEqual(128, texture.width, "released: the description changes again");
            }
            finally
            {
                Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public void CreateChecksCubeMapsAndTheDeviceLimit()
        {
            var cube = new RenderTexture(100, 60, 0);
            var big = new RenderTexture(4096, 4096, 0);
            try
            {
                Assert.IsFalse(cube.isPowerOfTwo, "100 x 60");
                cube.isCubemap = true;
                Assert.IsFalse(cube.Create());
                Assert.AreEqual(1, Logged("RenderTexture.Create failed: cube maps must be power of two and width must match height"));
                Assert.IsTrue(big.Create());
                Assert.AreEqual(new[] {2048, 2048}, new[] {big.width, big.height});
                RenderCalls.SetRenderTextureCaps(false, false, 2048, true);
                var off = new RenderTexture(16, 16, 0);
                Assert.IsFalse(off.Create(), "render textures unsupported");
                Assert.IsFalse(RenderTexture.enabled);
                Object.DestroyImmediate(off);
            }
            finally
            {
                Object.DestroyImmediate(cube);
                Object.DestroyImmediate(big);
            }
        }

        // Read-write mode (-1: the three-argument constructor), sRGB targets on the device, the
        // player's colour space (1 linear), the texture's sRGB flag (sRGB writes exist only in the
        // linear colour space).
        [TestCase(2, true, 1, true)]
        [TestCase(2, true, 0, false)]
        [TestCase(1, true, 1, false)]
        [TestCase(0, true, 1, true)]
        [TestCase(0, true, 0, false)]
        [TestCase(-1, true, 1, true)]
        [TestCase(-1, true, 0, false)]
        [TestCase(0, false, 1, false)]
        public void TheDefaultModeFollowsTheActiveColorSpace(int mode, bool sRGBTargets, int colorSpace, bool sRGB)
        {
            RenderCalls.SetColorSpace(sRGBTargets, colorSpace);
            Assert.AreEqual(sRGBTargets && colorSpace == 1 ? ColorSpace.Linear : ColorSpace.Gamma, QualitySettings.activeColorSpace);
            RenderTexture texture = mode < 0 ? new RenderTexture(16, 8, 16)
                                             : new RenderTexture(16, 8, 16, RenderTextureFormat.ARGB32, (RenderTextureReadWrite)mode);
            try
            {
                Assert.AreEqual(sRGB, texture.sRGB);
                if (mode < 0)
                {
                    var defaultFormat = new RenderTexture(16, 8, 16, RenderTextureFormat.Default);
                    Assert.AreEqual(defaultFormat.format, texture.format, "the default format");
                    Object.DestroyImmediate(defaultFormat);
                }
                else
                    Assert.AreEqual(RenderTextureFormat.ARGB32, texture.format);
                Assert.AreEqual(new[] {16, 8, 16}, new[] {texture.width, texture.height, texture.depth});
            }
            finally
            {
                Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public void NoOpLegacyChangesNothing()
        {
            var texture = new RenderTexture(32, 16, 24, RenderTextureFormat.ARGB32, RenderTextureReadWrite.sRGB);
            try
            {
                texture.useMipMap = true;
                Func<object[]> state = () => new object[] {
                    texture.width, texture.height, texture.depth, texture.format, texture.sRGB, texture.useMipMap,
                    texture.isCubemap, texture.antiAliasing, texture.IsCreated() };
                object[] before = state();
                texture.NoOpLegacy(1, 2, 3, 4);
                Assert.AreEqual(before, state());
            }
            finally
            {
                Object.DestroyImmediate(texture);
            }
        }

        [Test]
        public void BuffersActiveTargetAndStencil()
        {
            var texture = new RenderTexture(32, 32, 24);
            var shallow = new RenderTexture(32, 32, 16);
            try
            {
                Assert.IsFalse(texture.IsCreated());
                RenderBuffer color = texture.colorBuffer;
                Assert.IsTrue(texture.IsCreated(), "asking for a buffer creates the surfaces");
                Assert.AreNotEqual(color, texture.depthBuffer);
                RenderTexture.active = texture;
                Assert.AreSame(texture, RenderTexture.active);
                texture.Release();
                Assert.AreEqual(1, Logged("Releasing render texture that is set to be RenderTexture.active!"));
                Assert.IsNull(RenderTexture.active, "the back buffer is active");

                Assert.IsTrue(RenderTexture.SupportsStencil(texture));
                Assert.IsFalse(RenderTexture.SupportsStencil(shallow));
                RenderCalls.SetRenderTextureCaps(true, true, 2048, false);
                Assert.IsFalse(RenderTexture.SupportsStencil(texture));
                Assert.IsFalse(RenderTexture.SupportsStencil(null));
            }
            finally
            {
                Object.DestroyImmediate(texture);
                Object.DestroyImmediate(shallow);
            }
        }
    }
}
