using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Colours the object's widget with the colour a choice list names; run from the list's
    // change notification (the notifying list is the one read).
    public class SampleChoiceColor : MonoBehaviour
    {
        public static readonly string[] kColorNames = { "White", "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta" };
        static readonly Color[] colors = { Color.white, Color.red, Color.green, Color.blue, Color.yellow, Color.cyan, Color.magenta };

        public UIWidget cachedWidget;
        public static Dictionary<string, int> colorIndexByName;

        void Start() { cachedWidget = GetComponent<UIWidget>(); }

        public void ApplyChoice()
        {
            if (colorIndexByName == null)
            {
                colorIndexByName = new Dictionary<string, int>();
                for (int i = 0; i < kColorNames.Length; ++i)
                    colorIndexByName[kColorNames[i]] = i;
            }
            UIChoiceList list = UIChoiceList.notifyingList;
            int index;
            if (cachedWidget == null || list == null || list.selection == null ||
                !colorIndexByName.TryGetValue(list.selection, out index))
                return;
            cachedWidget.SetColor(colors[index]);
        }
    }
}
