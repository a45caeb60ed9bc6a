using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UITableRowGrowth
    {
        // Rows stack toward negative y.
        Down = 0,
        Up = 1,
    }

    // Places the children of its transform in a table whose cells take the size of their content:
    // every column is as wide as its widest cell and every row as tall as its tallest, with the
    // cells centred in them. Rows fill from left to right, a fixed count per row or all in one.
    // Like the grid it works once at "Start" and then only when asked.
    public class UITableLayout : UIBehaviourBase
    {
        [NonSerialized] public Action arrangedAction;
        [NonSerialized] public UIPanel tablePanel;
        // The children being placed, rebuilt by each repositioning.
        [NonSerialized] public UIList<Transform> placedChildren = new UIList<Transform>();
        // 0 or less: every child in one row.
        public int cellsPerRow;
        public UITableRowGrowth rowGrowth = UITableRowGrowth.Down;
        public UIGridSorting sortMode = UIGridSorting.None;
        // Skips inactive children, and measures only enabled widgets.
        public bool skipInactive = true;
        public bool constrainToPanel;
        // Space on each side of a cell (x) and above and below it (y).
        public Vector2 cellMargin = Vector2.zero;
        [NonSerialized] public bool started;
        [NonSerialized] public bool arrangePending;
        // The older stored form of sorting: with sortMode None it selects SortCustom.
        public bool legacySorted;

        // Measured extents in x and y: one per placed child, one per column, one per row; reused.
        // Plain floats: the bounds type's operations cost a call each under the JIT, and only
        // two of its three axes matter here.
        struct Extent
        {
            public float xMin, xMax, yMin, yMax;
        }

        [NonSerialized] Extent[] cells = new Extent[0];
        [NonSerialized] float[] columnMin = new float[0], columnMax = new float[0];
        [NonSerialized] float[] rowMin = new float[0], rowMax = new float[0];

        protected void Update() { HandleUpdate(); }

        protected void Start() { HandleStart(); }

        // Repositions when asked, then rests until the next request.
        public virtual void HandleUpdate()
        {
            if (arrangePending)
                Arrange();
            enabled = false;
        }

        public virtual void Prepare()
        {
            started = true;
            tablePanel = UITools.FindInParents<UIPanel>(gameObject);
        }

        public virtual void HandleStart()
        {
            Prepare();
            Arrange();
            enabled = false;
        }

        // Asks for a repositioning in the next update; false asks nothing.
        public void RequestArrange(bool on)
        {
            if (!on)
                return;
            arrangePending = true;
            enabled = true;
        }

        // The table above the object (or on it) asked to reposition, as a tween that resizes a cell
        // asks after every step. False when there is none (cached is then null).
        public static bool RequestArrangeAbove(GameObject gameObject, ref UITableLayout cached)
        {
            if (cached == null)
            {
                cached = UITools.FindInParents<UITableLayout>(gameObject);
                if (cached == null)
                    return false;
            }
            cached.RequestArrange(true);
            return true;
        }

        // The children to place, in child order (the active ones when skipInactive), then sorted;
        // built only when the list is empty.
        public UIList<Transform> CollectChildren()
        {
            if (placedChildren.count > 0)
                return placedChildren;
            Transform own = transform;
            int count = own.childCount;
            for (int i = 0; i < count; ++i)
            {
                Transform child = own.GetChild(i);
                if (child != null && (!skipInactive || UITools.IsGameObjectActive(child.gameObject)))
                    placedChildren.Add(child);
            }
            if (sortMode != UIGridSorting.None || legacySorted)
            {
                if (UILayoutSorting.IsKeyed(sortMode))
                    UILayoutSorting.SortByKey(placedChildren.items, placedChildren.count, sortMode);
                else
                    SortCustom(placedChildren);
            }
            return placedChildren;
        }

        public virtual void Arrange()
        {
            if (Application.isPlaying && !started && UITools.IsBehaviourActive(this))
            {
                arrangePending = true;
                return;
            }
            if (!started)
                Prepare();
            arrangePending = false;
            placedChildren.Clear();
            CollectChildren();
            if (placedChildren.count > 0)
                PlaceCells();

            if (constrainToPanel && tablePanel != null)
            {
                tablePanel.ConstrainTargetWithinClip(transform, true);
                UIScrollArea area = tablePanel.GetComponent<UIScrollArea>();
                if (area != null)
                    area.RefreshBars(true);
            }
            if (arrangedAction != null)
                arrangedAction();
        }

        // Every column and row starts as an empty extent at the origin and grows to include its
        // cells; a cell is centred in its column and its row.
        void PlaceCells()
        {
            int n = placedChildren.count;
            int c = cellsPerRow;
            int columns = c > 0 ? c : n;
            int rows = c > 0 ? n / c + 1 : 1;
            if (cells.Length < n)
                cells = new Extent[n];
            if (columnMin.Length < columns)
            {
                columnMin = new float[columns];
                columnMax = new float[columns];
            }
            if (rowMin.Length < rows)
            {
                rowMin = new float[rows];
                rowMax = new float[rows];
            }
            Array.Clear(columnMin, 0, columns);
            Array.Clear(columnMax, 0, columns);
            Array.Clear(rowMin, 0, rows);
            Array.Clear(rowMax, 0, rows);

            Transform[] children = placedChildren.items;
            bool considerInactive = !skipInactive;
            int row = 0, col = 0;
            for (int k = 0; k < n; ++k)
            {
                Transform child = children[k];
                Bounds b = UIMath.CalculateOwnBounds(child, considerInactive);
                Vector3 centre = b.center, extents = b.extents, scale = child.localScale;
                // Scaled by the child's scale; a mirrored child (negative scale) swaps its edges.
                float x0 = (centre.x - extents.x) * scale.x, x1 = (centre.x + extents.x) * scale.x;
                float y0 = (centre.y - extents.y) * scale.y, y1 = (centre.y + extents.y) * scale.y;
                Extent cell;
                cell.xMin = Math.Min(x0, x1);
                cell.xMax = Math.Max(x0, x1);
                cell.yMin = Math.Min(y0, y1);
                cell.yMax = Math.Max(y0, y1);
                cells[k] = cell;
                columnMin[col] = Math.Min(columnMin[col], cell.xMin);
                columnMax[col] = Math.Max(columnMax[col], cell.xMax);
                rowMin[row] = Math.Min(rowMin[row], cell.yMin);
                rowMax[row] = Math.Max(rowMax[row], cell.yMax);
                if (++col >= c && c > 0)
                {
                    ++row;
                    col = 0;
                }
            }

            bool up = rowGrowth == UITableRowGrowth.Up;
            float marginX = cellMargin.x, marginY = cellMargin.y;
            float x = 0f, y = 0f;
            row = 0;
            col = 0;
            for (int k = 0; k < n; ++k)
            {
                Transform child = children[k];
                Extent cell = cells[k];
                float rowHeight = rowMax[row] - rowMin[row];
                Vector3 p = child.localPosition;
                // The column's left edge at x after the margin: the cells of a column share the x
                // of their origin.
                p.x = x - columnMin[col] + marginX;
                // Its middle on the row's middle, below (or above) the margin.
                float centring = (cell.yMax - cell.yMin - rowHeight) * 0.5f - marginY;
                p.y = up ? y - cell.yMin - centring : -y - cell.yMax + centring;
                child.localPosition = p;
                x += columnMax[col] - columnMin[col] + 2f * marginX;
                if (++col >= c && c > 0)
                {
                    x = 0f;
                    y += rowHeight + 2f * marginY;
                    ++row;
                    col = 0;
                }
            }
        }

        // The order of the Custom sorting (and of the older sorted form); by name by default.
        public virtual void SortCustom(UIList<Transform> list)
        {
            UILayoutSorting.SortByKey(list.items, list.count, UIGridSorting.ByName);
        }
    }
}
