using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The label's settings, text processing (wrap, clip, shrink, grow), fonts and their rebuilds.
    [TestFixture]
    public class UILabelWidgetTests : LabelFixture
    {
        [Test]
        public void SetTextReplacesOnlyADifferentText()
        {
            UILabelWidget label = Label("abc");
            Assert.AreEqual("abc", label.GetProcessedText());
            label.SetText("abc");
            Assert.IsFalse(label.IsChanged(), "the same text");
            UILabelWidget empty = Label("");
            empty.PrepareText();
            empty.changed = false;
            empty.SetText(null);
            Assert.AreEqual("", empty.GetText());
            Assert.IsFalse(empty.changed, "null on an empty label");
            label.changed = false;
            label.SetText("");
            Assert.AreEqual("", label.GetText());
            Assert.IsTrue(label.changed, "processing requested");
            Assert.AreEqual("", label.GetProcessedText().Trim(), "the wrap's placeholder of an empty text");
        }

        [TestCase(300, 256)]
        [TestCase(256, 256)]
        [TestCase(0, 0)]
        [TestCase(-5, 0)]
        public void FontSizesAreClampedAndNoSizeProcessesToNothing(int size, int stored)
        {
            UILabelWidget label = DynamicLabel("AB", 12);
            label.transform.localScale = new Vector3(2f, 2f, 2f);
            label.SetFontSize(size);
            Assert.AreEqual(stored, label.GetFontSize());
            if (stored > 0)
                return;
            Assert.AreEqual("", label.GetProcessedText());
            Assert.AreEqual(Vector3.one, label.transform.localScale);
            Assert.AreEqual(1f, label.appliedScale);
        }

        [TestCase(16, 2f / 16f)]
        [TestCase(15, 1f / 15f)]
        public void ShrinkingGivesUpAtTheSmallestSizeOfItsParity(int size, float scale)
        {
            UILabelWidget label = DynamicLabel(new string('W', 200), size);
            label.width = 20;
            label.height = 20;
            label.PrepareText();
            Assert.AreEqual(scale, label.appliedScale, 1e-6f);
            Assert.IsNotNull(label.preparedText, "the last wrapped text stays");
        }

        [Test]
        public void ShrinkingStopsAtTheFirstSizeThatFits()
        {
            UILabelWidget label = Label("ABCDEF", 40, 100);
            label.PrepareText();
            Assert.AreEqual(0.6f, label.appliedScale, 1e-6f, "sizes 10, 8, 6: 6 x 6 = 36 fits 40");
            Assert.AreEqual("ABCDEF", label.preparedText);
        }

        [Test]
        public void GrowBothTakesThePrintedSizeRaisedToEven()
        {
            UILabelWidget label = Label("ABCDE");
            label.overflow = UILabelOverflow.GrowBoth;
            label.fontSize = 15;
            label.PrepareText();
            Assert.AreEqual(76, label.width, "75 raised to even");
            Assert.AreEqual(16, label.height, "15 raised to even");
        }

        [Test]
        public void GrowHeightKeepsTheWidthAndTakesTheLines()
        {
            UILabelWidget label = Label("AB CD EF", 40, 100);
            label.overflow = UILabelOverflow.GrowHeight;
            label.PrepareText();
            Assert.AreEqual(40, label.width);
            Assert.AreEqual(30, label.height);
            Assert.AreEqual("AB\nCD\nEF", label.preparedText);
        }

        [Test]
        public void ClipDropsWhatDoesNotFit()
        {
            UILabelWidget label = Label("AB CD EF", 40, 20);
            label.overflow = UILabelOverflow.Clip;
            label.PrepareText();
            StringAssert.StartsWith("AB\nCD", label.preparedText);
            StringAssert.DoesNotContain("F", label.preparedText);
            Assert.AreEqual(1f, label.appliedScale);
        }

        [TestCase(UIPivot.BottomRight, UITextAlignment.Right)]
        [TestCase(UIPivot.Top, UITextAlignment.Center)]
        [TestCase(UIPivot.Left, UITextAlignment.Left)]
        public void AutomaticAlignmentFollowsThePivotsColumn(UIPivot pivot, UITextAlignment expected)
        {
            UILabelWidget label = Label("AB", 100, 20, pivot);
            label.PrepareText();
            label.UpdateLayoutSettings();
            Assert.AreEqual(expected, UITextLayout.lineAlignment);
            label.SetAlignment(UITextAlignment.Justified);
            label.UpdateLayoutSettings();
            Assert.AreEqual(UITextAlignment.Justified, UITextLayout.lineAlignment, "a set alignment holds");
        }

        [Test]
        public void ARightAlignedLabelPrintsAgainstItsRightEdge()
        {
            UILabelWidget label = Label("AB", 100, 20, UIPivot.BottomRight);
            Fill(label);
            float right = float.MinValue;
            for (int i = 0; i < vertices.count; ++i)
                right = Mathf.Max(right, vertices.items[i].x);
            Assert.AreEqual(-1f, right, "the quad of 'B' ends 1 left of its advance");
        }

        [Test]
        public void DynamicFontsAreCountedOncePerEnabledLabel()
        {
            var font = (Font)Object.Instantiate(FontMaker.BuiltinArial());
            UILabelWidget a = DynamicLabel("AB"), b = DynamicLabel("CD");
            a.SetDynamicFont(font);
            b.SetDynamicFont(font);
            Frames(1);
            Assert.AreEqual(2, UILabelWidget.fontUsage[font]);
            a.enabled = false;
            Assert.AreEqual(1, UILabelWidget.fontUsage[font]);
            Assert.IsTrue(HasRebuildCallback(font), "kept while one label uses it");
            b.enabled = false;
            Assert.IsFalse(UILabelWidget.fontUsage.ContainsKey(font));
            Assert.IsFalse(HasRebuildCallback(font), "removed with the last label");
            Assert.AreEqual(0, UILabelWidget.allLabels.count);
            a.enabled = true;
            Assert.AreEqual(1, UILabelWidget.fontUsage[font], "counted again on enable");
            Assert.IsTrue(HasRebuildCallback(font));
            a.SetBitmapFont(kitFont);
            Assert.IsFalse(UILabelWidget.fontUsage.ContainsKey(font), "a kit font in its place drops the count");
            Assert.IsFalse(HasRebuildCallback(font));
            Object.DestroyImmediate(font);
        }

        [Test]
        public void ADestroyedFontIsDroppedAtTheNextDisable()
        {
            var font = (Font)Object.Instantiate(FontMaker.BuiltinArial());
            UILabelWidget label = DynamicLabel("AB");
            label.SetDynamicFont(font);
            Frames(1);
            Object.DestroyImmediate(font);
            Assert.AreEqual(0, Fill(label), "nothing printed from a destroyed font");
            label.enabled = false;
            Assert.AreEqual(0, UILabelWidget.fontUsage.Count);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }

        [Test]
        public void ARebuildRefillsEveryLabelInsideTheNewTexture()
        {
            Font font = FontMaker.BuiltinArial();
            UILabelWidget[] labels = { DynamicLabel("Tarnholm"), DynamicLabel("0123456789", 24), DynamicLabel("xyz", 11) };
            Frames(2);
            foreach (UILabelWidget label in labels)
                label.SetNeedsProcessing(false);
            InvokeRebuilt(font);
            foreach (UILabelWidget label in labels)
            {
                Assert.IsTrue(label.IsChanged(), label.text);
                Assert.Greater(Fill(label), 0, label.text);
                for (int i = 0; i < uvs.count; ++i)
                {
                    Vector2 uv = uvs.items[i];
                    Assert.IsTrue(uv.x >= 0f && uv.x <= 1f && uv.y >= 0f && uv.y <= 1f, label.text + " uv " + uv);
                }
            }
        }

        [Test]
        public void SnapToPixelsNeverShrinksTheLabel()
        {
            UILabelWidget label = Label("AB", 200, 100);
            label.transform.localPosition = new Vector3(1.4f, 2.6f, 0f);
            label.SnapToPixels();
            Assert.AreEqual(200, label.width);
            Assert.AreEqual(100, label.height);
            Assert.AreEqual(new Vector3(1f, 3f, 0f), label.transform.localPosition);
            UILabelWidget longer = Label("ABCDEFGH", 30, 4);
            longer.SnapToPixels();
            Assert.AreEqual(80, longer.width, "grown to the text");
            Assert.AreEqual(10, longer.height);
        }

        [Test]
        public void LineCountsAndTheMultiLineFlag()
        {
            UILabelWidget label = Label("AB");
            label.lineLimit = 2;
            label.SetMaxLineCount(-3);
            Assert.AreEqual(0, label.GetMaxLineCount());
            Assert.IsTrue(label.IsMultiLine());
            label.SetMultiLine(false);
            Assert.AreEqual(1, label.lineLimit);
            label.SetMultiLine(true);
            Assert.AreEqual(0, label.lineLimit);
        }

        [TestCase(120, 2, 120, UILabelOverflow.GrowHeight)]
        [TestCase(120, 0, 120, UILabelOverflow.Shrink)]
        [TestCase(0, 2, 20, UILabelOverflow.GrowBoth)]
        public void OlderSettingsAreUpgraded(int lineWidth, int lines, int width, UILabelOverflow mode)
        {
            UILabelWidget label = Label("AB");
            label.transform.localScale = new Vector3(10f, 10f, 1f);
            label.legacyLineWidth = lineWidth;
            label.lineLimit = lines;
            label.UpgradeLegacySettings();
            Assert.AreEqual(width, label.width);
            Assert.AreEqual(mode, label.overflow);
            Assert.AreEqual(0, label.legacyLineWidth);
            Assert.GreaterOrEqual(label.height, 10, "at least the font's size");
        }

        [Test]
        public void TheOldestLineWidthAndSingleLineFlagAreReadAtStart()
        {
            UILabelWidget label = Label("AB");
            label.legacyLineWidthFloat = 99.6f;
            label.legacyMultiLine = false;
            Frames(1);
            Assert.AreEqual(100, label.legacyLineWidth);
            Assert.AreEqual(0f, label.legacyLineWidthFloat);
            Assert.AreEqual(1, label.lineLimit);
            Assert.IsTrue(label.legacyMultiLine);
        }

        [Test]
        public void AFullyAnchoredGrowingLabelShrinksInstead()
        {
            UILabelWidget label = Label("AB");
            label.overflow = UILabelOverflow.GrowBoth;
            Assert.IsTrue(label.HasHorizontalAnchor() && label.HasVerticalAnchor(), "a growing label counts as anchored");
            Transform target = panel.transform;
            label.leftAnchor.target = target;
            label.rightAnchor.target = target;
            label.bottomAnchor.target = target;
            label.topAnchor.target = target;
            label.anchorsResolved = false;
            label.anchorsPending = true;
            Frames(1);
            Assert.AreEqual(UILabelOverflow.Shrink, label.overflow);
        }

        [Test]
        public void PixelSizedTextRendersAtTheScreensPixelSize()
        {
            SetScreen(300, 200);
            root.GetComponent<UIScreenScaler>().scaleStyle = UIScreenScaleStyle.FollowScreen;
            UILabelWidget label = DynamicLabel("AB", 16);
            label.pixelSizedDynamic = 2;
            label.PrepareText();
            label.UpdateLayoutSettings();
            Assert.AreEqual(1.6f, UITextLayout.pixelRatio, 1e-6f);
            Assert.AreEqual(1.6f, label.densityScale, 1e-6f);
            Assert.AreEqual(10, UITextLayout.pixelSize);
            label.pixelSizedDynamic = 1;
            label.UpdateLayoutSettings();
            Assert.AreEqual(1f, UITextLayout.pixelRatio);
        }

        [Test]
        public void TheMaterialComesFromTheOverrideThenTheFont()
        {
            UILabelWidget label = Label("AB");
            Assert.AreSame(kitFont.material, label.GetMaterial());
            Material own = FontMaker.ShaderMaterial("UIKit/Text");
            label.SetMaterial(own);
            Assert.AreSame(own, label.GetMaterial());
            label.SetMaterial(null);
            Font arial = FontMaker.BuiltinArial();
            label.SetDynamicFont(arial);
            Assert.IsNull(label.GetBitmapFont(), "one font at a time");
            Assert.AreEqual(arial.material, label.GetMaterial());
            label.SetAnyFont(kitFont);
            Assert.IsNull(label.engineFont);
            Assert.AreSame(kitFont, label.GetAnyFont());
        }

        [Test]
        public void ANewKitFontMovesTheLabelToABatchOfItsMaterial()
        {
            UILabelWidget label = Label("AB");
            Frames(2);
            Assert.IsNotNull(label.drawBatch);
            Assert.AreSame(kitFont.material, label.drawBatch.baseMaterial);
            UIBitmapFont other = FontMaker.LayoutFont(Make("Other font"));
            other.material = FontMaker.ShaderMaterial("UIKit/Text");
            label.SetBitmapFont(other);
            Assert.IsNull(label.panel, "detached");
            Frames(2);
            Assert.IsNotNull(label.drawBatch);
            Assert.AreSame(other.material, label.drawBatch.baseMaterial);
        }

        [Test]
        public void FontAndAtlasChangesReprocessTheirLabels()
        {
            UILabelWidget label = Label("AB");
            UIBitmapFont otherFont = FontMaker.LayoutFont(Make("Other font"));
            UILabelWidget unrelated = Label("CD");
            unrelated.kitFont = otherFont;
            Frames(2);
            label.SetNeedsProcessing(false);
            unrelated.SetNeedsProcessing(false);
            kitFont.FlagChanged();
            Assert.IsTrue(label.IsChanged(), "font change");
            Assert.IsFalse(unrelated.IsChanged(), "another font");

            UISpriteAtlas atlas = AtlasMaker.Make(kitFont.gameObject, 128);
            kitFont.atlas = atlas;
            label.GetProcessedText();
            label.SetNeedsProcessing(false);
            atlas.NotifyChanged();
            Assert.IsTrue(label.IsChanged(), "atlas change");
            Assert.IsFalse(unrelated.IsChanged(), "a font without the atlas");
        }

        [Test]
        public void WithoutAFontNothingIsProcessed()
        {
            UILabelWidget label = Label("AB");
            label.kitFont = null;
            label.PrepareText();
            Assert.IsNull(label.preparedText);
            Assert.AreEqual(16, label.GetDefaultFontSize());
            Assert.IsNull(label.GetMaterial());
        }
    }
}
