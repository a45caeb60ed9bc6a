using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // A grid of five 20 x 20 sprites (2 per line, cells 24 x 24, centred on its origin) and a
    // table of three labels of different widths beside it, drawn on the real GL ES device.
    [TestFixture]
    [Category("RealDevice")]
    public class UILayoutPixelTests : LabelPixelFixture
    {
        [Test]
        public void AGridOfSpritesAndATableOfLabelsMatchTheirGolden()
        {
            UISpriteAtlas atlas = AtlasMaker.White(Make("Atlas"), 8);

            GameObject gridObject = MakeChild("Grid", panel.gameObject);
            gridObject.transform.localPosition = new Vector3(-40f, 0f, 0f);
            var grid = gridObject.AddComponent<UIGridLayout>();
            grid.cellsPerLine = 2;
            grid.cellPitchX = grid.cellPitchY = 24f;
            grid.gridPivot = UIPivot.Center;
            Color[] colours = { Color.red, Color.green, Color.blue, Color.white, Color.yellow };
            for (int i = 0; i < colours.Length; ++i)
            {
                var sprite = MakeChild("Sprite " + i, gridObject).AddComponent<UISpriteWidget>();
                sprite.width = sprite.height = 20;
                sprite.depth = i;
                sprite.SetAtlas(atlas);
                sprite.SetSpriteName("white");
                sprite.SetColor(colours[i]);
            }

            Font font = FontMaker.TestSans();
            Assert.IsNotNull(font, FontMaker.kTestSansName);
            GameObject tableObject = MakeChild("Table", panel.gameObject);
            tableObject.transform.localPosition = new Vector3(0f, 40f, 0f);
            var table = tableObject.AddComponent<UITableLayout>();
            table.cellsPerRow = 1;
            table.cellMargin = new Vector2(2f, 2f);
            foreach (string text in new[] { "Tarnholm", "UI", "Blocks" })
            {
                var label = MakeChild(text, tableObject).AddComponent<UILabelWidget>();
                label.SetDynamicFont(font);
                label.SetFontSize(14);
                label.SetOverflow(UILabelOverflow.GrowBoth);
                label.SetText(text);
            }

            byte[] pixels = Draw();
            // The grid's middle cell sits on its origin; the first sprite two cells up and half a
            // cell left of it.
            AssertColour(kWhite, At(pixels, -28, 0), "the fourth sprite");
            AssertColour(kRed, At(pixels, -52, 24), "the first sprite");
            AssertColour(kBlack, At(pixels, -40, 24), "between the first two cells");
            AssertMatchesGolden(pixels, "layouts");
        }
    }
}
