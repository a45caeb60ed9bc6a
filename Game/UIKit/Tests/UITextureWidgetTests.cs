using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Widgets drawing one quad (texture and engine-sprite widgets) over the sprite cases' fill
    // lists: point-filtered textures, the panel's batches of a texture, the fill's colour.
    public abstract class SingleQuadFixture : SpriteFixture
    {
        protected void AssertUvs(float[] expected)
        {
            for (int i = 0; i < 4; ++i)
            {
                Assert.AreEqual(expected[2 * i], uvs.items[i].x, 1e-6f, "u " + i);
                Assert.AreEqual(expected[2 * i + 1], uvs.items[i].y, 1e-6f, "v " + i);
            }
        }

        protected static Texture2D MakeTexture(int width, int height)
        {
            var texture = new Texture2D(width, height);
            texture.filterMode = FilterMode.Point;
            return texture;
        }

        // The batches of the test panel that draw a texture.
        protected int BatchesOf(Texture texture)
        {
            int count = 0;
            for (int i = 0; i < panel.drawBatches.count; ++i)
                if (ReferenceEquals(panel.drawBatches.items[i].mainTexture, texture))
                    ++count;
            return count;
        }

        // The fill of a widget of colour (1, 1, 1, 0.5) is that colour, premultiplied or not.
        protected void AssertHalfWhite(UIWidget widget, bool premultiplied)
        {
            widget.color = new Color(1f, 1f, 1f, 0.5f);
            widget.finalAlpha = 0.5f;
            Assert.AreEqual(1, Fill(widget));
            Color32 expected = premultiplied ? new Color(0.5f, 0.5f, 0.5f, 0.5f) : new Color(1f, 1f, 1f, 0.5f);
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(expected, colors.items[i], "corner " + i);
        }
    }

    [TestFixture]
    public class UITextureWidgetTests : SingleQuadFixture
    {
        UITextureWidget Widget(int width, int height, Texture texture, bool inPanel = false)
        {
            var widget = (inPanel ? MakeChild("Texture", panel.gameObject) : Make("Texture")).AddComponent<UITextureWidget>();
            widget.width = width;
            widget.height = height;
            widget.drawTexture = texture;
            return widget;
        }

        // Texture size (0: none), widget size, visible region -> drawn rectangle.
        [TestCase(31, 16, 31, 16, 0f, 0f, 1f, 1f, -15.5f, -8f, 14.5f, 8f)]
        [TestCase(32, 17, 31, 16, 0f, 0f, 1f, 1f, -15.5f, -8f, 15.5f, 8f - 16f / 17f)]
        [TestCase(0, 0, 31, 16, 0f, 0f, 1f, 1f, -15.5f, -8f, 14.5f, 8f)]
        [TestCase(0, 0, 32, 16, 0f, 0f, 1f, 1f, -16f, -8f, 16f, 8f)]
        [TestCase(31, 16, 31, 16, 0f, 0f, 0.5f, 1f, -15.5f, -8f, -0.5f, 8f)]
        [TestCase(31, 16, 31, 16, 0.25f, 0.5f, 1f, 1f, -8f, 0f, 14.5f, 8f)]
        public void OddTexturesLoseOneTexelThenTheVisibleRegionCuts(int tw, int th, int width, int height, float rx, float ry,
                                                                    float rz, float rw, float x0, float y0, float x1, float y1)
        {
            UITextureWidget widget = Widget(width, height, tw > 0 ? MakeTexture(tw, th) : null);
            widget.visibleRegion = new Vector4(rx, ry, rz, rw);
            AssertNear(new Vector4(x0, y0, x1, y1), widget.GetDrawRect(), 1e-5f, "drawn");
            Assert.AreEqual(1, Fill(widget), "one quad, with or without a texture");
            AssertNear(new Vector4(x0, y0, x1, y1), Span(0), 1e-5f, "quad");
        }

        [Test]
        public void SnapToPixelsTakesTheTextureSizeRaisedToEven()
        {
            UITextureWidget widget = Widget(50, 50, MakeTexture(31, 17));
            widget.transform.localPosition = new Vector3(3.4f, -2.6f, 0f);
            widget.transform.localScale = new Vector3(2f, -3f, 1f);
            widget.SnapToPixels();
            Assert.AreEqual(32, widget.width);
            Assert.AreEqual(18, widget.height);
            AssertNear(new Vector3(3f, -3f, 0f), widget.transform.localPosition, 0f, "placed on whole units");
            AssertNear(new Vector3(1f, -1f, 1f), widget.transform.localScale, 0f, "unit scale");

            UITextureWidget bare = Widget(31, 16, null);
            bare.transform.localPosition = new Vector3(0.6f, 0f, 0f);
            bare.SnapToPixels();
            Assert.AreEqual(31, bare.width, "without a texture only the base snapping");
            Assert.AreEqual(16, bare.height);
            Assert.AreEqual(1f, bare.transform.localPosition.x);
        }

        // Region -> the quad's uvs bottom-left, top-left, top-right, bottom-right.
        [TestCase(0f, 0f, 1f, 1f, new[] { 0f, 0f, 0f, 1f, 1f, 1f, 1f, 0f })]
        [TestCase(0.5f, 0f, 0.5f, 1f, new[] { 0.5f, 0f, 0.5f, 1f, 1f, 1f, 1f, 0f })]
        [TestCase(1f, 0f, -1f, 1f, new[] { 1f, 0f, 1f, 1f, 0f, 1f, 0f, 0f })]
        [TestCase(0.25f, 0.5f, 0f, 0f, new[] { 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f })]
        public void TheTextureRegionGivesTheUvs(float x, float y, float w, float h, float[] expected)
        {
            UITextureWidget widget = Widget(32, 32, MakeTexture(2, 2));
            widget.SetTextureRegion(new Rect(x, y, w, h));
            Assert.AreEqual(1, Fill(widget));
            AssertUvs(expected);
        }

        [Test]
        public void AnEqualRegionOrAShaderUnderAMaterialChangesNothing()
        {
            UITextureWidget widget = Widget(32, 32, MakeTexture(2, 2), true);
            widget.SetMaterial(QuadWidget.MakeMaterial());
            Frames(3);
            Assert.AreSame(panel, widget.panel);
            Assert.IsFalse(widget.changed);
            widget.SetTextureRegion(new Rect(0f, 0f, 1f, 1f));
            Assert.IsFalse(widget.changed, "equal region");
            widget.SetShader(Shader.Find("UIKit/Texture Premul"));
            Assert.IsFalse(widget.changed, "shader under a material");
            Assert.AreSame(panel, widget.panel, "not detached");
            Assert.AreEqual(UIDrawBatch.kDefaultShader, widget.GetShader().name, "the material's shader still draws");
            Assert.IsFalse(widget.IsPremultiplied());

            widget.SetTextureRegion(new Rect(0.5f, 0f, 0.5f, 1f));
            Assert.IsTrue(widget.changed, "another region");
            Assert.AreSame(panel, widget.panel, "a region keeps the batch");
        }

        [Test]
        public void AShaderOfItsOwnRebuildsWithoutLeavingThePanel()
        {
            UITextureWidget widget = Widget(32, 32, MakeTexture(2, 2), true);
            Frames(3);
            Assert.IsFalse(widget.changed);
            Shader premul = Shader.Find("UIKit/Texture Premul");
            widget.SetShader(premul);
            Assert.IsTrue(widget.changed);
            Assert.AreSame(panel, widget.panel, "not detached");
            Assert.AreSame(premul, widget.GetShader());
        }

        [Test]
        public void AnotherTextureMovesTheWidgetToABatchOfIt()
        {
            Texture2D first = MakeTexture(2, 2), second = MakeTexture(4, 4);
            UITextureWidget widget = Widget(32, 32, first, true);
            Frames(3);
            Assert.AreEqual(1, BatchesOf(first));
            widget.SetMainTexture(first);
            Assert.AreSame(panel, widget.panel, "the same texture keeps the panel");
            widget.SetMainTexture(second);
            Assert.IsNull(widget.panel, "detached");
            Frames(2);
            Assert.AreSame(panel, widget.panel);
            Assert.AreEqual(0, BatchesOf(first));
            Assert.AreEqual(1, BatchesOf(second));
            Assert.AreSame(second, widget.drawBatch.mainTexture);
        }

        // Shader of the material ("" none), shader of the widget ("" the default) -> premultiplied.
        [TestCase("UIKit/Colored Premul", "", true)]
        [TestCase("UIKit/Colored", "UIKit/Texture Premul", false)]
        [TestCase("", "", false)]
        [TestCase("", "UIKit/Texture Premul", true)]
        public void PremultipliedShadersTakePremultipliedColours(string materialShader, string ownShader, bool premultiplied)
        {
            UITextureWidget widget = Widget(32, 32, MakeTexture(2, 2));
            if (materialShader.Length > 0)
                widget.SetMaterial(QuadWidget.MakeMaterial(materialShader));
            if (ownShader.Length > 0)
                widget.SetShader(Shader.Find(ownShader));
            Assert.AreEqual(premultiplied, widget.IsPremultiplied());
            AssertHalfWhite(widget, premultiplied);
        }

        [Test]
        public void AnotherMaterialRetestsThePremultipliedState()
        {
            UITextureWidget widget = Widget(32, 32, MakeTexture(2, 2));
            widget.SetMaterial(QuadWidget.MakeMaterial("UIKit/Colored Premul"));
            Assert.IsTrue(widget.IsPremultiplied());
            widget.SetMaterial(QuadWidget.MakeMaterial("UIKit/Colored"));
            Assert.IsFalse(widget.IsPremultiplied());
        }

        [Test]
        public void WithoutAMaterialTheDefaultShaderIsFoundOnceAndKept()
        {
            UITextureWidget widget = Widget(32, 32, null);
            Assert.IsNull(widget.drawShader);
            Shader shader = widget.GetShader();
            Assert.IsNotNull(shader);
            Assert.AreEqual(UITextureWidget.kDefaultShader, shader.name);
            Assert.AreSame(shader, widget.drawShader, "kept");
            Assert.AreSame(shader, widget.GetShader());
        }

        [Test]
        public void ADestroyedTextureFallsBackToTheWidgetSize()
        {
            Texture2D texture = MakeTexture(30, 30);
            UITextureWidget widget = Widget(31, 16, texture, true);
            Frames(3);
            Assert.AreEqual(1, BatchesOf(texture));
            Object.DestroyImmediate(texture);
            AssertNear(new Vector4(-15.5f, -8f, 14.5f, 8f), widget.GetDrawRect(), 1e-5f, "the widget's own size");
            widget.SnapToPixels();
            Assert.AreEqual(31, widget.width, "no texture size to take");
            widget.NotifyChanged();
            Frames(2);
            Assert.AreEqual(1, Fill(widget));
            Assert.AreEqual(0, Errors(""), LifecycleCalls.LastError());
        }
    }
}
