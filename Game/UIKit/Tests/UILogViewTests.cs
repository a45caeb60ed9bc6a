using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // A log view over a top-left label in the layout font at size 18 with a line gap of 2 (a line
    // step of 20, letters 18 wide): 200 x 100 by default, so five lines show and "A1".."A12" are a
    // line each.
    [TestFixture]
    public class UILogViewTests : LabelFixture
    {
        UILogView view;
        UILabelWidget label;

        UILogView View(UILogStyle style = UILogStyle.TopDown, int width = 200, int height = 100)
        {
            GameObject owner = MakeChild("Log", panel.gameObject);
            label = Label("", width, height, UIPivot.Center, owner);
            label.fontSize = 18;
            label.lineGap = 2;
            view = owner.AddComponent<UILogView>();
            view.layoutStyle = style;
            return view;
        }

        void AddLines(int count)
        {
            for (int i = 1; i <= count; ++i)
                view.Add("A" + i);
        }

        static string Lines(int first, int last)
        {
            var lines = new List<string>();
            for (int i = first; i <= last; ++i)
                lines.Add("A" + i);
            return string.Join("\n", lines.ToArray());
        }

        [Test]
        public void AsManyLinesAsFitTheLabelAreShown()
        {
            View();
            Frames(1);
            Assert.AreEqual(UILabelOverflow.Clip, label.overflow);
            Assert.AreEqual(UIPivot.TopLeft, label.pivot);
            AddLines(12);
            Assert.AreEqual(12, view.lineTotal);
            Assert.AreEqual(20f, view.GetLineStep());
            Assert.AreEqual(7, view.GetScrollableLines());
            Assert.AreEqual(Lines(1, 5), label.text);
        }

        // Skip RoundToInt(fraction x 7) lines: 3.5 rounds to the even 4.
        [TestCase(0.5f, 5, 9)]
        [TestCase(1f, 8, 12)]
        [TestCase(0.2f, 2, 6)]
        [TestCase(2f, 8, 12)]
        [TestCase(-1f, 1, 5)]
        public void TheFractionSkipsTheScrolledLines(float fraction, int first, int last)
        {
            View();
            Frames(1);
            AddLines(12);
            view.SetScrollFraction(fraction);
            Assert.AreEqual(Mathf.Clamp01(fraction), view.GetScrollFraction());
            Assert.AreEqual(Lines(first, last), label.text);
        }

        // From the middle of 7 scrollable lines of step 20.
        [TestCase(true, 1f, 0f)]
        [TestCase(true, -0.1f, 0.5f + 2f / 7f)]
        [TestCase(false, 20f, 0.5f + 1f / 7f)]
        [TestCase(false, -200f, 0f)]
        public void ScrollAndDragEventsMoveByLines(bool wheel, float delta, float fraction)
        {
            View();
            Frames(1);
            AddLines(12);
            view.SetScrollFraction(0.5f);
            if (wheel)
                view.gameObject.SendMessage(UIMessages.Scrolled, delta);
            else
                view.gameObject.SendMessage(UIMessages.Dragged, new Vector2(0f, delta));
            Assert.AreEqual(fraction, view.GetScrollFraction(), 1e-5f);
        }

        [Test]
        public void NothingToScrollIgnoresTheEvents()
        {
            View();
            Frames(1);
            AddLines(3);
            view.Scrolled(-1f);
            view.Dragged(new Vector2(0f, 50f));
            Assert.AreEqual(0f, view.GetScrollFraction());
            Assert.AreEqual(Lines(1, 3), label.text);
        }

        [Test]
        public void EntriesWrapToTheLabelsWidth()
        {
            View(UILogStyle.TopDown, 100, 100);
            Frames(1);
            view.Add("AAAAA BBBBB CCCCC");
            view.Add("D1");
            Assert.AreEqual(4, view.lineTotal);
            Assert.AreEqual(3, view.entries[0].wrappedLines.Length);
            StringAssert.StartsWith("AAAAA", label.text);
            StringAssert.EndsWith("\nD1", label.text);
            Assert.AreEqual(4, label.text.Split('\n').Length);
        }

        [Test]
        public void ABottomUpViewStartsAtTheEndAndKeepsTheNewestLinesVisible()
        {
            View(UILogStyle.BottomUp);
            AddLines(12);
            Frames(1);
            Assert.AreEqual(UIPivot.BottomLeft, label.pivot);
            Assert.AreEqual(1f, view.GetScrollFraction());
            Assert.AreEqual(Lines(8, 12), label.text);
            view.Add("A13");
            Assert.AreEqual(Lines(9, 13), label.text);
        }

        [Test]
        public void PastTheMaximumTheOldestEntriesAreReused()
        {
            View();
            Frames(1);
            for (int i = 0; i < 50; ++i)
                view.Add("E" + i);
            var made = new HashSet<UILogEntry>(view.entries);
            for (int i = 50; i < 60; ++i)
                view.Add("E" + i);
            Assert.AreEqual(50, view.entries.count);
            Assert.AreEqual("E10", view.entries[0].sourceText);
            Assert.AreEqual("E59", view.entries[49].sourceText);
            foreach (UILogEntry entry in view.entries)
                Assert.IsTrue(made.Contains(entry), "no entry made after the 50th");
        }

        [Test]
        public void ClearEmptiesTheView()
        {
            View();
            Frames(1);
            AddLines(12);
            view.Clear();
            Assert.AreEqual(0, view.entries.count);
            Assert.AreEqual(0, view.lineTotal);
            Assert.AreEqual("", label.text);
        }

        [Test]
        public void AResizedLabelIsRewrappedInTheNextFrame()
        {
            View();
            Frames(1);
            view.Add("AAAAA BBBBB");
            Assert.AreEqual(1, view.lineTotal);
            label.SetWidth(100);
            Assert.AreEqual(1, view.lineTotal);
            Frames(1);
            Assert.AreEqual(2, view.lineTotal);
            Assert.AreEqual("AAAAA\nBBBBB", label.text);
        }

        // One line at most fits the label, so the three-line entry cannot be wrapped: the whole view
        // shows nothing until a rewrap succeeds.
        [Test]
        public void AnEntryThatCannotBeWrappedBlanksTheViewUntilAGoodRewrap()
        {
            View(UILogStyle.TopDown, 100, 100);
            label.lineLimit = 1;
            Frames(1);
            view.Add("A1");
            Assert.AreEqual("A1", label.text);
            view.Add("AAAAA BBBBB CCCCC");
            Assert.AreEqual(0, view.lineTotal);
            Assert.AreEqual("", label.text);
            label.lineLimit = 0;
            label.SetWidth(110);
            Frames(1);
            Assert.AreEqual(4, view.lineTotal);
            StringAssert.StartsWith("A1\nAAAAA", label.text);
        }

        // A line step of 0: every line counts as visible and nothing scrolls.
        [Test]
        public void ALabelWithoutLineStepShowsEveryLine()
        {
            View();
            Frames(1);
            AddLines(12);
            label.fontSize = 0;
            label.lineGap = 0;
            view.RefreshShownLines();
            Assert.AreEqual(0, view.GetScrollableLines());
            Assert.AreEqual(Lines(1, 12), label.text);
            view.Scrolled(1f);
            view.Dragged(new Vector2(0f, 20f));
            Assert.AreEqual(0f, view.GetScrollFraction());
        }

        [Test]
        public void WithoutFontEveryOperationDoesNothing()
        {
            View();
            label.kitFont = null;
            Frames(1);
            Assert.IsFalse(view.HasLabelFont());
            AddLines(12);
            view.SetScrollFraction(0.5f);
            view.Scrolled(-1f);
            view.Dragged(new Vector2(0f, 20f));
            view.RewrapEntries();
            Assert.AreEqual("", label.text);
            Assert.AreEqual(0f, view.GetScrollFraction());
            Assert.AreEqual(0, view.GetScrollableLines());
            view.Clear();
        }

        [Test]
        public void WithoutLabelTheViewWarnsOnceAndDoesNothing()
        {
            var lonely = MakeChild("Log", panel.gameObject).AddComponent<UILogView>();
            Frames(2);
            Assert.AreEqual(1, Warnings(UILogView.kNoLabelWarning));
            lonely.Add("A1");
            lonely.SetScrollFraction(0.5f);
            lonely.Scrolled(-1f);
            lonely.Dragged(new Vector2(0f, 20f));
            lonely.Clear();
            Assert.AreEqual(20f, lonely.GetLineStep());
            Assert.AreEqual(0f, lonely.GetScrollFraction());
        }

        [Test]
        public void TheLabelIsFoundOnTheObjectOrBelowIt()
        {
            View();
            UILabelWidget found = label;
            Frames(1);
            Assert.AreSame(found, view.logLabel);
        }

        // A track with a foreground child as the view's bar (not started).
        UIProgressControl Bar(bool scrollBar)
        {
            UISpriteAtlas atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "white", 0, 0, 8, 8);
            UISpriteWidget track = MakeChild("Track", panel.gameObject).AddComponent<UISpriteWidget>();
            track.width = 10;
            track.height = 100;
            track.SetAtlas(atlas);
            track.SetSpriteName("white");
            UISpriteWidget front = MakeChild("Front", track.gameObject).AddComponent<UISpriteWidget>();
            front.SetAtlas(atlas);
            front.SetSpriteName("white");
            UIProgressControl bar = scrollBar ? track.gameObject.AddComponent<UIScrollBarControl>()
                                              : track.gameObject.AddComponent<UIProgressControl>();
            bar.background = track;
            bar.foreground = front;
            bar.fillOrder = UIFillOrder.FromTop;
            return bar;
        }

        // The bar drives the view and the view the bar; only a scroll bar's size follows the lines.
        [TestCase(true)]
        [TestCase(false)]
        public void AScrollBarAndTheViewFollowEachOther(bool scrollBar)
        {
            View();
            UIProgressControl bar = Bar(scrollBar);
            view.logScrollBar = bar;
            Frames(1);
            AddLines(12);
            if (scrollBar)
                Assert.AreEqual(1f - 7f / 12f, ((UIScrollBarControl)bar).GetBarSize(), 1e-6f);
            view.SetScrollFraction(0.5f);
            Assert.AreEqual(0.5f, bar.GetValue());
            Assert.AreEqual(0.5f, view.GetScrollFraction());
            Assert.AreEqual(Lines(5, 9), label.text);
            bar.SetValue(1f);
            Assert.AreEqual(1f, view.GetScrollFraction());
            Assert.AreEqual(Lines(8, 12), label.text);
            view.Clear();
            if (scrollBar)
                Assert.AreEqual(1f, ((UIScrollBarControl)bar).GetBarSize());
        }

        // A bar started before the view already stands at the end: it reports no change, and the
        // view still starts there.
        [TestCase(1f, UILogStyle.BottomUp, 8)]
        [TestCase(0f, UILogStyle.TopDown, 1)]
        [TestCase(1f, UILogStyle.TopDown, 1)]
        public void TheViewStartsWhereItsBarIsSet(float barValue, UILogStyle style, int first)
        {
            UIProgressControl bar = Bar(true);
            bar.storedValue = barValue;
            Frames(1);
            View(style);
            view.logScrollBar = bar;
            AddLines(12);
            Frames(1);
            Assert.AreEqual(view.GetScrollFraction(), bar.GetValue());
            Assert.AreEqual(Lines(first, first + 4), label.text);
        }

        // A switched-off bar runs no callbacks: the view follows its value all the same.
        [Test]
        public void AnInactiveBarStillScrollsTheView()
        {
            View();
            UIProgressControl bar = Bar(true);
            view.logScrollBar = bar;
            Frames(1);
            AddLines(12);
            bar.enabled = false;
            view.SetScrollFraction(0.5f);
            Assert.AreEqual(0.5f, bar.GetValue());
            Assert.AreEqual(0.5f, view.GetScrollFraction());
            Assert.AreEqual(Lines(5, 9), label.text);
        }
    }
}
