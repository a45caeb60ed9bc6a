using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Enables behaviours while the toggle on its object is on (and others while it is off).
    public class UIToggleEnabler : MonoBehaviour
    {
        public List<MonoBehaviour> enableWhenOn = new List<MonoBehaviour>();
        public List<MonoBehaviour> disableWhenOn = new List<MonoBehaviour>();
        // The older stored form: one target, in the second list when inverse.
        public MonoBehaviour legacyTarget;
        public bool legacyInverse;

        protected void Start()
        {
            UIToggleControl.BindCompanion(this, enableWhenOn, disableWhenOn, legacyTarget, legacyInverse, ToggleChanged);
            legacyTarget = null;
        }

        public void ToggleChanged()
        {
            UIToggleControl toggle = UIToggleControl.notifyingToggle;
            if (!enabled || toggle == null)
                return;
            bool on = toggle.isOn;
            foreach (MonoBehaviour behaviour in enableWhenOn)
                if (behaviour != null)
                    behaviour.enabled = on;
            foreach (MonoBehaviour behaviour in disableWhenOn)
                if (behaviour != null)
                    behaviour.enabled = !on;
        }
    }
}
