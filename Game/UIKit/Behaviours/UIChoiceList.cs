using System;
using System.Collections.Generic;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit
{
    public enum UIListPlacement
    {
        // Above when the list lies in the lower half of its event camera's view, else below.
        AutoPlace = 0,
        PlaceAbove = 1,
        PlaceBelow = 2,
    }

    // A drop-down list of strings. A click opens a drop-down beside the list (a sliced background,
    // a highlight and one label per item, built from the list's atlas, font and colours, fading,
    // sliding and growing in); hovering an item highlights it, pressing it (or the up and down keys)
    // selects it and notifies. The drop-down closes when the list loses the selection, on escape or
    // on a second click, fading out before it is destroyed. The list's face is the push button on
    // its object, switched off while the drop-down is open.
    public class UIChoiceList : UIBehaviourBase
    {
        public const string kDropDownName = "Drop-down List";
        public const string kDefaultMessageName = "OnSelectionChange";
        const float kAnimationSeconds = 0.15f;

        public UISpriteAtlas atlas;
        public UIBitmapFont kitFont;
        public Font engineFont;
        public string backgroundSprite;
        public string highlightSprite;
        public List<string> items = new List<string>();
        public List<UIEventCallback> changeCallbacks = new List<UIEventCallback>();
        public string selection;
        [NonSerialized] public UIPanel panel;
        [NonSerialized] public GameObject dropDown;
        [NonSerialized] public UISpriteWidget dropDownBackground;
        [NonSerialized] public UISpriteWidget dropDownHighlight;
        [NonSerialized] public UILabelWidget highlightedLabel;
        [NonSerialized] public UIList<UILabelWidget> itemLabels = new UIList<UILabelWidget>();
        // The older form of the notification: a message with the selection.
        public GameObject messageTarget;
        public string messageName = kDefaultMessageName;
        // The older stored form, converted when the list wakes or starts.
        public UIBitmapFont legacyFont;
        public UILabelWidget legacySelectionLabel;
        [NonSerialized] public Action<string> selectionChanged;
        // The labels' size for dynamic fonts.
        public int fontSize = 16;
        public FontStyle fontStyle = FontStyle.Normal;
        public UIListPlacement placement = UIListPlacement.AutoPlace;
        // Space left of the labels (x) and between items (y).
        public Vector2 itemMargin = new Vector2(4f, 4f);
        public Color textColor = Color.white;
        public Color backgroundColor = Color.white;
        public Color highlightColor = new Color(225f / 255f, 200f / 255f, 150f / 255f, 1f);
        public bool animated = true;
        // Show each item through the localization.
        public bool localizeItems;
        public float backgroundInsetBottom;
        public float legacyTextScale;
        public bool legacyUsedDynamicFont;

        // The list whose notification runs.
        public static UIChoiceList notifyingList;

        // ---- selection and notification

        public string GetSelection() { return selection; }

        // Notifies even when the value did not change; null only clears.
        public void SetSelection(string value)
        {
            selection = value;
            if (value != null)
                NotifyChange();
        }

        public string value { get { return GetSelection(); } set { SetSelection(value); } }

        public Action<string> GetSelectionChanged() { return selectionChanged; }

        public void SetSelectionChanged(Action<string> handler) { selectionChanged = handler; }

        // The delegate, then the callbacks or else the older message. A list does not notify from
        // inside its own notification; the previous notifying list comes back even when a
        // receiver throws.
        public void NotifyChange()
        {
            if (notifyingList == this)
                return;
            UIChoiceList previous = notifyingList;
            notifyingList = this;
            try
            {
                if (selectionChanged != null)
                    selectionChanged(selection);
                if (UIEventCallback.IsListValid(changeCallbacks))
                    UIEventCallback.ExecuteList(changeCallbacks);
                else if (messageTarget != null && !string.IsNullOrEmpty(messageName))
                    messageTarget.SendMessage(messageName, selection, SendMessageOptions.DontRequireReceiver);
            }
            finally
            {
                notifyingList = previous;
            }
        }

        // ---- fonts

        public Object GetFont()
        {
            if (engineFont != null)
                return engineFont;
            if (kitFont != null)
                return kitFont;
            return legacyFont;
        }

        public void SetFont(Object font)
        {
            var dynamic = font as Font;
            var bitmap = font as UIBitmapFont;
            if (dynamic != null)
            {
                engineFont = dynamic;
                kitFont = null;
            }
            else if (bitmap != null)
            {
                kitFont = bitmap;
                engineFont = null;
            }
            else
                return;
            legacyFont = null;
        }

        public bool HasFont() { return engineFont != null || kitFont != null; }

        bool UsesFontSize() { return engineFont != null || kitFont == null; }

        public int GetEffectiveFontSize() { return UsesFontSize() ? fontSize : kitFont.GetDefaultSize(); }

        public float GetEffectiveFontScale() { return UsesFontSize() ? 1f : fontSize / (float)kitFont.GetDefaultSize(); }

        // ---- the face

        public bool IsOpen() { return dropDown != null; }

        public bool IsFaceDisabled()
        {
            var face = GetComponent<UIPushButton>();
            return face == null || !face.enabled;
        }

        public void SetFaceDisabled(bool disabled)
        {
            var face = GetComponent<UIPushButton>();
            if (face != null)
                face.enabled = !disabled;
        }

        // ---- engine messages

        protected void Awake() { HandleAwake(); }

        protected void Start() { HandleStart(); }

        protected void OnValidate() { NormalizeFont(); }

        protected void OnLocalize() { HandleLanguageChange(); }

        // A list that goes away takes its drop-down with it.
        protected void OnDisable() { Close(); }

        // Moves the older stored form into the current fields.
        public void HandleAwake()
        {
            if (UIEventCallback.IsListValid(changeCallbacks))
            {
                messageTarget = null;
                messageName = null;
            }
            if (legacyFont != null)
            {
                if (legacyFont.IsDynamic())
                {
                    engineFont = legacyFont.GetDynamicFont();
                    fontStyle = legacyFont.GetDynamicFontStyle();
                    legacyUsedDynamicFont = true;
                }
                else if (kitFont == null)
                {
                    kitFont = legacyFont;
                    legacyUsedDynamicFont = false;
                }
                legacyFont = null;
            }
            if (legacyTextScale != 0f)
            {
                fontSize = kitFont != null ? Mathf.RoundToInt(kitFont.GetDefaultSize() * legacyTextScale) : 16;
                legacyTextScale = 0f;
            }
            if (engineFont == null && kitFont != null && kitFont.IsDynamic())
            {
                engineFont = kitFont.GetDynamicFont();
                kitFont = null;
            }
        }

        // The older selection label becomes a change callback; the selection (the first item when
        // none) is notified once.
        public void HandleStart()
        {
            if (legacySelectionLabel != null)
            {
                UIEventCallback.AddToList(changeCallbacks, legacySelectionLabel.SetCurrentPopupSelection);
                legacySelectionLabel = null;
            }
            if (!Application.isPlaying)
                return;
            if (string.IsNullOrEmpty(selection))
            {
                if (items != null && items.Count > 0)
                    SetSelection(items[0]);
                return;
            }
            string kept = selection;
            selection = null;
            SetSelection(kept);
        }

        // After an edit of the stored fields: one font in its proper field.
        public void NormalizeFont()
        {
            Font dynamic = engineFont;
            UIBitmapFont bitmap = kitFont;
            engineFont = null;
            kitFont = null;
            if (dynamic != null && (bitmap == null || !legacyUsedDynamicFont))
            {
                engineFont = dynamic;
                legacyUsedDynamicFont = true;
            }
            else if (bitmap != null)
            {
                if (bitmap.IsDynamic())
                {
                    engineFont = bitmap.GetDynamicFont();
                    fontStyle = bitmap.GetDynamicFontStyle();
                    fontSize = bitmap.GetDefaultSize();
                    legacyUsedDynamicFont = true;
                }
                else
                {
                    kitFont = bitmap;
                    legacyUsedDynamicFont = false;
                }
            }
            else
            {
                engineFont = dynamic;
                legacyUsedDynamicFont = true;
            }
        }

        public void HandleLanguageChange()
        {
            if (localizeItems)
                NotifyChange();
        }

        // ---- UI events

        public void SelectionChanged(bool selected)
        {
            if (!selected)
                Close();
        }

        public void KeyPressed(KeyCode key)
        {
            if (!enabled || !gameObject.activeInHierarchy || !IsFaceDisabled())
                return;
            int i = itemLabels.IndexOf(highlightedLabel);
            if (i < 0)
                i = 0;
            switch (key)
            {
                case KeyCode.UpArrow:
                    if (i > 0)
                        SelectItem(itemLabels[i - 1], false);
                    break;
                case KeyCode.DownArrow:
                    if (i + 1 < itemLabels.count)
                        SelectItem(itemLabels[i + 1], false);
                    break;
                case KeyCode.Escape:
                    SelectionChanged(false);
                    break;
            }
        }

        public void ItemHoverChanged(GameObject item, bool over)
        {
            if (over && item != null)
                HighlightItem(item.GetComponent<UILabelWidget>(), false);
        }

        public void ItemPressChanged(GameObject item, bool pressed)
        {
            if (pressed && item != null)
                SelectItem(item.GetComponent<UILabelWidget>(), true);
        }

        // ---- opening

        bool CanOpen()
        {
            return enabled && gameObject.activeInHierarchy && dropDown == null && atlas != null && HasFont() &&
                   items != null && items.Count > 0;
        }

        // Opens the drop-down; a click that cannot open it (open already, or missing an atlas, a font
        // or items) closes it instead.
        public void Clicked()
        {
            if (!CanOpen())
            {
                Close();
                return;
            }
            itemLabels.Clear();
            Transform own = transform;
            if (panel == null)
                panel = UIPanel.Find(own);
            if (panel == null)
                return;
            SetFaceDisabled(true);

            Transform parent = own.parent;
            Bounds b = UIMath.CalculateRelativeBounds(parent, own);
            dropDown = new GameObject(kDropDownName);
            dropDown.layer = gameObject.layer;
            Transform dropTransform = dropDown.transform;
            dropTransform.parent = parent;
            dropTransform.localPosition = b.min;
            dropTransform.localRotation = Quaternion.identity;
            dropTransform.localScale = Vector3.one;

            dropDownBackground = UITools.AddSprite(dropDown, atlas, backgroundSprite);
            dropDownBackground.SetPivot(UIPivot.TopLeft);
            dropDownBackground.SetDepth(UITools.NextDepth(panel.gameObject));
            dropDownBackground.SetColor(backgroundColor);
            Vector4 border = dropDownBackground.GetBorder();
            float borderLeft = border.x, borderBottom = border.y;
            backgroundInsetBottom = borderBottom;
            dropDownBackground.transform.localPosition = new Vector3(0f, borderBottom, 0f);

            dropDownHighlight = UITools.AddSprite(dropDown, atlas, highlightSprite);
            dropDownHighlight.SetPivot(UIPivot.TopLeft);
            dropDownHighlight.SetColor(highlightColor);
            UISpriteData highlightRecord = dropDownHighlight.ResolveSprite();
            if (highlightRecord == null)
                return;

            float size = GetEffectiveFontSize();
            float scale = GetEffectiveFontScale();
            float lineHeight = size * scale;
            float width = 0f;
            float y = -itemMargin.y;
            int labelSize = kitFont != null ? kitFont.GetDefaultSize() : fontSize;
            float left = borderLeft + itemMargin.x;
            for (int i = 0; i < items.Count; ++i)
            {
                string item = items[i] ?? "";
                UILabelWidget label = MakeItemLabel(item, labelSize, scale, new Vector3(left, y, -1f));
                y -= lineHeight + itemMargin.y;
                width = Mathf.Max(width, label.GetPrintedSize().x);
                UIEventForwarder forwarder = UIEventForwarder.Get(label.gameObject);
                forwarder.onToggle1 = ItemHoverChanged;
                forwarder.onToggle2 = ItemPressChanged;
                forwarder.userData = item;
                if (item == selection || (i == 0 && string.IsNullOrEmpty(selection)))
                    HighlightItem(label, true);
                itemLabels.Add(label);
            }

            width = Mathf.Max(width, b.size.x * scale - 2f * left);
            for (int i = 0; i < itemLabels.count; ++i)
            {
                UILabelWidget label = itemLabels.items[i];
                BoxCollider box = UITools.AddWidgetCollider(label.gameObject);
                if (box == null)
                    continue;
                // The box spans the whole row, not the printed text: autofitting would shrink it.
                label.autoFitCollider = false;
                box.center = new Vector3(width / scale * 0.5f, -size * 0.5f, box.center.z);
                box.size = new Vector3(width / scale, (lineHeight + itemMargin.y) / scale, 1f);
            }

            width += 2f * left;
            y -= borderBottom;
            dropDownBackground.SetWidth(Mathf.RoundToInt(width));
            dropDownBackground.SetHeight(Mathf.RoundToInt(-y));
            float p = 2f * atlas.GetPixelSize();
            dropDownHighlight.SetWidth(Mathf.RoundToInt(width - 2f * left + highlightRecord.insetLeft * p));
            dropDownHighlight.SetHeight(Mathf.RoundToInt(lineHeight + highlightRecord.insetTop * p));

            bool above = OpensAbove();
            if (animated)
            {
                float bottom = y + lineHeight;
                AnimateIn(dropDownHighlight, above, bottom);
                for (int i = 0; i < itemLabels.count; ++i)
                    AnimateIn(itemLabels.items[i], above, bottom);
                FadeIn(dropDownBackground);
                GrowIn(dropDownBackground, above, bottom);
            }
            if (above)
                dropTransform.localPosition = new Vector3(b.min.x, b.max.y - y - borderBottom, b.min.z);
        }

        UILabelWidget MakeItemLabel(string item, int labelSize, float scale, Vector3 position)
        {
            var label = UITools.AddWidget<UILabelWidget>(dropDown);
            label.SetPivot(UIPivot.TopLeft);
            label.SetBitmapFont(kitFont);
            label.SetDynamicFont(engineFont);
            label.SetFontSize(labelSize);
            label.SetFontStyle(fontStyle);
            label.SetText(localizeItems ? UILocalization.Lookup(item) : item);
            label.SetColor(textColor);
            Transform t = label.transform;
            t.localPosition = position;
            label.SetOverflow(UILabelOverflow.GrowBoth);
            label.SnapToPixels();
            if (scale != 1f)
                t.localScale = new Vector3(scale, scale, scale);
            return label;
        }

        bool OpensAbove()
        {
            if (placement == UIListPlacement.PlaceAbove)
                return true;
            if (placement != UIListPlacement.AutoPlace)
                return false;
            UICamera events = UICamera.FindEventCameraForLayer(gameObject.layer);
            if (events == null)
                return false;
            Camera eye = events.GetOwnCamera();
            return eye != null && eye.WorldToViewportPoint(transform.position).y < 0.5f;
        }

        // ---- highlighting and selecting

        public void HighlightItem(UILabelWidget label, bool instant)
        {
            if (dropDownHighlight == null || label == null)
                return;
            var sliding = label.GetComponent<UIPositionTween>();
            if (sliding != null && sliding.enabled)
                return;
            highlightedLabel = label;
            UISpriteData record = dropDownHighlight.ResolveSprite();
            if (record == null)
                return;
            float k = atlas != null ? atlas.GetPixelSize() : 1f;
            Vector3 target = label.transform.localPosition + new Vector3(-record.insetLeft * k, record.insetTop * k, 1f);
            if (instant || !animated)
                dropDownHighlight.transform.localPosition = target;
            else
                UIPositionTween.Begin(dropDownHighlight.gameObject, kAnimationSeconds, target).easing = UITweenEasing.SineOut;
        }

        public void SelectItem(UILabelWidget label, bool instant)
        {
            if (label == null)
                return;
            HighlightItem(label, instant);
            var forwarder = label.GetComponent<UIEventForwarder>();
            SetSelection(forwarder != null ? forwarder.userData as string : null);
            UISoundTrigger[] sounds = GetComponents<UISoundTrigger>();
            for (int i = 0; i < sounds.Length; ++i)
                if (sounds[i].trigger == UISoundTriggerEvent.Click)
                    UITools.PlaySoundScaled(sounds[i].clip, sounds[i].volume, 1f);
        }

        // ---- animations

        static void FadeIn(UIWidget widget)
        {
            Color c = widget.GetColor();
            widget.SetColor(new Color(c.r, c.g, c.b, 0f));
            UIColorTween.Begin(widget.gameObject, kAnimationSeconds, c).easing = UITweenEasing.SineOut;
        }

        static void SlideIn(UIWidget widget, bool above, float bottom)
        {
            Transform t = widget.transform;
            Vector3 target = t.localPosition;
            t.localPosition = new Vector3(target.x, above ? bottom : 0f, target.z);
            UIPositionTween.Begin(widget.gameObject, kAnimationSeconds, target).easing = UITweenEasing.SineOut;
        }

        static void AnimateIn(UIWidget widget, bool above, float bottom)
        {
            FadeIn(widget);
            SlideIn(widget, above, bottom);
        }

        void GrowIn(UIWidget widget, bool above, float bottom)
        {
            float m = GetEffectiveFontSize() * GetEffectiveFontScale() + 2f * backgroundInsetBottom;
            Transform t = widget.transform;
            t.localScale = new Vector3(1f, m / widget.height, 1f);
            UIScaleTween.Begin(widget.gameObject, kAnimationSeconds, Vector3.one).easing = UITweenEasing.SineOut;
            if (!above)
                return;
            Vector3 before = t.localPosition;
            t.localPosition = new Vector3(before.x, before.y - (widget.height - m), before.z);
            UIPositionTween.Begin(widget.gameObject, kAnimationSeconds, before).easing = UITweenEasing.SineOut;
        }

        // ---- closing

        public void Close()
        {
            if (dropDown == null)
                return;
            itemLabels.Clear();
            SetFaceDisabled(false);
            if (animated)
            {
                UIWidget[] widgets = dropDown.GetComponentsInChildren<UIWidget>();
                for (int i = 0; i < widgets.Length; ++i)
                {
                    Color c = widgets[i].GetColor();
                    UIColorTween.Begin(widgets[i].gameObject, kAnimationSeconds, new Color(c.r, c.g, c.b, 0f)).easing = UITweenEasing.SineOut;
                }
                Collider[] colliders = dropDown.GetComponentsInChildren<Collider>();
                for (int i = 0; i < colliders.Length; ++i)
                    colliders[i].enabled = false;
                Object.Destroy(dropDown, kAnimationSeconds);
            }
            else
                Object.Destroy(dropDown);
            dropDownBackground = null;
            dropDownHighlight = null;
            dropDown = null;
        }
    }
}
