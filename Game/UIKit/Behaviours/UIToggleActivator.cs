using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Activates game objects while the toggle on its object is on (and others while it is off).
    public class UIToggleActivator : UIToggleCompanion
    {
        public List<GameObject> activateWhenOn = new List<GameObject>();
        public List<GameObject> deactivateWhenOn = new List<GameObject>();
        // The older stored form: one target, in the second list when inverse.
        public GameObject legacyTarget;
        public bool legacyInverse;

        protected override void AdoptLegacyTarget()
        {
            Adopt(legacyTarget, legacyInverse, activateWhenOn, deactivateWhenOn);
            legacyTarget = null;
        }

        protected override void Apply(bool on)
        {
            foreach (GameObject target in activateWhenOn)
                UITools.SetActive(target, on);
            foreach (GameObject target in deactivateWhenOn)
                UITools.SetActive(target, !on);
        }
    }
}
