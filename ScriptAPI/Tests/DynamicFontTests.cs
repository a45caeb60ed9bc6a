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
