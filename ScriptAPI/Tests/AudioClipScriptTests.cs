using System;
using System.IO;
using System.Reflection;
using System.Threading;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Script clips: the managed reader and set-position callbacks called by the audio kit, the
    // samples reaching the kit's output, the thread they run on and a reader that throws.
    [TestFixture]
    public class AudioClipScriptTests
    {
        private const int Rate = 48000;
        private string m_Folder;

        [SetUp]
        public void MakeFolder()
        {
            m_Folder = Path.Combine(Path.GetTempPath(), "vorel-audio-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(m_Folder);
            // Each frame lasts one mixing block, so the file writer writes one block a frame.
            TestCalls.SetFrameStep(AudioCalls.BlockSeconds);
        }

        [TearDown]
        public void RemoveFolder()
        {
            AudioCalls.StopKit();
            TestCalls.SetFrameStep(0);
            Directory.Delete(m_Folder, true);
        }

        internal static void SetCallbacks(AudioClip clip, AudioClip.PCMReaderCallback reader, AudioClip.PCMSetPositionCallback position)
        {
            const BindingFlags flags = BindingFlags.Instance | BindingFlags.NonPublic;
            typeof(AudioClip).GetField("m_PCMReaderCallback", flags).SetValue(clip, reader);
            typeof(AudioClip).GetField("m_PCMSetPositionCallback", flags).SetValue(clip, position);
        }

        // The left channel of a 16-bit stereo WAV file, from its data chunk.
        internal static float[] ReadLeft(string path)
        {
            byte[] bytes = File.ReadAllBytes(path);
            int at = 12;
            while (at + 8 <= bytes.Length && BitConverter.ToInt32(bytes, at) != 0x61746164) // "data"
                at += 8 + BitConverter.ToInt32(bytes, at + 4);
            int size = Math.Min(BitConverter.ToInt32(bytes, at + 4), bytes.Length - at - 8);
            float[] left = new float[size / 4];
            for (int i = 0; i < left.Length; i++)
                left[i] = BitConverter.ToInt16(bytes, at + 8 + 4 * i) / 32768.0f;
            return left;
        }

        [TestCase(false)]
        [TestCase(true)]
        public void ASineFromTheReaderReachesTheOutputAtItsLevel(bool stream)
        {
            string output = Path.Combine(m_Folder, "sine.wav");
            Assert.IsTrue(AudioCalls.StartKit(output));
            AudioClip clip = AudioCalls.NewClip();
            long frame = 0;
            SetCallbacks(clip, data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = 0.5f * (float)Math.Sin(2 * Math.PI * 440 * frame / Rate);
            }, null);
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "sine", Rate, 1, Rate, stream));
            Assert.IsTrue(AudioCalls.Play(clip));
            AudioCalls.Update(40);
            AudioCalls.StopKit();
            float[] left = ReadLeft(output);
            Assert.Greater(left.Length, 30000);
            double sum = 0;
            for (int i = 4096; i < 30000; i++)
                sum += left[i] * left[i];
            double rms = Math.Sqrt(sum / (30000 - 4096));
            double expected = 0.5 / Math.Sqrt(2);
            Assert.AreEqual(0.0, 20 * Math.Log10(rms / expected), 0.1);
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void TheReaderOfAStreamRunsOnTheMixerThread()
        {
            Assert.IsTrue(AudioCalls.StartKit(null));
            int main = Thread.CurrentThread.ManagedThreadId;
            int reader = -1, calls = 0;
            AudioClip clip = AudioCalls.NewClip();
            SetCallbacks(clip, data =>
            {
                reader = Thread.CurrentThread.ManagedThreadId;
                Interlocked.Increment(ref calls);
            }, null);
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "threaded", Rate * 10, 2, Rate, true));
            Assert.IsTrue(AudioCalls.Play(clip));
            for (int i = 0; i < 100 && Volatile.Read(ref calls) < 3; i++)
            {
                AudioCalls.Update(1);
                Thread.Sleep(10);
            }
            AudioCalls.StopKit();
            Assert.GreaterOrEqual(calls, 3);
            Assert.AreNotEqual(main, reader);
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void AReaderThatThrowsIsLoggedAndTheBlockKeepsWhatTheKitHad()
        {
            Assert.IsTrue(AudioCalls.StartKit(Path.Combine(m_Folder, "throw.wav")));
            AudioClip clip = AudioCalls.NewClip();
            bool fill = true;
            SetCallbacks(clip, data =>
            {
                if (!fill)
                    throw new InvalidOperationException("reader failed");
                for (int i = 0; i < data.Length; i++)
                    data[i] = 0.25f;
            }, null);
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "throws", Rate, 1, Rate, true));
            Assert.AreEqual(0.25f, AudioCalls.ReadBlock(clip, 4096));
            Assert.AreEqual(0, AudioCalls.LastReadLogCount());
            fill = false;
            Assert.AreEqual(-7.0f, AudioCalls.ReadBlock(clip, 4096), "the kit's bytes stay");
            Assert.AreEqual(1, AudioCalls.LastReadLogCount(), "the exception is logged");
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void AThousandReadsAllocateNothingManaged()
        {
            Assert.IsTrue(AudioCalls.StartKit(Path.Combine(m_Folder, "gc.wav")));
            AudioClip clip = AudioCalls.NewClip();
            float value = 0;
            SetCallbacks(clip, data =>
            {
                for (int i = 0; i < data.Length; i++)
                    data[i] = value;
            }, null);
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "gc", Rate * 60, 2, Rate, true));
            AudioCalls.ReadBlock(clip, 1024 * 2 * 4);
            int collections = GC.CollectionCount(0);
            for (int i = 0; i < 1000; i++)
                AudioCalls.ReadBlock(clip, 1024 * 2 * 4);
            Assert.AreEqual(collections, GC.CollectionCount(0));
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void TheSetPositionCallbackReceivesTheNewFrame()
        {
            Assert.IsTrue(AudioCalls.StartKit(Path.Combine(m_Folder, "position.wav")));
            AudioClip clip = AudioCalls.NewClip();
            int position = -1;
            SetCallbacks(clip, data => { }, p => position = p);
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "seek", Rate, 1, Rate, true));
            Assert.IsTrue(AudioCalls.Play(clip));
            Assert.IsTrue(AudioCalls.SetPosition(clip, 12345));
            AudioCalls.Update(1);
            Assert.AreEqual(12345, position);
            AudioCalls.DestroyClip(clip);
        }
    }
}
