#include "Platform/CrashReporter/CrashReport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
const char kMagic[16] = {'V', 'o', 'r', 'e', 'l', 'C', 'r', 'a', 's', 'h', 'R', 'e', 'p', 'o', 'r', 't'};
const size_t kFixedSize = 16 + 4 + 4 + 8 + 4 + 4 + 8 + 4; // up to the backtrace text
const size_t kChecksumSize = 4;

uint32_t Fnv1a(const unsigned char* bytes, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

// Little-endian writes into a fixed buffer; used by the signal handler too (no allocation).
struct Writer
{
    unsigned char* out;
    size_t capacity;
    size_t size = 0;
    void Bytes(const void* data, size_t n)
    {
        if (size + n > capacity)
            n = capacity - size;
        std::memcpy(out + size, data, n);
        size += n;
    }
    void U32(uint32_t v)
    {
        unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
        Bytes(b, 4);
    }
    void U64(uint64_t v)
    {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
};

uint32_t ReadU32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t ReadU64(const unsigned char* p) { return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32; }

// Encodes into the buffer; answers the size. The buffer holds kFixedSize + backtrace + 4.
size_t EncodeInto(unsigned char* buffer, size_t capacity, bool hasTime, int64_t seconds, uint32_t nanoseconds, int signal,
                  uint64_t thread, const char* backtrace, size_t backtraceLength)
{
    if (backtraceLength > kCrashReportMaxBacktrace)
        backtraceLength = kCrashReportMaxBacktrace;
    Writer w{buffer, capacity};
    w.Bytes(kMagic, sizeof(kMagic));
    w.U32(kCrashReportFormatVersion);
    w.U32(hasTime ? 1u : 0u);
    w.U64(uint64_t(seconds));
    w.U32(nanoseconds);
    w.U32(uint32_t(signal));
    w.U64(thread);
    w.U32(uint32_t(backtraceLength));
    w.Bytes(backtrace, backtraceLength);
    w.U32(Fnv1a(buffer, w.size));
    return w.size;
}

// The handler's state, prepared at installation so that the handler allocates nothing.
char gFolder[4096];
size_t gFolderLength = 0;
unsigned char gReportBuffer[kFixedSize + kCrashReportMaxBacktrace + kChecksumSize];
char gBacktraceText[kCrashReportMaxBacktrace];
volatile sig_atomic_t gHandling = 0;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

size_t AppendText(char* out, size_t at, size_t capacity, const char* text)
{
    while (*text && at < capacity)
        out[at++] = *text++;
    return at;
}

size_t AppendNumber(char* out, size_t at, size_t capacity, uint64_t value, unsigned base)
{
    char digits[24];
    int n = 0;
    do
    {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && n < 24);
    while (n > 0 && at < capacity)
        out[at++] = digits[--n];
    return at;
}

void HandleFatalSignal(int signal, siginfo_t*, void*)
{
    if (gHandling)
        _exit(128 + signal);
    gHandling = 1;
    struct timespec now;
    bool hasTime = clock_gettime(CLOCK_REALTIME, &now) == 0;
    uint64_t thread = uint64_t(syscall(SYS_gettid));
    void* frames[64];
    int count = backtrace(frames, 64);
    size_t length = 0;
    for (int i = 0; i < count; ++i)
    {
        length = AppendText(gBacktraceText, length, sizeof(gBacktraceText), "#");
        length = AppendNumber(gBacktraceText, length, sizeof(gBacktraceText), uint64_t(i), 10);
        length = AppendText(gBacktraceText, length, sizeof(gBacktraceText), " 0x");
        length = AppendNumber(gBacktraceText, length, sizeof(gBacktraceText), uint64_t(reinterpret_cast<uintptr_t>(frames[i])), 16);
        length = AppendText(gBacktraceText, length, sizeof(gBacktraceText), "\n");
    }
    size_t size = EncodeInto(gReportBuffer, sizeof(gReportBuffer), hasTime, hasTime ? int64_t(now.tv_sec) : 0,
                             hasTime ? uint32_t(now.tv_nsec) : 0, signal, thread, gBacktraceText, length);

    char path[4096 + 64];
    size_t at = 0;
    std::memcpy(path, gFolder, gFolderLength);
    at = gFolderLength;
    at = AppendText(path, at, sizeof(path) - 1, "/crash-");
    at = AppendNumber(path, at, sizeof(path) - 1, hasTime ? uint64_t(now.tv_sec) : 0, 10);
    at = AppendText(path, at, sizeof(path) - 1, "-");
    at = AppendNumber(path, at, sizeof(path) - 1, uint64_t(getpid()), 10);
    at = AppendText(path, at, sizeof(path) - 1, ".vcr");
    path[at] = 0;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0)
    {
        size_t written = 0;
        while (written < size)
        {
            ssize_t n = write(fd, gReportBuffer + written, size - written);
            if (n <= 0 && errno != EINTR)
                break;
            if (n > 0)
                written += size_t(n);
        }
        close(fd);
    }
    // The default action ends the process with the signal.
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}
}

