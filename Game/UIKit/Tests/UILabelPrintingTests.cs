using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // What a label prints (glyphs, shadow and outline copies, the pivot offset) and its queries
    // from points and keys to characters, words and links.
    [TestFixture]
    public class UILabelPrintingTests : LabelFixture
    {
        static readonly Color32 kWhite = Color.white, kRed = Color.red;

        UILabelWidget EffectLabel(UILabelEffect effect)
        {
            UILabelWidget label = Label("ABC");
            label.effect = effect;
            label.decorColor = Color.red;
            label.decorOffset = new Vector2(1f, 2f);
            return label;
        }

        [Test]
        public void AShadowIsACopyBelowTheGlyphs()
        {
            UILabelWidget plain = Label("ABC");
            Assert.AreEqual(12, Fill(plain));
            Vector3[] glyphs = new Vector3[12];
            System.Array.Copy(vertices.items, glyphs, 12);
            Assert.AreEqual(24, Fill(EffectLabel(UILabelEffect.Shadow)));
            for (int i = 0; i < 12; ++i)
            {
                Assert.AreEqual(glyphs[i] + new Vector3(1f, -2f, 0f), vertices.items[i], "shadow " + i);
                Assert.AreEqual(kRed, colors.items[i], "shadow colour " + i);
                Assert.AreEqual(glyphs[i], vertices.items[12 + i], "glyph " + i);
                Assert.AreEqual(kWhite, colors.items[12 + i], "glyph colour " + i);
                Assert.AreEqual(uvs.items[i], uvs.items[12 + i]);
            }
        }

        [Test]
        public void AnOutlineIsFourCopiesBelowTheGlyphs()
        {
            Fill(Label("ABC"));
            Vector3 first = vertices.items[0];
            Assert.AreEqual(60, Fill(EffectLabel(UILabelEffect.Outline)));
            Vector3[] offsets = { new Vector3(1f, -2f, 0f), new Vector3(-1f, 2f, 0f), new Vector3(1f, 2f, 0f), new Vector3(-1f, -2f, 0f),
                                  Vector3.zero };
            for (int pass = 0; pass < 5; ++pass)
            {
                Assert.AreEqual(first + offsets[pass], vertices.items[pass * 12], "pass " + pass);
                Assert.AreEqual(pass < 4 ? kRed : kWhite, colors.items[pass * 12 + 11], "colour of pass " + pass);
            }
        }

        [Test]
        public void APackedFontGetsNoEffect()
        {
            kitFont.material = FontMaker.ShaderMaterial("UIKit/Text ChannelPacked");
            kitFont.packedState = -1;
            Assert.AreEqual(12, Fill(EffectLabel(UILabelEffect.Outline)));
        }

        [Test]
        public void TheEffectFollowsTheWidgetsAlpha()
        {
            UILabelWidget label = EffectLabel(UILabelEffect.Shadow);
            label.finalAlpha = 0.5f;
            Fill(label);
            Assert.AreEqual((Color32)new Color(1f, 0f, 0f, 0.5f), colors.items[0]);
            Assert.AreEqual((Color32)new Color(1f, 1f, 1f, 0.5f), colors.items[12]);
        }

        // Pivot, size, text: the offset of the printed block.
        [TestCase(UIPivot.TopLeft, 100, 100, "A", 0f, 0f)]
        [TestCase(UIPivot.BottomLeft, 100, 100, "A\nA\nA\nA", 0f, 40f)]
        [TestCase(UIPivot.TopRight, 100, 100, "A", -100f, 0f)]
        [TestCase(UIPivot.Center, 100, 100, "A\nA", -50f, 10f)]
        public void ThePrintedBlockIsAlignedToThePivot(UIPivot pivot, int width, int height, string text, float x, float y)
        {
            UILabelWidget label = Label(text, width, height, pivot);
            label.alignment = UITextAlignment.Left;
            Fill(label);
            Assert.AreEqual(new Vector2(x, y), label.OffsetVertices(new UIList<Vector3>(), 0));
            Assert.AreEqual(new Vector3(1f + x, -14f + y, 0f), vertices.items[0], "the first quad's corner");
        }

        [TestCase("ABC", 0, 1, UILabelWidget.kKeyUp, 0)]
        [TestCase("ABC", 0, 1, UILabelWidget.kKeyDown, 3)]
        [TestCase("AB\nCD", 0, 1, UILabelWidget.kKeyDown, 4)]
        [TestCase("AB\nCD", 0, 4, UILabelWidget.kKeyUp, 1)]
        [TestCase("AB\nCD", 0, 4, UILabelWidget.kKeyHome, 3)]
        [TestCase("AB\nCD", 0, 3, UILabelWidget.kKeyEnd, 5)]
        [TestCase("ABC", 0, 1, 65, 1)]
        [TestCase("ABC", 0, 99, UILabelWidget.kKeyDown, 3)]
        public void CaretKeysMoveBetweenLines(string text, int unused, int current, int key, int expected)
        {
            UILabelWidget label = Label(text);
            label.lineLimit = text.Contains("\n") ? 0 : 1;
            Assert.AreEqual(expected, label.CharIndexAfterKey(current, key));
            Assert.AreEqual(0, UILabelWidget.scratchPositions.count, "scratch emptied");
        }

        [TestCase("ab cd", 3, "cd")]
        [TestCase("ab cd", 4, "cd")]
        [TestCase("ab cd", 0, "ab")]
        [TestCase("ab cd", 2, null)]
        [TestCase("ab cd", -1, null)]
        [TestCase("ab cd", 5, null)]
        [TestCase("ab cd", int.MaxValue, null)]
        [TestCase("[b]ab[/b] x", 1, "ab")]
        public void TheWordAtAnIndex(string text, int index, string expected)
        {
            Assert.AreEqual(expected, Label(text).GetWordAtCharacterIndex(index));
        }

        [TestCase("[url=abc]go[/url] x", 9, "abc")]
        [TestCase("[url=abc]go[/url] x", 10, "abc")]
        [TestCase("[url=abc]go[/url] x", 18, null)]
        [TestCase("x [url=abc]go[/url]", 0, null)]
        [TestCase("[url=abc go", 8, null)]
        [TestCase("[url=abc]go[/url] x", -1, null)]
        [TestCase("[url=abc]go[/url] x", int.MaxValue, null)]
        public void TheLinkAtAnIndex(string text, int index, string expected)
        {
            Assert.AreEqual(expected, Label(text).GetLinkAtCharacterIndex(index));
        }

        [Test]
        public void TheOverlayIsPlainQuadsAtTheLabelsAlpha()
        {
            UILabelWidget label = Label("ABCD");
            label.finalAlpha = 0.5f;
            var caret = new UIGeometryBuffer();
            var highlight = new UIGeometryBuffer();
            caret.vertices.Add(Vector3.zero);
            label.EmitOverlay(1, 3, caret, highlight, Color.white, Color.yellow);
            Assert.AreEqual(4, caret.vertices.count, "emptied first, then one caret");
            Assert.AreEqual(new Vector3(29f, -10f, 0f), caret.vertices.items[0], "the caret before character 3");
            Assert.AreEqual(4, highlight.vertices.count);
            Assert.AreEqual(new Vector3(10f, -10f, 0f), highlight.vertices.items[0]);
            Assert.AreEqual(new Vector3(30f, 0f, 0f), highlight.vertices.items[2]);
            Color halfYellow = Color.yellow;
            halfYellow.a = 0.5f;
            for (int i = 0; i < 4; ++i)
            {
                Assert.AreEqual(new Vector2(0.5f, 0.5f), caret.uvs.items[i]);
                Assert.AreEqual(new Vector2(0.5f, 0.5f), highlight.uvs.items[i]);
                Assert.AreEqual((Color32)new Color(1f, 1f, 1f, 0.5f), caret.colors.items[i]);
                Assert.AreEqual((Color32)halfYellow, highlight.colors.items[i]);
            }
            label.EmitOverlay(2, 2, caret, highlight, Color.white, Color.yellow);
            Assert.AreEqual(4, caret.vertices.count);
            Assert.AreEqual(0, highlight.vertices.count, "no selection");
        }

        // Start, end: the caret's left edge and the highlight's span.
        [TestCase(-1, 2, 19f, "0..20")]
        [TestCase(0, int.MaxValue, 39f, "0..40")]
        [TestCase(int.MaxValue, -1, -1f, "0..40")]
        public void OverlayIndicesOutsideTheTextAreClamped(int start, int end, float caretLeft, string span)
        {
            UILabelWidget label = Label("ABCD");
            var caret = new UIGeometryBuffer();
            var highlight = new UIGeometryBuffer();
            label.EmitOverlay(start, end, caret, highlight, Color.white, Color.yellow);
            Assert.AreEqual(caretLeft, caret.vertices.items[0].x, "caret");
            Assert.AreEqual(4, highlight.vertices.count);
            Assert.AreEqual(span, highlight.vertices.items[0].x + ".." + highlight.vertices.items[2].x);
            Assert.AreEqual(0, label.CharIndexAfterKey(int.MaxValue, UILabelWidget.kKeyUp));
            Assert.AreEqual(4, label.CharIndexAfterKey(-1, UILabelWidget.kKeyEnd));
        }

        [Test]
        public void TheCharacterUnderAWorldPoint()
        {
            UILabelWidget label = Label("ABCDE", 200, 100, UIPivot.Center);
            label.transform.localPosition = new Vector3(7f, 3f, 0f);
            label.alignment = UITextAlignment.Left;
            // The third character spans x 20..30 of the text, which starts at the left edge (-100).
            Vector3 world = label.transform.TransformPoint(new Vector3(-100f + 23f, 0f, 0f));
            Assert.AreEqual(2, label.CharIndexAtWorldPoint(world));
            Assert.AreEqual(5, label.CharIndexAtLocalPoint(new Vector2(500f, 0f)));
            Assert.AreEqual(0, UILabelWidget.scratchPositions.count, "scratch emptied");
            Assert.AreEqual("CDE", label.GetWordAtWorldPoint(world).Substring(2), "the word around it");
        }

        [Test]
        public void FittingCountsTagsAsCharacters()
        {
            UILabelWidget label = Label("", 30, 20);
            label.PrepareText();
            Assert.AreEqual(3, label.FindFitStart("[b]ABC"), "'b' of the tag takes a width");
            Assert.AreEqual(2, label.FindFitStart("ABCDE"));
        }

        [Test]
        public void WrapUsesTheLabelsSettings()
        {
            UILabelWidget label = Label("", 40, 10);
            label.PrepareText();
            string wrapped;
            Assert.IsFalse(label.Wrap("AB CD", out wrapped), "two lines in a one-line height");
            Assert.IsTrue(label.WrapEx("AB", out wrapped, 0));
            Assert.AreEqual("AB", wrapped);
        }

        [Test]
        public void WithoutAFontNothingIsPrintedOrFound()
        {
            UILabelWidget label = Label("AB");
            label.kitFont = null;
            Assert.AreEqual(0, Fill(label));
            Assert.AreEqual(0, label.CharIndexAt(new Vector2(15f, -5f)));
            Assert.AreEqual(7, label.CharIndexAfterKey(7, UILabelWidget.kKeyUp));
            var caret = new UIGeometryBuffer();
            caret.vertices.Add(Vector3.zero);
            label.EmitOverlay(0, 1, caret, null, Color.white, Color.white);
            Assert.AreEqual(0, caret.vertices.count);
        }

        [Test]
        public void BadTextsPrintWhatTheFontHas()
        {
            UILabelWidget label = Label("A\u00e9B[ff0000", 200, 100);
            label.overflow = UILabelOverflow.Clip;
            Assert.AreEqual(32, Fill(label), "A, B and the unterminated tag's characters but '['");
            label.SetText(null);
            Assert.AreEqual(0, Fill(label));
        }

        [Test]
        public void TooManyVerticesAreRefusedByTheBatchAlone()
        {
            UILabelWidget huge = Label(new string('A', 10000), 2000, 100);
            huge.overflow = UILabelOverflow.GrowHeight;
            huge.effect = UILabelEffect.Outline;
            UILabelWidget small = Label("AB");
            small.depth = 5;
            small.kitFont = FontMaker.LayoutFont(Make("Second font"));
            small.kitFont.material = FontMaker.ShaderMaterial("UIKit/Text");
            Frames(2);
            Assert.AreEqual(200000, huge.geometry.vertices.count, "the label prints all of it");
            Assert.Greater(Errors("vertices are too many for one batch"), 0, "the batch refuses");
            Assert.AreEqual(8, small.geometry.vertices.count, "other labels draw");
            Assert.IsNotNull(small.drawBatch);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }

        [Test]
        public void AnUnchangedLabelAllocatesNothingPerFrame()
        {
            UILabelWidget label = Label("Tarnholm 123");
            label.effect = UILabelEffect.Outline;
            Frames(5);
            long before = Allocations.Now();
            TestCalls.RunPlayerLoopFrames(200);
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.IsNotNull(label.drawBatch);
        }

        [Test]
        public void ASameLengthTextAllocatesOnlyTheWrap()
        {
            UILabelWidget label = Label("Tarnholm 123", 300, 40);
            Frames(3);
            label.SetText("Tarnholm 124");
            Frames(1);
            long before = Allocations.Now();
            label.SetText("Tarnholm 125");
            long setText = Allocations.Now() - before;
            before = Allocations.Now();
            Frames(1);
            long frame = Allocations.Now() - before;
            Assert.AreEqual(0, frame, "the refill");
            // The wrap's builder (its buffer) and the result string.
            Assert.Less(setText, 400, "SetText");
            System.Console.WriteLine("SetText of a same-length text: " + setText + " bytes");
        }
    }
}
