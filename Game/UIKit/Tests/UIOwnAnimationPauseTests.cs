using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The screen anchor and the size fitter leave their object alone while its own legacy
    // animation plays. The object "Own" (a 10 x 10 quad in the panel) follows the container widget
    // (100 x 40 at the panel's origin) every frame: the anchor puts it at the container's centre,
    // the fitter gives it the container's size. Its clip "Pulse" moves a child, so the clip never
    // touches what the two components set. Frames last a tenth of a second.
    [TestFixture]
    public class UIOwnAnimationPauseTests : ScreenFitFixture
    {
        public enum Follower { Anchor, Fitter }

        // What the object's Animation is doing while the container changes.
        public enum OwnAnimation
        {
            // No Animation on the object.
            Absent,
            // Enabled, nothing playing.
            Idle,
            // Enabled and playing "Pulse" by itself.
            PlayingByItself,
            // Disabled with "Pulse" playing, as the animation player drives it.
            PlayingDisabled,
        }

        QuadWidget container;
        QuadWidget own;
        Animation animation;

        void Build(Follower follower, OwnAnimation state)
        {
            animation = null;
            container = Box("Container", 100, 40);
            own = Box("Own", 10, 10, 7f, 7f);
            MakeChild("Pulsing", own.gameObject);
            if (state != OwnAnimation.Absent)
            {
                animation = own.gameObject.AddComponent<Animation>();
                var clip = new AnimationClip();
                clip.SetCurve("Pulsing", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, 0f, 0.5f, 1f));
                clip.name = "Pulse";
                animation.AddClip(clip, "Pulse");
            }
            // Added after the Animation: the component is taken when the follower is created.
            if (follower == Follower.Anchor)
            {
                var anchor = own.gameObject.AddComponent<UIScreenAnchor>();
                anchor.targetObject = container.gameObject;
                anchor.placeOnce = false;
                Assert.AreSame(animation, anchor.cachedAnimation, "taken at creation");
            }
            else
            {
                var fitter = own.gameObject.AddComponent<UISizeFitter>();
                fitter.containerObject = container.gameObject;
                fitter.fitMode = UIFitMode.WidthAndHeight;
                fitter.fitOnce = false;
                Assert.AreSame(animation, fitter.cachedAnimation, "taken at creation");
            }
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.1);
            Frames(1);
        }

        // The container's next shape: moved right by step and step wider.
        void ChangeContainer(int step)
        {
            container.transform.localPosition = new Vector3(step, 0f, 0f);
            container.width = 100 + step;
        }

        // Whether the object follows the container as it is now.
        bool Follows(Follower follower, int step)
        {
            if (follower == Follower.Anchor)
                return Mathf.Abs(own.transform.localPosition.x - step) < 1e-3f;
            return own.width == 100 + step;
        }

        [TestCase(Follower.Anchor, OwnAnimation.Absent, true)]
        [TestCase(Follower.Anchor, OwnAnimation.Idle, true)]
        [TestCase(Follower.Anchor, OwnAnimation.PlayingByItself, false)]
        // The anchor pauses only for an enabled animation.
        [TestCase(Follower.Anchor, OwnAnimation.PlayingDisabled, true)]
        [TestCase(Follower.Fitter, OwnAnimation.Absent, true)]
        [TestCase(Follower.Fitter, OwnAnimation.Idle, true)]
        [TestCase(Follower.Fitter, OwnAnimation.PlayingByItself, false)]
        // The fitter pauses whenever the animation plays.
        [TestCase(Follower.Fitter, OwnAnimation.PlayingDisabled, false)]
        public void TheObjectFollowsTheContainerUnlessItsOwnAnimationPausesIt(Follower follower, OwnAnimation state, bool follows)
        {
            Build(follower, state);
            Assert.IsTrue(Follows(follower, 0), "the first update follows");
            if (state == OwnAnimation.PlayingByItself || state == OwnAnimation.PlayingDisabled)
            {
                animation.enabled = state == OwnAnimation.PlayingByItself;
                Assert.IsTrue(animation.Play("Pulse"));
            }
            for (int step = 1; step <= 3; ++step)
            {
                ChangeContainer(step * 10);
                Frames(1);
                Assert.AreEqual(follows, Follows(follower, step * 10), "frame " + step);
            }
        }

        [TestCase(Follower.Anchor)]
        [TestCase(Follower.Fitter)]
        public void TheFirstUpdateAfterTheClipEndsFollowsAgain(Follower follower)
        {
            Build(follower, OwnAnimation.Idle);
            Assert.IsTrue(animation.Play("Pulse"));
            ChangeContainer(20);
            int frames = 0;
            while (animation.isPlaying && frames < 50)
            {
                Frames(1);
                ++frames;
                Assert.IsFalse(Follows(follower, 20), "paused in frame " + frames);
            }
            Assert.IsFalse(animation.isPlaying, "the half-second clip ends by itself");
            Assert.GreaterOrEqual(frames, 5, "it played for half a second");
            Frames(1);
            Assert.IsTrue(Follows(follower, 20), "the next update follows");
            Assert.AreEqual(1f, own.transform.Find("Pulsing").localPosition.x, 1e-3f, "the clip ran to its end");
        }

        [TestCase(Follower.Anchor)]
        [TestCase(Follower.Fitter)]
        public void StoppingTheClipOrRemovingTheAnimationFreesTheObject(Follower follower)
        {
            Build(follower, OwnAnimation.Idle);
            Assert.IsTrue(animation.Play("Pulse"));
            ChangeContainer(10);
            Frames(1);
            Assert.IsFalse(Follows(follower, 10), "paused");
            animation.Stop();
            Frames(1);
            Assert.IsTrue(Follows(follower, 10), "stopped: follows");

            animation.Play("Pulse");
            ChangeContainer(20);
            Frames(1);
            Assert.IsFalse(Follows(follower, 20), "paused again");
            Object.DestroyImmediate(animation);
            Frames(1);
            Assert.IsTrue(Follows(follower, 20), "destroyed: follows");
        }
    }
}
