// The tests' log recorder: what each hook gives it, nesting that gives every hook back to what held
// it before (in any order), passing on, and recording from other threads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
std::vector<std::string> g_Foreign;

// A hook of someone else's, replaced by a recorder and expected back after it.
void ForeignHook(const char* message, std::string&, std::string&, int, std::string& file, int& line, uint32_t, int)
{
    g_Foreign.push_back(message);
    file = "Foreign.cpp";
    line = 77;
}

int ForeignConsole(int, const char* format, va_list args)
{
    g_Foreign.push_back(FormatStringV(format, args));
    return 0;
}

class LogRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::SetMainThread();
        g_Foreign.clear();
    }
    void TearDown() override
    {
        SetScriptLogCallback(nullptr, false);
        SetLogPreprocessHook(nullptr);
        SetLogOutputCallback(nullptr);
    }
};
}

TEST_F(LogRecorderTest, EachSourceKeepsWhatItsHookGives)
{
    LogRecorder preprocessed(LogRecorder::kPreprocess);
    LogRecorder heard(LogRecorder::kScriptLog);
    LogRecorder console(LogRecorder::kConsole);
    WriteLogEntry("first warning", 0, "Some.cpp", 12, kLogModeEngineWarning, 34);
    VOREL_ERROR("an error");

    const std::vector<LogRecorder::Entry> entries = preprocessed.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("first warning", entries[0].message);
    EXPECT_EQ(kLogTypeWarning, entries[0].type);
    EXPECT_EQ(uint32_t(kLogModeEngineWarning), entries[0].mode);
    EXPECT_EQ(34, entries[0].instanceID);
    EXPECT_EQ("Some.cpp", entries[0].file);
    EXPECT_EQ(12, entries[0].line);
    EXPECT_EQ(kLogTypeError, entries[1].type);

    EXPECT_EQ((std::vector<std::string>{"first warning", "an error"}), heard.Messages());
    EXPECT_EQ(kLogTypeError, heard.Entries()[1].type);

    ASSERT_EQ(2u, console.Size());
    EXPECT_EQ("first warning\n \n(Filename: Some.cpp Line: 12)\n\n", console.Messages()[0]);
    EXPECT_EQ(2, console.Entries()[0].level);
    EXPECT_EQ(console.Messages()[0] + console.Messages()[1], console.Text());
}

TEST_F(LogRecorderTest, CountsMatchContainedExactAndLeadingText)
{
    LogRecorder log;
    for (const char* message : {"Failed to open a.bin", "Failed to open", "open failed", "Failed to open b.bin"})
        VOREL_LOG(message);
    EXPECT_EQ(4u, log.Count("open"));
    EXPECT_TRUE(log.Contains("a.bin"));
    EXPECT_FALSE(log.Contains("c.bin"));
    EXPECT_EQ(1u, log.CountExact("Failed to open"));
    EXPECT_EQ(3u, log.CountPrefix("Failed to open"));
    EXPECT_EQ(2u, CountOccurrences("aaa", "aa")) << "overlapping occurrences count";

    EXPECT_EQ(4u, log.Take().size());
    EXPECT_TRUE(log.Empty());
    VOREL_LOG("again");
    log.Clear();
    EXPECT_EQ(0u, log.Size());
    VOREL_LOG("then: Failed to open c.bin");
    EXPECT_EQ(1u, log.Count("Failed to open"));
    EXPECT_EQ(0u, log.CountPrefix("Failed to open")) << "a match inside a message is no prefix";
}

