using System;
using System.Collections.Generic;

namespace VorelEngine
{
    // How a control takes focus: only Keyboard controls take keyboard focus (Tab cycling); Passive
    // ones take no pending control name either.
    public enum FocusType
    {
        Native = 0,
        Keyboard = 1,
        Passive = 2
    }

    // Thrown by GUIUtility.ExitGUI to abandon the rest of a GUI pass; the pass's end recognises it
    // and logs nothing.
    public sealed class GUIPassExitException : Exception
    {
    }

    // Per-control state kept across events, by control ID. Each entry remembers the behaviour whose
    // pass made it, so the entries of behaviours that are gone can be dropped.
    internal static class GUIControlStateCache
    {
        private struct Entry
        {
            public object state;
            public int ownerInstanceID;
        }

        private static readonly Dictionary<int, Entry> s_States = new Dictionary<int, Entry>();
        private static readonly List<int> s_Gone = new List<int>();

        internal static int Count { get { return s_States.Count; } }

        // The object under the ID when its class is exactly the type, else a new instance of the
        // type (replacing whatever was there).
        internal static object GetStateObject(Type type, int controlID)
        {
            Entry entry;
            if (s_States.TryGetValue(controlID, out entry) && entry.state != null && entry.state.GetType() == type)
                return entry.state;
            entry.state = Activator.CreateInstance(type);
            entry.ownerInstanceID = GUIUtility.Internal_GetGUIDepth() > 0 ? GUIUtility.passInstanceID : 0;
            s_States[controlID] = entry;
            return entry.state;
        }

        // The object under the ID when it is of the type (derived classes too), else null; an ID
        // without an entry raises KeyNotFoundException.
        internal static object QueryStateObject(Type type, int controlID)
        {
            object state = s_States[controlID].state;
            return type.IsInstanceOfType(state) ? state : null;
        }

        // Drops the entries whose behaviour no longer exists (entries made outside a pass stay).
        internal static void DropEntriesOfGoneOwners()
        {
            if (s_States.Count == 0)
                return;
            s_Gone.Clear();
            foreach (KeyValuePair<int, Entry> item in s_States)
            {
                int owner = item.Value.ownerInstanceID;
                if (owner != 0 && !GUIUtility.Internal_InstanceExists(owner))
                    s_Gone.Add(item.Key);
            }
            for (int i = 0; i < s_Gone.Count; ++i)
                s_States.Remove(s_Gone[i]);
            s_Gone.Clear();
        }
    }

    // The GUI pass entry and exit called by the native side, control IDs, hot and keyboard
    // control, state objects, coordinate conversions and the pivot transforms.
    public sealed partial class GUIUtility
    {
        // The skin mode and behaviour instance ID of the pass being drawn.
        internal static int currentSkinMode;
        internal static int passInstanceID;
        // The frame whose first pass dropped the state objects of behaviours that went.
        private static int s_LastPurgeFrame = -1;

        // Called by the native side after it entered the GUI state for the behaviour; with layout,
        // the behaviour's layout frame starts here.
        private static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            currentSkinMode = skinMode;
            passInstanceID = instanceID;
            int frame = Time.frameCount;
            if (frame != s_LastPurgeFrame)
            {
                s_LastPurgeFrame = frame;
                GUIControlStateCache.DropEntriesOfGoneOwners();
                GUILayoutUtility.DropCachesOfGoneOwners(frame);
            }
            // Scroll views left open by a pass that threw are not carried into this one.
            GUI.scrollViewStates.Clear();
            GUI.skin = null;
            if (useGUILayout != 0)
            {
                GUILayoutUtility.SelectLayoutCache(instanceID, false);
                GUILayoutUtility.BeginLayoutFrame(instanceID);
            }
            GUI.changed = false;
        }

        // Called by the native side after OnGUI returned normally: a layout event lays the recorded
        // entries out (1 against the screen's size, 2 over the full screen), then the pass's own
        // cache is selected again (a window may have left its own current).
        private static void EndGUI(int layoutType)
        {
            try
            {
                if (Event.current.type == EventType.Layout)
                {
                    if (layoutType == 1)
                        GUILayoutUtility.LayoutScreen();
                    else if (layoutType == 2)
                        GUILayoutUtility.LayoutFullScreen();
                }
                GUILayoutUtility.SelectLayoutCache(passInstanceID, false);
                GUIContent.ClearStaticCache();
            }
            finally
            {
                Internal_ExitGUI();
            }
        }

