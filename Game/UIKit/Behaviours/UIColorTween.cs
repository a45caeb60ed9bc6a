using VorelEngine;

namespace Tarnholm.UIKit
{
    // Tweens the colour of every target on its object: a widget, the renderer's own material and
    // a light (switched off while its colour is black). The targets are looked up once, even when
    // none is found.
    public class UIColorTween : UIPropertyTween
    {
        public UIWidget cachedWidget;
        public Material cachedMaterial;
        public VorelEngine.Light cachedLight;
        public Color startValue = Color.white;
        public Color endValue = Color.white;
        public bool lookupDone;

        void LookUp()
        {
            lookupDone = true;
            cachedWidget = GetComponent<UIWidget>();
            Renderer own = GetComponent<Renderer>();
            if (own != null)
                cachedMaterial = own.material;
            cachedLight = GetComponent<VorelEngine.Light>();
            if (cachedWidget == null && cachedMaterial == null && cachedLight == null)
                cachedWidget = GetComponentInChildren<UIWidget>();
        }

        public Color GetValue()
        {
            if (!lookupDone)
                LookUp();
            if (cachedWidget != null)
                return cachedWidget.GetColor();
            if (cachedLight != null)
                return cachedLight.color;
            if (cachedMaterial != null)
                return cachedMaterial.color;
            return Color.black;
        }

        public void SetValue(Color value)
        {
            if (!lookupDone)
                LookUp();
            if (cachedWidget != null)
                cachedWidget.SetColor(value);
            if (cachedMaterial != null)
                cachedMaterial.color = value;
            if (cachedLight != null)
            {
                cachedLight.color = value;
                cachedLight.enabled = value.r + value.g + value.b > 0.01f;
            }
        }

        public Color color { get { return GetValue(); } set { SetValue(value); } }

        public void ApplyStartValue() { SetValue(startValue); }

        public void ApplyEndValue() { SetValue(endValue); }

        public override void CaptureEndValue() { endValue = GetValue(); }

        public override void CaptureStartValue() { startValue = GetValue(); }

        public override void ApplyValue(float value, bool finished)
        {
            SetValue(Color.Lerp(startValue, endValue, Mathf.Clamp01(value)));
        }

        public static UIColorTween Begin(GameObject gameObject, float duration, Color color)
        {
            var tween = Prepare<UIColorTween>(gameObject, duration);
            tween.startValue = tween.GetValue();
            tween.endValue = color;
            tween.FinishAtOnceIfNoDuration();
            return tween;
        }
    }
}
