using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Pushes a plain alpha field, which animation clips can animate, into the widget and the panel
    // of its object every frame. The setters skip unchanged values, so a still field costs no
    // rebuild; the panel clamps to 0..1, the widget does not.
    public class UIAnimatedAlpha : MonoBehaviour
    {
        [NonSerialized] public UIWidget cachedWidget;
        [NonSerialized] public UIPanel cachedPanel;
        public float alpha = 1f;

        void Start() { HandleStart(); }

        // Late, so the value animation wrote this frame reaches the panels' late update (+1000).
        void LateUpdate() { Apply(); }

        public void HandleStart()
        {
            cachedWidget = GetComponent<UIWidget>();
            cachedPanel = GetComponent<UIPanel>();
            Apply();
        }

        public void Apply()
        {
            if (cachedWidget != null)
                cachedWidget.SetAlpha(alpha);
            if (cachedPanel != null)
                cachedPanel.SetAlpha(alpha);
        }
    }
}
