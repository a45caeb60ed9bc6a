using System;
using NUnit.Framework;

namespace VorelTests.Rendering
{
    using VorelEngine;
    using VorelEngine.Sprites;
    using Object = VorelEngine.Object;

    // Sprites made from a texture region, their packing-dependent queries, the sliced-drawing
    // helper and the sprite renderer's sprite and colour.
    [TestFixture]
    public class SpriteBindingTests
    {
        private Texture2D m_Texture;

        [SetUp]
        public void MakeTexture()
        {
            m_Texture = new Texture2D(128, 64, TextureFormat.RGBA32, false);
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void DestroyTexture()
        {
            Object.DestroyImmediate(m_Texture);
            LifecycleCalls.StartLogCapture();
        }

        private static void AssertVector(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-6f, what + ".x");
            Assert.AreEqual(expected.y, actual.y, 1e-6f, what + ".y");
            Assert.AreEqual(expected.z, actual.z, 1e-6f, what + ".z");
        }

        [Test]
        public void CreateKeepsTheRegionAndPlacesTheBoundsByThePivot()
        {
            var rect = new Rect(16, 8, 64, 32);
            var border = new Vector4(4, 6, 8, 10);
            // pivot, bounds centre in units at 50 pixels per unit
            object[][] cases =
            {
                new object[] {new Vector2(0.5f, 0.5f), new Vector3(0, 0, 0)},
                new object[] {new Vector2(0, 0), new Vector3(32f / 50, 16f / 50, 0)},
                new object[] {new Vector2(1, 0.25f), new Vector3(-32f / 50, 8f / 50, 0)},
            };
            foreach (object[] c in cases)
            {
                Sprite sprite = Sprite.Create(m_Texture, rect, (Vector2)c[0], 50, 0, SpriteMeshType.FullRect, border);
                try
                {
                    Assert.AreEqual(rect, sprite.rect);
                    Assert.AreEqual(border, sprite.border);
                    Assert.AreEqual(m_Texture, sprite.texture);
                    Assert.IsFalse(sprite.packed);
                    Assert.AreEqual(rect, sprite.textureRect, "unpacked: the texture rectangle is the region");
                    Assert.AreEqual(Vector2.zero, sprite.textureRectOffset);
                    AssertVector((Vector3)c[1], sprite.bounds.center, "centre for pivot " + c[0]);
                    AssertVector(new Vector3(32f / 50, 16f / 50, 0.1f), sprite.bounds.extents, "extents");
                }
                finally
                {
                    Object.DestroyImmediate(sprite);
                }
            }

            Assert.IsNull(Sprite.Create(null, rect, Vector2.zero), "no texture: no sprite and no exception");
            Sprite defaults = Sprite.Create(m_Texture, new Rect(0, 0, 31, 64), new Vector2(0.5f, 0.5f));
            try
            {
                AssertVector(new Vector3(0.155f, 0.32f, 0.1f), defaults.bounds.extents, "100 pixels per unit by default");
                Assert.AreEqual(Vector4.zero, defaults.border);
                Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1));
            }
            finally
            {
                Object.DestroyImmediate(defaults);
            }
        }

        [Test]
        public void TheMeshTypeChoosesTheTightMeshFrom32PixelsUp()
        {
            // Transparent but for an opaque 10 x 10 block at (40, 20).
            var pixels = new Color32[128 * 64];
            for (int y = 20; y < 30; ++y)
                for (int x = 40; x < 50; ++x)
                    pixels[y * 128 + x] = new Color32(255, 255, 255, 255);
            m_Texture.SetPixels32(pixels);
            m_Texture.Apply();
            // region, mesh type, whether the texture rectangle is trimmed to the opaque pixels
            object[][] cases =
            {
                new object[] {new Rect(32, 8, 64, 48), SpriteMeshType.Tight, true},
                new object[] {new Rect(32, 8, 64, 48), SpriteMeshType.FullRect, false},
                new object[] {new Rect(32, 8, 31, 48), SpriteMeshType.Tight, false},
                new object[] {new Rect(32, 8, 64, 31), SpriteMeshType.Tight, false},
            };
            foreach (object[] c in cases)
            {
                var rect = (Rect)c[0];
                Sprite sprite = Sprite.Create(m_Texture, rect, new Vector2(0.5f, 0.5f), 100, 0, (SpriteMeshType)c[1]);
                try
                {
                    Rect inside = sprite.textureRect;
                    string what = rect + " " + c[1];
                    if (!(bool)c[2])
                    {
                        Assert.AreEqual(rect, inside, what + ": the full rectangle");
                        continue;
                    }
                    Assert.Less(inside.width, rect.width, what);
                    Assert.LessOrEqual(inside.xMin, 40, what);
                    Assert.GreaterOrEqual(inside.xMax, 50, what);
                    Assert.LessOrEqual(inside.yMin, 20, what);
                    Assert.GreaterOrEqual(inside.yMax, 30, what);
                    Assert.LessOrEqual(inside.width, 14, what + ": trimmed to the block and its margin");
                }
                finally
                {
                    Object.DestroyImmediate(sprite);
                }
            }
        }

        [Test]
        public void PackingQueriesRaiseForTheWrongPacking()
        {
            Sprite sprite = Sprite.Create(m_Texture, new Rect(0, 0, 32, 32), Vector2.zero, 100, 0, SpriteMeshType.FullRect);
            try
            {
                var unpacked = Assert.Throws<VorelException>(() => { var mode = sprite.packingMode; });
                Assert.AreEqual("Sprite is not packed.", unpacked.Message);
                Assert.Throws<VorelException>(() => { var rotation = sprite.packingRotation; });

                // Tight packing: the rectangle queries are refused.
                TextureCalls.SetSpritePacking(sprite, 1, new Vector2(3, 5));
                Assert.IsTrue(sprite.packed);
                Assert.AreEqual(SpritePackingMode.Tight, sprite.packingMode);
                var tight = Assert.Throws<VorelException>(() => { var r = sprite.textureRect; });
                Assert.AreEqual("Sprite is not rectangle-packed. TextureRect is invalid.", tight.Message);
                var offset = Assert.Throws<VorelException>(() => { var o = sprite.textureRectOffset; });
                Assert.AreEqual("Sprite is not rectangle-packed. TextureRectOffset is invalid.", offset.Message);

                // Rectangle packing with rotation 2 in bits 2-5.
                TextureCalls.SetSpritePacking(sprite, 1 | 2 | (2 << 2), new Vector2(3, 5));
                Assert.AreEqual(SpritePackingMode.Rectangle, sprite.packingMode);
                Assert.AreEqual(SpritePackingRotation.FlipVertical, sprite.packingRotation);
                Assert.AreEqual(new Rect(0, 0, 32, 32), sprite.textureRect);
                Assert.AreEqual(new Vector2(3, 5), sprite.textureRectOffset);
                Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1), "the refusals log nothing");
            }
            finally
            {
                Object.DestroyImmediate(sprite);
            }
            Assert.Throws<NullReferenceException>(() => { var r = sprite.rect; });
            Assert.Throws<NullReferenceException>(() => DataUtility.GetOuterUV(sprite));
        }

        [Test]
        public void DataUtilityAnswersForASlicedSprite()
        {
            var rect = new Rect(16, 8, 64, 32);
            var border = new Vector4(4, 6, 8, 10);
            Sprite sprite = Sprite.Create(m_Texture, rect, new Vector2(0.5f, 0.5f), 100, 0, SpriteMeshType.FullRect, border);
            try
            {
                float w = m_Texture.width, h = m_Texture.height;
                Assert.AreEqual(new Vector4(rect.xMin / w, rect.yMin / h, rect.xMax / w, rect.yMax / h), DataUtility.GetOuterUV(sprite));
                Assert.AreEqual(new Vector4((rect.xMin + border.x) / w, (rect.yMin + border.y) / h, (rect.xMax - border.z) / w,
                                            (rect.yMax - border.w) / h), DataUtility.GetInnerUV(sprite));
                Assert.AreEqual(Vector4.zero, DataUtility.GetPadding(sprite), "the texture rectangle fills the sprite");
                Assert.AreEqual(new Vector2(border.x + border.z, border.y + border.w), DataUtility.GetMinSize(sprite));
                Assert.AreEqual(new Vector2(12, 16), DataUtility.GetMinSize(sprite));
            }
            finally
            {
                Object.DestroyImmediate(sprite);
            }
        }

        // Bounds of a sprite renderer that is not in the scene: its sprite's box moved into world
        // space; without a sprite, empty at the origin.
        [Test]
        public void RendererBoundsOutsideTheSceneComeFromTheSprite()
        {
            var holder = new GameObject("Sprite bounds", typeof(SpriteRenderer));
            // 16 x 16 pixels at 100 per unit, pivot at the corner: centre and extents 0.08 (0.1 deep).
            Sprite sprite = Sprite.Create(m_Texture, new Rect(0, 0, 16, 16), Vector2.zero, 100);
            try
            {
                SpriteRenderer renderer = holder.GetComponent<SpriteRenderer>();
                holder.transform.position = new Vector3(10, 0, 0);
                holder.transform.localScale = new Vector3(2, 2, 2);
                MeshCalls.SetSceneVisibility(renderer, false);
                Bounds none = renderer.bounds;
                AssertVector(Vector3.zero, none.center, "no sprite: centre");
                AssertVector(Vector3.zero, none.extents, "no sprite: extents");
                renderer.sprite = sprite;
                MeshCalls.SetSceneVisibility(renderer, false);
                Bounds shown = renderer.bounds;
                AssertVector(new Vector3(10.16f, 0.16f, 0), shown.center, "centre");
                AssertVector(new Vector3(0.16f, 0.16f, 0.2f), shown.extents, "extents");
            }
            finally
            {
                Object.DestroyImmediate(holder);
                Object.DestroyImmediate(sprite);
            }
        }

        [Test]
        public void RendererSpriteAndColourRoundTrip()
        {
            var holder = new GameObject("Sprite holder", typeof(SpriteRenderer));
            Sprite sprite = Sprite.Create(m_Texture, new Rect(0, 0, 16, 16), Vector2.zero);
            try
            {
                SpriteRenderer renderer = holder.GetComponent<SpriteRenderer>();
                Assert.IsNull(renderer.sprite);
                renderer.sprite = sprite;
                Assert.AreEqual(sprite, renderer.sprite);
                var tint = new Color(0.25f, 0.5f, 0.75f, 0.125f);
                renderer.color = tint;
                Assert.AreEqual(tint, renderer.color);
                renderer.sprite = null;
                Assert.IsNull(renderer.sprite, "null clears the sprite");
                renderer.sprite = sprite;
                Object.DestroyImmediate(sprite);
                renderer.sprite = sprite;
                Assert.IsNull(renderer.sprite, "a destroyed sprite clears it too");
            }
            finally
            {
                Object.DestroyImmediate(holder);
                if (sprite != null)
                    Object.DestroyImmediate(sprite);
            }
        }
    }
}
