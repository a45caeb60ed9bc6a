using System.Collections.Generic;
using System.Globalization;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Records every bar refresh with where the watched content stood at that moment.
    public class RecordingArea : UIScrollArea
    {
        public Transform watched;
        public readonly List<string> refreshes = new List<string>();

        public override void RefreshBars(bool recalculate)
        {
            refreshes.Add(recalculate + " at " + (watched != null ? watched.localPosition.x.ToString(CultureInfo.InvariantCulture) : "-"));
            base.RefreshBars(recalculate);
        }
    }

    [TestFixture]
    public class UITableLayoutTests : PanelFixture
    {
        UITableLayout table;

        [SetUp]
        public void MakeTable()
        {
            table = MakeChild("Table", panel.gameObject).AddComponent<UITableLayout>();
        }

        // A centred quad cell of the size given.
        QuadWidget Cell(int width, int height, string name = null)
        {
            QuadWidget quad = Quad(name ?? "Cell " + table.transform.childCount, 0, table.gameObject);
            quad.width = width;
            quad.height = height;
            return quad;
        }

        static Vector2 Centre(Component cell) { return cell.transform.localPosition; }

        static string Positions(UITableLayout layout)
        {
            var parts = new List<string>();
            for (int i = 0; i < layout.transform.childCount; ++i)
            {
                Vector3 p = layout.transform.GetChild(i).localPosition;
                parts.Add(p.x.ToString("0.###", CultureInfo.InvariantCulture) + "," + p.y.ToString("0.###", CultureInfo.InvariantCulture));
            }
            return string.Join(" ", parts.ToArray());
        }

        [TestCase(2, "10,-10 30,-10 10,-30 30,-30 10,-50")]
        [TestCase(0, "10,-10 30,-10 50,-10 70,-10 90,-10")]
        [TestCase(-4, "10,-10 30,-10 50,-10 70,-10 90,-10")]
        [TestCase(5, "10,-10 30,-10 50,-10 70,-10 90,-10")]
        [TestCase(1, "10,-10 10,-30 10,-50 10,-70 10,-90")]
        public void CellsFillRowsOfTheGivenCount(int perRow, string expected)
        {
            table.cellsPerRow = perRow;
            for (int i = 0; i < 5; ++i)
                Cell(20, 20);
            Frames(1);
            Assert.AreEqual(expected, Positions(table));
            Assert.IsFalse(table.enabled, "at rest after its first layout");
        }

        [Test]
        public void ACellIsCentredVerticallyInItsRow()
        {
            QuadWidget low = Cell(20, 20), high = Cell(20, 40);
            Frames(1);
            Assert.AreEqual(-20f, Centre(low).y, 1e-4f);
            Assert.AreEqual(-20f, Centre(high).y, 1e-4f);
            Assert.AreEqual(30f, Centre(high).x, 1e-4f);
        }

        [Test]
        public void AColumnIsAsWideAsItsWidestCell()
        {
            table.cellsPerRow = 2;
            QuadWidget a = Cell(30, 10), b = Cell(20, 10), c = Cell(50, 10), d = Cell(20, 10);
            Frames(1);
            Assert.AreEqual(25f, Centre(a).x, 1e-4f, "centred in the 50-wide first column");
            Assert.AreEqual(25f, Centre(c).x, 1e-4f);
            Assert.AreEqual(60f, Centre(b).x, 1e-4f);
            Assert.AreEqual(60f, Centre(d).x, 1e-4f);
            Assert.AreEqual(-5f, Centre(a).y, 1e-4f);
            Assert.AreEqual(-15f, Centre(c).y, 1e-4f);
        }

        [Test]
        public void MarginsGoOnEverySideOfACell()
        {
            table.cellMargin = new Vector2(4f, 2f);
            table.cellsPerRow = 2;
            QuadWidget a = Cell(20, 20), b = Cell(20, 20), c = Cell(20, 20);
            Frames(1);
            Assert.AreEqual(new Vector2(14f, -12f), Centre(a));
            Assert.AreEqual(new Vector2(42f, -12f), Centre(b));
            Assert.AreEqual(new Vector2(14f, -36f), Centre(c), "the next row below the margins");
        }

        [Test]
        public void RowsGrowUpward()
        {
            table.rowGrowth = UITableRowGrowth.Up;
            table.cellsPerRow = 1;
            QuadWidget first = Cell(20, 20), second = Cell(20, 30);
            Frames(1);
            Assert.AreEqual(10f, Centre(first).y, 1e-4f);
            Assert.AreEqual(35f, Centre(second).y, 1e-4f);
        }

        // A lone 20 x 10 cell: its widget's rectangle starts at the table's origin and goes right
        // and down, whatever the widget's pivot.
        [TestCase(UIPivot.TopLeft, 0f, 0f)]
        [TestCase(UIPivot.Center, 10f, -5f)]
        [TestCase(UIPivot.BottomLeft, 0f, -10f)]
        [TestCase(UIPivot.BottomRight, 20f, -10f)]
        public void AnOffCentreWidgetIsPlacedByItsEdges(UIPivot pivot, float x, float y)
        {
            QuadWidget cell = Cell(20, 10);
            cell.pivot = pivot;
            Frames(1);
            Assert.AreEqual(new Vector2(x, y), Centre(cell));
        }

        // Skipped, a disabled widget measures nothing: a zero cell at the row's origin.
        [TestCase(true, "10,-10 77,77 20,-10 30,-10")]
        [TestCase(false, "10,-10 30,-10 50,-10 70,-10")]
        public void InactiveChildrenAndDisabledWidgetsCountOnlyWhenAsked(bool skip, string expected)
        {
            table.skipInactive = skip;
            Cell(20, 20);
            QuadWidget hidden = Cell(20, 20);
            hidden.transform.localPosition = new Vector3(77f, 77f, 0f);
            hidden.gameObject.SetActive(false);
            Cell(20, 20).enabled = false;
            Cell(20, 20);
            Frames(1);
            Assert.AreEqual(expected, Positions(table));
        }

        [Test]
        public void AScaledChildTakesAScaledCell()
        {
            QuadWidget big = Cell(20, 20);
            big.transform.localScale = new Vector3(2f, 2f, 1f);
            QuadWidget next = Cell(20, 20);
            Frames(1);
            Assert.AreEqual(new Vector2(20f, -20f), Centre(big));
            Assert.AreEqual(new Vector2(50f, -20f), Centre(next));
        }

        [Test]
        public void AMirroredChildStillTakesItsWidth()
        {
            QuadWidget mirrored = Cell(20, 20);
            mirrored.transform.localScale = new Vector3(-1f, 1f, 1f);
            QuadWidget next = Cell(20, 20);
            Frames(1);
            Assert.AreEqual(new Vector2(10f, -10f), Centre(mirrored));
            Assert.AreEqual(new Vector2(30f, -10f), Centre(next));
        }

        [Test]
        public void ACellKeepsItsDepth()
        {
            QuadWidget cell = Cell(20, 20);
            cell.transform.localPosition = new Vector3(5f, 5f, -2f);
            Frames(1);
            Assert.AreEqual(-2f, cell.transform.localPosition.z);
        }

        [TestCase(UIGridSorting.None, true, "a b c")]
        [TestCase(UIGridSorting.ByName, false, "a b c")]
        [TestCase(UIGridSorting.Custom, false, "a b c")]
        [TestCase(UIGridSorting.ByX, false, "b c a")]
        [TestCase(UIGridSorting.ByY, false, "a c b")]
        [TestCase(UIGridSorting.None, false, "c a b")]
        public void ChildrenAreSortedFirst(UIGridSorting mode, bool legacy, string expected)
        {
            table.sortMode = mode;
            table.legacySorted = legacy;
            QuadWidget c = Cell(20, 20, "c"), a = Cell(20, 20, "a"), b = Cell(20, 20, "b");
            // x: b < c < a; y: a highest, then c, then b.
            a.transform.localPosition = new Vector3(30f, 30f, 0f);
            b.transform.localPosition = new Vector3(10f, 10f, 0f);
            c.transform.localPosition = new Vector3(20f, 20f, 0f);
            Frames(1);
            var byX = new List<Transform> { a.transform, b.transform, c.transform };
            byX.Sort((l, r) => l.localPosition.x.CompareTo(r.localPosition.x));
            Assert.AreEqual(expected, byX[0].name + " " + byX[1].name + " " + byX[2].name);
        }

        [Test]
        public void TheListHoldsThePlacedChildrenUntilTheNextRepositioning()
        {
            Cell(20, 20);
            Cell(20, 20).gameObject.SetActive(false);
            Cell(20, 20);
            Frames(1);
            Assert.AreEqual(2, table.placedChildren.count);
            table.transform.GetChild(1).gameObject.SetActive(true);
            table.Arrange();
            Assert.AreEqual(3, table.placedChildren.count, "rebuilt");
        }

        [Test]
        public void ARequestRepositionsInTheNextUpdateAndFalseDoesNothing()
        {
            QuadWidget cell = Cell(20, 20);
            int arranged = 0;
            table.arrangedAction = () => ++arranged;
            Frames(1);
            Assert.AreEqual(1, arranged);
            table.cellMargin = new Vector2(5f, 0f);
            table.RequestArrange(false);
            Frames(2);
            Assert.AreEqual(1, arranged);
            Assert.IsFalse(table.enabled);
            Assert.AreEqual(10f, Centre(cell).x);
            table.RequestArrange(true);
            Frames(1);
            Assert.AreEqual(2, arranged);
            Assert.AreEqual(15f, Centre(cell).x);
            Assert.IsFalse(table.enabled);
        }

        [Test]
        public void ArrangeBeforeInitialisationOnlyMarksPending()
        {
            QuadWidget cell = Cell(20, 20);
            table.Arrange();
            Assert.IsTrue(table.arrangePending);
            Assert.IsFalse(table.started);
            Assert.AreEqual(Vector2.zero, Centre(cell));
            Frames(1);
            Assert.AreEqual(new Vector2(10f, -10f), Centre(cell));
            Assert.AreSame(panel, table.tablePanel);
        }

        [Test]
        public void ConstrainingToThePanelMovesTheTableAtOnce()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 300f, 200f);
            panel.clipFeather = new Vector2(4f, 4f);
            table.constrainToPanel = true;
            Cell(40, 20);
            // The cell spans x 200 .. 240 in the panel; the inset area ends at 146.
            table.transform.localPosition = new Vector3(200f, 0f, 0f);
            Frames(1);
            Assert.AreEqual(106f, table.transform.localPosition.x, 1e-3f);
        }

        [Test]
        public void AfterTheConstraintTheScrollAreaRefreshesItsBars()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 300f, 200f);
            panel.clipFeather = new Vector2(4f, 4f);
            var area = panel.gameObject.AddComponent<RecordingArea>();
            area.watched = table.transform;
            table.constrainToPanel = true;
            Cell(40, 20);
            table.transform.localPosition = new Vector3(200f, 0f, 0f);
            Frames(1);
            Assert.AreEqual(106f, table.transform.localPosition.x, 1e-3f);
            CollectionAssert.Contains(area.refreshes, "True at 106", "refreshed after the constraint");
            area.refreshes.Clear();
            table.constrainToPanel = false;
            table.Arrange();
            CollectionAssert.IsEmpty(area.refreshes, "no constraint, no refresh");
        }

        [Test]
        public void AnEmptyTableOrOneWithoutWidgetsPlacesWithoutFailing()
        {
            int arranged = 0;
            table.arrangedAction = () => ++arranged;
            Frames(1);
            Assert.AreEqual(1, arranged);
            GameObject bare = MakeChild("Bare", table.gameObject);
            bare.transform.localPosition = new Vector3(3f, 4f, 0f);
            table.Arrange();
            Assert.AreEqual(Vector3.zero, bare.transform.localPosition, "a zero cell at the origin");
            Assert.AreEqual(2, arranged);
        }

        [Test]
        public void AChildDestroyedAfterARequestIsNotPlaced()
        {
            Cell(20, 20);
            QuadWidget second = Cell(30, 20);
            Frames(1);
            table.RequestArrange(true);
            Object.DestroyImmediate(table.transform.GetChild(0).gameObject);
            Frames(1);
            Assert.AreEqual(15f, Centre(second).x, 1e-4f);
        }
    }

    // The height, width and scale tweens asking the table above to reposition.
    [TestFixture]
    public class UITableLayoutTweenTests : PanelFixture
    {
        [Test]
        public void AHeightTweenOnACellKeepsTheRowsFollowingTheHeight()
        {
            var table = MakeChild("Table", panel.gameObject).AddComponent<UITableLayout>();
            table.cellsPerRow = 1;
            QuadWidget top = Quad("Top", 0, table.gameObject), below = Quad("Below", 0, table.gameObject);
            top.width = below.width = 20;
            top.height = below.height = 20;
            Frames(1);
            Assert.AreEqual(-30f, below.transform.localPosition.y, 1e-4f);

            UIHeightTween tween = UIHeightTween.Begin(top, 0.2f, 60);
            tween.refreshLayout = true;
            int frames = 0;
            while (tween.enabled && frames < 30)
            {
                Frames(1);
                ++frames;
                Assert.IsTrue(tween.refreshLayout);
                Assert.AreSame(table, tween.cachedLayout);
                // Each update asks again: the request is either still pending (the table's update
                // came first in this frame) or served, the rows at the new height.
                if (!table.arrangePending)
                    Assert.AreEqual(-top.height - 10f, below.transform.localPosition.y, 1e-3f, "frame " + frames);
            }
            Assert.Greater(frames, 5);
            Assert.AreEqual(60, top.height);
            Frames(1);
            Assert.AreEqual(-70f, below.transform.localPosition.y, 1e-4f, "below the grown cell");
            Assert.AreEqual(-30f, top.transform.localPosition.y, 1e-4f);
        }

        [Test]
        public void AScaleTweenOnACellWidensItsColumn()
        {
            var table = MakeChild("Table", panel.gameObject).AddComponent<UITableLayout>();
            QuadWidget first = Quad("First", 0, table.gameObject), next = Quad("Next", 0, table.gameObject);
            first.width = next.width = 20;
            first.height = next.height = 20;
            Frames(1);
            UIScaleTween tween = UIScaleTween.Begin(first.gameObject, 0.1f, new Vector3(2f, 1f, 1f));
            tween.refreshLayout = true;
            Frames(10);
            Frames(1);
            Assert.AreEqual(50f, next.transform.localPosition.x, 1e-3f);
        }

        [Test]
        public void WithoutATableAboveTheRefreshIsSwitchedOffForGood()
        {
            QuadWidget loose = Quad("Loose", 0);
            UIWidthTween tween = UIWidthTween.Begin(loose, 1f, 60);
            tween.refreshLayout = true;
            Frames(2);
            Assert.IsFalse(tween.refreshLayout);
            Assert.IsNull(tween.cachedLayout);
            var table = MakeChild("Table", panel.gameObject).AddComponent<UITableLayout>();
            loose.transform.parent = table.transform;
            Frames(2);
            Assert.IsFalse(tween.refreshLayout, "not looked for again");
        }
    }
}
