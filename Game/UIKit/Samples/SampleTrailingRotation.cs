using VorelEngine;

namespace Tarnholm.UIKit
{
    // Follows its parent's turning with a lag, keeping its rotation relative to the parent.
    public class SampleTrailingRotation : MonoBehaviour
    {
        public Transform ownTransform;
        public float lagSpeed = 10f;
        public bool useRealTime;
        public Quaternion relativeRotation = Quaternion.identity;
        public Quaternion currentRotation = Quaternion.identity;

        void Start()
        {
            ownTransform = transform;
            relativeRotation = ownTransform.localRotation;
            currentRotation = ownTransform.rotation;
        }

        void Update()
        {
            Transform parent = ownTransform != null ? ownTransform.parent : null;
            if (parent == null)
                return;
            float d = useRealTime ? UIRealTime.GetDeltaTime() : Time.deltaTime;
            currentRotation = Quaternion.Slerp(currentRotation, parent.rotation * relativeRotation, d * lagSpeed);
            ownTransform.rotation = currentRotation;
        }
    }
}
