using System.Text;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // The layout font of FontMaker at size 16, scale 1: letters and digits 10, the space 5, line
    // step 16. In the cases' texts "~1", "~2" and "~3" stand for the three Chinese digits.
    public abstract class LayoutFontFixture : TextLayoutFixture
    {
        protected UIBitmapFont font;

        [SetUp]
        public void UseLayoutFont()
        {
            font = FontMaker.LayoutFont(Make("Layout font"));
            UITextLayout.boxWidth = 1000000;
            UITextLayout.boxHeight = 1000000;
            UITextLayout.lineLimit = 0;
            UITextLayout.letterSpacing = 0f;
            UITextLayout.lineSpacing = 0f;
            UITextLayout.markupOn = false;
            UITextLayout.symbolMode = UISymbolMode.Off;
            UITextLayout.lineAlignment = UITextAlignment.Left;
            UITextLayout.tintColor = Color.white;
            UITextLayout.gradientOn = false;
            UITextLayout.premultiplyColors = false;
            Use(font, null);
        }

        // "~1", "~2", "~3" replaced by the Chinese digits of the font.
        protected static string Eastern(string text)
        {
            return text.Replace("~1", FontMaker.kEastern1.ToString()).Replace("~2", FontMaker.kEastern2.ToString())
                       .Replace("~3", FontMaker.kEastern3.ToString());
        }

        // A 12 x 10 sprite "heart" at (0, 100) of a 128 x 128 atlas, matched by "<3", with symbols on.
        protected void AddHeartSymbol(UISymbolMode mode = UISymbolMode.Plain)
        {
            UISpriteAtlas atlas = AtlasMaker.Make(font.gameObject, 128);
            AtlasMaker.Record(atlas, "heart", 0, 100, 12, 10);
            font.atlas = atlas;
            font.AddTextSymbol("<3", "heart");
            UITextLayout.markupOn = true;
            UITextLayout.symbolMode = mode;
            UITextLayout.Recompute();
            Assert.IsTrue(UITextLayout.symbolsOn);
        }
    }

    [TestFixture]
    public class UITextMeasureTests : LayoutFontFixture
    {
        // Text, letter spacing, box width, markup: the printed size.
        [TestCase("", 0f, 1000000, false, 0f, 0f)]
        [TestCase("A", 2f, 1000000, false, 10f, 16f)]
        [TestCase("AB\nC", 2f, 1000000, false, 24f, 32f)]
        [TestCase("ABC", 2f, 25, false, 22f, 32f)]
        [TestCase("A B", 0f, 1000000, false, 25f, 16f)]
        [TestCase("A\u0001\tB\u00e9", 0f, 1000000, false, 20f, 16f)]
        [TestCase("AB\n\nABC", 0f, 1000000, false, 30f, 48f)]
        [TestCase("ABCDE", 0f, 20, false, 20f, 48f)]
        [TestCase("[ff0000]AB[-]", 0f, 1000000, true, 20f, 16f)]
        [TestCase("[ff0000]AB[-]", 0f, 1000000, false, 90f, 16f)]
        [TestCase("[00gg00]", 0f, 1000000, true, 60f, 16f)]
        public void TheSizeIsTheWidestLineAndTheLines(string text, float spacing, int box, bool markup, float width, float height)
        {
            UITextLayout.letterSpacing = spacing;
            UITextLayout.boxWidth = box;
            UITextLayout.markupOn = markup;
            UITextLayout.Recompute();
            Assert.AreEqual(new Vector2(width, height), UITextLayout.MeasureText(text));
        }

        [Test]
        public void ASymbolMeasuresItsSpriteAdvance()
        {
            AddHeartSymbol();
            Assert.AreEqual(new Vector2(32f, 16f), UITextLayout.MeasureText("A<3B"));
            UITextLayout.boxWidth = 25;
            Assert.AreEqual(new Vector2(22f, 32f), UITextLayout.MeasureText("A<3B"), "the symbol overflows like a glyph");
        }

        [Test]
        public void ANullTextMeasuresNothing()
        {
            Assert.AreEqual(Vector2.zero, UITextLayout.MeasureText(null));
        }
    }

    [TestFixture]
    public class UITextFitTests : LayoutFontFixture
    {
        [TestCase("ABCD", 25, 0f, 2)]
        [TestCase("ABCD", 0, 0f, 0)]
        [TestCase("ABCD", -3, 0f, 0)]
        [TestCase("ABCD", 100, 0f, 0)]
        [TestCase("ABCD", 5, 0f, 4)]
        [TestCase("ABCD", 25, 2f, 2)]
        [TestCase("ABCD", 20, 0f, 2)]
        [TestCase("", 25, 0f, 0)]
        [TestCase(null, 25, 0f, 0)]
        // Tags are characters: "b" takes its width, the brackets (not in the font) none.
        [TestCase("[b]AB", 25, 0f, 3)]
        [TestCase("[b]AB", 35, 0f, 0)]
        // Characters without a glyph keep their place in the count.
        [TestCase("\u00e9ABCD", 25, 0f, 3)]
        [TestCase("AB\u00e9\u00e9CD", 25, 0f, 4)]
        [TestCase("AB\u00e9\u00e9CD", 30, 0f, 1)]
        public void TheTailStartsAtTheFirstCharacterOfWhatFits(string text, int box, float spacing, int start)
        {
            UITextLayout.boxWidth = box;
            UITextLayout.letterSpacing = spacing;
            UITextLayout.markupOn = true;
            UITextLayout.Recompute();
            Assert.AreEqual(start, UITextLayout.FitTailStart(text));
            Assert.AreEqual(0, UITextLayout.widthScratch.count, "the widths are emptied");
            if (!string.IsNullOrEmpty(text))
                Assert.AreEqual(text.Substring(start), UITextLayout.FitTail(text));
        }

        [Test]
        public void ASymbolIsOneWidthAndItsFurtherCharactersNone()
        {
            AddHeartSymbol();
            UITextLayout.boxWidth = 25;
            Assert.AreEqual(1, UITextLayout.FitTailStart("A<3B"));
            UITextLayout.boxWidth = 21;
            Assert.AreEqual(3, UITextLayout.FitTailStart("A<3B"), "the symbol's second character starts no tail");
            Assert.AreEqual("B", UITextLayout.FitTail("A<3B"));
        }

        [Test]
        public void FittingAWarmTextAllocatesNothing()
        {
            UITextLayout.boxWidth = 200;
            string text = new string('A', 500);
            Assert.AreEqual(480, UITextLayout.FitTailStart(text));
            long before = Allocations.Now();
            int start = UITextLayout.FitTailStart(text);
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.AreEqual(480, start);
        }
    }

    [TestFixture]
    public class UITextWrapTests : LayoutFontFixture
    {
        // Text, box width, line limit, box height, keep the character count: the wrapped text and
        // whether it all fits.
        [TestCase("ABCDEFG", 35, 0, 1000000, false, "ABC\nDEF\nG", false)]
        [TestCase("ABCDEFG", 35, -1, 1000000, false, "ABC\nDEF\nG", false)]
        [TestCase("ABCDEFG", 35, 0, 32, false, "ABC\nDEF", false)]
        [TestCase("A  B", 1000, 0, 1000000, false, "A  B", true)]
        [TestCase("AB CD EF", 55, 0, 1000000, false, "AB CD\nEF", true)]
        [TestCase("AB CD EF", 25, 2, 1000000, false, "AB\nCD", false)]
        [TestCase("AB CDE", 45, 1, 1000000, false, "AB CD", false)]
        [TestCase("AB C", 25, 1, 1000000, false, "AB", false)]
        [TestCase("A\nB", 1000, 1, 1000000, false, "A", true)]
        [TestCase("A\nB", 1000, 0, 16, false, "A", false)]
        [TestCase("A\n\nB", 1000, 0, 1000000, false, "A\n\nB", true)]
        [TestCase("ABC", 1, 0, 1000000, false, "\nA\nB\nC", false)]
        [TestCase("~1~2~3~1~2 X", 25, 0, 1000000, false, "~1~2\n~3~1\n~2 X", true)]
        [TestCase("A ~1 B C", 25, 0, 1000000, false, "A\n~1 B\nC", true)]
        [TestCase("AB CD", 25, 0, 1000000, true, "AB\nCD", true)]
        [TestCase("ABCDEFG", 35, 0, 1000000, true, "ABCDEFG", false)]
        [TestCase("AB CD EF", 55, 0, 1000000, true, "AB CD\nEF", true)]
        [TestCase("", 100, 0, 1000000, false, " ", true)]
        [TestCase(null, 100, 0, 1000000, false, " ", true)]
        public void TextBreaksIntoTheLinesOfTheBox(string text, int box, int lines, int height, bool keep, string expected, bool fits)
        {
            UITextLayout.boxWidth = box;
            UITextLayout.lineLimit = lines;
            UITextLayout.boxHeight = height;
            string wrapped;
            bool all = keep ? UITextLayout.Wrap(text == null ? null : Eastern(text), out wrapped, true)
                            : UITextLayout.Wrap(text == null ? null : Eastern(text), out wrapped);
            Assert.AreEqual(Eastern(expected), wrapped);
            Assert.AreEqual(fits, all);
            if (keep)
                Assert.AreEqual(text.Length, wrapped.Length, "the character count is kept");
        }

        [Test]
        public void TagsStayInTheTextAndTakeNoWidth()
        {
            UITextLayout.markupOn = true;
            UITextLayout.boxWidth = 35;
            string wrapped;
            Assert.IsTrue(UITextLayout.Wrap("[ff0000]AB CD[-]", out wrapped));
            Assert.AreEqual("[ff0000]AB\nCD[-]", wrapped);
            UITextLayout.markupOn = false;
            Assert.IsFalse(UITextLayout.Wrap("[ff0000]AB CD[-]", out wrapped), "without markup the tag's letters are text");
        }

        [Test]
        public void ASymbolWrapsAsOneCharacter()
        {
            AddHeartSymbol();
            UITextLayout.boxWidth = 25;
            string wrapped;
            Assert.IsTrue(UITextLayout.Wrap("A <3", out wrapped));
            Assert.AreEqual("A\n<3", wrapped);
        }

        // Box width, box height and requested size (0 gives line step 0): nothing is laid out.
        [TestCase(0, 100, 16)]
        [TestCase(100, 0, 16)]
        [TestCase(100, 100, 0)]
        [TestCase(-5, 100, 16)]
        public void UnusableBoxesGiveAnEmptyText(int width, int height, int size)
        {
            UITextLayout.boxWidth = width;
            UITextLayout.boxHeight = height;
            Use(font, null, size);
            string wrapped;
            Assert.IsFalse(UITextLayout.Wrap("AB", out wrapped));
            Assert.AreEqual("", wrapped);
            Assert.IsFalse(UITextLayout.Wrap("AB", out wrapped, true));
            Assert.AreEqual("", wrapped);
        }

        [Test]
        public void ABoxLowerThanALineGivesAnEmptyText()
        {
            UITextLayout.boxHeight = 10;
            string wrapped;
            Assert.IsFalse(UITextLayout.Wrap("AB", out wrapped));
            Assert.AreEqual("", wrapped);
        }

        [Test]
        public void BadCharactersAndUnterminatedTagsWrapWithoutThrowing()
        {
            UITextLayout.markupOn = true;
            UITextLayout.boxWidth = 35;
            const string text = "[[[[url=AB\u0000\ud800C\udc00 [ff00\u0007DE";
            string wrapped;
            UITextLayout.Wrap(text, out wrapped);
            StringAssert.Contains("\ud800", wrapped, "characters without a glyph are kept");
            Assert.IsFalse(UITextLayout.Wrap(text, out wrapped, true));
            Assert.AreEqual(text.Length, wrapped.Length);
        }

        [TestCase("AB", true, "AB\n")]
        [TestCase("AB ", true, "AB\n")]
        [TestCase(" ", true, " \n")]
        [TestCase("", true, "\n")]
        [TestCase("AB", false, "AB")]
        [TestCase("AB ", false, "AB\n")]
        [TestCase(" ", false, " ")]
        public void LineEndsReplaceATrailingSpace(string before, bool terminate, string after)
        {
            var builder = new StringBuilder(before);
            if (terminate)
                UITextLayout.TerminateLine(builder);
            else
                UITextLayout.SpaceToLineBreak(builder);
            Assert.AreEqual(after, builder.ToString());
        }
    }
    [TestFixture]
    public class UITextRoundingTests
    {
        [TestCase(0f)]
        [TestCase(0.5f)]
        [TestCase(1.5f)]
        [TestCase(2.5f)]
        [TestCase(-0.5f)]
        [TestCase(-1.5f)]
        [TestCase(-2.5f)]
        [TestCase(-2.4999998f)]
        [TestCase(0.49999997f)]
        [TestCase(10.500001f)]
        [TestCase(-7.75f)]
        [TestCase(4194304.5f)]
        [TestCase(-4194305.5f)]
        [TestCase(16777216f)]
        [TestCase(1073741824f)]
        [TestCase(-3e9f)]
        [TestCase(3e38f)]
        [TestCase(float.PositiveInfinity)]
        [TestCase(float.NegativeInfinity)]
        [TestCase(float.NaN)]
        public void TheGlyphRoundingIsTheEnginesRounding(float f)
        {
            Assert.AreEqual(Mathf.RoundToInt(f), UITextLayout.RoundToPixel(f));
            Assert.AreEqual(Mathf.Round(f), UITextLayout.RoundHalfEven(f));
        }

        [Test]
        public void TheGlyphRoundingMatchesOnAFineGrid()
        {
            for (int k = -40000; k <= 40000; ++k)
            {
                float f = k * 0.125f + (k % 7) * 1e-6f;
                Assert.AreEqual(Mathf.RoundToInt(f), UITextLayout.RoundToPixel(f), "at {0}", f);
                Assert.AreEqual(Mathf.Round(f), UITextLayout.RoundHalfEven(f), "at {0}", f);
            }
        }
    }
}
