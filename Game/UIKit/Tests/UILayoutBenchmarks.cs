using System;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The layouts' rows of the kit's benchmarks: one repositioning of a 200-child grid and table
    // and one recycling of a looped strip, beside plain loops that write the same positions (and
    // measure the same children).
    public static class UILayoutBenchmarks
    {
        const int kChildren = 200;

        static Transform[] MakeChildren(GameObject holder)
        {
            var children = new Transform[kChildren];
            var random = new System.Random(7);
            for (int i = 0; i < kChildren; ++i)
            {
                var child = new GameObject("Item " + random.Next(100000).ToString("D5"));
                child.transform.parent = holder.transform;
                var widget = child.AddComponent<QuadWidget>();
                widget.width = 10 + i % 7;
                widget.height = 10 + i % 5;
                children[i] = child.transform;
            }
            return children;
        }

        static void GridRows(Transform root)
        {
            var holder = new GameObject("Bench grid");
            holder.transform.parent = root;
            Transform[] children = MakeChildren(holder);
            var grid = holder.AddComponent<UIGridLayout>();
            grid.cellsPerLine = 10;
            grid.cellPitchX = grid.cellPitchY = 20f;
            TestCalls.RunPlayerLoopFrames(2);

            double measured = UIKitBenchmarks.Measure(500, grid.Arrange);
            var cells = new Vector3[kChildren];
            for (int i = 0; i < kChildren; ++i)
                cells[i] = new Vector3(20f * (i % 10), -20f * (i / 10), 0f);
            double reference = UIKitBenchmarks.Measure(500, () =>
            {
                for (int i = 0; i < kChildren; ++i)
                    children[i].localPosition = cells[i];
            });
            UIKitBenchmarks.Row("Grid Arrange, 200 children", measured, "200 localPosition writes", reference, 1.5);
            Transform own = holder.transform;
            Transform got = null;
            double getChild = UIKitBenchmarks.Measure(500, () =>
            {
                for (int i = 0; i < kChildren; ++i)
                    got = own.GetChild(i);
            });
            Console.WriteLine("  of it: 200 GetChild                                   {0,12:F0} ns", getChild + (got == null ? 1 : 0));
            bool active = false;
            double activity = UIKitBenchmarks.Measure(500, () =>
            {
                for (int i = 0; i < kChildren; ++i)
                    active = children[i].gameObject.activeInHierarchy;
            });
            Console.WriteLine("  of it: 200 gameObject.activeInHierarchy              {0,12:F0} ns", activity + (active ? 0 : 0));
            float z = 0f;
            double reads = UIKitBenchmarks.Measure(500, () =>
            {
                for (int i = 0; i < kChildren; ++i)
                    z = children[i].localPosition.z;
            });
            Console.WriteLine("  of it: 200 localPosition reads                       {0,12:F0} ns", reads + z * 0f);

            grid.sortMode = UIGridSorting.ByName;
            measured = UIKitBenchmarks.Measure(500, grid.Arrange);
            var names = new string[kChildren];
            double sortedReference = UIKitBenchmarks.Measure(500, () =>
            {
                for (int i = 0; i < kChildren; ++i)
                    names[i] = children[i].name;
                Array.Sort(names, string.CompareOrdinal);
                for (int i = 0; i < kChildren; ++i)
                    children[i].localPosition = cells[i];
            });
            UIKitBenchmarks.Row("Grid Arrange ByName, 200 children", measured, "the writes, 200 names read and sorted", sortedReference, 1.5);
        }

        static void TableRow(Transform root)
        {
            var holder = new GameObject("Bench table");
            holder.transform.parent = root;
            Transform[] children = MakeChildren(holder);
            var table = holder.AddComponent<UITableLayout>();
            table.cellsPerRow = 10;
            TestCalls.RunPlayerLoopFrames(2);

            double measured = UIKitBenchmarks.Measure(200, table.Arrange);
            var placed = new Vector3[kChildren];
            var measures = new Bounds[kChildren];
            for (int i = 0; i < kChildren; ++i)
                placed[i] = children[i].localPosition;
            double reference = UIKitBenchmarks.Measure(200, () =>
            {
                for (int i = 0; i < kChildren; ++i)
                {
                    measures[i] = UIMath.CalculateOwnBounds(children[i], false);
                    children[i].localPosition = placed[i];
                }
            });
            UIKitBenchmarks.Row("Table Arrange, 200 children, 10 per row", measured, "200 bounds measured, positions set", reference, 1.3);
        }

        // Recycle of a 50-item strip (stride 100, items culled outside the view) in a 300 x 200
        // window, the clip moved one stride back and forth between calls so that one item comes
        // round and the view's edge items change state each time, beside reading and writing the
        // same 50 local positions.
        static void LoopRow(Transform root)
        {
            const int items = 50;
            var holder = new GameObject("Bench loop panel");
            holder.transform.parent = root;
            var panel = holder.AddComponent<UIPanel>();
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 300f, 200f);
            holder.AddComponent<UIScrollArea>().axes = UIScrollAxes.HorizontalOnly;
            var strip = new GameObject("Strip");
            strip.transform.parent = holder.transform;
            var children = new Transform[items];
            for (int i = 0; i < items; ++i)
            {
                children[i] = new GameObject("Item " + i).transform;
                children[i].parent = strip.transform;
            }
            var loop = strip.AddComponent<UILoopedItems>();
            TestCalls.RunPlayerLoopFrames(2);

            bool far = false;
            double measured = UIKitBenchmarks.Measure(1000, () =>
            {
                far = !far;
                panel.clipOffset = new Vector2(far ? 100f : 0f, 0f);
                loop.Recycle();
            });
            var shift = new Vector3(5000f, 0f, 0f);
            double reference = UIKitBenchmarks.Measure(1000, () =>
            {
                far = !far;
                for (int i = 0; i < items; ++i)
                    children[i].localPosition = children[i].localPosition + (far ? shift : -shift);
            });
            UIKitBenchmarks.Row("Looped items Recycle, 50 items, clip moved", measured, "50 localPosition reads and writes", reference, 2);
            loop.hideOutside = false;
            double unculled = UIKitBenchmarks.Measure(1000, () =>
            {
                far = !far;
                panel.clipOffset = new Vector2(far ? 100f : 0f, 0f);
                loop.Recycle();
            });
            Console.WriteLine("  of it: the same without culling                        {0,12:F0} ns", unculled);
        }

        public static void Run()
        {
            ObjectCalls.SetWorldPlaying(true);
            var root = new GameObject("Bench layouts");
            GridRows(root.transform);
            TableRow(root.transform);
            LoopRow(root.transform);
            Object.DestroyImmediate(root);
        }
    }
}
