using VorelEngine;

namespace Tarnholm.UIKit
{
    // Turns smoothly to look at the target.
    public class SampleFaceTarget : MonoBehaviour
    {
        public Transform target;
        public Transform ownTransform;
        public float turnSpeed = 8f;

        void Start() { ownTransform = transform; }

        void Update()
        {
            if (target == null || ownTransform == null)
                return;
            Vector3 direction = target.position - ownTransform.position;
            if (direction.magnitude > 0.001f)
                ownTransform.rotation = Quaternion.Slerp(ownTransform.rotation, Quaternion.LookRotation(direction),
                                                         Mathf.Clamp01(turnSpeed * Time.deltaTime));
        }
    }
}
