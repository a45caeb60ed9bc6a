using System;
using System.Diagnostics;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The batching rows of the test host's --bench mode (VOREL_BENCH_ONLY=uikit, with
    // VOREL_SCRIPTING_TEST_DATA at the kit's test Data folder): each row beside a reference
    // measured in the same run, as a ratio.
    public static class UIKitBenchmarks
    {
        internal static double Measure(int repeats, Action body)
        {
            return VorelTests.Bench.BenchmarkTiming.BestNanoseconds(repeats, body);
        }

        internal static void Row(string name, double ns, string reference, double referenceNs, double limit)
        {
            Console.WriteLine("{0,-48} {1,12:F0} ns   {2,-40} {3,12:F0} ns   ratio {4,5:F2} (at most {5})",
                              name, ns, reference, referenceNs, ns / referenceNs, limit);
        }

        static GameObject root;

        internal static UIPanel MakeUI(int panels, int widgetsPerPanel)
        {
            ObjectCalls.SetWorldPlaying(true);
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIPanel", 1000);
            root = new GameObject("Bench root");
            var scaler = root.AddComponent<UIScreenScaler>();
            scaler.scaleStyle = UIScreenScaleStyle.DesignHeight;
            scaler.designHeight = 120;
            var eye = new GameObject("Bench camera").AddComponent<Camera>();
            eye.transform.parent = root.transform;
            eye.orthographic = true;
            eye.orthographicSize = 1f;
            UIPanel first = null;
            for (int p = 0; p < panels; ++p)
            {
                var holder = new GameObject("Panel " + p);
                holder.transform.parent = root.transform;
                var panel = holder.AddComponent<UIPanel>();
                panel.depth = p;
                first = first ?? panel;
                for (int w = 0; w < widgetsPerPanel; ++w)
                {
                    var child = new GameObject("W");
                    child.transform.parent = holder.transform;
                    child.transform.localPosition = new Vector3(w % 40 - 20, w / 40 - 10, 0f);
                    var widget = child.AddComponent<QuadWidget>();
                    widget.width = widget.height = 4;
                    widget.depth = w;
                }
            }
            TestCalls.RunPlayerLoopFrames(3);
            return first;
        }

        internal static void DropUI()
        {
            Object.DestroyImmediate(root);
            UIPanel.allPanels.Clear();
            UIPanel.lastUpdateFrame = -1;
            for (int i = UIDrawBatch.activeBatches.count - 1; i >= 0; --i)
                if (UIDrawBatch.activeBatches.items[i] != null)
                    Object.DestroyImmediate(UIDrawBatch.activeBatches.items[i].gameObject);
            for (int i = UIDrawBatch.inactiveBatches.count - 1; i >= 0; --i)
                if (UIDrawBatch.inactiveBatches.items[i] != null)
                    Object.DestroyImmediate(UIDrawBatch.inactiveBatches.items[i].gameObject);
            UIDrawBatch.activeBatches.Clear();
            UIDrawBatch.inactiveBatches.Clear();
        }

        static void Quads(int count, UIList<Vector3> v, UIList<Vector2> u, UIList<Color32> c)
        {
            v.Clear();
            u.Clear();
            c.Clear();
            var white = new Color32(255, 255, 255, 255);
            for (int q = 0; q < count; ++q)
            {
                float x = q % 50, y = q / 50;
                v.Add(new Vector3(x, y, 0f));
                v.Add(new Vector3(x, y + 1f, 0f));
                v.Add(new Vector3(x + 1f, y + 1f, 0f));
                v.Add(new Vector3(x + 1f, y, 0f));
                for (int k = 0; k < 4; ++k)
                {
                    u.Add(Vector2.zero);
                    c.Add(white);
                }
            }
        }

        // The batch's mesh build of 2,000 quads against setting the same arrays on a mesh.
        static void BuildMeshRow()
        {
            const int quads = 2000;
            var holder = new GameObject("Bench batch");
            var batch = holder.AddComponent<UIDrawBatch>();
            var v = new UIList<Vector3>();
            var u = new UIList<Vector2>();
            var c = new UIList<Color32>();
            Quads(quads, v, u, c);
            Vector3[] vertices = (Vector3[])v.items.Clone();
            Vector2[] uvs = (Vector2[])u.items.Clone();
            Color32[] colors = (Color32[])c.items.Clone();
            int[] triangles = UIDrawBatch.GetIndexBuffer(quads * 4, quads * 6);
            var mesh = new Mesh();
            mesh.MarkDynamic();
            double reference = Measure(200, () =>
            {
                mesh.vertices = vertices;
                mesh.uv = uvs;
                mesh.colors32 = colors;
                mesh.triangles = triangles;
                mesh.RecalculateBounds();
            });
            batch.vertices.count = batch.uvs.count = batch.colors.count = 0;
            for (int i = 0; i < quads * 4; ++i)
            {
                batch.vertices.Add(vertices[i]);
                batch.uvs.Add(uvs[i]);
                batch.colors.Add(colors[i]);
            }
            double measured = Measure(200, () =>
            {
                // BuildMesh empties the lists by count; their storage still holds the quads, so
                // the refill between uploads is the count alone.
                batch.vertices.count = batch.uvs.count = batch.colors.count = quads * 4;
                batch.BuildMesh();
            });
            Row("BuildMesh, 2,000 quads", measured, "Mesh arrays set directly", reference, 1.3);
            Object.DestroyImmediate(mesh);
            Object.DestroyImmediate(holder);
        }

        // The global update of 300 idle widgets in 3 panels against reading hasChanged of the
        // same 300 transforms.
        static void IdleRow()
        {
            UIPanel first = MakeUI(3, 100);
            var transforms = new Transform[300];
            int at = 0;
            foreach (UIPanel panel in UIPanel.allPanels)
                for (int i = 0; i < panel.widgets.count; ++i)
                    transforms[at++] = panel.widgets.items[i].transform;
            int frame = Time.frameCount;
            double measured = Measure(2000, () =>
            {
                UIPanel.lastUpdateFrame = frame - 1;
                first.UpdateAllPanels();
            });
            int changed = 0;
            double reference = Measure(2000, () =>
            {
                for (int i = 0; i < transforms.Length; ++i)
                    if (transforms[i].hasChanged)
                        ++changed;
            });
            Row("UpdateAllPanels, 300 idle widgets, 3 panels", measured, "300 transform.hasChanged reads", reference, 3);
            DropUI();
        }

        // A full rebuild of 1,000 widgets against copying the same quads into arrays and setting
        // one mesh.
        static void RebuildRow()
        {
            UIPanel panel = MakeUI(1, 1000);
            int frame = Time.frameCount;
            double measured = Measure(200, () =>
            {
                panel.RequestRebuild();
                UIPanel.lastUpdateFrame = frame - 1;
                panel.UpdateAllPanels();
            });
            var vertices = new Vector3[4000];
            var uvs = new Vector2[4000];
            var colors = new Color32[4000];
            int[] triangles = UIDrawBatch.GetIndexBuffer(4000, 6000);
            var mesh = new Mesh();
            mesh.MarkDynamic();
            double reference = Measure(200, () =>
            {
                int n = 0;
                for (int i = 0; i < panel.widgets.count; ++i)
                {
                    UIGeometryBuffer g = panel.widgets.items[i].geometry;
                    for (int k = 0; k < g.panelVertices.count; ++k, ++n)
                    {
                        vertices[n] = g.panelVertices.items[k];
                        uvs[n] = g.uvs.items[k];
                        colors[n] = g.colors.items[k];
                    }
                }
                mesh.vertices = vertices;
                mesh.uv = uvs;
                mesh.colors32 = colors;
                mesh.triangles = triangles;
                mesh.RecalculateBounds();
            });
            Row("Full rebuild, 1,000 widgets", measured, "copy the quads, set one mesh", reference, 2);
            // Its share spent in the widgets' draw material, texture and shader queries (the
            // texture and shader through the engine's material calls).
            double getters = Measure(200, () =>
            {
                for (int i = 0; i < panel.widgets.count; ++i)
                {
                    UIWidget w = panel.widgets.items[i];
                    w.GetMaterial();
                    w.GetMainTexture();
                    w.GetShader();
                }
            });
            Console.WriteLine("  of it: 1,000 x the material, texture and shader queries {0,12:F0} ns", getters);
            double pass = Measure(200, () =>
            {
                UIPanel.lastUpdateFrame = frame - 1;
                panel.UpdateAllPanels();
            });
            Console.WriteLine("  of it: the widget pass of an idle frame              {0,12:F0} ns", pass);
            UIDrawBatch cycled = panel.drawBatches[0];
            Material material = cycled.baseMaterial;
            Texture texture = cycled.mainTexture;
            Shader shader = cycled.shader;
            double batchCycle = Measure(200, () =>
            {
                UIDrawBatch.Release(cycled);
                cycled = UIDrawBatch.Create(panel, material, texture, shader);
                cycled.clipPanel = panel;
                cycled.vertices.count = cycled.uvs.count = cycled.colors.count = 4000;
                cycled.BuildMesh();
            });
            panel.drawBatches.items[0] = cycled;
            Console.WriteLine("  of it: the batch released, reacquired, uploaded     {0,12:F0} ns", batchCycle);
            Object.DestroyImmediate(mesh);
            DropUI();
        }

        // The nine-slice fill of 500 sprite widgets against writing the same 4,500 quads straight
        // into lists in a plain loop.
        static void NineSliceRow()
        {
            ObjectCalls.SetWorldPlaying(true);
            var holder = new GameObject("Bench sprites");
            UISpriteAtlas atlas = AtlasMaker.Make(holder);
            AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            var widgets = new UISpriteWidget[500];
            for (int i = 0; i < widgets.Length; ++i)
            {
                var child = new GameObject("S");
                child.transform.parent = holder.transform;
                UISpriteWidget widget = child.AddComponent<UISpriteWidget>();
                widget.width = 100;
                widget.height = 50;
                widget.drawKind = UISpriteKind.NineSlice;
                widget.SetAtlas(atlas);
                widgets[i] = widget;
            }
            double measured = Measure(200, () =>
            {
                for (int i = 0; i < widgets.Length; ++i)
                {
                    UIGeometryBuffer g = widgets[i].geometry;
                    g.Clear();
                    widgets[i].FillGeometry(g.vertices, g.uvs, g.colors);
                }
            });
            var buffers = new UIGeometryBuffer[widgets.Length];
            for (int i = 0; i < buffers.Length; ++i)
                buffers[i] = new UIGeometryBuffer();
            float[] xs = { -50f, -42f, 42f, 50f }, ys = { -25f, -17f, 17f, 25f };
            float[] us = { 0f, 0.125f, 0.375f, 0.5f }, vs = { 0.5f, 0.625f, 0.875f, 1f };
            var white = new Color32(255, 255, 255, 255);
            double reference = Measure(200, () =>
            {
                for (int i = 0; i < buffers.Length; ++i)
                {
                    UIGeometryBuffer g = buffers[i];
                    g.Clear();
                    for (int c = 0; c < 3; ++c)
                        for (int r = 0; r < 3; ++r)
                            UISpriteWidget.AddQuad(xs[c], xs[c + 1], ys[r], ys[r + 1], us[c], us[c + 1], vs[r], vs[r + 1], white,
                                                   g.vertices, g.uvs, g.colors);
                }
            });
            if (widgets[0].geometry.vertices.count != 36)
                Console.WriteLine("  the nine-slice fill wrote {0} vertices, not 36", widgets[0].geometry.vertices.count);
            Row("NineSlice fill, 500 sprites", measured, "4,500 quads written into lists", reference, 2);
            Object.DestroyImmediate(holder);
        }

        public static void Run()
        {
            BuildMeshRow();
            IdleRow();
            RebuildRow();
            NineSliceRow();
            UIBehaviourBenchmarks.Run();
            UITextBenchmarks.Run();
            UILabelBenchmarks.Run();
            UICameraBenchmarks.Run();
            UIScrollAreaBenchmarks.Run();
            UIChoiceListBenchmarks.Run();
            UILayoutBenchmarks.Run();
        }
    }
}
