using VorelEngine;

namespace Tarnholm.UIKit
{
    // Sits on the objects the user touches over a panned UI and forwards their press, drag and
    // scroll events to the panned camera above them (the camera itself is not hit-tested).
    public class UICameraDragRelay : MonoBehaviour
    {
        // Found above the relay's object at "Start" when left empty.
        public UIPannedCamera cameraTarget;

        protected void Start()
        {
            if (cameraTarget == null)
                cameraTarget = UITools.FindInParents<UIPannedCamera>(gameObject);
        }

        bool Forwards() { return cameraTarget != null && UITools.IsBehaviourActive(this); }

        void PressChanged(bool pressed)
        {
            if (Forwards())
                cameraTarget.PressCamera(pressed);
        }

        void Dragged(Vector2 delta)
        {
            if (Forwards())
                cameraTarget.DragCamera(delta);
        }

        void Scrolled(float amount)
        {
            if (Forwards())
                cameraTarget.ScrollCamera(amount);
        }
    }
}
