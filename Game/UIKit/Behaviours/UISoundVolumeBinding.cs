using VorelEngine;

namespace Tarnholm.UIKit
{
    // Ties the progress control on its object to the kit's sound volume: it starts at the stored
    // volume, and every change of the control is stored.
    public class UISoundVolumeBinding : MonoBehaviour
    {
        public UIProgressControl volumeControl;

        protected void Start()
        {
            volumeControl = GetComponent<UIProgressControl>();
            if (volumeControl == null)
                return;
            volumeControl.SetValue(UITools.GetSoundVolume());
            UIEventCallback.AddToList(volumeControl.changeCallbacks, StoreVolume);
        }

        public void StoreVolume()
        {
            UIProgressControl changed = UIProgressControl.notifyingControl;
            if (changed != null)
                UITools.SetSoundVolume(changed.GetValue());
        }
    }
}
