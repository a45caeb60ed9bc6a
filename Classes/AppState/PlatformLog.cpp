#include "Classes/AppState/PlatformLog.h"

#include <cstdio>
#include <string>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace PlatformLogDetail
{
void WriteLogPrefix(std::string& out)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm t;
    localtime_r(&tv.tv_sec, &t);
    char buffer[96];
    snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d.%03d vorel-player[%d:%ld] ", t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, (int)(tv.tv_usec / 1000), (int)getpid(),
             (long)syscall(SYS_gettid));
    out += buffer;
}

// Each line of the text gets the prefix; a missing final newline is added.
void WriteSystemLog(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        WriteLogPrefix(out);
        out.append(text, start, end - start);
        out += '\n';
        start = end + 1;
    }
    fwrite(out.data(), 1, out.size(), stderr);
    fflush(stderr);
}

std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string text((size_t)n + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize((size_t)n);
    return text;
}
} // namespace PlatformLogDetail

using namespace PlatformLogDetail;

int LogToNSLog(int, const char* format, va_list args)
{
    WriteSystemLog(FormatV(format, args));
    // The engine's console treats 1 as "print to standard output as well": the text went to the
    // system log instead.
    return 0;
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteSystemLog(FormatV(format, args));
    va_end(args);
}
