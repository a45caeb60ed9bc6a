using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tilts the object toward the pointer: fully at range (a fraction of half the screen) from the
    // centre, by at most maxAngles (degrees about y across, about x up).
    public class SamplePointerTilt : MonoBehaviour
    {
        public const float kMinRange = 0.1f;
        public const float kFollowSpeed = 5f;

        public Transform ownTransform;
        public Vector2 maxAngles = new Vector2(5f, 3f);
        public float range = 1f;
        public Quaternion startRotation = Quaternion.identity;
        public Vector2 panAmount = Vector2.zero;

        void Start()
        {
            ownTransform = transform;
            startRotation = ownTransform.localRotation;
        }

        void Update()
        {
            if (ownTransform == null)
                return;
            float d = UIRealTime.GetDeltaTime();
            if (range < kMinRange)
                range = kMinRange;
            float hw = Screen.width * 0.5f, hh = Screen.height * 0.5f;
            Vector3 pointer = Input.mousePosition;
            float x = Mathf.Clamp((pointer.x - hw) / hw / range, -1f, 1f);
            float y = Mathf.Clamp((pointer.y - hh) / hh / range, -1f, 1f);
            panAmount = Vector2.Lerp(panAmount, new Vector2(x, y), Mathf.Clamp01(d * kFollowSpeed));
            ownTransform.localRotation = startRotation * Quaternion.Euler(-panAmount.y * maxAngles.y, panAmount.x * maxAngles.x, 0f);
        }
    }
}
