using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Labels in the dynamic test font on the real device.
    [TestFixture]
    [Category("RealDevice")]
    public class UILabelPixelTests : LabelPixelFixture
    {
        UILabelWidget Label(string text, UILabelEffect effect = UILabelEffect.None)
        {
            Font font = FontMaker.TestSans();
            Assert.IsNotNull(font, FontMaker.kTestSansName);
            var label = MakeChild("Label", panel.gameObject).AddComponent<UILabelWidget>();
            label.SetDynamicFont(font);
            label.SetFontSize(16);
            label.SetOverflow(UILabelOverflow.GrowBoth);
            label.SetEffect(effect);
            label.SetEffectColor(Color.red);
            label.SetText(text);
            return label;
        }

        static bool Lit(Color32 c) { return c.r > 40 || c.g > 40 || c.b > 40; }

        [Test]
        public void TheLitColumnsSpanThePrintedWidth()
        {
            UILabelWidget label = Label("Tarnholm 123");
            byte[] pixels = Draw();
            Assert.AreEqual("UIKit/Text", label.drawBatch.GetRenderMaterial().shader.name);
            int first = int.MaxValue, last = int.MinValue;
            for (int x = -80; x < 80; ++x)
                for (int y = -60; y < 60; ++y)
                    if (Lit(At(pixels, x, y)))
                    {
                        first = Mathf.Min(first, x);
                        last = Mathf.Max(last, x);
                    }
            float printed = label.GetPrintedSize().x;
            Assert.Greater(printed, 60f);
            Assert.AreEqual(printed, last - first + 1, 1f, "lit from " + first + " to " + last);
        }

        [Test]
        public void AShadowIsASecondCopyOffsetRightAndDown()
        {
            UILabelWidget label = Label("Tarnholm");
            byte[] plain = Draw();
            label.SetEffect(UILabelEffect.Shadow);
            byte[] shadowed = Draw();
            int red = 0;
            for (int x = -70; x < 70; ++x)
                for (int y = -50; y < 50; ++y)
                {
                    Color32 c = At(shadowed, x, y);
                    bool glyph = Lit(At(plain, x, y)), belowRightOfGlyph = Lit(At(plain, x - 1, y + 1));
                    if (c.r > 200 && c.g < 40)
                    {
                        ++red;
                        Assert.IsTrue(belowRightOfGlyph, "red only under the moved copy at (" + x + ", " + y + ")");
                    }
                    if (glyph && At(plain, x, y).g > 200)
                        Assert.Greater(c.g, 100, "the glyph stays on top at (" + x + ", " + y + ")");
                }
            Assert.Greater(red, 10, "the shadow shows");
        }

        [Test]
        public void ASoftEdgedPanelFadesTheText()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 60f, 60f);
            panel.clipFeather = new Vector2(20f, 0f);
            UILabelWidget label = Label(new string('\u2588', 10));
            byte[] pixels = Draw();
            Assert.AreEqual("Hidden/UIKit/Text 1", label.drawBatch.GetRenderMaterial().shader.name);
            Assert.Greater(At(pixels, 0, 0).r, 240, "inside");
            int edge = At(pixels, 26, 0).r;
            Assert.IsTrue(edge > 10 && edge < 200, "fading near the edge: " + edge);
            Assert.Less(At(pixels, 35, 0).r, 10, "outside");
        }

        [Test]
        public void EveryTextShaderRunsOnTheDevice()
        {
            var missing = new System.Collections.Generic.List<string>();
            foreach (string form in new[] { "", " ChannelPacked" })
                foreach (string level in new[] { "", " 1", " 2", " 3" })
                {
                    string name = (level.Length > 0 ? "Hidden/" : "") + "UIKit/Text" + form + level;
                    Shader shader = Shader.Find(name);
                    if (shader == null || !shader.isSupported)
                        missing.Add(name);
                }
            CollectionAssert.IsEmpty(missing);
        }
    }
}
