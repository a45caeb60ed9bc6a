using System;
using System.Collections.Generic;
using System.Diagnostics;
using VorelEngine;

namespace VorelTests
{
    // The managed GUI's costs as ratios against references in the same run, printed by the test
    // host's --bench mode with VOREL_BENCH_ONLY=managedgui: a heads-up pass of simple controls
    // against the internal calls it makes, control IDs against the internal call, and style lookup
    // by name against a dictionary lookup. The pass rows run inside a repaint of a GUI pass.
    public static class GUIBenchmarks
    {
        static double Time(int count, Action<int> loop)
        {
            loop(Math.Max(1, count / 10));
            Stopwatch watch = Stopwatch.StartNew();
            loop(count);
            return watch.Elapsed.TotalMilliseconds * 1e6 / count;
        }

        static void Row(string name, double measured, double reference, double limit)
        {
            Console.WriteLine("{0,-52} {1,10:F1} ns  reference {2,10:F1} ns  ratio {3,5:F2} (limit {4:F1})", name, measured,
                              reference, measured / reference, limit);
        }

        static readonly string[] s_Labels = {
            "Score", "Lives", "Level", "Time", "Blocks", "Tools", "Health", "Air", "Depth", "Speed",
            "North", "East", "South", "West", "Day", "Night", "Ammo", "Keys", "Gold", "Map"
        };

        static void ManagedHUD()
        {
            for (int i = 0; i < 20; ++i)
                GUI.Label(new Rect(4, 4 + i * 12, 80, 12), s_Labels[i]);
            for (int i = 0; i < 5; ++i)
                GUI.Box(new Rect(100, 4 + i * 30, 50, 28), s_Labels[i]);
            for (int i = 0; i < 5; ++i)
                GUI.Button(new Rect(160, 4 + i * 30, 60, 28), s_Labels[i + 5]);
        }

        // The same draws through the internal calls with prepared arguments.
        static void DirectHUD(GUIContent[] contents, IntPtr label, IntPtr box, IntPtr button, int boxHint)
        {
            for (int i = 0; i < 20; ++i)
            {
                Rect r = new Rect(4, 4 + i * 12, 80, 12);
                GUI.INTERNAL_CALL_DoLabel(ref r, contents[i], label);
            }
            for (int i = 0; i < 5; ++i)
            {
                Rect r = new Rect(100, 4 + i * 30, 50, 28);
                int id = GUIUtility.GetControlID(boxHint, 2);
                GUIStyle.INTERNAL_CALL_Internal_Draw2(box, ref r, contents[i], id, false);
            }
            for (int i = 0; i < 5; ++i)
            {
                Rect r = new Rect(160, 4 + i * 30, 60, 28);
                GUI.INTERNAL_CALL_DoButton(ref r, contents[i + 5], button);
            }
        }

        static void InPass()
        {
            GUISkin skin = GUI.skin;
            var contents = new GUIContent[20];
            for (int i = 0; i < 20; ++i)
                contents[i] = new GUIContent(s_Labels[i]);
            int boxHint = GUI.ControlHints[0];
            RenderCalls.SetDeviceLogEnabled(false);
            try
            {
                double managed = Time(2000, n => { for (int i = 0; i < n; ++i) ManagedHUD(); });
                double direct = Time(2000, n => { for (int i = 0; i < n; ++i) DirectHUD(contents, skin.label.m_Ptr, skin.box.m_Ptr, skin.button.m_Ptr, boxHint); });
                Row("HUD repaint: 20 labels, 5 boxes, 5 buttons", managed, direct, 1.5);
            }
            finally
            {
                RenderCalls.SetDeviceLogEnabled(true);
            }
            double overload = Time(1000, n => { for (int k = 0; k < n; ++k) for (int i = 0; i < 1000; ++i) GUIUtility.GetControlID(77, FocusType.Passive); });
            double call = Time(1000, n => { for (int k = 0; k < n; ++k) for (int i = 0; i < 1000; ++i) GUIUtility.GetControlID(77, 2); });
            Row("1,000 GetControlID(hint, FocusType.Passive)", overload, call, 1.2);
            LayoutRows(skin);
            StartMenuRow(skin);
        }

