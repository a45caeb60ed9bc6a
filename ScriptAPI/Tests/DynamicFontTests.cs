using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The internal calls of a dynamic font, on the host's built-in default font ("Arial.ttf", DejaVu
    // Sans), checked against FreeType's own measures of the face.
    [TestFixture]
    public class DynamicFontTests
    {
        static Font DefaultFont()
        {
            Font font = Resources.GetBuiltinResource<Font>("Arial.ttf");
            Assert.IsNotNull(font, "the host's built-in resources hold the default font");
            Assert.IsTrue(font.dynamic);
            return font;
        }

        // Every code unit from 32 up counts, whether or not the face has its glyph; none below.
        [TestCase(' ', true)]
        [TestCase('A', true)]
        [TestCase('\u00e9', true)]
        [TestCase('\u4e00', true)]   // no glyph in DejaVu Sans
        [TestCase('\uffff', true)]
        [TestCase('\u001f', false)]
        [TestCase('\t', false)]
        [TestCase('\0', false)]
        public void HasCharacterOnADynamicFontIsTheCodeUnitFrom32Up(char c, bool expected)
        {
            Assert.AreEqual(expected, DefaultFont().HasCharacter(c));
        }

        // Empties the texture a test filled with large glyphs (a new list of names resets it), so
        // that the requests of later tests find room as before.
        static void EmptyTexture(Font font)
        {
            string[] names = font.fontNames;
            font.fontNames = new[] {"Emptied"};
            font.fontNames = names;
        }

        // The short forms ask for the normal style, and for size 0 (the font's own) when none is
        // given. Size 53 is used by no other test, so that 'b' is not in the texture yet.
        [Test]
        public void ShortFormsUseTheNormalStyleAndTheFontsOwnSize()
        {
            Font font = DefaultFont();
            CharacterInfo info;
            try
            {
                font.RequestCharactersInTexture("abc");
                Assert.IsTrue(font.GetCharacterInfo('a', out info));
                Assert.AreEqual(0, info.size);
                Assert.AreEqual(FontStyle.Normal, info.style);
                Assert.AreEqual((int)'a', info.index);

                Assert.IsFalse(font.GetCharacterInfo('b', out info, 53), "not requested at that size yet");
                font.RequestCharactersInTexture("b", 53);
                Assert.IsTrue(font.GetCharacterInfo('b', out info, 53));
                Assert.AreEqual(53, info.size);
                Assert.AreEqual(FontStyle.Normal, info.style);
                Assert.IsFalse(font.GetCharacterInfo('b', out info, 53, FontStyle.Bold), "another style is another glyph");
            }
            finally
            {
                EmptyTexture(font);
            }
        }

        // One request a frame, each at a new size, until the texture (256 x 256 at most on the
        // recording device) is full and a request rebuilds it with that frame's characters only;
        // false when none did within the bound.
        static bool RequestUntilRebuilt(Font font, ref int size, Func<bool> rebuilt)
        {
            const string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            for (int i = 0; i < 40 && !rebuilt(); ++i)
            {
                TestCalls.RunPlayerLoopFrames(1);
                font.RequestCharactersInTexture(text, size++);
            }
            return rebuilt();
        }

        [Test]
        public void ARebuildByARequestRunsTheAddedCallbacks()
        {
            Font font = DefaultFont();
            int first = 0, second = 0, witness = 0;
            Font.FontTextureRebuildCallback a = () => ++first;
            Font.FontTextureRebuildCallback b = () => ++second;
            Font.FontTextureRebuildCallback c = () => ++witness;
            int size = 24;
            font.textureRebuildCallback += a;
            font.textureRebuildCallback += b;
            try
            {
                Assert.IsTrue(RequestUntilRebuilt(font, ref size, () => first > 0), "a request rebuilt the texture");
                Assert.AreEqual(first, second, "both delegates ran");
                font.textureRebuildCallback -= a;
                font.textureRebuildCallback -= b;
                font.textureRebuildCallback += c;
                int before = first;
                Assert.IsTrue(RequestUntilRebuilt(font, ref size, () => witness > 0), "a second rebuild");
                Assert.AreEqual(before, first, "removed");
                Assert.AreEqual(before, second, "removed");
            }
            finally
            {
                font.textureRebuildCallback -= a;
                font.textureRebuildCallback -= b;
                font.textureRebuildCallback -= c;
                EmptyTexture(font);
            }
        }

        // The characters are asked at sizes no other test uses, so that none is in the texture yet.
        [TestCase(67)]
        [TestCase(71)]
        public void RequestedCharactersGiveTheFacesRectanglesAndAdvances(int size)
        {
            const FontStyle style = FontStyle.Normal;
            Font font = DefaultFont();
            const string text = "Hgl|W";
            CharacterInfo info;
            Assert.IsFalse(font.GetCharacterInfo('H', out info, size, style), "not requested yet");
            font.RequestCharactersInTexture(text, size, style);
            float? ascentOffset = null;
            Rect[] boxes = new Rect[text.Length];
            for (int i = 0; i < text.Length; ++i)
            {
                char c = text[i];
                Assert.IsTrue(font.GetCharacterInfo(c, out info, size, style), c.ToString());
                int[] face = FontFaceCalls.MeasureDefaultFontGlyph(c, size);
                Assert.IsNotNull(face);
                Assert.AreEqual((int)c, info.index);
                Assert.AreEqual(size, info.size);
                Assert.AreEqual(style, info.style);
                Assert.AreEqual((float)face[4], info.width, "advance of " + c);
                // The quad is the glyph's bitmap, placed at its bearing below the ascent line.
                Assert.AreEqual((float)face[0], info.vert.x, "left of " + c);
                Assert.AreEqual((float)face[2], info.vert.width, "width of " + c);
                Assert.AreEqual((float)-face[3], info.vert.height, "height of " + c);
                float offset = info.vert.y - face[1];
                if (ascentOffset.HasValue)
                    Assert.AreEqual(ascentOffset.Value, offset, "one ascent for every glyph (" + c + ")");
                ascentOffset = offset;
                Assert.Less(offset, 0f);
                // The texture rectangle has the quad's proportions (turned for a flipped glyph) on
                // the square texture and lies inside it.
                float u = Math.Abs(info.uv.width), v = Math.Abs(info.uv.height);
                float w = info.flipped ? face[3] : face[2], h = info.flipped ? face[2] : face[3];
                Assert.AreEqual(w / h, u / v, 1e-4, "proportions of " + c);
                Rect box = Rect.MinMaxRect(Math.Min(info.uv.xMin, info.uv.xMax), Math.Min(info.uv.yMin, info.uv.yMax),
                                           Math.Max(info.uv.xMin, info.uv.xMax), Math.Max(info.uv.yMin, info.uv.yMax));
                Assert.GreaterOrEqual(box.xMin, 0f);
                Assert.GreaterOrEqual(box.yMin, 0f);
                Assert.LessOrEqual(box.xMax, 1f);
                Assert.LessOrEqual(box.yMax, 1f);
                for (int j = 0; j < i; ++j)
                    Assert.IsFalse(box.Overlaps(boxes[j]), c + " and " + text[j] + " share texels");
                boxes[i] = box;
            }
            Assert.IsFalse(font.GetCharacterInfo('H', out info, size + 1, style), "another size is another glyph");
        }
    }
}
