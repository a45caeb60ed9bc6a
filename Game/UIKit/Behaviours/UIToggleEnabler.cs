using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Enables behaviours while the toggle on its object is on (and others while it is off).
    public class UIToggleEnabler : UIToggleCompanion
    {
        public List<MonoBehaviour> enableWhenOn = new List<MonoBehaviour>();
        public List<MonoBehaviour> disableWhenOn = new List<MonoBehaviour>();
        // The older stored form: one target, in the second list when inverse.
        public MonoBehaviour legacyTarget;
        public bool legacyInverse;

        protected override void AdoptLegacyTarget()
        {
            Adopt(legacyTarget, legacyInverse, enableWhenOn, disableWhenOn);
            legacyTarget = null;
        }

        protected override void Apply(bool on)
        {
            foreach (MonoBehaviour behaviour in enableWhenOn)
                if (behaviour != null)
                    behaviour.enabled = on;
            foreach (MonoBehaviour behaviour in disableWhenOn)
                if (behaviour != null)
                    behaviour.enabled = !on;
        }
    }
}
