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

        // Measured bounds: one per placed child, one per column, one per row; reused.
        [NonSerialized] Bounds[] cellBounds = new Bounds[0];
        [NonSerialized] Bounds[] columnBounds = new Bounds[0];
        [NonSerialized] Bounds[] rowBounds = new Bounds[0];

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
            }
            if (arrangedAction != null)
                arrangedAction();
        }

        void PlaceCells()
        {
            int n = placedChildren.count;
            int c = cellsPerRow;
            int columns = c > 0 ? c : n;
            int rows = c > 0 ? n / c + 1 : 1;
            if (cellBounds.Length < n)
                cellBounds = new Bounds[n];
            if (columnBounds.Length < columns)
                columnBounds = new Bounds[columns];
            if (rowBounds.Length < rows)
                rowBounds = new Bounds[rows];
            Array.Clear(columnBounds, 0, columns);
            Array.Clear(rowBounds, 0, rows);

            Transform[] children = placedChildren.items;
            bool considerInactive = !skipInactive;
            int row = 0, col = 0;
            for (int k = 0; k < n; ++k)
            {
                Transform child = children[k];
                Bounds b = UIMath.CalculateOwnBounds(child, considerInactive);
                Vector3 scale = child.localScale;
                Vector3 min = Vector3.Scale(b.min, scale);
                Vector3 max = Vector3.Scale(b.max, scale);
                // A mirrored child (negative scale) swaps its edges.
                b.SetMinMax(Vector3.Min(min, max), Vector3.Max(min, max));
                cellBounds[k] = b;
                columnBounds[col].Encapsulate(b);
                rowBounds[row].Encapsulate(b);
                if (++col >= c && c > 0)
                {
                    ++row;
                    col = 0;
                }
            }

            bool up = rowGrowth == UITableRowGrowth.Up;
            float x = 0f, y = 0f;
            row = 0;
            col = 0;
            for (int k = 0; k < n; ++k)
            {
                Transform child = children[k];
                Bounds b = cellBounds[k];
                Bounds column = columnBounds[col];
                Bounds line = rowBounds[row];
                Vector3 p = child.localPosition;
                Vector3 extents = b.extents;
                Vector3 center = b.center;
                p.x = x + extents.x - center.x + (b.min.x - column.min.x + cellMargin.x);
                float centring = (b.size.y - line.size.y) * 0.5f - cellMargin.y;
                if (up)
                    p.y = y + extents.y - center.y - centring;
                else
                    p.y = -y - extents.y - center.y + centring;
                child.localPosition = p;
                x += column.size.x + 2f * cellMargin.x;
                if (++col >= c && c > 0)
                {
                    x = 0f;
                    y += line.size.y + 2f * cellMargin.y;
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
