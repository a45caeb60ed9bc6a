using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A choice list of the known languages that selects the chosen one.
    public class SampleLanguagePopup : MonoBehaviour
    {
        public UIChoiceList popupList;

        void Start()
        {
            UIChoiceList own = GetComponent<UIChoiceList>();
            if (own != null)
                popupList = own;
            if (popupList == null)
                return;
            UILocalization.GetInstance();
            if (UILocalization.languageNames != null)
            {
                popupList.items.Clear();
                popupList.items.AddRange(UILocalization.languageNames);
                popupList.SetSelection(UILocalization.activeLanguage);
            }
            UIEventCallback.AddToList(popupList.changeCallbacks, LanguageChosen);
        }

        public void LanguageChosen()
        {
            UIChoiceList list = UIChoiceList.notifyingList != null ? UIChoiceList.notifyingList : popupList;
            if (list != null && !string.IsNullOrEmpty(list.selection))
                UILocalization.SetLanguage(list.selection);
        }
    }
}
