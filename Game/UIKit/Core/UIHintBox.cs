using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The UI's single tooltip: a label with an optional background sprite that fades in at the
    // pointer (growing in from 1.5 times its size unless scaleTransition is off), sized to its text
    // and kept on screen. The instance made last is the active one; other code shows and hides it
    // through ShowHint, typically from a "TooltipRequested" handler. Fades run on the kit's real
    // time, so a paused game still shows its tooltips.
    public class UIHintBox : MonoBehaviour
    {
        public Camera eventCamera;
        public UILabelWidget hintLabel;
        public UISpriteWidget backdropSprite;
        [NonSerialized] public Transform ownTransform;
        [NonSerialized] public UIWidget[] fadedWidgets;
        public float fadeSpeed = 10f;
        public bool scaleTransition = true;
        [NonSerialized] public float targetAlpha;
        [NonSerialized] public float currentAlpha;
        [NonSerialized] public Vector3 anchorPosition;
        [NonSerialized] public Vector3 contentSize;

        public static UIHintBox activeHint;

        // Shows the text at the pointer on the active box; a null or empty text hides it.
        public static void ShowHint(string text)
        {
            if (activeHint != null)
                activeHint.PresentText(text);
        }

        public static bool IsShown() { return activeHint != null && activeHint.targetAlpha == 1f; }

        void Awake()
        {
            ownTransform = transform;
            activeHint = this;
        }

        // Whichever box is registered, none is afterwards.
        void OnDestroy() { activeHint = null; }

        void Start() { HandleStart(); }

        void Update() { AnimateFade(); }

        public virtual void PresentText(string text)
        {
            if (hintLabel == null || string.IsNullOrEmpty(text))
            {
                targetAlpha = 0f;
                return;
            }
            targetAlpha = 1f;
            hintLabel.SetText(text);
            Vector3 pointer = Input.mousePosition;
            anchorPosition = pointer;

            Transform labelTransform = hintLabel.transform;
            Vector3 offset = labelTransform.localPosition, scale = labelTransform.localScale;
            Vector2 printed = hintLabel.GetPrintedSize();
            contentSize = new Vector3(printed.x * scale.x, printed.y * scale.y, 0f);
            // The label's offset inside the box becomes an equal margin on the far sides.
            if (backdropSprite != null)
            {
                Vector4 b = backdropSprite.GetBorder();
                contentSize.x += b.x + b.z + (offset.x - b.x) * 2f;
                contentSize.y += b.y + b.w + (-offset.y - b.y) * 2f;
                backdropSprite.SetWidth(Mathf.RoundToInt(contentSize.x));
                backdropSprite.SetHeight(Mathf.RoundToInt(contentSize.y));
            }

            float screenWidth = Screen.width, screenHeight = Screen.height;
            if (eventCamera != null)
            {
                // The box hangs down and to the right of the pointer. A box larger than the screen
                // keeps its top-left corner (where its text starts) on screen.
                var p = new Vector3(Mathf.Clamp01(pointer.x / screenWidth), Mathf.Clamp01(pointer.y / screenHeight), 0f);
                Transform parent = ownTransform.parent;
                float parentScale = parent != null ? parent.lossyScale.y : 1f;
                float activeSize = eventCamera.orthographicSize / parentScale;
                float ratio = screenHeight * 0.5f / activeSize;
                float maxX = ratio * contentSize.x / screenWidth, maxY = ratio * contentSize.y / screenHeight;
                p.x = Mathf.Max(0f, Mathf.Min(p.x, 1f - maxX));
                p.y = Mathf.Min(1f, Mathf.Max(p.y, maxY));
                ownTransform.position = eventCamera.ViewportToWorldPoint(p);
                Vector3 local = ownTransform.localPosition;
                local.x = Mathf.Round(local.x);
                local.y = Mathf.Round(local.y);
                ownTransform.localPosition = local;
                anchorPosition = local;
            }
            else
            {
                // Screen-pixel layout around the centre; the grow-in of the fade carries it to the
                // transform.
                float w = contentSize.x, h = contentSize.y;
                float x = pointer.x, y = pointer.y;
                if (x + w > screenWidth)
                    x = Mathf.Max(0f, screenWidth - w);
                if (y - h < 0f)
                    y = Mathf.Min(screenHeight, h);
                anchorPosition = new Vector3(x - screenWidth * 0.5f, y - screenHeight * 0.5f, pointer.z);
            }
        }

        // Sets the alpha of every faded widget, keeping their colours.
        public virtual void ApplyAlpha(float alpha)
        {
            if (fadedWidgets == null)
                return;
            for (int i = 0; i < fadedWidgets.Length; ++i)
            {
                UIWidget widget = fadedWidgets[i];
                if (widget == null)
                    continue;
                Color c = widget.GetColor();
                c.a = alpha;
                widget.SetColor(c);
            }
        }

        public virtual void AnimateFade()
        {
            if (currentAlpha == targetAlpha)
                return;
            currentAlpha = Mathf.Lerp(currentAlpha, targetAlpha, UIRealTime.GetDeltaTime() * fadeSpeed);
            if (Mathf.Abs(currentAlpha - targetAlpha) < 0.001f)
                currentAlpha = targetAlpha;
            ApplyAlpha(currentAlpha * currentAlpha);
            if (!scaleTransition)
                return;
            Vector3 offset = contentSize * 0.25f;
            offset.y = -offset.y;
            ownTransform.localScale = Vector3.one * (1.5f - 0.5f * currentAlpha);
            ownTransform.localPosition = Vector3.Lerp(anchorPosition - offset, anchorPosition, currentAlpha);
        }

        public virtual void HandleStart()
        {
            ownTransform = transform;
            fadedWidgets = GetComponentsInChildren<UIWidget>();
            anchorPosition = ownTransform.localPosition;
            if (eventCamera == null)
                eventCamera = UITools.FindCameraForLayer(gameObject.layer);
            ApplyAlpha(0f);
        }
    }
}
