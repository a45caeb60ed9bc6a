using VorelEngine;

namespace Tarnholm.UIKit
{
    // Colours the object's widget along a row of colours by the slider's value, keeping the
    // widget's alpha.
    public class SampleSliderTint : MonoBehaviour
    {
        public UIWidget cachedWidget;
        public Color[] colors = { Color.red, Color.yellow, Color.green };
        public UIProgressControl slider;

        void Start()
        {
            cachedWidget = GetComponent<UIWidget>();
            UIProgressControl own = GetComponent<UIProgressControl>();
            if (own != null)
                slider = own;
            if (slider != null)
                UIEventCallback.AddToList(slider.changeCallbacks, Apply);
            Apply();
        }

        public void Apply()
        {
            if (cachedWidget == null || slider == null || colors == null || colors.Length == 0)
                return;
            float v = slider.GetValue() * (colors.Length - 1);
            int i = Mathf.FloorToInt(v);
            Color c;
            if (i < 0)
                c = colors[0];
            else if (i + 1 < colors.Length)
                c = Color.Lerp(colors[i], colors[i + 1], v - i);
            else
                c = colors[colors.Length - 1];
            c.a = cachedWidget.GetColor().a;
            cachedWidget.SetColor(c);
        }
    }
}
