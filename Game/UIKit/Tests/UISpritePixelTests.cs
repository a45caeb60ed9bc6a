using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Sprite widgets on the real device. The 64 x 64 atlas (point-filtered, so texels read back
    // exactly) holds "framed" (0, 0, 32 x 32: an 8-pixel blue border round a green centre),
    // "tile" (32, 0, 16 x 16: red left half, white right half) and "solid" (48, 0, 16 x 16 white).
    [TestFixture]
    [Category("RealDevice")]
    public class UISpritePixelTests : PixelFixture
    {
        UISpriteAtlas atlas;

        static Texture2D AtlasTexture(Color clear)
        {
            var texture = new Texture2D(64, 64);
            texture.filterMode = FilterMode.Point;
            var pixels = new Color[64 * 64];
            for (int row = 0; row < 64; ++row)
                for (int x = 0; x < 64; ++x)
                {
                    int y = 63 - row; // pixel rows of the records count from the top
                    Color c = clear;
                    if (x < 32 && y < 32)
                        c = x < 8 || x >= 24 || y < 8 || y >= 24 ? Color.blue : Color.green;
                    else if (x < 48 && y < 16)
                        c = x - 32 < 8 ? Color.red : Color.white;
                    else if (y < 16)
                        c = Color.white;
                    pixels[row * 64 + x] = c;
                }
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }

        [SetUp]
        public void MakeAtlas()
        {
            atlas = Make("Atlas").AddComponent<UISpriteAtlas>();
            atlas.material = new Material(Shader.Find(UIDrawBatch.kDefaultShader));
            atlas.material.mainTexture = AtlasTexture(Color.clear);
            AtlasMaker.Record(atlas, "framed", 0, 0, 32, 32, 8);
            AtlasMaker.Record(atlas, "tile", 32, 0, 16, 16);
            AtlasMaker.Record(atlas, "solid", 48, 0, 16, 16);
        }

        UISpriteWidget Sprite(string name, UISpriteKind kind, int width, int height, UISpriteAtlas from = null)
        {
            var widget = MakeChild(name, panel.gameObject).AddComponent<UISpriteWidget>();
            widget.width = width;
            widget.height = height;
            widget.drawKind = kind;
            widget.SetAtlas(from ?? atlas);
            widget.SetSpriteName(name);
            return widget;
        }

        [TestCase(100, 50)]
        [TestCase(60, 60)]
        public void NineSliceBordersStayEightPixels(int width, int height)
        {
            Sprite("framed", UISpriteKind.NineSlice, width, height);
            byte[] pixels = Draw();
            int left = -width / 2, right = width / 2 - 1, bottom = -height / 2, top = height / 2 - 1;
            for (int k = 0; k < 8; ++k)
            {
                AssertColour(kBlue, At(pixels, left + k, 0), "left border " + k);
                AssertColour(kBlue, At(pixels, right - k, 0), "right border " + k);
                AssertColour(kBlue, At(pixels, 0, bottom + k), "bottom border " + k);
                AssertColour(kBlue, At(pixels, 0, top - k), "top border " + k);
            }
            AssertColour(kGreen, At(pixels, left + 8, 0), "centre after the left border");
            AssertColour(kGreen, At(pixels, right - 8, 0), "centre before the right border");
            AssertColour(kGreen, At(pixels, 0, bottom + 8), "centre above the bottom border");
            AssertColour(kGreen, At(pixels, 0, top - 8), "centre below the top border");
            AssertColour(kBlack, At(pixels, left - 1, 0), "outside");
        }

        [Test]
        public void TilesRepeatEverySixteenPixelsAndTheLastIsCut()
        {
            Sprite("tile", UISpriteKind.Repeated, 40, 16);
            byte[] pixels = Draw();
            for (int k = 0; k < 40; ++k)
                AssertColour(k % 16 < 8 ? kRed : kWhite, At(pixels, -20 + k, 0), "column " + k);
            AssertColour(kBlack, At(pixels, 20, 0), "after the cut tile");
        }

        [Test]
        public void TheOlderRepeatedSpriteSetToStretchedDrawsTheSameTiles()
        {
            var legacy = MakeChild("tile", panel.gameObject).AddComponent<UIRepeatedSprite>();
            legacy.width = 40;
            legacy.height = 16;
            legacy.SetDrawKind(UISpriteKind.Stretched);
            legacy.SetAtlas(atlas);
            legacy.SetSpriteName("tile");
            byte[] pixels = Draw();
            for (int k = 0; k < 40; ++k)
                AssertColour(k % 16 < 8 ? kRed : kWhite, At(pixels, -20 + k, 0), "column " + k);
            AssertColour(kBlack, At(pixels, 20, 0), "after the cut tile");
        }

        [Test]
        public void AFullSweepAtSixTenthsLightsTheLeftQuartersAndPartOfTheBottomRight()
        {
            UISpriteWidget widget = Sprite("solid", UISpriteKind.Partial, 60, 60);
            widget.SetFillMode(UIFillMode.Sweep360);
            widget.SetFillFraction(0.6f);
            byte[] pixels = Draw();
            AssertColour(kWhite, At(pixels, -15, 15), "top-left");
            AssertColour(kWhite, At(pixels, -15, -15), "bottom-left");
            AssertColour(kBlack, At(pixels, 15, 15), "top-right");
            AssertColour(kWhite, At(pixels, 5, -25), "bottom-right just past straight down");
            AssertColour(kBlack, At(pixels, 25, -5), "bottom-right beyond the sweep");
        }

        [Test]
        public void APremultipliedAtlasAppliesAlphaOnce()
        {
            var premul = Make("Premul").AddComponent<UISpriteAtlas>();
            var texture = new Texture2D(4, 4);
            texture.filterMode = FilterMode.Point;
            var half = new Color[16];
            for (int i = 0; i < 16; ++i)
                half[i] = new Color(0.5f, 0.5f, 0.5f, 0.5f); // white at half alpha, premultiplied
            texture.SetPixels(half);
            texture.Apply();
            premul.SetMaterial(new Material(Shader.Find("UIKit/Colored Premul")));
            premul.material.mainTexture = texture;
            AtlasMaker.Record(premul, "half", 0, 0, 4, 4);
            Sprite("half", UISpriteKind.Stretched, 40, 40, premul);
            byte[] pixels = Draw();
            Color32 c = At(pixels, 0, 0);
            Assert.AreEqual(128, c.r, 2, "alpha applied once over black");
            Assert.AreEqual(128, c.g, 2);
        }

        [Test]
        public void TwentySpritesOfOneAtlasAreOneDrawCall()
        {
            for (int i = 0; i < 20; ++i)
            {
                UISpriteWidget widget = Sprite(i % 2 == 0 ? "solid" : "framed", i % 3 == 0 ? UISpriteKind.NineSlice : UISpriteKind.Stretched, 16, 16);
                widget.transform.localPosition = new Vector3(-76 + i * 8, 0f, 0f);
                widget.depth = i;
            }
            int drawCalls;
            Draw(out drawCalls);
            Assert.AreEqual(1, drawCalls);
        }
    }
}
