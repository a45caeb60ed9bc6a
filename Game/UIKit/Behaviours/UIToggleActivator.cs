using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Activates game objects while the toggle on its object is on (and others while it is off).
    public class UIToggleActivator : MonoBehaviour
    {
        public List<GameObject> activateWhenOn = new List<GameObject>();
        public List<GameObject> deactivateWhenOn = new List<GameObject>();
        // The older stored form: one target, in the second list when inverse.
        public GameObject legacyTarget;
        public bool legacyInverse;

        protected void Start()
        {
            UIToggleControl.BindCompanion(this, activateWhenOn, deactivateWhenOn, legacyTarget, legacyInverse, ToggleChanged);
            legacyTarget = null;
        }

        public void ToggleChanged()
        {
            UIToggleControl toggle = UIToggleControl.notifyingToggle;
            if (!enabled || toggle == null)
                return;
            bool on = toggle.isOn;
            foreach (GameObject target in activateWhenOn)
                if (target != null)
                    UITools.SetActive(target, on);
            foreach (GameObject target in deactivateWhenOn)
                if (target != null)
                    UITools.SetActive(target, !on);
        }
    }
}
