using System;

namespace VorelEngine
{
    // How DrawTexture fits an image into its rectangle.
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2
    }

    // The GUI's shared state and the simple controls. Colours, flags, depth and tooltips live in the
    // native GUI state; the skin, the control-kind hints and the scroll bookkeeping live here.
    public sealed partial class GUI
    {
        private static float s_ScrollStepSize = 10f;
        internal static int s_HotTextField = -1;
        private static readonly int s_BoxHint = "Box".GetHashCode();
        private static readonly int s_RepeatButtonHint = "repeatButton".GetHashCode();
        internal static readonly int s_ToggleHint = "Toggle".GetHashCode();
        internal static readonly int s_ButtonGridHint = "ButtonGrid".GetHashCode();
        internal static readonly int s_SliderHint = "Slider".GetHashCode();
        internal static readonly int s_BeginGroupHint = "BeginGroup".GetHashCode();
        internal static readonly int s_ScrollViewHint = "scrollView".GetHashCode();
        // Seconds of Time.realtimeSinceStartup: monotonic, and the player's virtual clock in tests.
        private static float s_NextScrollStepTime;
        internal static int s_ScrollControlID;
        private static int s_ScrollTroughSide;
        internal static GUISkin s_Skin;
        private static Rect s_ToolTipRect;
        // Stands in for the built-in skin when the data has none, so the controls still draw.
        private static GUISkin s_FallbackSkin;

        // The hints of the control kinds, in the order Box, RepeatButton, Toggle, ButtonGrid,
        // Slider, BeginGroup, ScrollView.
        internal static int[] ControlHints
        {
            get { return new[] {s_BoxHint, s_RepeatButtonHint, s_ToggleHint, s_ButtonGridHint, s_SliderHint, s_BeginGroupHint, s_ScrollViewHint}; }
        }

        internal static float scrollStepSize { get { return s_ScrollStepSize; } set { s_ScrollStepSize = value; } }
        internal static float nextScrollStepTime { get { return s_NextScrollStepTime; } set { s_NextScrollStepTime = value; } }
        internal static int scrollTroughSide { get { return s_ScrollTroughSide; } set { s_ScrollTroughSide = value; } }

        // The skin of the controls drawn without a style; null (or a destroyed skin) selects the
        // default skin.
        public static GUISkin skin
        {
            get
            {
                GUIUtility.CheckGUIDepth();
                return s_Skin;
            }
            set
            {
                GUIUtility.CheckGUIDepth();
                DoSetSkin(value);
            }
        }

        internal static void DoSetSkin(GUISkin newSkin)
        {
            if (!newSkin)
                newSkin = GUIUtility.GetDefaultSkin();
            if (!newSkin)
            {
                if (!s_FallbackSkin)
                {
                    s_FallbackSkin = ScriptableObject.CreateInstance<GUISkin>();
                    s_FallbackSkin.name = "Fallback skin";
                }
                newSkin = s_FallbackSkin;
            }
            s_Skin = newSkin;
            newSkin.MakeCurrent();
        }

        public static Color color
        {
            get { Color value; INTERNAL_get_color(out value); return value; }
            set { INTERNAL_set_color(ref value); }
        }

        public static Color backgroundColor
        {
            get { Color value; INTERNAL_get_backgroundColor(out value); return value; }
            set { INTERNAL_set_backgroundColor(ref value); }
        }

        public static Color contentColor
        {
            get { Color value; INTERNAL_get_contentColor(out value); return value; }
            set { INTERNAL_set_contentColor(ref value); }
        }

        // The GUI matrix of the clip stack; one that cannot be inverted is refused there.
        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set { GUIClip.SetMatrix(value); }
        }

        // The tooltip of the control under the mouse, else of the keyboard control; never null.
        public static string tooltip
        {
            get { return Internal_GetTooltip() ?? string.Empty; }
            set { Internal_SetTooltip(value); }
        }

        // The tooltip of the control under the mouse only; null when none.
        public static string mouseTooltip
        {
            get { return Internal_GetMouseTooltip(); }
        }

        public static Rect tooltipRect
        {
            get { return s_ToolTipRect; }
            set { s_ToolTipRect = value; }
        }

        // ---- labels ----

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), s_Skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), s_Skin.label); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, s_Skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.Temp(image), style); }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            INTERNAL_CALL_DoLabel(ref position, content, style.m_Ptr);
        }

        // ---- textures ----

        public static void DrawTexture(Rect position, Texture image)
        {
            DrawTexture(position, image, ScaleMode.StretchToFill, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode)
        {
            DrawTexture(position, image, scaleMode, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
        {
            Event e = Event.current;
            if (e == null || e.type != EventType.Repaint)
                return;
            if (image == null)
            {
                Debug.LogWarning("null texture passed to GUI.DrawTexture");
                return;
            }
            if (imageAspect == 0)
                imageAspect = (float)image.width / (float)image.height;
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            if (!CalculateScaledTextureRects(position, scaleMode, imageAspect, ref arguments.screenRect, ref arguments.sourceRect))
                return;
            arguments.texture = image;
            arguments.color = color;
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            Graphics.DrawTexture(ref arguments);
        }

        // The screen and source rectangles of an image of the aspect drawn into the position by the
        // scale mode; false, with both left alone, for an unknown mode.
        internal static bool CalculateScaledTextureRects(Rect position, ScaleMode scaleMode, float imageAspect,
                                                         ref Rect outScreenRect, ref Rect outSourceRect)
        {
            float destAspect = position.width / position.height;
            switch (scaleMode)
            {
                case ScaleMode.StretchToFill:
                    outScreenRect = position;
                    outSourceRect = new Rect(0, 0, 1, 1);
                    return true;
                case ScaleMode.ScaleAndCrop:
                    outScreenRect = position;
                    if (destAspect > imageAspect)
                    {
                        float h = imageAspect / destAspect;
                        outSourceRect = new Rect(0, (1 - h) * 0.5f, 1, h);
                    }
                    else
                    {
                        float w = destAspect / imageAspect;
                        outSourceRect = new Rect(0.5f - w * 0.5f, 0, w, 1);
                    }
                    return true;
                case ScaleMode.ScaleToFit:
                    outSourceRect = new Rect(0, 0, 1, 1);
                    if (destAspect > imageAspect)
                    {
                        float w = imageAspect / destAspect;
                        outScreenRect = new Rect(position.xMin + position.width * (1 - w) * 0.5f, position.yMin, w * position.width,
                                                 position.height);
                    }
                    else
                    {
                        float h = destAspect / imageAspect;
                        outScreenRect = new Rect(position.xMin, position.yMin + position.height * (1 - h) * 0.5f, position.width,
                                                 h * position.height);
                    }
                    return true;
            }
            return false;
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords)
        {
            DrawTextureWithTexCoords(position, image, texCoords, true);
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords, bool alphaBlend)
        {
            Event e = Event.current;
            if (e == null || e.type != EventType.Repaint)
                return;
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.screenRect = position;
            arguments.texture = image;
            arguments.sourceRect = texCoords;
            arguments.color = color;
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            Graphics.DrawTexture(ref arguments);
        }

        // ---- boxes ----

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), s_Skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temp(image), s_Skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, s_Skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temp(image), style); }

        // One control ID on every event, so the IDs after it match between layout and repaint.
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckGUIDepth();
            int id = GUIUtility.GetControlID(s_BoxHint, (int)FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // ---- buttons ----

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), s_Skin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.Temp(image), s_Skin.button); }
        public static bool Button(Rect position, GUIContent content) { return Button(position, content, s_Skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIContent.Temp(image), style); }

        // True once, when a press that began inside is released inside (or on space while it has
        // keyboard control).
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoButton(ref position, content, style.m_Ptr);
        }

        public static bool RepeatButton(Rect position, string text) { return DoRepeatButton(position, GUIContent.Temp(text), s_Skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, Texture image) { return DoRepeatButton(position, GUIContent.Temp(image), s_Skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, GUIContent content) { return DoRepeatButton(position, content, s_Skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, string text, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(text), style, FocusType.Native); }
        public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(image), style, FocusType.Native); }
        public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style) { return DoRepeatButton(position, content, style, FocusType.Native); }

        // True on every repaint while held with the mouse inside, and on a release inside.
        internal static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, FocusType focusType)
        {
            GUIUtility.CheckGUIDepth();
            int id = GUIUtility.GetControlID(s_RepeatButtonHint, focusType, position);
            Event e = Event.current;
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        e.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return false;
                    GUIUtility.hotControl = 0;
                    e.Use();
                    return position.Contains(e.mousePosition);
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return id == GUIUtility.hotControl && position.Contains(e.mousePosition);
                default:
                    return false;
            }
        }
    }
}
