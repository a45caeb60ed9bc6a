using VorelEngine;

namespace Tarnholm.UIKit
{
    // Turns the object steadily, so many turns a second about each axis; a rigid body is turned
    // through the physics step.
    public class SampleRotator : MonoBehaviour
    {
        public Rigidbody cachedRigidbody;
        public Transform ownTransform;
        public Vector3 turnsPerSecond = new Vector3(0f, 0.1f, 0f);
        public bool useRealTime;

        void Start()
        {
            ownTransform = transform;
            cachedRigidbody = GetComponent<Rigidbody>();
        }

        void Update()
        {
            if (cachedRigidbody == null)
                ApplyTurn(useRealTime ? UIRealTime.GetDeltaTime() : Time.deltaTime);
        }

        void FixedUpdate()
        {
            if (cachedRigidbody != null)
                ApplyTurn(Time.deltaTime);
        }

        public void ApplyTurn(float seconds)
        {
            Quaternion offset = Quaternion.Euler(turnsPerSecond * (seconds * 360f));
            if (cachedRigidbody != null)
                cachedRigidbody.MoveRotation(cachedRigidbody.rotation * offset);
            else if (ownTransform != null)
                ownTransform.rotation = ownTransform.rotation * offset;
        }
    }
}
