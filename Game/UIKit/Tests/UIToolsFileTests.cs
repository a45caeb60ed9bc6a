using System.IO;
using System.Text;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The sound volume preference, inclusive random ranges, downloads from the loopback test
    // server and small files in the persistent-data folder.
    [TestFixture]
    public class UIToolsFileTests : KitFixture
    {
        static readonly string[] kNames = { "a.bin", "empty.bin", "keep.bin", "dir.bin" };

        static string Folder { get { return Application.persistentDataPath; } }

        static string PathOf(string name) { return Folder + "/" + name; }

        [SetUp]
        public void Fresh()
        {
            Directory.CreateDirectory(Folder);
            DropFiles();
            PlayerPrefs.DeleteKey("Sound");
            UITools.volumeLoaded = false;
            UITools.soundVolume = 1f;
        }

        [TearDown]
        public void DropFiles()
        {
            foreach (string name in kNames)
                foreach (string path in new[] { PathOf(name), PathOf(name) + ".saving" })
                {
                    if (Directory.Exists(path))
                        Directory.Delete(path, true);
                    if (File.Exists(path))
                        File.Delete(path);
                }
            PlayerPrefs.DeleteKey("Sound");
        }

        // ---- sound volume and random ranges

        [Test]
        public void TheSoundVolumeIsAStoredPreference()
        {
            Assert.AreEqual(1f, UITools.GetSoundVolume());
            UITools.SetSoundVolume(0.5f);
            Assert.AreEqual(0.5f, PlayerPrefs.GetFloat("Sound", -1f));
            Assert.AreEqual(0.5f, UITools.GetSoundVolume());
            PlayerPrefs.DeleteKey("Sound");
            UITools.SetSoundVolume(0.5f);
            Assert.IsFalse(PlayerPrefs.HasKey("Sound"), "the same value is not written again");
        }

        [Test]
        public void SettingTheDefaultOverAnotherStoredVolumeKeepsIt()
        {
            PlayerPrefs.SetFloat("Sound", 0.3f);
            UITools.SetSoundVolume(1f);
            Assert.AreEqual(1f, UITools.GetSoundVolume());
            Assert.AreEqual(1f, PlayerPrefs.GetFloat("Sound", -1f));
        }

        [Test]
        public void RandomRangesIncludeTheirUpperEnd()
        {
            Random.seed = 42;
            int before = Random.seed;
            Assert.AreEqual(3, UITools.RandomRangeInclusive(3, 3));
            Assert.AreEqual(before, Random.seed, "no draw");
            bool six = false;
            for (int i = 0; i < 1000; ++i)
            {
                int n = UITools.RandomRangeInclusive(1, 6);
                Assert.That(n, Is.InRange(1, 6));
                six |= n == 6;
            }
            Assert.IsTrue(six);
        }

        // ---- downloads

        static string Server()
        {
            string server = DownloadCalls.StartServer();
            Assert.IsNotNull(server, "the loopback test server did not start");
            return server;
        }

        [Test]
        public void DownloadsPostFormsAndGetWithoutOne()
        {
            string server = Server();
            var form = new WWWForm();
            form.AddField("player", "Tarn");
            using (WWW www = UITools.OpenDownload(server + "/form", form))
            {
                Assert.IsTrue(DownloadCalls.PollUntilDone(www, 10.0));
                string hex = Hex("player") + " - " + Hex("application/x-www-form-urlencoded") + " " + Hex("Tarn");
                Assert.AreEqual(hex + "\n", www.text);
                Assert.AreEqual("POST", DownloadCalls.LastRequestMethod());
            }
            using (WWW www = UITools.OpenDownload(server + "/echo", null))
            {
                Assert.IsTrue(DownloadCalls.PollUntilDone(www, 10.0));
                Assert.AreEqual("ok", www.text);
                Assert.AreEqual("GET", DownloadCalls.LastRequestMethod());
            }
        }

        static string Hex(string text)
        {
            var hex = new StringBuilder();
            foreach (byte b in Encoding.UTF8.GetBytes(text))
                hex.Append(b.ToString("x2"));
            return hex.ToString();
        }

        [TestCase(null, false)]
        [TestCase("", true)]
        [TestCase("gopher://127.0.0.1/", false)]
        [TestCase("127.0.0.1/echo", true)]
        public void RefusedDownloadsGiveNullAndOneError(string url, bool withForm)
        {
            WWW www = withForm ? UITools.OpenDownload(url, new WWWForm()) : UITools.OpenDownload(url);
            Assert.IsNull(www);
            Assert.AreEqual(1, Errors("download"));
        }

        // ---- files

        [Test]
        public void FilesRoundTripAndNullBytesDeleteThem()
        {
            Assert.IsTrue(UITools.IsFileAccessAllowed());
            var bytes = new byte[] { 0, 1, 2, 250, 255 };
            Assert.IsTrue(UITools.SaveFile("a.bin", bytes));
            CollectionAssert.AreEqual(bytes, UITools.LoadFile("a.bin"));
            Assert.IsTrue(UITools.SaveFile("a.bin", new byte[] { 9 }));
            CollectionAssert.AreEqual(new byte[] { 9 }, File.ReadAllBytes(PathOf("a.bin")), "replaced");
            Assert.IsFalse(File.Exists(PathOf("a.bin") + ".saving"), "no temporary file remains");
            for (int i = 0; i < 2; ++i)
                Assert.IsTrue(UITools.SaveFile("a.bin", null));
            Assert.IsFalse(File.Exists(PathOf("a.bin")));
            Assert.IsNull(UITools.LoadFile("a.bin"));

            Assert.IsTrue(UITools.SaveFile("empty.bin", new byte[0]));
            byte[] empty = UITools.LoadFile("empty.bin");
            Assert.IsNotNull(empty);
            Assert.AreEqual(0, empty.Length);
            CollectionAssert.IsEmpty(UIDebugOverlay.lines);
        }

        [TestCase("../escaped.bin")]
        [TestCase("a/b")]
        [TestCase("a\\b")]
        [TestCase("/tmp/escaped.bin")]
        [TestCase("")]
        [TestCase(null)]
        [TestCase("a\0b")]
        [TestCase("..")]
        public void NamesThatCouldLeaveTheFolderAreRefused(string name)
        {
            Assert.IsFalse(UITools.SaveFile(name, new byte[] { 1 }));
            Assert.AreEqual(1, UIDebugOverlay.lines.Count);
            Assert.IsNull(UITools.LoadFile(name));
            Assert.AreEqual(2, UIDebugOverlay.lines.Count);
            Assert.IsFalse(File.Exists(Path.Combine(Path.GetDirectoryName(Folder), "escaped.bin")));
            Assert.IsFalse(File.Exists("/tmp/escaped.bin"));
            Assert.IsFalse(UITools.SaveFile(name, null), "nor deleted");
        }

        [Test]
        public void ASaveOntoAFolderFailsOnTheOverlay()
        {
            Directory.CreateDirectory(PathOf("dir.bin"));
            Assert.IsFalse(UITools.SaveFile("dir.bin", new byte[] { 1, 2 }));
            Assert.AreEqual(1, UIDebugOverlay.lines.Count);
            Assert.IsNotEmpty(UIDebugOverlay.lines[0]);
            Assert.IsTrue(Directory.Exists(PathOf("dir.bin")));
            Assert.IsFalse(File.Exists(PathOf("dir.bin") + ".saving"));
        }

        [Test]
        public void AFailedWriteKeepsTheOldFileWhole()
        {
            var old = new byte[] { 5, 6, 7, 8 };
            Assert.IsTrue(UITools.SaveFile("keep.bin", old));
            // The new contents cannot be written where they go first.
            Directory.CreateDirectory(PathOf("keep.bin") + ".saving");
            Assert.IsFalse(UITools.SaveFile("keep.bin", new byte[] { 1 }));
            CollectionAssert.AreEqual(old, UITools.LoadFile("keep.bin"));
            Assert.AreEqual(1, UIDebugOverlay.lines.Count);
        }
    }
}
