using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The sound trigger and the volume tween over real audio sources (the dummy audio driver), the
    // sounds heard by the case's own listener.
    [TestFixture]
    public class UISoundTriggerTests : TweenFixture
    {
        // The preference the kit keeps its sound volume under.
        const string kSoundVolumeKey = "Sound";
        CaseListener listener;

        [SetUp]
        public void MakeListener() { listener = new CaseListener(Make("Listener")); }

        [TearDown]
        public void DropListener()
        {
            listener.Drop();
            UICamera.inputScheme = UIInputScheme.Mouse;
        }

        UISoundTrigger Trigger(UISoundTriggerEvent trigger)
        {
            var sound = Add<UISoundTrigger>("Sound");
            sound.clip = listener.clip;
            sound.trigger = trigger;
            return sound;
        }

        bool Plays(Component receiver, string message, object parameter = null)
        {
            listener.Sounded();
            receiver.gameObject.SendMessage(message, parameter, SendMessageOptions.DontRequireReceiver);
            return listener.Sounded();
        }

        [Test]
        public void HoverOnArrivingTwicePlaysOnce()
        {
            UISoundTrigger sound = Trigger(UISoundTriggerEvent.HoverOn);
            Assert.IsTrue(Plays(sound, UIMessages.HoverChanged, true), "first");
            Assert.IsFalse(Plays(sound, UIMessages.HoverChanged, true), "repeated");
            Assert.IsFalse(Plays(sound, UIMessages.HoverChanged, false), "off");
            Assert.IsTrue(Plays(sound, UIMessages.HoverChanged, true), "on again");
        }

        [TestCase(UISoundTriggerEvent.Click, UIMessages.Clicked, null, true)]
        [TestCase(UISoundTriggerEvent.HoverOff, UIMessages.HoverChanged, false, true)]
        [TestCase(UISoundTriggerEvent.Press, UIMessages.PressChanged, true, true)]
        [TestCase(UISoundTriggerEvent.Release, UIMessages.PressChanged, false, true)]
        [TestCase(UISoundTriggerEvent.Release, UIMessages.PressChanged, true, false)]
        [TestCase(UISoundTriggerEvent.Custom, UIMessages.Clicked, null, false)]
        [TestCase(UISoundTriggerEvent.Custom, UIMessages.HoverChanged, true, false)]
        public void EachEventPlaysItsOwnTrigger(UISoundTriggerEvent trigger, string message, object parameter, bool played)
        {
            UISoundTrigger sound = Trigger(trigger);
            Assert.AreEqual(played, Plays(sound, message, parameter));
        }

        [Test]
        public void CustomPlaysThroughPlayAndAStoredVolumeOfZeroSilencesAll()
        {
            UISoundTrigger sound = Trigger(UISoundTriggerEvent.Custom);
            sound.Play();
            Assert.IsTrue(listener.Sounded(), "played through Play");

            sound.trigger = UISoundTriggerEvent.Click;
            PlayerPrefs.SetFloat(kSoundVolumeKey, 0f);
            UITools.volumeLoaded = false;
            try
            {
                Assert.IsFalse(Plays(sound, UIMessages.Clicked));
            }
            finally
            {
                PlayerPrefs.DeleteKey(kSoundVolumeKey);
            }
        }

        [TestCase(UIInputScheme.Gamepad, true)]
        [TestCase(UIInputScheme.Mouse, false)]
        public void SelectionHoversOnlyForTheGameController(UIInputScheme scheme, bool played)
        {
            UISoundTrigger sound = Trigger(UISoundTriggerEvent.HoverOn);
            UICamera.inputScheme = scheme;
            Assert.AreEqual(played, Plays(sound, UIMessages.SelectionChanged, true));
        }

        [Test]
        public void ADisabledTriggerPlaysNothing()
        {
            UISoundTrigger sound = Trigger(UISoundTriggerEvent.Click);
            sound.enabled = false;
            Assert.IsFalse(Plays(sound, UIMessages.Clicked));
        }

        // ---- the volume tween

        [Test]
        public void VolumeWithoutDurationIsSetAtOnceAndTheSourceFollowsAudibility()
        {
            GameObject music = Make("Music");
            var source = music.AddComponent<AudioSource>();
            source.volume = 1f;
            UIVolumeTween tween = UIVolumeTween.Begin(music, 0f, 0.005f);
            Assert.AreEqual(0.005f, source.volume, 1e-6f);
            Assert.IsFalse(source.enabled, "at 0.01 or below the source is off");
            Assert.IsFalse(tween.enabled);

            UIVolumeTween.Begin(music, 0f, 0.5f);
            Assert.AreEqual(0.5f, source.volume, 1e-6f);
            Assert.IsTrue(source.enabled);
        }

        [Test]
        public void VolumeFadesOverTheDurationFromTheCurrentVolume()
        {
            GameObject music = Make("Music");
            var source = MakeChild("Player", music).AddComponent<AudioSource>();
            source.volume = 0.8f;
            UIVolumeTween tween = UIVolumeTween.Begin(music, 0.2f, 0f);
            Assert.AreEqual(0.8f, source.volume, 1e-6f, "untouched until the first update");
            Assert.AreSame(source, tween.cachedSource, "found below the object");
            Frames(2);
            Assert.That(source.volume, Is.InRange(0.01f, 0.79f));
            Assert.IsTrue(source.enabled);
            Frames(4);
            Assert.AreEqual(0f, source.volume);
            Assert.IsFalse(source.enabled);
        }

        [Test]
        public void VolumeWithoutASourceReportsOnceAndChangesNothing()
        {
            GameObject silent = Make("Silent");
            UIVolumeTween tween = UIVolumeTween.Begin(silent, 0f, 0.3f);
            Assert.IsFalse(tween.enabled);
            Assert.AreEqual(1, Errors("UIVolumeTween needs an AudioSource"));
            Assert.AreEqual(tween.GetInstanceID(), LifecycleCalls.CapturedLogContext("UIVolumeTween needs an AudioSource"));
            Assert.IsNull(silent.GetComponent<AudioSource>());
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }
    }
}
