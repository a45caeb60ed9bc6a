using VorelEngine;

namespace Tarnholm.UIKit
{
    // Sets the duration of every property tween on the object and below from the slider that
    // reports a change: 2 s at 0, 0.5 s at 1.
    public class SampleTweenSpeed : MonoBehaviour
    {
        public const float kSlowest = 2f;
        public const float kFastest = 0.5f;

        public void ApplySpeed()
        {
            UIProgressControl slider = UIProgressControl.notifyingControl;
            if (slider == null)
                return;
            float duration = Mathf.Lerp(kSlowest, kFastest, slider.GetValue());
            foreach (UIPropertyTween tween in GetComponentsInChildren<UIPropertyTween>(true))
                tween.durationSeconds = duration;
        }
    }
}
