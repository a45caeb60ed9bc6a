#pragma once

// Stored crash reports for scripts (VorelEngine.CrashReport): the folder "CrashReports" under the
// caches folder, its listing, a report read as text with its time, and removal. Names that are
// empty, contain "/", "\" or NUL, or are "." or "..", are refused: nothing is read or removed.
// Main thread.

#include <string>
#include <vector>

std::string CrashReportsFolder();
// File names in the order of the directory listing; empty when the folder is missing or empty.
std::vector<std::string> ListCrashReports();
// Fills text and time (seconds since 1970 cut to whole seconds, 0 without a time) when the report
// decodes; otherwise prints "CrashReporter: failed to init crash report\n" and leaves both as they
// were. Answers whether they were filled.
bool GetCrashReportData(const std::string& name, double& time, std::string& text);
bool RemoveCrashReport(const std::string& name);
bool IsAcceptableCrashReportName(const std::string& name);
// Installs the fatal-signal handler writing into CrashReportsFolder (process entry).
void InstallPlatformCrashReporter();
