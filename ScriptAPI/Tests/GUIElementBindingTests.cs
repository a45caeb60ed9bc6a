using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The internal calls of GUI texts, GUI textures and GUI layers over their components.
    [TestFixture]
    public class GUIElementBindingTests
    {
        GameObject holder;

        [SetUp]
        public void SetUp()
        {
            holder = new GameObject("GUI elements");
        }

        [TearDown]
        public void TearDown()
        {
            if (holder != null)
                VorelEngine.Object.DestroyImmediate(holder);
        }

        static KeyValuePair<string, Action> Case(string name, Action call)
        {
            return new KeyValuePair<string, Action>(name, call);
        }

        [Test]
        public void GUITextFieldsReadBack()
        {
            GUIText text = holder.AddComponent<GUIText>();
            text.text = "Score \u00e9";
            text.alignment = TextAlignment.Right;
            text.anchor = TextAnchor.LowerCenter;
            text.lineSpacing = 1.5f;
            text.tabSize = 8;
            text.fontSize = 21;
            text.fontStyle = FontStyle.BoldAndItalic;
            text.richText = false;
            text.pixelOffset = new Vector2(3, -4);
            Assert.AreEqual("Score \u00e9", text.text);
            Assert.AreEqual(TextAlignment.Right, text.alignment);
            Assert.AreEqual(TextAnchor.LowerCenter, text.anchor);
            Assert.AreEqual(1.5f, text.lineSpacing);
            Assert.AreEqual(8f, text.tabSize);
            Assert.AreEqual(21, text.fontSize);
            Assert.AreEqual(FontStyle.BoldAndItalic, text.fontStyle);
            Assert.IsFalse(text.richText);
            Assert.AreEqual(new Vector2(3, -4), text.pixelOffset);
        }

        // Channels are clamped to 0..1 (NaN as 0) and kept as bytes.
        [TestCase(float.NaN, 0f)]
        [TestCase(-1f, 0f)]
        [TestCase(2f, 1f)]
        [TestCase(0.5f, 128f / 255f)]
        [TestCase(0.001f, 0f)]
        public void GUITextColoursAreStoredAsBytes(float channel, float expected)
        {
            GUIText text = holder.AddComponent<GUIText>();
            text.color = new Color(channel, channel, channel, channel);
            Color seen = text.color;
            Assert.AreEqual(new Color(expected, expected, expected, expected), seen);
        }

        [Test]
        public void AGUITextsMaterialIsACopyMadeForItThatBecomesItsOwn()
        {
            Material shared = new Material(TestShaders.Lit);
            GUIText text = holder.AddComponent<GUIText>();
            GameObject second = new GameObject("second text");
            GUIText other = second.AddComponent<GUIText>();
            text.material = shared;
            other.material = shared;
            Material first = text.material;
            Assert.IsNotNull(first);
            Assert.AreNotEqual(shared, first, "the text draws with a copy of its own");
            Assert.AreEqual(first, text.material, "the copy became the text's material");
            Assert.AreNotEqual(first, other.material);
            VorelEngine.Object.DestroyImmediate(second);
        }

        [Test]
        public void GUITextureFieldsAndBorders()
        {
            GUITexture texture = holder.AddComponent<GUITexture>();
            texture.color = new Color(0.25f, 0.5f, 0.75f, 1);
            Assert.AreEqual(new Color(0.25f, 0.5f, 0.75f, 1), texture.color);
            texture.pixelInset = new Rect(1, 2, 30, 40);
            Assert.AreEqual(new Rect(1, 2, 30, 40), texture.pixelInset);
            Texture2D image = ApplicationCalls.NewTestTexture();
            texture.texture = image;
            Assert.AreEqual(image, texture.texture);
            texture.texture = null;
            Assert.IsNull(texture.texture);

            RectOffset border = new RectOffset();
            border.left = 1;
            border.right = 2;
            border.top = 3;
            border.bottom = 4;
            texture.border = border;
            RectOffset read = texture.border;
            Assert.AreNotSame(border, read);
            Assert.AreEqual(new[] { 1, 2, 3, 4 }, new[] { read.left, read.right, read.top, read.bottom });
            read.left = 9;
            Assert.AreEqual(1, texture.border.left, "the offset read owns a record of its own");

            Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(() => texture.border = null).Message);
            RectOffset unbacked = (RectOffset)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(RectOffset));
            Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(() => texture.border = unbacked).Message);
            Assert.AreEqual(1, texture.border.left, "a refused offset changes nothing");
            VorelEngine.Object.DestroyImmediate(image);
        }

        [Test]
        public void ALayerWithoutElementsHitsNothing()
        {
            GUILayer layer = holder.AddComponent<GUILayer>();
            Assert.IsNull(layer.HitTest(new Vector3(5, 5, 0)));
        }

        [Test]
        public void CallsOnDestroyedElementsRaiseAnEmptyNullReference()
        {
            GUIText text = holder.AddComponent<GUIText>();
            GUITexture texture = holder.AddComponent<GUITexture>();
            GUILayer layer = holder.AddComponent<GUILayer>();
            VorelEngine.Object.DestroyImmediate(text);
            VorelEngine.Object.DestroyImmediate(texture);
            VorelEngine.Object.DestroyImmediate(layer);
            RectOffset border = new RectOffset();
            var calls = new[] {
                Case("layer.HitTest", () => layer.HitTest(Vector3.zero)),
                Case("text.text", () => { var x = text.text; }),
                Case("text.text=", () => text.text = "a"),
                Case("text.material", () => { var x = text.material; }),
                Case("text.material=", () => text.material = null),
                Case("text.pixelOffset", () => { var x = text.pixelOffset; }),
                Case("text.pixelOffset=", () => text.pixelOffset = Vector2.zero),
                Case("text.font", () => { var x = text.font; }),
                Case("text.font=", () => text.font = null),
                Case("text.alignment", () => { var x = text.alignment; }),
                Case("text.alignment=", () => text.alignment = TextAlignment.Left),
                Case("text.anchor", () => { var x = text.anchor; }),
                Case("text.anchor=", () => text.anchor = TextAnchor.UpperLeft),
                Case("text.lineSpacing", () => { var x = text.lineSpacing; }),
                Case("text.lineSpacing=", () => text.lineSpacing = 1),
                Case("text.tabSize", () => { var x = text.tabSize; }),
                Case("text.tabSize=", () => text.tabSize = 1),
                Case("text.fontSize", () => { var x = text.fontSize; }),
                Case("text.fontSize=", () => text.fontSize = 1),
                Case("text.fontStyle", () => { var x = text.fontStyle; }),
                Case("text.fontStyle=", () => text.fontStyle = FontStyle.Bold),
                Case("text.richText", () => { var x = text.richText; }),
                Case("text.richText=", () => text.richText = true),
                Case("text.color", () => { var x = text.color; }),
                Case("text.color=", () => text.color = Color.red),
                Case("texture.color", () => { var x = texture.color; }),
                Case("texture.color=", () => texture.color = Color.red),
                Case("texture.texture", () => { var x = texture.texture; }),
                Case("texture.texture=", () => texture.texture = null),
                Case("texture.pixelInset", () => { var x = texture.pixelInset; }),
                Case("texture.pixelInset=", () => texture.pixelInset = new Rect()),
                Case("texture.border", () => { var x = texture.border; }),
                Case("texture.border=", () => texture.border = border),
            };
            foreach (var row in calls)
            {
                NullReferenceException e = Assert.Throws<NullReferenceException>(() => row.Value(), row.Key);
                Assert.AreEqual("", e.Message, row.Key);
            }
        }
    }
}
