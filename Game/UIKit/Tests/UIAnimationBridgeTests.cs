using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // The alpha and colour bridges over an object carrying both a quad widget and a panel; the
    // field is written as a clip would write it, between frames.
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
