// Stored crash reports: a child that crashes leaves one report the next run lists, reads and
// removes; refused names; files that are no report; the decoder against damaged reports.

#include "Runtime/HostServices/CrashReportStorage.h"
#include "Classes/Tests/Services/DownloadTestSupport.h"
#include "Platform/CrashReporter/CrashReport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class CrashReportTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CACHE_HOME");
        m_Saved = old ? old : "";
        m_HadValue = old != nullptr;
        setenv("XDG_CACHE_HOME", m_Folder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_HadValue)
            setenv("XDG_CACHE_HOME", m_Saved.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    void WriteReportFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        RunCommand("mkdir -p '" + CrashReportsFolder() + "'");
        std::ofstream(CrashReportsFolder() + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    TemporaryFolder m_Folder;
    std::string m_Saved;
    bool m_HadValue = false;
};
}

TEST_F(CrashReportTest, CrashingChildLeavesOneReportTheNextRunListsReadsAndRemoves)
{
    EXPECT_TRUE(ListCrashReports().empty()); // the folder does not exist yet
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        InstallPlatformCrashReporter();
        raise(SIGSEGV);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::vector<std::string> reports = ListCrashReports();
    ASSERT_EQ(reports.size(), 1u);
    double time = -1.0;
    std::string text = "unset";
    ASSERT_TRUE(GetCrashReportData(reports[0], time, text));
    EXPECT_GT(time, 1.4e9);
    EXPECT_EQ(time, double(int64_t(time)));
    EXPECT_NE(text.find("Signal: 11"), std::string::npos) << text;
    EXPECT_NE(text.find("Backtrace:\n#0 0x"), std::string::npos) << text;
    EXPECT_TRUE(RemoveCrashReport(reports[0]));
    EXPECT_TRUE(ListCrashReports().empty());
    EXPECT_FALSE(RemoveCrashReport(reports[0]));
}

TEST_F(CrashReportTest, TimeIsCutToWholeSecondsAndOptional)
{
    CrashReport report;
    report.hasTimestamp = true;
    report.seconds = 1400000000;
    report.nanoseconds = 750000000;
    report.signal = SIGBUS;
    report.threadID = 77;
    report.backtrace = "#0 0x1\n";
    WriteReportFile("timed", EncodeCrashReport(report));
    report.hasTimestamp = false;
    WriteReportFile("untimed", EncodeCrashReport(report));
    double time = -1.0;
    std::string text;
    ASSERT_TRUE(GetCrashReportData("timed", time, text));
    EXPECT_EQ(time, 1400000000.0);
    EXPECT_NE(text.find("Date/Time: 2014-05-13 16:53:20 UTC"), std::string::npos) << text;
    EXPECT_NE(text.find("Crashed thread: 77"), std::string::npos) << text;
    ASSERT_TRUE(GetCrashReportData("untimed", time, text));
    EXPECT_EQ(time, 0.0);
    double seconds = 0.0;
    CrashReport decoded;
    std::vector<unsigned char> bytes = EncodeCrashReport(report);
    ASSERT_TRUE(DecodeCrashReport(bytes.data(), bytes.size(), decoded));
    EXPECT_FALSE(GetCrashReportTimestamp(decoded, seconds));
}

TEST_F(CrashReportTest, NonReportFileIsListedAndFailsToRead)
{
    WriteReportFile("notes.txt", {'h', 'e', 'l', 'l', 'o'});
    std::vector<std::string> reports = ListCrashReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "notes.txt");
    double time = 5.0;
    std::string text = "kept";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GetCrashReportData("notes.txt", time, text));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("CrashReporter: failed to init crash report\n"), std::string::npos) << printed;
    EXPECT_EQ(time, 5.0);
    EXPECT_EQ(text, "kept");
}

TEST_F(CrashReportTest, NamesThatLeaveTheFolderAreRefused)
{
    // A report one level up that a joined "../" would reach.
    CrashReport report;
    WriteReportFile("inside", EncodeCrashReport(report));
    std::vector<unsigned char> bytes = EncodeCrashReport(report);
    std::ofstream(m_Folder.Path() + "/vorel/outside", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("../outside"),
                                    std::string("a\\b"), std::string("in\0side", 7)})
    {
        double time = 0.0;
        std::string text;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(GetCrashReportData(name, time, text)) << name;
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(RemoveCrashReport(name)) << name;
    }
    std::ifstream outside(m_Folder.Path() + "/vorel/outside");
    EXPECT_TRUE(outside.good());
    EXPECT_EQ(ListCrashReports().size(), 1u);
}

TEST(CrashReportDecoder, RefusesEveryTruncationAndEveryFlippedByte)
{
    CrashReport report;
    report.hasTimestamp = true;
    report.seconds = 1700000000;
    report.nanoseconds = 1;
    report.signal = SIGSEGV;
    report.threadID = 1234;
    report.backtrace = "#0 0x400000\n#1 0x400100\n";
    std::vector<unsigned char> bytes = EncodeCrashReport(report);
    CrashReport decoded;
    ASSERT_TRUE(DecodeCrashReport(bytes.data(), bytes.size(), decoded));
    EXPECT_EQ(decoded.backtrace, report.backtrace);
    EXPECT_EQ(decoded.threadID, 1234u);
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(DecodeCrashReport(cut.data(), cut.size(), decoded)) << size;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<unsigned char> flipped = bytes;
            flipped[i] ^= (unsigned char)(1 << bit);
            EXPECT_FALSE(DecodeCrashReport(flipped.data(), flipped.size(), decoded)) << i << ":" << bit;
        }
    }
    std::vector<unsigned char> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(DecodeCrashReport(longer.data(), longer.size(), decoded));
    EXPECT_FALSE(DecodeCrashReport(nullptr, 0, decoded));
    EXPECT_EQ(FormatCrashReport(report, 1), "");
}
