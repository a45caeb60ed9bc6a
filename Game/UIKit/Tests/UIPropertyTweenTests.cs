using System;
using Object = VorelEngine.Object;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIPropertyTweenTests : TweenFixture
    {
        [Test]
        public void ASingleRunAppliesInStartAndFinishesOnceOnExactlyOne()
        {
            var tween = UIPropertyTween.Begin<RecordingTween>(Make("Tween"), 1f);
            Frames(5);
            Assert.AreEqual(0f, tween.values[0], "Start applies before the first update, with no time gone");
            Assert.AreEqual(6, tween.values.Count, "Start, then one value per update");
            Assert.AreEqual(0.25f, tween.GetProgress(), 1e-5f);
            Assert.AreEqual(0.25f, tween.values[5], 1e-5f);
            Frames(30);
            Assert.AreEqual(1, tween.FinishCount());
            int last = tween.values.Count - 1;
            Assert.IsTrue(tween.finishes[last], "the finishing value is the last one");
            Assert.AreEqual(1f, tween.values[last]);
            Assert.AreEqual(1f, tween.GetProgress());
            Assert.IsFalse(tween.enabled);
            for (int i = 0; i < last; ++i)
                Assert.Less(tween.values[i], 1f + 1e-5f);
        }

        [Test]
        public void TheDelayHoldsEveryValueBack()
        {
            var tween = Add<RecordingTween>("Tween");
            tween.startDelay = 0.5f;
            // "Start" runs before this frame's clock update: the first update reads the clock as it is now.
            float first = UIRealTime.GetTime();
            Frames(15);
            Assert.IsTrue(tween.hasStarted);
            Assert.AreEqual(first + 0.5f, tween.beginTime, 1e-5f);
            Assert.Greater(tween.values.Count, 2);
            Assert.GreaterOrEqual(tween.clocks[0], first + 0.5f - 1e-4f, "nothing during the delay");
            Assert.LessOrEqual(tween.clocks[0], first + 0.55f + 1e-4f);
            Assert.Greater(tween.values[0], 0f);
            Assert.LessOrEqual(tween.values[0], (float)kStep + 1e-4f, "from the start value");
        }

        [Test]
        public void BackAndForthTurnsAtBothEnds()
        {
            RecordingTween tween = IdleTween();
            tween.repeatMode = UITweenRepeat.BackAndForth;
            tween.hasStarted = true;
            tween.progress = 0.9f;
            Frame(0.3);
            tween.Tick();
            Assert.AreEqual(0.8f, tween.progress, 1e-5f);
            Assert.Less(tween.GetProgressRate(), 0f);
            tween.progress = 0.05f;
            Frame(0.15);
            tween.Tick();
            Assert.AreEqual(0.1f, tween.progress, 1e-5f);
            Assert.Greater(tween.GetProgressRate(), 0f);
            Assert.AreEqual(0, tween.FinishCount());
        }

        [Test]
        public void RestartPlayedBackwardIsNotWrapped()
        {
            RecordingTween tween = IdleTween();
            tween.repeatMode = UITweenRepeat.Restart;
            tween.hasStarted = true;
            tween.progressRate = -tween.GetProgressRate();
            for (int i = 0; i < 30; ++i)
                tween.Tick();
            Assert.AreEqual(-1.5f, tween.progress, 1e-4f);
            CollectionAssert.AreEqual(new float[30], tween.values, "the start value");
            Assert.AreEqual(0, tween.FinishCount());
        }

        [TestCase(UITweenEasing.Linear, false, 0f, 0f)]
        [TestCase(UITweenEasing.Linear, false, 0.25f, 0.25f)]
        [TestCase(UITweenEasing.Linear, false, 0.5f, 0.5f)]
        [TestCase(UITweenEasing.Linear, false, 1f, 1f)]
        [TestCase(UITweenEasing.Linear, false, 1.7f, 1f)]
        [TestCase(UITweenEasing.SineIn, false, 0.5f, 0.292893f)]
        [TestCase(UITweenEasing.SineOut, false, 0.5f, 0.707107f)]
        [TestCase(UITweenEasing.SineInOut, false, 0.5f, 0.5f)]
        [TestCase(UITweenEasing.SineInOut, true, 0.5f, 0.5f)]
        [TestCase(UITweenEasing.SineInOut, true, 0.25f, 0.0165057f)]
        [TestCase(UITweenEasing.SineIn, true, 0.5f, 0.0857864f)]
        [TestCase(UITweenEasing.SineOut, true, 0.5f, 0.914214f)]
        [TestCase(UITweenEasing.BounceAtEnd, false, 1f, 1f)]
        [TestCase(UITweenEasing.BounceAtStart, false, 0f, 0f)]
        public void EasingsThroughTheDefaultCurve(UITweenEasing easing, bool sharpen, float progress, float handed)
        {
            RecordingTween tween = IdleTween();
            tween.easing = easing;
            tween.sharpen = sharpen;
            tween.ApplyProgress(progress, false);
            Assert.AreEqual(handed, tween.values[0], 1e-6f);
        }

        [TestCase(0.363635f, 1.00079f, 2e-5f)]
        [TestCase(0.5f, 0.765625f, 1e-5f)]
        [TestCase(0.8f, 0.94f, 1e-5f)]
        [TestCase(1f, 1f, 1e-6f)]
        public void TheBounceOvershootsWithoutACurve(float progress, float handed, float tolerance)
        {
            RecordingTween tween = IdleTween();
            tween.easing = UITweenEasing.BounceAtEnd;
            tween.shapeCurve = null;
            tween.ApplyProgress(progress, false);
            Assert.AreEqual(handed, tween.values[0], tolerance);
        }

        [TestCase(0.4f, 1, -1)]
        [TestCase(0f, -1, 1)]
        public void FlipReversesATweenThatMoved(float progress, int direction, int flipped)
        {
            RecordingTween tween = IdleTween();
            tween.progress = progress;
            tween.progressRate = direction * tween.GetProgressRate();
            tween.Flip();
            Assert.AreEqual(flipped, tween.GetDirection());
            Assert.IsTrue(tween.enabled);
            Assert.AreEqual(0, tween.values.Count, "no update at once");
            Assert.AreEqual(progress, tween.progress);
        }

        [Test]
        public void ANewDurationTurnsABackwardTweenForward()
        {
            RecordingTween tween = IdleTween();
            tween.hasStarted = true;
            tween.progress = 0.5f;
            tween.progressRate = -tween.GetProgressRate();
            tween.durationSeconds = 2f;
            tween.Tick();
            Assert.AreEqual(0.5f + 0.5f * (float)kStep, tween.progress, 1e-5f);
            Assert.AreEqual(1, tween.GetDirection());
        }

        [TestCase(0f)]
        [TestCase(-1f)]
        public void NoDurationFinishesInTheFirstUpdateAfterTheDelay(float duration)
        {
            var tween = Add<RecordingTween>("Tween");
            tween.durationSeconds = duration;
            tween.startDelay = 0.2f;
            Frames(1);
            Assert.AreEqual(0, tween.values.Count, "the delay runs");
            Assert.AreEqual(1000f, tween.GetProgressRate());
            Frames(6);
            Assert.AreEqual(1, tween.values.Count);
            Assert.AreEqual(1f, tween.values[0]);
            Assert.IsTrue(tween.finishes[0]);
            Assert.IsFalse(tween.enabled);
        }

        [Test]
        public void RunBackwardAppliesThisFramesDeltaAtOnce()
        {
            RecordingTween tween = IdleTween();
            tween.progress = 1f;
            tween.Run(false);
            Assert.IsTrue(tween.enabled);
            Assert.AreEqual(-1, tween.GetDirection());
            Assert.AreEqual(1f - (float)kStep, tween.values[0], 1e-5f);
        }

        [Test]
        public void RewindJumpsToTheStartOfTheDirection()
        {
            RecordingTween tween = IdleTween();
            tween.hasStarted = true;
            tween.progress = 0.3f;
            tween.progressRate = -tween.GetProgressRate();
            tween.Rewind();
            Assert.AreEqual(1f, tween.progress);
            CollectionAssert.AreEqual(new[] { 1f }, tween.values);
            Assert.IsFalse(tween.hasStarted, "the delay counts again");
        }

        [Test]
        public void ScaledTimeFollowsTheTimeScale()
        {
            var tween = Add<RecordingTween>("Tween");
            tween.useRealTime = false;
            Time.timeScale = 0f;
            Frames(5);
            Assert.AreEqual(0f, tween.progress, "nothing advances at scale 0");
            Time.timeScale = 1f;
            Frames(2);
            Assert.Greater(tween.progress, 0f);
            Assert.AreEqual(tween.progress, tween.values[tween.values.Count - 1], 1e-6f);
            float before = tween.progress;
            Frames(1);
            Assert.AreEqual(before + Time.deltaTime, tween.progress, 1e-5f, "one frame of Time.deltaTime");
        }

        [TestCase(3, 0, 1)]
        [TestCase(3, 5, 2)]
        public void BeginReusesOnlyATweenOutsideAnyGroup(int firstGroup, int secondGroup, int reused)
        {
            GameObject holder = Make("Tweens");
            var first = holder.AddComponent<RecordingTween>();
            var second = holder.AddComponent<RecordingTween>();
            first.groupId = firstGroup;
            second.groupId = secondGroup;
            var begun = UIPropertyTween.Begin<RecordingTween>(holder, 1f);
            RecordingTween[] all = holder.GetComponents<RecordingTween>();
            Assert.AreEqual(reused == 1 ? 2 : 3, all.Length);
            if (reused == 1)
                Assert.AreSame(second, begun);
            else
                Assert.IsTrue(begun != first && begun != second, "a third tween");
        }

        [Test]
        public void BeginPreparesAFreshSingleRunAndKeepsTheSettings()
        {
            RecordingTween tween = IdleTween();
            UIEventCallback.Handler call = () => { };
            tween.AddFinishCallback(call);
            tween.repeatMode = UITweenRepeat.BackAndForth;
            tween.shapeCurve = null;
            tween.finishTarget = tween.gameObject;
            tween.finishMessage = "OnMoved";
            tween.progress = 0.7f;
            tween.progressRate = -tween.GetProgressRate();
            tween.hasStarted = true;
            tween.easing = UITweenEasing.SineOut;
            tween.sharpen = true;
            tween.startDelay = 0.25f;
            tween.useRealTime = false;
            tween.groupId = 0;

            Assert.AreSame(tween, UIPropertyTween.Begin<RecordingTween>(tween.gameObject, 2f));
            Assert.AreEqual(UITweenRepeat.PlayOnce, tween.repeatMode);
            Assert.IsNotNull(tween.shapeCurve);
            Assert.AreEqual(0.25f, tween.shapeCurve.Evaluate(0.25f), 1e-6f, "the default curve");
            Assert.IsNull(tween.finishTarget);
            Assert.IsNull(tween.finishMessage);
            Assert.AreEqual(0f, tween.progress);
            Assert.AreEqual(1, tween.GetDirection());
            Assert.IsFalse(tween.hasStarted);
            Assert.IsTrue(tween.enabled);
            Assert.AreEqual(2f, tween.durationSeconds);
            Assert.AreEqual(UITweenEasing.SineOut, tween.easing);
            Assert.IsTrue(tween.sharpen);
            Assert.AreEqual(0.25f, tween.startDelay);
            Assert.IsFalse(tween.useRealTime);
            Assert.AreEqual(1, tween.finishCallbacks.Count);
            Assert.AreEqual(0, tween.values.Count, "nothing applied yet");
        }

        [Test]
        public void BeginWithoutDurationAppliesTheEndAtOnceWithoutNotifying()
        {
            RecordingTween tween = IdleTween();
            int calls = 0;
            tween.AddFinishCallback(() => ++calls);
            var listener = tween.gameObject.AddComponent<FinishListener>();
            UIPropertyTween.Begin<RecordingTween>(tween.gameObject, 0f);
            CollectionAssert.AreEqual(new[] { 1f }, tween.values);
            Assert.IsTrue(tween.finishes[0]);
            Assert.IsFalse(tween.enabled);
            Frames(2);
            Assert.AreEqual(0, calls);
            Assert.AreEqual(0, listener.received.Count);
            Assert.AreEqual(1, tween.values.Count);
        }

        [Test]
        public void FinishCallbacksRunOnceAndTheLastingOnesStay()
        {
            RecordingTween tween = IdleTween();
            var runs = new List<string>();
            UIEventCallback.Handler lasting = () => runs.Add("lasting");
            UIEventCallback.Handler removed = () => runs.Add("removed");
            UIEventCallback.Handler readding = null;
            readding = () =>
            {
                runs.Add("re-adding");
                tween.AddFinishCallback(readding);
            };
            UIEventCallback.Handler remover = () =>
            {
                runs.Add("remover");
                Assert.AreSame(tween, UIPropertyTween.finishingTween);
                tween.RemoveFinishCallback(new UIEventCallback(removed));
            };
            tween.AddFinishCallback(lasting);
            tween.AddFinishCallback(new UIEventCallback(() => runs.Add("one-shot")) { removeAfterRun = true });
            tween.AddFinishCallback(readding);
            tween.AddFinishCallback(new UIEventCallback(remover) { removeAfterRun = true });
            tween.AddFinishCallback(removed);

            Finish(tween);
            CollectionAssert.AreEqual(new[] { "lasting", "one-shot", "re-adding", "remover" }, runs);
            Assert.IsNull(UIPropertyTween.finishingTween);
            Assert.IsNull(tween.runningCallbacks);
            Assert.AreEqual(2, tween.finishCallbacks.Count, "the re-added entry once, the removed one not copied back");
            runs.Clear();
            Finish(tween);
            CollectionAssert.AreEquivalent(new[] { "lasting", "re-adding" }, runs);
        }

        [Test]
        public void ACallbackClearingBothListsEndsTheRunCleanly()
        {
            RecordingTween tween = IdleTween();
            int later = 0;
            tween.AddFinishCallback(() =>
            {
                tween.runningCallbacks.Clear();
                tween.finishCallbacks.Clear();
            });
            tween.AddFinishCallback(() => ++later);
            Finish(tween);
            Assert.AreEqual(0, later, "the cleared entries do not run");
            Assert.AreEqual(0, tween.finishCallbacks.Count, "and are not copied back");
            Assert.IsNull(UIPropertyTween.finishingTween);
            Finish(tween);
            Assert.AreEqual(2, tween.FinishCount(), "the next finish runs with the empty list");
        }

        [Test]
        public void TheFinishMessageCarriesTheTween()
        {
            RecordingTween tween = IdleTween();
            var listener = Add<FinishListener>("Listener");
            tween.finishTarget = listener.gameObject;
            tween.finishMessage = "OnMoved";
            Finish(tween);
            CollectionAssert.AreEqual(new object[] { tween }, listener.received);
            tween.finishTarget = Make("Deaf");
            Finish(tween);
            Assert.AreEqual(0, Errors(""), "a target without a handler is no error");
        }

        [Test]
        public void AFinishInsideAnotherTweensNotificationOnlyApplies()
        {
            RecordingTween outer = IdleTween("Outer");
            var inner = Add<RecordingTween>("Inner");
            inner.enabled = false;
            inner.durationSeconds = 0f;
            int innerCalls = 0;
            inner.AddFinishCallback(() => ++innerCalls);
            var listener = inner.gameObject.AddComponent<FinishListener>();
            inner.finishTarget = inner.gameObject;
            inner.finishMessage = "OnMoved";
            outer.AddFinishCallback(() => inner.Run());
            Finish(outer);
            CollectionAssert.AreEqual(new[] { 1f }, inner.values);
            Assert.IsFalse(inner.enabled);
            Assert.AreEqual(0, innerCalls);
            Assert.AreEqual(0, listener.received.Count);
            Assert.AreEqual(1, inner.finishCallbacks.Count, "its callbacks wait for its next finish");
            inner.Run();
            Assert.AreEqual(1, innerCalls, "outside a notification they run");
        }

        [Test]
        public void SetFinishCallbackLeavesOneLastingEntry()
        {
            RecordingTween tween = IdleTween();
            tween.AddFinishCallback(() => { });
            tween.AddFinishCallback(() => { });
            tween.AddFinishCallback(() => { });
            int calls = 0;
            tween.SetFinishCallback(() => ++calls);
            Assert.AreEqual(1, tween.finishCallbacks.Count);
            Assert.IsFalse(tween.finishCallbacks[0].removeAfterRun);
            Finish(tween);
            Finish(tween);
            Assert.AreEqual(2, calls);
        }

        [Test]
        public void AThrowingCallbackLosesNothing()
        {
            RecordingTween tween = IdleTween();
            int lasting = 0;
            bool thrown = false;
            tween.AddFinishCallback(() =>
            {
                if (!thrown)
                {
                    thrown = true;
                    throw new InvalidOperationException("callback fault");
                }
            });
            tween.AddFinishCallback(() => ++lasting);
            Assert.Throws<InvalidOperationException>(() => Finish(tween));
            Assert.IsNull(UIPropertyTween.finishingTween);
            Assert.IsNull(tween.runningCallbacks);
            Assert.AreEqual(2, tween.finishCallbacks.Count, "the lasting callbacks are kept");

            RecordingTween other = IdleTween("Other");
            int otherCalls = 0;
            other.AddFinishCallback(() => ++otherCalls);
            Finish(other);
            Assert.AreEqual(1, otherCalls, "other tweens still notify");
            Finish(tween);
            Assert.AreEqual(1, lasting);
        }

        [Test]
        public void BadTimesAndMissingPartsRaiseNothing()
        {
            RecordingTween tween = IdleTween();
            tween.durationSeconds = float.NaN;
            tween.startDelay = float.NaN;
            tween.shapeCurve = null;
            tween.finishCallbacks = null;
            tween.finishTarget = Make("Gone");
            tween.finishMessage = "OnMoved";
            Object.DestroyImmediate(tween.finishTarget);
            tween.enabled = true;
            tween.Tick();
            Assert.AreEqual(1f, tween.values[0], "a NaN duration finishes at once");
            Assert.IsTrue(tween.finishes[0]);
            Assert.IsFalse(tween.enabled);

            RecordingTween early = IdleTween("Early");
            early.startDelay = -5f;
            early.shapeCurve = null;
            early.Tick();
            Assert.AreEqual((float)kStep, early.values[0], 1e-5f, "a negative delay is no wait");

            var nan = UIPropertyTween.Begin<RecordingTween>(Make("NaN"), float.NaN);
            CollectionAssert.AreEqual(new[] { 1f }, nan.values);
            Assert.IsFalse(nan.enabled);
        }

        [Test]
        public void ATweenDestroyedInItsCallbackWritesNothingMore()
        {
            RecordingTween tween = IdleTween();
            tween.repeatMode = UITweenRepeat.PlayOnce;
            GameObject holder = tween.gameObject;
            tween.AddFinishCallback(() => Object.DestroyImmediate(holder));
            var listener = Add<FinishListener>("Listener");
            tween.finishTarget = listener.gameObject;
            tween.finishMessage = "OnMoved";
            tween.progress = 1f;
            tween.hasStarted = true;
            tween.enabled = true;
            Frames(1);
            Assert.IsTrue(holder == null);
            Assert.AreEqual(1, tween.values.Count);
            Assert.IsNull(UIPropertyTween.finishingTween);
            Frames(2);
            Assert.AreEqual(1, tween.values.Count);
        }
    }
}
