using VorelEngine;

namespace Tarnholm.UIKit
{
    // Turns the object about y by where it stands across its camera's view: -maxAngle at the left
    // edge, maxAngle at the right; upright again when disabled.
    public class SampleScreenTilt : MonoBehaviour
    {
        public Camera viewCamera;
        public Transform ownTransform;
        public float maxAngle = 20f;

        void Start()
        {
            ownTransform = transform;
            if (viewCamera == null)
                viewCamera = UITools.FindCameraForLayer(gameObject.layer);
        }

        void Update()
        {
            if (viewCamera == null || ownTransform == null)
                return;
            Vector3 p = viewCamera.WorldToViewportPoint(ownTransform.position);
            ownTransform.localRotation = Quaternion.Euler(0f, (p.x * 2f - 1f) * maxAngle, 0f);
        }

        void OnDisable()
        {
            if (ownTransform != null)
                ownTransform.localRotation = Quaternion.identity;
        }
    }
}
