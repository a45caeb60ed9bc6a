using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UISpriteFlipbookTests : PanelFixture
    {
        UISpriteAtlas atlas;
        UISpriteWidget widget;

        // A sprite widget over an atlas of 8 x 8 records named as given, in that order.
        void Sprites(params string[] names)
        {
            atlas = AtlasMaker.Make(Make("Atlas"));
            for (int i = 0; i < names.Length; ++i)
                AtlasMaker.Record(atlas, names[i], i * 8, 0, 8, 8);
            widget = MakeChild("Sprite", panel.gameObject).AddComponent<UISpriteWidget>();
            widget.SetAtlas(atlas);
        }

        // A flipbook on the widget's object, started by one frame of real time advancing by the
        // step (its first update already reads the step).
        UISpriteFlipbook Flipbook(string prefix, double step, int rate = 30, bool repeats = true)
        {
            LifecycleCalls.UseFakeRealTime(true, 10.0, step);
            Frames(1);
            var flipbook = widget.gameObject.AddComponent<UISpriteFlipbook>();
            flipbook.spritePrefix = prefix;
            flipbook.playbackRate = rate;
            flipbook.repeats = repeats;
            flipbook.enabled = false;
            Frames(1);
            flipbook.enabled = true;
            return flipbook;
        }

        [Test]
        public void EachUpdateAdvancesOneFrameAndKeepsTheSurplus()
        {
            Sprites("f0", "f1", "f2", "f3", "f4");
            UISpriteFlipbook flipbook = Flipbook("f", 0.1);
            for (int i = 1; i <= 3; ++i)
            {
                Frames(1);
                Assert.AreEqual(i, flipbook.frameIndex, "update " + i);
                Assert.AreEqual("f" + i, widget.GetSpriteName());
            }
            Assert.AreEqual(0.2f, flipbook.elapsedTime, 1e-5f, "3 x (0.1 - 1/30)");
            Assert.AreEqual(8, widget.width, "resized to the sprite");
        }

        // Atlas names in list order, prefix -> the collected frames.
        [TestCase(new[] { "b", "a", "c" }, "", new[] { "a", "b", "c" })]
        [TestCase(new[] { "walk2", "run1", "walk10", "xwalk", "walk1" }, "walk", new[] { "walk1", "walk10", "walk2" })]
        [TestCase(new[] { "[b]x", "bx", "b" }, "[b]", new[] { "[b]x" })]
        [TestCase(new[] { "a\u0001", "a", "\u0001a" }, "\u0001", new[] { "\u0001a" })]
        [TestCase(new[] { "a", "b" }, "z", new string[0])]
        public void FramesAreTheNamesWithThePrefixSorted(string[] names, string prefix, string[] expected)
        {
            Sprites(names);
            var flipbook = widget.gameObject.AddComponent<UISpriteFlipbook>();
            flipbook.spritePrefix = prefix;
            flipbook.CollectFrames();
            CollectionAssert.AreEqual(expected, flipbook.frameNames);
            Assert.AreEqual(expected.Length, flipbook.GetFrameCount());
            Assert.AreSame(widget, flipbook.targetSprite, "found on the object");
        }

        [Test]
        public void OneMatchingSpritePlaysNothing()
        {
            Sprites("walk1", "run1", "run2");
            UISpriteFlipbook flipbook = Flipbook("walk", 0.1);
            widget.SetSpriteName("run1");
            Frames(3);
            Assert.AreEqual(1, flipbook.GetFrameCount());
            Assert.AreEqual(0, flipbook.frameIndex);
            Assert.AreEqual("run1", widget.GetSpriteName());
            Assert.AreEqual(0f, flipbook.elapsedTime);
        }

        [Test]
        public void ARunOnceStopsOnItsLastFrameUntilRestarted()
        {
            Sprites("f0", "f1", "f2");
            UISpriteFlipbook flipbook = Flipbook("f", 0.1, 30, false);
            Frames(2);
            Assert.AreEqual("f2", widget.GetSpriteName());
            Assert.IsTrue(flipbook.IsRunning());
            Frames(1);
            Assert.IsFalse(flipbook.IsRunning(), "the third advance ends the run");
            Assert.AreEqual(0, flipbook.frameIndex);
            Assert.AreEqual("f2", widget.GetSpriteName(), "the last frame stays");
            Frames(2);
            Assert.AreEqual("f2", widget.GetSpriteName());

            flipbook.Restart();
            Assert.IsTrue(flipbook.IsRunning());
            Assert.AreEqual("f0", widget.GetSpriteName(), "shown at once");
            Frames(1);
            Assert.AreEqual("f1", widget.GetSpriteName(), "runs again");
        }

        [Test]
        public void OnlyAnotherPrefixCollectsAgain()
        {
            Sprites("a1", "a2", "b1");
            var flipbook = widget.gameObject.AddComponent<UISpriteFlipbook>();
            flipbook.SetSpritePrefix("a");
            CollectionAssert.AreEqual(new[] { "a1", "a2" }, flipbook.frameNames);
            AtlasMaker.Record(atlas, "a3", 0, 8, 8, 8);
            flipbook.SetSpritePrefix("a");
            Assert.AreEqual(2, flipbook.GetFrameCount(), "the same prefix does nothing");
            flipbook.SetSpritePrefix("b");
            CollectionAssert.AreEqual(new[] { "b1" }, flipbook.frameNames);
            flipbook.SetSpritePrefix(null);
            Assert.AreEqual("", flipbook.GetSpritePrefix());
            Assert.AreEqual(4, flipbook.GetFrameCount(), "null takes every sprite");
        }

        [Test]
        public void TheCollectedNamesOutliveChangesOfTheAtlas()
        {
            Sprites("f0", "f1", "f2");
            UISpriteFlipbook flipbook = Flipbook("f", 0.1);
            Frames(1);
            Assert.AreEqual("f1", widget.GetSpriteName());
            atlas.spriteRecords.RemoveAt(1);
            AtlasMaker.Record(atlas, "f9", 0, 8, 8, 8);
            Frames(2);
            Assert.AreEqual("f0", widget.GetSpriteName(), "three frames, not the new one");
            Frames(1);
            Assert.AreEqual("f1", widget.GetSpriteName(), "the removed sprite's name is still a frame");
            Assert.IsFalse(widget.HasSprite());
            flipbook.CollectFrames();
            CollectionAssert.AreEqual(new[] { "f0", "f2", "f9" }, flipbook.frameNames);
        }

        [TestCase(0)]
        [TestCase(-30)]
        [TestCase(int.MinValue)]
        public void RatesOfZeroOrLessStop(int rate)
        {
            Sprites("f0", "f1");
            UISpriteFlipbook flipbook = Flipbook("f", 0.1, rate);
            Frames(3);
            Assert.AreEqual(0, flipbook.frameIndex);
            Assert.AreEqual(0f, flipbook.elapsedTime);
        }

        [Test]
        public void TheHighestRateStillAdvancesOneFramePerUpdate()
        {
            Sprites("f0", "f1", "f2");
            UISpriteFlipbook flipbook = Flipbook("f", 0.1, int.MaxValue);
            Frames(2);
            Assert.AreEqual(2, flipbook.frameIndex);
            Assert.AreEqual(0.2f, flipbook.elapsedTime, 1e-5f);
        }

        [Test]
        public void WithoutTargetOrAtlasNothingIsCollected()
        {
            var alone = Make("Alone").AddComponent<UISpriteFlipbook>();
            alone.CollectFrames();
            Assert.AreEqual(0, alone.GetFrameCount());
            alone.Restart();
            Assert.IsTrue(alone.IsRunning());

            var bare = Make("Bare").AddComponent<UISpriteWidget>();
            var flipbook = bare.gameObject.AddComponent<UISpriteFlipbook>();
            flipbook.CollectFrames();
            Assert.AreEqual(0, flipbook.GetFrameCount());
            Frames(2);
        }
        // The engine-sprite flipbook plays on sprite renderers here: on a widget each switch
        // leaves the panel, whose re-batching makes new materials.
        [Test]
        public void PlayingFlipbooksAllocateNothing()
        {
            Sprites("f0", "f1", "f2", "f3");
            Texture2D sheet = new Texture2D(64, 16);
            var sprites = new Sprite[4];
            for (int i = 0; i < 4; ++i)
                sprites[i] = Sprite.Create(sheet, new Rect(i * 16, 0, 16, 16), new Vector2(0.5f, 0.5f));
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.04);
            Frames(1);
            UISpriteWidget first = null;
            for (int i = 0; i < 20; ++i)
            {
                var atlasWidget = MakeChild("Atlas sprite " + i, panel.gameObject).AddComponent<UISpriteWidget>();
                atlasWidget.SetAtlas(atlas);
                atlasWidget.gameObject.AddComponent<UISpriteFlipbook>().spritePrefix = "f";
                first = first ?? atlasWidget;
                GameObject engine = Make("Engine sprite " + i);
                engine.AddComponent<SpriteRenderer>();
                engine.AddComponent<UI2DSpriteFlipbook>().frames = sprites;
            }
            Frames(5);
            long before = Allocations.Now();
            Frames(200);
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.AreEqual("f1", first.GetSpriteName(), "205 updates of 4 frames");
        }
    }
}
