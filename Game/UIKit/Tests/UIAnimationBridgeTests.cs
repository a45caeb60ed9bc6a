using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The alpha and colour bridges over an object carrying both a quad widget and a panel; the
    // field is written as a clip would write it, between frames, or by a clip of the test Data
    // played by the object's own Animation.
    [TestFixture]
    public class UIAnimationBridgeTests : PanelFixture
    {
        GameObject both;
        QuadWidget widget;
        UIPanel ownPanel;
        int rebuilds;

        [SetUp]
        public void MakeObject()
        {
            both = MakeChild("Both", panel.gameObject);
            ownPanel = both.AddComponent<UIPanel>();
            widget = both.AddComponent<QuadWidget>();
            widget.width = widget.height = 20;
            rebuilds = 0;
            ownPanel.onGeometryUpdated = () => ++rebuilds;
        }

        // The clips animate the bridges' fields by name: the alpha from 0 to 1 over 1 s, the alpha
        // held at 1.5, the colour's red from 0 to 1 over 1 s.
        [TestCase("tests/clips/alpha fade", false, 0.5f, 0.5f)]
        [TestCase("tests/clips/alpha over", false, 1.5f, 1f)]
        [TestCase("tests/clips/red fade", true, 0.5f, 1f)]
        public void AClipOnTheBridgeReachesTheWidgetAndThePanelInTheFrameItSamples(string path, bool colour, float widgetValue,
                                                                                  float panelAlpha)
        {
            if (colour)
                both.AddComponent<UIAnimatedColor>();
            else
                both.AddComponent<UIAnimatedAlpha>();
            var clip = Resources.Load<AnimationClip>(path);
            Assert.IsNotNull(clip, path);
            Assert.AreEqual(1f, clip.length, 1e-6f, "one second");
            var animation = both.AddComponent<Animation>();
            animation.AddClip(clip, clip.name);
            Frames(1);
            Assert.IsTrue(animation.Play(clip.name));
            AnimationState state = animation[clip.name];
            for (int frame = 0; frame < 40 && state.time < 0.5f - 1e-3f; ++frame)
                Frames(1);
            Assert.AreEqual(0.5f, state.time, 1e-3f, "the frame at half a second");
            Assert.IsTrue(animation.isPlaying);
            float widgetRead = colour ? widget.GetColor().r : widget.GetAlpha();
            Assert.AreEqual(widgetValue, widgetRead, 1e-3f, "widget, in the same frame");
            Assert.AreEqual(panelAlpha, ownPanel.GetAlpha(), 1e-3f, "panel, in the same frame");
            Color read = widget.GetColor();
            if (colour)
                Assert.AreEqual(new[] { 1f, 1f, 1f }, new[] { read.g, read.b, read.a }, "green, blue and alpha are not animated");
        }

        [TestCase(0.5f, 0.5f, 0.5f)]
        [TestCase(1.5f, 1.5f, 1f)]
        [TestCase(-0.25f, -0.25f, 0f)]
        public void OneAlphaDrivesTheWidgetAndThePanelInTheSameFrame(float alpha, float widgetAlpha, float panelAlpha)
        {
            var bridge = both.AddComponent<UIAnimatedAlpha>();
            Frames(1);
            Assert.AreSame(widget, bridge.cachedWidget);
            Assert.AreSame(ownPanel, bridge.cachedPanel);
            bridge.alpha = alpha;
            Frames(1);
            Assert.AreEqual(widgetAlpha, widget.GetAlpha(), 1e-6f, "widget");
            Assert.AreEqual(panelAlpha, ownPanel.GetAlpha(), 1e-6f, "panel");
        }

        [Test]
        public void AnUnchangedFieldRebuildsNothing()
        {
            var bridge = both.AddComponent<UIAnimatedAlpha>();
            bridge.alpha = 0.5f;
            Frames(2);
            Assert.Greater(rebuilds, 0, "the first frames build the geometry");
            rebuilds = 0;
            Frames(3);
            Assert.AreEqual(0, rebuilds, "the same alpha every frame");
            bridge.alpha = 0.25f;
            Frames(1);
            Assert.AreEqual(1, rebuilds, "a new alpha rebuilds once");
        }

        [Test]
        public void TheColourBridgePushesItsColourAndSkipsAnUnchangedOne()
        {
            var bridge = both.AddComponent<UIAnimatedColor>();
            Frames(1);
            Assert.AreEqual(Color.white, widget.GetColor(), "white at start");
            bridge.color = new Color(1f, 0.5f, 0f, 0.75f);
            Frames(1);
            Assert.AreEqual(new Color(1f, 0.5f, 0f, 0.75f), widget.GetColor());
            rebuilds = 0;
            Frames(2);
            Assert.AreEqual(0, rebuilds);
        }

        [Test]
        public void BridgesWithoutTheirComponentsDoNothingAndAddNothing()
        {
            GameObject bare = MakeChild("Bare", panel.gameObject);
            var alpha = bare.AddComponent<UIAnimatedAlpha>();
            var color = bare.AddComponent<UIAnimatedColor>();
            alpha.alpha = 0.5f;
            color.color = Color.red;
            Frames(2);
            Assert.IsNull(bare.GetComponent<UIWidget>());
            Assert.IsNull(bare.GetComponent<UIPanel>());
            Assert.AreEqual(0, Errors(""));
        }
    }
}
