using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The choice list's row of the kit's benchmarks: opening a drop-down of 50 items (animated)
    // beside a loop that builds the same 50 labels, with the same fonts, settings, forwarders and
    // colliders, under one new object. Each repeat destroys what it built.
    public static class UIChoiceListBenchmarks
    {
        const int kItems = 50;

        static void ItemPressed(GameObject item, bool pressed) { }

        static void OpenRow()
        {
            ObjectCalls.SetWorldPlaying(true);
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIPanel", 1000);
            var root = new GameObject("Bench list root");
            var scaler = root.AddComponent<UIScreenScaler>();
            scaler.scaleStyle = UIScreenScaleStyle.DesignHeight;
            scaler.designHeight = 120;
            var holder = new GameObject("Panel");
            holder.transform.parent = root.transform;
            holder.AddComponent<UIPanel>();
            UISpriteAtlas atlas = AtlasMaker.Make(new GameObject("Bench atlas"));
            AtlasMaker.Record(atlas, "bg", 0, 0, 16, 16, 3);
            AtlasMaker.Record(atlas, "hl", 16, 0, 16, 16, 1);
            Font font = FontMaker.TestSans() ?? FontMaker.BuiltinArial();

            var face = new GameObject("List");
            face.transform.parent = holder.transform;
            face.transform.localScale = Vector3.one;
            var list = face.AddComponent<UIChoiceList>();
            list.atlas = atlas;
            list.engineFont = font;
            list.backgroundSprite = "bg";
            list.highlightSprite = "hl";
            for (int i = 0; i < kItems; ++i)
                list.items.Add("Item " + i);
            TestCalls.RunPlayerLoopFrames(2);

            double measured = UIKitBenchmarks.Measure(200, () =>
            {
                list.Clicked();
                Object.DestroyImmediate(list.dropDown);
                list.dropDown = null;
            });

            string[] texts = list.items.ToArray();
            double reference = UIKitBenchmarks.Measure(200, () =>
            {
                var group = new GameObject("Labels");
                group.transform.parent = holder.transform;
                float y = -4f;
                for (int i = 0; i < kItems; ++i)
                {
                    var label = UITools.AddWidget<UILabelWidget>(group);
                    label.SetPivot(UIPivot.TopLeft);
                    label.SetBitmapFont(null);
                    label.SetDynamicFont(font);
                    label.SetFontSize(16);
                    label.SetFontStyle(FontStyle.Normal);
                    label.SetText(texts[i]);
                    label.SetColor(Color.white);
                    label.transform.localPosition = new Vector3(7f, y, -1f);
                    label.SetOverflow(UILabelOverflow.GrowBoth);
                    label.SnapToPixels();
                    y -= 20f;
                    UIEventForwarder forwarder = UIEventForwarder.Get(label.gameObject);
                    forwarder.onToggle1 = ItemPressed;
                    forwarder.onToggle2 = ItemPressed;
                    forwarder.userData = texts[i];
                    BoxCollider box = UITools.AddWidgetCollider(label.gameObject);
                    label.autoFitCollider = false;
                    box.center = new Vector3(40f, -8f, box.center.z);
                    box.size = new Vector3(80f, 20f, 1f);
                }
                Object.DestroyImmediate(group);
            });
            UIKitBenchmarks.Row("Opening a 50-item choice list", measured, "50 labels, forwarders, colliders", reference, 1.5);
            Object.DestroyImmediate(root);
            Object.DestroyImmediate(atlas.gameObject);
        }

        public static void Run() { OpenRow(); }
    }
}
