using System;
using System.Collections;
using System.Collections.Generic;

namespace VorelEngine
{
    // Text-editing settings of a skin.
    [Serializable]
    public sealed partial class GUISettings
    {
        [SerializeField] private bool m_DoubleClickSelectsWord = true;
        [SerializeField] private bool m_TripleClickSelectsLine = true;
        [SerializeField] private Color m_CursorColor = Color.white;
        [SerializeField] private float m_CursorFlashSpeed = -1;
        [SerializeField] private Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);

        private static GUISettings s_Default;

        public bool doubleClickSelectsWord { get { return m_DoubleClickSelectsWord; } set { m_DoubleClickSelectsWord = value; } }
        public bool tripleClickSelectsLine { get { return m_TripleClickSelectsLine; } set { m_TripleClickSelectsLine = value; } }
        public Color cursorColor { get { return m_CursorColor; } set { m_CursorColor = value; } }
        public Color selectionColor { get { return m_SelectionColor; } set { m_SelectionColor = value; } }

        // Seconds per blink cycle; a negative (or NaN) setting reads as the platform's value.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0 ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }

        // The settings of the GUI's current skin; defaults while no skin is current.
        internal static GUISettings OfCurrentSkin
        {
            get
            {
                GUISkin skin = GUI.s_Skin;
                if ((object)skin != null && skin.m_Settings != null)
                    return skin.m_Settings;
                return s_Default ?? (s_Default = new GUISettings());
            }
        }
    }

    // The styles of the built-in controls, the author's own styles by name, a default font and the
    // text-editing settings. The name table is built on first use and rebuilt by every setter.
    public sealed partial class GUISkin : ScriptableObject
    {
        [SerializeField] private Font m_Font;
        [SerializeField] private GUIStyle m_box;
        [SerializeField] private GUIStyle m_button;
        [SerializeField] private GUIStyle m_toggle;
        [SerializeField] private GUIStyle m_label;
        [SerializeField] private GUIStyle m_textField;
        [SerializeField] private GUIStyle m_textArea;
        [SerializeField] private GUIStyle m_window;
        [SerializeField] private GUIStyle m_horizontalSlider;
        [SerializeField] private GUIStyle m_horizontalSliderThumb;
        [SerializeField] private GUIStyle m_verticalSlider;
        [SerializeField] private GUIStyle m_verticalSliderThumb;
        [SerializeField] private GUIStyle m_horizontalScrollbar;
        [SerializeField] private GUIStyle m_horizontalScrollbarThumb;
        [SerializeField] private GUIStyle m_horizontalScrollbarLeftButton;
        [SerializeField] private GUIStyle m_horizontalScrollbarRightButton;
        [SerializeField] private GUIStyle m_verticalScrollbar;
        [SerializeField] private GUIStyle m_verticalScrollbarThumb;
        [SerializeField] private GUIStyle m_verticalScrollbarUpButton;
        [SerializeField] private GUIStyle m_verticalScrollbarDownButton;
        [SerializeField] private GUIStyle m_ScrollView;
        [SerializeField] internal GUIStyle[] m_CustomStyles;
        [SerializeField] internal GUISettings m_Settings = new GUISettings();

        private Dictionary<string, GUIStyle> m_Styles;

        internal static GUISkin current;
        private static GUIStyle s_Error;

        // The registration names of the built-in styles, in table order; later controls find their
        // part styles by suffix ("horizontalscrollbar" + "thumb", + "leftbutton", ...).
        internal static readonly string[] BuiltinStyleNames = {
            "box", "button", "toggle", "label", "window", "textfield", "textarea",
            "horizontalslider", "horizontalsliderthumb", "verticalslider", "verticalsliderthumb",
            "horizontalscrollbar", "horizontalscrollbarthumb", "horizontalscrollbarleftbutton",
            "horizontalscrollbarrightbutton", "verticalscrollbar", "verticalscrollbarthumb",
            "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview"
        };

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        // Called by the engine when the skin object is enabled (also after a load).
        internal void OnEnable()
        {
            Apply();
            Dictionary<string, GUIStyle>.ValueCollection.Enumerator styles = m_Styles.Values.GetEnumerator();
            try
            {
                while (styles.MoveNext())
                    styles.Current.CreateObjectReferences();
            }
            finally
            {
                styles.Dispose();
            }
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                if (current == this)
                    GUIStyle.SetDefaultFont(m_Font);
                Apply();
            }
        }

        public GUIStyle box { get { return m_box; } set { m_box = value; Apply(); } }
        public GUIStyle button { get { return m_button; } set { m_button = value; Apply(); } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; Apply(); } }
        public GUIStyle label { get { return m_label; } set { m_label = value; Apply(); } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; Apply(); } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; Apply(); } }
        public GUIStyle window { get { return m_window; } set { m_window = value; Apply(); } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } set { m_horizontalSlider = value; Apply(); } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } set { m_horizontalSliderThumb = value; Apply(); } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } set { m_verticalSlider = value; Apply(); } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } set { m_verticalSliderThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } set { m_horizontalScrollbar = value; Apply(); } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } set { m_horizontalScrollbarThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbarLeftButton { get { return m_horizontalScrollbarLeftButton; } set { m_horizontalScrollbarLeftButton = value; Apply(); } }
        public GUIStyle horizontalScrollbarRightButton { get { return m_horizontalScrollbarRightButton; } set { m_horizontalScrollbarRightButton = value; Apply(); } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } set { m_verticalScrollbar = value; Apply(); } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } set { m_verticalScrollbarThumb = value; Apply(); } }
        public GUIStyle verticalScrollbarUpButton { get { return m_verticalScrollbarUpButton; } set { m_verticalScrollbarUpButton = value; Apply(); } }
        public GUIStyle verticalScrollbarDownButton { get { return m_verticalScrollbarDownButton; } set { m_verticalScrollbarDownButton = value; Apply(); } }
        public GUIStyle scrollView { get { return m_ScrollView; } set { m_ScrollView = value; Apply(); } }

        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; Apply(); } }

        public GUISettings settings { get { return m_Settings; } }

        // The style of failed lookups: red text and a stretched height make a wrong name visible.
        internal static GUIStyle error
        {
            get { return s_Error ?? (s_Error = new GUIStyle()); }
        }

        public void Apply()
        {
            if (m_CustomStyles == null)
                Debug.Log("The skin has no custom styles array (customStyles is null): only its built-in styles are listed.");
            BuildStyleCache();
        }

        private static GUIStyle Filled(ref GUIStyle field)
        {
            return field ?? (field = new GUIStyle());
        }

        // Enters the built-in styles under their registration names, then the custom styles under
        // their own; the first style entered under a name keeps it (letter case ignored), and one
        // warning per build names the styles that were left out (also those without a name).
        private void BuildStyleCache()
        {
            GUIStyle[] builtins = {
                Filled(ref m_box), Filled(ref m_button), Filled(ref m_toggle), Filled(ref m_label), Filled(ref m_window),
                Filled(ref m_textField), Filled(ref m_textArea), Filled(ref m_horizontalSlider),
                Filled(ref m_horizontalSliderThumb), Filled(ref m_verticalSlider), Filled(ref m_verticalSliderThumb),
                Filled(ref m_horizontalScrollbar), Filled(ref m_horizontalScrollbarThumb),
                Filled(ref m_horizontalScrollbarLeftButton), Filled(ref m_horizontalScrollbarRightButton),
                Filled(ref m_verticalScrollbar), Filled(ref m_verticalScrollbarThumb), Filled(ref m_verticalScrollbarUpButton),
                Filled(ref m_verticalScrollbarDownButton), Filled(ref m_ScrollView)
            };
            var styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            for (int i = 0; i < builtins.Length; ++i)
            {
                styles.Add(BuiltinStyleNames[i], builtins[i]);
                builtins[i].name = BuiltinStyleNames[i];
            }
            string refused = null;
            if (m_CustomStyles != null)
            {
                for (int i = 0; i < m_CustomStyles.Length; ++i)
                {
                    GUIStyle style = m_CustomStyles[i];
                    if (style == null)
                        continue;
                    string name = style.name;
                    if (string.IsNullOrEmpty(name) || styles.ContainsKey(name))
                    {
                        refused = (refused == null ? "" : refused + ", ") + (string.IsNullOrEmpty(name) ? "(no name) at " + i : "'" + name + "' at " + i);
                        continue;
                    }
                    styles.Add(name, style);
                }
            }
            if (refused != null)
                Debug.LogWarning("The skin '" + SkinName() + "' has custom styles whose names are taken (the first style keeps the name): " + refused);
            m_Styles = styles;
            error.stretchHeight = true;
            error.normal.textColor = Color.red;
        }

        private string SkinName()
        {
            return this == null ? "" : name;
        }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Event e = Event.current;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + SkinName() + "' " +
                             (e != null ? e.type.ToString() : "(no event)"));
            return error;
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("The GUI skin was destroyed: no style can be found in it.");
                return null;
            }
            if (m_Styles == null)
                BuildStyleCache();
            GUIStyle style;
            if (styleName != null && m_Styles.TryGetValue(styleName, out style))
                return style;
            return null;
        }

        internal void MakeCurrent()
        {
            current = this;
            GUIStyle.SetDefaultFont(m_Font);
        }

        public IEnumerator GetEnumerator()
        {
            if (m_Styles == null)
                BuildStyleCache();
            return m_Styles.Values.GetEnumerator();
        }
    }
}
