using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The internal calls of the immediate-mode GUI over the global GUI state.
    [TestFixture]
    public class IMGUIBindingTests
    {
        [Test]
        public void TooltipsReadBackAndAnEmptyOneReadsNull()
        {
            GUI.Internal_SetTooltip("tip");
            Assert.AreEqual("tip", GUI.Internal_GetTooltip());
            Assert.AreEqual("tip", GUI.Internal_GetMouseTooltip());
            GUI.Internal_SetTooltip("");
            Assert.IsNull(GUI.Internal_GetTooltip());
            Assert.IsNull(GUI.Internal_GetMouseTooltip());
        }

        // Label at (10, 10, 20, 20) with a tooltip, drawn for an event of the type at the mouse
        // position, inside a visible rectangle of (0, 0, 25, 25).
        [TestCase(EventType.Repaint, 15f, 15f, true)]
        [TestCase(EventType.Repaint, 10f, 10f, true)]
        [TestCase(EventType.Repaint, 27f, 15f, false)]  // inside the label, outside the visible area
        [TestCase(EventType.Repaint, 5f, 5f, false)]    // inside the visible area only
        [TestCase(EventType.Repaint, 30f, 15f, false)]  // the right edge is outside
        [TestCase(EventType.Layout, 15f, 15f, false)]
        [TestCase(EventType.MouseDown, 15f, 15f, false)]
        public void ALabelSetsItsTooltipOnlyWhenRepaintedUnderTheMouse(EventType type, float x, float y, bool expected)
        {
            IntPtr own = GUICalls.OwnEventPointer();
            Event e = new Event();
            GUIStyle style = new GUIStyle();
            try
            {
                GUI.Internal_SetTooltip("");
                Event.Internal_SetNativeEvent(e.m_Ptr);
                // The clip's base level covers (0, 0, 25, 25).
                Rect visible = new Rect(0, 0, 25, 25);
                Vector2 zero = Vector2.zero;
                e.type = EventType.Layout;
                GUICalls.BeginClipPass();
                GUIClip.INTERNAL_CALL_Push(ref visible, ref zero, ref zero, false);
                Assert.AreEqual(visible, GUIClip.visibleRect);
                e.type = type;
                Vector2 mouse = new Vector2(x, y);
                Event.INTERNAL_CALL_Internal_SetMousePosition(e, ref mouse);
                Rect label = new Rect(10, 10, 20, 20);
                GUI.INTERNAL_CALL_DoLabel(ref label, new GUIContent("", null, "label tip"), style.m_Ptr);
                Assert.AreEqual(expected ? "label tip" : null, GUI.Internal_GetMouseTooltip());
                e.type = EventType.Layout;
                GUIClip.Pop();
                GUICalls.EndClipPass();
            }
            finally
            {
                Event.Internal_SetNativeEvent(own);
                GUI.Internal_SetTooltip("");
            }
        }

        [Test]
        public void FixedAnswersOfThePlayer()
        {
            int first = GUIUtility.GetPermanentControlID();
            Assert.AreEqual(first + 1, GUIUtility.GetPermanentControlID());
            Assert.IsNull(GUIUtility.Internal_GetBuiltinSkin(1));
            Assert.IsNull(GUIUtility.Internal_GetBuiltinSkin(2));
            Assert.IsTrue(GUI.usePageScrollbars);
            Assert.AreEqual(2.0f, GUISettings.Internal_GetCursorFlashSpeed());
            GUIUtility.Internal_ExitGUI();
            GUIUtility.UpdateUndoName();
            GUI.InternalRepaintEditorWindow();
        }

        [Test]
        public void StateFieldsReadBack()
        {
            Color before;
            GUI.INTERNAL_get_color(out before);
            bool enabled = GUI.enabled;
            int depth = GUI.depth;
            int keyboard = GUIUtility.keyboardControl;
            int hot = GUIUtility.Internal_GetHotControl();
            bool textField = GUIUtility.textFieldInput;
            string buffer = GUIUtility.systemCopyBuffer;
            try
            {
                Color c = new Color(0.25f, 0.5f, 0.75f, 1);
                GUI.INTERNAL_set_color(ref c);
                Color seen;
                GUI.INTERNAL_get_color(out seen);
                Assert.AreEqual(c, seen);
                GUI.INTERNAL_set_backgroundColor(ref c);
                GUI.INTERNAL_get_backgroundColor(out seen);
                Assert.AreEqual(c, seen);
                GUI.INTERNAL_set_contentColor(ref c);
                GUI.INTERNAL_get_contentColor(out seen);
                Assert.AreEqual(c, seen);
                GUI.enabled = false;
                Assert.IsFalse(GUI.enabled);
                GUI.changed = true;
                Assert.IsTrue(GUI.changed);
                GUI.depth = 7;
                Assert.AreEqual(7, GUI.depth);
                GUIUtility.keyboardControl = 42;
                Assert.AreEqual(42, GUIUtility.keyboardControl);
                GUIUtility.Internal_SetHotControl(43);
                Assert.AreEqual(43, GUIUtility.Internal_GetHotControl());
                GUIUtility.textFieldInput = !textField;
                Assert.AreEqual(!textField, GUIUtility.textFieldInput);
                GUIUtility.systemCopyBuffer = "copied \u00e9";
                Assert.AreEqual("copied \u00e9", GUIUtility.systemCopyBuffer);
                Assert.AreEqual(new Rect(0, 0, 0, 0), GUILayoutUtility.Internal_GetWindowRect(12345));
            }
            finally
            {
                GUI.INTERNAL_set_color(ref before);
                Color white = Color.white;
                GUI.INTERNAL_set_backgroundColor(ref white);
                GUI.INTERNAL_set_contentColor(ref white);
                GUI.enabled = enabled;
                GUI.changed = false;
                GUI.depth = depth;
                GUIUtility.keyboardControl = keyboard;
                GUIUtility.Internal_SetHotControl(hot);
                GUIUtility.textFieldInput = textField;
                GUIUtility.systemCopyBuffer = buffer;
            }
        }

        [Test]
        public void ControlsGivenNoStyleRaiseGetRef()
        {
            Rect r = new Rect(0, 0, 10, 10);
            GUIContent content = new GUIContent("a");
            Action[] calls = {
                () => GUI.INTERNAL_CALL_DoLabel(ref r, content, IntPtr.Zero),
                () => GUI.INTERNAL_CALL_DoButton(ref r, content, IntPtr.Zero),
                () => GUI.INTERNAL_CALL_DoToggle(ref r, 1, false, content, IntPtr.Zero),
            };
            foreach (Action call in calls)
                Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(() => call()).Message);
        }

        [Test]
        public void ClipPointsAndRectanglesRoundTrip()
        {
            IntPtr own = GUICalls.OwnEventPointer();
            Event e = new Event();
            try
            {
                e.type = EventType.Layout;
                Event.Internal_SetNativeEvent(e.m_Ptr);
                Rect screen = new Rect(10, 20, 100, 100);
                Vector2 zero = Vector2.zero;
                GUICalls.BeginClipPass();
                GUIClip.INTERNAL_CALL_Push(ref screen, ref zero, ref zero, false);
                Assert.AreEqual(screen, GUIClip.GetTopRect(), "the top level as pushed");
                Vector2 p = new Vector2(5, 6);
                GUIClip.INTERNAL_CALL_Unclip_Vector2(ref p);
                Assert.AreEqual(new Vector2(15, 26), p);
                GUIClip.INTERNAL_CALL_Clip_Vector2(ref p);
                Assert.AreEqual(new Vector2(5, 6), p);
                Rect r = new Rect(1, 2, 3, 4);
                GUIClip.INTERNAL_CALL_Unclip_Rect(ref r);
                Assert.AreEqual(new Rect(11, 22, 3, 4), r);
                GUIClip.INTERNAL_CALL_Internal_Clip_Rect(ref r);
                Assert.AreEqual(new Rect(1, 2, 3, 4), r);
                Matrix4x4 m = GUIClip.GetMatrix();
                Assert.AreEqual(Matrix4x4.identity, m);
                GUIClip.Pop();
                GUICalls.EndClipPass();
            }
            finally
            {
                Event.Internal_SetNativeEvent(own);
            }
        }
    }
}
