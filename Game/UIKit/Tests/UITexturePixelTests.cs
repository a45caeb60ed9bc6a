using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // The texture and engine-sprite widgets on the real device.
    [TestFixture]
    [Category("RealDevice")]
    public class UITexturePixelTests : PixelFixture
    {
        // A texture of blocks of the given size, colours[row][column] with row 0 at the bottom.
        static Texture2D Blocks(int block, Color[][] colours, FilterMode filter)
        {
            int rows = colours.Length, columns = colours[0].Length;
            var texture = new Texture2D(columns * block, rows * block);
            texture.filterMode = filter;
            var pixels = new Color[rows * block * columns * block];
            for (int y = 0; y < rows * block; ++y)
                for (int x = 0; x < columns * block; ++x)
                    pixels[y * columns * block + x] = colours[y / block][x / block];
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }

        static bool Near(Color32 a, Color32 b)
        {
            return System.Math.Abs(a.r - b.r) <= 2 && System.Math.Abs(a.g - b.g) <= 2 && System.Math.Abs(a.b - b.b) <= 2;
        }

        // Every pixel of the square (x0..x1, y0..y1 in UI units) is one of the allowed colours.
        static void AssertOnly(byte[] pixels, int x0, int y0, int x1, int y1, string what, params Color32[] allowed)
        {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    Color32 c = At(pixels, x, y);
                    bool found = false;
                    foreach (Color32 a in allowed)
                        found |= Near(a, c);
                    Assert.IsTrue(found, what + " at (" + x + ", " + y + "): " + c);
                }
        }

        [Test]
        public void TheRightHalfRegionShowsOnlyTheRightColumn()
        {
            Texture2D texture = Blocks(1, new[] { new[] { Color.red, Color.green }, new[] { Color.blue, Color.white } }, FilterMode.Point);
            var widget = MakeChild("Picture", panel.gameObject).AddComponent<UITextureWidget>();
            widget.SetSize(40, 40);
            widget.SetMainTexture(texture);
            widget.SetTextureRegion(new Rect(0.5f, 0f, 0.5f, 1f));
            byte[] pixels = Draw();
            AssertColour(kGreen, At(pixels, -15, -15), "bottom left");
            AssertColour(kGreen, At(pixels, 15, -15), "bottom right");
            AssertColour(kWhite, At(pixels, -15, 15), "top left");
            AssertColour(kWhite, At(pixels, 15, 15), "top right");
            AssertOnly(pixels, -20, -20, 19, 19, "inside", kGreen, kWhite);
            AssertColour(kBlack, At(pixels, -21, 0), "outside");
        }

        [Test]
        public void ASpriteCutFromASheetShowsNoneOfItsNeighbours()
        {
            // A 64 x 64 sheet of 16 x 16 blocks; the sprite is the green block at (16, 16), ringed
            // by red, blue and white ones.
            Color r = Color.red, g = Color.green, b = Color.blue, w = Color.white;
            Texture2D sheet = Blocks(16, new[] { new[] { r, b, r, b }, new[] { w, g, w, b }, new[] { r, b, r, w }, new[] { b, w, b, r } },
                                     FilterMode.Bilinear);
            var widget = MakeChild("Sprite", panel.gameObject).AddComponent<UI2DSpriteWidget>();
            widget.SetSprite(Sprite.Create(sheet, new Rect(16, 16, 16, 16), new Vector2(0.5f, 0.5f)));
            widget.SnapToPixels();
            Assert.AreEqual(16, widget.width);
            byte[] pixels = Draw();
            AssertColour(kGreen, At(pixels, 0, 0), "centre");
            AssertOnly(pixels, -8, -8, 7, 7, "the sprite", kGreen);
            AssertColour(kBlack, At(pixels, -9, 0), "left of it");
            AssertColour(kBlack, At(pixels, 8, 0), "right of it");
        }
        // Widget, its shader -> the shader its batch draws with under one soft-clipping panel.
        [TestCase(false, "UIKit/Texture", "Hidden/UIKit/Texture 1")]
        [TestCase(false, "UIKit/Texture Premul", "Hidden/UIKit/Texture Premul 1")]
        [TestCase(true, "UIKit/Sprite2D", "Hidden/UIKit/Sprite2D 1")]
        [TestCase(true, "UIKit/Sprite2D Premul", "Hidden/UIKit/Sprite2D Premul 1")]
        public void ASoftClipTakesTheWidgetsClippingShader(bool engineSprite, string shader, string clipShader)
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 20f, 60f);
            panel.clipFeather = Vector2.zero;
            GameObject holder = MakeChild("Picture", panel.gameObject);
            UIWidget widget;
            if (engineSprite)
            {
                var sprite = holder.AddComponent<UI2DSpriteWidget>();
                sprite.SetSprite(Sprite.Create(QuadWidget.White(), new Rect(0, 0, 4, 4), new Vector2(0.5f, 0.5f)));
                widget = sprite;
            }
            else
            {
                var texture = holder.AddComponent<UITextureWidget>();
                texture.SetMainTexture(QuadWidget.White());
                widget = texture;
            }
            widget.SetSize(40, 40);
            widget.SetShader(Shader.Find(shader));
            byte[] pixels = Draw();
            Assert.AreEqual(clipShader, widget.drawBatch.GetRenderMaterial().shader.name);
            AssertColour(kWhite, At(pixels, 0, 0), "inside the region");
            AssertColour(kWhite, At(pixels, -9, 0), "just inside");
            AssertColour(kBlack, At(pixels, -12, 0), "clipped");
            AssertColour(kBlack, At(pixels, 12, 0), "clipped");
            Assert.AreEqual(0, Errors("UIDrawBatch"));
        }
        [Test]
        public void EveryPictureShaderRunsOnTheDevice()
        {
            var missing = new System.Collections.Generic.List<string>();
            foreach (string widget in new[] { "Texture", "Sprite2D" })
                foreach (string form in new[] { "", " Premul" })
                    foreach (string level in new[] { "", " 1", " 2", " 3" })
                    {
                        string name = (level.Length > 0 ? "Hidden/" : "") + "UIKit/" + widget + form + level;
                        Shader shader = Shader.Find(name);
                        if (shader == null || !shader.isSupported)
                            missing.Add(name);
                    }
            CollectionAssert.IsEmpty(missing);
        }
    }
}
