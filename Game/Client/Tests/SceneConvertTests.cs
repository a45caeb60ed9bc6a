using NUnit.Framework;
using Tarnholm.Tiles;
using VorelEngine;

namespace Tarnholm.Client.Tests
{
    [TestFixture]
    public class SceneConvertTests : ClientFixture
    {
        [TestCase(0.5f, -0.5f, 2.49f, 0, 0, 2)]
        [TestCase(1.5f, 2.5f, -1.5f, 2, 2, -2)]
        [TestCase(-0.51f, 3.5f, 7f, -1, 4, 7)]
        public void PositionsRoundToTheNearestTileWithHalvesToEven(float x, float y, float z, int tx, int ty, int tz)
        {
            Assert.AreEqual(new TilePosition(tx, ty, tz), SceneConvert.VectorToTilePosition(new Vector3(x, y, z)));
        }

        [TestCase(17, 16, 224)]
        [TestCase(0, 0, 240)]
        [TestCase(255, 240, 0)]
        public void AnAtlasCellIsItsBlockCountedFromTheTopLeft(int index, int left, int bottom)
        {
            Texture2D atlas = Keep(new Texture2D(256, 256, TextureFormat.ARGB32, false));
            var pixels = new Color[256 * 256];
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    pixels[y * 256 + x] = x >= left && x < left + 16 && y >= bottom && y < bottom + 16 ? Color.red : Color.blue;
            atlas.SetPixels(pixels);
            atlas.Apply();
            Texture2D cell = Keep(SceneConvert.AtlasCellTexture(atlas, index));
            Assert.AreEqual(16, cell.width);
            Assert.AreEqual(16, cell.height);
            Assert.AreEqual(TextureFormat.ARGB32, cell.format);
            Assert.AreEqual(1, cell.mipmapCount);
            Assert.AreEqual(FilterMode.Point, cell.filterMode);
            foreach (Color pixel in cell.GetPixels())
                Assert.AreEqual(Color.red, pixel);
        }
    }
}
