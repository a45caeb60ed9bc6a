using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A skin: the styles of the GUI controls (its members come with the managed GUI).
    public sealed partial class GUISkin : ScriptableObject
    {
    }

    // The immediate-mode GUI's state, controls and windows.
    public sealed partial class GUI
    {
        public delegate void WindowFunction(int id);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_get_color(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_set_color(ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_get_backgroundColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_set_backgroundColor(ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_get_contentColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_set_contentColor(ref Color value);

        public static extern bool changed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string Internal_GetTooltip();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SetTooltip(string value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern string Internal_GetMouseTooltip();

        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DoLabel(ref Rect position, GUIContent content, IntPtr style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        internal static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        internal static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool INTERNAL_CALL_DoButton(ref Rect position, GUIContent content, IntPtr style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetNextControlName(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetNameOfFocusedControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FocusControl(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, GUIContent content, IntPtr style);

        internal static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect INTERNAL_CALL_DoModalWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style, GUISkin skin);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect INTERNAL_CALL_DoWindow(int id, ref Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style, GUISkin skin, bool forceRectOnLayout);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_DragWindow(ref Rect position);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BringWindowToFront(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BringWindowToBack(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FocusWindow(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnfocusWindow();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_BeginWindows();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_EndWindows();
    }

    // The window rectangles the layout reads and moves.
    public partial class GUILayoutUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect Internal_GetWindowRect(int windowID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect GetWindowsBounds();
    }

    // Control IDs, hot and keyboard controls, skins and the copy buffer.
    public sealed partial class GUIUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetControlID(int hint, int focus);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focus, ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetPermanentControlID();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int Internal_GetHotControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SetHotControl(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void UpdateUndoName();

        public static extern int keyboardControl
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void SetDidGUIWindowsEatLastEvent(bool value);

        public static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Object Internal_GetDefaultSkin();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Object Internal_GetBuiltinSkin(int skin);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_ExitGUI();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int Internal_GetGUIDepth();

        // Whether an object of the instance ID exists (the state-object cache drops the entries of
        // behaviours that went).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool Internal_InstanceExists(int instanceID);

        internal static extern bool mouseUsed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool hasModalWindow
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    // The clip stack of the GUI pass.
    public sealed partial class GUIClip
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Push(ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Pop();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Rect GetTopRect();

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);

        public static extern Rect topmostRect
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_Internal_Clip_Rect(ref Rect absoluteRect);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Reapply();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Matrix4x4 GetMatrix();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void INTERNAL_CALL_SetMatrix(ref Matrix4x4 m);

        public static extern Rect visibleRect
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_GetAbsoluteMousePosition(out Vector2 output);
    }

    // Settings of text editing.
    public sealed partial class GUISettings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashSpeed();
    }
}
