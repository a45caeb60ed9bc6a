using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // An open choice list drawn on the real device, one UI unit a pixel: a nine-sliced background
    // (a light grey frame of 3 pixels around dark blue), the highlight (white, tinted) and three
    // labels in the kit tests' dynamic font at size 16, against a golden per device level.
    [TestFixture]
    [Category("RealDevice")]
    public class UIChoiceListPixelTests : PixelFixture
    {
        UISpriteAtlas atlas;

        [SetUp]
        public void MakeAtlas()
        {
            UIChoiceList.notifyingList = null;
            UILabelWidget.allLabels.Clear();
            UILabelWidget.fontUsage.Clear();
            var texture = new Texture2D(32, 16);
            texture.filterMode = FilterMode.Point;
            var pixels = new Color[32 * 16];
            var frame = new Color(0.8f, 0.8f, 0.8f, 1f);
            var inside = new Color(0.1f, 0.15f, 0.4f, 1f);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 32; ++x)
                {
                    bool edge = x < 3 || x > 12 || y < 3 || y > 12;
                    pixels[y * 32 + x] = x >= 16 ? Color.white : edge ? frame : inside;
                }
            texture.SetPixels(pixels);
            texture.Apply();
            atlas = Make("Atlas").AddComponent<UISpriteAtlas>();
            atlas.material = new Material(Shader.Find(UIDrawBatch.kDefaultShader));
            atlas.material.mainTexture = texture;
            AtlasMaker.Record(atlas, "bg", 0, 0, 16, 16, 3);
            AtlasMaker.Record(atlas, "hl", 16, 0, 16, 16, 1);
        }

        [TearDown]
        public void ClearList() { UIChoiceList.notifyingList = null; }

        [Test]
        public void TheOpenListMatchesItsGolden()
        {
            GameObject face = MakeChild("List", panel.gameObject);
            face.transform.localPosition = new Vector3(-20f, 50f, 0f);
            face.transform.localScale = Vector3.one;
            var faceSprite = face.AddComponent<UISpriteWidget>();
            faceSprite.width = 60;
            faceSprite.height = 14;
            faceSprite.SetAtlas(atlas);
            faceSprite.SetSpriteName("bg");
            faceSprite.SetDrawKind(UISpriteKind.NineSlice);
            var list = face.AddComponent<UIChoiceList>();
            list.atlas = atlas;
            list.engineFont = FontMaker.TestSans();
            list.backgroundSprite = "bg";
            list.highlightSprite = "hl";
            list.textColor = Color.white;
            list.items.AddRange(new[] { "Low", "Medium", "High" });
            Frames(1);
            list.SetSelection("Medium");
            list.Clicked();
            Frames(12);
            Assert.IsTrue(list.IsOpen());
            byte[] pixels = Draw();
            AssertMatchesGolden(pixels, "choice-list");
        }
    }
}
