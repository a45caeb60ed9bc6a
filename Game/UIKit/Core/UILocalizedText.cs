using VorelEngine;

namespace Tarnholm.UIKit
{
    // Fills the widget on its object with the localized text of a key: a label gets the text (or,
    // when a text input owns the label, the input gets it as its placeholder), a sprite widget
    // gets it as its sprite name. Applied at "Start" and again at every language change.
    public class UILocalizedText : MonoBehaviour
    {
        // Taken from the label's text when empty at the first localization, and kept.
        public string key;
        [System.NonSerialized] public bool started;

        void Start() { HandleStart(); }

        public void HandleStart()
        {
            started = true;
            Localize();
        }

        // The localization's language-change message.
        void OnLocalize()
        {
            if (started)
                Localize();
        }

        public void Localize()
        {
            if (string.IsNullOrEmpty(key))
            {
                var label = GetComponent<UILabelWidget>();
                if (label != null)
                    key = label.text;
            }
            if (!string.IsNullOrEmpty(key))
                SetValue(UILocalization.Lookup(key));
        }

        public void SetValue(string text)
        {
            if (string.IsNullOrEmpty(text))
                return;
            UIWidget widget = GetComponent<UIWidget>();
            var label = widget as UILabelWidget;
            if (label != null)
            {
                UITextInput input = UITools.FindInParents<UITextInput>(label.gameObject);
                if (input != null && input.label == label)
                    input.SetDefaultText(text);
                else
                    label.SetText(text);
                return;
            }
            var sprite = widget as UISpriteWidget;
            if (sprite != null)
            {
                sprite.SetSpriteName(text);
                sprite.SnapToPixels();
            }
        }
    }
}
