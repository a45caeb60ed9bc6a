using System;
using System.IO;
using System.Reflection;
using System.Threading;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Plays a clip, pauses and resumes the listener, sets its volume, and records isPlaying once
    // per frame of the player loop.
    public class ListenerPauseScript : MonoBehaviour
    {
        public AudioClip Clip;
        public string Played = "";
        private int m_Frame;

        void Update()
        {
            AudioSource source = (AudioSource)GetComponent(typeof(AudioSource));
            if (m_Frame == 0)
            {
                source.clip = Clip;
                source.Play(0);
            }
            else if (m_Frame == 20)
                AudioListener.pause = true;
            else if (m_Frame == 40)
            {
                AudioListener.pause = false;
                source.volume = 0.5f;
            }
            m_Frame++;
            Played += source.isPlaying ? "1" : "0";
        }
    }

    // The audio script calls through the managed declarations: handles, conversions and checks,
    // clips whose samples a script produces, and a scene script, with the output file read back.
    [TestFixture]
    public class AudioBindingTests : AudioOutputFixture
    {
        private const int Rate = 48000;
        private const int Block = 1024;
        private const BindingFlags Private = BindingFlags.NonPublic | BindingFlags.Static | BindingFlags.Instance;

        [TearDown]
        public void EndListenerPause()
        {
            AudioListener.pause = false;
        }

        // A clip made as scripts make one (Construct_Internal, the reader field, Init_Internal).
        internal static AudioClip ScriptClip(string name, int frames, int channels, bool stream, AudioClip.PCMReaderCallback reader,
                                             AudioClip.PCMSetPositionCallback position)
        {
            AudioClip clip = (AudioClip)typeof(AudioClip).GetMethod("Construct_Internal", Private).Invoke(null, null);
            AudioClipScriptTests.SetCallbacks(clip, reader, position);
            typeof(AudioClip).GetMethod("Init_Internal", Private).Invoke(clip, new object[] { name, frames, channels, Rate, false, stream });
            return clip;
        }

        // A sine of the amplitude, 4 s long, mono, decoded into a sample.
        private static AudioClip Tone(float amplitude, double hertz = 1000)
        {
            long frame = 0;
            return ScriptClip("tone", 4 * Rate, 1, false, data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = amplitude * (float)Math.Sin(2 * Math.PI * hertz * frame / Rate);
            }, null);
        }

        // A component of the type on a new game object; filters get the source they need first.
        private static Component AddAudioComponent(string name, Type type)
        {
            GameObject go = new GameObject(name);
            if (type.Name.EndsWith("Filter"))
                go.AddComponent<AudioSource>();
            return go.AddComponent(type);
        }

        internal static AudioSource NewSource(AudioClip clip)
        {
            GameObject go = new GameObject("Source");
            AudioSource source = go.AddComponent<AudioSource>();
            source.playOnAwake = false;
            source.clip = clip;
            return source;
        }

        internal static int FirstLoudFrame(float[] left, float threshold)
        {
            for (int i = 0; i < left.Length; i++)
                if (Math.Abs(left[i]) > threshold)
                    return i;
            return -1;
        }

        private static object Invoke(object target, string member, params object[] arguments)
        {
            Type type = target as Type ?? target.GetType();
            object self = target is Type ? null : target;
            try
            {
                PropertyInfo property = arguments.Length <= 1 ? type.GetProperty(member) : null;
                if (property != null && arguments.Length == 0)
                    return property.GetValue(self, null);
                if (property != null)
                {
                    property.SetValue(self, arguments[0], null);
                    return null;
                }
                return type.GetMethod(member, Private | BindingFlags.Public).Invoke(self, arguments);
            }
            catch (TargetInvocationException thrown)
            {
                throw thrown.InnerException;
            }
        }

        // ---- Handles ----

        [TestCase(typeof(AudioSource), "volume")]
        [TestCase(typeof(AudioSource), "isPlaying")]
        [TestCase(typeof(AudioListener), "velocityUpdateMode")]
        [TestCase(typeof(AudioReverbZone), "room")]
        [TestCase(typeof(AudioLowPassFilter), "lowpassResonaceQ")]
        [TestCase(typeof(AudioHighPassFilter), "highpassResonaceQ")]
        [TestCase(typeof(AudioDistortionFilter), "distortionLevel")]
        [TestCase(typeof(AudioEchoFilter), "delay")]
        [TestCase(typeof(AudioChorusFilter), "feedback")]
        [TestCase(typeof(AudioReverbFilter), "reverbPreset")]
        public void InstanceCallsOnDestroyedOrNeverMadeComponentsRaise(Type type, string property)
        {
            Component live = AddAudioComponent("Doomed", type);
            GameObject go = live.gameObject;
            Assert.IsNotNull(live, type.Name);
            Assert.AreEqual(type, live.GetType());
            Assert.DoesNotThrow(() => Invoke(live, property));
            VorelEngine.Object.DestroyImmediate(live);
            Assert.Throws<NullReferenceException>(() => Invoke(live, property));
            Component never = (Component)Activator.CreateInstance(type);
            Assert.Throws<NullReferenceException>(() => Invoke(never, property));
            VorelEngine.Object.DestroyImmediate(go);
        }

        [Test]
        public void ClipCallsOnADestroyedClipRaiseAndStaticCallsNeedNoComponent()
        {
            AudioClip clip = ScriptClip("short", 100, 1, false, null, null);
            Assert.AreEqual(100, clip.samples);
            AudioCalls.DestroyClip(clip);
            Assert.Throws<NullReferenceException>(() => { int n = clip.samples; });
            Assert.Throws<NullReferenceException>(() => clip.GetData(new float[4], 0));
            Assert.AreEqual(Rate, AudioSettings.outputSampleRate);
            Assert.AreEqual(1.0f, AudioListener.volume);
            Assert.IsFalse(AudioListener.pause);
            Assert.GreaterOrEqual(AudioSettings.dspTime, 0.0);
            Assert.IsNotNull(Microphone.devices);
        }

        // ---- Playing and scheduling ----

        // "PlayScheduled" times are relative to the DSP time at the call.
        [TestCase("Play", 44100.0, 48000, true)]
        [TestCase("Play", 0.0, 0, false)]
        [TestCase("Play()", 0.0, 0, false)]
        [TestCase("PlayDelayed", 0.5, 24000, false)]
        [TestCase("PlayDelayed", -1.0, 0, false)]
        [TestCase("PlayScheduled", 1.0, 48000, false)]
        [TestCase("PlayScheduled", -1.0, 0, false)]
        public void PlayCallsStartTheToneAtTheirTime(string call, double argument, int frames, bool warns)
        {
            AudioSource source = NewSource(Tone(0.5f));
            AudioCalls.Update(4);
            double now = AudioSettings.dspTime;
            int callFrame = (int)Math.Round(now * Rate);
            AudioCalls.BeginLog();
            if (call == "Play()")
                source.Play();
            else if (call == "Play")
                source.Play((ulong)argument);
            else if (call == "PlayDelayed")
                source.PlayDelayed((float)argument);
            else
                source.PlayScheduled(argument < 0 ? argument : now + argument);
            string log = AudioCalls.EndLog();
            AudioCalls.Update(80);
            AudioCalls.StopKit();
            int onset = FirstLoudFrame(AudioClipScriptTests.ReadLeft(m_Output), 0.01f);
            Assert.GreaterOrEqual(onset, 0, "the tone plays");
            Assert.AreEqual(frames, onset - callFrame, Block, "start frame");
            string warning = "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!|" +
                             source.GetInstanceID();
            Assert.AreEqual(warns, log.Contains(warning), log);
        }

        [TestCase(float.PositiveInfinity, "Attempt to set pitch to infinite value from script ignored!")]
        [TestCase(float.NegativeInfinity, "Attempt to set pitch to infinite value from script ignored!")]
        [TestCase(float.NaN, "Attempt to set pitch to NaN value from script ignored!")]
        public void NonFinitePitchesAreRefusedWithAWarningAgainstTheSource(float pitch, string warning)
        {
            AudioSource source = NewSource(null);
            source.pitch = 1.5f;
            AudioCalls.BeginLog();
            source.pitch = pitch;
            string log = AudioCalls.EndLog();
            Assert.AreEqual(1.5f, source.pitch);
            StringAssert.Contains(warning + "|" + source.GetInstanceID() + "\n", log);
            Assert.AreEqual(1, log.Split('\n').Length - 1, log);
        }

        [TestCase("minVolume")]
        [TestCase("maxVolume")]
        [TestCase("rolloffFactor")]
        public void RemovedSettingsLogAnErrorAndReadZero(string name)
        {
            AudioSource source = NewSource(null);
            string error = name + " is not supported anymore. Use min-, maxDistance and rolloffMode instead.|" + source.GetInstanceID();
            AudioCalls.BeginLog();
            Invoke(source, name, 0.7f);
            object read = Invoke(source, name);
            string log = AudioCalls.EndLog();
            Assert.AreEqual(0.0f, read);
            Assert.AreEqual(2, log.Split(new[] { error }, StringSplitOptions.None).Length - 1, log);
        }

        [Test]
        public void OneShotsOfNullOrDestroyedClipsDoNothing()
        {
            AudioSource source = NewSource(null);
            AudioClip gone = ScriptClip("gone", 100, 1, false, null, null);
            AudioCalls.DestroyClip(gone);
            Assert.DoesNotThrow(() => source.PlayOneShot(null, 1.0f));
            Assert.DoesNotThrow(() => source.PlayOneShot(gone, 1.0f));
            Assert.IsFalse(source.isPlaying);
            VorelEngine.Object.DestroyImmediate(source);
            Assert.Throws<NullReferenceException>(() => source.PlayOneShot(null, 1.0f));
        }

        // ---- Clip data ----

        [TestCase(-1, 4, "AudioClip.SetData failed; invalid offsetSamples")]
        [TestCase(1000, 4, "AudioClip.SetData failed; invalid offsetSamples")]
        [TestCase(0, 0, "AudioClip.SetData failed; invalid data")]
        [TestCase(999, 0, "AudioClip.SetData failed; invalid data")]
        public void SetDataRefusesOffsetsOutsideTheClipAndEmptyArrays(int offset, int length, string message)
        {
            AudioClip clip = ScriptClip("data", 1000, 1, false, null, null);
            ArgumentException thrown = Assert.Throws<ArgumentException>(() => clip.SetData(new float[length], offset));
            Assert.AreEqual(message, thrown.Message);
            Assert.AreEqual("(null)", Assert.Throws<NullReferenceException>(() => clip.SetData(null, 0)).Message);
            Assert.AreEqual("(null)", Assert.Throws<NullReferenceException>(() => clip.GetData(null, 0)).Message);
            AudioCalls.DestroyClip(clip);
        }

        [Test]
        public void GetDataCountsFramesOfTheClipsChannels()
        {
            AudioClip clip = ScriptClip("stereo", 4000, 2, false, null, null);
            float[] written = new float[8000];
            for (int i = 0; i < written.Length; i++)
                written[i] = (i % 2 == 0 ? 1 : -1) * (i % 1000) / 1000.0f;
            clip.SetData(written, 0);
            float[] read = new float[8000];
            for (int i = 0; i < read.Length; i++)
                read[i] = 7.0f;
            AudioCalls.BeginLog();
            clip.GetData(read, 0);
            string log = AudioCalls.EndLog();
            Assert.AreEqual("", log, "the whole clip, no warning");
            for (int i = 0; i < read.Length; i++)
                Assert.AreEqual(written[i], read[i], 1.0 / 16384, "sample " + i);
            // From frame 3000: the last 1000 frames, the rest of the array untouched.
            float[] tail = new float[8000];
            clip.GetData(tail, 3000);
            Assert.AreEqual(written[6000], tail[0], 1.0 / 16384);
            Assert.AreEqual(written[7999], tail[1999], 1.0 / 16384);
            Assert.AreEqual(0.0f, tail[2000]);
            AudioCalls.DestroyClip(clip);
        }

        // ---- Settings ----

        [Test]
        public void ABufferSizeBelowTheRangeIsClampedAndRestartsTheSystem()
        {
            int length, count;
            AudioSettings.GetDSPBufferSize(out length, out count);
            int[] before = { length, count };
            AudioCalls.BeginKitCalls();
            AudioSettings.SetDSPBufferSize(10, 4);
            string calls = AudioCalls.EndKitCalls();
            StringAssert.Contains("setDSPBufferSize(64, 4)\n", calls);
            StringAssert.Contains("init(", calls.Substring(calls.IndexOf("setDSPBufferSize(64, 4)")));
            AudioSettings.GetDSPBufferSize(out length, out count);
            AudioSettings.SetDSPBufferSize(before[0], before[1]);
            Assert.AreEqual(64, length);
            Assert.AreEqual(4, count);
        }

        [Test]
        public void TheCurrentOutputRateRestartsNothingAndAnotherRestarts()
        {
            int rate = AudioSettings.outputSampleRate;
            AudioCalls.BeginKitCalls();
            AudioSettings.outputSampleRate = rate;
            Assert.AreEqual("", AudioCalls.EndKitCalls());
            AudioCalls.BeginKitCalls();
            AudioSettings.outputSampleRate = 44100;
            StringAssert.Contains("init(", AudioCalls.EndKitCalls());
            int changed = AudioSettings.outputSampleRate;
            AudioSettings.outputSampleRate = rate;
            Assert.AreEqual(44100, changed);
        }

        [TestCase(typeof(AudioEchoFilter), "delay", 250.7f, 250.0f)]
        [TestCase(typeof(AudioEchoFilter), "delay", -3.0f, 0.0f)]
        [TestCase(typeof(AudioEchoFilter), "delay", float.NaN, 0.0f)]
        [TestCase(typeof(AudioChorusFilter), "feedback", 0.7f, 0.0f)]
        [TestCase(typeof(AudioChorusFilter), "depth", 0.7f, 0.7f)]
        [TestCase(typeof(AudioLowPassFilter), "cutoffFrequency", 30000.0f, 30000.0f)]
        [TestCase(typeof(AudioHighPassFilter), "highpassResonaceQ", 7.5f, 7.5f)]
        [TestCase(typeof(AudioDistortionFilter), "distortionLevel", 0.25f, 0.25f)]
        [TestCase(typeof(AudioReverbFilter), "reflectionsDelay", 0.2f, 0.2f)]
        public void FilterPropertiesStoreWhatScriptsSet(Type type, string property, float value, float expected)
        {
            Component filter = AddAudioComponent("Filtered", type);
            Invoke(filter, property, value);
            Assert.AreEqual(expected, (float)Invoke(filter, property));
            VorelEngine.Object.DestroyImmediate(filter.gameObject);
        }

        [Test]
        public void ReverbZonePresetsLoadTheirValuesAndUserValuesStay()
        {
            GameObject go = new GameObject("Zone");
            AudioReverbZone zone = go.AddComponent<AudioReverbZone>();
            zone.reverbPreset = AudioReverbPreset.CarpetedHallway;
            Assert.AreEqual(AudioReverbPreset.CarpetedHallway, zone.reverbPreset);
            Assert.AreEqual(-4000, zone.roomHF);
            zone.reverbPreset = AudioReverbPreset.User;
            zone.reflectionsDelay = 0.15f;
            Assert.AreEqual(0.15f, zone.reflectionsDelay);
            Assert.AreEqual(AudioReverbPreset.User, zone.reverbPreset);
            VorelEngine.Object.DestroyImmediate(go);
        }

        // Unknown numbers are stored as given; the kit refuses an unknown spectrum window.
        [Test]
        public void EnumerationsOutsideTheirRangeAreStoredAndAnUnknownWindowIsRefused()
        {
            AudioSource source = NewSource(null);
            source.rolloffMode = (AudioRolloffMode)(-1);
            Assert.AreEqual((AudioRolloffMode)(-1), source.rolloffMode);
            source.velocityUpdateMode = (AudioVelocityUpdateMode)5;
            Assert.AreEqual((AudioVelocityUpdateMode)5, source.velocityUpdateMode);
            AudioSpeakerMode mode = AudioSettings.speakerMode;
            AudioSettings.speakerMode = (AudioSpeakerMode)99;
            AudioSpeakerMode stored = AudioSettings.speakerMode;
            int rate = AudioSettings.outputSampleRate;
            AudioSettings.speakerMode = mode;
            Assert.AreEqual((AudioSpeakerMode)99, stored);
            Assert.Greater(rate, 0, "the system runs on");
            float[] spectrum = new float[256];
            Assert.AreEqual(37, Invoke(typeof(AudioListener), "GetSpectrumDataHelper", spectrum, 0, (FFTWindow)42));
            Assert.AreEqual(0, Invoke(typeof(AudioListener), "GetSpectrumDataHelper", spectrum, 0, FFTWindow.Hanning));
        }

        // The setter reads the managed bool's one byte, whatever the register holds above it.
        [TestCase("set_loop", 0x100, false)]
        [TestCase("set_loop", 0xFF00, false)]
        [TestCase("set_loop", 0x101, true)]
        [TestCase("set_mute", 0x100, false)]
        [TestCase("set_bypassEffects", 0x10000, false)]
        [TestCase("set_ignoreListenerPause", 0x7F000001, true)]
        public void BooleanSettersReadOneByte(string setter, int register, bool expected)
        {
            AudioSource source = NewSource(null);
            string property = setter.Substring(4);
            Invoke(source, property, !expected);
            int called = AudioCalls.CallBooleanSetter(setter, source, register);
            if (called < 0)
                Assert.Ignore("this compiler makes a call with a wider boolean undefined");
            Assert.AreEqual(1, called);
            Assert.AreEqual(expected, Invoke(source, property));
        }

        // ---- Listener ----

        [Test]
        public void TheListenerPauseHoldsTheMixingClock()
        {
            AudioCalls.Update(4);
            AudioListener.pause = true;
            double paused = AudioSettings.dspTime;
            AudioCalls.Update(10);
            Assert.AreEqual(paused, AudioSettings.dspTime);
            AudioListener.pause = false;
            AudioCalls.Update(10);
            Assert.AreEqual(paused + 10.0 * Block / Rate, AudioSettings.dspTime, 1.5 * Block / Rate);
        }

        [Test]
        public void TheListenersOutputIsTheMastersSamplesAndBadLengthsWriteNothing()
        {
            AudioSource source = NewSource(Tone(1.0f, 375));
            source.Play(0);
            AudioCalls.Update(6);
            float[] samples = new float[1024];
            Assert.AreEqual(0, Invoke(typeof(AudioListener), "GetOutputDataHelper", samples, 0));
            float peak = 0;
            foreach (float sample in samples)
                peak = Math.Max(peak, Math.Abs(sample));
            Assert.AreEqual(1.0f, peak, 0.02f);
            foreach (int length in new[] { 0, 8193 })
            {
                float[] refused = new float[length];
                for (int i = 0; i < length; i++)
                    refused[i] = 5.0f;
                Assert.AreEqual(37, Invoke(typeof(AudioListener), "GetOutputDataHelper", refused, 0), "length " + length);
                Assert.AreEqual(37, Invoke(typeof(AudioListener), "GetSpectrumDataHelper", refused, 0, FFTWindow.Rectangular));
                Invoke(source, "GetOutputDataHelper", refused, 0);
                Invoke(source, "GetSpectrumDataHelper", refused, 0, FFTWindow.Rectangular);
                foreach (float value in refused)
                    Assert.AreEqual(5.0f, value, "length " + length);
            }
            Assert.Throws<NullReferenceException>(() => Invoke(typeof(AudioListener), "GetOutputDataHelper", null, 0));
            // A channel's block is kept from the block after the first request.
            float[] own = new float[1024];
            Invoke(source, "GetOutputDataHelper", own, 0);
            AudioCalls.Update(1);
            Invoke(source, "GetOutputDataHelper", own, 0);
            Assert.Greater(Math.Abs(own[0]) + Math.Abs(own[100]) + Math.Abs(own[200]), 0.0f, "the source's own block");
        }

        // ---- Microphones ----

        [Test]
        public void AZeroLengthRecordingIsRefusedWithItsMessage()
        {
            Assert.IsTrue(AudioCalls.SetRecordDrivers(new[] { "Mic" }));
            AudioCalls.BeginLog();
            AudioClip clip = Microphone.Start("", false, 0, 16000);
            string log = AudioCalls.EndLog();
            Assert.IsNull(clip);
            StringAssert.Contains("Length of the recording must be greater than zero (0)", log);
        }

        [Test]
        public void DeviceNamesRoundTripAndARecordingRunsUntilEnded()
        {
            string[] names = { "Mikrofon Ä\u00df", "\u30de\u30a4\u30af", "Mic" };
            Assert.IsTrue(AudioCalls.SetRecordDrivers(names));
            CollectionAssert.AreEqual(names, Microphone.devices);
            int low, high;
            Microphone.GetDeviceCaps(names[1], out low, out high);
            Assert.Greater(high, 0);
            Assert.LessOrEqual(low, high);
            AudioClip clip = Microphone.Start(names[1], true, 1, 16000);
            Assert.IsNotNull(clip);
            Assert.AreEqual(16000, clip.samples);
            Assert.IsTrue(Microphone.IsRecording(names[1]));
            Assert.IsFalse(Microphone.IsRecording(names[2]));
            AudioCalls.Update(4);
            Assert.GreaterOrEqual(Microphone.GetPosition(names[1]), 0);
            Microphone.End(names[1]);
            Assert.IsFalse(Microphone.IsRecording(names[1]));
        }

        // ---- Script clips ----

        [Test]
        public void AScriptClipPlaysItsReadersSineAndHearsTheSetPosition()
        {
            long frame = 0;
            int position = -1;
            AudioClip clip = ScriptClip("sine", Rate, 1, true, data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = 0.5f * (float)Math.Sin(2 * Math.PI * 440 * frame / Rate);
            }, p => position = p);
            Assert.AreEqual(Rate, clip.samples);
            Assert.AreEqual(1, clip.channels);
            Assert.AreEqual(Rate, clip.frequency);
            Assert.AreEqual(1.0f, clip.length, 1e-6f);
            AudioSource source = NewSource(clip);
            source.Play(0);
            AudioCalls.Update(30);
            source.timeSamples = 12000;
            AudioCalls.Update(1);
            Assert.AreEqual(12000, position, "the mixer seeks at its next block");
            AudioCalls.StopKit();
            float[] left = AudioClipScriptTests.ReadLeft(m_Output);
            int onset = FirstLoudFrame(left, 0.01f);
            double sum = 0;
            for (int i = onset + Block; i < onset + 20 * Block; i++)
                sum += left[i] * left[i];
            double rms = Math.Sqrt(sum / (19 * Block));
            Assert.AreEqual(0.0, 20 * Math.Log10(rms / (0.5 / Math.Sqrt(2))), 0.2, "dB against the sine's level");
        }

        [Test]
        public void AScriptStreamsReaderRunsOffTheMainThread()
        {
            AudioCalls.StopKit();
            Assert.IsTrue(AudioCalls.StartKit(null));
            int main = Thread.CurrentThread.ManagedThreadId;
            int reader = main, calls = 0;
            AudioClip clip = ScriptClip("threaded", 10 * Rate, 1, true, data =>
            {
                reader = Thread.CurrentThread.ManagedThreadId;
                Interlocked.Increment(ref calls);
            }, null);
            AudioSource source = NewSource(clip);
            source.Play(0);
            for (int i = 0; i < 200 && Volatile.Read(ref calls) < 3; i++)
            {
                AudioCalls.Update(1);
                Thread.Sleep(5);
            }
            AudioCalls.StopKit();
            Assert.GreaterOrEqual(calls, 3);
            Assert.AreNotEqual(main, reader);
        }

        // ---- A scene script ----

        [Test]
        public void ASceneScriptSeesItsSourcePlayThroughAListenerPause()
        {
            GameObject go = new GameObject("Scene source");
            AudioSource source = go.AddComponent<AudioSource>();
            source.playOnAwake = false;
            Assert.AreSame(source, go.audio);
            Assert.AreSame(source, go.transform.audio);
            ListenerPauseScript script = go.AddComponent<ListenerPauseScript>();
            script.Clip = ScriptClip("short tone", 50 * Block, 1, false, data =>
            {
                for (int i = 0; i < data.Length; i++)
                    data[i] = 0.5f;
            }, null);
            TestCalls.RunPlayerLoopFrames(100);
            AudioCalls.StopKit();
            string played = script.Played;
            Assert.AreEqual(100, played.Length);
            Assert.AreEqual(new string('1', 40), played.Substring(0, 40), "playing, paused by the listener: " + played);
            Assert.AreEqual('1', played[45], played);
            Assert.AreEqual('0', played[99], "after the clip's end: " + played);
            float[] left = AudioClipScriptTests.ReadLeft(m_Output);
            int onset = FirstLoudFrame(left, 0.1f);
            Assert.GreaterOrEqual(onset, 0);
            // The tone, a silent gap of the paused frames, then the rest at half volume.
            int gap = -1, resumed = -1;
            for (int i = onset; i < left.Length; i++)
                if (gap < 0 && Math.Abs(left[i]) < 0.01f)
                    gap = i;
                else if (gap >= 0 && Math.Abs(left[i]) > 0.1f)
                {
                    resumed = i;
                    break;
                }
            Assert.AreEqual(20 * Block, gap - onset, 2 * Block, "tone before the pause");
            Assert.AreEqual(20 * Block, resumed - gap, 2 * Block, "the paused span");
            Assert.AreEqual(0.25f, left[resumed + Block], 0.02f, "half volume after");
        }
    }
}
