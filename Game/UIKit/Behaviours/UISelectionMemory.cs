using VorelEngine;

namespace Tarnholm.UIKit
{
    // Keeps a choice in the player preferences: the selection of the choice list on its object,
    // the state of its toggle, or else the name of the member that is on in the group of toggles
    // below it. Every change is written at once; the stored choice comes back when enabled.
    public class UISelectionMemory : MonoBehaviour
    {
        public const string kKeyPrefix = "UISelection:";

        public string prefKey;
        public UIChoiceList choiceList;
        public UIToggleControl toggle;

        public string GetKey() { return string.IsNullOrEmpty(prefKey) ? kKeyPrefix + gameObject.name : prefKey; }

        protected void Awake()
        {
            choiceList = GetComponent<UIChoiceList>();
            toggle = GetComponent<UIToggleControl>();
        }

        protected void OnEnable()
        {
            if (choiceList != null)
                UIEventCallback.AddToList(choiceList.changeCallbacks, SaveSelection);
            if (toggle != null)
                UIEventCallback.AddToList(toggle.changeCallbacks, SaveToggle);
            string key = GetKey();
            if (choiceList != null)
            {
                string stored = PlayerPrefs.GetString(key);
                if (!string.IsNullOrEmpty(stored))
                    choiceList.SetSelection(stored);
            }
            else if (toggle != null)
                toggle.SetOn(PlayerPrefs.GetInt(key, 1) != 0);
            else
            {
                // Nothing stored leaves the group as it stands.
                string stored = PlayerPrefs.GetString(key);
                if (string.IsNullOrEmpty(stored))
                    return;
                UIToggleControl[] members = GetComponentsInChildren<UIToggleControl>(true);
                for (int i = 0; i < members.Length; ++i)
                    members[i].SetOn(members[i].gameObject.name == stored);
            }
        }

        protected void OnDisable()
        {
            if (choiceList != null)
                UIEventCallback.RemoveFromList(choiceList.changeCallbacks, SaveSelection);
            if (toggle != null)
                UIEventCallback.RemoveFromList(toggle.changeCallbacks, SaveToggle);
            if (choiceList != null || toggle != null)
                return;
            UIToggleControl[] members = GetComponentsInChildren<UIToggleControl>(true);
            for (int i = 0; i < members.Length; ++i)
                if (members[i].isOn)
                {
                    PlayerPrefs.SetString(GetKey(), members[i].gameObject.name);
                    return;
                }
        }

        public void SaveSelection()
        {
            UIChoiceList list = UIChoiceList.notifyingList;
            if (!ReferenceEquals(list, null) && list.GetSelection() != null)
                PlayerPrefs.SetString(GetKey(), list.GetSelection());
        }

        public void SaveToggle()
        {
            UIToggleControl changed = UIToggleControl.notifyingToggle;
            if (!ReferenceEquals(changed, null))
                PlayerPrefs.SetInt(GetKey(), changed.isOn ? 1 : 0);
        }
    }
}
