using System;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UITextMarkupTests : TextLayoutFixture
    {
        // Style flags as bits: 1 bold, 2 italic, 4 underline, 8 strike-through.
        struct Style
        {
            public int mode;
            public bool bold, italic, underline, strike;

            public Style(int mode, int flags)
            {
                this.mode = mode;
                bold = (flags & 1) != 0;
                italic = (flags & 2) != 0;
                underline = (flags & 4) != 0;
                strike = (flags & 8) != 0;
            }

            public int Flags { get { return (bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strike ? 8 : 0); } }
        }

        static bool Parse(string text, ref int index, UIList<Color> stack, bool premultiply, ref Style style)
        {
            return UITextLayout.ParseMarkup(text, ref index, stack, premultiply, ref style.mode, ref style.bold, ref style.italic,
                                            ref style.underline, ref style.strike);
        }

        static UIList<Color> Stack(params Color[] colors)
        {
            var stack = new UIList<Color>();
            foreach (Color c in colors)
                stack.Add(c);
            return stack;
        }

        static void Near(Color expected, Color actual)
        {
            Assert.AreEqual(expected.r, actual.r, 1e-6, "r");
            Assert.AreEqual(expected.g, actual.g, 1e-6, "g");
            Assert.AreEqual(expected.b, actual.b, 1e-6, "b");
            Assert.AreEqual(expected.a, actual.a, 1e-6, "a");
        }

        [Test]
        public void PoppingTheLastColourIsConsumedButKeepsIt()
        {
            UIList<Color> stack = Stack(Color.white);
            var style = new Style();
            int index = 0;
            Assert.IsTrue(Parse("[-]x", ref index, stack, false, ref style));
            Assert.AreEqual(3, index);
            Assert.AreEqual(1, stack.count);
            Assert.AreEqual(Color.white, stack[0]);

            stack.Add(Color.red);
            index = 1;
            Assert.IsTrue(Parse("a[-]", ref index, stack, false, ref style));
            Assert.AreEqual(new[] { 4, 1 }, new[] { index, stack.count });
        }

        [TestCase("[00ff00]")]
        [TestCase("[00FF00]")]
        [TestCase("[00Ff00]x")]
        public void AColourTagPushesItsColourWithTheCurrentAlpha(string text)
        {
            UIList<Color> stack = Stack(new Color(1f, 1f, 1f, 0.7f));
            var style = new Style();
            int index = 0;
            Assert.IsTrue(Parse(text, ref index, stack, false, ref style));
            Assert.AreEqual(8, index);
            Assert.AreEqual(2, stack.count);
            Near(new Color(0f, 1f, 0f, 0.7f), stack[1]);
        }

        [Test]
        public void PremultipliedColoursScaleAllFourChannelsByTheCurrentAlpha()
        {
            UIList<Color> stack = Stack(new Color(1f, 1f, 1f, 0.5f));
            var style = new Style();
            int index = 0;
            Assert.IsTrue(Parse("[ffffff]", ref index, stack, true, ref style));
            Near(new Color(0.5f, 0.5f, 0.5f, 0.25f), stack[1]);

            index = 0;
            stack = Stack(Color.white);
            Assert.IsTrue(Parse("[ff8000]", ref index, stack, true, ref style));
            Near(new Color(1f, 128f / 255f, 0f, 1f), stack[1]);
        }

        [Test]
        public void AColourTagOnAnEmptyStackKeepsItsOwnAlpha()
        {
            UIList<Color> stack = Stack();
            var style = new Style();
            int index = 0;
            Assert.IsTrue(Parse("[ff0000]", ref index, stack, true, ref style));
            Assert.AreEqual(1, stack.count);
            Near(Color.red, stack[0]);
        }

        // Texts that are no tag at the index: nothing changes, the index stays.
        [TestCase("[00gg00]", 0)]
        [TestCase("[0000000]", 0)]
        [TestCase("[00ff0]", 0)]
        [TestCase("[00 f00]", 0)]
        [TestCase("[url=x", 0)]
        [TestCase("[", 0)]
        [TestCase("x[a", 1)]
        [TestCase("x[ab", 1)]
        [TestCase("[B]", 0)]
        [TestCase("[x]", 0)]
        [TestCase("[/x]", 0)]
        [TestCase("[SUB]", 0)]
        [TestCase("[/url", 0)]
        [TestCase("a[b]", 0)]
        [TestCase("[ab]cdefgh", 0)]
        public void TextsThatAreNoTagChangeNothing(string text, int start)
        {
            UIList<Color> stack = Stack(Color.white, Color.red);
            var style = new Style(2, 5);
            int index = start;
            Assert.IsFalse(Parse(text, ref index, stack, true, ref style));
            Assert.AreEqual(start, index);
            Assert.AreEqual(2, stack.count);
            Assert.AreEqual(new[] { 2, 5 }, new[] { style.mode, style.Flags });
        }

        [TestCase("[url=x]tail", 7)]
        [TestCase("[url=]", 6)]
        [TestCase("[url=http://a.b/c?d=[e]]", 23)]
        public void LinkTagsAreConsumedWithoutEffect(string text, int end)
        {
            UIList<Color> stack = Stack(Color.white);
            var style = new Style(1, 3);
            int index = 0;
            Assert.IsTrue(Parse(text, ref index, stack, false, ref style));
            Assert.AreEqual(end, index);
            Assert.AreEqual(1, stack.count);
            Assert.AreEqual(new[] { 1, 3 }, new[] { style.mode, style.Flags });
        }

        // Link tags parsed at the given indices in that order (as walks and callers do, forwards,
        // backwards and across texts): where each ends, -1 where no link tag is recognised.
        [TestCase("[url=a[url=b]c[url=d", new[] { 0, 6, 14 }, new[] { 13, 13, -1 })]
        [TestCase("[url=a[url=b]c[url=d", new[] { 14, 6, 0 }, new[] { -1, 13, 13 })]
        [TestCase("[url=a][url=b][url=c]", new[] { 0, 7, 14, 7, 0 }, new[] { 7, 14, 21, 14, 7 })]
        [TestCase("[url=a]]x[url=b", new[] { 0, 9, 0 }, new[] { 7, -1, 7 })]
        [TestCase("[url=[url=[url=", new[] { 10, 5, 0 }, new[] { -1, -1, -1 })]
        public void LinkTagsFindTheirBracketInAnyOrder(string text, int[] starts, int[] ends)
        {
            for (int k = 0; k < starts.Length; ++k)
            {
                // A different text in between must not be answered from this one's search.
                int other = 0;
                var otherStyle = new Style();
                Parse("[url=zz]", ref other, null, false, ref otherStyle);
                Assert.AreEqual(8, other);
                // An equal text in a different string object is found the same way.
                string copy = new string(text.ToCharArray());
                foreach (string t in new[] { text, copy })
                {
                    var style = new Style();
                    int index = starts[k];
                    bool parsed = Parse(t, ref index, null, false, ref style);
                    Assert.AreEqual(ends[k] >= 0, parsed, "tag at " + starts[k]);
                    Assert.AreEqual(ends[k] >= 0 ? ends[k] : starts[k], index, "tag at " + starts[k]);
                }
            }
        }

        // Tag, the style before (mode, flags) and after.
        [TestCase("[b]", 0, 0, 0, 1)]
        [TestCase("[i]", 0, 0, 0, 2)]
        [TestCase("[u]", 0, 0, 0, 4)]
        [TestCase("[s]", 0, 0, 0, 8)]
        [TestCase("[/b]", 0, 15, 0, 14)]
        [TestCase("[/i]", 0, 15, 0, 13)]
        [TestCase("[/u]", 0, 15, 0, 11)]
        [TestCase("[/s]", 0, 15, 0, 7)]
        [TestCase("[sub]", 0, 6, 1, 6)]
        [TestCase("[sup]", 1, 6, 2, 6)]
        [TestCase("[/sub]", 1, 9, 0, 9)]
        [TestCase("[/sup]", 2, 9, 0, 9)]
        [TestCase("[/sub]", 2, 0, 0, 0)]
        [TestCase("[/url]", 2, 5, 2, 5)]
        public void NamedTagsSetTheirStyle(string tag, int modeBefore, int flagsBefore, int modeAfter, int flagsAfter)
        {
            UIList<Color> stack = Stack(Color.white);
            var style = new Style(modeBefore, flagsBefore);
            int index = 1;
            Assert.IsTrue(Parse("x" + tag + "y", ref index, stack, false, ref style));
            Assert.AreEqual(1 + tag.Length, index);
            Assert.AreEqual(new[] { modeAfter, flagsAfter }, new[] { style.mode, style.Flags });
            Assert.AreEqual(1, stack.count);
        }

        [Test]
        public void SkippingATagTouchesNoColourStack()
        {
            UITextLayout.colorStack.Clear();
            UITextLayout.colorStack.Add(Color.white);
            int index = 0;
            Assert.IsTrue(UITextLayout.SkipMarkup("[ff0000]", ref index));
            Assert.AreEqual(8, index);
            Assert.AreEqual(1, UITextLayout.colorStack.count);
            index = 0;
            Assert.IsFalse(UITextLayout.SkipMarkup("[zz0000]", ref index));
            Assert.AreEqual(0, index);
            UITextLayout.colorStack.Clear();
        }

        [TestCase("a[ff0000]b[-]c", "abc")]
        [TestCase("[b][i]x[/i][/b]", "x")]
        [TestCase("[url=x]link[/url] and [sub]2[/sub]", "link and 2")]
        [TestCase("[00gg00][ff", "[00gg00][ff")]
        [TestCase("[[b]b]", "[b]")]
        [TestCase("", "")]
        public void RemovingMarkupDropsEveryTag(string text, string expected)
        {
            Assert.AreEqual(expected, UITextLayout.RemoveMarkup(text));
            Assert.AreEqual(expected, UITools.StripMarkup(text));
        }

        [Test]
        public void RemovingMarkupKeepsNullAndTextsWithoutTags()
        {
            Assert.IsNull(UITextLayout.RemoveMarkup(null));
            const string plain = "no [tags] here";
            Assert.AreSame(plain, UITextLayout.RemoveMarkup(plain));
        }

        [Test]
        public void EveryByteOfEveryChannelSurvivesFormattingAndParsing()
        {
            for (int v = 0; v < 256; ++v)
            {
                foreach (int shift in new[] { 16, 8, 0 })
                {
                    int rgb = v << shift | (255 - v) << (shift == 0 ? 8 : 0);
                    Color c = UIMath.UnpackColor(rgb << 8 | 0xFF);
                    string hex = UITextLayout.FormatHexColor(c);
                    Assert.AreEqual(rgb.ToString("X6"), hex);
                    Assert.AreEqual(hex, UITools.FormatHexColor(c));
                    Color parsed = UITextLayout.ParseHexColor("#" + hex, 1);
                    Assert.AreEqual(rgb, (UIMath.PackColor(parsed) >> 8) & 0xFFFFFF, hex);
                    Assert.AreEqual(1f, parsed.a);
                    Assert.AreEqual(parsed, UITools.ParseHexColor(hex.ToLowerInvariant(), 0));
                }
            }
        }

        [Test]
        public void HexColourFormattingDoesNotDependOnTheCulture()
        {
            System.Threading.Thread.CurrentThread.CurrentCulture = MachineCulture;
            Assert.AreEqual("0AFF10", UITextLayout.FormatHexColor(new Color(10f / 255f, 1f, 16f / 255f, 0.5f)));
            var style = new Style();
            int index = 0;
            Assert.IsTrue(Parse("[0aff10]", ref index, Stack(Color.white), false, ref style));
        }

        [TestCase("abcde", 0)]
        [TestCase("ffffff", 1)]
        [TestCase("", 0)]
        public void ParsingFewerThanSixCharactersThrows(string text, int offset)
        {
            Assert.Throws<IndexOutOfRangeException>(() => UITextLayout.ParseHexColor(text, offset));
            Assert.Throws<IndexOutOfRangeException>(() => UITools.ParseHexColor(text, offset));
        }
    }
}
