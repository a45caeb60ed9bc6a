using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Pushes a plain colour field, which animation clips can animate, into the widget of its object
    // every frame; the widget's setter skips an unchanged colour.
    public class UIAnimatedColor : MonoBehaviour
    {
        [NonSerialized] public UIWidget cachedWidget;
        public Color color = Color.white;

        void Start() { HandleStart(); }

        void LateUpdate() { Apply(); }

        public void HandleStart()
        {
            cachedWidget = GetComponent<UIWidget>();
            Apply();
        }

        public void Apply()
        {
            if (cachedWidget != null)
                cachedWidget.SetColor(color);
        }
    }
}
