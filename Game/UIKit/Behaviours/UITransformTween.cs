using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens its transform's world position, world rotation and local scale from a start
    // transform (or the pose it had on its first update) to an end transform, optionally becoming
    // the end transform's child when the run finishes.
    public class UITransformTween : UIPropertyTween
    {
        public Transform startTransform;
        public Transform endTransform;
        public Transform ownTransform;
        public bool reparentWhenDone;
        public Vector3 originPosition;
        public Quaternion originRotation;
        public Vector3 originScale;

        public override void ApplyValue(float value, bool finished)
        {
            if (endTransform == null)
                return;
            if (ownTransform == null)
            {
                ownTransform = transform;
                originPosition = ownTransform.position;
                originRotation = ownTransform.rotation;
                originScale = ownTransform.localScale;
            }
            float rest = 1f - value;
            if (startTransform != null)
            {
                ownTransform.position = startTransform.position * rest + endTransform.position * value;
                ownTransform.localScale = startTransform.localScale * rest + endTransform.localScale * value;
                ownTransform.rotation = Quaternion.Slerp(startTransform.rotation, endTransform.rotation, value);
            }
            else
            {
                ownTransform.position = originPosition * rest + endTransform.position * value;
                ownTransform.localScale = originScale * rest + endTransform.localScale * value;
                ownTransform.rotation = Quaternion.Slerp(originRotation, endTransform.rotation, value);
            }
            if (reparentWhenDone && finished)
                ownTransform.parent = endTransform;
        }

        public static UITransformTween Begin(GameObject gameObject, float duration, Transform end)
        {
            return Begin(gameObject, duration, null, end);
        }

        public static UITransformTween Begin(GameObject gameObject, float duration, Transform start, Transform end)
        {
            var tween = Prepare<UITransformTween>(gameObject, duration);
            tween.startTransform = start;
            tween.endTransform = end;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
