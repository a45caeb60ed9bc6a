#pragma once

// The one log entry of the engine. Any thread may log; nothing here takes a lock or fails toward
// its caller. An entry goes to the pre-processing hook, then to the script log listener (main
// thread only unless installed for any thread) and to the console with its file and line.

#include <cstdarg>
#include <cstdint>
#include <string>

// The type the script log listener receives, derived from the mode bits of the entry.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4
};

// Bits of an entry's mode word. Only the masks decide the type and the console level; the other
// bits travel with the entry to the pre-processing hook.
enum LogModeBits : uint32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,           // with kLogModeError: the out-of-memory and similar reports
    kLogModeAssetError = 0x40,
    kLogModeScriptError = 0x100,
    kLogModeScriptWarning = 0x200,
    kLogModeScriptLog = 0x400,
    kLogModeCompileError = 0x800,
    kLogModeFromScript = 0x4000,    // logged by the script API's log call
    kLogModeReport = 0x8000,        // a memory report (with kLogModeError | kLogModeFatal)
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,

    // Type and console level, tested in the order LogTypeForMode / ConsoleLevelForMode use.
    kLogModeErrorMask = 0x102951,
    kLogModeWarningMask = 0x1280,
    kLogModeConsoleLogMask = 0x404,
    kLogModeConsoleWarningMask = 0x280
};

// Mode values the engine logs with.
enum : uint32_t
{
    kLogModeEngineError = kLogModeError,                                   // 0x1
    kLogModeEngineFatal = kLogModeError | kLogModeFatal,                   // 0x11
    kLogModeOutOfMemory = kLogModeError | kLogModeFatal | kLogModeReport,  // 0x8011
    kLogModeEngineWarning = kLogModeScriptWarning,                         // 0x200
    kLogModeEngineLog = kLogModeLog,                                       // 0x4
    kLogModeScriptApiLog = kLogModeFromScript | kLogModeScriptLog,         // 0x4400
    kLogModeScriptApiWarning = kLogModeFromScript | kLogModeScriptWarning, // 0x4200
    kLogModeScriptApiError = kLogModeFromScript | kLogModeScriptError,     // 0x4100
    kLogModeManagedException = kLogModeException | kLogModeScriptError | kLogModeLog // 0x20104
};

// The entry point of every diagnostic. File is "" for engine code; instanceID names the object
// concerned (0 none); identifier is carried through (0 in engine calls).
void WriteLogEntry(const char* message, int errorNum, const char* file, int line, uint32_t mode,
                   int instanceID = 0, int identifier = 0);

// The routing step under WriteLogEntry, for a caller that already has both stack traces (either
// may be null). A message logged while the same thread routes another one is dropped.
void LogEntryCore(const char* message, const char* scriptStackTrace, const char* consoleStackTrace,
                  int errorNum, const char* file, int line, uint32_t mode, int instanceID, int identifier);

LogType LogTypeForMode(uint32_t mode);
int ConsoleLevelForMode(uint32_t mode);

// Receives (message, script stack trace, type) of every entry.
typedef void (*ScriptLogCallback)(const char* message, const char* stackTrace, LogType type);
// Called first by WriteLogEntry; may fill both stack traces and change file and line.
typedef void (*LogPreprocessHook)(const char* message, std::string& scriptStackTrace,
                                  std::string& consoleStackTrace, int errorNum, std::string& file,
                                  int& line, uint32_t mode, int instanceID);
// Receives every console line; returning 1 lets the line reach standard output as well.
typedef int (*LogOutputCallback)(int level, const char* format, va_list args);

// Installs (or clears, with null) the listener; without anyThread it hears main-thread entries only.
void SetScriptLogCallback(ScriptLogCallback callback, bool anyThread);
void SetLogPreprocessHook(LogPreprocessHook hook);
LogPreprocessHook GetLogPreprocessHook();
void SetLogOutputCallback(LogOutputCallback callback);
LogOutputCallback GetLogOutputCallback();

enum { kConsoleLevelPrint = 5 };

// Console output without a log entry: through the output callback, then standard output, flushed.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleV(int level, const char* format, va_list args);
// Prints a long text line by line, cutting lines longer than maxLineLength (-1: 1023).
void PrintConsoleLongText(const char* text, int maxLineLength = -1);

enum { kFormatStringBufferSize = 10240 };

// printf formatting; output beyond kFormatStringBufferSize - 1 characters is cut.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);
// The same into a block of label 78 "TempAlloc" (free it with MemFree), for reports written while
// the default heap may be exhausted; null when even that block cannot be had.
char* FormatStringTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The console log file's path: empty, the console is standard output.
std::string GetConsoleLogPath();

namespace LogDetail
{
inline const char* Text(const char* s) { return s; }
inline const char* Text(const std::string& s) { return s.c_str(); }
}

// Engine logging: message is a C string or std::string; the entry carries the caller's line.
#define VOREL_LOG_ENTRY(message, mode, instanceID) \
    WriteLogEntry(::LogDetail::Text(message), 0, "", __LINE__, (mode), (instanceID), 0)
#define VOREL_ERROR(message) VOREL_LOG_ENTRY(message, kLogModeEngineError, 0)
#define VOREL_WARNING(message) VOREL_LOG_ENTRY(message, kLogModeEngineWarning, 0)
#define VOREL_LOG(message) VOREL_LOG_ENTRY(message, kLogModeEngineLog, 0)
#define VOREL_ERROR_OBJECT(message, instanceID) VOREL_LOG_ENTRY(message, kLogModeEngineError, instanceID)
#define VOREL_WARNING_OBJECT(message, instanceID) VOREL_LOG_ENTRY(message, kLogModeEngineWarning, instanceID)
#define VOREL_LOG_OBJECT(message, instanceID) VOREL_LOG_ENTRY(message, kLogModeEngineLog, instanceID)
// An error message formatted with printf arguments.
#define VOREL_ERROR_FORMAT(...) VOREL_LOG_ENTRY(FormatString(__VA_ARGS__), kLogModeEngineError, 0)
