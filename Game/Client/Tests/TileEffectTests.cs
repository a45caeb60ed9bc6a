using System;
using System.Collections.Generic;
using System.IO;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client.Tests
{
    // The game's sounds and its explosion through the tile-effect listener, over the clips and the
    // prefab the game loads by path. The audio kit mixes into a file of its own for each case, the
    // frames of each player-loop frame's time: the frames last 1/30 s here, 1600 stereo frames of
    // sound each. The menu camera carries the listener.
    [TestFixture]
    public class TileEffectTests : ClientFixture
    {
        const double FrameTime = 1.0 / 30;
        const int BlockFrames = 1600; // the sound of one frame
        string folder, output;

        TileEffectListener Effects { get { return controller.tileEffectListener; } }

        [SetUp]
        public void StartMixingIntoAFile()
        {
            folder = Path.Combine(Path.GetTempPath(), "tarnholm-effects-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            output = Path.Combine(folder, "mix.wav");
            // The first stepped frame starts from the last real one: it runs before the file starts.
            TestCalls.SetFrameStep(FrameTime);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.IsTrue(AudioCalls.StartKit(output));
            controller.gameObject.AddComponent<AudioListener>();
        }

        [TearDown]
        public void StopMixing()
        {
            AudioCalls.StartKit("");
            TestCalls.SetFrameStep(0);
            Directory.Delete(folder, true);
        }

        // The left channel of the mix written so far (the kit closes the file to finish it).
        float[] FinishedMix()
        {
            AudioCalls.StartKit("");
            byte[] bytes = File.ReadAllBytes(output);
            int at = 12;
            while (at + 8 <= bytes.Length && BitConverter.ToInt32(bytes, at) != 0x61746164) // "data"
                at += 8 + BitConverter.ToInt32(bytes, at + 4);
            int size = Math.Min(BitConverter.ToInt32(bytes, at + 4), bytes.Length - at - 8);
            var left = new float[size / 4];
            for (int i = 0; i < left.Length; i++)
                left[i] = BitConverter.ToInt16(bytes, at + 8 + 4 * i) / 32768.0f;
            return left;
        }

        static float Loudest(float[] samples, int firstBlock, int blocks)
        {
            float loudest = 0;
            for (int i = firstBlock * BlockFrames; i < (firstBlock + blocks) * BlockFrames && i < samples.Length; i++)
                loudest = Math.Max(loudest, Math.Abs(samples[i]));
            return loudest;
        }

        [Test]
        public void TheGameLoadsItsClipsAndTheExplosionByPath()
        {
            var expected = new Dictionary<string, int> {
                { GameLiterals.ExplosionName, 1 }, { GameLiterals.DigName, 2 }, { GameLiterals.UseName, 1 } };
            foreach (KeyValuePair<string, int> sound in expected)
            {
                Assert.That(Effects.soundClips.ContainsKey(sound.Key), sound.Key);
                Assert.AreEqual(sound.Value, Effects.soundClips[sound.Key].Length, sound.Key);
                foreach (AudioClip clip in Effects.soundClips[sound.Key])
                    Assert.That(clip.length, Is.GreaterThan(0.05f), clip.name);
            }
            Assert.That(Effects.effectPrefabs.ContainsKey(GameLiterals.ExplosionName));
        }

        [Test]
        public void EitherDigClipIsChosenAboutHalfTheTime()
        {
            var counts = new Dictionary<string, int>();
            for (int i = 0; i < 1000; ++i)
            {
                AudioSource source = Effects.PlaySound(GameLiterals.DigName, Vector3.zero, 1.0f);
                Assert.IsNotNull(source);
                int count;
                counts.TryGetValue(source.clip.name, out count);
                counts[source.clip.name] = count + 1;
                source.Stop();
            }
            Assert.AreEqual(2, counts.Count);
            foreach (KeyValuePair<string, int> clip in counts)
                Assert.That(clip.Value, Is.InRange(450, 550), clip.Key);
        }

        [Test]
        public void AThirdOverlappingSoundOfOneNameIsDroppedUntilOneHasFinished()
        {
            AudioSource first = Effects.PlaySound(GameLiterals.DigName, Vector3.zero, 1.0f);
            AudioSource second = Effects.PlaySound(GameLiterals.DigName, Vector3.zero, 1.0f);
            Assert.IsNotNull(first);
            Assert.IsNotNull(second);
            Assert.AreNotSame(first, second);
            Assert.IsNull(Effects.PlaySound(GameLiterals.DigName, Vector3.zero, 1.0f), "both sources are playing");
            Assert.AreEqual(new[] { "Sound 0 dig", "Sound 1 dig" },
                            Effects.soundSources[GameLiterals.DigName].ConvertAll(s => s.gameObject.name).ToArray());
            Assert.AreSame(Effects.effectRoot.transform, first.transform.parent);
            // The clips end within a second of mixing.
            for (int frame = 0; frame < 60 && first.isPlaying && second.isPlaying; ++frame)
                TestCalls.RunPlayerLoopFrames(1);
            Assert.IsFalse(first.isPlaying && second.isPlaying, "a clip has finished");
            AudioSource again = Effects.PlaySound(GameLiterals.DigName, Vector3.zero, 1.0f);
            Assert.IsNotNull(again);
            Assert.That(again == first || again == second, "the finished source plays again");
            Assert.AreEqual(2, Effects.soundSources[GameLiterals.DigName].Count);
        }

        [Test]
        public void APlayedSoundReachesTheMixFromItsFrameOn()
        {
            TestCalls.RunPlayerLoopFrames(4);
            Effects.PlayEffectAt(GameLiterals.UseName, new LibraryVector(0, 0, 0));
            TestCalls.RunPlayerLoopFrames(2);
            float[] mix = FinishedMix();
            Assert.That(mix.Length, Is.GreaterThanOrEqualTo(6 * BlockFrames));
            int played = mix.Length / BlockFrames - 2;
            Assert.AreEqual(0.0f, Loudest(mix, 0, played), "silent before the sound");
            Assert.That(Loudest(mix, played, 1), Is.GreaterThan(0.05f), "the frame of the request");
            Assert.That(Loudest(mix, played + 1, 1), Is.GreaterThan(0.05f), "the frame after it");
        }

        [Test]
        public void ANameWithoutClipsIsLoggedAndPlaysNothing()
        {
            Effects.PlayEffectAt(GameLiterals.FuseName, new LibraryVector(1, 1, 1));
            Assert.AreEqual(1, log.Containing(GameLiterals.UnknownEffectPrefix + GameLiterals.FuseName));
            Assert.IsFalse(Effects.soundSources.ContainsKey(GameLiterals.FuseName));
        }

        [Test]
        public void TheExplosionBurstsAndRemovesItself()
        {
            Effects.PlayCueAt(GameLiterals.ExplosionName, new LibraryVector(3, 4, 5));
            Assert.AreEqual(1, Effects.effectRoot.transform.childCount);
            Transform effect = Effects.effectRoot.transform.GetChild(0);
            var emitter = (ParticleEmitter)effect.GetComponent(typeof(ParticleEmitter));
            Assert.IsNotNull(emitter);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(24, emitter.particleCount, "the burst");
            // The sparks live at most 0.8 s; the animator then removes the effect object.
            var start = DateTime.UtcNow;
            while (Effects.effectRoot.transform.childCount > 0 && (DateTime.UtcNow - start).TotalSeconds < 10)
                TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(0, Effects.effectRoot.transform.childCount, "the effect removed itself");
        }
    }
}
