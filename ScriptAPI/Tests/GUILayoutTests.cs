using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Layout entries and groups measured and placed by hand, with styles made here. Expected values
    // are written as numbers (the JIT folds a literal's rounding differently from a variable's).
    [TestFixture]
    public class GUILayoutEntryTests
    {
        internal static GUIStyle Style(int left, int right, int top, int bottom, bool stretch = false)
        {
            GUIStyle style = new GUIStyle();
            style.margin = new RectOffset(left, right, top, bottom);
            style.padding = new RectOffset(0, 0, 0, 0);
            style.stretchWidth = stretch;
            style.stretchHeight = stretch;
            return style;
        }

        static GUILayoutOption Option(int kind, float value)
        {
            GUILayoutOption.Kind k = (GUILayoutOption.Kind)kind;
            bool integer = k == GUILayoutOption.Kind.StretchWidth || k == GUILayoutOption.Kind.StretchHeight ||
                           k == GUILayoutOption.Kind.Spacing;
            return new GUILayoutOption(k, integer ? (object)(int)value : (object)value);
        }

        // kinds: 0 FixedWidth, 2 MinWidth, 3 MaxWidth, 6 StretchWidth; -1 ends the list
        [TestCase(2, 100f, 3, 50f, 0f, 50f, 50f, 0)]     // min then max: the maximum wins
        [TestCase(3, 50f, 2, 100f, 0f, 100f, 100f, 0)]   // max then min: the minimum wins
        [TestCase(0, 0f, -1, 0f, 0f, 0f, 0f, 0)]        // a fixed width of 0 sets no maximum
        [TestCase(6, 1f, -1, 0f, 30f, 0f, 0f, 1)]       // stretching again on a fixed-width style
        [TestCase(0, -5f, -1, 0f, 0f, 0f, 0f, 0)]       // a negative size counts as 0
        [TestCase(2, float.NaN, -1, 0f, 0f, 0f, 0f, 1)] // so does NaN
        public void OptionsSetTheWidthRange(int kind1, float value1, int kind2, float value2, float styleFixedWidth,
                                            float minWidth, float maxWidth, int stretchWidth)
        {
            GUIStyle style = Style(0, 0, 0, 0, true);
            style.fixedWidth = styleFixedWidth;
            var options = kind2 < 0 ? new[] {Option(kind1, value1)} : new[] {Option(kind1, value1), Option(kind2, value2)};
            var entry = new GUILayoutEntry(0, 0, 0, 0, style, options);
            Assert.AreEqual(new[] {minWidth, maxWidth}, new[] {entry.minWidth, entry.maxWidth});
            Assert.AreEqual(stretchWidth, entry.stretchWidth);
        }

        [TestCase(20f, true, 0)]
        [TestCase(0f, true, 1)]
        [TestCase(0f, false, 0)]
        public void AFixedHeightStyleDoesNotStretch(float fixedHeight, bool stretchHeight, int expected)
        {
            GUIStyle style = Style(0, 0, 0, 0);
            style.fixedHeight = fixedHeight;
            style.stretchHeight = stretchHeight;
            Assert.AreEqual(expected, new GUILayoutEntry(0, 0, 0, 0, style).stretchHeight);
        }

        [Test]
        public void AWronglyBoxedOptionRaisesInvalidCast()
        {
            var wrong = new[] {new GUILayoutOption(GUILayoutOption.Kind.MinWidth, 5)};
            Assert.Throws<InvalidCastException>(() => new GUILayoutEntry(0, 0, 0, 0, GUIStyle.none, wrong));
        }

        // cells, columns, option (kind, value), sizes: min width, max width, min height, max height
        [TestCase(5, 2, -1, 0f, 26f, 26f, 34f, 34f)]    // 3 rows, spacings 6 and 4 from the margins
        [TestCase(5, 2, 4, 100f, 26f, 26f, 100f, 100f)] // the maximum cell height follows the minimum
        [TestCase(5, 0, 2, 40f, 40f, 40f, 0f, 0f)]      // no columns: the option sizes stay
        [TestCase(0, 2, -1, 0f, 0f, 0f, 0f, 0f)]        // no cells either
        public void AGridSizesItsCells(int cells, int columns, int kind, float value, float minWidth, float maxWidth,
                                       float minHeight, float maxHeight)
        {
            GUIStyle cell = Style(4, 6, 2, 2);
            cell.fixedWidth = 10;
            if (kind != 4)
                cell.fixedHeight = 10;
            var contents = new GUIContent[cells];
            for (int i = 0; i < cells; ++i)
                contents[i] = new GUIContent("");
            var grid = new GUILayoutGridEntry(contents, columns, cell, kind < 0 ? null : new[] {Option(kind, value)});
            if (columns > 0)
                Assert.AreEqual((cells + columns - 1) / columns, grid.rows);
            Assert.AreEqual(new[] {minWidth, maxWidth, minHeight, maxHeight},
                            new[] {grid.minWidth, grid.maxWidth, grid.minHeight, grid.maxHeight});
            Assert.AreSame(cell, grid.style);
        }

        [TestCase(50f)]
        [TestCase(500f)]
        public void AWordWrapEntryKeepsItsFixedHeightAtAnyWidth(float width)
        {
            GUIStyle style = Style(0, 0, 0, 0);
            style.wordWrap = true;
            var entry = new GUILayoutWordWrapEntry(style, new GUIContent("a few words that wrap"),
                                                   new[] {Option(1, 40)});
            entry.rect.width = width;
            entry.CalcHeight();
            Assert.AreEqual(new[] {40f, 40f}, new[] {entry.minHeight, entry.maxHeight});
        }

        [TestCase(2f, 300f, 150f)]
        [TestCase(0f, 300f, 25f)]   // no aspect: the entry's own heights
        public void AnAspectEntryTakesItsHeightFromItsWidth(float aspect, float width, float height)
        {
            var entry = new GUILayoutAspectEntry(aspect, new[] {Option(4, 25)});
            entry.rect.width = width;
            entry.CalcHeight();
            Assert.AreEqual(new[] {height, height}, new[] {entry.minHeight, entry.maxHeight});
        }
    }

    [TestFixture]
    public class GUILayoutGroupTests
    {
        static GUILayoutEntry Fixed(float width, GUIStyle style, int stretch = 0)
        {
            var entry = new GUILayoutEntry(width, width, 20, 20, style);
            entry.stretchWidth = stretch;
            return entry;
        }

        static GUILayoutEntry Range(float min, float max, int stretch)
        {
            var entry = new GUILayoutEntry(min, max, 20, 20, GUIStyle.none);
            entry.stretchWidth = stretch;
            return entry;
        }

        static GUILayoutGroup Group(bool vertical, GUIStyle style, params GUILayoutEntry[] children)
        {
            var group = new GUILayoutGroup(style, null);
            group.vertical = vertical;
            foreach (GUILayoutEntry child in children)
                group.AddEntry(child);
            return group;
        }

        static void LayOut(GUILayoutGroup group, float x, float width)
        {
            group.CalcWidth();
            group.PlaceHorizontally(x, width);
            group.CalcHeight();
            group.PlaceVertically(0, 500);
        }

        static float[] Xs(GUILayoutGroup group)
        {
            return Array.ConvertAll(group.entries.ToArray(), e => e.rect.x);
        }

        static float[] Widths(GUILayoutGroup group)
        {
            return Array.ConvertAll(group.entries.ToArray(), e => e.rect.width);
        }

        [Test]
        public void NeighbouringMarginsCollapseIntoTheLargerGap()
        {
            var group = Group(false, GUIStyle.none, Fixed(20, GUILayoutEntryTests.Style(0, 4, 0, 0)),
                              Fixed(20, GUILayoutEntryTests.Style(6, 0, 0, 0)));
            LayOut(group, 0, 100);
            Assert.AreEqual(new[] {0f, 26f}, Xs(group));
            Assert.AreEqual(46f, group.minWidth);
        }

        // plain group: passes the common left margin up; styled: absorbs it into its padding
        [TestCase(true, 5, 0f, 3f, 13f)]
        [TestCase(false, 0, 5f, 8f, 18f)]
        public void AVerticalGroupPassesOnOrAbsorbsItsChildrensCommonMargin(bool plain, int groupLeft, float x1, float x2,
                                                                            float minWidth)
        {
            var group = Group(true, plain ? GUIStyle.none : GUILayoutEntryTests.Style(0, 0, 0, 0),
                              Fixed(10, GUILayoutEntryTests.Style(5, 0, 0, 0)), Fixed(10, GUILayoutEntryTests.Style(8, 0, 0, 0)));
            LayOut(group, 0, 100);
            Assert.AreEqual(groupLeft, group.margin.left);
            Assert.AreEqual(new[] {x1, x2}, Xs(group), "the larger margin indents by the difference");
            Assert.AreEqual(minWidth, group.minWidth);
        }

        [TestCase(0, 100f, 100f)]
        [TestCase(1, 100f, 200f)]
        public void AHorizontalGroupSharesItsWidthTowardsTheMaximaThenByStretch(int secondStretch, float w1, float w2)
        {
            var group = Group(false, GUIStyle.none, Range(50, 100, 0), Range(50, 100, secondStretch));
            LayOut(group, 0, 300);
            Assert.AreEqual(new[] {w1, w2}, Widths(group));
            Assert.AreEqual(new[] {0f, 100f}, Xs(group));
        }

        [Test]
        public void PlacesRoundButPositionsAddUpUnrounded()
        {
            var group = Group(false, GUIStyle.none, Range(0.4f, 0.4f, 0), Range(0.4f, 0.4f, 0));
            LayOut(group, 10.3f, 0.8f);
            Assert.AreEqual(new[] {10f, 11f}, Xs(group));
            Assert.AreEqual(new[] {0f, 0f}, Widths(group));
        }

        [Test]
        public void AGroupWithAMaximumWidthNeverStretches()
        {
            var group = new GUILayoutGroup(GUIStyle.none, new[] {new GUILayoutOption(GUILayoutOption.Kind.MaxWidth, 200f)});
            group.AddEntry(Range(10, 50, 1));
            group.CalcWidth();
            Assert.AreEqual(0, group.stretchWidth);
            Assert.AreEqual(200f, group.maxWidth);
        }

        [TestCase(false, 5, 10f)]   // no option: the margins go up to the group's neighbours
        [TestCase(true, 0, 20f)]    // a fixed height: the group pads with them
        public void APlainGroupWithAHeightOptionPadsWithItsChildrensMargins(bool fixedHeight, int groupLeft, float minWidth)
        {
            var options = fixedHeight ? new[] {new GUILayoutOption(GUILayoutOption.Kind.FixedHeight, 50f)} : null;
            var group = new GUILayoutGroup(GUIStyle.none, options);
            group.AddEntry(Fixed(10, GUILayoutEntryTests.Style(5, 5, 0, 0)));
            group.CalcWidth();
            Assert.AreEqual(groupLeft, group.margin.left);
            Assert.AreEqual(minWidth, group.minWidth);
        }

        // minimum width option, expected minimum width
        [TestCase(0f, 32f)]
        [TestCase(80f, 80f)]
        public void AScrollGroupWiderThanItsPlaceShowsItsBar(float givenMinimum, float minimum)
        {
            var group = new GUILayoutScrollGroup();
            group.style = GUIStyle.none;
            if (givenMinimum != 0)
                group.ApplyOptions(new[] {new GUILayoutOption(GUILayoutOption.Kind.MinWidth, givenMinimum)});
            group.horizontalBarStyle = GUILayoutEntryTests.Style(0, 0, 0, 0);
            group.horizontalBarStyle.fixedHeight = 15;
            group.verticalBarStyle = GUILayoutEntryTests.Style(0, 0, 0, 0);
            group.AddEntry(Fixed(500, GUIStyle.none));
            group.CalcWidth();
            Assert.AreEqual(minimum, group.minWidth);
            group.PlaceHorizontally(0, 200);
            Assert.IsTrue(group.showsHorizontalBar);
            Assert.AreEqual(500f, group.clientWidth);
            Assert.AreEqual(200f, group.rect.width);
            group.CalcHeight();
            Assert.AreEqual(35f, group.maxHeight, "the content's 20 and the bar's 15");
        }

        [Test]
        public void AskingForOneEntryTooManyNamesTheCursorTheCountAndTheEvent()
        {
            var group = Group(true, GUIStyle.none, Fixed(10, GUIStyle.none), Fixed(10, GUIStyle.none));
            group.NextEntry();
            group.NextEntry();
            var error = Assert.Throws<ArgumentException>(() => group.NextEntry());
            StringAssert.Contains("control 2'", error.Message);
            StringAssert.Contains("only 2 controls", error.Message);
            StringAssert.Contains(Event.current != null ? Event.current.rawType.ToString() : "no event", error.Message);
            Assert.Throws<ArgumentException>(() => group.PeekNextRect());
        }
    }
}
