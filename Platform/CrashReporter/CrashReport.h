#pragma once

// The crash reporter package: a fatal-signal handler that writes one report file with
// async-signal-safe calls only, and the reader of those files (decoder, text formatter, the
// report's time). Report format, little-endian:
//   "VorelCrashReport" (16 bytes), format version u32 (1), flags u32 (bit 0: has a time),
//   seconds since 1970 i64, nanoseconds u32 (below 10^9), signal i32, crashing thread id u64,
//   backtrace length u32 (at most 64 KB), backtrace text, FNV-1a 32 of every byte before it.
// The decoder refuses anything else: other magic or version, unknown flags, lengths that do not
// match the bytes, a checksum that does not match.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CrashReport
{
    bool hasTimestamp = false;
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    int signal = 0;
    uint64_t threadID = 0;
    std::string backtrace;
};

enum
{
    kCrashReportFormatVersion = 1,
    kCrashReportMaxBacktrace = 64 * 1024,
    kCrashReportTextFormatStandard = 0
};

// The encoded bytes of a report (tests and tools; the handler encodes into a fixed buffer).
std::vector<unsigned char> EncodeCrashReport(const CrashReport& report);
// False for bytes that are not one complete report.
bool DecodeCrashReport(const void* bytes, size_t size, CrashReport& report);
// The report as text in the given format (only 0, the standard text form, exists); empty for
// another format.
std::string FormatCrashReport(const CrashReport& report, int format);
// The report's time in seconds since 1970, fraction included; false when it has none.
bool GetCrashReportTimestamp(const CrashReport& report, double& seconds);

// Installs the handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on an alternate stack; a
// fatal signal writes one report into the folder (created now) and then ends the process with
// the signal's default action. Call once at process entry; false when the folder cannot be made.
bool InstallCrashReporter(const std::string& folder);
