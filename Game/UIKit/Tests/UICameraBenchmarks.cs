using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The event camera's row of the kit's benchmarks: one "Update" with five fingers moving over
    // 60 widgets with box colliders, beside the five RaycastAll calls of the same rays made
    // directly; and the managed bytes the update allocates beyond those calls' hit arrays.
    public static class UICameraBenchmarks
    {
        const int kFingers = 5;
        const int kFrames = 2000;

        public static void Run()
        {
            ObjectCalls.SetWorldPlaying(true);
            InputCalls.BeginInputFrames();
            RenderCalls.SetScreenSize(640, 960);
            RenderCalls.SetWindowRect(new Rect(0, 0, 640, 960));
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIPanel", 1000);
            var root = new GameObject("Bench UI");
            var scaler = root.AddComponent<UIScreenScaler>();
            scaler.scaleStyle = UIScreenScaleStyle.DesignHeight;
            scaler.designHeight = 120;
            var eyeObject = new GameObject("Bench event camera");
            eyeObject.transform.parent = root.transform;
            var eye = eyeObject.AddComponent<Camera>();
            eye.orthographic = true;
            eye.orthographicSize = 1f;
            eye.nearClipPlane = -10f;
            eye.farClipPlane = 10f;
            eye.cullingMask = 1;
            var holder = new GameObject("Bench panel");
            holder.transform.parent = root.transform;
            holder.AddComponent<UIPanel>();
            // 6 x 10 widgets of 12 x 10 units over the 80 x 120 units the camera sees.
            var targets = new Transform[kFingers];
            for (int i = 0; i < 60; ++i)
            {
                var child = new GameObject("W" + i);
                child.transform.parent = holder.transform;
                child.transform.localPosition = new Vector3(-40f + 6f + 13f * (i % 6), -60f + 6f + 12f * (i / 6), 0f);
                var widget = child.AddComponent<QuadWidget>();
                widget.width = 12;
                widget.height = 10;
                widget.depth = i;
                UITools.AddWidgetCollider(child);
                if (i % 13 == 7)
                    targets[i / 13] = child.transform;
            }
            UICamera events = eyeObject.AddComponent<UICamera>();
            TestCalls.RunPlayerLoopFrames(3);
            var update = (Action)Delegate.CreateDelegate(typeof(Action), events, "Update");

            // Fingers at rest at first, then moving one pixel back and forth (within the drag
            // distance, so the frame sends no events): each frame's polling and hit tests.
            var lines = new[] { new StringBuilder(), new StringBuilder(), new StringBuilder() };
            for (int f = 0; f < kFingers; ++f)
            {
                // The script takes view points (half the pixels), y down.
                Vector3 at = eye.WorldToScreenPoint(targets[f].position);
                float x = at.x / 2f, y = (960f - at.y) / 2f;
                lines[0].AppendFormat(System.Globalization.CultureInfo.InvariantCulture, "touch began {0} {1} {2}\n", f + 1, x, y);
                lines[1].AppendFormat(System.Globalization.CultureInfo.InvariantCulture, "touch moved {0} {1} {2}\n", f + 1, x + 0.5f, y);
                lines[2].AppendFormat(System.Globalization.CultureInfo.InvariantCulture, "touch moved {0} {1} {2}\n", f + 1, x, y);
            }
            InputCalls.Frame(lines[0].ToString());
            update();
            string[] moves = { lines[1].ToString(), lines[2].ToString() };

            var rays = new Ray[kFingers];
            double best = double.MaxValue, bestReference = double.MaxValue;
            long bytes = 0, referenceBytes = 0;
            int mask = eye.cullingMask;
            float length = eye.farClipPlane - eye.nearClipPlane;
            for (int frame = 0; frame < kFrames; ++frame)
            {
                InputCalls.Frame(moves[frame & 1]);
                for (int f = 0; f < kFingers; ++f)
                {
                    Vector2 p = Input.GetTouch(f).position;
                    rays[f] = eye.ScreenPointToRay(new Vector3(p.x, p.y, 0f));
                }
                long before = Allocations.Now();
                Stopwatch watch = Stopwatch.StartNew();
                update();
                double ns = watch.Elapsed.TotalMilliseconds * 1e6;
                long after = Allocations.Now();
                watch = Stopwatch.StartNew();
                for (int f = 0; f < kFingers; ++f)
                    Physics.RaycastAll(rays[f], length, mask);
                double referenceNs = watch.Elapsed.TotalMilliseconds * 1e6;
                long afterReference = Allocations.Now();
                if (frame >= 10)
                {
                    best = Math.Min(best, ns);
                    bestReference = Math.Min(bestReference, referenceNs);
                    bytes += after - before;
                    referenceBytes += afterReference - after;
                }
            }
            if (UICamera.CountPressedPointers() != kFingers || UICamera.CountDraggingPointers() != 0)
                Console.WriteLine("  the fingers did not stay pressed over widgets without dragging ({0} pressed, {1} dragging)",
                                  UICamera.CountPressedPointers(), UICamera.CountDraggingPointers());
            UIKitBenchmarks.Row("UICamera Update, 5 moving touches, 60 widgets", best, "5 RaycastAll calls", bestReference, 1.5);
            Console.WriteLine("  managed bytes per update beyond the hit arrays: {0:F1}",
                              (double)(bytes - referenceBytes) / (kFrames - 10));

            Object.DestroyImmediate(root);
            UICamera.eventCameras.Clear();
            UICamera.touchPointers.Clear();
            UICamera.selection = UICamera.pendingSelection = null;
            UIPanel.allPanels.Clear();
            UIPanel.lastUpdateFrame = -1;
            InputCalls.EndInputFrames();
        }
    }
}
