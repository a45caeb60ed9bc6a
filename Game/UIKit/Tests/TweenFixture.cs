using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Records every value a tween hands its subclass, and captures nothing.
    public class RecordingTween : UIPropertyTween
    {
        public readonly List<float> values = new List<float>();
        public readonly List<bool> finishes = new List<bool>();
        public readonly List<float> clocks = new List<float>();

        public override void ApplyValue(float value, bool finished)
        {
            values.Add(value);
            finishes.Add(finished);
            clocks.Add(UIRealTime.GetTime());
        }

        public int FinishCount()
        {
            int count = 0;
            foreach (bool finished in finishes)
                if (finished)
                    ++count;
            return count;
        }
    }

    // Receives finish messages of tweens and springs.
    public class FinishListener : MonoBehaviour
    {
        public readonly List<object> received = new List<object>();

        void OnMoved(object sender) { received.Add(sender); }
    }

    // Cases with timed behaviours: the kit's clock first in every frame, scripted real time of a
    // fixed step per frame, a fresh clock whose delta is 0 until the first frame, and the
    // behaviours' statics and the time scale put back after each case.
    public abstract class TweenFixture : KitFixture
    {
        protected const double kStep = 0.05;

        [SetUp]
        public void ScriptTheClock()
        {
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIRealTime", UIRealTime.kExecutionOrder);
            foreach (UIRealTime clock in Object.FindObjectsOfType<UIRealTime>())
                Object.DestroyImmediate(clock.gameObject);
            LifecycleCalls.UseFakeRealTime(true, 10.0, kStep);
            UIRealTime.GetTime();
        }

        [TearDown]
        public void RestoreTheClock()
        {
            LifecycleCalls.UseFakeRealTime(false, 0, 0);
            Time.timeScale = 1f;
            UIPropertyTween.finishingTween = null;
            UIPanelSpring.finishingSpring = null;
        }

        protected static void Frames(int count) { TestCalls.RunPlayerLoopFrames(count); }

        // One frame that lasts the given real time.
        protected static void Frame(double seconds)
        {
            LifecycleCalls.SetFakeRealTime(Time.realtimeSinceStartup + seconds - kStep);
            Frames(1);
        }

        // A recording tween that is not playing (no engine message reaches it), one frame of clock
        // behind it so that ticking it by hand advances by one step.
        protected RecordingTween IdleTween(string name = "Tween")
        {
            var tween = Add<RecordingTween>(name);
            tween.enabled = false;
            Frames(1);
            return tween;
        }

        // Ends a single run of an idle tween by hand.
        protected static void Finish(UIPropertyTween tween)
        {
            tween.repeatMode = UITweenRepeat.PlayOnce;
            tween.progress = 1f;
            tween.progressRate = 1f;
            tween.Tick();
        }
    }
}
