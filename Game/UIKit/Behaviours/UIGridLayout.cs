using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    public enum UIGridArrangement
    {
        // Cells fill a line along x; lines go down in y.
        RowByRow = 0,
        // Cells fill a line down in y; lines go along x.
        ColumnByColumn = 1,
    }

    public enum UIGridSorting
    {
        None = 0,
        ByName = 1,
        ByX = 2,
        ByY = 3,
        Custom = 4,
    }

    // Places the children of its transform on a grid of equal cells, in child order or sorted,
    // optionally gliding them there with the panel spring, then shifts the grid so that the chosen
    // pivot of its extent sits at the origin and may keep the content inside the panel's clip
    // area. It works once at "Start" and then only when asked: it stays disabled in between.
    public class UIGridLayout : UIBehaviourBase
    {
        [NonSerialized] public Action arrangedAction;
        [NonSerialized] public UIPanel gridPanel;
        public UIGridArrangement lineDirection = UIGridArrangement.RowByRow;
        public UIGridSorting sortMode = UIGridSorting.None;
        public UIPivot gridPivot = UIPivot.TopLeft;
        // 0 or less: one line of any length.
        public int cellsPerLine;
        public float cellPitchX = 200f;
        public float cellPitchY = 200f;
        public bool glideIntoPlace;
        public bool skipInactive = true;
        public bool keepInsideClip;
        // The older stored form of sorting: with sortMode None it selects SortCustom.
        public bool legacySorted;
        [NonSerialized] public bool arrangePending;
        [NonSerialized] public bool initialized;

        // The children being sorted, reused by every repositioning.
        [NonSerialized] List<Transform> sorted = new List<Transform>();
        // The children read in one call for a repositioning.
        [NonSerialized] UIChildBuffer childBuffer = new UIChildBuffer();

        const float kGlideStrength = 15f;

        public static int CompareByName(Transform a, Transform b) { return string.CompareOrdinal(a.name, b.name); }

        public static int CompareByX(Transform a, Transform b) { return a.localPosition.x.CompareTo(b.localPosition.x); }

        // Higher children first.
        public static int CompareByY(Transform a, Transform b) { return b.localPosition.y.CompareTo(a.localPosition.y); }

        // Asks for a repositioning in the next update; false asks nothing.
        public void RequestArrange(bool on)
        {
            if (!on)
                return;
            arrangePending = true;
            enabled = true;
        }

        protected void Update() { HandleUpdate(); }

        protected void Start() { HandleStart(); }

        public virtual void Arrange()
        {
            if (Application.isPlaying && !initialized && UITools.IsBehaviourActive(this))
            {
                arrangePending = true;
                return;
            }
            if (!initialized)
                Initialize();
            arrangePending = false;

            Transform own = transform;
            bool playing = Application.isPlaying;
            bool glide = glideIntoPlace && playing;
            // A pitch that is not a finite number would make every position NaN or infinite.
            float pitchX = IsFinite(cellPitchX) ? cellPitchX : 0f;
            float pitchY = IsFinite(cellPitchY) ? cellPitchY : 0f;
            bool rows = lineDirection != UIGridArrangement.ColumnByColumn;
            int x = 0, y = 0, maxX = 0, maxY = 0;

            bool sorting = sortMode != UIGridSorting.None || legacySorted;
            // Gliding starts springs, whose scripts may change the children: then each child is
            // read when it is placed.
            bool bulk = !sorting && !glide;
            int count = sorting ? CollectSorted(own) : bulk ? childBuffer.Read(own) : own.childCount;
            if (bulk)
            {
                PlaceReadChildren(count, rows, pitchX, pitchY, out maxX, out maxY);
                count = 0;
            }
            for (int i = 0; i < count; ++i)
            {
                Transform child = sorting ? sorted[i] : own.GetChild(i);
                if (!sorting && skipInactive && !child.gameObject.activeInHierarchy)
                    continue;
                float depth = child.localPosition.z;
                Vector3 cell = rows ? new Vector3(pitchX * x, -pitchY * y, depth) : new Vector3(pitchX * y, -pitchY * x, depth);
                if (glide)
                {
                    // The scroll area above keeps its bars in step with the gliding content.
                    UIPanelSpring spring = UIPanelSpring.Begin(child.gameObject, cell, kGlideStrength);
                    if (spring != null)
                        spring.refreshScrollArea = true;
                }
                else
                    child.localPosition = cell;
                if (x > maxX)
                    maxX = x;
                if (y > maxY)
                    maxY = y;
                if (++x >= cellsPerLine && cellsPerLine > 0)
                {
                    x = 0;
                    ++y;
                }
            }
            if (sorting)
                sorted.Clear();
            childBuffer.Release();

            if (gridPivot != UIPivot.TopLeft)
                ShiftToPivot(own, rows ? maxX : maxY, rows ? maxY : maxX, pitchX, pitchY);

            if (keepInsideClip && gridPanel != null)
                gridPanel.ConstrainTargetWithinClip(own, true);
            if (arrangedAction != null)
                arrangedAction();
        }

        // The cells of the children read in bulk, in child order: the same placing as the loop of
        // Arrange, kept apart so that its few values stay in registers.
        void PlaceReadChildren(int count, bool rows, float pitchX, float pitchY, out int maxX, out int maxY)
        {
            Transform[] children = childBuffer.children;
            bool[] active = childBuffer.activeInHierarchy;
            Vector3[] positions = childBuffer.localPositions;
            bool skip = skipInactive;
            int line = cellsPerLine;
            int x = 0, y = 0;
            maxX = maxY = 0;
            float stepX = rows ? pitchX : -pitchY, stepY = rows ? -pitchY : pitchX;
            for (int i = 0; i < count; ++i)
            {
                if (skip && !active[i])
                    continue;
                Vector3 cell;
                cell.z = positions[i].z;
                if (rows)
                {
                    cell.x = stepX * x;
                    cell.y = stepY * y;
                }
                else
                {
                    cell.x = stepY * y;
                    cell.y = stepX * x;
                }
                children[i].localPosition = cell;
                if (x > maxX)
                    maxX = x;
                if (y > maxY)
                    maxY = y;
                if (++x >= line && line > 0)
                {
                    x = 0;
                    ++y;
                }
            }
        }

        // The children to place (the active ones when skipInactive), in child order, then sorted.
        int CollectSorted(Transform own)
        {
            sorted.Clear();
            int children = childBuffer.Read(own);
            for (int i = 0; i < children; ++i)
                if (!skipInactive || childBuffer.activeInHierarchy[i])
                    sorted.Add(childBuffer.children[i]);
            childBuffer.Release();
            if (UILayoutSorting.IsKeyed(sortMode))
                UILayoutSorting.SortByKey(sorted, sortMode);
            else
                SortCustom(sorted);
            return sorted.Count;
        }

        // Moves every placed child so that the pivot of the grid's extent (columns 0 .. lastColumn,
        // rows 0 .. lastRow) lands on the origin. A child gliding to its cell gets the shift on its
        // spring's target, so that it arrives at the shifted cell.
        void ShiftToPivot(Transform own, int lastColumn, int lastRow, float pitchX, float pitchY)
        {
            Vector2 po = UIMath.GetPivotOffset(gridPivot);
            float fx = Mathf.Lerp(0f, lastColumn * pitchX, po.x);
            float fy = Mathf.Lerp(-lastRow * pitchY, 0f, po.y);
            int count = own.childCount;
            for (int i = 0; i < count; ++i)
            {
                Transform child = own.GetChild(i);
                if (skipInactive && !child.gameObject.activeInHierarchy)
                    continue;
                UIPanelSpring spring = child.GetComponent<UIPanelSpring>();
                if (spring != null && spring.enabled)
                {
                    spring.target.x -= fx;
                    spring.target.y -= fy;
                }
                else
                {
                    Vector3 p = child.localPosition;
                    p.x -= fx;
                    p.y -= fy;
                    child.localPosition = p;
                }
            }
        }

        // The order of the Custom sorting (and of the older sorted form); by name by default.
        protected virtual void SortCustom(List<Transform> list) { UILayoutSorting.SortByKey(list, UIGridSorting.ByName); }

        // Repositions when asked, then rests until the next request.
        public virtual void HandleUpdate()
        {
            if (arrangePending)
                Arrange();
            enabled = false;
        }

        // The first layout is immediate, even for a gliding grid.
        public virtual void HandleStart()
        {
            if (!initialized)
                Initialize();
            bool glide = glideIntoPlace;
            glideIntoPlace = false;
            try
            {
                Arrange();
            }
            finally
            {
                glideIntoPlace = glide;
            }
            enabled = false;
        }

        protected virtual void Initialize()
        {
            initialized = true;
            gridPanel = UITools.FindInParents<UIPanel>(gameObject);
        }

        static bool IsFinite(float value) { return !float.IsNaN(value) && !float.IsInfinity(value); }
    }
}
