using VorelEngine;

namespace Tarnholm.UIKit
{
    // Leans the object against its sideways movement, springing back upright.
    public class SampleDragLean : MonoBehaviour
    {
        public const float kSpringStrength = 20f;

        public Transform ownTransform;
        public float degreesPerUnit = 30f;
        public Vector3 lastPosition;
        public float tiltAngle;

        void Start()
        {
            ownTransform = transform;
            lastPosition = ownTransform.position;
        }

        void Update()
        {
            if (ownTransform == null)
                return;
            Vector3 position = ownTransform.position;
            Vector3 delta = position - lastPosition;
            lastPosition = position;
            tiltAngle += delta.x * degreesPerUnit;
            tiltAngle = UIMath.SpringLerpFloat(tiltAngle, 0f, kSpringStrength, Time.deltaTime);
            ownTransform.localRotation = Quaternion.Euler(0f, 0f, -tiltAngle);
        }
    }
}
