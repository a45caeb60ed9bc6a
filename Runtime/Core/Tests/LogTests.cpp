#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogConsoleCapture.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
struct HeardEntry
{
    std::string message;
    std::string stackTrace;
    LogType type;
};

std::vector<HeardEntry> g_Heard;

void RecordingListener(const char* message, const char* stackTrace, LogType type)
{
    g_Heard.push_back({message, stackTrace, type});
}

// Logs again from inside the listener: the inner entry must vanish.
void ReenteringListener(const char* message, const char* stackTrace, LogType type)
{
    g_Heard.push_back({message, stackTrace, type});
    WriteLogEntry("inner message", 0, "", 7, kLogModeEngineError);
}

std::vector<int> g_OutputLevels;
std::string g_OutputText;
int g_OutputResult = 0;

int RecordingOutput(int level, const char* format, va_list args)
{
    g_OutputLevels.push_back(level);
    g_OutputText += FormatStringV(format, args);
    return g_OutputResult;
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::SetMainThread();
        g_Heard.clear();
        g_OutputLevels.clear();
        g_OutputText.clear();
        g_OutputResult = 0;
    }

    void TearDown() override
    {
        SetScriptLogCallback(nullptr, false);
        SetLogPreprocessHook(nullptr);
        SetLogOutputCallback(nullptr);
    }
};

struct ConsoleFormatCase
{
    const char* name;
    bool throughWriteLogEntry;
    const char* message;
    const char* consoleStackTrace;  // LogEntryCore only; null = absent
    int errorNum;
    const char* file;
    int line;
    const char* expected;
};

class LogConsoleFormatTest : public LogTest, public ::testing::WithParamInterface<ConsoleFormatCase>
{
};

TEST_P(LogConsoleFormatTest, PrintsTheExactConsoleLine)
{
    const ConsoleFormatCase& c = GetParam();
    ConsolePipeCapture capture;
    if (c.throughWriteLogEntry)
        WriteLogEntry(c.message, c.errorNum, c.file, c.line, kLogModeEngineError);
    else
        LogEntryCore(c.message, nullptr, c.consoleStackTrace, c.errorNum, c.file, c.line, kLogModeEngineError, 0, 0);
    EXPECT_EQ(std::string(c.expected), capture.Finish());
}

const ConsoleFormatCase kConsoleFormatCases[] = {
    {"EngineEntryIsMultiLine", true, "Shader failed", nullptr, 0, "", 294,
     "Shader failed\n \n(Filename:  Line: 294)\n\n"},
    {"EngineEntryWithErrorNumber", true, "Open failed", nullptr, 13, "", 40,
     "Open failed\n \n(Error: 13 Filename:  Line: 40)\n\n"},
    {"StackTraceWithErrorNumber", false, "Boom", "at Foo()\nat Bar()", 5, "Foo.cs", 12,
     "Boom\nat Foo()\nat Bar() \n(Error: 5 Filename: Foo.cs Line: 12)\n\n"},
    {"StackTraceWithoutErrorNumber", false, "Boom", "at Foo()", 0, "Foo.cs", 3,
     "Boom\nat Foo() \n(Filename: Foo.cs Line: 3)\n\n"},
    {"NoStackTraceOneLine", false, "Plain", nullptr, 0, "a.cpp", 9, "Plain (Filename: a.cpp Line: 9)\n"},
    {"NoStackTraceOneLineWithError", false, "Plain", nullptr, -2, "a.cpp", 9,
     "Plain (Error: -2 Filename: a.cpp Line: 9)\n"},
    {"NoStackTraceButMultiLineMessage", false, "two\nlines", nullptr, 0, "", 1,
     "two\nlines \n(Filename:  Line: 1)\n\n"},
};

INSTANTIATE_TEST_SUITE_P(Formats, LogConsoleFormatTest, ::testing::ValuesIn(kConsoleFormatCases),
                         [](const ::testing::TestParamInfo<ConsoleFormatCase>& info) { return info.param.name; });

struct ModeCase
{
    uint32_t mode;
    LogType type;
    int level;
};

