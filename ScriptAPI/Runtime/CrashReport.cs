using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Crash reports a previous run left behind: listed by name, read as text with their time, removed.
    public sealed class CrashReport
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string[] GetReports();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetReportData(string id, out double secondsSinceUnixEpoch, out string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool RemoveReport(string id);
    }
}
