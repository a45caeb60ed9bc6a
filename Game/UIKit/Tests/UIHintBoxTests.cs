using System.Globalization;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // A hint box in the label fixture's panel on a 640 x 960 screen (the input view's size; one UI
    // unit is 8 pixels, the screen spans -40..40 units across and -60..60 up): a GrowBoth label at
    // (6, -6) inside the box, optionally a nine-slice background with insets of 4; the pointer
    // moved through the input script, real time at 0.05 s a frame.
    [TestFixture]
    public class UIHintBoxTests : LabelFixture
    {
        const int kWidth = 640, kHeight = 960;

        [SetUp]
        public void MakeScreen()
        {
            InputCalls.BeginInputFrames();
            SetScreen(kWidth, kHeight);
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.05);
            UIHintBox.activeHint = null;
        }

        [TearDown]
        public void DropHint()
        {
            InputCalls.EndInputFrames();
            UIHintBox.activeHint = null;
        }

        UIHintBox Hint(bool withBackground = false, int layer = 0)
        {
            GameObject box = MakeChild("Hint", panel.gameObject);
            box.transform.localScale = Vector3.one;
            box.layer = layer;
            var hint = box.AddComponent<UIHintBox>();
            UILabelWidget label = Label("", 10, 10, UIPivot.TopLeft, box);
            label.overflow = UILabelOverflow.GrowBoth;
            label.transform.localScale = Vector3.one;
            label.transform.localPosition = new Vector3(6f, -6f, 0f);
            hint.hintLabel = label;
            if (withBackground)
            {
                UISpriteAtlas atlas = AtlasMaker.Make(Make("Atlas"));
                AtlasMaker.Record(atlas, "frame", 0, 0, 16, 16, 4);
                var sprite = MakeChild("Background", box).AddComponent<UISpriteWidget>();
                sprite.transform.localScale = Vector3.one;
                sprite.pivot = UIPivot.TopLeft;
                sprite.SetAtlas(atlas);
                sprite.SetSpriteName("frame");
                sprite.drawKind = UISpriteKind.NineSlice;
                hint.backdropSprite = sprite;
            }
            return hint;
        }

        // The pointer at a screen pixel inside the view (the input script takes view points, y down).
        static void Pointer(float x, float y)
        {
            InputCalls.Frame(string.Format(CultureInfo.InvariantCulture, "touch began 1 {0} {1}\n", x / 2f, (kHeight - y) / 2f));
            AssertNear(new Vector3(x, y, 0f), Input.mousePosition, 1e-3f, "pointer");
        }

        [Test]
        public void TheBoxMadeLastIsActiveUntilOneIsDestroyed()
        {
            UIHintBox first = Hint();
            Assert.AreSame(first, UIHintBox.activeHint);
            UIHintBox second = Hint();
            Assert.AreSame(second, UIHintBox.activeHint);
            Object.DestroyImmediate(second.gameObject);
            Assert.IsNull(UIHintBox.activeHint);
            UIHintBox.ShowHint("AB");
            Assert.IsFalse(UIHintBox.IsShown());
            Assert.AreEqual(0f, first.targetAlpha);
        }

        [Test]
        public void AnEmptyTextStartsTheFadeOutAndHidesAtOnce()
        {
            UIHintBox hint = Hint();
            Frames(1);
            Pointer(320f, 480f);
            UIHintBox.ShowHint("AB");
            Assert.IsTrue(UIHintBox.IsShown());
            Frames(30);
            Assert.AreEqual(1f, hint.currentAlpha);
            UIHintBox.ShowHint("");
            Assert.IsFalse(UIHintBox.IsShown());
            Assert.AreEqual(1f, hint.currentAlpha);
            Frames(1);
            Assert.AreEqual(0.5f, hint.currentAlpha, 1e-4f);
            UIHintBox.ShowHint(null);
            Assert.IsFalse(UIHintBox.IsShown());
        }

        [Test]
        public void TheFadeStepsOnRealTimeAndTheWidgetsTakeItsSquare()
        {
            UIHintBox hint = Hint();
            hint.fadeSpeed = 10f;
            Frames(1);
            Assert.AreEqual(0f, hint.hintLabel.color.a, "hidden at start");
            Pointer(320f, 480f);
            UIHintBox.ShowHint("AB");
            Vector3 anchor = hint.anchorPosition, size = hint.contentSize;
            Frames(1);
            Assert.AreEqual(0.5f, hint.currentAlpha, 1e-4f);
            Assert.AreEqual(0.25f, hint.hintLabel.color.a, 1e-4f);
            // Halfway through the grow-in: 1.25 times the size, an eighth of it left and up.
            AssertNear(new Vector3(1.25f, 1.25f, 1.25f), hint.transform.localScale, 1e-4f, "scale");
            AssertNear(anchor + new Vector3(-size.x * 0.125f, size.y * 0.125f, 0f), hint.transform.localPosition, 1e-3f, "position");
            Frames(40);
            Assert.AreEqual(1f, hint.currentAlpha, "snapped to the target");
            Assert.AreEqual(1f, hint.hintLabel.color.a);
            AssertNear(anchor, hint.transform.localPosition, 1e-4f, "settled");
        }

        // The printed size plus the insets on both sides plus the label's offset beyond them.
        [Test]
        public void TheBackgroundWrapsTheLabelWithEqualMargins()
        {
            UIHintBox hint = Hint(true);
            Frames(1);
            Pointer(320f, 480f);
            UIHintBox.ShowHint("AB CD");
            Vector2 printed = hint.hintLabel.GetPrintedSize();
            Assert.Greater(printed.x, 0f);
            Assert.AreEqual(Mathf.RoundToInt(printed.x + 12f), hint.backdropSprite.width);
            Assert.AreEqual(Mathf.RoundToInt(printed.y + 12f), hint.backdropSprite.height);
            Assert.AreEqual(printed.x + 12f, hint.contentSize.x, 1e-4f);
        }

        // Under the event camera the box hangs down and right of the pointer, pulled back so that
        // it stays on screen, on whole units of its parent.
        [TestCase(320f, 480f, false)]
        [TestCase(638f, 480f, false)]
        [TestCase(104f, 2f, false)]
        [TestCase(630f, 10f, true)]
        public void TheBoxStaysOnScreen(float px, float py, bool withBackground)
        {
            UIHintBox hint = Hint(withBackground);
            hint.scaleTransition = false;
            Frames(1);
            Assert.AreSame(eye, hint.eventCamera);
            Pointer(px, py);
            UIHintBox.ShowHint("AB CD");
            float w = hint.contentSize.x, h = hint.contentSize.y;
            float x = Mathf.Min(px / kWidth, 1f - w / 80f) * 80f - 40f;
            float y = Mathf.Max(py / kHeight, h / 120f) * 120f - 60f;
            Vector3 local = hint.transform.localPosition;
            Assert.AreEqual(Mathf.Round(x), local.x, 1e-3f, "x");
            Assert.AreEqual(Mathf.Round(y), local.y, 1e-3f, "y");
            Assert.AreEqual(local, hint.anchorPosition);
            Assert.LessOrEqual(local.x + w, 40.5f, "right edge");
            Assert.GreaterOrEqual(local.y - h, -60.5f, "bottom edge");
        }

        // A box larger than the screen keeps its top-left corner, where its text starts, on screen.
        [Test]
        public void AVeryLongHintIsSizedToItsTextAndStartsOnScreen()
        {
            UIHintBox hint = Hint();
            hint.scaleTransition = false;
            Frames(1);
            Pointer(600f, 100f);
            UIHintBox.ShowHint(new string('A', 10000));
            Assert.AreEqual(100000f, hint.contentSize.x, 1f);
            Vector3 local = hint.transform.localPosition;
            Assert.AreEqual(-40f, local.x, 1e-3f, "left edge");
            Assert.GreaterOrEqual(local.y - hint.contentSize.y, -60.5f, "bottom edge");
        }

        // On a layer no camera draws the box is laid out in screen pixels around the centre, and
        // only the grow-in moves the transform.
        [Test]
        public void WithoutEventCameraOrGrowInTheTransformNeverMoves()
        {
            UIHintBox hint = Hint(false, 5);
            hint.scaleTransition = false;
            hint.transform.localPosition = new Vector3(3f, 4f, 0f);
            Frames(1);
            Assert.IsNull(hint.eventCamera);
            Pointer(630f, 10f);
            UIHintBox.ShowHint("AB CD");
            Frames(5);
            AssertNear(new Vector3(3f, 4f, 0f), hint.transform.localPosition, 0f, "position");
            AssertNear(Vector3.one, hint.transform.localScale, 0f, "scale");
            float w = hint.contentSize.x, h = hint.contentSize.y;
            AssertNear(new Vector3(kWidth - w - kWidth * 0.5f, h - kHeight * 0.5f, 0f), hint.anchorPosition, 1e-3f, "anchor");
        }

        [Test]
        public void ABoxWithoutLabelHides()
        {
            UIHintBox hint = Hint();
            hint.hintLabel = null;
            Frames(1);
            UIHintBox.ShowHint("AB");
            Assert.IsFalse(UIHintBox.IsShown());
        }
    }
}