// Nested recorders take the hook in turn; each end gives it back to what held it before, whatever
// the order of the ends. A foreign hook replaced by the first recorder is back after the last.
TEST_F(LogRecorderTest, NestedRecordersGiveTheHookBackInAnyOrder)
{
    SetLogPreprocessHook(&ForeignHook);
    {
        auto outer = std::make_unique<LogRecorder>(LogRecorder::kPreprocess);
        VOREL_LOG("one");
        {
            LogRecorder inner(LogRecorder::kPreprocess);
            VOREL_LOG("two");
            EXPECT_EQ((std::vector<std::string>{"two"}), inner.Messages());
        }
        VOREL_LOG("three");
        EXPECT_EQ((std::vector<std::string>{"one", "three"}), outer->Messages());

        LogRecorder later(LogRecorder::kPreprocess);
        outer.reset();  // ends before the recorder installed after it
        VOREL_LOG("four");
        EXPECT_EQ((std::vector<std::string>{"four"}), later.Messages());
        EXPECT_TRUE(g_Foreign.empty());
    }
    EXPECT_EQ(&ForeignHook, GetLogPreprocessHook());
    VOREL_LOG("five");
    EXPECT_EQ((std::vector<std::string>{"five"}), g_Foreign);

    {
        LogRecorder outer(LogRecorder::kScriptLog);
        {
            LogRecorder inner(LogRecorder::kScriptLogMainThread);
            std::thread([] { VOREL_LOG("from a worker"); }).join();
            VOREL_LOG("main");
            EXPECT_EQ((std::vector<std::string>{"main"}), inner.Messages()) << "the main thread's only";
        }
        std::thread([] { VOREL_LOG("from a worker"); }).join();
        EXPECT_EQ((std::vector<std::string>{"from a worker"}), outer.Messages()) << "any thread again";
    }
}

// Passed on, an entry reaches what was installed before first (a preprocess hook there may move
// file and line), then the recorder; a console line reaches the callback before or standard output.
TEST_F(LogRecorderTest, PassOnHandsTheEntryToWhatWasInstalledBefore)
{
    SetLogPreprocessHook(&ForeignHook);
    {
        LogRecorder below(LogRecorder::kPreprocess, LogRecorder::kPassOn);
        LogRecorder above(LogRecorder::kPreprocess, LogRecorder::kPassOn);
        WriteLogEntry("moved", 0, "Mine.cpp", 5, kLogModeEngineLog);
        EXPECT_EQ((std::vector<std::string>{"moved"}), g_Foreign);
        EXPECT_EQ(1u, below.Size());
        ASSERT_EQ(1u, above.Size());
        EXPECT_EQ("Foreign.cpp", above.Entries()[0].file);
        EXPECT_EQ(77, above.Entries()[0].line);
    }
    g_Foreign.clear();
    SetLogOutputCallback(&ForeignConsole);
    {
        LogRecorder kept(LogRecorder::kConsole);
        PrintConsole("kept %d\n", 1);
        LogRecorder passed(LogRecorder::kConsole, LogRecorder::kPassOn);
        PrintConsole("passed %d\n", 2);
        EXPECT_EQ("passed 2\n", passed.Text());
        EXPECT_EQ("kept 1\npassed 2\n", kept.Text()) << "passed on to the recorder below";
    }
    EXPECT_TRUE(g_Foreign.empty()) << "a recorder that keeps its lines ends the chain";
    EXPECT_EQ(&ForeignConsole, GetLogOutputCallback());
}

TEST_F(LogRecorderTest, RecordsFromManyThreadsWhileBeingRead)
{
    LogRecorder heard(LogRecorder::kScriptLog);
    LogRecorder printed(LogRecorder::kConsole);
    const size_t kThreads = 4, kEach = 100;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (size_t i = 0; i < kEach; ++i)
                VOREL_LOG("worker entry");
        });
    while (heard.Count("worker entry") < kThreads * kEach)
        std::this_thread::yield();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kThreads * kEach, heard.Size());
    EXPECT_EQ(kThreads * kEach, CountOccurrences(printed.Text(), "worker entry"));
}

TEST_F(LogRecorderTest, StopKeepsTheEntriesAndEndsTheRecording)
{
    LogRecorder log(LogRecorder::kConsole);
    PrintConsole("before\n");
    log.Stop();
    EXPECT_EQ(nullptr, GetLogOutputCallback());
    LogRecorder next(LogRecorder::kConsole);
    PrintConsole("after\n");
    EXPECT_EQ("before\n", log.Text());
    EXPECT_EQ("after\n", next.Text());
}
