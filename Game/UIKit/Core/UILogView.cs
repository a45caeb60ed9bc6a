using System;
using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Where a log view's text starts.
    public enum UILogStyle
    {
        // Filled from the top, newest entries at the bottom; starts scrolled to the top.
        TopDown = 0,
        // Anchored at the bottom; starts scrolled to the end (a chat window).
        BottomUp = 1,
    }

    // One entry of a log view: its text and the lines it wraps into at the label's width.
    public class UILogEntry
    {
        public string sourceText;
        // Null until the entry was wrapped.
        public string[] wrappedLines;
    }

    // A growing list of text entries (a message log, a chat) shown in one label: each entry wrapped
    // to the label's width, as many lines as fit its height visible, scrolled by a fraction 0..1
    // through the pointer's "Scrolled" and "Dragged" events, an optional scroll bar or code. Past
    // maxEntries the oldest entry object is reused for the newest text. Without a label or a font
    // the view shows and scrolls nothing (its entries are kept).
    public class UILogView : MonoBehaviour
    {
        public const string kNoLabelWarning = "UILogView: no label on the object or below it; the log shows nothing";
        // Wrapping into this height never runs out of lines.
        const int kUnlimitedHeight = 1000000;
        static readonly char[] s_LineFeed = { '\n' };

        public UILabelWidget logLabel;
        public UIProgressControl logScrollBar;
        public char[] lineSeparator = { '\n' };
        [NonSerialized] public UIList<UILogEntry> entries = new UIList<UILogEntry>();
        public UILogStyle layoutStyle = UILogStyle.TopDown;
        public int maxEntries = 50;
        public float scrollFraction;
        [NonSerialized] public int lineTotal;
        [NonSerialized] public int lastWidth;
        [NonSerialized] public int lastHeight;
        // Reused by every refresh of the shown lines.
        readonly StringBuilder shownText = new StringBuilder();

        public bool HasLabelFont() { return logLabel != null && logLabel.GetAnyFont() != null; }

        public float GetScrollFraction() { return scrollFraction; }

        // With a scroll bar the bar takes the value and its change callback brings it back here. A
        // bar that reports nothing (it stood there already, or it is inactive) is followed all the
        // same, so that view and bar never disagree.
        public void SetScrollFraction(float value)
        {
            if (float.IsNaN(value))
                return;
            value = Mathf.Clamp01(value);
            if (!HasLabelFont())
                return;
            if (logScrollBar != null)
            {
                logScrollBar.SetValue(value);
                value = logScrollBar.GetValue();
            }
            if (value == scrollFraction)
                return;
            scrollFraction = value;
            RefreshShownLines();
        }

        public float GetLineStep()
        {
            if (logLabel == null)
                return 20f;
            return logLabel.GetFontSize() + logLabel.GetSpacingY();
        }

        // Lines that fit the label's height; with no line step every line does.
        int VisibleLineCount()
        {
            float step = GetLineStep();
            return step > 0f ? Mathf.FloorToInt(logLabel.height / step) : int.MaxValue;
        }

        public int GetScrollableLines()
        {
            if (!HasLabelFont())
                return 0;
            return Mathf.Max(0, lineTotal - VisibleLineCount());
        }

        public void Clear()
        {
            entries.Clear();
            lineTotal = 0;
            RewrapEntries();
        }

        public void Add(string text)
        {
            UILogEntry entry;
            if (entries.count < maxEntries || entries.count == 0)
                entry = new UILogEntry();
            else
            {
                entry = entries.items[0];
                entries.RemoveAt(0);
            }
            entry.sourceText = text;
            entry.wrappedLines = null;
            entries.Add(entry);
            RewrapEntries();
        }

        // The pointer's wheel over the view: a step up scrolls one line towards the top.
        public void Scrolled(float delta)
        {
            int n = GetScrollableLines();
            if (n != 0)
                SetScrollFraction(scrollFraction - delta * GetLineStep() / n);
        }

        // A drag upwards scrolls towards the end, one line per line step.
        public void Dragged(Vector2 delta)
        {
            int n = GetScrollableLines();
            if (n != 0)
                SetScrollFraction(scrollFraction + delta.y / GetLineStep() / n);
        }

        // The scroll bar's change callback: the view follows the reporting control.
        public void OnBarChanged()
        {
            UIProgressControl control = UIProgressControl.notifyingControl;
            if (control == null)
                return;
            scrollFraction = control.GetValue();
            RefreshShownLines();
        }

        void Start()
        {
            if (logLabel == null)
            {
                logLabel = GetComponent<UILabelWidget>();
                if (logLabel == null)
                    logLabel = GetComponentInChildren<UILabelWidget>();
            }
            if (logScrollBar != null)
                UIEventCallback.AddToList(logScrollBar.changeCallbacks, OnBarChanged);
            if (logLabel == null)
            {
                Debug.LogWarning(kNoLabelWarning, this);
                return;
            }
            logLabel.SetOverflow(UILabelOverflow.Clip);
            bool bottomUp = layoutStyle == UILogStyle.BottomUp;
            logLabel.SetPivot(bottomUp ? UIPivot.BottomLeft : UIPivot.TopLeft);
            SetScrollFraction(bottomUp ? 1f : 0f);
        }

        void Update()
        {
            if (!HasLabelFont() || (logLabel.width == lastWidth && logLabel.height == lastHeight))
                return;
            lastWidth = logLabel.width;
            lastHeight = logLabel.height;
            RewrapEntries();
        }

        // Wraps every entry to the label's width. An entry that cannot be wrapped ends the pass:
        // the view then shows nothing until a later pass succeeds.
        public void RewrapEntries()
        {
            if (!HasLabelFont())
                return;
            logLabel.UpdateLayoutSettings();
            UITextLayout.boxHeight = kUnlimitedHeight;
            char[] separator = lineSeparator != null && lineSeparator.Length > 0 ? lineSeparator : s_LineFeed;
            int total = 0;
            bool failed = false;
            for (int i = 0; i < entries.count; ++i)
            {
                UILogEntry entry = entries.items[i];
                string wrapped;
                if (!UITextLayout.Wrap(entry.sourceText, out wrapped))
                {
                    failed = true;
                    break;
                }
                entry.wrappedLines = wrapped.Split(separator);
                total += entry.wrappedLines.Length;
            }
            lineTotal = failed ? 0 : total;
            var bar = logScrollBar as UIScrollBarControl;
            if (bar != null)
                bar.SetBarSize(lineTotal == 0 ? 1f : 1f - (float)GetScrollableLines() / lineTotal);
            RefreshShownLines();
        }

        // Shows the lines that fit, starting after the scrolled-over ones.
        public void RefreshShownLines()
        {
            if (!HasLabelFont())
                return;
            if (lineTotal == 0)
            {
                logLabel.SetText("");
                return;
            }
            int maxLines = VisibleLineCount();
            int scrollable = Mathf.Max(0, lineTotal - maxLines);
            int skip = Mathf.Max(0, Mathf.RoundToInt(scrollFraction * scrollable));
            shownText.Length = 0;
            for (int i = 0; i < entries.count && maxLines > 0; ++i)
            {
                string[] lines = entries.items[i].wrappedLines;
                if (lines == null)
                    continue;
                for (int l = 0; l < lines.Length && maxLines > 0; ++l)
                {
                    if (skip > 0)
                    {
                        --skip;
                        continue;
                    }
                    if (shownText.Length != 0)
                        shownText.Append('\n');
                    shownText.Append(lines[l]);
                    --maxLines;
                }
            }
            logLabel.SetText(shownText.ToString());
        }
    }
}
