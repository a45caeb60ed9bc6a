using System;
using System.IO;
using System.Threading;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Script filters: "OnAudioFilterRead" on the kit's mixer over a source's mix, as a generator
    // without a clip, its bypass with the behaviour's enabled state, a throwing filter, and a
    // release while its callback runs.
    public class HalfGainFilter : MonoBehaviour
    {
        public volatile int Channels;
        public volatile int Length;
        public volatile int ThreadId;
        public volatile int Calls;
        public volatile bool Throw;

        void OnAudioFilterRead(float[] data, int channels)
        {
            Channels = channels;
            Length = data.Length;
            ThreadId = Thread.CurrentThread.ManagedThreadId;
            Calls++;
            if (Throw)
                throw new InvalidOperationException("filter failed");
            for (int i = 0; i < data.Length; i++)
                data[i] *= 0.5f;
        }
    }

    public class NaNFilter : MonoBehaviour
    {
        public volatile bool Poison;

        void OnAudioFilterRead(float[] data, int channels)
        {
            if (Poison)
                for (int i = 0; i < data.Length; i++)
                    data[i] = i % 2 == 0 ? float.NaN : float.PositiveInfinity;
        }
    }

    public class SineGenerator : MonoBehaviour
    {
        private double m_Phase;

        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; i += channels)
            {
                float v = 0.5f * (float)Math.Sin(m_Phase);
                m_Phase += 2 * Math.PI * 440.0 / 48000.0;
                for (int c = 0; c < channels; c++)
                    data[i + c] = v;
            }
        }
    }

    public class SleepingFilter : MonoBehaviour
    {
        public volatile int Entered;
        public volatile bool Ended;

        void OnAudioFilterRead(float[] data, int channels)
        {
            if (Entered++ == 0)
            {
                Thread.Sleep(50);
                Ended = true;
            }
        }
    }

    [TestFixture]
    public class AudioFilterScriptTests
    {
        private const int Rate = 48000;
        private const int Block = 1024;
        private string m_Folder;
        private string m_Output;

        [SetUp]
        public void StartKit()
        {
            m_Folder = Path.Combine(Path.GetTempPath(), "vorel-filter-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(m_Folder);
            m_Output = Path.Combine(m_Folder, "out.wav");
            // Each frame lasts one mixing block, so the file writer writes one block a frame.
            TestCalls.SetFrameStep(AudioCalls.BlockSeconds);
        }

        [TearDown]
        public void StopKit()
        {
            AudioCalls.StopKit();
            TestCalls.SetFrameStep(0);
            Directory.Delete(m_Folder, true);
        }

        // A 1 kHz tone of amplitude 0.5, 4 s, decoded into a sample from a script reader.
        private static AudioClip Tone()
        {
            AudioClip clip = AudioCalls.NewClip();
            long frame = 0;
            AudioClipScriptTests.SetCallbacks(clip, data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = 0.5f * (float)Math.Sin(2 * Math.PI * 1000 * frame / Rate);
            }, null);
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "tone", 4 * Rate, 1, Rate, false));
            return clip;
        }

        private float[] ReadLeft()
        {
            return AudioClipScriptTests.ReadLeft(m_Output);
        }

        private static double Db(float[] samples, int begin, int end)
        {
            double sum = 0;
            for (int i = begin; i < end; i++)
                sum += samples[i] * samples[i];
            return 10 * Math.Log10(sum / (end - begin) + 1e-30);
        }

        private static void WaitFor(Func<bool> condition)
        {
            for (int i = 0; i < 500 && !condition(); i++)
                Thread.Sleep(5);
            Assert.IsTrue(condition(), "timed out");
        }

        [Test]
        public void AHalvingFilterLowersItsSourceBySixDecibelsOnStereoBlocks()
        {
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            GameObject go = AudioCalls.NewSourceObject("Filtered", Tone());
            HalfGainFilter filter = go.AddComponent<HalfGainFilter>();
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(20);
            filter.enabled = false;
            AudioCalls.Update(20);
            AudioCalls.StopKit();
            float[] left = ReadLeft();
            double filtered = Db(left, 2 * Block, 19 * Block), plain = Db(left, 22 * Block, 39 * Block);
            Assert.AreEqual(-6.02, filtered - plain, 0.05);
            Assert.AreEqual(2, filter.Channels);
            Assert.AreEqual(2 * Block, filter.Length);
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void AThousandFilterBlocksAllocateNothingManaged()
        {
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            GameObject go = AudioCalls.NewSourceObject("Filtered", Tone());
            HalfGainFilter filter = go.AddComponent<HalfGainFilter>();
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(2);
            int calls = filter.Calls;
            int collections = GC.CollectionCount(0);
            AudioCalls.Update(1000);
            Assert.AreEqual(collections, GC.CollectionCount(0));
            Assert.AreEqual(calls + 1000, filter.Calls);
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void TheCallbackRunsOnTheMixerThread()
        {
            Assert.IsTrue(AudioCalls.StartKit(null));
            GameObject go = AudioCalls.NewSourceObject("Filtered", Tone());
            HalfGainFilter filter = go.AddComponent<HalfGainFilter>();
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(1);
            WaitFor(() => filter.Calls > 2);
            Assert.AreNotEqual(Thread.CurrentThread.ManagedThreadId, filter.ThreadId);
            AudioCalls.StopKit();
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void AFilterIsBypassedWhileItsBehaviourIsDisabledAlsoAfterAKitRestart()
        {
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            GameObject go = AudioCalls.NewSourceObject("Filtered", Tone());
            HalfGainFilter filter = go.AddComponent<HalfGainFilter>();
            Assert.IsTrue(AudioCalls.HasFilterUnit(filter));
            Assert.IsFalse(AudioCalls.IsFilterBypassed(filter));
            filter.enabled = false;
            Assert.IsTrue(AudioCalls.IsFilterBypassed(filter));
            AudioCalls.ReloadKit();
            Assert.IsTrue(AudioCalls.HasFilterUnit(filter));
            Assert.IsTrue(AudioCalls.IsFilterBypassed(filter));
            filter.enabled = true;
            AudioCalls.ReloadKit();
            Assert.IsFalse(AudioCalls.IsFilterBypassed(filter));
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void AThrowingFilterLogsOncePerBlockAndLeavesTheBlockUnprocessed()
        {
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            GameObject go = AudioCalls.NewSourceObject("Filtered", Tone());
            HalfGainFilter filter = go.AddComponent<HalfGainFilter>();
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(10);
            filter.Throw = true;
            AudioCalls.BeginLogCount("filter failed");
            AudioCalls.Update(10);
            Assert.AreEqual(10, AudioCalls.EndLogCount());
            filter.Throw = false;
            AudioCalls.Update(10);
            AudioCalls.StopKit();
            float[] left = ReadLeft();
            double before = Db(left, 2 * Block, 9 * Block), thrown = Db(left, 11 * Block, 19 * Block);
            double after = Db(left, 21 * Block, 29 * Block);
            Assert.AreEqual(6.02, thrown - before, 0.05);
            Assert.AreEqual(0.0, after - before, 0.05);
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void SamplesAScriptWritesThatAreNotFiniteAreSilencedAndTheLowPassAfterItRecovers()
        {
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            GameObject go = AudioCalls.NewSourceObject("Filtered", Tone());
            NaNFilter filter = go.AddComponent<NaNFilter>();
            Assert.IsNotNull(go.AddComponent("AudioLowPassFilter")); // recursive: a NaN would stay in it
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(10);
            filter.Poison = true;
            AudioCalls.Update(5);
            filter.Poison = false;
            AudioCalls.Update(10);
            AudioCalls.StopKit();
            float[] left = ReadLeft();
            Assert.Less(Db(left, 11 * Block, 15 * Block), -90.0);
            Assert.AreEqual(Db(left, 2 * Block, 9 * Block), Db(left, 17 * Block, 24 * Block), 0.1);
            Assert.Greater(Db(left, 17 * Block, 24 * Block), -20.0);
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void WithoutAClipTheFirstScriptFilterPlaysAsAGeneratorUntilItIsDestroyed()
        {
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            GameObject go = AudioCalls.NewSourceObject("Generated", null);
            SineGenerator generator = go.AddComponent<SineGenerator>();
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(30);
            Assert.IsTrue(AudioCalls.IsSourcePlaying(go));
            VorelEngine.Object.DestroyImmediate(generator);
            Assert.IsFalse(AudioCalls.IsSourcePlaying(go));
            AudioCalls.Update(4);
            AudioCalls.StopKit();
            float[] left = ReadLeft();
            int crossings = 0, first = -1, last = -1;
            for (int i = 2 * Block; i < 29 * Block; i++)
                if (left[i - 1] < 0 && left[i] >= 0)
                {
                    if (first < 0)
                        first = i;
                    last = i;
                    crossings++;
                }
            Assert.Greater(crossings, 100);
            Assert.AreEqual(440.0, (crossings - 1) * (double)Rate / (last - first), 1.0);
            Assert.Less(Db(left, 31 * Block, 34 * Block), -90.0);
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void AGameObjectWithAGeneratorAndABuiltInFilterIsDestroyedWhilePlaying()
        {
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            GameObject go = AudioCalls.NewSourceObject("Generated", null);
            go.AddComponent<SineGenerator>();
            Assert.IsNotNull(go.AddComponent("AudioEchoFilter"));
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(4);
            Assert.IsTrue(AudioCalls.IsSourcePlaying(go));
            VorelEngine.Object.DestroyImmediate(go);
            AudioCalls.Update(4);
        }

        [Test]
        public void ReleasingAFilterWhileItsCallbackSleepsReturnsAfterTheCallbackEnded()
        {
            Assert.IsTrue(AudioCalls.StartKit(null));
            GameObject go = AudioCalls.NewSourceObject("Sleeping", Tone());
            SleepingFilter filter = go.AddComponent<SleepingFilter>();
            Assert.IsTrue(AudioCalls.PlaySource(go));
            AudioCalls.Update(1);
            WaitFor(() => filter.Entered > 0);
            AudioCalls.ReleaseFilterUnit(filter);
            Assert.IsTrue(filter.Ended);
            Assert.IsFalse(AudioCalls.HasFilterUnit(filter));
            AudioCalls.StopKit();
            VorelEngine.Object.DestroyImmediate(go);
        }
    }
}
