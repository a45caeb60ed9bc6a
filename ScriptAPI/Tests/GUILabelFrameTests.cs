using System;
using System.Text;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Labels drawn through the label call, frame after frame, while the default font's texture is
    // rebuilt under them and its rebuild callback collects garbage, fills the nursery again and
    // converts a label of its own (a nested call in the layout pass): the text each frame draws is
    // its own label's.
    [TestFixture]
    public class GUILabelFrameTests
    {
        const int kFrames = 100;
        // The last of the strings the callback allocates, kept so that the allocations stay.
        internal static string s_Junk;

        // A text made at run time (so it lives in the nursery and moves in a collection), of
        // glyph characters only, many of them new at each size.
        static string LabelText(int frame)
        {
            StringBuilder text = new StringBuilder("Frame").Append(frame).Append('_');
            for (int i = 0; i < 12; ++i)
                text.Append((char)('A' + (frame * 7 + i * 5) % 58));
            return text.ToString();
        }

        static Event s_Event;
        static GUIStyle s_Style;

        static void OnRebuilt()
        {
            GC.Collect();
            for (int i = 0; i < 2000; ++i)
                s_Junk = new string('#', 48);
            EventType drawing = s_Event.type;
            s_Event.type = EventType.Layout;
            Rect nested = new Rect(0, 0, 50, 20);
            GUI.INTERNAL_CALL_DoLabel(ref nested, new GUIContent(s_Junk.Substring(0, 30), null, s_Junk.Substring(1, 30)), s_Style.m_Ptr);
            s_Event.type = drawing;
        }

        static Rect TextureBox(CharacterInfo info)
        {
            return Rect.MinMaxRect(Math.Min(info.uv.xMin, info.uv.xMax), Math.Min(info.uv.yMin, info.uv.yMax),
                                   Math.Max(info.uv.xMin, info.uv.xMax), Math.Max(info.uv.yMin, info.uv.yMax));
        }

        [Test]
        public void EveryFrameDrawsItsOwnLabelWhileTheRebuildCallbackCollects()
        {
            Font font = Resources.GetBuiltinResource<Font>("Arial.ttf");
            Assert.IsNotNull(font);
            int rebuilds = 0, rebuildsInDraws = 0;
            Font.FontTextureRebuildCallback counted = () => { ++rebuilds; OnRebuilt(); };
            font.textureRebuildCallback += counted;
            IntPtr own = GUICalls.OwnEventPointer();
            Event e = new Event();
            GUIStyle style = new GUIStyle();
            s_Event = e;
            s_Style = style;
            Rect screen = new Rect(0, 0, 2000, 400);
            Vector2 zero = Vector2.zero;
            try
            {
                Event.Internal_SetNativeEvent(e.m_Ptr);
                FontFaceCalls.RecordTextQuads(true);
                for (int frame = 0; frame < kFrames; ++frame)
                {
                    TestCalls.RunPlayerLoopFrames(1);
                    // The frame's dispatch made the master event current: the label draws on its own.
                    Event.Internal_SetNativeEvent(e.m_Ptr);
                    // Sizes changing every frame, so that new glyphs fill the texture (256 x 256 at
                    // most on the recording device) every few frames.
                    int size = 18 + frame % 14;
                    style.fontSize = size;
                    string text = LabelText(frame);
                    e.type = EventType.Layout;
                    GUICalls.BeginClipPass();
                    GUIClip.INTERNAL_CALL_Push(ref screen, ref zero, ref zero, false);
                    e.type = EventType.Repaint;
                    Vector2 mouse = new Vector2(20, 20);
                    Event.INTERNAL_CALL_Internal_SetMousePosition(e, ref mouse);
                    GUI.Internal_SetTooltip("");
                    FontFaceCalls.TakeTextQuads();
                    Rect label = new Rect(10, 10, 1900, 300);
                    string tooltip = "tip " + text;
                    int before = rebuilds;
                    GUI.INTERNAL_CALL_DoLabel(ref label, new GUIContent(text, null, tooltip), style.m_Ptr);
                    rebuildsInDraws += rebuilds - before;
                    Assert.AreEqual(tooltip, GUI.Internal_GetMouseTooltip(), "frame " + frame + ": the label's own tooltip");
                    float[] quads = FontFaceCalls.TakeTextQuads();
                    e.type = EventType.Layout;
                    GUIClip.Pop();
                    GUICalls.EndClipPass();

                    // One quad per character and one for the end position.
                    Assert.AreEqual(4 * (text.Length + 1), quads.Length, "frame " + frame + ": the quads of " + text);
                    for (int i = 0; i < text.Length; ++i)
                    {
                        CharacterInfo info;
                        Assert.IsTrue(font.GetCharacterInfo(text[i], out info, size, FontStyle.Normal), "frame " + frame + ", " + text[i]);
                        Rect expected = TextureBox(info);
                        Rect drawn = Rect.MinMaxRect(quads[4 * i], quads[4 * i + 1], quads[4 * i + 2], quads[4 * i + 3]);
                        Assert.AreEqual(expected.xMin, drawn.xMin, 1e-6, "frame " + frame + ", character " + i + " of " + text);
                        Assert.AreEqual(expected.yMin, drawn.yMin, 1e-6, "frame " + frame + ", character " + i + " of " + text);
                        Assert.AreEqual(expected.xMax, drawn.xMax, 1e-6, "frame " + frame + ", character " + i + " of " + text);
                        Assert.AreEqual(expected.yMax, drawn.yMax, 1e-6, "frame " + frame + ", character " + i + " of " + text);
                    }
                }
            }
            finally
            {
                FontFaceCalls.RecordTextQuads(false);
                Event.Internal_SetNativeEvent(own);
                GUI.Internal_SetTooltip("");
                font.textureRebuildCallback -= counted;
                s_Event = null;
                s_Style = null;
            }
            Assert.GreaterOrEqual(rebuildsInDraws, 3, "the texture was rebuilt inside the label draws");
        }
    }
}
