using System.Collections.Generic;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Reverses the child order in place of the name order.
    public class ReversedGrid : UIGridLayout
    {
        protected override void SortCustom(List<Transform> list) { list.Reverse(); }
    }

    [TestFixture]
    public class UIGridLayoutTests : PanelFixture
    {
        // A grid under the panel with quad children "c0", "c1", ... of 20 x 20, not yet started.
        UIGridLayout Grid(int children, string[] names = null)
        {
            GameObject holder = MakeChild("Grid", panel.gameObject);
            var grid = holder.AddComponent<UIGridLayout>();
            for (int i = 0; i < children; ++i)
            {
                QuadWidget quad = Quad(names != null ? names[i] : "c" + i, i, holder);
                quad.width = 20;
                quad.height = 20;
            }
            return grid;
        }

        static Vector3 At(UIGridLayout grid, int child) { return grid.transform.GetChild(child).localPosition; }

        static string Positions(UIGridLayout grid)
        {
            var parts = new List<string>();
            for (int i = 0; i < grid.transform.childCount; ++i)
            {
                Vector3 p = At(grid, i);
                parts.Add(p.x + "," + p.y);
            }
            return string.Join(" ", parts.ToArray());
        }

        static string Order(UIGridLayout grid)
        {
            // Children by cell: along the line first (x), then down the lines (y).
            var children = new List<Transform>();
            for (int i = 0; i < grid.transform.childCount; ++i)
                children.Add(grid.transform.GetChild(i));
            children.Sort((a, b) =>
            {
                int byLine = b.localPosition.y.CompareTo(a.localPosition.y);
                return byLine != 0 ? byLine : a.localPosition.x.CompareTo(b.localPosition.x);
            });
            var names = new List<string>();
            foreach (Transform t in children)
                names.Add(t.name);
            return string.Join(" ", names.ToArray());
        }

        [TestCase(UIGridArrangement.RowByRow, 2, UIPivot.TopLeft, 5, "0,0 200,0 0,-200 200,-200 0,-400")]
        [TestCase(UIGridArrangement.ColumnByColumn, 2, UIPivot.TopLeft, 5, "0,0 0,-200 200,0 200,-200 400,0")]
        [TestCase(UIGridArrangement.RowByRow, 0, UIPivot.TopLeft, 4, "0,0 200,0 400,0 600,0")]
        [TestCase(UIGridArrangement.RowByRow, -3, UIPivot.TopLeft, 4, "0,0 200,0 400,0 600,0")]
        [TestCase(UIGridArrangement.ColumnByColumn, 0, UIPivot.TopLeft, 3, "0,0 0,-200 0,-400")]
        [TestCase(UIGridArrangement.RowByRow, 0, UIPivot.Center, 3, "-200,0 0,0 200,0")]
        [TestCase(UIGridArrangement.RowByRow, 2, UIPivot.BottomRight, 5, "-200,400 0,400 -200,200 0,200 -200,0")]
        [TestCase(UIGridArrangement.ColumnByColumn, 2, UIPivot.BottomRight, 5, "-400,200 -400,0 -200,200 -200,0 0,200")]
        [TestCase(UIGridArrangement.RowByRow, 2, UIPivot.Left, 3, "0,100 200,100 0,-100")]
        public void ChildrenTakeTheirCellsShiftedToThePivot(UIGridArrangement direction, int perLine, UIPivot pivot, int count, string expected)
        {
            UIGridLayout grid = Grid(count);
            grid.lineDirection = direction;
            grid.cellsPerLine = perLine;
            grid.gridPivot = pivot;
            Frames(1);
            Assert.AreEqual(expected, Positions(grid));
            Assert.IsFalse(grid.enabled, "at rest after its first layout");
        }

        [Test]
        public void ACellKeepsTheChildsDepth()
        {
            UIGridLayout grid = Grid(2);
            grid.transform.GetChild(1).localPosition = new Vector3(50f, 50f, -3f);
            Frames(1);
            Assert.AreEqual(new Vector3(200f, 0f, -3f), At(grid, 1));
        }

        [TestCase(true, "0,0 7,7 200,0")]
        [TestCase(false, "0,0 200,0 400,0")]
        public void AnInactiveChildIsSkippedOnlyWhenAsked(bool skip, string expected)
        {
            UIGridLayout grid = Grid(3);
            grid.skipInactive = skip;
            Transform second = grid.transform.GetChild(1);
            second.localPosition = new Vector3(7f, 7f, 0f);
            second.gameObject.SetActive(false);
            Frames(1);
            Assert.AreEqual(expected, Positions(grid));
        }

        [Test]
        public void AnInactiveChildIsNotShiftedByThePivot()
        {
            UIGridLayout grid = Grid(3);
            grid.gridPivot = UIPivot.Center;
            Transform second = grid.transform.GetChild(1);
            second.localPosition = new Vector3(7f, 7f, 0f);
            second.gameObject.SetActive(false);
            Frames(1);
            Assert.AreEqual("-100,0 7,7 100,0", Positions(grid));
        }

        // Twenty children so that the stable merge of sorted runs is exercised, not only the
        // insertion into short runs.
        [TestCase(UIGridSorting.ByY, "c19 c18 c17 c16 c15 c14 c13 c12 c11 c10 c9 c8 c7 c6 c5 c4 c3 c2 c1 c0")]
        [TestCase(UIGridSorting.ByX, "c0 c2 c4 c6 c8 c10 c12 c14 c16 c18 c1 c3 c5 c7 c9 c11 c13 c15 c17 c19")]
        [TestCase(UIGridSorting.None, "c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 c14 c15 c16 c17 c18 c19")]
        public void SortedChildrenKeepTheirChildOrderOnEqualKeys(UIGridSorting mode, string expected)
        {
            UIGridLayout grid = Grid(20);
            grid.sortMode = mode;
            // x: 0 for even children and 1 for odd ones; y grows with the child index.
            for (int i = 0; i < 20; ++i)
                grid.transform.GetChild(i).localPosition = new Vector3(i % 2, i, 0f);
            Frames(1);
            Assert.AreEqual(expected, Order(grid));
        }

        [Test]
        public void NamesSortOrdinallyUnderEveryCulture()
        {
            Thread.CurrentThread.CurrentCulture = MachineCulture;
            UIGridLayout grid = Grid(5, new[] { "b", "a", "B", "i", "\u0130" });
            grid.sortMode = UIGridSorting.ByName;
            Frames(1);
            Assert.AreEqual("B a b i \u0130", Order(grid));
        }

        [TestCase(UIGridSorting.None, true, "a b c")]
        [TestCase(UIGridSorting.Custom, false, "a b c")]
        [TestCase(UIGridSorting.None, false, "c a b")]
        public void TheOlderSortedFormSortsWithTheCustomOrder(UIGridSorting mode, bool legacy, string expected)
        {
            UIGridLayout grid = Grid(3, new[] { "c", "a", "b" });
            grid.sortMode = mode;
            grid.legacySorted = legacy;
            Frames(1);
            Assert.AreEqual(expected, Order(grid));
        }

        [Test]
        public void ADerivedGridOrdersWithItsOwnCustomSort()
        {
            GameObject holder = MakeChild("Grid", panel.gameObject);
            var grid = holder.AddComponent<ReversedGrid>();
            for (int i = 0; i < 3; ++i)
                MakeChild("c" + i, holder);
            grid.sortMode = UIGridSorting.Custom;
            Frames(1);
            Assert.AreEqual("c2 c1 c0", Order(grid));
        }

        [Test]
        public void AGlidingGridIsPlacedAtOnceAtStartThenGlides()
        {
            UIGridLayout grid = Grid(3);
            grid.glideIntoPlace = true;
            Frames(1);
            Assert.AreEqual("0,0 200,0 400,0", Positions(grid));
            Assert.IsTrue(grid.glideIntoPlace, "restored after the first layout");
            for (int i = 0; i < 3; ++i)
                Assert.IsNull(grid.transform.GetChild(i).GetComponent<UIPanelSpring>(), "no spring at start");

            grid.cellPitchX = 100f;
            grid.RequestArrange(true);
            Frames(1);
            for (int i = 0; i < 3; ++i)
            {
                var spring = grid.transform.GetChild(i).GetComponent<UIPanelSpring>();
                Assert.IsNotNull(spring, "child " + i);
                Assert.AreEqual(new Vector3(100f * i, 0f, 0f), spring.target);
                Assert.AreEqual(15f, spring.strength);
                Assert.IsTrue(spring.refreshScrollArea, "the bars of a scroll area above follow");
            }
            Assert.AreEqual(400f, At(grid, 2).x, "not there at once");
            Frames(120);
            Assert.AreEqual("0,0 100,0 200,0", Positions(grid));
        }

        [Test]
        public void APivotShiftOfAGlidingChildGoesIntoItsSpringsTarget()
        {
            UIGridLayout grid = Grid(3);
            Frames(1);
            grid.glideIntoPlace = true;
            grid.gridPivot = UIPivot.Center;
            grid.RequestArrange(true);
            Frames(1);
            for (int i = 0; i < 3; ++i)
                Assert.AreEqual(new Vector3(200f * i - 200f, 0f, 0f), grid.transform.GetChild(i).GetComponent<UIPanelSpring>().target, "child " + i);
        }

        [Test]
        public void AStoppedSpringDoesNotSwallowThePivotShift()
        {
            UIGridLayout grid = Grid(3);
            grid.gridPivot = UIPivot.Center;
            var stopped = grid.transform.GetChild(0).gameObject.AddComponent<UIPanelSpring>();
            stopped.enabled = false;
            Frames(1);
            Assert.AreEqual("-200,0 0,0 200,0", Positions(grid));
        }

        [Test]
        public void KeepingInsideTheClipMovesTheGridAtOnce()
        {
            panel.clipMode = UIClipMode.SoftEdges;
            panel.clipRegion = new Vector4(0f, 0f, 300f, 200f);
            panel.clipFeather = new Vector2(4f, 4f);
            UIGridLayout grid = Grid(3);
            grid.cellPitchX = 50f;
            grid.keepInsideClip = true;
            // The content spans x 90 .. 210 in the panel; the inset area ends at 146.
            grid.transform.localPosition = new Vector3(100f, 0f, 0f);
            Frames(1);
            Assert.AreEqual(36f, grid.transform.localPosition.x, 1e-3f);
            Assert.AreSame(panel, grid.gridPanel);
        }

        [Test]
        public void KeepingInsideTheClipWithoutAPanelIsSkipped()
        {
            var grid = Make("Loose").AddComponent<UIGridLayout>();
            MakeChild("c0", grid.gameObject);
            grid.keepInsideClip = true;
            int arranged = 0;
            grid.arrangedAction = () => ++arranged;
            Frames(1);
            Assert.IsNull(grid.gridPanel);
            Assert.AreEqual(1, arranged);
        }

        [Test]
        public void ARequestRepositionsInTheNextUpdateAndTheGridRestsAgain()
        {
            UIGridLayout grid = Grid(2);
            int arranged = 0;
            grid.arrangedAction = () => ++arranged;
            Frames(1);
            Assert.AreEqual(1, arranged, "start");
            grid.cellPitchX = 50f;

            grid.RequestArrange(false);
            Frames(2);
            Assert.AreEqual(1, arranged, "false asks nothing");
            Assert.IsFalse(grid.enabled);
            Assert.AreEqual(200f, At(grid, 1).x);

            grid.RequestArrange(true);
            Assert.IsTrue(grid.enabled);
            Assert.AreEqual(200f, At(grid, 1).x, "not at once");
            Frames(1);
            Assert.AreEqual(50f, At(grid, 1).x);
            Assert.AreEqual(2, arranged);
            Assert.IsFalse(grid.enabled, "at rest again");
            Assert.IsFalse(grid.arrangePending);
            Frames(2);
            Assert.AreEqual(2, arranged);
        }

        [Test]
        public void ArrangeBeforeInitialisationOnlyMarksPending()
        {
            UIGridLayout grid = Grid(2);
            int arranged = 0;
            grid.arrangedAction = () => ++arranged;
            grid.Arrange();
            Assert.IsTrue(grid.arrangePending);
            Assert.IsFalse(grid.initialized);
            Assert.AreEqual(0, arranged);
            Assert.AreEqual(Vector3.zero, At(grid, 1));
            Frames(1);
            Assert.AreEqual(new Vector3(200f, 0f, 0f), At(grid, 1));
            Assert.IsFalse(grid.arrangePending);
        }

        [Test]
        public void ArrangeOnARestingGridWorksAtOnce()
        {
            UIGridLayout grid = Grid(2);
            Frames(1);
            grid.cellPitchX = 30f;
            int arranged = 0;
            grid.arrangedAction = () => ++arranged;
            grid.Arrange();
            Assert.AreEqual(30f, At(grid, 1).x);
            Assert.AreEqual(1, arranged);
        }

        [Test]
        public void AGridWithoutChildrenStillReports()
        {
            UIGridLayout grid = Grid(0);
            grid.gridPivot = UIPivot.Center;
            int arranged = 0;
            grid.arrangedAction = () => ++arranged;
            Frames(1);
            Assert.AreEqual(1, arranged);
        }

        [TestCase(0f, -50f, "0,0 0,50 0,100")]
        [TestCase(-100f, 0f, "0,0 -100,0 -200,0")]
        [TestCase(float.NaN, float.PositiveInfinity, "0,0 0,0 0,0")]
        [TestCase(float.NegativeInfinity, float.NaN, "0,0 0,0 0,0")]
        public void AnyPitchGivesFinitePositions(float pitchX, float pitchY, string expected)
        {
            UIGridLayout grid = Grid(3);
            grid.cellPitchX = pitchX;
            grid.cellPitchY = pitchY;
            grid.cellsPerLine = pitchX == 0f ? 1 : 0;
            // Away from the cells: a position the engine refused would stay here.
            for (int i = 0; i < 3; ++i)
                grid.transform.GetChild(i).localPosition = new Vector3(7f, 7f, 0f);
            Frames(1);
            Assert.AreEqual(expected, Positions(grid));
            grid.gridPivot = UIPivot.BottomRight;
            grid.Arrange();
            for (int i = 0; i < 3; ++i)
            {
                Vector3 p = At(grid, i);
                Assert.IsFalse(float.IsNaN(p.x) || float.IsNaN(p.y) || float.IsInfinity(p.x) || float.IsInfinity(p.y), "child " + i + " at " + p);
            }
        }

        // The children read in one call stay in the grid's buffer between arrangements: a later
        // arrangement places the children it has then, and lets go of the ones that left.
        [Test]
        public void EveryArrangementPlacesTheChildrenItHasThen()
        {
            UIGridLayout grid = Grid(4);
            Frames(1);
            Assert.AreEqual("0,0 200,0 400,0 600,0", Positions(grid));
            Transform last = grid.transform.GetChild(3);
            last.SetAsFirstSibling();
            Object.DestroyImmediate(grid.transform.GetChild(2).gameObject);
            grid.Arrange();
            Assert.AreEqual("0,0 200,0 400,0", Positions(grid));
            Assert.AreSame(last, grid.transform.GetChild(0));
            Object.DestroyImmediate(grid.transform.GetChild(1).gameObject);
            grid.Arrange();
            Assert.AreEqual("0,0 200,0", Positions(grid));
            var field = typeof(UIGridLayout).GetField("childBuffer", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            var buffer = (UIChildBuffer)field.GetValue(grid);
            for (int i = 2; i < buffer.children.Length; ++i)
                Assert.IsTrue(ReferenceEquals(buffer.children[i], null), "slot " + i + " let go");
        }

        [Test]
        public void AChildDestroyedAfterARequestIsNotPlaced()
        {
            UIGridLayout grid = Grid(3);
            grid.sortMode = UIGridSorting.ByName;
            Frames(1);
            grid.cellPitchX = 10f;
            grid.RequestArrange(true);
            Object.DestroyImmediate(grid.transform.GetChild(0).gameObject);
            Frames(2);
            Assert.AreEqual(2, grid.transform.childCount);
            Assert.AreEqual("0,0 10,0", Positions(grid));
        }
    }
}
