using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The base of the companions that follow the toggle on their object: at "Start" they join its
    // change list; while enabled, each change applies the toggle's new state.
    public abstract class UIToggleCompanion : MonoBehaviour
    {
        protected void Start()
        {
            AdoptLegacyTarget();
            var toggle = GetComponent<UIToggleControl>();
            if (toggle != null)
                UIEventCallback.AddToList(toggle.changeCallbacks, ToggleChanged);
        }

        public void ToggleChanged()
        {
            UIToggleControl toggle = UIToggleControl.notifyingToggle;
            if (enabled && toggle != null)
                Apply(toggle.isOn);
        }

        // The older form's single target goes into the second list when inverse, else into the
        // first, only while both are empty.
        protected static void Adopt<T>(T target, bool inverse, List<T> whenOn, List<T> whenOff) where T : Object
        {
            if (target != null && whenOn.Count == 0 && whenOff.Count == 0)
                (inverse ? whenOff : whenOn).Add(target);
        }

        protected abstract void AdoptLegacyTarget();

        protected abstract void Apply(bool on);
    }
}