        // Called by the native side when OnGUI threw: true (nothing to log) for the exit exception,
        // itself or as the direct inner exception.
        private static bool EndGUIFromException(Exception exception)
        {
            // The scroll views the pass left open go with it.
            GUI.scrollViewStates.Clear();
            if (exception == null)
                return false;
            if (!(exception is GUIPassExitException) && !(exception.InnerException is GUIPassExitException))
                return false;
            Internal_ExitGUI();
            return true;
        }

        // Raises ArgumentException outside a GUI pass.
        internal static void CheckGUIDepth()
        {
            if (Internal_GetGUIDepth() <= 0)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        public static int GetControlID(FocusType focus)
        {
            return GetControlID(0, (int)focus);
        }

        public static int GetControlID(int hint, FocusType focus)
        {
            return GetControlID(hint, (int)focus);
        }

        public static int GetControlID(GUIContent contents, FocusType focus)
        {
            return GetControlID(contents.hash, (int)focus);
        }

        public static int GetControlID(FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(0, focus, position);
        }

        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(hint, focus, position);
        }

        public static int GetControlID(GUIContent contents, FocusType focus, Rect position)
        {
            return Internal_GetNextControlID2(contents.hash, focus, position);
        }

        internal static int Internal_GetNextControlID2(int hint, FocusType focusType, Rect rect)
        {
            return INTERNAL_CALL_Internal_GetNextControlID2(hint, (int)focusType, ref rect);
        }

        public static object GetStateObject(Type t, int controlID)
        {
            return GUIControlStateCache.GetStateObject(t, controlID);
        }

        public static object QueryStateObject(Type t, int controlID)
        {
            return GUIControlStateCache.QueryStateObject(t, controlID);
        }

        public static int hotControl
        {
            get { return Internal_GetHotControl(); }
            set { Internal_SetHotControl(value); }
        }

        // Abandons the rest of the GUI pass.
        public static void ExitGUI()
        {
            throw new GUIPassExitException();
        }

        internal static GUISkin GetDefaultSkin()
        {
            return Internal_GetDefaultSkin() as GUISkin;
        }

        // The built-in skin of the index, or null when that object is missing or no skin.
        internal static GUISkin GetBuiltinSkin(int skin)
        {
            return Internal_GetBuiltinSkin(skin) as GUISkin;
        }

        public static Vector2 GUIPointToScreen(Vector2 guiPoint)
        {
            return GUIClip.Unclip(guiPoint);
        }

        public static Rect GUIRectToScreen(Rect guiRect)
        {
            Vector2 corner = GUIPointToScreen(new Vector2(guiRect.x, guiRect.y));
            guiRect.x = corner.x;
            guiRect.y = corner.y;
            return guiRect;
        }

        public static Vector2 ScreenPointToGUI(Vector2 screenPoint)
        {
            return GUIClip.Clip(screenPoint);
        }

        public static Rect ScreenRectToGUI(Rect screenRect)
        {
            Vector2 corner = ScreenPointToGUI(new Vector2(screenRect.x, screenRect.y));
            screenRect.x = corner.x;
            screenRect.y = corner.y;
            return screenRect;
        }

        // Rotates the GUI about a pivot given in GUI coordinates (found with the identity matrix);
        // the rotation goes on the left of the matrix in force.
        public static void RotateGUIAroundPivot(float angle, Vector2 pivotPoint)
        {
            Matrix4x4 matrix = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
            Vector2 screen = GUIClip.Unclip(pivotPoint);
            Vector3 pivot = new Vector3(screen.x, screen.y, 0);
            Matrix4x4 rotation = Matrix4x4.TRS(pivot, Quaternion.Euler(0, 0, angle), Vector3.one) *
                                 Matrix4x4.TRS(-pivot, Quaternion.identity, Vector3.one);
            GUI.matrix = rotation * matrix;
        }

        // Scales the GUI about a pivot given in GUI coordinates (found with the matrix in force).
        public static void ScaleGUIAroundPivot(Vector2 scale, Vector2 pivotPoint)
        {
            Matrix4x4 matrix = GUI.matrix;
            Vector2 screen = GUIClip.Unclip(pivotPoint);
            Vector3 pivot = new Vector3(screen.x, screen.y, 0);
            Matrix4x4 scaling = Matrix4x4.TRS(pivot, Quaternion.identity, new Vector3(scale.x, scale.y, 1)) *
                                Matrix4x4.TRS(-pivot, Quaternion.identity, Vector3.one);
            GUI.matrix = scaling * matrix;
        }
    }
}
