using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the volume of the audio source on its object (or, without one, below it); the source
    // plays only while its volume is above 0.01. Without a source the tween reports it once per
    // lookup and switches itself off, leaving everything as it was.
    public class UIVolumeTween : UIPropertyTween
    {
        const float kAudibleVolume = 0.01f;

        public AudioSource cachedSource;
        public float startValue = 1f;
        public float endValue = 1f;

        AudioSource Target()
        {
            if (cachedSource == null)
            {
                cachedSource = GetComponent<AudioSource>();
                if (cachedSource == null)
                    cachedSource = GetComponentInChildren<AudioSource>();
                if (cachedSource == null)
                {
                    Debug.LogError("UIVolumeTween needs an AudioSource on its object or below it", this);
                    enabled = false;
                }
            }
            return cachedSource;
        }

        // Without a source the volume reads 0 and writes nothing.
        public float GetValue()
        {
            AudioSource source = Target();
            return source != null ? source.volume : 0f;
        }

        public void SetValue(float value)
        {
            AudioSource source = Target();
            if (source == null)
                return;
            source.volume = value;
            source.enabled = value > kAudibleVolume;
        }

        public float volume { get { return GetValue(); } set { SetValue(value); } }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(startValue * (1f - value) + endValue * value);
        }

        // A missing source is reported by the start value's lookup; the run then does not begin.
        public static UIVolumeTween Begin(GameObject gameObject, float duration, float volume)
        {
            var tween = Prepare<UIVolumeTween>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = volume;
            if (tween.cachedSource == null)
                return tween;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
