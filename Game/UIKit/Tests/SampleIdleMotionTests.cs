using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The idle sample on "Holder/Idler", whose child "Body" carries the Animation: "Idle" (2 s, looping),
    // the breaths "Breathe1" (0.5 s), "Breathe2" (1 s), "Breathe3" (1.5 s) as a case lists them, and
    // "Wave" (1 s), which is neither. Each frame lasts a quarter of a second of game time.
    [TestFixture]
    public class SampleIdleMotionTests : KitFixture
    {
        const float kFrame = 0.25f;

        GameObject idler;
        Animation animation;
        readonly Dictionary<string, AnimationClip> clips = new Dictionary<string, AnimationClip>();

        [SetUp]
        public void MakeIdler()
        {
            clips.Clear();
            idler = MakeChild("Idler", Make("Holder"));
            TestCalls.SetFrameStep(kFrame);
        }

        [TearDown]
        public void PutTimeBack()
        {
            TestCalls.SetFrameStep(0);
            foreach (AnimationClip clip in clips.Values)
                Object.DestroyImmediate(clip);
        }

        static void Frames(int count) { TestCalls.RunPlayerLoopFrames(count); }

        // The body's Animation with "Idle", "Wave" and the named breaths, then the sample.
        SampleIdleMotion Idler(params string[] breaths)
        {
            GameObject body = MakeChild("Body", idler);
            animation = body.AddComponent<Animation>();
            var lengths = new Dictionary<string, float> { { "Idle", 2f }, { "Wave", 1f }, { "Breathe1", 0.5f }, { "Breathe2", 1f }, { "Breathe3", 1.5f } };
            var names = new List<string> { "Idle", "Wave" };
            names.AddRange(breaths);
            foreach (string name in names)
            {
                var clip = new AnimationClip();
                clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, lengths[name], 1f));
                clip.name = name;
                if (name == "Idle")
                    clip.wrapMode = WrapMode.Loop;
                clips[name] = clip;
                animation.AddClip(clip, name);
            }
            return idler.AddComponent<SampleIdleMotion>();
        }

        [Test]
        public void StartPutsTheIdleOnTheBaseLayerPlayingAndTheBreathsAboveIt()
        {
            SampleIdleMotion motion = Idler("Breathe1", "Breathe2", "Breathe3");
            animation["Wave"].layer = 3;
            Frames(1);
            Assert.AreSame(animation, motion.animation, "found below the object");
            Assert.AreSame(clips["Idle"], motion.idleClip);
            CollectionAssert.AreEqual(new[] { clips["Breathe1"], clips["Breathe2"], clips["Breathe3"] }, motion.breathClips);
            Assert.AreEqual(0, animation["Idle"].layer);
            Assert.IsTrue(animation.IsPlaying("Idle"), "the idle plays");
            foreach (string breath in new[] { "Breathe1", "Breathe2", "Breathe3" })
                Assert.AreEqual(1, animation[breath].layer, breath);
            Assert.AreEqual(3, animation["Wave"].layer, "another clip is left as it is");
            Assert.IsFalse(animation.IsPlaying("Wave"));
            Assert.AreEqual(0, Warnings(""));
        }

        // Several breaths pause 2 to 8 s after their clip, a single one 5 to 15 s. Each breath is
        // cross-faded in (after its first frame it is on, still fading in) in the first frame past
        // the time the previous one set, while the idle plays on.
        [TestCase(200, 2f, 8f, new[] { "Breathe1", "Breathe2", "Breathe3" })]
        [TestCase(60, 5f, 15f, new[] { "Breathe2" })]
        public void BreathsFollowEachOtherAtRandomPausesAndNeverRepeatThemselves(int count, float least, float most, string[] breaths)
        {
            SampleIdleMotion motion = Idler(breaths);
            var seen = new Dictionary<string, int>();
            float shortest = float.MaxValue, longest = float.MinValue;
            float due = motion.nextBreathTime;
            string last = null;
            for (int frame = 0; seen.Count == 0 || Total(seen) < count; ++frame)
            {
                Assert.Less(frame, 20000, "breaths keep coming");
                Frames(1);
                float now = Time.time;
                if (motion.nextBreathTime == due)
                {
                    Assert.LessOrEqual(now, due + 1e-3f, "no breath is late");
                    continue;
                }
                Assert.Greater(now, due, "no breath is early");
                AnimationClip chosen = breaths.Length == 1 ? motion.breathClips[0] : motion.breathClips[motion.lastBreathIndex];
                string name = chosen.name;
                Assert.AreNotEqual(last, name, "a breath never follows itself");
                AnimationState state = animation[name];
                Assert.IsTrue(state.enabled, name + " is on");
                Assert.Less(state.weight, 0.99f, name + " fades in");
                Assert.IsTrue(animation.IsPlaying("Idle"), "the idle plays on");
                float pause = motion.nextBreathTime - now - chosen.length;
                Assert.GreaterOrEqual(pause, least - 1e-3f, name);
                Assert.LessOrEqual(pause, most + 1e-3f, name);
                shortest = Mathf.Min(shortest, pause);
                longest = Mathf.Max(longest, pause);
                seen[name] = seen.ContainsKey(name) ? seen[name] + 1 : 1;
                due = motion.nextBreathTime;
                if (breaths.Length > 1)
                    last = name;
            }
            Assert.AreEqual(breaths.Length, seen.Count, "every breath is chosen");
            // The pauses spread over their range.
            float third = (most - least) / 3f;
            Assert.Less(shortest, least + third, "short pauses");
            Assert.Greater(longest, most - third, "long pauses");
        }

        static int Total(Dictionary<string, int> seen)
        {
            int total = 0;
            foreach (int n in seen.Values)
                total += n;
            return total;
        }

        [Test]
        public void WithoutABreathClipTheSampleRemovesItselfAndTheIdlePlays()
        {
            Idler();
            Frames(2);
            Assert.IsNull(idler.GetComponent<SampleIdleMotion>(), "removed");
            Assert.IsTrue(animation.IsPlaying("Idle"), "the set-up ran");
            Assert.IsFalse(animation.IsPlaying("Wave"));
            Assert.AreEqual(0, Warnings(""));
        }

        [Test]
        public void WithoutAnAnimationTheSampleWarnsWithItsPathAndRemovesItself()
        {
            MakeChild("Body", idler);
            var motion = idler.AddComponent<SampleIdleMotion>();
            int id = motion.GetInstanceID();
            Frames(2);
            const string warning = "No Animation found below 'Holder/Idler'";
            Assert.AreEqual(1, Warnings(warning));
            Assert.AreEqual(id, LifecycleCalls.CapturedLogContext(warning), "the behaviour as context");
            Assert.IsNull(idler.GetComponent<SampleIdleMotion>(), "removed");
            Assert.AreEqual(0, Errors(""));
        }
    }
}
