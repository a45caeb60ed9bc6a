using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Threading;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The audio members scripts call with managed bodies: clips made by scripts and their sample
    // callbacks, the short play forms, the one-shot at a point and the listener's and sources'
    // output and spectrum, with the kit's file writer read back.
    [TestFixture]
    public class AudioScriptApiTests : AudioOutputFixture
    {
        private const int Rate = 48000;
        private const int Block = 1024;
        private const BindingFlags Private = BindingFlags.Instance | BindingFlags.NonPublic;

        [TearDown]
        public void RestoreTime()
        {
            Time.timeScale = 1.0f;
            ObjectCalls.UseFakeClock(false);
        }

        private static int ClipCount()
        {
            return VorelEngine.Object.FindObjectsOfType(typeof(AudioClip)).Length;
        }

        private static AudioClip.PCMReaderCallback SineReader(double hertz, float amplitude)
        {
            long frame = 0;
            return data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = amplitude * (float)Math.Sin(2 * Math.PI * hertz * frame / Rate);
            };
        }

        private static AudioClip Sine(int frames, double hertz, float amplitude, bool stream = false)
        {
            return AudioClip.Create("sine", frames, 1, Rate, false, stream, SineReader(hertz, amplitude));
        }

        private static void AddCallback(AudioClip clip, string field, Delegate callback, bool add = true)
        {
            EventInfo callbacks = typeof(AudioClip).GetEvent(field, Private);
            (add ? callbacks.GetAddMethod(true) : callbacks.GetRemoveMethod(true)).Invoke(clip, new object[] { callback });
        }

        private static double Rms(float[] samples, int begin, int end)
        {
            double sum = 0;
            for (int i = begin; i < end; i++)
                sum += samples[i] * samples[i];
            return Math.Sqrt(sum / (end - begin));
        }

        // The power of one frequency over the samples (Goertzel's recurrence).
        private static double Power(float[] samples, int begin, int end, double hertz)
        {
            double k = 2 * Math.Cos(2 * Math.PI * hertz / Rate), s1 = 0, s2 = 0;
            for (int i = begin; i < end; i++)
            {
                double s = samples[i] + k * s1 - s2;
                s2 = s1;
                s1 = s;
            }
            return s1 * s1 + s2 * s2 - k * s1 * s2;
        }

        // The strongest frequency between 20 Hz and 5 kHz: a 5 Hz scan, then 0.1 Hz steps around its peak.
        private static double StrongestFrequency(float[] samples, int begin, int end)
        {
            double best = 0, bestPower = -1;
            for (double f = 20; f <= 5000; f += 5)
            {
                double p = Power(samples, begin, Math.Min(end, begin + 8192), f);
                if (p > bestPower)
                {
                    bestPower = p;
                    best = f;
                }
            }
            double coarse = best;
            bestPower = -1;
            for (double f = coarse - 6; f <= coarse + 6; f += 0.1)
            {
                double p = Power(samples, begin, end, f);
                if (p > bestPower)
                {
                    bestPower = p;
                    best = f;
                }
            }
            return best;
        }

        private static int LargestBin(float[] spectrum)
        {
            int largest = 0;
            for (int i = 1; i < spectrum.Length; i++)
                if (spectrum[i] > spectrum[largest])
                    largest = i;
            return largest;
        }

        private static float Peak(float[] samples)
        {
            float peak = 0;
            foreach (float sample in samples)
                peak = Math.Max(peak, Math.Abs(sample));
            return peak;
        }

        // ---- Clip creation ----

        [TestCase(null, 0, 0, 0, typeof(NullReferenceException), null)]
        [TestCase("s", 0, 1, 44100, typeof(ArgumentException), "Length of created clip must be larger than 0")]
        [TestCase("s", 100, 0, 44100, typeof(ArgumentException), "Number of channels in created clip must be greater than 0")]
        [TestCase("s", 100, -1, 0, typeof(ArgumentException), "Number of channels in created clip must be greater than 0")]
        [TestCase("s", 100, 1, 0, typeof(ArgumentException), "Frequency in created clip must be greater than 0")]
        public void CreateChecksItsArgumentsInOrderBeforeAnyClipIsMade(string name, int samples, int channels, int frequency,
                                                                       Type exception, string message)
        {
            int clips = ClipCount();
            bool read = false;
            Exception thrown = Assert.Throws(exception, () => AudioClip.Create(name, samples, channels, frequency, false, false,
                                                                               data => read = true));
            if (message != null)
                Assert.AreEqual(message, thrown.Message);
            Assert.AreEqual(clips, ClipCount(), "clips");
            Assert.IsFalse(read);
        }

        // The three forms: no callbacks, the reader only, both; each clip reads as its reader writes.
        [TestCase(0)]
        [TestCase(1)]
        [TestCase(2)]
        public void CreateMakesOneClipWithTheCallbacksOfItsForm(int callbacks)
        {
            int clips = ClipCount();
            int position = -1;
            AudioClip.PCMReaderCallback reader = data =>
            {
                for (int i = 0; i < data.Length; i++)
                    data[i] = 0.25f;
            };
            AudioClip.PCMSetPositionCallback seek = p => position = p;
            AudioClip clip = callbacks == 0 ? AudioClip.Create("s", 44100, 1, 44100, false, true)
                           : callbacks == 1 ? AudioClip.Create("s", 44100, 1, 44100, false, true, reader)
                                            : AudioClip.Create("s", 44100, 1, 44100, false, true, reader, seek);
            Assert.AreEqual(clips + 1, ClipCount(), "clips");
            Assert.AreEqual("s", clip.name);
            Assert.AreEqual(1.0f, clip.length, 1e-6f);
            Assert.AreEqual(44100, clip.samples);
            Assert.AreEqual(1, clip.channels);
            Assert.AreEqual(44100, clip.frequency);
            Assert.IsTrue(clip.isReadyToPlay);
            Assert.AreEqual(callbacks == 0 ? 0.0f : 0.25f, AudioCalls.ReadBlock(clip, 4 * Block), "the block read");
            Assert.IsTrue(AudioCalls.Play(clip));
            Assert.IsTrue(AudioCalls.SetPosition(clip, 4000));
            AudioCalls.Update(1);
            Assert.AreEqual(callbacks == 2 ? 4000 : -1, position, "the set-position callback");
            AudioCalls.DestroyClip(clip);
        }

        // The checks pass; the kit cannot hold 8 x int.MaxValue floats: an error, no sound, nothing allocated.
        [Test]
        public void AClipTooLargeForTheKitIsRefusedNativelyWithoutAnAllocation()
        {
            bool read = false;
            long before = GC.GetTotalMemory(false);
            AudioCalls.BeginLog();
            AudioClip clip = null;
            Assert.DoesNotThrow(() => clip = AudioClip.Create("huge", int.MaxValue, 8, 44100, false, false, data => read = true));
            string log = AudioCalls.EndLog();
            Assert.Less(GC.GetTotalMemory(false) - before, 1 << 20);
            StringAssert.Contains("cannot be created", log);
            Assert.IsNotNull(clip);
            Assert.IsFalse(AudioCalls.Play(clip), "no sound");
            Assert.IsFalse(read);
            AudioCalls.DestroyClip(clip);
        }

        // ---- Sample callbacks ----

        [Test]
        public void ASineFromTheReaderIsMixedAtItsLevelAndFrequency()
        {
            AudioClip clip = Sine(Rate, 440, 0.5f, true);
            AudioSource source = AudioBindingTests.NewSource(clip);
            source.Play();
            AudioCalls.Update(Rate / Block + 2);
            AudioCalls.StopKit();
            float[] left = AudioClipScriptTests.ReadLeft(m_Output);
            int onset = AudioBindingTests.FirstLoudFrame(left, 0.01f);
            Assert.GreaterOrEqual(onset, 0, "the tone plays");
            Assert.Greater(left.Length, onset + 44000);
            Assert.AreEqual(0.5 / Math.Sqrt(2), Rms(left, onset + Block, onset + 44000), 0.01 * 0.5 / Math.Sqrt(2), "RMS");
            Assert.AreEqual(440.0, StrongestFrequency(left, onset + Block, onset + 44000), 1.0, "frequency");
        }

        // A mixer thread of the kit's own (the machine's output) calls a streamed clip's reader.
        [Test]
        public void TheReaderRunsOnTheKitsThreadWithTheClipsOneArrayOfTheBlockSize()
        {
            AudioCalls.StopKit();
            Assert.IsTrue(AudioCalls.StartKit(null));
            int length, count;
            AudioSettings.GetDSPBufferSize(out length, out count);
            int main = Thread.CurrentThread.ManagedThreadId;
            int calls = 0, mainThreadCalls = 0, otherArrays = 0, otherLengths = 0;
            float[] first = null;
            AudioClip clip = AudioClip.Create("threaded", 10 * Rate, 2, Rate, false, true, data =>
            {
                if (first == null)
                    first = data;
                otherArrays += ReferenceEquals(first, data) ? 0 : 1;
                otherLengths += data.Length == 2 * length ? 0 : 1;
                mainThreadCalls += Thread.CurrentThread.ManagedThreadId == main ? 1 : 0;
                Interlocked.Increment(ref calls);
            });
            AudioSource source = AudioBindingTests.NewSource(clip);
            source.Play();
            for (int i = 0; i < 400 && Volatile.Read(ref calls) < 5; i++)
            {
                AudioCalls.Update(1);
                Thread.Sleep(5);
            }
            AudioCalls.StopKit();
            Assert.GreaterOrEqual(calls, 5);
            Assert.AreEqual(0, mainThreadCalls, "calls on the main thread");
            Assert.AreEqual(0, otherArrays, "calls with another array");
            Assert.AreEqual(0, otherLengths, "calls with another length than " + 2 * length);
        }

        [Test]
        public void AddedReadersRunInOrderAndRemovedOnesLeaveSilence()
        {
            string calls = "";
            AudioClip.PCMReaderCallback a = data =>
            {
                calls += "a";
                for (int i = 0; i < data.Length; i++)
                    data[i] = 0.5f;
            };
            AudioClip.PCMReaderCallback b = data =>
            {
                calls += "b";
                data[0] += 0.25f;
            };
            AudioClip clip = AudioClip.Create("two readers", 10 * Rate, 1, Rate, false, true, a);
            AddCallback(clip, "m_PCMReaderCallback", b);
            Assert.AreEqual(0.75f, AudioCalls.ReadBlock(clip, 4 * Block));
            Assert.AreEqual("ab", calls);
            AddCallback(clip, "m_PCMReaderCallback", a, false);
            calls = "";
            Assert.AreEqual(0.25f, AudioCalls.ReadBlock(clip, 4 * Block), "a block of b alone");
            Assert.AreEqual("b", calls);
            AddCallback(clip, "m_PCMReaderCallback", b, false);
            calls = "";
            Assert.AreEqual(0.0f, AudioCalls.ReadBlock(clip, 4 * Block), "silence");
            Assert.AreEqual("", calls);
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void TheInvokeMethodsOfAClipWithoutCallbacksDoNothing()
        {
            AudioClip clip = AudioClip.Create("none", Rate, 1, Rate, false, true);
            float[] data = { 1, 2, 3 };
            typeof(AudioClip).GetMethod("InvokePCMReaderCallback_Internal", Private).Invoke(clip, new object[] { data });
            typeof(AudioClip).GetMethod("InvokePCMSetPositionCallback_Internal", Private).Invoke(clip, new object[] { 5 });
            CollectionAssert.AreEqual(new float[] { 1, 2, 3 }, data);
            AudioCalls.DestroyClip(clip);
        }

        // Setting a playing stream's frame reaches the set-position callback on the kit's thread
        // before the reader is called again.
        [Test]
        public void ThePositionCallbackHearsTheNewFrameOnTheKitsThreadBeforeTheNextRead()
        {
            AudioCalls.StopKit();
            Assert.IsTrue(AudioCalls.StartKit(null));
            int main = Thread.CurrentThread.ManagedThreadId;
            List<string> events = new List<string>();
            int reads = 0;
            AudioClip clip = AudioClip.Create("seek", 10 * Rate, 1, Rate, false, true, data =>
            {
                lock (events)
                    events.Add("read");
                Interlocked.Increment(ref reads);
            }, p =>
            {
                lock (events)
                    events.Add("position " + p + (Thread.CurrentThread.ManagedThreadId == main ? " main" : " kit"));
            });
            AudioSource source = AudioBindingTests.NewSource(clip);
            source.Play();
            for (int i = 0; i < 400 && Volatile.Read(ref reads) < 3; i++)
            {
                AudioCalls.Update(1);
                Thread.Sleep(5);
            }
            int at;
            lock (events)
                at = events.Count;
            source.timeSamples = 22050;
            for (int i = 0; i < 400 && Volatile.Read(ref reads) < 3 + 3; i++)
            {
                AudioCalls.Update(1);
                Thread.Sleep(5);
            }
            AudioCalls.StopKit();
            List<string> after;
            lock (events)
                after = events.GetRange(at, events.Count - at);
            int seek = after.IndexOf("position 22050 kit");
            Assert.GreaterOrEqual(seek, 0, string.Join(", ", after.ToArray()));
            Assert.AreEqual("read", after[seek + 1], string.Join(", ", after.ToArray()));
            Assert.AreEqual(1, after.FindAll(e => e.StartsWith("position")).Count, string.Join(", ", after.ToArray()));
        }

        // The kit's zeroed block stays when the reader throws; each block logs the exception once.
        [Test]
        public void AReaderThatThrowsIsLoggedOncePerBlockAndTheNextBlockReadsAgain()
        {
            bool fail = true;
            AudioClip clip = AudioClip.Create("throws", 10 * Rate, 1, Rate, false, true, data =>
            {
                if (fail)
                    throw new InvalidOperationException("reader failed");
                for (int i = 0; i < data.Length; i++)
                    data[i] = 0.125f;
            });
            for (int block = 0; block < 3; block++)
            {
                Assert.AreEqual(-7.0f, AudioCalls.ReadBlock(clip, 4 * Block), "the kit's contents stay");
                Assert.AreEqual(1, AudioCalls.LastReadLogCount(), "one entry for block " + block);
            }
            fail = false;
            Assert.AreEqual(0.125f, AudioCalls.ReadBlock(clip, 4 * Block));
            Assert.AreEqual(0, AudioCalls.LastReadLogCount());
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void AThousandBlocksOfTwoReadersAllocateNothingManaged()
        {
            float value = 0.25f;
            AudioClip.PCMReaderCallback fill = data =>
            {
                for (int i = 0; i < data.Length; i++)
                    data[i] = value;
            };
            AudioClip.PCMReaderCallback scale = data =>
            {
                for (int i = 0; i < data.Length; i++)
                    data[i] *= 0.5f;
            };
            AudioClip clip = AudioClip.Create("gc", 60 * Rate, 2, Rate, false, true, fill);
            AddCallback(clip, "m_PCMReaderCallback", scale);
            Assert.AreEqual(0.125f, AudioCalls.ReadBlock(clip, 2 * 4 * Block));
            int collections = GC.CollectionCount(0);
            for (int i = 0; i < 1000; i++)
                AudioCalls.ReadBlock(clip, 2 * 4 * Block);
            Assert.AreEqual(collections, GC.CollectionCount(0));
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void AReaderWritingNaNRaisesNothingManaged()
        {
            AudioClip clip = AudioClip.Create("nan", 10 * Rate, 1, Rate, false, true, data =>
            {
                for (int i = 0; i < data.Length; i++)
                    data[i] = float.NaN;
            });
            AudioSource source = AudioBindingTests.NewSource(clip);
            AudioCalls.BeginLog();
            Assert.DoesNotThrow(() =>
            {
                source.Play();
                AudioCalls.Update(10);
            });
            string log = AudioCalls.EndLog();
            Assert.IsTrue(source.isPlaying);
            StringAssert.DoesNotContain("Exception", log);
        }

        // ---- Sources ----

        // The second half of a 4 s ramp from 0.2 to 0.9 shows where the clip resumed.
        [Test]
        public void PauseHoldsTheClipWherePlayResumesIt()
        {
            long frame = 0;
            AudioClip ramp = AudioClip.Create("ramp", 4 * Rate, 1, Rate, false, false, data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = 0.2f + 0.7f * frame / (4 * Rate);
            });
            AudioSource source = AudioBindingTests.NewSource(ramp);
            source.Play();
            AudioCalls.Update(10);
            source.Pause();
            int paused = source.timeSamples;
            AudioCalls.Update(10);
            Assert.AreEqual(paused, source.timeSamples, "held");
            Assert.IsFalse(source.isPlaying);
            source.Play();
            AudioCalls.Update(10);
            Assert.AreEqual(paused + 10 * Block, source.timeSamples, 2 * Block, "resumed");
            AudioCalls.StopKit();
            float[] left = AudioClipScriptTests.ReadLeft(m_Output);
            int onset = AudioBindingTests.FirstLoudFrame(left, 0.1f);
            int gap = onset;
            while (gap < left.Length && left[gap] > 0.1f)
                gap++;
            int resumed = gap;
            while (resumed < left.Length && left[resumed] < 0.1f)
                resumed++;
            Assert.Less(resumed, left.Length, "the clip plays again");
            Assert.AreEqual(0.2 + 0.7 * paused / (4.0 * Rate), left[resumed], 0.003, "the sample after the pause");
        }

        private float[] OneShotOutput(bool withScale)
        {
            AudioClip clip = Sine(Rate / 4, 440, 0.5f);
            AudioSource source = AudioBindingTests.NewSource(null);
            if (withScale)
                source.PlayOneShot(clip, 1.0f);
            else
                source.PlayOneShot(clip);
            AudioCalls.Update(20);
            AudioCalls.StopKit();
            float[] left = AudioClipScriptTests.ReadLeft(m_Output);
            VorelEngine.Object.DestroyImmediate(source.gameObject);
            AudioCalls.DestroyClip(clip);
            return left;
        }

        [Test]
        public void PlayOneShotOfAClipMixesItAtVolumeOne()
        {
            float[] shortForm = OneShotOutput(false);
            Assert.AreEqual(0.5f, Peak(shortForm), 0.01f, "the clip at volume 1");
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
            float[] scaled = OneShotOutput(true);
            CollectionAssert.AreEqual(scaled, shortForm);
        }

        // ---- One shot at a point ----

        // (clip seconds, time scale): destroyed after seconds x scale of game time; a null clip and
        // a scale of 0 at the end of the frame.
        [TestCase(0.5, 1.0f)]
        [TestCase(0.5, 2.0f)]
        [TestCase(0.5, 0.0f)]
        [TestCase(0.0, 1.0f)]
        public void AOneShotAtAPointPlaysOnAGameObjectDestroyedWhenTheClipHasPlayed(double seconds, float timeScale)
        {
            ObjectCalls.UseFakeClock(true);
            TestCalls.RunPlayerLoopFrames(1);
            AudioClip clip = seconds > 0 ? Sine((int)(seconds * Rate), 440, 0.5f) : null;
            Time.timeScale = timeScale;
            float start = Time.time;
            AudioSource.PlayClipAtPoint(clip, new Vector3(1, 2, 3));
            GameObject go = GameObject.Find("One shot audio");
            Assert.IsNotNull(go);
            Assert.AreEqual(new Vector3(1, 2, 3), go.transform.position);
            Component[] sources = go.GetComponents(typeof(AudioSource));
            Assert.AreEqual(1, sources.Length);
            AudioSource source = (AudioSource)sources[0];
            Assert.AreSame(clip, source.clip);
            Assert.AreEqual(1.0f, source.volume);
            // A delay of 0 disables the source at once: a paused game's one-shot is silent.
            Assert.AreEqual(clip != null && timeScale > 0, source.isPlaying, "playing");
            const double step = 0.05;
            double destroyedAt = -1;
            for (int frame = 0; frame < 100 && destroyedAt < 0; frame++)
            {
                ObjectCalls.AdvanceClock(step);
                TestCalls.RunPlayerLoopFrames(1);
                if (go == null)
                    destroyedAt = Time.time - start;
            }
            Assert.AreEqual(seconds * timeScale, destroyedAt, step * Math.Max(timeScale, 1.0f) + 1e-4, "game seconds");
            if (clip != null)
                AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void PlayClipAtPointSetsTheVolumeGiven()
        {
            AudioClip clip = Sine(Rate, 440, 0.5f);
            AudioSource.PlayClipAtPoint(clip, Vector3.zero, 0.25f);
            GameObject go = GameObject.Find("One shot audio");
            Assert.AreEqual(0.25f, go.audio.volume);
            VorelEngine.Object.DestroyImmediate(go);
            AudioCalls.DestroyClip(clip);
        }

        // ---- Output and spectrum ----

        [Test]
        public void TheListenersTwoOutputFormsAgreeAndItsSpectrumPeaksAtTheTone()
        {
            AudioSource source = AudioBindingTests.NewSource(Sine(4 * Rate, 440, 0.5f));
            source.Play();
            AudioCalls.Update(4);
            // The mix's spectrum is kept from the block after the first request.
            AudioListener.GetSpectrumData(512, 0, FFTWindow.Rectangular);
            AudioCalls.Update(2);
            float[] made = AudioListener.GetOutputData(256, 0);
            float[] filled = new float[256];
            AudioListener.GetOutputData(filled, 0);
            Assert.AreEqual(256, made.Length);
            Assert.Greater(Peak(made), 0.2f);
            CollectionAssert.AreEqual(made, filled);
            float[] spectrum = AudioListener.GetSpectrumData(512, 0, FFTWindow.Rectangular);
            float[] spectrumFilled = new float[512];
            AudioListener.GetSpectrumData(spectrumFilled, 0, FFTWindow.Rectangular);
            Assert.AreEqual(440.0 * 512 * 2 / Rate, LargestBin(spectrum), 1.0);
            CollectionAssert.AreEqual(spectrum, spectrumFilled);
        }

        [Test]
        public void ASourcesFormsAnswerForItsOwnChannelOnly()
        {
            AudioSource tone = AudioBindingTests.NewSource(Sine(4 * Rate, 440, 0.5f));
            AudioSource silent = AudioBindingTests.NewSource(Sine(4 * Rate, 440, 0.0f));
            tone.Play();
            silent.Play();
            AudioCalls.Update(4);
            // A channel keeps its blocks from the block after the first request.
            tone.GetOutputData(256, 0);
            silent.GetOutputData(256, 0);
            tone.GetSpectrumData(512, 0, FFTWindow.Hanning);
            silent.GetSpectrumData(512, 0, FFTWindow.Hanning);
            AudioCalls.Update(2);
            float[] toneOutput = tone.GetOutputData(256, 0);
            float[] toneFilled = new float[256];
            tone.GetOutputData(toneFilled, 0);
            Assert.Greater(Peak(toneOutput), 0.2f);
            CollectionAssert.AreEqual(toneOutput, toneFilled);
            float[] toneSpectrum = new float[512];
            tone.GetSpectrumData(toneSpectrum, 0, FFTWindow.Hanning);
            Assert.AreEqual(440.0 * 512 * 2 / Rate, LargestBin(toneSpectrum), 1.0);
            Assert.AreEqual(0.0f, Peak(silent.GetOutputData(256, 0)));
            Assert.AreEqual(0.0f, Peak(silent.GetSpectrumData(512, 0, FFTWindow.Hanning)));
            float[] silentFilled = new float[256];
            silent.GetOutputData(silentFilled, 0);
            Assert.AreEqual(0.0f, Peak(silentFilled));
        }

        private static Func<int, int, float[]> CountForm(string form, AudioSource source)
        {
            switch (form)
            {
                case "listener output": return (n, c) => AudioListener.GetOutputData(n, c);
                case "listener spectrum": return (n, c) => AudioListener.GetSpectrumData(n, c, FFTWindow.Rectangular);
                case "source output": return (n, c) => source.GetOutputData(n, c);
                default: return (n, c) => source.GetSpectrumData(n, c, FFTWindow.Rectangular);
            }
        }

        private static Action<float[]> ArrayForm(string form, AudioSource source)
        {
            switch (form)
            {
                case "listener output": return a => AudioListener.GetOutputData(a, 0);
                case "listener spectrum": return a => AudioListener.GetSpectrumData(a, 0, FFTWindow.Rectangular);
                case "source output": return a => source.GetOutputData(a, 0);
                default: return a => source.GetSpectrumData(a, 0, FFTWindow.Rectangular);
            }
        }

        [TestCase("listener output")]
        [TestCase("listener spectrum")]
        [TestCase("source output")]
        [TestCase("source spectrum")]
        public void DataFormsRefuseBadCountsAndNullArraysAndReadZerosOfAMissingChannel(string form)
        {
            AudioSource source = AudioBindingTests.NewSource(Sine(4 * Rate, 440, 0.5f));
            source.Play();
            AudioCalls.Update(4);
            Func<int, int, float[]> count = CountForm(form, source);
            count(256, 0);
            AudioCalls.Update(2);
            Assert.Throws<OverflowException>(() => count(-1, 0));
            Assert.AreEqual(0, count(0, 0).Length);
            Assert.Throws<NullReferenceException>(() => ArrayForm(form, source)(null));
            float[] beyond = null;
            Assert.DoesNotThrow(() => beyond = count(256, 7));
            Assert.AreEqual(256, beyond.Length);
            Assert.AreEqual(0.0f, Peak(beyond));
        }

        // ---- Component properties ----

        [TestCase(typeof(Component))]
        [TestCase(typeof(GameObject))]
        public void TheAudioPropertyIsTypedAudioSource(Type owner)
        {
            Assert.AreEqual(typeof(AudioSource), owner.GetProperty("audio").PropertyType);
            GameObject go = new GameObject("With a source");
            AudioSource source = go.AddComponent<AudioSource>();
            AudioSource read = owner == typeof(GameObject) ? go.audio : go.transform.audio;
            Assert.AreSame(source, read);
            VorelEngine.Object.DestroyImmediate(go);
        }
    }
}
