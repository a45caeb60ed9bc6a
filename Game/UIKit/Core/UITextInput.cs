using System;
using System.Collections.Generic;
using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UITextInputKind
    {
        Plain = 0,
        // Keyboard autocorrection on.
        AutoCorrected = 1,
        // A secret value: masked display, secure keyboard, never saved.
        Masked = 2,
    }

    public enum UIInputFilter
    {
        AnyText = 0,
        WholeNumber = 1,
        DecimalNumber = 2,
        LettersAndDigits = 3,
        LowercaseName = 4,
        PersonName = 5,
    }

    // Turns a label into an editable text field. The field is edited while the event camera has
    // its object selected: on the phone platforms through the on-screen keyboard (its text taken
    // frame by frame), elsewhere the input method's composition string shows at the caret, which
    // is always at the end of the value. Every character passes the validator or the built-in
    // filter; the value is cut to maxChars, masked when secret, scrolled so the caret stays in a
    // clipped label, replaced by the placeholder while empty, and can be kept in the player
    // preferences. Main thread only: one field edits at a time.
    public class UITextInput : MonoBehaviour
    {
        // The text so far, the position of the new character and the character; 0 rejects it.
        public delegate char Validator(string text, int position, char character);

        const int kPlatformPhone = 8, kPlatformTablet = 11;
        // The platform whose values arrive with their line breaks escaped.
        const int kPlatformEscapedText = 22;
        public const string kMask = "*";
        // For kit fonts without a glyph for '*'.
        public const string kMaskAlternative = "\u2022";
        public const string kMinusMarker = "-";
        public const string kDecimalMarker = ".";
        public const string kApostropheMarker = "'";
        // A backslash and an n in a set or stored value become a line feed.
        public const string kEscapedLineBreak = "\\n";
        public const string kLineBreak = "\n";

        public UILabelWidget label;
        public string savePrefsKey;
        public VorelEngine.Object reservedReference;
        public List<UIEventCallback> submitCallbacks = new List<UIEventCallback>();
        public List<UIEventCallback> changeCallbacks = new List<UIEventCallback>();
        [NonSerialized] public Validator validator;
        public string value;
        public string placeholderText = "";
        public string lastKeyboardText = "";
        public UITextInputKind inputKind = UITextInputKind.Plain;
        public TouchScreenKeyboardType keyboardType = TouchScreenKeyboardType.Default;
        public UIInputFilter inputFilter = UIInputFilter.AnyText;
        // 0 or less: no limit.
        public int maxChars;
        public Color focusedTextColor = Color.white;
        // Stored settings the field itself does not read: the label's overlay printing takes the
        // caret and highlight colours as arguments.
        public Color cursorColor = new Color(1f, 1f, 1f, 0.8f);
        public Color markColor = new Color(1f, 0.8745098f, 0.5529412f, 0.5f);
        public Color defaultColor = Color.white;
        public float labelLocalX;
        public bool needsInit = true;
        public UIPivot labelPivot;
        public bool valueUnset = true;

        // The field whose callbacks run; callbacks of any field are not run meanwhile.
        public static UITextInput current;
        // The field being edited.
        public static UITextInput selection;
        // Leading display characters scrolled out of the selected field's label.
        public static int scrollOffset;
        public static TouchScreenKeyboard keyboard;

        // ---- value

        public string GetValue()
        {
            if (needsInit)
                Init();
            return value;
        }

        public string GetText() { return GetValue(); }

        public void SetText(string text) { SetValue(text); }

        public void SetValue(string text)
        {
            if (needsInit)
                Init();
            scrollOffset = 0;
            if (text != null && Application.platform == kPlatformEscapedText)
                text = text.Replace(kEscapedLineBreak, kLineBreak);
            text = Validate(text);
            if (IsSelected() && keyboard != null && lastKeyboardText != text)
            {
                keyboard.text = text;
                lastKeyboardText = text;
            }
            if (value == text)
                return;
            value = text;
            valueUnset = false;
            if (!IsSelected())
                SaveToPrefs(text);
            RefreshShownText();
            ExecuteOnChange();
        }

        public string GetDefaultText()
        {
            if (needsInit)
                Init();
            return placeholderText;
        }

        public void SetDefaultText(string text)
        {
            if (needsInit)
                Init();
            placeholderText = text;
            RefreshShownText();
        }

        // The caret is always at the end of the value; the setters change nothing.
        public int GetCursorPosition() { return ValueLength(); }
        public int GetSelectionStart() { return ValueLength(); }
        public int GetSelectionEnd() { return ValueLength(); }
        public int cursorPosition { get { return ValueLength(); } set { } }
        public int selectionStart { get { return ValueLength(); } set { } }
        public int selectionEnd { get { return ValueLength(); } set { } }

        int ValueLength()
        {
            string text = GetValue();
            return text != null ? text.Length : 0;
        }

        // ---- filtering

        // Every character through the validator (else the built-in filter), then the cut to
        // maxChars, which never splits a surrogate pair.
        public string Validate(string text)
        {
            if (string.IsNullOrEmpty(text))
                return "";
            var builder = new StringBuilder(text.Length);
            // A disabled field's built-in filter passes every character.
            bool filterOn = validator == null && inputFilter != UIInputFilter.AnyText && enabled;
            var markers = new FilterMarkers();
            for (int i = 0; i < text.Length; ++i)
            {
                // Characters past the limit are cut anyway.
                if (maxChars > 0 && builder.Length > maxChars)
                    break;
                char c = text[i];
                // A validator sees the text so far: one copy of it per character.
                if (validator != null)
                    c = validator(builder.ToString(), builder.Length, c);
                else if (filterOn)
                {
                    // The built-in filter looks only at the markers so far and the last character.
                    int length = builder.Length;
                    char last = length > 0 ? builder[length - 1] : ' ';
                    char next = length > 0 ? last : '\n';
                    c = FilterChar(length, last, next, markers, c);
                }
                if (c == 0)
                    continue;
                builder.Append(c);
                markers.Note(c);
            }
            if (maxChars > 0 && builder.Length > maxChars)
            {
                int cut = maxChars;
                if (char.IsHighSurrogate(builder[cut - 1]) && char.IsLowSurrogate(builder[cut]))
                    --cut;
                builder.Length = cut;
            }
            return builder.ToString();
        }

        // Which marker texts the text holds so far.
        struct FilterMarkers
        {
            public bool minus, decimalPoint, apostrophe;

            public void Note(char c)
            {
                minus |= c == kMinusMarker[0];
                decimalPoint |= c == kDecimalMarker[0];
                apostrophe |= c == kApostropheMarker[0];
            }

            public static FilterMarkers Of(string text)
            {
                var markers = new FilterMarkers();
                if (text != null)
                {
                    markers.minus = text.Contains(kMinusMarker);
                    markers.decimalPoint = text.Contains(kDecimalMarker);
                    markers.apostrophe = text.Contains(kApostropheMarker);
                }
                return markers;
            }
        }

        // The built-in filter: the character to append, or 0. Case changes are ASCII only.
        public char ValidateChar(string text, int position, char c)
        {
            if (inputFilter == UIInputFilter.AnyText || !enabled)
                return c;
            if (text == null)
                text = "";
            int length = text.Length;
            char last = length > 0 ? text[Mathf.Clamp(position, 0, length - 1)] : ' ';
            char next = length > 0 ? text[Mathf.Clamp(position + 1, 0, length - 1)] : '\n';
            return FilterChar(position, last, next, FilterMarkers.Of(text), c);
        }

        char FilterChar(int position, char last, char next, FilterMarkers markers, char c)
        {
            bool digit = c >= '0' && c <= '9';
            bool lower = c >= 'a' && c <= 'z';
            bool upper = c >= 'A' && c <= 'Z';
            switch (inputFilter)
            {
                case UIInputFilter.WholeNumber:
                case UIInputFilter.DecimalNumber:
                    if (digit)
                        return c;
                    if (c == '-' && position == 0 && !markers.minus)
                        return c;
                    if (inputFilter == UIInputFilter.DecimalNumber && c == '.' && !markers.decimalPoint)
                        return c;
                    return (char)0;
                case UIInputFilter.LettersAndDigits:
                    return upper || lower || digit ? c : (char)0;
                case UIInputFilter.LowercaseName:
                    if (upper)
                        return (char)(c + ('a' - 'A'));
                    return lower || digit ? c : (char)0;
                case UIInputFilter.PersonName:
                    if (lower)
                        return last == ' ' ? (char)(c - ('a' - 'A')) : c;
                    if (upper)
                        return last == ' ' || last == '\'' ? c : (char)(c + ('a' - 'A'));
                    if (c == '\'')
                        return last != ' ' && last != '\'' && next != '\'' && !markers.apostrophe ? c : (char)0;
                    if (c == ' ')
                        return last != ' ' && last != '\'' && next != ' ' && next != '\'' ? c : (char)0;
                    return (char)0;
                default:
                    return (char)0;
            }
        }

        // ---- display

        void Init()
        {
            if (!needsInit || label == null)
                return;
            needsInit = false;
            placeholderText = label.text;
            defaultColor = label.color;
            label.SetEncoding(false);
            if (label.alignment == UITextAlignment.Justified)
            {
                label.SetAlignment(UITextAlignment.Left);
                Debug.LogWarning("A text input's label cannot be justified: its alignment is set to Left", this);
            }
            labelPivot = label.pivot;
            labelLocalX = label.transform.localPosition.x;
            RefreshShownText();
        }

        public void RefreshShownText()
        {
            if (label == null)
                return;
            if (needsInit)
                Init();
            bool selected = IsSelected();
            string shown = GetValue() ?? "";
            string composition = Input.compositionString ?? "";
            bool empty = shown.Length == 0 && composition.Length == 0;
            label.SetColor(empty && !selected ? defaultColor : focusedTextColor);
            string display;
            if (empty)
            {
                display = selected ? "" : placeholderText;
                RestoreLabelPivot();
            }
            else
            {
                if (inputKind == UITextInputKind.Masked)
                    shown = Masked(shown);
                int caret = selected ? Math.Min(shown.Length, value != null ? value.Length : 0) : 0;
                display = selected && composition.Length > 0 ? shown.Substring(0, caret) + composition + shown.Substring(caret) : shown;
                if (selected && label.overflow == UILabelOverflow.Clip)
                {
                    int fit = label.FindFitStart(display);
                    if (fit == 0)
                    {
                        scrollOffset = 0;
                        RestoreLabelPivot();
                    }
                    else if (caret < scrollOffset || fit < scrollOffset)
                    {
                        scrollOffset = caret < scrollOffset ? caret : fit;
                        SetPivotLeft();
                    }
                    else
                    {
                        int need = label.FindFitStart(display.Substring(0, caret));
                        if (scrollOffset < need)
                        {
                            scrollOffset = need;
                            SetPivotRight();
                        }
                    }
                    display = display.Substring(Math.Min(scrollOffset, display.Length));
                }
                else
                {
                    scrollOffset = 0;
                    RestoreLabelPivot();
                }
            }
            label.SetText(display);
        }

        // One mask per character (a surrogate pair is one character).
        string Masked(string text)
        {
            UIBitmapFont font = label.GetBitmapFont();
            UIBitmapFontData table = font != null && !font.IsDynamic() ? font.GetFontData() : null;
            string mask = table != null && table.FindGlyph('*') == null ? kMaskAlternative : kMask;
            var builder = new StringBuilder(text.Length * mask.Length);
            for (int i = 0; i < text.Length; ++i)
                if (!(char.IsLowSurrogate(text[i]) && i > 0 && char.IsHighSurrogate(text[i - 1])))
                    builder.Append(mask);
            return builder.ToString();
        }

        void SetPivotLeft() { SetPivotColumn(0f); }

        void SetPivotRight() { SetPivotColumn(1f); }

        void SetPivotColumn(float x)
        {
            Vector2 offset = UIMath.GetPivotOffset(labelPivot);
            offset.x = x;
            label.SetPivot(UIMath.PivotFromOffset(offset));
        }

        void RestoreLabelPivot()
        {
            if (label != null && label.pivot != labelPivot)
                label.SetPivot(labelPivot);
        }

        // ---- selection

        public bool IsSelected() { return selection == this; }

        public bool isSelected { get { return IsSelected(); } }

        // The change, and with it the selection events, happens at the end of the frame.
        public void SetSelected(bool selected)
        {
            if (selected)
                UICamera.SetSelectedObject(gameObject);
            else if (IsSelected())
                UICamera.SetSelectedObject(null);
        }

        public void DropFocus() { SetSelected(false); }

        // The event camera's selection event.
        protected virtual void SelectionChanged(bool selected)
        {
            if (selected)
                HandleSelect();
            else
                HandleDeselect();
        }

        void HandleSelect()
        {
            selection = this;
            if (needsInit)
                Init();
            if (label == null || !UITools.IsBehaviourActive(this))
                return;
            label.SetColor(focusedTextColor);
            int platform = Application.platform;
            if (platform == kPlatformPhone || platform == kPlatformTablet)
            {
                string text = value ?? "";
                if (inputKind == UITextInputKind.Masked)
                    keyboard = TouchScreenKeyboard.Open(text, TouchScreenKeyboardType.Default, false, false, true);
                else
                    keyboard = TouchScreenKeyboard.Open(text, keyboardType, inputKind == UITextInputKind.AutoCorrected,
                                                        label.lineLimit != 1, false, false, placeholderText);
            }
            else
            {
                // The input method's window opens at the label's bottom-left corner.
                Vector3 corner = label.GetWorldCorners()[0];
                Camera eye = UICamera.activeCamera;
                Vector3 screen = eye != null ? eye.WorldToScreenPoint(corner) : corner;
                Input.imeCompositionMode = IMECompositionMode.On;
                Input.compositionCursorPos = new Vector2(screen.x, Screen.height - screen.y);
                scrollOffset = 0;
            }
            RefreshShownText();
        }

        void HandleDeselect()
        {
            if (needsInit)
                Init();
            if (label != null && UITools.IsBehaviourActive(this))
            {
                value = GetValue();
                if (keyboard != null)
                {
                    keyboard.active = false;
                    keyboard = null;
                }
                if (string.IsNullOrEmpty(value))
                {
                    label.SetText(placeholderText);
                    label.SetColor(defaultColor);
                }
                else
                    label.SetText(value);
                Input.imeCompositionMode = IMECompositionMode.Auto;
                RestoreLabelPivot();
            }
            if (selection == this)
                selection = null;
            RefreshShownText();
        }

        // ---- engine messages

        void Start() { HandleStart(); }

        void Update() { HandleUpdate(); }

        public void HandleStart()
        {
            if (needsInit)
                Init();
            if (valueUnset)
                RestoreSavedValue();
            else
                SetValue(value != null ? value.Replace(kEscapedLineBreak, kLineBreak) : null);
        }

        // Takes the keyboard's text while this field edits; done submits (unless cancelled) and
        // ends the editing. A cancelled keyboard reports its opening text again: the value typed
        // so far stays.
        public void HandleUpdate()
        {
            if (keyboard == null || selection != this)
                return;
            bool done = keyboard.done;
            if (!done || !keyboard.wasCanceled)
            {
                string text = keyboard.text;
                if (lastKeyboardText != text)
                {
                    lastKeyboardText = text;
                    SetValue(text);
                }
            }
            if (!done)
                return;
            if (!keyboard.wasCanceled)
                Submit();
            keyboard = null;
            SetSelected(false);
            lastKeyboardText = "";
        }

        // ---- callbacks and saving

        public void Submit()
        {
            if (!UITools.IsBehaviourActive(this))
                return;
            value = GetValue();
            if (current == null)
            {
                current = this;
                try
                {
                    UIEventCallback.ExecuteList(submitCallbacks);
                }
                finally
                {
                    current = null;
                }
            }
            SaveToPrefs(value);
        }

        void ExecuteOnChange()
        {
            if (current != null || !UIEventCallback.IsListValid(changeCallbacks))
                return;
            current = this;
            try
            {
                UIEventCallback.ExecuteList(changeCallbacks);
            }
            finally
            {
                current = null;
            }
        }

        // A secret value never goes into the preferences file.
        public void SaveToPrefs(string text)
        {
            if (string.IsNullOrEmpty(savePrefsKey) || inputKind == UITextInputKind.Masked)
                return;
            if (string.IsNullOrEmpty(text))
                PlayerPrefs.DeleteKey(savePrefsKey);
            else
                PlayerPrefs.SetString(savePrefsKey, text);
        }

        public void StoreSavedValue() { SaveToPrefs(value); }

        public void RestoreSavedValue()
        {
            if (!string.IsNullOrEmpty(savePrefsKey) && PlayerPrefs.HasKey(savePrefsKey))
                SetValue(PlayerPrefs.GetString(savePrefsKey));
        }
    }
}
