using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UITweenEasing
    {
        Linear = 0,
        SineIn = 1,
        SineOut = 2,
        SineInOut = 3,
        BounceAtEnd = 4,
        BounceAtStart = 5,
    }

    public enum UITweenRepeat
    {
        PlayOnce = 0,
        Restart = 1,
        BackAndForth = 2,
    }

    // The base of the kit's property tweens: it owns the time (delay, duration, real or scaled
    // clock, progress and direction, repeating, easing) and the finish notification; a subclass
    // only writes an eased value in 0..1 to its property. Enabled while it plays; a single run
    // disables it when it reaches its end.
    public abstract class UIPropertyTween : MonoBehaviour
    {
        public AnimationCurve shapeCurve = MakeDefaultCurve();
        public List<UIEventCallback> finishCallbacks = new List<UIEventCallback>();
        public GameObject finishTarget;
        public string finishMessage;
        [NonSerialized] public List<UIEventCallback> runningCallbacks;
        public UITweenEasing easing = UITweenEasing.Linear;
        public UITweenRepeat repeatMode = UITweenRepeat.PlayOnce;
        public bool useRealTime = true;
        public float startDelay;
        public float durationSeconds = 1f;
        public bool sharpen;
        public int groupId;
        [NonSerialized] public bool hasStarted;
        [NonSerialized] public float beginTime;
        [NonSerialized] public float rateForDuration;
        [NonSerialized] public float progressRate = 1000f;
        [NonSerialized] public float progress;

        // The tween whose finish notification is running, else null.
        public static UIPropertyTween finishingTween;

        const float kHalfPi = 1.5707964f;
        const float kTwoPi = 6.2831855f;

        // A straight line from (0, 0) to (1, 1).
        public static AnimationCurve MakeDefaultCurve()
        {
            return new AnimationCurve(new Keyframe(0f, 0f, 0f, 1f), new Keyframe(1f, 1f, 1f, 0f));
        }

        public virtual void CaptureEndValue() { }

        public virtual void CaptureStartValue() { }

        // Writes the property for a value where 0 is the start value and 1 the end value (a shaping
        // curve may hand values outside 0..1); finished is true only on the call that ends a run.
        public abstract void ApplyValue(float value, bool finished);

        // A tween without delay applies its first value before its first "Update".
        public virtual void HandleStart() { Tick(); }

        protected void Start() { HandleStart(); }

        protected void Update() { Tick(); }

        // Disabled and enabled again, a tween measures its delay anew.
        protected void OnEnable() { ClearStarted(); }

        public void ClearStarted() { hasStarted = false; }

        // Both ends take the property's current value, unless a run has begun.
        public void HandleReset()
        {
            if (hasStarted)
                return;
            CaptureStartValue();
            CaptureEndValue();
        }

        public float GetProgressRate()
        {
            // NaN never equals itself: without the second test a NaN duration would reset the
            // direction in every update.
            if (rateForDuration != durationSeconds && !(float.IsNaN(rateForDuration) && float.IsNaN(durationSeconds)))
            {
                rateForDuration = durationSeconds;
                progressRate = Mathf.Abs(durationSeconds > 0f ? 1f / durationSeconds : 1000f);
            }
            return progressRate;
        }

        public float GetProgress() { return progress; }

        public void SetProgress(float value) { progress = Mathf.Clamp01(value); }

        public int GetDirection() { return progressRate < 0f ? -1 : 1; }

        public void Run() { Run(true); }

        public void RunForward() { Run(true); }

        public void RunBackward() { Run(false); }

        // Plays toward the end or the start; this frame's delta is applied at once.
        public void Run(bool forward)
        {
            float rate = Mathf.Abs(GetProgressRate());
            progressRate = forward ? rate : -rate;
            enabled = true;
            Tick();
        }

        // Back to the beginning of the current direction, applied; the delay counts again.
        public void Rewind()
        {
            hasStarted = false;
            progress = progressRate < 0f ? 1f : 0f;
            ApplyProgress(progress, false);
        }

        // Reverses a tween that has moved, or plays forward one that has not.
        public void Flip()
        {
            if (progress > 0f)
                progressRate = -GetProgressRate();
            else
                progressRate = Mathf.Abs(GetProgressRate());
            enabled = true;
        }

        public void SetFinishCallback(UIEventCallback.Handler call) { UIEventCallback.SetList(finishCallbacks, call); }

        public void SetFinishCallback(UIEventCallback entry) { UIEventCallback.SetList(finishCallbacks, entry); }

        public void AddFinishCallback(UIEventCallback.Handler call) { UIEventCallback.AddToList(finishCallbacks, call); }

        public void AddFinishCallback(UIEventCallback entry) { UIEventCallback.AddCopyToList(finishCallbacks, entry); }

        public void RemoveFinishCallback(UIEventCallback entry)
        {
            UIEventCallback.RemoveEntryFromList(finishCallbacks, entry);
            if (runningCallbacks != null)
                UIEventCallback.RemoveEntryFromList(runningCallbacks, entry);
        }

        public void Tick()
        {
            float delta, clock;
            if (useRealTime)
            {
                delta = UIRealTime.GetDeltaTime();
                clock = UIRealTime.GetTime();
            }
            else
            {
                delta = Time.deltaTime;
                clock = Time.time;
            }
            if (!hasStarted)
            {
                hasStarted = true;
                beginTime = clock + startDelay;
            }
            if (clock < beginTime)
                return;

            progress += GetProgressRate() * delta;
            if (repeatMode == UITweenRepeat.Restart)
            {
                if (progress > 1f)
                    progress -= Mathf.Floor(progress);
            }
            else if (repeatMode == UITweenRepeat.BackAndForth)
            {
                if (progress > 1f)
                {
                    progress = 1f - (progress - Mathf.Floor(progress));
                    progressRate = -progressRate;
                }
                else if (progress < 0f)
                {
                    progress = -progress;
                    progress -= Mathf.Floor(progress);
                    progressRate = -progressRate;
                }
            }

            if (repeatMode == UITweenRepeat.PlayOnce && (durationSeconds == 0f || progress > 1f || progress < 0f))
            {
                progress = Mathf.Clamp01(progress);
                ApplyProgress(progress, true);
                if (durationSeconds == 0f || (progress == 1f && progressRate > 0f) || (progress == 0f && progressRate < 0f))
                    enabled = false;
                NotifyFinished();
            }
            else
            {
                ApplyProgress(progress, false);
            }
        }

        // The callbacks, then the message; skipped while another tween's notification runs. The
        // guard and the lasting callbacks are restored even when a callback throws.
        void NotifyFinished()
        {
            if (finishingTween != null)
                return;
            finishingTween = this;
            try
            {
                if (finishCallbacks != null)
                {
                    runningCallbacks = finishCallbacks;
                    finishCallbacks = new List<UIEventCallback>();
                    try
                    {
                        UIEventCallback.ExecuteList(runningCallbacks);
                    }
                    finally
                    {
                        KeepLastingCallbacks();
                    }
                }
                if (finishTarget != null && !string.IsNullOrEmpty(finishMessage))
                    finishTarget.SendMessage(finishMessage, this, SendMessageOptions.DontRequireReceiver);
            }
            finally
            {
                finishingTween = null;
            }
        }

        // The entries left in the ran list go back, in order, after any a callback added (an entry
        // equal to one already there is skipped). The entries themselves move back with their own
        // one-shot flag, so a finish allocates nothing but the new list.
        void KeepLastingCallbacks()
        {
            List<UIEventCallback> ran = runningCallbacks;
            runningCallbacks = null;
            for (int i = 0; i < ran.Count; ++i)
            {
                UIEventCallback entry = ran[i];
                if (ReferenceEquals(entry, null) || Contains(finishCallbacks, entry))
                    continue;
                finishCallbacks.Add(entry);
            }
        }

        static bool Contains(List<UIEventCallback> list, UIEventCallback entry)
        {
            for (int i = 0; i < list.Count; ++i)
                if (!ReferenceEquals(list[i], null) && list[i].Equals(entry))
                    return true;
            return false;
        }

        // Eases a progress value, shapes it by the curve and hands it to the subclass.
        public void ApplyProgress(float p, bool finished)
        {
            float v = Mathf.Clamp01(p);
            switch (easing)
            {
                case UITweenEasing.SineIn:
                    v = 1f - Mathf.Sin(kHalfPi * (1f - v));
                    if (sharpen)
                        v = v * v;
                    break;
                case UITweenEasing.SineOut:
                    v = Mathf.Sin(kHalfPi * v);
                    if (sharpen)
                    {
                        v = 1f - v;
                        v = 1f - v * v;
                    }
                    break;
                case UITweenEasing.SineInOut:
                    v = v - Mathf.Sin(v * kTwoPi) / kTwoPi;
                    if (sharpen)
                    {
                        v = v * 2f - 1f;
                        float sign = v < 0f ? -1f : 1f;
                        v = 1f - Mathf.Abs(v);
                        v = 1f - v * v;
                        v = sign * v * 0.5f + 0.5f;
                    }
                    break;
                case UITweenEasing.BounceAtEnd:
                    v = BounceCurve(v);
                    break;
                case UITweenEasing.BounceAtStart:
                    v = 1f - BounceCurve(1f - v);
                    break;
            }
            ApplyValue(shapeCurve != null ? shapeCurve.Evaluate(v) : v, finished);
        }

        // Four parabolic arcs; the first one's factor makes it overshoot 1 slightly at its end.
        public static float BounceCurve(float v)
        {
            if (v < 0.363636f)
                return 7.5685f * v * v;
            float w;
            if (v < 0.727272f)
            {
                w = v - 0.545454f;
                return 7.5625f * w * w + 0.75f;
            }
            if (v < 0.90909f)
            {
                w = v - 0.818181f;
                return 7.5625f * w * w + 0.9375f;
            }
            w = v - 0.9545454f;
            return 7.5625f * w * w + 0.984375f;
        }

        // Takes the first T of the object outside any group (or adds one) and prepares a fresh
        // single run; a duration of 0 or less applies the end at once without notification.
        public static T Begin<T>(GameObject target, float duration) where T : UIPropertyTween
        {
            T tween = Prepare<T>(target, duration);
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }

        // Begin without its last step: the typed tweens set their ends in between.
        protected static T Prepare<T>(GameObject target, float duration) where T : UIPropertyTween
        {
            T tween = null;
            T[] found = target.GetComponents<T>();
            for (int i = 0; i < found.Length; ++i)
                if (found[i].groupId == 0)
                {
                    tween = found[i];
                    break;
                }
            if (tween == null)
                tween = target.AddComponent<T>();
            tween.hasStarted = false;
            tween.durationSeconds = duration;
            tween.progress = 0f;
            tween.progressRate = Mathf.Abs(tween.progressRate);
            tween.repeatMode = UITweenRepeat.PlayOnce;
            tween.shapeCurve = MakeDefaultCurve();
            tween.finishTarget = null;
            tween.finishMessage = null;
            tween.enabled = true;
            return tween;
        }

        protected void FinishAtOnceIfNoDuration()
        {
            if (durationSeconds > 0f)
                return;
            ApplyProgress(1f, true);
            enabled = false;
        }
    }
}