class LogModeTest : public LogTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(LogModeTest, ModeGivesTypeToListenerAndLevelToConsole)
{
    const ModeCase& c = GetParam();
    EXPECT_EQ(c.type, LogTypeForMode(c.mode));
    EXPECT_EQ(c.level, ConsoleLevelForMode(c.mode));

    SetScriptLogCallback(RecordingListener, false);
    SetLogOutputCallback(RecordingOutput);
    WriteLogEntry("m", 0, "", 1, c.mode);
    ASSERT_EQ(1u, g_Heard.size());
    EXPECT_EQ(c.type, g_Heard[0].type);
    ASSERT_EQ(1u, g_OutputLevels.size());
    EXPECT_EQ(c.level, g_OutputLevels[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LogModeTest,
    ::testing::Values(ModeCase{0x1, kLogTypeError, 0}, ModeCase{0x11, kLogTypeError, 0},
                      ModeCase{0x8011, kLogTypeError, 0}, ModeCase{0x40001, kLogTypeError, 0},
                      ModeCase{0x44, kLogTypeError, 3}, ModeCase{0x804, kLogTypeError, 3},
                      ModeCase{0x2, kLogTypeAssert, 1}, ModeCase{0x200, kLogTypeWarning, 2},
                      ModeCase{0x4, kLogTypeLog, 3}, ModeCase{0x4400, kLogTypeLog, 3},
                      ModeCase{0x4200, kLogTypeWarning, 2}, ModeCase{0x4100, kLogTypeError, 0},
                      ModeCase{0x20104, kLogTypeException, 3}, ModeCase{0x1000, kLogTypeWarning, 0},
                      ModeCase{0x100000, kLogTypeError, 0}, ModeCase{0x0, kLogTypeLog, 0},
                      ModeCase{0x8000, kLogTypeLog, 0}));

TEST_F(LogTest, MessageLoggedFromInsideTheListenerIsDeliveredNowhere)
{
    SetScriptLogCallback(ReenteringListener, false);
    ConsolePipeCapture capture;
    WriteLogEntry("outer message", 0, "", 5, kLogModeEngineError);
    const std::string console = capture.Finish();
    ASSERT_EQ(1u, g_Heard.size());
    EXPECT_EQ("outer message", g_Heard[0].message);
    EXPECT_EQ("outer message\n \n(Filename:  Line: 5)\n\n", console);

    // The flag is cleared after routing: the next entry goes through again.
    WriteLogEntry("next", 0, "", 6, kLogModeEngineError);
    EXPECT_EQ(2u, g_Heard.size());
}

TEST_F(LogTest, ListenerHearsOtherThreadsOnlyWhenInstalledForAnyThread)
{
    SetLogOutputCallback(RecordingOutput);
    SetScriptLogCallback(RecordingListener, false);
    std::thread([] { WriteLogEntry("from worker", 0, "", 1, kLogModeEngineLog); }).join();
    EXPECT_TRUE(g_Heard.empty());
    EXPECT_NE(std::string::npos, g_OutputText.find("from worker"));

    SetScriptLogCallback(RecordingListener, true);
    std::thread([] { WriteLogEntry("from worker", 0, "", 1, kLogModeEngineLog); }).join();
    ASSERT_EQ(1u, g_Heard.size());
    EXPECT_EQ("from worker", g_Heard[0].message);
}

TEST_F(LogTest, ListenerGetsTheScriptStackTraceOfLogEntryCore)
{
    SetLogOutputCallback(RecordingOutput);
    SetScriptLogCallback(RecordingListener, false);
    LogEntryCore("Exception", "script trace", "console trace", 0, "", 1, kLogModeManagedException, 0, 0);
    ASSERT_EQ(1u, g_Heard.size());
    EXPECT_EQ("script trace", g_Heard[0].stackTrace);
    EXPECT_EQ(kLogTypeException, g_Heard[0].type);
    EXPECT_EQ(std::vector<int>{3}, g_OutputLevels);
    EXPECT_EQ("Exception\nconsole trace \n(Filename:  Line: 1)\n\n", g_OutputText);
}

TEST_F(LogTest, OutputCallbackDecidesWhetherStandardOutputGetsTheLine)
{
    SetLogOutputCallback(RecordingOutput);
    {
        g_OutputResult = 0;
        ConsolePipeCapture capture;
        PrintConsole("swallowed %d\n", 1);
        EXPECT_EQ("", capture.Finish());
    }
    {
        g_OutputResult = 1;
        ConsolePipeCapture capture;
        PrintConsole("copied %d\n", 2);
        EXPECT_EQ("copied 2\n", capture.Finish());
    }
    EXPECT_EQ("swallowed 1\ncopied 2\n", g_OutputText);
    EXPECT_EQ((std::vector<int>{kConsoleLevelPrint, kConsoleLevelPrint}), g_OutputLevels);
}

void FillingPreprocessHook(const char* message, std::string& scriptStackTrace, std::string& consoleStackTrace,
                           int errorNum, std::string& file, int& line, uint32_t mode, int instanceID)
{
    scriptStackTrace = "script: " + std::string(message);
    consoleStackTrace = "console trace";
    file = "Moved.cpp";
    line = line + 100;
}

TEST_F(LogTest, PreprocessHookFillsStackTracesAndMovesFileAndLine)
{
    SetScriptLogCallback(RecordingListener, false);
    SetLogPreprocessHook(FillingPreprocessHook);
    ConsolePipeCapture capture;
    WriteLogEntry("hooked", 0, "", 1, kLogModeEngineWarning);
    EXPECT_EQ("hooked\nconsole trace \n(Filename: Moved.cpp Line: 101)\n\n", capture.Finish());
    ASSERT_EQ(1u, g_Heard.size());
    EXPECT_EQ("script: hooked", g_Heard[0].stackTrace);
}

TEST_F(LogTest, MacrosCarryTheCallerLineAndAnEmptyFile)
{
    SetLogOutputCallback(RecordingOutput);
    const int line = __LINE__ + 1;
    VOREL_ERROR(std::string("macro error"));
    EXPECT_EQ(FormatString("macro error\n \n(Filename:  Line: %d)\n\n", line), g_OutputText);
}

TEST(FormatString, FormatsLikePrintfAndCutsAtTheBuffer)
{
    EXPECT_EQ("7 of 0x1f: ok", FormatString("%d of 0x%x: %s", 7, 31, "ok"));
    const std::string big(20000, 'q');
    const std::string cut = FormatString("%s", big.c_str());
    EXPECT_EQ(10239u, cut.size());
    EXPECT_EQ(big.substr(0, 10239), cut);
    EXPECT_EQ(std::string(10239, 'q'), FormatString("%s", std::string(10239, 'q').c_str()));
}

TEST(FormatString, TempFormIsCutTheSameWayAndFreedUnderItsLabel)
{
    char* text = FormatStringTemp("%s-%d", "report", 78);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("report-78", text);
    MemFree(text, kMemTempAlloc);

    const std::string big(20000, 'r');
    char* cut = FormatStringTemp("%s", big.c_str());
    ASSERT_NE(nullptr, cut);
    EXPECT_EQ(10239u, std::strlen(cut));
    MemFree(cut, kMemTempAlloc);
}

TEST_F(LogTest, LongTextIsCutIntoLinesOfTheLimit)
{
    ConsolePipeCapture capture;
    const std::string line(3000, 'x');
    PrintConsoleLongText(line.c_str(), -1);
    const std::string out = capture.Finish();
    EXPECT_EQ(std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" + std::string(954, 'x') + "\n", out);
}

TEST_F(LogTest, LongTextSkipsRunsOfLineBreaks)
{
    ConsolePipeCapture capture;
    PrintConsoleLongText("\r\n\nabcdefg\r\n\r\nhi\njk\r", 4);
    EXPECT_EQ("abcd\nefg\nhi\njk\n", capture.Finish());
}

TEST(ConsoleLogPath, IsEmpty)
{
    EXPECT_EQ("", GetConsoleLogPath());
}
}  // namespace
