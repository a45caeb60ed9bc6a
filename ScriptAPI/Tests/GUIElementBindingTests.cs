using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The internal calls of GUI elements, texts, textures and layers over their components.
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
        public void AGUITextWithoutAnyMaterialGetsItsOwnCopyOfTheBuiltinFontMaterial()
        {
            Material builtin = Resources.GetBuiltinResource<Material>("Arial.ttf");
            Assert.IsNotNull(builtin, "the host's built-in resources hold the default font's material");
            Font bare = new Font("without material");
            GUIText text = holder.AddComponent<GUIText>();
            text.font = bare;
            Material own = text.material;
            Assert.IsNotNull(own);
            Assert.AreNotEqual(builtin, own, "a copy made for the text");
            Assert.AreEqual(builtin.shader, own.shader);
            Assert.AreEqual(builtin.mainTexture, own.mainTexture);
            Assert.AreEqual(own, text.material, "the copy became the text's own material");
            Assert.IsNull(bare.material, "the font is left without one");
            VorelEngine.Object.DestroyImmediate(bare);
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

        // A GUI texture over x 0..0.5 and y 0.25..0.75 of its camera rectangle, shifted by an inset
        // of (10, 5), on a window of 200 x 100 pixels; the camera covers the window's upper right
        // quarter, whose rectangle the element measures from a zero origin.
        sealed class ScreenFixture : IDisposable
        {
            readonly Rect windowBefore;
            public readonly GameObject eye;
            public readonly Camera camera;

            public ScreenFixture(GameObject holder)
            {
                windowBefore = RenderCalls.GetWindowRect();
                RenderCalls.SetWindowRect(new Rect(0, 0, 200, 100));
                eye = new GameObject("GUI eye", typeof(Camera));
                camera = eye.GetComponent<Camera>();
                camera.rect = new Rect(0.5f, 0.5f, 0.5f, 0.5f);
                holder.transform.position = new Vector3(0.25f, 0.5f, 0);
                holder.transform.localScale = new Vector3(0.5f, 0.5f, 1);
            }

            public void Dispose()
            {
                if (eye != null)
                    VorelEngine.Object.DestroyImmediate(eye);
                RenderCalls.SetWindowRect(windowBefore);
            }
        }

        [Test]
        public void GUITextureScreenRectIsMeasuredInTheCamerasRectangle()
        {
            using (var screen = new ScreenFixture(holder))
            {
                GUITexture texture = holder.AddComponent<GUITexture>();
                texture.pixelInset = new Rect(10, 5, 0, 0);
                Assert.AreEqual(new Rect(10, 30, 100, 50), texture.GetScreenRect(), "no camera: the whole window");
                Assert.AreEqual(new Rect(10, 30, 100, 50), texture.GetScreenRect(null));
                Assert.AreEqual(new Rect(10, 17.5f, 50, 25), texture.GetScreenRect(screen.camera), "the camera's 100 x 50 from a zero origin");
                texture.pixelInset = new Rect(-4, 0, 8, 2);
                Assert.AreEqual(new Rect(-4, 12.5f, 58, 27), texture.GetScreenRect(screen.camera), "the inset widens the rectangle");
            }
        }

        [Test]
        public void GUIElementHitTestUsesTheCamerasRectangleOrTheWholeWindow()
        {
            using (var screen = new ScreenFixture(holder))
            {
                GUITexture texture = holder.AddComponent<GUITexture>();
                texture.pixelInset = new Rect(10, 5, 0, 0);
                // Window rectangle (10, 30, 100, 50); camera rectangle (10, 17.5, 50, 25).
                var rows = new[] {
                    new { x = 15f, y = 35f, camera = false, hit = true, what = "inside, no camera" },
                    new { x = 100f, y = 70f, camera = false, hit = true, what = "inside the window's rectangle only" },
                    new { x = 100f, y = 70f, camera = true, hit = false, what = "outside the camera's rectangle" },
                    new { x = 15f, y = 20f, camera = true, hit = true, what = "inside the camera's rectangle only" },
                    new { x = 15f, y = 20f, camera = false, hit = false, what = "below the window's rectangle" },
                    new { x = 10f, y = 30f, camera = false, hit = true, what = "the lower left corner is inside" },
                    new { x = 110f, y = 50f, camera = false, hit = false, what = "the right edge is outside" },
                    new { x = 50f, y = 80f, camera = false, hit = false, what = "the top edge is outside" },
                    new { x = 59.9f, y = 42.4f, camera = true, hit = true, what = "just inside the camera's corner" },
                };
                foreach (var row in rows)
                {
                    Vector3 p = new Vector3(row.x, row.y, 7);
                    Assert.AreEqual(row.hit, texture.HitTest(p, row.camera ? screen.camera : null), row.what);
                    if (!row.camera)
                        Assert.AreEqual(row.hit, texture.HitTest(p), row.what + " (overload)");
                }

                VorelEngine.Object.DestroyImmediate(screen.eye);
                Assert.IsTrue(texture.HitTest(new Vector3(100, 70, 0), screen.camera), "a destroyed camera converts to none");
            }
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
                Case("element.HitTest", () => texture.HitTest(Vector3.zero)),
                Case("element.HitTest(camera)", () => text.HitTest(Vector3.zero, null)),
                Case("element.GetScreenRect", () => texture.GetScreenRect()),
                Case("element.GetScreenRect(camera)", () => text.GetScreenRect(null)),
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
