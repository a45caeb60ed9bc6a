using VorelEngine;

namespace Tarnholm.UIKit
{
    // A one-line chat input over a log view: a submitted line goes to the log without its markup
    // and the input empties and lets go of the keyboard.
    public class SampleChatEntry : MonoBehaviour
    {
        public const int kSampleLines = 30;
        public const string kEvenColor = "[FFFFFF]";
        public const string kOddColor = "[AAAAAA]";

        public UILogView logView;
        public UITextInput textInput;
        public bool fillWithSamples;

        void Start()
        {
            UITextInput own = GetComponent<UITextInput>();
            if (own != null)
                textInput = own;
            if (textInput != null)
            {
                if (textInput.label != null)
                    textInput.label.SetMaxLineCount(1);
                UIEventCallback.AddToList(textInput.submitCallbacks, Submitted);
            }
            if (fillWithSamples && logView != null)
                for (int i = 0; i < kSampleLines; ++i)
                    logView.Add((i % 2 == 0 ? kEvenColor : kOddColor) + "Sample line " + i);
        }

        public void Submitted()
        {
            if (textInput == null)
                return;
            string text = UITextLayout.RemoveMarkup(textInput.GetValue());
            if (string.IsNullOrEmpty(text))
                return;
            if (logView != null)
                logView.Add(text);
            textInput.SetValue("");
            textInput.SetSelected(false);
        }
    }
}
