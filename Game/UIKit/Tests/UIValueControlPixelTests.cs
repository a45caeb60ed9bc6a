using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Value controls drawn on the real device: white sprites over grey tracks, one UI unit a pixel.
    [TestFixture]
    [Category("RealDevice")]
    public class UIValueControlPixelTests : PixelFixture
    {
        static readonly Color32 kGrey = new Color32(128, 128, 128, 255);
        UISpriteAtlas atlas;

        [SetUp]
        public void MakeAtlas()
        {
            UIProgressControl.notifyingControl = null;
            UIToggleControl.notifyingToggle = null;
            UIToggleControl.allToggles.Clear();
            atlas = AtlasMaker.White(Make("Atlas"), 8);
        }

        UISpriteWidget Sprite(string name, GameObject parent, int width, int height, int depth, Color colour)
        {
            var widget = MakeChild(name, parent).AddComponent<UISpriteWidget>();
            widget.transform.localPosition = Vector3.zero;
            widget.transform.localScale = Vector3.one;
            widget.width = width;
            widget.height = height;
            widget.depth = depth;
            widget.SetAtlas(atlas);
            widget.SetSpriteName("white");
            widget.SetColor(colour);
            return widget;
        }

        T Control<T>(float y) where T : UIProgressControl
        {
            UISpriteWidget track = Sprite("Track", panel.gameObject, 100, 10, 0, new Color(128 / 255f, 128 / 255f, 128 / 255f, 1f));
            track.transform.localPosition = new Vector3(0f, y, 0f);
            var control = track.gameObject.AddComponent<T>();
            control.background = track;
            control.foreground = Sprite("Front", track.gameObject, 100, 10, 1, Color.white);
            return control;
        }

        [Test]
        public void ASteppedSliderDrawsItsStepInWhiteAndTheRestOfTheTrackGrey()
        {
            var slider = Control<UISliderControl>(20f);
            slider.stepCount = 5;
            slider.storedValue = 0f;
            Frames(1);
            slider.SetValue(0.3f);
            byte[] pixels = Draw();
            // 25 columns from the track's left edge at x -50, one column either way left open.
            AssertColour(kWhite, At(pixels, -50, 20), "first column");
            AssertColour(kWhite, At(pixels, -27, 20), "last white column");
            AssertColour(kGrey, At(pixels, -24, 20), "first grey column");
            AssertColour(kGrey, At(pixels, 49, 20), "track end");
            AssertColour(kBlack, At(pixels, 0, 30), "above the track");
        }

        [Test]
        public void AScrollBarDrawsItsBarOverItsShareOfTheTrack()
        {
            var bar = Control<UIScrollBarControl>(-10f);
            bar.barFraction = 0.25f;
            bar.storedValue = 0.5f;
            byte[] pixels = Draw();
            // The bar covers 37.5 % to 62.5 % of the track: x -12.5 to 12.5.
            AssertColour(kGrey, At(pixels, -14, -10), "left of the bar");
            AssertColour(kWhite, At(pixels, -11, -10), "bar's left end");
            AssertColour(kWhite, At(pixels, 11, -10), "bar's right end");
            AssertColour(kGrey, At(pixels, 14, -10), "right of the bar");
        }

        [Test]
        public void TogglesShowTheirIndicatorOnlyWhileOn()
        {
            var toggles = new UIToggleControl[2];
            for (int i = 0; i < 2; ++i)
            {
                UISpriteWidget box = Sprite("Box " + i, panel.gameObject, 20, 20, 0, new Color(128 / 255f, 128 / 255f, 128 / 255f, 1f));
                box.transform.localPosition = new Vector3(i == 0 ? -40f : 40f, -40f, 0f);
                toggles[i] = box.gameObject.AddComponent<UIToggleControl>();
                toggles[i].onIndicator = Sprite("Tick " + i, box.gameObject, 10, 10, 1, Color.white);
                toggles[i].initiallyOn = i == 0;
            }
            byte[] pixels = Draw();
            AssertColour(kWhite, At(pixels, -40, -40), "on: indicator shown");
            AssertColour(kGrey, At(pixels, 40, -40), "off: indicator hidden");
            AssertColour(kGrey, At(pixels, -48, -40), "the box around the indicator");
        }
    }
}
