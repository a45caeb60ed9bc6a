using System;
using System.Diagnostics;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    public class BenchFiller : MonoBehaviour
    {
    }

    public class BenchLast : MonoBehaviour
    {
    }

    // Per-call costs across the boundary, printed by the test host's --bench mode.
    public static class Benchmarks
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static int ManagedAdd(int a, int b) { return a + b; }

        internal static double Measure(string name, int count, Func<int, int> loop)
        {
            loop(1000);
            Stopwatch watch = Stopwatch.StartNew();
            loop(count);
            double ns = watch.Elapsed.TotalMilliseconds * 1e6 / count;
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", name, ns);
            return ns;
        }

        public static int Run(VorelEngine.Object liveA, VorelEngine.Object liveB)
        {
            const int count = 10000000;
            // VOREL_BENCH_ONLY=managedgui: the managed GUI's ratio rows.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "managedgui")
            {
                GUIBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=uikit (with the UI kit's test Data folder): the kit's batching rows,
            // run from the kit's test assembly.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "uikit")
            {
                Type rows = Type.GetType("Tarnholm.UIKit.Tests.UIKitBenchmarks, TarnholmUIKit.Tests");
                if (rows == null)
                {
                    Console.WriteLine("the UI kit's rows need VOREL_SCRIPTING_TEST_DATA at the kit's test Data folder");
                    return 1;
                }
                rows.GetMethod("Run").Invoke(null, null);
                return 0;
            }
            // VOREL_BENCH_ONLY=client (with the game scripts' test Data folder): the sector mesh and
            // view rows, run from the game scripts' test assembly.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "client")
            {
                Type rows = Type.GetType("Tarnholm.Client.Benchmarks.ClientBenchmarks, TarnholmClient.Tests");
                if (rows == null)
                {
                    Console.WriteLine("the game's rows need VOREL_SCRIPTING_TEST_DATA at the game scripts' test Data folder");
                    return 1;
                }
                rows.GetMethod("Run").Invoke(null, null);
                return 0;
            }
            // VOREL_BENCH_ONLY=gui: the GUI rows beside the two call references (for profiling them).
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "gui")
            {
                Measure("raw internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RawAdd(s, i); return s; });
                Measure("regular internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RegularAdd(s, i); return s; });
                MeasureGUI();
                return 0;
            }
            // VOREL_BENCH_ONLY=calls: the per-call rows of the short leaf calls (style and offset
            // fields, the transform and input accessors, the camera's conversions, gradients)
            // beside the call references.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "calls")
            {
                MeasureCallReferences(count);
                MeasureScene(count);
                MeasureInput(count);
                MeasureStyleFields();
                Rendering.RenderBenchmarks.Run();
                GradientBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=terrain: a terrain setting read from script against one call of the
            // native getter alone; a 257 x 257 block of heights read and written from script against
            // the heightmap's own calls.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "terrain")
            {
                MeasureTerrain(count);
                MeasureTerrainHeights(200);
                return 0;
            }
            // VOREL_BENCH_ONLY=module: static batching and the text generator's cache.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "module")
            {
                ModuleBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=web: the form, text and encoder rows.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "web")
            {
                WebRequestBenchmarks.Run(DownloadCalls.StartServer());
                return 0;
            }
            // VOREL_BENCH_ONLY=input: the input queries beside the call references (for profiling them).
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "input")
            {
                MeasureCallReferences(count);
                MeasureInput(count);
                return 0;
            }
            // VOREL_BENCH_ONLY=math: the value types' arithmetic, the raw math calls and the gradient
            // evaluation beside the call references and their native loops.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "math")
            {
                MeasureCallReferences(count);
                MeasureMath(count);
                MeasureValueTypes(count);
                GradientBenchmarks.Run();
                AnimationCurveBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=audio: the audio source's accessors beside empty calls of their signatures.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "audio")
            {
                AudioBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=network: a script's RPC beside the same call packed natively.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "network")
            {
                NetworkBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=physics: the physics queries beside their native references.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "physics")
            {
                PhysicsBenchmarks.Run();
                CollisionBenchmarks.Run();
                RigidbodyBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=physics2d: the 2D queries and bodies beside their references.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "physics2d")
            {
                Physics2DBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=animation: an animation event fired into 100 game objects beside
            // invoking the same method on the same instances directly; the legacy states' script
            // calls beside plain script code.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "animation")
            {
                AnimationEventBenchmarks.Run();
                AnimationBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=particles: the particle system's with-children playback.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "particles")
            {
                ParticleBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=navigation: a frame of 200 agents from a script beside the same calls natively.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "navigation")
            {
                NavMeshBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=mouse: the mouse messages beside their ray casts.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "mouse")
            {
                MouseEventBenchmarks.Run();
                return 0;
            }
            // VOREL_BENCH_ONLY=frame: the binding frame's rows (the call references, the string
            // arguments, the type-registry hit and the script API's hottest members).
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "frame")
            {
                MeasureFrame(count, liveA, liveB);
                MeasureScriptApi(count, liveA);
                return 0;
            }
            // VOREL_BENCH_ONLY=log: the log entry and the device facts beside their references.
            if (Environment.GetEnvironmentVariable("VOREL_BENCH_ONLY") == "log")
            {
                MeasureCallReferences(count);
                MeasureApplication();
                return 0;
            }
            MeasureFrame(count, liveA, liveB);
            MeasureScriptApi(count, liveA);
            MeasureMath(count);
            MeasureScene(count);
            MeasureValueTypes(count);
            MeasureInput(count);
            MeasureCoroutineStep();
            MeasureDownloads();
            MeasureApplication();
            MeshBenchmarks.Run();
            SceneRendererBenchmarks.Run();
            Rendering.RenderBenchmarks.Run();
            MeasureGUI();
            Rendering.GraphicsBenchmarks.Run();
            Rendering.TextureBenchmarks.Run();
            GradientBenchmarks.Run();
            AnimationCurveBenchmarks.Run();
            PhysicsBenchmarks.Run();
            CollisionBenchmarks.Run();
            RigidbodyBenchmarks.Run();
            Physics2DBenchmarks.Run();
            AudioBenchmarks.Run();
            NetworkBenchmarks.Run();
            MouseEventBenchmarks.Run();
            ModuleBenchmarks.Run();
            ParticleBenchmarks.Run();
            NavMeshBenchmarks.Run();
            return 0;
        }

        // The call references, the handle comparison, a string argument read in place and copied,
        // and the type registry's cached lookup.
        private static void MeasureFrame(int count, VorelEngine.Object liveA, VorelEngine.Object liveB)
        {
            MeasureCallReferences(count);
            if (liveA != null)
                Measure("CompareBaseObjectsInternal (two live)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += liveA == liveB ? 1 : 0; return s; });
            string text = new string('a', 32);
            long before = GC.GetTotalMemory(false);
            Measure("string argument (ICallString), 32 ASCII", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.StdStringLength(text); return s; });
            Measure("ICallStringToStdString, 32 ASCII units", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.StdStringCopyLength(text); return s; });
            Console.WriteLine("managed heap growth over the string calls: {0} bytes", GC.GetTotalMemory(false) - before);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "ScriptingTypeRegistry::GetType (hit)", TestCalls.TypeRegistryHitNanoseconds(1000000));
        }

        private static void MeasureCallReferences(int count)
        {
            Measure("managed static call (reference)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = ManagedAdd(s, i); return s; });
            Measure("raw internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RawAdd(s, i); return s; });
            Measure("regular internal call int f(int, int)", count, n => { int s = 0; for (int i = 0; i < n; i++) s = TestCalls.RegularAdd(s, i); return s; });
        }

        // Style calls: a field getter, a rect-offset add, and a style draw through Internal_Draw
        // (content converted per call; outside a repaint nothing is rendered); the text generator's
        // populate without a font (argument conversion and the early return).
        private static void MeasureGUI()
        {
            GUIStyle style = new GUIStyle();
            GUIContent content = new GUIContent("Button label", null, "tip");
            Internal_DrawArguments draw = new Internal_DrawArguments();
            draw.target = style.m_Ptr;
            draw.position = new Rect(10, 10, 120, 24);
            MeasureStyleFields();
            Measure("GUIStyle Internal_Draw (no repaint)", 1000000, n => { for (int i = 0; i < n; i++) GUIStyle.Internal_Draw(content, ref draw); return n; });
            TextGenerator generator = new TextGenerator();
            Color c = Color.white;
            Vector2 extents = new Vector2(200, 40), pivot = Vector2.zero;
            string label = new string('x', 100);
            Measure("TextGenerator populate, no font, 100 chars", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += TextGenerator.INTERNAL_CALL_Populate_Internal(generator, label, null, ref c, 0, FontStyle.Normal, false, TextWrapMode.Wrap, TextAnchor.UpperLeft, ref extents, ref pivot) ? 1 : 0; return s; });
            Font font = Resources.GetBuiltinResource<Font>("Arial.ttf");
            if (font != null)
            {
                string words = "The quick brown fox jumps over the lazy dog, then runs back home again before the sun goes down, ok.";
                Measure("TextGenerator populate, default font, 100 chars", 20000, n => { int s = 0; for (int i = 0; i < n; i++) s += TextGenerator.INTERNAL_CALL_Populate_Internal(generator, words, font, ref c, 0, FontStyle.Normal, false, TextWrapMode.Wrap, TextAnchor.UpperLeft, ref extents, ref pivot) ? 1 : 0; return s; });
                MeasureButtonRepaint(style, draw);
            }
            else
                Console.WriteLine("GUI benchmarks: no built-in default font");
            generator.Dispose();
        }

        // A regular call given a style beside the style and offset field calls.
        private static void MeasureStyleFields()
        {
            GUIStyle style = new GUIStyle();
            RectOffset offset = new RectOffset();
            Rect r = new Rect(0, 0, 10, 10);
            Measure("regular internal call, style argument", 10000000, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.RegularEmpty(style); return s; });
            Measure("GUIStyle.fontSize getter", 10000000, n => { int s = 0; for (int i = 0; i < n; i++) s += style.fontSize; return s; });
            Measure("GUIStyle.fontSize setter", 10000000, n => { for (int i = 0; i < n; i++) style.fontSize = i; return n; });
            Measure("RectOffset.left getter", 10000000, n => { int s = 0; for (int i = 0; i < n; i++) s += offset.left; return s; });
            Measure("RectOffset INTERNAL_CALL_Add", 10000000, n => { int s = 0; for (int i = 0; i < n; i++) s += (int)RectOffset.INTERNAL_CALL_Add(offset, ref r).width; return s; });
        }

        // Internal_Draw of a button (a background texture, a label the text cache already holds) in
        // a repaint pass on the recording device.
        private static void MeasureButtonRepaint(GUIStyle style, Internal_DrawArguments draw)
        {
            Texture2D background = ApplicationCalls.NewTestTexture();
            GUIStyleState normal = new GUIStyleState(style, style.GetStyleStatePtr(0));
            normal.SetBackgroundInternal(background);
            GUIContent content = new GUIContent("Button label");
            IntPtr own = GUICalls.OwnEventPointer();
            Event e = new Event();
            Rect screen = new Rect(0, 0, 640, 480);
            Vector2 zero = Vector2.zero;
            try
            {
                Event.Internal_SetNativeEvent(e.m_Ptr);
                e.type = EventType.Layout;
                GUICalls.BeginClipPass();
                GUIClip.INTERNAL_CALL_Push(ref screen, ref zero, ref zero, false);
                e.type = EventType.Repaint;
                RenderCalls.SetDeviceLogEnabled(false);
                RenderCalls.ClearDeviceLog();
                Measure("GUIStyle Internal_Draw (button, repaint)", 200000, n => { for (int i = 0; i < n; i++) GUIStyle.Internal_Draw(content, ref draw); return n; });
                e.type = EventType.Layout;
                GUIClip.Pop();
                GUICalls.EndClipPass();
            }
            finally
            {
                RenderCalls.SetDeviceLogEnabled(true);
                Event.Internal_SetNativeEvent(own);
                normal.SetBackgroundInternal(null);
                VorelEngine.Object.DestroyImmediate(background);
            }
        }

        // WWW.isDone on a live download, and a 10 MB download from the loopback server through WWW
        // (one connection poll per frame, each frame a player-loop frame) beside curl for the same URL.
        private static void MeasureDownloads()
        {
            string server = DownloadCalls.StartServer();
            if (server == null)
            {
                Console.WriteLine("downloads: the loopback test server did not start");
                return;
            }
            using (WWW live = new WWW(server + "/silent"))
                Measure("WWW.isDone (live download)", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += live.isDone ? 1 : 0; return s; });
            string url = server + "/body?size=10485760";
            Stopwatch watch = Stopwatch.StartNew();
            int frames = 0;
            using (WWW www = new WWW(url))
            {
                while (!www.isDone && watch.Elapsed.TotalSeconds < 60)
                {
                    TestCalls.RunPlayerLoopFrames(1);
                    DownloadCalls.PollConnections();
                    ++frames;
                }
                Console.WriteLine("{0,-40} {1,8:F1} ms, {2} frames, {3} bytes", "WWW 10 MB loopback download", watch.Elapsed.TotalMilliseconds, frames, www.size);
            }
            watch = Stopwatch.StartNew();
            var curl = Process.Start(new ProcessStartInfo("curl", "-s -o /dev/null \"" + url + "\"") { UseShellExecute = false });
            curl.WaitForExit();
            Console.WriteLine("{0,-40} {1,8:F1} ms (exit {2})", "curl 10 MB loopback download", watch.Elapsed.TotalMilliseconds, curl.ExitCode);
            WebRequestBenchmarks.Run(server);
        }

        // The script API's hottest members and the converter inside a raw call, beside an empty raw call.
        // Terrain.treeDistance (the alive check, the native getter, the comparison) against the same
        // getter's body called once per iteration.
        private static void MeasureTerrain(int count)
        {
            GameObject go = new GameObject("Bench Terrain");
            Terrain terrain = go.AddComponent<Terrain>();
            IntPtr instance = terrain.InstanceObject;
            double reference = Measure("terrain tree distance getter alone", count, n => { float s = 0; for (int i = 0; i < n; i++) s += TerrainCalls.GetTreeDistance(instance); return (int)s; });
            double property = Measure("Terrain.treeDistance", count, n => { float s = 0; for (int i = 0; i < n; i++) s += terrain.treeDistance; return (int)s; });
            Console.WriteLine("{0,-40} {1,8:F2}", "Terrain.treeDistance ratio", property / reference);
            VorelEngine.Object.DestroyImmediate(go);
        }

        // TerrainData.GetHeights and SetHeights of a 257 x 257 block of a 513 x 513 map (the array's
        // creation, the checks and the copy included) against Heightmap::GetHeights and SetHeights on
        // the same block natively. Native and script runs alternate five times; each side's fastest
        // round counts, so a busy machine moves both sides alike.
        private static void MeasureTerrainHeights(int count)
        {
            TerrainData data = new TerrainData();
            data.heightmapResolution = 513;
            data.size = new Vector3(512, 100, 512);
            const int at = 128, side = 257;
            float[,] block = new float[side, side];
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++)
                    block[y, x] = 0.5f + 0.25f * Mathf.Sin(x * 0.05f) * Mathf.Cos(y * 0.07f);
            data.SetHeights(at, at, block);
            Func<int, int> get = n => { float s = 0; for (int i = 0; i < n; i++) s += data.GetHeights(at, at, side, side)[1, 1]; return (int)s; };
            Func<int, int> set = n => { for (int i = 0; i < n; i++) data.SetHeights(at, at, block); return 0; };
            HeightsRow("GetHeights", data, false, get, at, side, count);
            HeightsRow("SetHeights", data, true, set, at, side, count / 8);
            VorelEngine.Object.DestroyImmediate(data);
        }

        private static void HeightsRow(string call, TerrainData data, bool setting, Func<int, int> script, int at, int side, int count)
        {
            double native = double.MaxValue, managed = double.MaxValue;
            script(count / 10 + 1);
            for (int round = 0; round < 5; round++)
            {
                native = Math.Min(native, TerrainCalls.NativeHeightsNanoseconds(data, setting, at, at, side, count) / 1000.0);
                Stopwatch watch = Stopwatch.StartNew();
                script(count);
                managed = Math.Min(managed, watch.Elapsed.TotalMilliseconds * 1000.0 / count);
            }
            Console.WriteLine("{0,-40} {1,8:F2} us/call", "Heightmap::" + call + " 257^2 (native)", native);
            Console.WriteLine("{0,-40} {1,8:F2} us/call", "TerrainData." + call + " 257^2", managed);
            Console.WriteLine("{0,-40} {1,8:F2}", "TerrainData." + call + " 257^2 ratio", managed / native);
        }

        private static void MeasureScriptApi(int count, VorelEngine.Object transform)
        {
            Measure("Time.deltaTime", count, n => { float s = 0; for (int i = 0; i < n; i++) s += Time.deltaTime; return (int)s; });
            Measure("Time.time", count, n => { float s = 0; for (int i = 0; i < n; i++) s += Time.time; return (int)s; });
            Measure("Random.value", count, n => { float s = 0; for (int i = 0; i < n; i++) s += VorelEngine.Random.value; return (int)s; });
            Measure("Random.Range(float, float)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += VorelEngine.Random.Range(0.0f, 1.0f); return (int)s; });
            Measure("raw internal call, empty", count, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.RawEmpty(transform); return s; });
            if (transform != null)
                Measure("raw internal call converting a Transform", count, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.RawConvertTransform(transform); return s; });
        }

        // The per-frame input queries of the event camera and the touch forwarding, and whether the raw
        // ones allocate (the nursery's collection count over a million calls).
        private static void MeasureInput(int count)
        {
            InputCalls.BeginInputFrames();
            try
            {
                string lines = "";
                for (int t = 0; t < 16; t++)
                    lines += "touch began " + (t + 1) + " " + (10 + t) + " " + (20 + t) + "\n";
                InputCalls.Frame(lines);
                InputCalls.SetKey((int)KeyCode.A, true);
                Measure("Input.GetKey(KeyCode)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetKey(KeyCode.A) ? 1 : 0; return s; });
                Measure("Input.GetMouseButton(0)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetMouseButton(0) ? 1 : 0; return s; });
                Measure("Input.touchCount", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.touchCount; return s; });
                Measure("Input.GetButton(\"a\")", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetButton("a") ? 1 : 0; return s; });
                Measure("Input.GetAxis(\"Horizontal\")", count, n => { float s = 0; for (int i = 0; i < n; i++) s += Input.GetAxis("Horizontal"); return (int)s; });
                Measure("Input.GetAxis, two names in turn", count, n => { float s = 0; for (int i = 0; i < n; i++) s += Input.GetAxis((i & 1) == 0 ? "Horizontal" : "Vertical"); return (int)s; });
                Measure("Input.GetTouch(0)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.GetTouch(0).touchId; return s; });
                Measure("Input.allTouches (16 touches)", count / 100, n => { int s = 0; for (int i = 0; i < n; i++) s += Input.allTouches.Length; return s; });
                int collections = GC.CollectionCount(0);
                int sum = 0;
                for (int i = 0; i < 1000000; i++)
                {
                    sum += Input.GetKey(KeyCode.A) ? 1 : 0;
                    sum += Input.GetMouseButton(0) ? 1 : 0;
                    sum += Input.GetButton("a") ? 1 : 0;
                    sum += (int)Input.GetAxis("Horizontal");
                    sum += Input.GetTouch(i & 15).touchId + Input.touchCount;
                    sum += (int)Input.mousePosition.x;
                }
                Console.WriteLine("collections over 10^6 rounds of the raw input queries: {0} ({1})", GC.CollectionCount(0) - collections, sum);
            }
            finally
            {
                InputCalls.EndInputFrames();
            }
        }

        // The transform and component accessors (raw fast calls in front of the regular ones), the
        // handle comparisons and a component search, beside a native loop of the same Transform
        // function.
        private static void MeasureScene(int count)
        {
            // A lone root for the pose, a chain of four below another root for the world getters.
            GameObject rootObject = new GameObject("bench root");
            Transform root = rootObject.transform;
            GameObject chainObject = new GameObject("bench chain");
            Transform deep = chainObject.transform;
            for (int i = 0; i < 4; i++)
            {
                Transform next = new GameObject("bench level " + i).transform;
                next.parent = deep;
                next.localPosition = new Vector3(1, 2, 3);
                next.localRotation = Quaternion.Euler(0, 10, 0);
                deep = next;
            }
            Vector3 v = new Vector3(1, 2, 3);
            Quaternion q = Quaternion.Euler(10, 20, 30);
            Measure("Transform.position get (root)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += root.position.x; return (int)s; });
            Measure("Transform.position set (root)", count, n => { for (int i = 0; i < n; i++) root.position = v; return 0; });
            Measure("Transform.localPosition get (root)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += root.localPosition.x; return (int)s; });
            Measure("Transform.localPosition set (root)", count, n => { for (int i = 0; i < n; i++) root.localPosition = v; return 0; });
            Measure("Transform.rotation get (root)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += root.rotation.x; return (int)s; });
            Measure("Transform.rotation set (root)", count, n => { for (int i = 0; i < n; i++) root.rotation = q; return 0; });
            Measure("Transform.localRotation get (root)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += root.localRotation.x; return (int)s; });
            Measure("Transform.localRotation set (root)", count, n => { for (int i = 0; i < n; i++) root.localRotation = q; return 0; });
            Measure("Transform.localScale get (root)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += root.localScale.x; return (int)s; });
            Measure("Transform.localScale set (root)", count, n => { for (int i = 0; i < n; i++) root.localScale = Vector3.one; return 0; });
            // The setters natively, alone and inside the fast calls' checks: what the script call adds.
            string[] setters = { "SetPosition", "SetLocalPosition", "SetRotation", "SetLocalRotation", "SetLocalScale" };
            for (int which = 0; which < 10; which++)
            {
                string row = (which < 5 ? "native Transform::" : "native fast call, ") + setters[which % 5] + " (root)";
                Console.WriteLine("{0,-40} {1,8:F2} ns/call", row, SceneApiCalls.NativeSetterNanoseconds(root, which, count));
            }
            Measure("Transform.position get (4 deep)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += deep.position.x; return (int)s; });
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native Transform::GetPosition (4 deep)", SceneApiCalls.NativePositionNanoseconds(deep, count));
            Measure("Transform.rotation get (4 deep)", count, n => { float s = 0; for (int i = 0; i < n; i++) s += deep.rotation.x; return (int)s; });
            Measure("component.transform", count, n => { int s = 0; for (int i = 0; i < n; i++) s += deep.transform == null ? 0 : 1; return s; });
            Measure("component.transform (no compare)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += deep.transform.GetHashCode(); return s; });
            Measure("gameObject.transform (no compare)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += rootObject.transform.GetHashCode(); return s; });
            Measure("component.gameObject (no compare)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += root.gameObject.GetHashCode(); return s; });
            Measure("transform.forward", count, n => { float s = 0; for (int i = 0; i < n; i++) s += root.forward.x; return (int)s; });
            GameObject other = deep.gameObject;
            Measure("a == b (two live game objects)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += rootObject == other ? 1 : 0; return s; });
            Measure("if (go)", count, n => { int s = 0; for (int i = 0; i < n; i++) if (rootObject) s++; return s; });
            for (int i = 0; i < 6; i++)
                rootObject.AddComponent<BenchFiller>();
            rootObject.AddComponent<BenchLast>();
            Console.WriteLine("bench game object components: {0}", rootObject.GetComponents(typeof(Component)).Length);
            Measure("GetComponent<Transform>() (8 components)", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += rootObject.GetComponent<Transform>().GetHashCode(); return s; });
            Measure("GetComponent<script, last of 8>()", 1000000, n => { int s = 0; for (int i = 0; i < n; i++) s += rootObject.GetComponent<BenchLast>().GetHashCode(); return s; });
            VorelEngine.Object.DestroyImmediate(rootObject);
            VorelEngine.Object.DestroyImmediate(chainObject);
        }

        // The value types' arithmetic against a plain struct, and the raw math calls against native
        // loops of the same engine functions.
        private static void MeasureMath(int count)
        {
            float x = 1.5f, y = -0.25f, z = 2f;
            double vector = Measure("new Vector3 with + and *", count, n =>
            {
                Vector3 s = Vector3.zero;
                for (int i = 0; i < n; i++)
                    s = (s + new Vector3(x, y, z)) * 0.5f;
                return (int)s.x;
            });
            double plain = Measure("plain three-float struct with + and *", count, n =>
            {
                PlainVector s = new PlainVector(0f, 0f, 0f);
                for (int i = 0; i < n; i++)
                    s = (s + new PlainVector(x, y, z)) * 0.5f;
                return (int)s.x;
            });
            Console.WriteLine("Vector3 loop / plain struct loop: {0:F2}", vector / plain);
            Quaternion q = Quaternion.AngleAxis(30f, new Vector3(1f, 2f, 3f));
            Quaternion a = new Quaternion(0.1f, 0.2f, 0.3f, 0.927f), b = new Quaternion(-0.3f, 0.5f, 0.1f, 0.806f);
            // Independent iterations: the cost of the operator rather than the latency of a chain.
            Vector3[] points = new Vector3[16];
            for (int i = 0; i < points.Length; i++)
                points[i] = new Vector3(x + i, y - i, z * i);
            Measure("Quaternion * Vector3", count, n =>
            {
                float s = 0f;
                for (int i = 0; i < n; i++)
                    s += (q * points[i & 15]).x;
                return (int)s;
            });
            Measure("Quaternion.Slerp, constant t", count, n =>
            {
                float s = 0f;
                for (int i = 0; i < n; i++)
                    s += Quaternion.Slerp(a, b, 0.5f).x;
                return (int)s;
            });
            Measure("Vector3.Normalize", count, n =>
            {
                float s = 0f;
                for (int i = 0; i < n; i++)
                    s += Vector3.Normalize(new Vector3(x + i, y, z)).x;
                return (int)s;
            });
            Measure("Mathf.Lerp", count, n =>
            {
                float s = 0f;
                for (int i = 0; i < n; i++)
                    s = Mathf.Lerp(s, x, 0.25f);
                return (int)s;
            });
            Measure("raw call Quaternion f(ref, ref) (product)", count, n =>
            {
                float s = 0f;
                for (int i = 0; i < n; i++)
                    s += MathCalls.Multiply(ref a, ref b).x;
                return (int)s;
            });
            Measure("raw call float f(ref, ref) (Dot)", count, n =>
            {
                float s = 0f;
                Vector3 u = new Vector3(x, y, z);
                for (int i = 0; i < n; i++)
                    s += MathCalls.Dot(ref u, ref u);
                return (int)s;
            });
            double slerp = Measure("Quaternion.Slerp (raw call)", count, n =>
            {
                float s = 0f;
                Quaternion moving = b;
                for (int i = 0; i < n; i++)
                {
                    float t = (i & 255) * (1f / 256f);
                    moving.w = 0.806f + t * 0.01f;
                    s += Quaternion.Slerp(a, moving, t).x;
                }
                return (int)s;
            });
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "QuaternionSlerp (native loop)", MathCalls.NativeLoopNanoseconds(0, count));
            Console.WriteLine("Quaternion.Slerp above native: {0:F2} ns", slerp - MathCalls.NativeLoopNanoseconds(0, count));
            double euler = Measure("Quaternion.Euler (raw call)", count, n =>
            {
                float s = 0f;
                for (int i = 0; i < n; i++)
                {
                    float t = (i & 255) * (1f / 256f);
                    s += Quaternion.Euler(t * 57.29578f, 68.75f + t * 0.573f, -22.9f + t * 1.146f).y;
                }
                return (int)s;
            });
            double nativeEuler = MathCalls.NativeLoopNanoseconds(1, count);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "EulerToQuaternion (native loop)", nativeEuler);
            Console.WriteLine("Quaternion.Euler above native: {0:F2} ns", euler - nativeEuler);
            Vector3 position = new Vector3(1f, 2f, 3f), scale = new Vector3(1f, 2f, 0.5f);
            Matrix4x4 m = Matrix4x4.INTERNAL_CALL_TRS(ref position, ref a, ref scale);
            double inverse = Measure("Matrix4x4 inverse (raw call)", count / 4, n =>
            {
                float s = 0f;
                for (int i = 0; i < n; i++)
                {
                    m.m03 = (i & 255) * (1f / 256f);
                    s += Matrix4x4.INTERNAL_CALL_Inverse(ref m).m03;
                }
                return (int)s;
            });
            double nativeInverse = MathCalls.NativeLoopNanoseconds(2, count / 4);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "InvertMatrix4x4Full (native loop)", nativeInverse);
            Console.WriteLine("Matrix4x4 inverse above native: {0:F2} ns", inverse - nativeInverse);
        }

        // The matrix product and affine point transform beside native loops of the engine's kernels,
        // the colour conversion, and an event with ten runtime listeners (allocation checked).
        private static void MeasureValueTypes(int count)
        {
            Matrix4x4 a = new Matrix4x4(), b = new Matrix4x4();
            for (int i = 0; i < 16; i++)
            {
                a[i] = 0.25f * i - 1f;
                b[i] = 1f / (i + 1);
            }
            double managedProduct = Measure("Matrix4x4 * Matrix4x4", count, n => {
                Matrix4x4 m = b;
                for (int i = 0; i < n; i++) { m = a * m; m.m00 = i & 7; }
                return (int)m.m11; });
            double nativeProduct = MathValueCalls.ProductNanoseconds(count);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native MultiplyMatrix4x4", nativeProduct);
            Console.WriteLine("Matrix4x4 product managed / native: {0:F2}", managedProduct / nativeProduct);
            double managedPoint = Measure("Matrix4x4.MultiplyPoint3x4", count, n => {
                Vector3 p = new Vector3(1, 2, 3), r = p;
                for (int i = 0; i < n; i++) { p.x = i & 15; r = a.MultiplyPoint3x4(p); }
                return (int)r.x; });
            double nativePoint = MathValueCalls.MultiplyPoint3Nanoseconds(count);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "native Matrix4x4f::MultiplyPoint3", nativePoint);
            Console.WriteLine("MultiplyPoint3x4 managed / native: {0:F2}", managedPoint / nativePoint);
            Measure("Color to Color32", count, n => {
                Color c = new Color(0.1f, 0.5f, 0.9f, 1f); Color32 b32 = new Color32();
                for (int i = 0; i < n; i++) { c.r = (i & 255) * 0.00390625f; b32 = c; }
                return b32.r; });
            VorelEngine.Events.ScriptEvent<int> scriptEvent = new VorelEngine.Events.ScriptEvent<int>();
            int sum = 0;
            for (int i = 0; i < 10; i++)
                scriptEvent.AddListener(v => sum += v);
            const int invokes = 100000;
            scriptEvent.Invoke(1);
            int collections = GC.CollectionCount(0);
            long before = GC.GetTotalMemory(false);
            Measure("ScriptEvent<int>.Invoke, 10 listeners", invokes, n => { for (int i = 0; i < n; i++) scriptEvent.Invoke(1); return sum; });
            Console.WriteLine("ScriptEvent<int>.Invoke over {0} + 1000 invokes: heap growth {1} bytes, {2} collections",
                invokes, GC.GetTotalMemory(false) - before, GC.CollectionCount(0) - collections);
        }

        // A yield-of-null coroutine step under the player loop against one raw runtime invoke.
        private static void MeasureCoroutineStep()
        {
            const int coroutines = 1000, frames = 200;
            int go = LifecycleCalls.CreateGameObject("Bench", true);
            int id = LifecycleCalls.AddScript(go, "VorelTests", "BenchStepper");
            BenchStepper stepper = (BenchStepper)LifecycleCalls.Instance(id);
            TestCalls.RunPlayerLoopFrames(10);
            Stopwatch watch = Stopwatch.StartNew();
            TestCalls.RunPlayerLoopFrames(frames);
            double baseFrame = watch.Elapsed.TotalMilliseconds * 1e6 / frames;
            for (int i = 0; i < coroutines; i++)
                stepper.StartCoroutine(stepper.Forever());
            TestCalls.RunPlayerLoopFrames(10);
            watch = Stopwatch.StartNew();
            TestCalls.RunPlayerLoopFrames(frames);
            double frame = watch.Elapsed.TotalMilliseconds * 1e6 / frames;
            double step = (frame - baseFrame) / coroutines;
            double raw = LifecycleCalls.RawInvokeNanoseconds(stepper, "Empty", 1000000);
            Console.WriteLine("{0,-40} {1,8:F2} ns/step", "coroutine step (yield null)", step);
            Console.WriteLine("{0,-40} {1,8:F2} ns/call", "raw mono_runtime_invoke", raw);
            Console.WriteLine("coroutine step / raw invoke: {0:F2}", step / raw);
            LifecycleCalls.DestroyImmediate(go);
        }

        private static int s_Heard;

        private static void Hear(string message, string stackTrace, LogType type) { ++s_Heard; }

        // Logging goes to the console: run with standard output redirected to a file.
        private static void MeasureApplication()
        {
            const int logs = 20000;
            string message = new string('m', 20);
            // The entry's reference: the script's own trace with file information and one write of
            // the same text to the same output.
            Measure("StackTrace(true) and a write (reference)", logs, n => { int s = 0; for (int i = 0; i < n; i++) { s += new StackTrace(true).FrameCount; Console.Out.Write(message + "\n"); } return s; });
            Measure("Debug.Log, 20 characters", logs, n => { for (int i = 0; i < n; i++) VorelEngine.Debug.Log(message); return n; });
            Application.RegisterLogCallback(Hear);
            s_Heard = 0;
            Measure("Debug.Log with a log callback", logs, n => { for (int i = 0; i < n; i++) VorelEngine.Debug.Log(message); return n; });
            Application.RegisterLogCallback(null);
            Console.WriteLine("log callback runs per entry: {0:F2}", s_Heard / (double)(logs + 1000));
            Measure("Resources.Load of a loaded asset", 100000, n => { int s = 0; for (int i = 0; i < n; i++) s += Resources.Load("prefabs/thing") != null ? 1 : 0; return s; });
            const int count = 10000000;
            // The row's reference: a regular internal call with an empty body.
            Measure("regular internal call, empty (reference)", count, n => { int s = 0; for (int i = 0; i < n; i++) s += TestCalls.RegularEmpty(null); return s; });
            Measure("SystemInfo.processorCount", count, n => { int s = 0; for (int i = 0; i < n; i++) s += SystemInfo.processorCount; return s; });
            Measure("Application.isPlaying", count, n => { int s = 0; for (int i = 0; i < n; i++) s += Application.isPlaying ? 1 : 0; return s; });
        }
    }

    // A plain three-float struct, the reference for the Vector3 arithmetic.
    public struct PlainVector
    {
        public float x, y, z;

        public PlainVector(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public static PlainVector operator +(PlainVector a, PlainVector b) { return new PlainVector(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static PlainVector operator *(PlainVector a, float d) { return new PlainVector(a.x * d, a.y * d, a.z * d); }
    }

    public class BenchStepper : MonoBehaviour
    {
        public void Empty()
        {
        }

        public System.Collections.IEnumerator Forever()
        {
            while (true)
                yield return null;
        }
    }
}
