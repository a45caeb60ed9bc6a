using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The scroll area's rows: a drag frame and a coasting frame over 200 item widgets (the content
    // bounds cached), each beside the same frame in which the benchmark itself moves the panel's
    // transform and clip offset by the same amounts; the panels' update is part of both.
    public static class UIScrollAreaBenchmarks
    {
        const int kItems = 200;
        static UIPanel panel;
        static UIScrollArea area;

        // The batching rows' root, camera and one panel, made a clipped scroll area over 200 items;
        // the camera sees from -10 to 10, so pointer rays meet the content's plane in front of it.
        static void MakeContent()
        {
            panel = UIKitBenchmarks.MakeUI(1, 0);
            Camera eye = panel.transform.parent.GetComponentInChildren<Camera>();
            eye.nearClipPlane = -10f;
            eye.farClipPlane = 10f;
            GameObject holder = panel.gameObject;
            panel.clipMode = UIClipMode.SoftEdges;
            panel.SetBaseClipRegion(new Vector4(0f, 0f, 300f, 200f));
            panel.SetClipSoftness(new Vector2(4f, 4f));
            area = holder.AddComponent<UIScrollArea>();
            area.axes = UIScrollAxes.HorizontalOnly;
            area.dragStartsSoftly = false;
            for (int i = 0; i < kItems; ++i)
            {
                var child = new GameObject("Item");
                child.transform.parent = holder.transform;
                child.transform.localScale = Vector3.one;
                child.transform.localPosition = new Vector3((i % 40) * 30f - 600f, (i / 40) * 30f - 60f, 0f);
                var widget = child.AddComponent<QuadWidget>();
                widget.width = widget.height = 20;
            }
            TestCalls.RunPlayerLoopFrames(3);
            LifecycleCalls.UseFakeRealTime(true, 100.0, 1.0 / 60.0);
            TestCalls.RunPlayerLoopFrames(2);
            UICamera.activeCamera = eye;
            UICamera.activePointerId = 1;
            UICamera.activePointer = new UIPointerState { position = new Vector2(Screen.width * 0.5f, Screen.height * 0.5f) };
            RaycastHit hit = UICamera.lastRayHit;
            hit.point = holder.transform.position;
            UICamera.lastRayHit = hit;
            area.HandlePress(true);
            area.GetContentBounds();
        }

        static void DropContent()
        {
            area.HandlePress(false);
            UICamera.activePointer = null;
            UICamera.activeCamera = null;
            LifecycleCalls.UseFakeRealTime(false, 0, 0);
            UIScrollArea.activeAreas.Clear();
            UIKitBenchmarks.DropUI();
        }

        static void UpdatePanels(int frame)
        {
            UIPanel.lastUpdateFrame = frame - 1;
            panel.UpdateAllPanels();
        }

        // The reference: the panel moved by d and its clip offset by -d, as a scroll does.
        static void MoveByHand(Transform t, float d)
        {
            Vector3 p = t.localPosition;
            p.x += d;
            t.localPosition = p;
            Vector2 offset = panel.GetClipOffset();
            offset.x -= d;
            panel.SetClipOffset(offset);
        }

        static void Rows()
        {
            MakeContent();
            Transform t = panel.transform;
            int frame = Time.frameCount;
            UIPointerState pointer = UICamera.activePointer;

            // One drag event of two pixels, back and forth.
            float x0 = t.localPosition.x;
            pointer.position.x += 2f;
            area.HandleDrag();
            float dragStep = t.localPosition.x - x0;
            float sign = -1f;
            double drag = UIKitBenchmarks.Measure(2000, () =>
            {
                pointer.position.x += 2f * sign;
                sign = -sign;
                area.HandleDrag();
                UpdatePanels(frame);
            });
            sign = -1f;
            double dragReference = UIKitBenchmarks.Measure(2000, () =>
            {
                MoveByHand(t, dragStep * sign);
                sign = -sign;
                UpdatePanels(frame);
            });
            UIKitBenchmarks.Row("scroll area drag frame, 200 widgets", drag, "panel and clip offset moved by hand", dragReference, 1.5);

            // One coasting frame on a fixed inertia, back and forth.
            area.HandlePress(false);
            float speed = 0.02f;
            x0 = t.localPosition.x;
            area.SetInertia(new Vector3(speed, 0f, 0f));
            area.HandleLateUpdate();
            float coastStep = t.localPosition.x - x0;
            sign = -1f;
            double coast = UIKitBenchmarks.Measure(2000, () =>
            {
                area.SetInertia(new Vector3(speed * sign, 0f, 0f));
                sign = -sign;
                area.HandleLateUpdate();
                UpdatePanels(frame);
            });
            sign = -1f;
            double coastReference = UIKitBenchmarks.Measure(2000, () =>
            {
                MoveByHand(t, coastStep * sign);
                sign = -sign;
                UpdatePanels(frame);
            });
            UIKitBenchmarks.Row("scroll area coasting frame, 200 widgets", coast, "panel and clip offset moved by hand", coastReference, 1.5);
            DropContent();
        }

        public static void Run()
        {
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIRealTime", UIRealTime.kExecutionOrder);
            Rows();
        }
    }
}
