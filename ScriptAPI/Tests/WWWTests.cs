using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Downloads through the script calls against the loopback test server.
    [TestFixture]
    public class WWWTests : LoopbackServerFixture
    {
        [Test]
        public void HeaderPairsAreSentAsTheServerSeesThem()
        {
            var cases = new[] {
                new { pairs = new[] { "X-A", "1", "X-Orphan" }, name = "X-A", sent = "1" },
                new { pairs = new[] { "X-Twice", "first", "X-Twice", "second" }, name = "X-Twice", sent = "second" },
                new { pairs = new[] { "X-Vorel-Version", "9.9" }, name = "X-Vorel-Version", sent = "4.5.1f3" },
            };
            foreach (var c in cases)
            {
                using (WWW www = Finished(new WWW(m_Base + "/echo", null, c.pairs)))
                    Assert.AreEqual(c.sent, DownloadCalls.LastRequestHeader(c.name), c.name);
            }
            Assert.IsNull(DownloadCalls.LastRequestHeader("X-Orphan"));
        }

        [Test]
        public void HeadersWithLineBreaksOrNulAreNotSentAndAreLoggedByName()
        {
            foreach (string bad in new[] { "X-Bad\r\nX-Injected: 1", "X-Bad\nX", "X-Bad\0X" })
            {
                LifecycleCalls.StartLogCapture();
                using (WWW www = Finished(new WWW(m_Base + "/echo", null, new[] { bad, "v", "X-Good", "kept" })))
                {
                    Assert.AreEqual("kept", DownloadCalls.LastRequestHeader("X-Good"));
                    Assert.IsNull(DownloadCalls.LastRequestHeader("X-Injected"));
                    Assert.IsNull(DownloadCalls.LastRequestHeader("X-Bad"));
                }
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("the header \"X-Bad", 1), bad);
            }
            LifecycleCalls.StartLogCapture();
            using (WWW www = Finished(new WWW(m_Base + "/echo", null, new[] { "X-Name", "bad\rvalue" })))
                Assert.IsNull(DownloadCalls.LastRequestHeader("X-Name"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("the header \"X-Name\"", 1));
        }

        [Test]
        public void PostDataSurvivesACompactingCollectionAndNullMakesAGet()
        {
            var bytes = new byte[1 << 20];
            new System.Random(7).NextBytes(bytes);
            using (WWW www = new WWW(m_Base + "/echo", bytes))
            {
                GC.Collect(GC.MaxGeneration, GCCollectionMode.Forced, true);
                Finished(www);
                Assert.AreEqual("POST", DownloadCalls.LastRequestMethod());
                CollectionAssert.AreEqual(bytes, DownloadCalls.LastRequestBody());
            }
            using (WWW www = Finished(new WWW(m_Base + "/echo", (byte[])null)))
                Assert.AreEqual("GET", DownloadCalls.LastRequestMethod());
        }

        [Test]
        public void StatesBeforeAndAfterCompletion()
        {
            using (WWW www = new WWW(m_Base + "/body?size=5000"))
            {
                Assert.AreEqual(0, www.bytes.Length);
                Assert.AreEqual(0, www.size);
                Assert.AreEqual(m_Base + "/body?size=5000", www.url);
                Assert.AreEqual(ThreadPriority.Normal, www.threadPriority);
                Finished(www);
                Assert.IsTrue(www.isDone);
                Assert.AreEqual(1.0f, www.progress);
                Assert.AreEqual(5000, www.size);
                Assert.AreEqual(5000, www.bytesDownloaded);
                Assert.IsNull(www.error);
                byte[] body = www.bytes;
                Assert.AreEqual(5000, body.Length);
                for (int i = 0; i < body.Length; ++i)
                    if (body[i] != (byte)(i % 251))
                        Assert.Fail("byte " + i);
                StringAssert.Contains("Content-Length", www.responseHeadersString);
                Assert.IsFalse(www.enforceWebSecurityRestrictions());
            }
            using (WWW www = Finished(new WWW(m_Base + "/status/404")))
                Assert.IsNotNull(www.error);
        }

        [Test]
        public void TexturesBeforeCompletionShowThePlaceholderAndANullTargetRaises()
        {
            using (WWW www = new WWW("http://127.0.0.1:1/never"))
            {
                Texture2D placeholder = www.texture;
                Assert.AreEqual(8, placeholder.width);
                Assert.AreEqual(8, placeholder.height);
            }
            using (WWW www = Finished(new WWW(m_Base + "/body?size=100")))
                Assert.Throws<NullReferenceException>(() => www.LoadImageIntoTexture(null));
        }

        [Test]
        public void LoadVorelWebOnlyLogsAndThreadPriorityIsKept()
        {
            using (WWW www = Finished(new WWW(m_Base + "/echo")))
            {
                LifecycleCalls.StartLogCapture();
                www.LoadVorelWeb();
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                    "Requested loading vorel web file " + m_Base + "/echo. This will only be loaded in the web player.", 4));
                www.threadPriority = ThreadPriority.High;
                Assert.AreEqual(ThreadPriority.High, www.threadPriority);
            }
        }

        [Test]
        public void FinishedImagesDecodeToTexturesOfTheirSizeAndFormat()
        {
            var cases = new[] { new { png = true, format = 5 }, new { png = false, format = 3 } };
            foreach (var c in cases)
            {
                string path = System.IO.Path.GetTempFileName();
                try
                {
                    Assert.IsTrue(DownloadCalls.WriteImageFile(path, c.png, 24, 10));
                    using (WWW www = Finished(new WWW(m_Base + "/file?path=" + Uri.EscapeDataString(path))))
                    {
                        Texture2D texture = www.texture;
                        Assert.AreEqual(24, texture.width, c.png ? "png" : "jpeg");
                        Assert.AreEqual(10, texture.height);
                        Assert.AreEqual(c.format, DownloadCalls.TextureFormatOf(texture), c.png ? "png" : "jpeg");
                    }
                }
                finally
                {
                    System.IO.File.Delete(path);
                }
            }
        }

        [Test]
        public void LoadImageIntoTextureAsksForCompressionOnlyForDXTTextures()
        {
            // Native texture formats: DXT1, DXT3, DXT5 ask; RGBA32, ARGB32, RGB24 do not.
            var cases = new[] {
                new { format = 10, compress = 1 }, new { format = 11, compress = 1 }, new { format = 12, compress = 1 },
                new { format = 4, compress = 0 }, new { format = 5, compress = 0 }, new { format = 3, compress = 0 },
            };
            string path = System.IO.Path.GetTempFileName();
            try
            {
                Assert.IsTrue(DownloadCalls.WriteImageFile(path, true, 6, 5));
                using (WWW www = Finished(new WWW(m_Base + "/file?path=" + Uri.EscapeDataString(path))))
                {
                    foreach (var c in cases)
                    {
                        Texture2D texture = DownloadCalls.NewTextureOfFormat(c.format);
                        Assert.IsNotNull(texture, "format " + c.format);
                        DownloadCalls.StartImageLoadRecording();
                        www.LoadImageIntoTexture(texture);
                        Assert.AreEqual(c.compress, DownloadCalls.StopImageLoadRecording(), "format " + c.format);
                        Assert.AreEqual(6, texture.width, "format " + c.format);
                        VorelEngine.Object.DestroyImmediate(texture);
                    }
                }
                // Before completion nothing is loaded.
                using (WWW pending = new WWW("http://127.0.0.1:1/never"))
                {
                    DownloadCalls.StartImageLoadRecording();
                    pending.LoadImageIntoTexture(DownloadCalls.NewTextureOfFormat(4));
                    Assert.AreEqual(-1, DownloadCalls.StopImageLoadRecording());
                }
            }
            finally
            {
                System.IO.File.Delete(path);
            }
        }

        [Test]
        public void EveryCallAfterDisposeRaisesAndASecondDisposeDoesNothing()
        {
            WWW www = new WWW(m_Base + "/echo");
            www.Dispose();
            www.Dispose();
            var calls = new Action[] {
                () => { var x = www.isDone; }, () => { var x = www.progress; }, () => { var x = www.bytes; },
                () => { var x = www.error; }, () => { var x = www.url; }, () => { var x = www.size; },
                () => { var x = www.texture; }, () => { var x = www.assetBundle; }, () => { var x = www.threadPriority; },
                () => www.LoadVorelWeb(), () => www.LoadImageIntoTexture(null),
            };
            foreach (Action call in calls)
            {
                var e = Assert.Throws<NullReferenceException>(() => call());
                Assert.AreEqual("WWW class has already been disposed.", e.Message);
            }
        }

        [Test]
        public void DroppedDownloadsAreReleasedOnTheMainThread()
        {
            LifecycleCalls.DrainDeferredReleases();
            int before = DownloadCalls.RunningConnections();
            DropDownloads(1000);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            // The finalizers only queue: the downloads and their connections live until the main
            // thread drains the queue (a few may stay reachable from the conservative stack scan).
            Assert.GreaterOrEqual(DownloadCalls.RunningConnections(), before + 990);
            Assert.GreaterOrEqual(LifecycleCalls.DrainDeferredReleases(), 990);
            Assert.AreEqual(0, LifecycleCalls.DrainDeferredReleases());
            Assert.LessOrEqual(DownloadCalls.RunningConnections(), before + 10);
        }

        static void DropDownloads(int count)
        {
            for (int i = 0; i < count; ++i)
                new WWW("http://127.0.0.1:1/dropped");
        }

        [Test]
        public void GetURLWaitsForTheTextAndAFailureAnswersEmpty()
        {
            var builder = new System.Text.StringBuilder();
            for (int i = 0; builder.Length < 10240; ++i)
                builder.Append("line ").Append(i).Append('\n');
            string expected = builder.ToString();
            string path = System.IO.Path.GetTempFileName();
            System.IO.File.WriteAllText(path, expected);
            try
            {
                Assert.AreEqual(expected, WWW.GetURL(m_Base + "/file?path=" + Uri.EscapeDataString(path)));
            }
            finally
            {
                System.IO.File.Delete(path);
            }
            LifecycleCalls.StartLogCapture();
            Assert.AreEqual("", WWW.GetURL("http://127.0.0.1:1/none"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("WWW.GetURL", 1));
        }

        [Test]
        public void CachedDownloadsGiveOnlyTheirBundle()
        {
            using (WWW www = new WWW(m_Base + "/body?size=10", 1, 0))
            {
                LifecycleCalls.StartLogCapture();
                Assert.IsNull(www.bytes);
                Assert.IsNull(www.texture);
                Assert.AreEqual(2, LifecycleCalls.CapturedLogCount("WWWCached data can only be accessed using the assetBundle property!", 1));
            }
        }

        // Frames and connection polls until the download is done (bounded).
        static void RunUntilDone(WWW www)
        {
            for (int i = 0; i < 20000 && !www.isDone; i++)
            {
                DownloadCalls.PollConnections();
                TestCalls.RunPlayerLoopFrames(1);
                System.Threading.Thread.Sleep(1);
            }
            Assert.IsTrue(www.isDone, "download of " + www.url + " did not finish");
        }

        // The cache stores downloads only once its folder scan is done: a miss during the scan is
        // downloaded without storing. The scan runs on its own thread (bounded wait).
        static void WaitForCacheScan()
        {
            for (int i = 0; i < 20000 && !Caching.ready; i++)
                System.Threading.Thread.Sleep(1);
            Assert.IsTrue(Caching.ready, "the cache scan did not finish");
        }

        static string OpenedText(AssetBundle bundle)
        {
            Assert.IsNotNull(bundle);
            try
            {
                return ((TextAsset)bundle.Load("texts/hello", typeof(TextAsset))).text;
            }
            finally
            {
                bundle.Unload(true);
            }
        }

        [Test]
        public void ACachedBundleIsDownloadedOnceAndOpenedFromTheCacheAfterwards()
        {
            string path = System.IO.Path.GetTempFileName();
            System.IO.File.WriteAllBytes(path, BundleCalls.MakeBundle(true, true, 8));
            // The cache keys a bundle by the URL's last path segment and the version: a name and a
            // version of this run only, so no earlier or concurrent run's cache entry answers it.
            int version = new System.Random().Next(1000, int.MaxValue - 1);
            string url = m_Base + "/file/bundle-" + Guid.NewGuid().ToString("N") + "?path=" + Uri.EscapeDataString(path);
            int other = version + 1;
            try
            {
                Assert.IsFalse(Caching.IsVersionCached(url, version));
                WaitForCacheScan();
                int requests = DownloadCalls.RequestCount();
                using (WWW first = new WWW(url, version, 0))
                {
                    RunUntilDone(first);
                    Assert.IsNull(first.error);
                    Assert.AreEqual("hello", OpenedText(first.assetBundle));
                }
                Assert.AreEqual(requests + 1, DownloadCalls.RequestCount());
                Assert.IsTrue(Caching.IsVersionCached(url, version));
                Assert.IsFalse(Caching.IsVersionCached(url, other));
                Assert.IsTrue(Caching.MarkAsUsed(url, version));
                Assert.IsFalse(Caching.MarkAsUsed(url, other));

                // The server would now answer nothing: the second request is the cache's.
                System.IO.File.Delete(path);
                using (WWW second = new WWW(url, version, 0))
                {
                    RunUntilDone(second);
                    Assert.IsNull(second.error);
                    Assert.AreEqual("hello", OpenedText(second.assetBundle));
                }
                Assert.AreEqual(requests + 1, DownloadCalls.RequestCount(), "the second request reached the server");

                // The no-backup flags go on and off every file the cache holds for the version.
                string[] files = DownloadCalls.CachedFiles(url, version).Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
                Assert.IsNotEmpty(files);
                Caching.SetNoBackupFlag(url, version);
                foreach (string file in files)
                    Assert.AreEqual(1, DeviceCalls.NoBackupAttribute(file), file);
                Caching.ResetNoBackupFlag(url, version);
                foreach (string file in files)
                    Assert.AreEqual(-1, DeviceCalls.NoBackupAttribute(file), file);
                Caching.SetNoBackupFlag(url, other); // no such version: nothing happens
                foreach (string file in files)
                    Assert.AreEqual(-1, DeviceCalls.NoBackupAttribute(file), file);
            }
            finally
            {
                System.IO.File.Delete(path);
                // The version's cache folder goes again, so runs do not pile up entries.
                string[] cached = DownloadCalls.CachedFiles(url, version).Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
                if (cached.Length > 0)
                    System.IO.Directory.Delete(System.IO.Path.GetDirectoryName(cached[0]), true);
            }
        }

        [Test]
        public void CachingAnswersForAnyURLAndRefusesNamesThatLeaveTheRoot()
        {
            Assert.IsFalse(Caching.DeleteFromCache(m_Base + "/x"));
            Assert.AreEqual(-1, Caching.GetVersionFromCache(m_Base + "/x"));
            foreach (string name in new[] { "..", ".", "", "../Shared", "Shared/..", "a/b", "a\\b" })
            {
                LifecycleCalls.StartLogCapture();
                Assert.IsFalse(Caching.CleanNamedCache(name), name);
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Invalid cache name '" + name + "'", 1), name);
            }
            Assert.IsTrue(Caching.enabled);
            Assert.AreEqual(Caching.spaceFree, Caching.spaceAvailable);
            Assert.AreEqual(Caching.spaceOccupied, Caching.spaceUsed);
            Assert.IsNotNull(Caching.index);
        }
    }
}
