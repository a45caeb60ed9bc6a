using System;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Runtime.Serialization;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The internal calls of styles, style states and rect offsets over their native records.
    [TestFixture]
    public class GUIStyleBindingTests
    {
        // A script boolean whose byte is not 1 (as unmanaged code or a reinterpretation can make).
        [StructLayout(LayoutKind.Explicit)]
        struct BoolBits
        {
            [FieldOffset(0)] public byte bits;
            [FieldOffset(0)] public bool value;
        }

        static bool OddTrue()
        {
            BoolBits b = new BoolBits();
            b.bits = 2;
            return b.value;
        }

        static T Unbacked<T>() where T : class
        {
            return (T)FormatterServices.GetUninitializedObject(typeof(T));
        }

        static System.Collections.Generic.KeyValuePair<string, Action> Case(string name, Action call)
        {
            return new System.Collections.Generic.KeyValuePair<string, Action>(name, call);
        }

        static void AssertGetRef(Action call, string name)
        {
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => call(), name);
            Assert.AreEqual("GetRef", e.Message, name);
        }

        [Test]
        public void EveryCallOnAMissingObjectOrRecordRaisesGetRef()
        {
            GUIStyleState state = Unbacked<GUIStyleState>();
            RectOffset offset = Unbacked<RectOffset>();
            GUIStyle style = Unbacked<GUIStyle>();
            GUIContent content = new GUIContent("a");
            Rect r = new Rect(0, 0, 10, 10);
            Vector2 v = Vector2.zero;
            Color c = Color.white;
            float f0, f1;
            Internal_DrawArguments draw = new Internal_DrawArguments();
            Internal_DrawWithTextSelectionArguments select = new Internal_DrawWithTextSelectionArguments();
            IntPtr none = IntPtr.Zero;
            var calls = new System.Collections.Generic.KeyValuePair<string, Action>[] {
                Case("state.SetBackgroundInternal", () => state.SetBackgroundInternal(null)),
                Case("state.GetBackgroundInternal", () => state.GetBackgroundInternal()),
                Case("state.INTERNAL_get_textColor", () => state.INTERNAL_get_textColor(out c)),
                Case("state.INTERNAL_set_textColor", () => state.INTERNAL_set_textColor(ref c)),
                Case("offset.left", () => { int x = offset.left; }),
                Case("offset.left=", () => offset.left = 1),
                Case("offset.right", () => { int x = offset.right; }),
                Case("offset.right=", () => offset.right = 1),
                Case("offset.top", () => { int x = offset.top; }),
                Case("offset.top=", () => offset.top = 1),
                Case("offset.bottom", () => { int x = offset.bottom; }),
                Case("offset.bottom=", () => offset.bottom = 1),
                Case("offset.horizontal", () => { int x = offset.horizontal; }),
                Case("offset.vertical", () => { int x = offset.vertical; }),
                Case("offset.Add", () => RectOffset.INTERNAL_CALL_Add(offset, ref r)),
                Case("offset.Remove", () => RectOffset.INTERNAL_CALL_Remove(offset, ref r)),
                Case("null offset.Add", () => RectOffset.INTERNAL_CALL_Add(null, ref r)),
                Case("null offset.Remove", () => RectOffset.INTERNAL_CALL_Remove(null, ref r)),
                Case("style.InitCopy(unbacked)", () => new GUIStyle().InitCopy(style)),
                Case("style.InitCopy(null)", () => new GUIStyle().InitCopy(null)),
                Case("style.name", () => { string x = style.name; }),
                Case("style.name=", () => style.name = "n"),
                Case("style.GetStyleStatePtr", () => style.GetStyleStatePtr(0)),
                Case("style.AssignStyleState", () => style.AssignStyleState(0, none)),
                Case("style.GetRectOffsetPtr", () => style.GetRectOffsetPtr(0)),
                Case("style.AssignRectOffset", () => style.AssignRectOffset(0, none)),
                Case("style.imagePosition", () => { ImagePosition x = style.imagePosition; }),
                Case("style.imagePosition=", () => style.imagePosition = ImagePosition.ImageAbove),
                Case("style.alignment", () => { TextAnchor x = style.alignment; }),
                Case("style.alignment=", () => style.alignment = TextAnchor.UpperCenter),
                Case("style.wordWrap", () => { bool x = style.wordWrap; }),
                Case("style.wordWrap=", () => style.wordWrap = true),
                Case("style.clipping", () => { TextClipping x = style.clipping; }),
                Case("style.clipping=", () => style.clipping = TextClipping.Clip),
                Case("style.INTERNAL_get_contentOffset", () => style.INTERNAL_get_contentOffset(out v)),
                Case("style.INTERNAL_set_contentOffset", () => style.INTERNAL_set_contentOffset(ref v)),
                Case("style.INTERNAL_get_Internal_clipOffset", () => style.INTERNAL_get_Internal_clipOffset(out v)),
                Case("style.INTERNAL_set_Internal_clipOffset", () => style.INTERNAL_set_Internal_clipOffset(ref v)),
                Case("style.fixedWidth", () => { float x = style.fixedWidth; }),
                Case("style.fixedWidth=", () => style.fixedWidth = 1),
                Case("style.fixedHeight", () => { float x = style.fixedHeight; }),
                Case("style.fixedHeight=", () => style.fixedHeight = 1),
                Case("style.stretchWidth", () => { bool x = style.stretchWidth; }),
                Case("style.stretchWidth=", () => style.stretchWidth = true),
                Case("style.stretchHeight", () => { bool x = style.stretchHeight; }),
                Case("style.stretchHeight=", () => style.stretchHeight = true),
                Case("style.SetFontInternal", () => style.SetFontInternal(null)),
                Case("style.GetFontInternal", () => style.GetFontInternal()),
                Case("style.fontSize", () => { int x = style.fontSize; }),
                Case("style.fontSize=", () => style.fontSize = 1),
                Case("style.fontStyle", () => { FontStyle x = style.fontStyle; }),
                Case("style.fontStyle=", () => style.fontStyle = FontStyle.Bold),
                Case("style.richText", () => { bool x = style.richText; }),
                Case("style.richText=", () => style.richText = true),
                // calls given a native style pointer
                Case("Internal_GetLineHeight", () => GUIStyle.Internal_GetLineHeight(none)),
                Case("Internal_Draw", () => GUIStyle.Internal_Draw(content, ref draw)),
                Case("Internal_Draw2", () => GUIStyle.INTERNAL_CALL_Internal_Draw2(none, ref r, content, 1, false)),
                Case("Internal_DrawPrefixLabel", () => GUIStyle.INTERNAL_CALL_Internal_DrawPrefixLabel(none, ref r, content, 1, false)),
                Case("Internal_DrawCursor", () => GUIStyle.INTERNAL_CALL_Internal_DrawCursor(none, ref r, content, 0, ref c)),
                Case("Internal_DrawWithTextSelection", () => GUIStyle.Internal_DrawWithTextSelection(content, ref select)),
                Case("Internal_GetCursorPixelPosition", () => GUIStyle.INTERNAL_CALL_Internal_GetCursorPixelPosition(none, ref r, content, 0, out v)),
                Case("Internal_GetCursorStringIndex", () => GUIStyle.INTERNAL_CALL_Internal_GetCursorStringIndex(none, ref r, content, ref v)),
                Case("Internal_GetNumCharactersThatFitWithinWidth", () => GUIStyle.Internal_GetNumCharactersThatFitWithinWidth(none, "abc", 10)),
                Case("Internal_CalcSize", () => GUIStyle.Internal_CalcSize(none, content, out v)),
                Case("Internal_CalcHeight", () => GUIStyle.Internal_CalcHeight(none, content, 10)),
                Case("Internal_CalcMinMaxWidth", () => GUIStyle.Internal_CalcMinMaxWidth(none, content, out f0, out f1)),
            };
            foreach (var row in calls)
                AssertGetRef(row.Value, row.Key);
        }

        static object Sample(Type type, int step)
        {
            if (type == typeof(int))
                return 7 + step;
            if (type == typeof(float))
                return 2.5f + step;
            return step % 2 == 0;
        }

        // The field properties go through a raw call that falls back to the regular one: for every
        // such property of offsets and styles, the raw getter and setter answer as the regular calls
        // do on a live record, and answer false, touching nothing, on an object without one.
        [Test]
        public void EveryRawFieldCallAgreesWithItsRegularCall()
        {
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.Static;
            var targets = new System.Collections.Generic.KeyValuePair<object, object>[] {
                new System.Collections.Generic.KeyValuePair<object, object>(new RectOffset(), Unbacked<RectOffset>()),
                new System.Collections.Generic.KeyValuePair<object, object>(new GUIStyle(), Unbacked<GUIStyle>()),
            };
            int getters = 0, setters = 0;
            foreach (var target in targets)
            {
                object live = target.Key, unbacked = target.Value;
                Type type = live.GetType();
                foreach (MethodInfo fastGet in type.GetMethods(all))
                {
                    if (!fastGet.Name.StartsWith("get_") || !fastGet.Name.EndsWith("_Fast"))
                        continue;
                    string name = fastGet.Name.Substring(4, fastGet.Name.Length - 9);
                    string what = type.Name + "." + name;
                    PropertyInfo property = type.GetProperty(name);
                    MethodInfo regularGet = type.GetMethod("get_" + name, all, null, new[] {type}, null);
                    Assert.IsNotNull(property, what);
                    Assert.IsNotNull(regularGet, what);
                    MethodInfo fastSet = type.GetMethod("set_" + name + "_Fast", all);
                    // The calls carry the enumerations' values as integers.
                    Type valueType = regularGet.ReturnType;
                    MethodInfo regularSet = type.GetMethod("set_" + name, all, null, new[] {type, valueType}, null);
                    Assert.AreEqual(property.CanWrite, fastSet != null && regularSet != null, what);
                    for (int step = 0; step < 2; ++step)
                    {
                        if (fastSet != null)
                        {
                            regularSet.Invoke(null, new[] {live, Sample(valueType, step)});
                            object[] read = {null};
                            Assert.IsTrue((bool)fastGet.Invoke(live, read), what);
                            Assert.AreEqual(Sample(valueType, step), read[0], what + " set by the regular call");
                            Assert.IsTrue((bool)fastSet.Invoke(live, new[] {Sample(valueType, step + 1)}), what);
                            Assert.AreEqual(Sample(valueType, step + 1), regularGet.Invoke(null, new[] {live}), what + " set by the raw call");
                        }
                        object[] fast = {null};
                        Assert.IsTrue((bool)fastGet.Invoke(live, fast), what);
                        Assert.AreEqual(regularGet.Invoke(null, new[] {live}), fast[0], what);
                        object viaProperty = property.GetValue(live, null);
                        Assert.AreEqual(viaProperty is Enum ? Convert.ToInt32(viaProperty) : viaProperty, fast[0], what);
                    }
                    object[] none = {null};
                    Assert.IsFalse((bool)fastGet.Invoke(unbacked, none), what + " without a record");
                    Assert.AreEqual(Activator.CreateInstance(valueType), none[0], what + " without a record");
                    if (fastSet != null)
                        Assert.IsFalse((bool)fastSet.Invoke(unbacked, new[] {Sample(valueType, 0)}), what + " without a record");
                    ++getters;
                    setters += fastSet != null ? 1 : 0;
                }
            }
            Assert.AreEqual(6 + 11, getters, "the offset's and the style's field getters");
            Assert.AreEqual(4 + 11, setters, "and setters");
        }

        [Test]
        public void RectOffsetGrowsAndShrinksARectangle()
        {
            RectOffset offset = new RectOffset();
            Assert.AreEqual(0, offset.left + offset.right + offset.top + offset.bottom, "a new offset is zero");
            offset.left = 3;
            offset.right = 5;
            offset.top = 7;
            offset.bottom = 11;
            Assert.AreEqual(8, offset.horizontal);
            Assert.AreEqual(18, offset.vertical);
            Rect rect = new Rect(100, 100, 50, 50);
            Rect added = RectOffset.INTERNAL_CALL_Add(offset, ref rect);
            Assert.AreEqual(new Rect(97, 93, 58, 68), added);
            Rect removed = RectOffset.INTERNAL_CALL_Remove(offset, ref rect);
            Assert.AreEqual(new Rect(103, 107, 42, 32), removed);
            Assert.AreEqual(new Rect(100, 100, 50, 50), rect, "the argument is left as it was");
        }

        [Test]
        public void StatesAndOffsetsOfAStylePointIntoItAndAssignmentCopiesValues()
        {
            GUIStyle style = new GUIStyle();
            GUIStyleState own = new GUIStyleState();
            Color black = Color.black;
            Color seen;
            own.INTERNAL_get_textColor(out seen);
            Assert.AreEqual(black, seen, "a new state is opaque black");

            Color red = Color.red;
            own.INTERNAL_set_textColor(ref red);
            style.AssignStyleState(3, own.m_Ptr);
            Color blue = Color.blue;
            own.INTERNAL_set_textColor(ref blue);

            GUIStyleState focused = new GUIStyleState(style, style.GetStyleStatePtr(3));
            focused.INTERNAL_get_textColor(out seen);
            Assert.AreEqual(red, seen, "the value was copied, not the pointer");
            Assert.AreNotEqual(own.m_Ptr, style.GetStyleStatePtr(3));
            Assert.AreNotEqual(style.GetStyleStatePtr(2), style.GetStyleStatePtr(3));

            RectOffset margin = new RectOffset();
            margin.top = 4;
            style.AssignRectOffset(1, margin.m_Ptr);
            margin.top = 9;
            RectOffset styleMargin = new RectOffset(style, style.GetRectOffsetPtr(1));
            Assert.AreEqual(4, styleMargin.top);
            styleMargin.left = 6;
            Assert.AreEqual(6, new RectOffset(style, style.GetRectOffsetPtr(1)).left, "a borrowed offset writes the style");
            Assert.AreEqual(0, new RectOffset(style, style.GetRectOffsetPtr(2)).left);
        }

        [TestCase(-1)]
        [TestCase(8)]
        public void StateIndicesOutsideTheStyleAreRefused(int index)
        {
            GUIStyle style = new GUIStyle();
            GUIStyleState source = new GUIStyleState();
            Color red = Color.red;
            source.INTERNAL_set_textColor(ref red);
            var e = Assert.Throws<IndexOutOfRangeException>(() => style.GetStyleStatePtr(index));
            Assert.AreEqual("Index out of bounds.", e.Message);
            e = Assert.Throws<IndexOutOfRangeException>(() => style.AssignStyleState(index, source.m_Ptr));
            Assert.AreEqual("Index out of bounds.", e.Message);
            for (int i = 0; i < 8; ++i)
            {
                Color c;
                new GUIStyleState(style, style.GetStyleStatePtr(i)).INTERNAL_get_textColor(out c);
                Assert.AreEqual(Color.black, c, "state " + i + " unchanged");
            }
        }

        [TestCase(-1)]
        [TestCase(4)]
        public void OffsetIndicesOutsideTheStyleAreRefused(int index)
        {
            GUIStyle style = new GUIStyle();
            RectOffset source = new RectOffset();
            source.left = 5;
            var e = Assert.Throws<IndexOutOfRangeException>(() => style.GetRectOffsetPtr(index));
            Assert.AreEqual("Index out of bounds.", e.Message);
            e = Assert.Throws<IndexOutOfRangeException>(() => style.AssignRectOffset(index, source.m_Ptr));
            Assert.AreEqual("Index out of bounds.", e.Message);
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(0, new RectOffset(style, style.GetRectOffsetPtr(i)).left, "offset " + i + " unchanged");
        }

        [Test]
        public void FieldsReadBackAndBooleansAreZeroOrOne()
        {
            GUIStyle style = new GUIStyle();
            Assert.IsTrue(style.stretchWidth);
            Assert.IsFalse(style.stretchHeight);
            Assert.IsTrue(style.richText);
            style.name = "button";
            style.imagePosition = ImagePosition.ImageOnly;
            style.alignment = TextAnchor.MiddleCenter;
            style.clipping = TextClipping.Clip;
            style.fixedWidth = 12.5f;
            style.fixedHeight = 3.25f;
            style.fontSize = 17;
            style.fontStyle = FontStyle.BoldAndItalic;
            Vector2 offset = new Vector2(1.5f, -2);
            style.INTERNAL_set_contentOffset(ref offset);
            Vector2 clip = new Vector2(7, 8);
            style.INTERNAL_set_Internal_clipOffset(ref clip);
            style.wordWrap = OddTrue();
            style.stretchHeight = OddTrue();
            style.richText = false;

            Assert.AreEqual("button", style.name);
            Assert.AreEqual(ImagePosition.ImageOnly, style.imagePosition);
            Assert.AreEqual(TextAnchor.MiddleCenter, style.alignment);
            Assert.AreEqual(TextClipping.Clip, style.clipping);
            Assert.AreEqual(12.5f, style.fixedWidth);
            Assert.AreEqual(3.25f, style.fixedHeight);
            Assert.AreEqual(17, style.fontSize);
            Assert.AreEqual(FontStyle.BoldAndItalic, style.fontStyle);
            Vector2 seen;
            style.INTERNAL_get_contentOffset(out seen);
            Assert.AreEqual(offset, seen);
            style.INTERNAL_get_Internal_clipOffset(out seen);
            Assert.AreEqual(clip, seen);
            // bool.Equals compares the bytes: a stored 2 would not equal true.
            Assert.IsTrue(true.Equals(style.wordWrap));
            Assert.IsTrue(true.Equals(style.stretchHeight));
            Assert.IsFalse(style.richText);

            GUIStyle copy = new GUIStyle();
            copy.InitCopy(style);
            style.name = "changed";
            style.fontSize = 1;
            Assert.AreEqual("button", copy.name);
            Assert.AreEqual(17, copy.fontSize);
            Assert.IsTrue(true.Equals(copy.wordWrap));
        }

        [Test]
        public void BackgroundsAndFontsResolveOnlyToLiveObjectsOfTheirClass()
        {
            GUIStyleState state = new GUIStyleState();
            Assert.IsNull(state.GetBackgroundInternal());
            Texture2D texture = ApplicationCalls.NewTestTexture();
            state.SetBackgroundInternal(texture);
            Assert.AreEqual(texture, state.GetBackgroundInternal());

            GUIStyle style = new GUIStyle();
            style.SetFontInternal(null);
            Assert.IsNull(style.GetFontInternal());

            VorelEngine.Object.DestroyImmediate(texture);
            Assert.IsNull(state.GetBackgroundInternal(), "a destroyed background reads null");
        }

        [Test]
        public void ANullContentLogsAndMeasuresAsEmpty()
        {
            GUIStyle style = new GUIStyle();
            RectOffset padding = new RectOffset(style, style.GetRectOffsetPtr(2));
            padding.left = 3;
            padding.right = 5;
            LifecycleCalls.StartLogCapture();
            float nullMin, nullMax, emptyMin, emptyMax;
            GUIStyle.Internal_CalcMinMaxWidth(style.m_Ptr, null, out nullMin, out nullMax);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("GUIContent is null. Use GUIContent.none.", -1));
            LifecycleCalls.StartLogCapture();
            GUIStyle.Internal_CalcMinMaxWidth(style.m_Ptr, new GUIContent(), out emptyMin, out emptyMax);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("GUIContent is null", -1));
            Assert.AreEqual(emptyMin, nullMin);
            Assert.AreEqual(emptyMax, nullMax);
        }
    }
}
