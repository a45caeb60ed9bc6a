using VorelEngine;

namespace Tarnholm.UIKit
{
    // Turns the target (or the object itself) about y as the pointer drags across; the drag
    // never ends in a click.
    public class SampleDragRotate : MonoBehaviour
    {
        public Transform target;
        public Transform ownTransform;
        public float dragSpeed = 1f;

        void Start() { ownTransform = transform; }

        public void Dragged(Vector2 delta)
        {
            if (UICamera.activePointer != null)
                UICamera.activePointer.clickPolicy = UIClickPolicy.NoClick;
            Transform t = target != null ? target : ownTransform;
            if (t != null)
                t.localRotation = Quaternion.Euler(0f, -0.5f * delta.x * dragSpeed, 0f) * t.localRotation;
        }
    }
}
