using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The label's rows: a new 300-character text set on a GrowHeight label and filled, against
    // the wrap and the print of the same text with the same settings called directly; and the
    // font-rebuild callback over 100 labels, against the 100 character requests it makes.
    public static class UILabelBenchmarks
    {
        const string kWords = "Tarnholm holds the north road and 1234 blocks of stone ";

        static string Text(int length, char last)
        {
            var builder = new System.Text.StringBuilder(length);
            while (builder.Length < length - 1)
                builder.Append(kWords[builder.Length % kWords.Length]);
            builder.Append(last);
            return builder.ToString();
        }

        static void SetTextRow()
        {
            var holder = new GameObject("Bench label");
            UIBitmapFont font = FontMaker.LayoutFont(holder);
            var label = holder.AddComponent<UILabelWidget>();
            label.kitFont = font;
            label.fontSize = 16;
            label.width = 300;
            label.overflow = UILabelOverflow.GrowHeight;
            label.finalAlpha = 1f;
            string a = Text(300, 'A'), b = Text(300, 'B');
            var g = new UIGeometryBuffer();
            bool flip = false;
            double measured = UIKitBenchmarks.Measure(300, () =>
            {
                flip = !flip;
                label.SetText(flip ? a : b);
                g.Clear();
                label.FillGeometry(g.vertices, g.uvs, g.colors);
            });
            int labelVertices = g.vertices.count;
            label.UpdateLayoutSettings();
            UITextLayout.boxHeight = 1000000;
            double reference = UIKitBenchmarks.Measure(300, () =>
            {
                flip = !flip;
                string wrapped;
                UITextLayout.Recompute(false);
                UITextLayout.Wrap(flip ? a : b, out wrapped, true);
                g.Clear();
                UITextLayout.BuildGeometry(wrapped, g.vertices, g.uvs, g.colors);
            });
            if (g.vertices.count != labelVertices)
                System.Console.WriteLine("  the label printed {0} vertices, the direct calls {1}", labelVertices, g.vertices.count);
            UIKitBenchmarks.Row("SetText + fill, 300 characters, GrowHeight", measured, "Wrap + BuildGeometry", reference, 1.5);
            Object.DestroyImmediate(holder);
        }

        static void RebuildRow()
        {
            Font arial = FontMaker.BuiltinArial();
            var holders = new GameObject[100];
            var texts = new string[100];
            UILabelWidget.allLabels.Clear();
            for (int i = 0; i < holders.Length; ++i)
            {
                holders[i] = new GameObject("Bench label " + i);
                var label = holders[i].AddComponent<UILabelWidget>();
                label.engineFont = arial;
                label.fontSize = 12 + i % 5;
                label.overflow = UILabelOverflow.GrowBoth;
                texts[i] = "Label " + i + ": " + kWords;
                label.text = texts[i];
                label.PrepareText();
                UILabelWidget.allLabels.Add(label);
            }
            double measured = UIKitBenchmarks.Measure(300, UILabelWidget.OnFontTextureRebuilt);
            double reference = UIKitBenchmarks.Measure(300, () =>
            {
                for (int i = 0; i < texts.Length; ++i)
                    arial.RequestCharactersInTexture(texts[i], 12 + i % 5, FontStyle.Normal);
            });
            UIKitBenchmarks.Row("Rebuild callback, 100 labels", measured, "100 RequestCharactersInTexture", reference, 2);
            UILabelWidget.allLabels.Clear();
            foreach (GameObject holder in holders)
                Object.DestroyImmediate(holder);
        }

        public static void Run()
        {
            SetTextRow();
            RebuildRow();
        }
    }
}
