using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Character stops, the nearest stop, and caret and selection quads over the layout font
    // (letters advance 10, space 5) at size 16: stops lie half a size (8) below their line's top.
    [TestFixture]
    public class UITextPositionsTests : LayoutFontFixture
    {
        readonly UIList<Vector3> verts = new UIList<Vector3>();
        readonly UIList<int> indices = new UIList<int>();
        readonly UIList<Vector3> caret = new UIList<Vector3>();
        readonly UIList<Vector3> highlight = new UIList<Vector3>();

        [SetUp]
        public void EmptyLists()
        {
            verts.Clear();
            indices.Clear();
            caret.Clear();
            highlight.Clear();
        }

        // "x,y,index;..." of the stops.
        string Stops()
        {
            var parts = new string[verts.count];
            for (int i = 0; i < verts.count; ++i)
                parts[i] = verts.items[i].x + "," + verts.items[i].y + "," + indices.items[i];
            return string.Join(";", parts);
        }

        // "x0..x1@y0..y1" of each quad.
        static string Quads(UIList<Vector3> list)
        {
            var parts = new string[list.count / 4];
            for (int q = 0; q < parts.Length; ++q)
            {
                Vector3 a = list.items[q * 4], b = list.items[q * 4 + 2];
                Assert.AreEqual(a.x, list.items[q * 4 + 1].x, "left edge of quad " + q);
                Assert.AreEqual(b.x, list.items[q * 4 + 3].x, "right edge of quad " + q);
                parts[q] = a.x + ".." + b.x + "@" + a.y + ".." + b.y;
            }
            return string.Join(";", parts);
        }

        [TestCase("", 1000000, "0,-8,0;5,-8,1")]
        [TestCase(null, 1000000, "0,-8,0;5,-8,1")]
        [TestCase("AB", 1000000, "0,-8,0;10,-8,1;10,-8,1;20,-8,2")]
        [TestCase("A\nB", 1000000, "0,-8,0;10,-8,1;10,-8,1;0,-24,2;10,-24,3")]
        // The wrapped character's start stays on the first line, its end lies on the next.
        [TestCase("ABC", 25, "0,-8,0;10,-8,1;10,-8,1;20,-8,2;20,-8,2;10,-24,3")]
        // A control character and a character the font lacks add only their start.
        [TestCase("A\t\u00e9B", 1000000, "0,-8,0;10,-8,1;10,-8,1;10,-8,2;10,-8,3;20,-8,4")]
        // An overflow at pen 0 ends the walk.
        [TestCase("AB", 5, "0,-8,0")]
        public void StopsStandForEachCharacterStartAndEnd(string text, int box, string expected)
        {
            UITextLayout.boxWidth = box;
            UITextLayout.Recompute();
            UITextLayout.BuildCharacterStops(text, verts, indices);
            Assert.AreEqual(expected, Stops());
        }

        [Test]
        public void TagsTakeNoWidthAndAddTheirStart()
        {
            UITextLayout.markupOn = true;
            UITextLayout.Recompute();
            UITextLayout.BuildCharacterStops("A[b]B", verts, indices);
            Assert.AreEqual("0,-8,0;10,-8,1;10,-8,1;10,-8,4;20,-8,5", Stops());
        }

        [Test]
        public void CentredStopsMoveWithTheirLines()
        {
            UITextLayout.boxWidth = 100;
            UITextLayout.lineAlignment = UITextAlignment.Center;
            UITextLayout.Recompute();
            UITextLayout.BuildCharacterStops("AB\nA", verts, indices);
            Assert.AreEqual("40,-8,0;50,-8,1;50,-8,1;60,-8,2;60,-8,2;45,-24,3;55,-24,4", Stops());
        }

        [Test]
        public void TheNearerLineWinsOverTheNearerColumn()
        {
            UITextLayout.BuildCharacterStops("AB\nCDEFG", verts, indices);
            // 9 below the first line's stops (x 20 is one of them), 7 above the second line's.
            int nearest = UITextLayout.FindNearestVertex(verts, new Vector2(20f, -17f));
            Assert.AreEqual(-24f, verts.items[nearest].y, "second line");
            Assert.AreEqual(20f, verts.items[nearest].x);
            Assert.AreEqual(5, indices.items[nearest], "the first stop at x 20: the end of 'D'");
        }

        [Test]
        public void AnEmptyListGivesZeroAndAFullTieTheEarlier()
        {
            Assert.AreEqual(0, UITextLayout.FindNearestVertex(verts, new Vector2(5f, 5f)));
            verts.Add(new Vector3(0f, 0f, 0f));
            verts.Add(new Vector3(10f, 0f, 0f));
            verts.Add(new Vector3(10f, 0f, 0f));
            Assert.AreEqual(1, UITextLayout.FindNearestVertex(verts, new Vector2(10f, 0f)));
            Assert.AreEqual(0, UITextLayout.FindNearestVertex(verts, new Vector2(5f, 0f)), "equal distance left and right");
        }

        // Text, start, end, caret quad, highlight quads.
        [TestCase("AB", 0, 0, "-1..1@-16..0", "")]
        [TestCase("AB", 0, 99, "19..21@-16..0", "0..20@-16..0")]
        [TestCase("ABCDEFG", 5, 2, "19..21@-16..0", "20..50@-16..0")]
        [TestCase("ABCDEFG", 2, 5, "49..51@-16..0", "20..50@-16..0")]
        // One quad per line; the selected break of the empty line is a two-unit mark.
        [TestCase("AB\n\nCD", 1, 5, "", "10..20@-16..0;0..2@-32..-16;0..10@-48..-32")]
        // A selection reaching the end of the text ends in the mark after its last character.
        [TestCase("AB", 2, 2, "19..21@-16..0", "")]
        [TestCase("", 0, 0, "-1..1@-16..0", "")]
        public void CaretAndSelection(string text, int start, int end, string expectedCaret, string expectedHighlight)
        {
            UITextLayout.BuildCaretAndSelection(text, start, end, caret, highlight);
            // On a later line the caret is not tracked any more.
            if (expectedCaret != "")
                Assert.AreEqual(expectedCaret, Quads(caret), "caret");
            Assert.AreEqual(expectedHighlight, Quads(highlight), "highlight");
        }

        [Test]
        public void WithoutListsNothingIsAdded()
        {
            UITextLayout.BuildCaretAndSelection("AB", 0, 1, null, null);
            UITextLayout.BuildCaretAndSelection("AB", 0, 1, caret, null);
            Assert.AreEqual("9..11@-16..0", Quads(caret));
        }

        [Test]
        public void CentredCaretAndHighlightMoveWithTheirLines()
        {
            UITextLayout.boxWidth = 100;
            UITextLayout.lineAlignment = UITextAlignment.Center;
            UITextLayout.Recompute();
            UITextLayout.BuildCaretAndSelection("AB", 0, 1, caret, highlight);
            Assert.AreEqual("49..51@-16..0", Quads(caret));
            Assert.AreEqual("40..50@-16..0", Quads(highlight));
        }

        [Test]
        public void AnOverflowingAlignedSelectionLogsItsLine()
        {
            UITextLayout.boxWidth = 25;
            UITextLayout.lineAlignment = UITextAlignment.Right;
            UITextLayout.Recompute();
            UITextLayout.BuildCaretAndSelection("ABC", 0, 3, caret, highlight);
            Assert.AreEqual("5..25@-16..0;15..25@-32..-16", Quads(highlight));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(UITextLayout.kLineOverflowMessage, -1));
        }

        [Test]
        public void ASymbolShowsItsWidthOnceAndItsFurtherCharactersAsGlyphs()
        {
            AddHeartSymbol();
            font.AddTextSymbol("ABC", "heart");
            UITextLayout.Recompute();
            UITextLayout.BuildCharacterStops("ABC", verts, indices);
            Assert.AreEqual("0,-8,0;12,-8,3", Stops(), "the symbol ends after its last character");
            UITextLayout.BuildCaretAndSelection("ABC", 0, 3, caret, highlight);
            Assert.AreEqual("31..33@-16..0", Quads(caret));
            Assert.AreEqual("0..32@-16..0", Quads(highlight));
        }
    }
}
