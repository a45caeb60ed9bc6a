using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // One-shot UI sounds: the volume gate, the listener found (or added to a camera) once and kept,
    // and its audio source reused.
    [TestFixture]
    public class UIToolsSoundTests : KitFixture
    {
        readonly List<AudioListener> disabled = new List<AudioListener>();
        AudioClip clip;

        [SetUp]
        public void QuietScene()
        {
            // Listeners other cases left behind step aside, so each case picks its own.
            foreach (AudioListener listener in UITools.FindActiveOfType<AudioListener>())
                if (listener.enabled)
                {
                    listener.enabled = false;
                    disabled.Add(listener);
                }
            UITools.cachedListener = null;
            clip = AudioCalls.NewClip();
            Assert.IsTrue(AudioCalls.InitScriptClip(clip, "beep", 4410, 1, 44100, false));
        }

        [TearDown]
        public void RestoreScene()
        {
            Object.DestroyImmediate(clip);
            foreach (AudioListener listener in disabled)
                if (listener != null)
                    listener.enabled = true;
            disabled.Clear();
        }

        [TestCase(0.005f, 1f)]
        [TestCase(1f, 0.01f)]
        [TestCase(0.1f, 0.05f)]
        public void AVolumeOfAHundredthOrLessPlaysNothing(float volume, float uiVolume)
        {
            Make("Listener").AddComponent<AudioListener>();
            UITools.SetSoundVolume(uiVolume);
            Assert.IsNull(UITools.PlaySoundAtVolume(clip, volume));
            Assert.IsNull(UITools.PlaySound(null));
            Assert.AreEqual(0, UITools.FindActiveOfType<AudioSource>().Length, "no source was made");
        }

        [Test]
        public void TheListenersSourcePlaysAtThePitchAndIsReused()
        {
            GameObject ears = Make("Listener");
            ears.AddComponent<AudioListener>();
            AudioSource first = UITools.PlaySoundScaled(clip, 1f, 1.5f);
            Assert.IsNotNull(first);
            Assert.AreSame(ears, first.gameObject);
            Assert.AreEqual(1.5f, first.pitch);
            AudioSource second = UITools.PlaySound(clip);
            Assert.AreSame(first, second);
            Assert.AreEqual(1f, second.pitch);
            Assert.AreEqual(1, ears.GetComponents<AudioSource>().Length);
        }

        [Test]
        public void WithoutAListenerACameraGetsOneAndADestroyedOneIsReplaced()
        {
            GameObject eye = Make("Camera");
            eye.AddComponent<Camera>();
            AudioSource source = UITools.PlaySound(clip);
            Assert.IsNotNull(source);
            Assert.AreSame(eye, source.gameObject);
            Assert.IsNotNull(eye.GetComponent<AudioListener>());

            Object.DestroyImmediate(eye.GetComponent<AudioListener>());
            GameObject ears = Make("Other listener");
            ears.AddComponent<AudioListener>();
            Assert.AreSame(ears, UITools.PlaySound(clip).gameObject, "the destroyed listener is found again");
        }
    }
}
