using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Crash reports a previous run left behind: listed by name, read as text with their time, removed.
    // The list is read once per process, on first use, oldest first; reports stored later are not seen.
    public sealed class CrashReport
    {
        private static readonly object s_ReportsLock;
        private static List<CrashReport> s_Reports;

        private readonly string id;
        public readonly string text;
        public readonly DateTime time;

        static CrashReport()
        {
            s_ReportsLock = new object();
        }

        private CrashReport(string id, DateTime time, string text)
        {
            this.id = id;
            this.time = time;
            this.text = text;
        }

        public static CrashReport[] allReports
        {
            get
            {
                PopulateReports();
                lock (s_ReportsLock)
                    return s_Reports.ToArray();
            }
        }

        public static CrashReport newestReport
        {
            get
            {
                PopulateReports();
                lock (s_ReportsLock)
                    return s_Reports.Count > 0 ? s_Reports[s_Reports.Count - 1] : null;
            }
        }

        public static void RemoveAllReports()
        {
            foreach (CrashReport report in allReports)
                report.Remove();
        }

        public void Remove()
        {
            if (RemoveReport(id))
                lock (s_ReportsLock)
                    s_Reports.Remove(this);
        }

        private static int CompareByTime(CrashReport c1, CrashReport c2)
        {
            return c1.time.CompareTo(c2.time);
        }

        private static void PopulateReports()
        {
            lock (s_ReportsLock)
            {
                if (s_Reports != null)
                    return;
                string[] ids = GetReports();
                s_Reports = new List<CrashReport>(ids.Length);
                DateTime epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
                foreach (string id in ids)
                {
                    double seconds = 0.0;
                    string text = null;
                    GetReportData(id, out seconds, out text);
                    s_Reports.Add(new CrashReport(id, epoch.AddSeconds(seconds), text));
                }
                s_Reports.Sort(CompareByTime);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string[] GetReports();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetReportData(string id, out double secondsSinceUnixEpoch, out string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool RemoveReport(string id);
    }
}