std::vector<unsigned char> EncodeCrashReport(const CrashReport& report)
{
    std::vector<unsigned char> bytes(kFixedSize + std::min<size_t>(report.backtrace.size(), kCrashReportMaxBacktrace) + kChecksumSize);
    size_t size = EncodeInto(bytes.data(), bytes.size(), report.hasTimestamp, report.seconds, report.nanoseconds,
                             report.signal, report.threadID, report.backtrace.data(), report.backtrace.size());
    bytes.resize(size);
    return bytes;
}

bool DecodeCrashReport(const void* data, size_t size, CrashReport& report)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    if (!p || size < kFixedSize + kChecksumSize || std::memcmp(p, kMagic, sizeof(kMagic)) != 0)
        return false;
    if (ReadU32(p + 16) != kCrashReportFormatVersion)
        return false;
    uint32_t flags = ReadU32(p + 20);
    if (flags & ~1u)
        return false;
    uint32_t nanoseconds = ReadU32(p + 32);
    uint32_t backtraceLength = ReadU32(p + 48);
    if (nanoseconds >= 1000000000u || backtraceLength > kCrashReportMaxBacktrace ||
        size != kFixedSize + backtraceLength + kChecksumSize)
        return false;
    if (ReadU32(p + kFixedSize + backtraceLength) != Fnv1a(p, kFixedSize + backtraceLength))
        return false;
    CrashReport decoded;
    decoded.hasTimestamp = (flags & 1u) != 0;
    decoded.seconds = int64_t(ReadU64(p + 24));
    decoded.nanoseconds = nanoseconds;
    decoded.signal = int(int32_t(ReadU32(p + 36)));
    decoded.threadID = ReadU64(p + 40);
    decoded.backtrace.assign(reinterpret_cast<const char*>(p + kFixedSize), backtraceLength);
    report = decoded;
    return true;
}

std::string FormatCrashReport(const CrashReport& report, int format)
{
    if (format != kCrashReportTextFormatStandard)
        return std::string();
    std::string text = "Crash report\n";
    char line[160];
    if (report.hasTimestamp)
    {
        time_t seconds = time_t(report.seconds);
        struct tm utc;
        char date[64] = "?";
        if (gmtime_r(&seconds, &utc))
            strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S UTC", &utc);
        std::snprintf(line, sizeof(line), "Date/Time: %s\n", date);
        text += line;
    }
    const char* name = report.signal > 0 && report.signal < NSIG ? strsignal(report.signal) : nullptr;
    std::snprintf(line, sizeof(line), "Signal: %d (%s)\n", report.signal, name ? name : "unknown");
    text += line;
    std::snprintf(line, sizeof(line), "Crashed thread: %llu\n", static_cast<unsigned long long>(report.threadID));
    text += line;
    text += "Backtrace:\n" + report.backtrace;
    if (!report.backtrace.empty() && report.backtrace.back() != '\n')
        text += "\n";
    return text;
}

bool GetCrashReportTimestamp(const CrashReport& report, double& seconds)
{
    if (!report.hasTimestamp)
        return false;
    seconds = double(report.seconds) + double(report.nanoseconds) / 1e9;
    return true;
}

bool InstallCrashReporter(const std::string& folder)
{
    if (folder.empty() || folder.size() >= sizeof(gFolder))
        return false;
    // Every parent too (the caches folder may not exist yet).
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    std::memcpy(gFolder, folder.data(), folder.size());
    gFolderLength = folder.size();
    // The first backtrace loads the unwinder; the handler must not be the one to do it.
    void* frames[2];
    backtrace(frames, 2);
    static unsigned char alternateStack[64 * 1024];
    stack_t stack;
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
    for (int signal : kSignals)
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_sigaction = &HandleFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    return true;
}
