using VorelEngine;

namespace Tarnholm.UIKit
{
    // Follows its parent's movement with a lag per axis, keeping its place relative to the parent.
    public class SampleTrailingPosition : MonoBehaviour
    {
        public Transform ownTransform;
        public Vector3 lagSpeed = new Vector3(10f, 10f, 10f);
        public bool useRealTime;
        public Vector3 relativePosition;
        public Vector3 currentPosition;

        void Start()
        {
            ownTransform = transform;
            relativePosition = ownTransform.localPosition;
            currentPosition = ownTransform.position;
        }

        void Update()
        {
            Transform parent = ownTransform != null ? ownTransform.parent : null;
            if (parent == null)
                return;
            float d = useRealTime ? UIRealTime.GetDeltaTime() : Time.deltaTime;
            Vector3 target = parent.position + parent.rotation * relativePosition;
            currentPosition.x = Mathf.Lerp(currentPosition.x, target.x, Mathf.Clamp01(d * lagSpeed.x));
            currentPosition.y = Mathf.Lerp(currentPosition.y, target.y, Mathf.Clamp01(d * lagSpeed.y));
            currentPosition.z = Mathf.Lerp(currentPosition.z, target.z, Mathf.Clamp01(d * lagSpeed.z));
            ownTransform.position = currentPosition;
        }
    }
}
