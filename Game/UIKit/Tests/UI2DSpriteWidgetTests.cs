using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UI2DSpriteWidgetTests : SingleQuadFixture
    {
        Texture2D sheet;

        [SetUp]
        public void MakeSheet() { sheet = MakeTexture(64, 64); }

        Sprite Cut(float x, float y, float w, float h) { return Sprite.Create(sheet, new Rect(x, y, w, h), new Vector2(0.5f, 0.5f)); }

        UI2DSpriteWidget Widget(int width, int height, Sprite sprite, bool inPanel = false)
        {
            var widget = (inPanel ? MakeChild("Sprite", panel.gameObject) : Make("Sprite")).AddComponent<UI2DSpriteWidget>();
            widget.width = width;
            widget.height = height;
            widget.sprite = sprite;
            return widget;
        }

        // Sprite size, widget size -> drawn rectangle.
        [TestCase(31, 16, 31, 16, -15.5f, -8f, 14.5f, 8f)]
        [TestCase(16, 15, 32, 30, -16f, -15f, 16f, 13f)]
        [TestCase(16, 16, 40, 20, -20f, -10f, 20f, 10f)]
        public void OddSpritesLoseOneTexelOfTheWidget(int sw, int sh, int width, int height, float x0, float y0, float x1, float y1)
        {
            UI2DSpriteWidget widget = Widget(width, height, Cut(0f, 0f, sw, sh));
            AssertNear(new Vector4(x0, y0, x1, y1), widget.GetDrawRect(), 1e-5f, "drawn");
            Assert.AreEqual(1, Fill(widget));
            AssertNear(new Vector4(x0, y0, x1, y1), Span(0), 1e-5f, "quad");
        }

        [Test]
        public void SnapToPixelsTakesTheSpriteSizeRaisedToEven()
        {
            UI2DSpriteWidget widget = Widget(50, 50, Cut(0f, 0f, 31f, 16f));
            widget.transform.localPosition = new Vector3(1.6f, 0f, 0f);
            widget.SnapToPixels();
            Assert.AreEqual(32, widget.width);
            Assert.AreEqual(16, widget.height);
            Assert.AreEqual(2f, widget.transform.localPosition.x);
        }

        [Test]
        public void TheUvRectIsTheSpriteRectangleOverTheTexture()
        {
            UI2DSpriteWidget widget = Widget(16, 16, Cut(16f, 0f, 16f, 16f));
            Rect u = widget.GetUvRect();
            AssertNear(new Vector4(0.25f, 0f, 0.25f, 0.25f), new Vector4(u.x, u.y, u.width, u.height), 1e-6f, "uv rect");
            Assert.AreSame(sheet, widget.GetMainTexture());
            Fill(widget);
            AssertUvs(new[] { 0.25f, 0f, 0.25f, 0.25f, 0.5f, 0.25f, 0.5f, 0f });
        }

        [Test]
        public void WithoutSpriteTheMaterialTextureOrNothing()
        {
            UI2DSpriteWidget widget = Widget(16, 16, null, true);
            Rect u = widget.GetUvRect();
            Assert.AreEqual(new Rect(0f, 0f, 1f, 1f), u);
            Assert.IsNull(widget.GetMainTexture());
            Frames(3);
            Assert.AreEqual(0, Fill(widget));
            Assert.IsNull(widget.drawBatch);
            Assert.AreEqual(0, panel.drawBatches.count, "nothing batched");

            Material material = QuadWidget.MakeMaterial();
            widget.SetMaterial(material);
            Assert.AreSame(material.mainTexture, widget.GetMainTexture());
            Frames(2);
            Assert.AreEqual(1, BatchesOf(material.mainTexture), "the material's texture is drawn");
            Fill(widget);
            AssertUvs(new[] { 0f, 0f, 0f, 1f, 1f, 1f, 1f, 0f });
        }

        [Test]
        public void TheSameSpriteKeepsThePanelAndAnotherLeavesIt()
        {
            Sprite first = Cut(0f, 0f, 16f, 16f);
            UI2DSpriteWidget widget = Widget(16, 16, first, true);
            Frames(3);
            Assert.AreSame(panel, widget.panel);
            Assert.IsFalse(widget.changed);
            widget.SetSprite(first);
            Assert.AreSame(panel, widget.panel, "no detach");
            Assert.IsFalse(widget.changed);
            widget.SetSprite(Cut(16f, 0f, 16f, 16f));
            Assert.IsNull(widget.panel);
            Assert.IsTrue(widget.changed);
        }

        [Test]
        public void TheNextSpriteIsTakenInTheWidgetsOwnUpdate()
        {
            Sprite first = Cut(0f, 0f, 16f, 16f), second = Cut(16f, 0f, 16f, 16f);
            UI2DSpriteWidget widget = Widget(16, 16, first, true);
            Frames(2);
            widget.nextSprite = second;
            Assert.AreSame(first, widget.GetSprite(), "not before the update");
            Frames(1);
            Assert.AreSame(second, widget.GetSprite());
            Assert.IsNull(widget.nextSprite, "cleared");
            Assert.AreSame(panel, widget.panel, "back in its panel");
            Frames(1);
            Fill(widget);
            Assert.AreEqual(0.25f, uvs.items[0].x, 1e-6f, "drawn from the new sprite");
        }

        // Shader of the material ("" none), shader of the widget ("" the default) -> premultiplied.
        [TestCase("", "", false)]
        [TestCase("", "UIKit/Sprite2D Premul", true)]
        [TestCase("UIKit/Colored Premul", "", true)]
        [TestCase("UIKit/Colored", "UIKit/Sprite2D Premul", false)]
        public void PremultipliedShadersTakePremultipliedColours(string materialShader, string ownShader, bool premultiplied)
        {
            UI2DSpriteWidget widget = Widget(16, 16, Cut(0f, 0f, 16f, 16f));
            Assert.AreEqual(UI2DSpriteWidget.kDefaultShader, widget.GetShader().name);
            if (materialShader.Length > 0)
                widget.SetMaterial(QuadWidget.MakeMaterial(materialShader));
            if (ownShader.Length > 0)
                widget.SetShader(Shader.Find(ownShader));
            Assert.AreEqual(premultiplied, widget.IsPremultipliedAlpha());
            AssertHalfWhite(widget, premultiplied);
        }

        [Test]
        public void ADestroyedSpriteDrawsNothing()
        {
            Sprite sprite = Cut(0f, 0f, 16f, 16f);
            UI2DSpriteWidget widget = Widget(16, 16, sprite, true);
            Frames(2);
            Object.DestroyImmediate(sprite);
            Assert.IsNull(widget.GetMainTexture());
            Assert.AreEqual(0, Fill(widget));
            widget.NotifyChanged();
            Frames(2);
            Assert.AreEqual(0, panel.drawBatches.count);
        }
    }

    [TestFixture]
    public class UI2DSpriteFlipbookTests : SingleQuadFixture
    {
        Sprite[] frames;
        GameObject holder;

        [SetUp]
        public void MakeFrames()
        {
            var sheet = MakeTexture(64, 16);
            frames = new Sprite[4];
            for (int i = 0; i < 4; ++i)
                frames[i] = Sprite.Create(sheet, new Rect(i * 16, 0, 16, 16), new Vector2(0.5f, 0.5f));
            holder = MakeChild("Flipbook", panel.gameObject);
        }

        [TearDown]
        public void GameClockBack() { Time.timeScale = 1f; }

        // Real time moving by the step per frame, one frame run so the kit's clock reads it.
        static void RealTimeStep(double seconds)
        {
            LifecycleCalls.UseFakeRealTime(true, 10.0, seconds);
            Frames(1);
        }

        UI2DSpriteFlipbook Flipbook(int rate, Sprite[] sprites)
        {
            var flipbook = holder.AddComponent<UI2DSpriteFlipbook>();
            flipbook.frameRate = rate;
            flipbook.frames = sprites;
            return flipbook;
        }

        int IndexOf(Sprite sprite) { return System.Array.IndexOf(frames, sprite); }

        // The frame the widget shows, or takes at its next update.
        int WidgetFrame(UI2DSpriteWidget widget) { return IndexOf((object)widget.nextSprite != null ? widget.nextSprite : widget.sprite); }

        int[] Run(int count, System.Func<int> shown)
        {
            var seen = new int[count];
            for (int i = 0; i < count; ++i)
            {
                Frames(1);
                seen[i] = shown();
            }
            return seen;
        }

        [Test]
        public void BackwardsOnTheWidgetOneFramePerTwentieth()
        {
            // A little over the frame time: at exactly 0.05 s the float sum of the due time may
            // land an ulp past the next frame's clock.
            RealTimeStep(0.0501);
            var widget = holder.AddComponent<UI2DSpriteWidget>();
            UI2DSpriteFlipbook flipbook = Flipbook(-20, frames);
            CollectionAssert.AreEqual(new[] { 3, 2, 1, 0, 3 }, Run(5, () => WidgetFrame(widget)));
            Assert.AreEqual(3, flipbook.frameIndex);
            flipbook.enabled = false;
            Frames(1);
            Assert.AreSame(frames[3], widget.GetSprite(), "the widget switched itself");
            Assert.IsNull(widget.nextSprite);
        }

        [Test]
        public void ASpriteRendererShowsEachFrameDirectly()
        {
            RealTimeStep(0.06);
            var renderer = holder.AddComponent<SpriteRenderer>();
            var widget = holder.AddComponent<UI2DSpriteWidget>();
            Flipbook(20, frames);
            CollectionAssert.AreEqual(new[] { 1, 2, 3, 0, 1 }, Run(5, () => IndexOf(renderer.sprite)));
            Assert.IsNull(widget.sprite, "the renderer is preferred");
            Assert.IsNull(widget.nextSprite);
        }

        // Real seconds per frame, game time scale, on real time -> frames advanced in 3 updates
        // after the first.
        [TestCase(0.06, 1f, true, 3)]
        [TestCase(0.06, 0f, true, 3)]
        [TestCase(0.06, 0f, false, 0)]
        [TestCase(0.06, 1f, false, 3)]
        [TestCase(0.2, 1f, true, 3)]
        [TestCase(0.2, 1f, false, 3)]
        public void TheChosenClockAdvancesAtMostOneFramePerUpdate(double realStep, float timeScale, bool realTime, int advanced)
        {
            RealTimeStep(realStep);
            Time.timeScale = timeScale;
            var renderer = holder.AddComponent<SpriteRenderer>();
            UI2DSpriteFlipbook flipbook = Flipbook(20, frames);
            flipbook.useRealTime = realTime;
            Frames(1);
            int before = flipbook.frameIndex;
            Frames(3);
            Assert.AreEqual(advanced, UIMath.WrapIndex(flipbook.frameIndex - before, 4));
            Assert.AreEqual(flipbook.frameIndex, IndexOf(renderer.sprite) < 0 ? 0 : IndexOf(renderer.sprite));
        }

        [TestCase(0, 4)]
        [TestCase(20, 0)]
        [TestCase(-20, -1)]
        public void NoRateOrNoFramesDoNothing(int rate, int frameCount)
        {
            RealTimeStep(0.1);
            var renderer = holder.AddComponent<SpriteRenderer>();
            renderer.sprite = frames[2];
            UI2DSpriteFlipbook flipbook = Flipbook(rate, frameCount < 0 ? null : frameCount == 4 ? frames : new Sprite[0]);
            Frames(4);
            Assert.AreEqual(0, flipbook.frameIndex);
            Assert.AreSame(frames[2], renderer.sprite);
        }

        [TestCase(int.MaxValue, new[] { 1, 2, 3, 0 })]
        [TestCase(int.MinValue, new[] { 3, 2, 1, 0 })]
        public void ExtremeRatesStepOneFramePerUpdate(int rate, int[] expected)
        {
            RealTimeStep(0.05);
            var renderer = holder.AddComponent<SpriteRenderer>();
            UI2DSpriteFlipbook flipbook = Flipbook(rate, frames);
            CollectionAssert.AreEqual(expected, Run(4, () => IndexOf(renderer.sprite)));
            Assert.IsFalse(float.IsNaN(flipbook.nextFrameTime) || float.IsInfinity(flipbook.nextFrameTime));
        }

        [Test]
        public void NullAndDestroyedFramesClearTheRenderer()
        {
            RealTimeStep(0.06);
            var renderer = holder.AddComponent<SpriteRenderer>();
            Sprite destroyed = Sprite.Create(frames[0].texture, new Rect(0, 0, 16, 16), new Vector2(0.5f, 0.5f));
            Object.DestroyImmediate(destroyed);
            Flipbook(20, new[] { frames[0], null, destroyed, frames[3] });
            CollectionAssert.AreEqual(new[] { -1, -1, 3, 0 }, Run(4, () => IndexOf(renderer.sprite)));
            Assert.AreEqual(0, Errors(""), LifecycleCalls.LastError());
        }

        [Test]
        public void NullAndDestroyedFramesDrawNothingOnTheWidget()
        {
            RealTimeStep(0.06);
            var widget = holder.AddComponent<UI2DSpriteWidget>();
            widget.width = widget.height = 16;
            widget.SetSprite(frames[0]);
            Sprite destroyed = Sprite.Create(frames[0].texture, new Rect(0, 0, 16, 16), new Vector2(0.5f, 0.5f));
            Object.DestroyImmediate(destroyed);
            UI2DSpriteFlipbook flipbook = Flipbook(20, new[] { frames[0], null, frames[1], destroyed });
            Frames(1);
            Assert.AreEqual(1, flipbook.frameIndex);
            Assert.IsNull(widget.GetSprite(), "the null frame");
            Assert.AreEqual(0, Fill(widget));
            Frames(2);
            Assert.AreEqual(3, flipbook.frameIndex);
            flipbook.enabled = false;
            Frames(1);
            Assert.IsTrue(widget.GetSprite() == null, "the destroyed frame");
            Assert.AreEqual(0, Fill(widget));
            flipbook.enabled = true;
            Frames(1);
            Assert.AreEqual(0, flipbook.frameIndex);
            flipbook.enabled = false;
            Frames(1);
            Assert.AreSame(frames[0], widget.GetSprite(), "round again");
            Assert.AreEqual(1, Fill(widget));
        }
    }
}
