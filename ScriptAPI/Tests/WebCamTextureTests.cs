using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The camera texture's script API over the camera stand-in: the device list, settings,
    // pixel reads and their errors, readability and dead handles.
    [TestFixture]
    public class WebCamTextureTests
    {
        const int kError = 1;
        const string NotRunning = "Cannot get pixels when webcam is not running";
        const string NonReadable = "Cannot get pixels when webcam is non-readable";

        [SetUp]
        public void Cameras()
        {
            WebCamCalls.SetSystemVersion("7.1");
            WebCamCalls.SetCameras("Cam|back|192x144,640x480|2-30|lock\nCam|front|640x480||lock");
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void NoCameras()
        {
            WebCamCalls.SetCameras("");
        }

        [Test]
        public void DevicesListTheProfileCamerasWithUniqueNames()
        {
            WebCamDevice[] devices = WebCamTexture.devices;
            Assert.AreEqual(2, devices.Length);
            Assert.AreEqual("Cam", devices[0].name);
            Assert.IsFalse(devices[0].isFrontFacing);
            Assert.AreEqual("Cam 1", devices[1].name);
            Assert.IsTrue(devices[1].isFrontFacing);
            WebCamCalls.SetCameras("");
            Assert.AreEqual(0, WebCamTexture.devices.Length);
        }

        [Test]
        public void ConstructorsStoreTheRequests()
        {
            var full = new WebCamTexture("Cam 1", 320, 240, 15);
            Assert.AreEqual("Cam 1", full.deviceName);
            Assert.AreEqual(320, full.requestedWidth);
            Assert.AreEqual(240, full.requestedHeight);
            Assert.AreEqual(15f, full.requestedFPS);
            var plain = new WebCamTexture();
            Assert.AreEqual("Cam", plain.deviceName); // the first camera when none is named
            Assert.AreEqual(0, plain.requestedWidth);
            plain.requestedWidth = 640;
            plain.requestedHeight = 480;
            plain.requestedFPS = 30;
            plain.deviceName = "Cam 1";
            Assert.AreEqual(640, plain.requestedWidth);
            Assert.AreEqual(480, plain.requestedHeight);
            Assert.AreEqual(30f, plain.requestedFPS);
            Assert.AreEqual("Cam 1", plain.deviceName);
            Assert.IsTrue(plain.isReadable);
            Assert.IsFalse(plain.isPlaying);
            Assert.AreEqual(16, plain.width); // before the first frame
        }

        [Test]
        public void PixelReadsBeforePlayLogAndAnswerZero()
        {
            var cam = new WebCamTexture(640, 480);
            Color c = cam.GetPixel(1, 1);
            Assert.AreEqual(new Color(0, 0, 0, 0), c);
            Color[] block = cam.GetPixels(0, 0, 3, 2);
            Assert.AreEqual(6, block.Length);
            Assert.AreEqual(new Color(0, 0, 0, 0), block[5]);
            Assert.AreEqual(0, cam.GetPixels(0, 0, 0, 5).Length);
            Color32[] all = cam.GetPixels32();
            Assert.AreEqual(16 * 16, all.Length);
            Assert.AreEqual(3, LifecycleCalls.CapturedLogCount(NotRunning, kError));
        }

        [Test]
        public void GetPixels32ChecksTheArrayAndReadsTheFrame()
        {
            var cam = new WebCamTexture(640, 480, 30);
            cam.Play();
            Assert.IsTrue(cam.isPlaying);
            WebCamCalls.StepCameraFrames(2); // the first frame sizes the texture
            Assert.AreEqual(640, cam.width);
            Assert.AreEqual(480, cam.height);
            Assert.IsTrue(cam.didUpdateThisFrame);
            Assert.IsNull(cam.GetPixels32(new Color32[10]));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "Input color array length needs to match width * height, but 10 != 640 * 480", kError));
            Color32[] pixels = cam.GetPixels32();
            Assert.AreEqual(640 * 480, pixels.Length);
            // Row 0 is the frame's bottom row; the pattern's blue is x, green is y of the source row.
            Color32 p = pixels[10 * 640 + 300];
            Assert.AreEqual((byte)(300 & 255), p.b);
            Assert.AreEqual((byte)((479 - 10) & 255), p.g);
            Assert.AreEqual((byte)255, p.a);
            Color32[] mine = new Color32[640 * 480];
            Assert.AreSame(mine, cam.GetPixels32(mine));
            Assert.AreEqual(p.b, mine[10 * 640 + 300].b);
            Color one = cam.GetPixel(300, 10);
            Assert.AreEqual(p.b / 255f, one.b, 1e-6f);
            Color[] block = cam.GetPixels(300, 10, 2, 1);
            Assert.AreEqual(one.b, block[0].b, 1e-6f);
            Assert.AreEqual(0, cam.videoRotationAngle % 90);
            Assert.IsFalse(cam.videoVerticallyMirrored);
            cam.Stop();
            Assert.IsFalse(cam.isPlaying);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount(NotRunning, kError));
        }

        [Test]
        public void ReadabilityFollowsPlayingAndTheCache()
        {
            var cam = new WebCamTexture();
            cam.Play();
            cam.MarkNonReadable();
            Assert.IsTrue(cam.isReadable);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Can't change readable state while already playing.", kError));
            cam.Stop();
            cam.MarkNonReadable();
            Assert.IsFalse(cam.isReadable);
            cam.Play();
            cam.GetPixel(0, 0);
            cam.GetPixels(0, 0, 2, 2);
            cam.GetPixels32();
            Assert.AreEqual(3, LifecycleCalls.CapturedLogCount(NonReadable, kError));
            cam.Stop();

            WebCamCalls.SetSystemVersion("4.3");
            var old = new WebCamTexture();
            old.MarkNonReadable();
            Assert.IsTrue(old.isReadable);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "Can't change readable state because CVOpenGLESTextureCache is not supported.", 0x200));
        }

        [Test]
        public void DeadHandlesRaiseNullReference()
        {
            var cam = new WebCamTexture();
            cam.Play();
            WebCamCalls.DestroyNow(cam);
            Assert.Throws<NullReferenceException>(() => cam.Play());
            Assert.Throws<NullReferenceException>(() => { var unused = cam.isPlaying; });
            Assert.Throws<NullReferenceException>(() => cam.GetPixel(0, 0));
            Assert.Throws<NullReferenceException>(() => cam.GetPixels32(null));
            WebCamTexture none = null;
            Assert.Throws<NullReferenceException>(() => none.Stop());
            Assert.Throws<NullReferenceException>(() => { var unused = none.deviceName; });
        }
    }
}
