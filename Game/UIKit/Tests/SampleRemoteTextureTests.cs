using System;
using System.IO;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The downloaded texture against the loopback test server.
    [TestFixture]
    public class SampleRemoteTextureTests : PanelFixture
    {
        string server, picture;

        [TestFixtureSetUp]
        public void StartServer()
        {
            server = DownloadCalls.StartServer();
            Assert.IsNotNull(server, "the loopback test server did not start");
        }

        [SetUp]
        public void WritePicture()
        {
            picture = Path.GetTempFileName();
            Assert.IsTrue(DownloadCalls.WriteImageFile(picture, true, 32, 32));
        }

        [TearDown]
        public void DeletePicture() { File.Delete(picture); }

        // A texture widget with the sample, run until the texture arrives or the time is up (a
        // loopback failure answers in milliseconds).
        SampleRemoteTexture Download(string url, out UITextureWidget widget, double seconds = 10)
        {
            GameObject shown = MakeChild("Remote", panel.gameObject);
            widget = shown.AddComponent<UITextureWidget>();
            widget.width = widget.height = 8;
            var remote = shown.AddComponent<SampleRemoteTexture>();
            remote.url = url;
            DateTime end = DateTime.UtcNow.AddSeconds(seconds);
            Frames(1);
            while (DateTime.UtcNow < end && remote.downloadedTexture == null)
            {
                Thread.Sleep(5);
                DownloadCalls.PollConnections(); // the host run loop's pass over the connections
                Frames(1);
            }
            return remote;
        }

        [Test]
        public void ThePictureIsShownAtItsOwnSizeAndGoesWithTheObject()
        {
            UITextureWidget widget;
            SampleRemoteTexture remote = Download(server + "/file?path=" + Uri.EscapeDataString(picture), out widget);
            Texture texture = remote.downloadedTexture;
            Assert.IsNotNull(texture, "downloaded");
            Assert.AreSame(texture, widget.drawTexture);
            Assert.AreEqual(32, widget.width);
            Assert.AreEqual(32, widget.height);
            VorelEngine.Object.DestroyImmediate(remote.gameObject);
            Frames(1);
            Assert.IsTrue(texture == null, "the texture destroyed");
        }

        [TestCase("/status/404")]
        [TestCase("closed port")]
        public void AFailedDownloadShowsNothing(string path)
        {
            UITextureWidget widget;
            SampleRemoteTexture remote = Download(path == "closed port" ? "http://127.0.0.1:1/x.png" : server + path, out widget, 0.3);
            Assert.IsNull(remote.downloadedTexture);
            Assert.IsNull(widget.drawTexture);
            Assert.AreEqual(8, widget.width);
            Assert.AreEqual(0, Errors(""), "no error beyond the download's");
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }

        [Test]
        public void WithoutAnAddressNothingIsDownloaded()
        {
            int requests = DownloadCalls.RequestCount();
            UITextureWidget widget;
            SampleRemoteTexture remote = Download("", out widget, 0.1);
            Assert.IsNull(remote.downloadedTexture);
            Assert.AreEqual(requests, DownloadCalls.RequestCount(), "no request made");
        }
    }
}
