using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the orthographic size of the camera on its object.
    public class UIOrthoSizeTween : UICameraValueTween
    {
        public UIOrthoSizeTween() { startValue = endValue = 1f; }

        protected override float ReadCamera(Camera eye) { return eye.orthographicSize; }

        protected override void WriteCamera(Camera eye, float value) { eye.orthographicSize = value; }

        public static UIOrthoSizeTween Begin(GameObject gameObject, float duration, float size)
        {
            return BeginValue<UIOrthoSizeTween>(gameObject, duration, size);
        }
    }
}
