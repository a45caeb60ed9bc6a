using System;
using System.Collections.Generic;
using System.Text;

namespace Tarnholm.Log
{
    /// <summary>
    /// The library's process-wide levelled message log, shown by the game on its debug screen.
    /// Main thread only, no locking. It keeps at most <see cref="MaxLines"/> lines: older lines are
    /// dropped first, so a long session cannot grow it without bound.
    /// </summary>
    public class StaticInfoHolder
    {
        public static readonly string InitialText = "Tarnholm log" + Environment.NewLine;
        public const string Separator = ": ";
        public const int DefaultMaxLines = 500;

        static StaticInfoHolder instance;

        // Each entry already carries its line end; the text is InitialText followed by the entries.
        readonly Queue<string> lines = new Queue<string>();
        readonly int maxLines;
        string cachedText;

        public ILogListener Listener { get; set; }

        public StaticInfoHolder() : this(DefaultMaxLines)
        {
        }

        public StaticInfoHolder(int maxLines)
        {
            if (maxLines < 1)
                throw new ArgumentOutOfRangeException("maxLines");
            this.maxLines = maxLines;
        }

        public static StaticInfoHolder GetInstance()
        {
            if (instance == null)
                instance = new StaticInfoHolder();
            return instance;
        }

        public int MaxLines { get { return maxLines; } }

        public int LineCount { get { return lines.Count; } }

        /// <summary>The whole log as one string; the same object is returned until the next line.</summary>
        public string GetLazyValue()
        {
            if (cachedText == null)
            {
                var text = new StringBuilder(InitialText);
                foreach (string line in lines)
                    text.Append(line);
                cachedText = text.ToString();
            }
            return cachedText;
        }

        public virtual void Log(LogLevel level, string message)
        {
            if (lines.Count == maxLines)
                lines.Dequeue();
            lines.Enqueue(level.ToString() + Separator + message + Environment.NewLine);
            cachedText = null;
            ILogListener listener = Listener;
            if (listener != null)
                listener.OnLog(level, message);
        }

        public static void LogLevel2(string message)
        {
            GetInstance().Log(LogLevel.Error, message);
        }

        public static void LogLevel1(string message)
        {
            GetInstance().Log(LogLevel.Warning, message);
        }

        public static void LogLevel0(string message)
        {
            GetInstance().Log(LogLevel.Info, message);
        }
    }
}
