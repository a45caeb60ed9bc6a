using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The older fixed-kind sprite components draw their own kind whatever kind is set on them, as
    // the sprite widget of that kind draws it.
    [TestFixture]
    public class UILegacySpriteTests : SpriteFixture
    {
        UISpriteWidget Legacy(Type type, UISpriteData record, int width, int height)
        {
            var widget = (UISpriteWidget)Make(type.Name).AddComponent(type);
            widget.width = width;
            widget.height = height;
            widget.SetDrawKind(UISpriteKind.Stretched);
            widget.SetAtlas(atlas);
            widget.SetSpriteName(record.name);
            widget.SetFillMode(UIFillMode.Sweep360);
            widget.SetFillFraction(0.6f);
            return widget;
        }

        [TestCase(typeof(UIRepeatedSprite), UISpriteKind.Repeated, 10)] // the 8 x 8 centre inside 4-pixel insets
        [TestCase(typeof(UINineSliceSprite), UISpriteKind.NineSlice, 9)]
        [TestCase(typeof(UIPartialSprite), UISpriteKind.Partial, 3)]
        public void SetToStretchedTheyStillDrawTheirKind(Type type, UISpriteKind kind, int quads)
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 16, 16, 4);
            UISpriteWidget legacy = Legacy(type, record, 40, 16);
            Assert.AreEqual(UISpriteKind.Stretched, legacy.drawKind, "the setter stores the value");
            Assert.AreEqual(kind, legacy.GetDrawKind());
            Assert.AreEqual(quads, Fill(legacy));
            var drawn = new Vector4[quads * 4];
            for (int q = 0; q < quads; ++q)
                for (int i = 0; i < 4; ++i)
                    drawn[q * 4 + i] = Corner(q, i);
            UISpriteWidget plain = Widget(record, kind, 40, 16);
            plain.SetFillMode(UIFillMode.Sweep360);
            plain.SetFillFraction(0.6f);
            Assert.AreEqual(quads, Fill(plain));
            for (int q = 0; q < quads; ++q)
                for (int i = 0; i < 4; ++i)
                    AssertNear(Corner(q, i), drawn[q * 4 + i], 1e-5f, "quad " + q + " corner " + i);
        }

        [Test]
        public void RepeatedTilesTwoAndAHalfAcrossEndWithHalfAUSpan()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "s", 0, 0, 16, 16);
            UISpriteWidget legacy = Legacy(typeof(UIRepeatedSprite), record, 40, 16);
            Assert.AreEqual(3, Fill(legacy));
            AssertNear(new Vector4(12f, -8f, 20f, 8f), Span(2), 1e-5f, "third, 8 wide");
            AssertNear(new Vector4(0f, 0.75f, 0.125f, 1f), UvSpan(2), 1e-6f, "u ends halfway");
        }

        [Test]
        public void ATrimmedSpriteIsPlacedByTheFixedKind()
        {
            UISpriteData record = AtlasMaker.Record(atlas, "trimmed", 0, 0, 16, 16);
            record.trimLeft = record.trimRight = 4;
            UISpriteWidget legacy = Legacy(typeof(UIRepeatedSprite), record, 40, 16);
            UISpriteWidget plain = Widget(record, UISpriteKind.Repeated, 40, 16);
            Assert.AreEqual(plain.GetDrawRect(), legacy.GetDrawRect(), "tiles fill the rectangle untrimmed");
        }
    }

    // The older text input takes typed text and submits as the text input does.
    [TestFixture]
    public class UILegacyTextInputTests : TextInputFixture
    {
        [Test]
        public void TypedTextIsTakenAndDoneSubmitsOnce()
        {
            VorelEngine.Object.DestroyImmediate(input);
            input = label.gameObject.AddComponent<UILegacyTextInput>();
            input.label = label;
            UIEventCallback.AddToList(input.submitCallbacks, () => ++submits);
            Frames(1);
            TapField();
            Assert.AreSame(input, UITextInput.selection, "a tap selects the field");
            KeyboardCalls.Pass();
            Keyboard("text \"abc\"");
            Assert.AreEqual("abc", input.GetValue());
            Assert.AreEqual("abc", label.text);
            Keyboard("keyboard-done");
            Assert.AreEqual(1, submits);
            Assert.IsFalse(input.IsSelected());
        }
    }
}