        static readonly Func<long> s_AllocatedBytes = (Func<long>)Delegate.CreateDelegate(
            typeof(Func<long>), typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread"));

        // 200 labels in three nested vertical groups, rectangles from automatic layout.
        static void LayoutLabels(GUIStyle label, GUIContent[] contents)
        {
            Type group = typeof(GUILayoutGroup);
            for (int a = 0; a < 2; ++a)
            {
                GUILayoutUtility.BeginLayoutGroup(GUIStyle.none, null, group);
                for (int b = 0; b < 4; ++b)
                {
                    GUILayoutUtility.BeginLayoutGroup(GUIStyle.none, null, group);
                    GUILayoutUtility.BeginLayoutGroup(GUIStyle.none, null, group);
                    for (int c = 0; c < 25; ++c)
                        GUI.Label(GUILayoutUtility.GetRect(80, 12, label), contents[c % contents.Length], label);
                    GUILayoutUtility.EndLayoutGroup();
                    GUILayoutUtility.EndLayoutGroup();
                }
                GUILayoutUtility.EndLayoutGroup();
            }
        }

        static void ExplicitLabels(GUIStyle label, GUIContent[] contents)
        {
            for (int i = 0; i < 200; ++i)
                GUI.Label(new Rect(4 + (i / 100) * 90, 4 + (i % 100) * 12, 80, 12), contents[i % contents.Length], label);
        }

        // One layout event and one repaint of the same drawing code, inside the running repaint.
        static void LayoutFrame(Action draw, bool layout)
        {
            Event e = Event.current;
            e.type = EventType.Layout;
            if (layout)
                GUILayoutUtility.BeginLayoutFrame(GUIUtility.passInstanceID);
            draw();
            if (layout)
                GUILayoutUtility.LayoutScreen();
            e.type = EventType.Repaint;
            if (layout)
                GUILayoutUtility.BeginLayoutFrame(GUIUtility.passInstanceID);
            draw();
        }

        static void LayoutRows(GUISkin skin)
        {
            GUIStyle label = skin.label;
            var contents = new GUIContent[25];
            for (int i = 0; i < contents.Length; ++i)
                contents[i] = new GUIContent(s_Labels[i % s_Labels.Length]);
            Action automatic = () => LayoutLabels(label, contents);
            Action explicitRects = () => ExplicitLabels(label, contents);
            int screenWidth = Screen.width, screenHeight = Screen.height;
            // A screen the 200 rows fit.
            GUICalls.SetScreenSize(320, 2560);
            RenderCalls.SetDeviceLogEnabled(false);
            try
            {
                double layout = Time(300, n => { for (int i = 0; i < n; ++i) LayoutFrame(automatic, true); });
                double plain = Time(300, n => { for (int i = 0; i < n; ++i) LayoutFrame(explicitRects, false); });
                Row("layout frame: 200 entries in three nested groups", layout, plain, 2.0);
                long before = s_AllocatedBytes();
                LayoutFrame(automatic, true);
                Console.WriteLine("layout frame: {0} managed bytes allocated after warm-up", s_AllocatedBytes() - before);

                // The repaint replay alone against reading 200 prepared rectangles.
                LayoutFrame(automatic, true);
                var prepared = new Rect[200];
                IntPtr labelPtr = label.m_Ptr;
                double replay = Time(1000, n =>
                {
                    for (int i = 0; i < n; ++i)
                    {
                        GUILayoutUtility.BeginLayoutFrame(GUIUtility.passInstanceID);
                        // Each replay starts at the first entry, as after the layout event.
                        GUILayoutUtility.current.topGroup.RewindCursor();
                        LayoutLabels(label, contents);
                    }
                });
                int k = 0;
                GUILayoutUtility.BeginLayoutFrame(GUIUtility.passInstanceID);
                foreach (GUILayoutEntry outer in GUILayoutUtility.current.topGroup.entries)
                    foreach (GUILayoutEntry middle in ((GUILayoutGroup)outer).entries)
                        foreach (GUILayoutEntry inner in ((GUILayoutGroup)middle).entries)
                            foreach (GUILayoutEntry leaf in ((GUILayoutGroup)inner).entries)
                                prepared[k++] = leaf.rect;
                double arrayLoop = Time(1000, n =>
                {
                    for (int i = 0; i < n; ++i)
                        for (int j = 0; j < prepared.Length; ++j)
                            GUI.INTERNAL_CALL_DoLabel(ref prepared[j], contents[j % contents.Length], labelPtr);
                });
                Row("repaint replay of the 200 entries", replay, arrayLoop, 1.5);
            }
            finally
            {
                RenderCalls.SetDeviceLogEnabled(true);
                GUICalls.SetScreenSize(screenWidth, screenHeight);
            }
        }

        static readonly string[] s_Modes = {"Survival", "Creative", "Peaceful"};
        static readonly string[] s_Worlds = {"Amberfall", "Birchmoor", "Coldharbour", "Dunmere", "Eastwick", "Fallowdeep"};
        static string s_Name = "north";
        static bool s_Hardcore;
        static int s_Mode, s_World;
        static Vector2 s_Scroll;

        // The start menu's controls laid out automatically (in an area: a window's function runs
        // from the native window pass, outside this frame).
        static void LayoutMenu()
        {
            GUILayout.BeginArea(new Rect(10, 10, 300, 220));
            s_Name = GUILayout.TextField(s_Name);
            s_Hardcore = GUILayout.Toggle(s_Hardcore, "Hardcore");
            s_Mode = GUILayout.Toolbar(s_Mode, s_Modes);
            s_Scroll = GUILayout.BeginScrollView(s_Scroll);
            s_World = GUILayout.SelectionGrid(s_World, s_Worlds, 2);
            GUILayout.EndScrollView();
            GUILayout.EndArea();
        }

        // The same controls at the rectangles automatic layout gives them.
        static void ExplicitMenu()
        {
            GUI.BeginGroup(new Rect(10, 10, 300, 220));
            s_Name = GUI.TextField(new Rect(4, 4, 292, 24), s_Name);
            s_Hardcore = GUI.Toggle(new Rect(4, 32, 292, 16), s_Hardcore, "Hardcore");
            s_Mode = GUI.Toolbar(new Rect(4, 52, 292, 24), s_Mode, s_Modes);
            s_Scroll = GUI.BeginScrollView(new Rect(4, 80, 292, 136), s_Scroll, new Rect(0, 0, 276, 84));
            s_World = GUI.SelectionGrid(new Rect(4, 4, 268, 76), s_World, s_Worlds, 2);
            GUI.EndScrollView();
            GUI.EndGroup();
        }

        static void StartMenuRow(GUISkin skin)
        {
            RenderCalls.SetDeviceLogEnabled(false);
            try
            {
                double layout = Time(300, n => { for (int i = 0; i < n; ++i) LayoutFrame(LayoutMenu, true); });
                double plain = Time(300, n => { for (int i = 0; i < n; ++i) LayoutFrame(ExplicitMenu, false); });
                Row("start menu frame: GUILayout against GUI rectangles", layout, plain, 2.0);
                long before = s_AllocatedBytes();
                LayoutFrame(LayoutMenu, true);
                Console.WriteLine("start menu frame: {0} managed bytes allocated after warm-up", s_AllocatedBytes() - before);
            }
            finally
            {
                RenderCalls.SetDeviceLogEnabled(true);
            }
        }

        // The editor's key lookup and word search against the plain forms of the same work.
        static void EditorRows()
        {
            var editor = new TextEditor();
            var keys = new List<Event>();
            foreach (var b in TextEditor.Bindings)
                keys.Add(Event.KeyboardEvent(b.Key));
            // Unbound keys: the lookup alone, without running an operation.
            Event[] misses = {Event.KeyboardEvent("f5"), Event.KeyboardEvent("#f6"), Event.KeyboardEvent("^f7"), Event.KeyboardEvent("&q")};
            var table = new Dictionary<long, TextEditor.TextEditOp>();
            foreach (Event e in keys)
                table[Pack(e)] = TextEditor.TextEditOp.MoveLeft;
            double handled = Time(200000, n => { for (int i = 0; i < n; ++i) editor.HandleKeyEvent(misses[i & 3]); });
            double looked = Time(200000, n =>
            {
                TextEditor.TextEditOp op;
                for (int i = 0; i < n; ++i)
                    table.TryGetValue(Pack(misses[i & 3]), out op);
            });
            Row("HandleKeyEvent with the full binding table", handled, looked, 2.0);

            var text = new System.Text.StringBuilder();
            while (text.Length < 10000)
                text.Append(text.Length % 7 == 0 ? "stone, " : "block  ");
            string t = text.ToString(0, 10000);
            editor.content.text = t;
            double words = Time(200, n =>
            {
                for (int k = 0; k < n; ++k)
                    for (int i = 0, p = 0; i < 1000; ++i)
                        p = editor.FindStartOfNextWord(p >= t.Length ? 0 : p);
            });
            double loop = Time(200, n =>
            {
                for (int k = 0; k < n; ++k)
                    for (int i = 0, p = 0; i < 1000; ++i)
                        p = PlainNextWord(t, p >= t.Length ? 0 : p);
            });
            Row("1,000 FindStartOfNextWord over 10,000 characters", words, loop, 1.5);
        }

        static long Pack(Event e)
        {
            return (long)e.rawType << 48 | (long)((int)e.modifiers & ~32) << 32 | (long)(int)e.keyCode << 16 | e.character;
        }

        // The same word rule written out over the string with the class library's tests.
        static int PlainNextWord(string t, int p)
        {
            int n = t.Length;
            if (p == n)
                return n;
            char c = t[p];
            bool space = char.IsWhiteSpace(c);
            if (!space)
            {
                bool letter = char.IsLetterOrDigit(c);
                ++p;
                while (p < n && !char.IsWhiteSpace(t[p]) && char.IsLetterOrDigit(t[p]) == letter)
                    ++p;
            }
            else if (c == '\t' || c == '\n')
                return p + 1;
            if (p < n && t[p] == ' ')
                while (p < n && char.IsWhiteSpace(t[p]))
                    ++p;
            return p;
        }

        public static void Run()
        {
            EditorRows();
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            var table = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            foreach (string name in GUISkin.BuiltinStyleNames)
                table[name] = skin.GetStyle(name);
            string[] asked = {"Button", "label", "BOX", "textfield", "horizontalScrollbarThumb", "window"};
            double lookup = Time(2000000, n => { for (int i = 0; i < n; ++i) skin.GetStyle(asked[i % asked.Length]); });
            double dictionary = Time(2000000, n => { GUIStyle s; for (int i = 0; i < n; ++i) table.TryGetValue(asked[i % asked.Length], out s); });
            Row("GUISkin.GetStyle by name", lookup, dictionary, 2.0);
            VorelEngine.Object.DestroyImmediate(skin);

            GameObject probe = new GameObject("GUI benchmark");
            probe.AddComponent<GUIProbe>();
            bool ran = false;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.Repaint || ran)
                    return;
                ran = true;
                InPass();
            };
            try
            {
                TestCalls.RunPlayerLoopFrames(2);
            }
            finally
            {
                GUIProbe.Draw = null;
                VorelEngine.Object.DestroyImmediate(probe);
            }
            if (!ran)
                Console.WriteLine("GUI benchmarks: no repaint pass ran");
        }
    }
}
