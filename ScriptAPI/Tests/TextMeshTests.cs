using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using Object = VorelEngine.Object;

    // The text mesh's script calls: the built-in font, every setting's round trip with one rebuild
    // per change and none for an unchanged value, colours in bytes, 16-bit alignment and anchor.
    [TestFixture]
    public class TextMeshTests
    {
        private GameObject m_Object;
        private TextMesh m_Text;

        [SetUp]
        public void MakeText()
        {
            m_Object = new GameObject("Label", typeof(MeshRenderer), typeof(TextMesh));
            m_Text = m_Object.GetComponent<TextMesh>();
        }

        [TearDown]
        public void DestroyText() { Object.DestroyImmediate(m_Object); }

        private static int Rebuilds() { return SceneSettingsCalls.TextMeshRebuildCount(); }

        [Test]
        public void WithoutAFontTheBuiltinArialIsUsed()
        {
            Font font = m_Text.font;
            Assert.IsNotNull(font);
            Assert.AreSame(Resources.GetBuiltinResource<Font>("Arial.ttf"), font, "the built-in default font");
            int before = Rebuilds();
            m_Text.font = null;
            Assert.AreEqual(before, Rebuilds(), "none was set: nothing changes");
            Assert.AreSame(font, m_Text.font);
            m_Text.text = "Hello";
            Assert.AreEqual(before + 1, Rebuilds());

            // Making a font builds its texture, which rebuilds every text mesh: counted from here on.
            var own = new Font("Label font");
            try
            {
                before = Rebuilds();
                m_Text.font = own;
                Assert.AreSame(own, m_Text.font);
                m_Text.font = own;
                Assert.AreEqual(before + 1, Rebuilds(), "one rebuild for the change, none for the same font");
                m_Text.font = null;
                Assert.AreSame(font, m_Text.font, "back to the built-in font");
                Assert.AreEqual(before + 2, Rebuilds());
            }
            finally
            {
                Object.DestroyImmediate(own);
            }
        }

        [Test]
        public void EverySettingRoundTripsAndRebuildsOncePerChange()
        {
            var rows = new[]
            {
                // property, a new value
                new object[] {"text", "Hello, world"}, new object[] {"fontSize", 24}, new object[] {"fontStyle", FontStyle.BoldAndItalic},
                new object[] {"offsetZ", -0.5f}, new object[] {"alignment", TextAlignment.Right}, new object[] {"anchor", TextAnchor.LowerCenter},
                new object[] {"characterSize", 0.25f}, new object[] {"lineSpacing", 1.5f}, new object[] {"tabSize", 8f},
                new object[] {"richText", false}, new object[] {"color", new Color(1, 0, 0, 1)},
            };
            // The glyphs the rows will need are in the shared font's texture first: a texture that
            // earlier tests filled would otherwise grow inside a row and rebuild every text mesh once
            // more.
            Font font = m_Text.font;
            foreach (int size in new[] {m_Text.fontSize, 24})
                foreach (FontStyle style in new[] {m_Text.fontStyle, FontStyle.BoldAndItalic})
                    font.RequestCharactersInTexture(m_Text.text + "Hello, world", size, style);
            foreach (object[] row in rows)
            {
                var property = typeof(TextMesh).GetProperty((string)row[0]);
                object before = property.GetValue(m_Text, null);
                Assert.AreNotEqual(row[1], before, row[0] + " starts elsewhere");
                int count = Rebuilds();
                property.SetValue(m_Text, row[1], null);
                Assert.AreEqual(row[1], property.GetValue(m_Text, null), (string)row[0]);
                Assert.AreEqual(count + 1, Rebuilds(), row[0] + " changed");
                property.SetValue(m_Text, row[1], null);
                Assert.AreEqual(count + 1, Rebuilds(), row[0] + " set again to the same value");
            }
            Assert.AreEqual("Hello, world", m_Text.text);
        }

        [Test]
        public void ColoursAreBytesAndAlignmentSixteenBits()
        {
            m_Text.color = new Color(0.5f, 0.5f, 0.5f, 1);
            Assert.AreEqual(new Color(128 / 255f, 128 / 255f, 128 / 255f, 1), m_Text.color);
            int count = Rebuilds();
            m_Text.color = new Color(0.501f, 0.502f, 128 / 255f, 0.999f);
            Assert.AreEqual(count, Rebuilds(), "the same bytes: no rebuild");
            m_Text.color = new Color(0.51f, 0.5f, 0.5f, 1);
            Assert.AreEqual(count + 1, Rebuilds());

            m_Text.alignment = (TextAlignment)65538;
            Assert.AreEqual(TextAlignment.Right, m_Text.alignment, "narrowed to 16 bits");
            count = Rebuilds();
            m_Text.alignment = TextAlignment.Right;
            Assert.AreEqual(count, Rebuilds());
            m_Text.anchor = (TextAnchor)(65536 + 4);
            Assert.AreEqual(TextAnchor.MiddleCenter, m_Text.anchor);
            m_Text.anchor = (TextAnchor)(-2);
            Assert.AreEqual((TextAnchor)(-2), m_Text.anchor, "sign-extended when read");
        }

        [Test]
        public void ADestroyedTextMeshRaises()
        {
            var other = new GameObject("Other", typeof(TextMesh));
            TextMesh gone = other.GetComponent<TextMesh>();
            Object.DestroyImmediate(other);
            var calls = new TestDelegate[]
            {
                () => { var t = gone.text; }, () => gone.text = "x", () => { var f = gone.font; }, () => gone.font = null,
                () => gone.fontSize = 3, () => gone.alignment = TextAlignment.Center, () => { var c = gone.color; },
                () => gone.color = Color.red, () => gone.richText = false, () => { var s = gone.characterSize; },
            };
            foreach (TestDelegate call in calls)
                Assert.AreEqual("", Assert.Throws<NullReferenceException>(call).Message);
        }
    }
}
