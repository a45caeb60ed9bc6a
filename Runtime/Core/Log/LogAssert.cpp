#include "Runtime/Core/Log/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/RawCallGuard.h"

namespace
{
// Hooks are replaced at any time by their setters and read on every entry without a lock.
std::atomic<ScriptLogCallback> g_ScriptLogCallback{nullptr};
std::atomic<bool> g_ScriptLogCallbackAnyThread{false};
std::atomic<LogPreprocessHook> g_LogPreprocessHook{nullptr};
std::atomic<LogOutputCallback> g_LogOutputCallback{nullptr};

// Set while this thread routes an entry: a message logged from inside a hook is dropped.
thread_local bool t_RoutingLogEntry = false;

const int kDefaultLongTextLine = 1023;
}

LogType LogTypeForMode(uint32_t mode)
{
    if (mode & kLogModeException)
        return kLogTypeException;
    if (mode & kLogModeErrorMask)
        return kLogTypeError;
    if (mode & kLogModeAssert)
        return kLogTypeAssert;
    if (mode & kLogModeWarningMask)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int ConsoleLevelForMode(uint32_t mode)
{
    if (mode & kLogModeConsoleLogMask)
        return 3;
    if (mode & kLogModeConsoleWarningMask)
        return 2;
    if (mode & kLogModeAssert)
        return 1;
    return 0;
}

void SetScriptLogCallback(ScriptLogCallback callback, bool anyThread)
{
    g_ScriptLogCallbackAnyThread.store(anyThread, std::memory_order_relaxed);
    g_ScriptLogCallback.store(callback, std::memory_order_release);
}

void SetLogPreprocessHook(LogPreprocessHook hook)
{
    g_LogPreprocessHook.store(hook, std::memory_order_release);
}

LogPreprocessHook GetLogPreprocessHook() { return g_LogPreprocessHook.load(std::memory_order_acquire); }

void SetLogOutputCallback(LogOutputCallback callback)
{
    g_LogOutputCallback.store(callback, std::memory_order_release);
}

LogOutputCallback GetLogOutputCallback() { return g_LogOutputCallback.load(std::memory_order_acquire); }

namespace
{
void PrintConsoleLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintConsoleLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(level, format, args);
    va_end(args);
}
}

void LogEntryCore(const char* message, const char* scriptStackTrace, const char* consoleStackTrace,
                  int errorNum, const char* file, int line, uint32_t mode, int instanceID, int identifier)
{
    const LogType type = LogTypeForMode(mode);
    if (t_RoutingLogEntry)
        return;
    t_RoutingLogEntry = true;

    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    if (ScriptLogCallback listener = g_ScriptLogCallback.load(std::memory_order_acquire))
    {
        if (g_ScriptLogCallbackAnyThread.load(std::memory_order_relaxed) || Thread::CurrentThreadIsMainThread())
            listener(message, scriptStackTrace ? scriptStackTrace : "", type);
    }

    std::string consoleText(message);
    if (consoleStackTrace != nullptr)
    {
        consoleText += '\n';
        consoleText += consoleStackTrace;
    }

    const int level = ConsoleLevelForMode(mode);
    const bool multiLine = consoleText.find('\n') != std::string::npos;
    if (errorNum != 0)
    {
        if (multiLine)
            PrintConsoleLevel(level, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(),
                              (long)errorNum, file, (long)line);
        else
            PrintConsoleLevel(level, "%s (Error: %li Filename: %s Line: %li)\n", consoleText.c_str(),
                              (long)errorNum, file, (long)line);
    }
    else
    {
        if (multiLine)
            PrintConsoleLevel(level, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file, (long)line);
        else
            PrintConsoleLevel(level, "%s (Filename: %s Line: %li)\n", consoleText.c_str(), file, (long)line);
    }

    t_RoutingLogEntry = false;
}

void WriteLogEntry(const char* message, int errorNum, const char* file, int line, uint32_t mode,
                   int instanceID, int identifier)
{
    CheckNotInsideRawCall("WriteLogEntry");
    std::string scriptStackTrace;
    std::string consoleStackTrace;
    std::string fileName(file ? file : "");
    if (LogPreprocessHook hook = g_LogPreprocessHook.load(std::memory_order_acquire))
        hook(message ? message : "", scriptStackTrace, consoleStackTrace, errorNum, fileName, line, mode, instanceID);
    LogEntryCore(message, scriptStackTrace.c_str(), consoleStackTrace.c_str(), errorNum, fileName.c_str(), line,
                 mode, instanceID, identifier);
}

void PrintConsoleV(int level, const char* format, va_list args)
{
    if (LogOutputCallback callback = g_LogOutputCallback.load(std::memory_order_acquire))
    {
        va_list copy;
        va_copy(copy, args);
        const int result = callback(level, format, copy);
        va_end(copy);
        if (result != 1)
            return;
    }
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleV(kConsoleLevelPrint, format, args);
    va_end(args);
}

void PrintConsoleLongText(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    const size_t limit = maxLineLength < 0 ? kDefaultLongTextLine : (size_t)maxLineLength;
    if (limit == 0)
        return;
    std::string piece;
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p != '\0')
    {
        size_t length = 0;
        while (p[length] != '\0' && p[length] != '\n' && p[length] != '\r' && length < limit)
            ++length;
        piece.assign(p, length);
        PrintConsole("%s\n", piece.c_str());
        p += length;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

std::string FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return std::string();
    const size_t length = (size_t)written < sizeof(buffer) ? (size_t)written : sizeof(buffer) - 1;
    return std::string(buffer, length);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

char* FormatStringTemp(const char* format, ...)
{
    char buffer[kFormatStringBufferSize];
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        written = 0;
    const size_t length = (size_t)written < sizeof(buffer) ? (size_t)written : sizeof(buffer) - 1;
    char* text = static_cast<char*>(VOREL_MALLOC_NULL(kMemTempAlloc, length + 1));
    if (text == nullptr)
        return nullptr;
    memcpy(text, buffer, length);
    text[length] = '\0';
    return text;
}

std::string GetConsoleLogPath()
{
    return std::string();
}
