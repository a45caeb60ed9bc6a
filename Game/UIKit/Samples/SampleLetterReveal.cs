using VorelEngine;

namespace Tarnholm.UIKit
{
    // Types the label's text out a character at a time in real time, pausing four times as long
    // after line breaks and sentence marks; a markup code appears whole. Enabling it again
    // starts over.
    public class SampleLetterReveal : MonoBehaviour
    {
        public const int kPauseFactor = 4;

        public UILabelWidget cachedLabel;
        public string fullText;
        public int charsPerSecond = 40;
        public int revealed;
        public float nextCharTime;
        public bool restart = true;

        void OnEnable() { restart = true; }

        void Update()
        {
            if (restart)
            {
                revealed = 0;
                restart = false;
                cachedLabel = GetComponent<UILabelWidget>();
                fullText = cachedLabel != null ? cachedLabel.GetProcessedText() : null;
            }
            if (cachedLabel == null || fullText == null || revealed >= fullText.Length)
                return;
            float now = UIRealTime.GetTime();
            if (now < nextCharTime)
                return;
            charsPerSecond = Mathf.Max(1, charsPerSecond);
            float delay = 1f / charsPerSecond;
            char c = fullText[revealed];
            if (c == '\n' || c == '!' || c == '.' || c == '?')
                delay *= kPauseFactor;
            while (revealed < fullText.Length && UITextLayout.SkipMarkup(fullText, ref revealed))
            {
            }
            nextCharTime = now + delay;
            revealed = Mathf.Min(revealed + 1, fullText.Length);
            cachedLabel.SetText(fullText.Substring(0, revealed));
        }
    }
}
