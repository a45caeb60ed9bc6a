using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The internal calls of fonts made at run time.
    [TestFixture]
    public class FontBindingTests
    {
        [Test]
        public void ACreatedFontIsBoundToTheScriptObject()
        {
            Font font = new Font("Made at run time");
            Assert.AreEqual("Made at run time", font.name);
            Assert.IsFalse(font.dynamic);
            Assert.AreEqual(0, font.characterInfo.Length);
            Assert.IsNull(font.material);
            Material material = new Material(TestShaders.Lit);
            font.material = material;
            Assert.AreEqual(material, font.material);
            VorelEngine.Object.DestroyImmediate(font);
            Assert.AreEqual("", Assert.Throws<NullReferenceException>(() => { var x = font.dynamic; }).Message);
            Assert.AreEqual("", Assert.Throws<NullReferenceException>(() => font.HasCharacter('a')).Message);
        }

        [Test]
        public void CharacterInfoWrittenBackReadsUnchanged()
        {
            Font font = new Font("table");
            CharacterInfo a = new CharacterInfo { index = 65, uv = new Rect(0, 0, 0.5f, 0.25f), vert = new Rect(0, -1, 8, -10),
                                                  width = 9, size = 0, style = FontStyle.Normal, flipped = false };
            CharacterInfo b = new CharacterInfo { index = 66, uv = new Rect(0.5f, 0, 0.5f, 0.25f), vert = new Rect(1, -2, 7, -10),
                                                  width = 8.5f, size = 0, style = FontStyle.Normal, flipped = true };
            font.characterInfo = new[] { a, b };
            CharacterInfo[] read = font.characterInfo;
            Assert.AreEqual(2, read.Length);
            Assert.AreEqual(a, read[0]);
            Assert.AreEqual(b, read[1]);
            font.characterInfo = read;
            Assert.AreEqual(read, font.characterInfo);
            Assert.IsTrue(font.HasCharacter('A'), "the lookup was rebuilt");
            Assert.IsFalse(font.HasCharacter('C'));
            CharacterInfo info;
            Assert.IsTrue(font.GetCharacterInfo('B', out info, 0, FontStyle.Normal));
            Assert.AreEqual(66, info.index);
            Assert.AreEqual(8.5f, info.width);
            Assert.IsFalse(font.GetCharacterInfo('C', out info, 0, FontStyle.Normal));

            // Not dynamic: the short forms find no character and leave the record alone.
            info = b;
            Assert.IsFalse(font.GetCharacterInfo('C', out info));
            Assert.AreEqual(b, info);
            Assert.IsFalse(font.GetCharacterInfo('C', out info, 12));
            Assert.AreEqual(b, info);
            VorelEngine.Object.DestroyImmediate(font);
            Assert.Throws<NullReferenceException>(() => font.GetCharacterInfo('A', out info));
            Assert.Throws<NullReferenceException>(() => font.GetCharacterInfo('A', out info, 12));
            Assert.Throws<NullReferenceException>(() => font.RequestCharactersInTexture("A"));
            Assert.Throws<NullReferenceException>(() => font.RequestCharactersInTexture("A", 12));
        }

        [Test]
        public void FontNamesOfABitmapFontAreRefusedWithAnError()
        {
            Font font = new Font("bitmap");
            LifecycleCalls.StartLogCapture();
            font.fontNames = new[] { "Arial", "Helvetica" };
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Font.names can only be set for dynamic fonts.", -1));
            Assert.AreEqual(0, font.fontNames.Length);
            VorelEngine.Object.DestroyImmediate(font);
        }
    }
}
