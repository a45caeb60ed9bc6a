using VorelEngine;

namespace Tarnholm.UIKit
{
    // Shows (or hides) an object when its own object is clicked.
    public class UIClickActivator : MonoBehaviour
    {
        public GameObject activationTarget;
        public bool activateState = true;

        void Clicked()
        {
            if (activationTarget != null)
                UITools.SetActive(activationTarget, activateState);
        }
    }
}
