// Whole player runs, each its own process: the start-up road to the end of the frames, the
// failures of the start stages with their console lines and exit codes, the quit from a frame,
// inactive ticks, log routing and the uncaught-exception logger.

#include "Classes/Tests/PlatformLayerTestSupport.h"
#include "Platform/Host/HostApplication.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <csignal>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace
{
class PlayerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/vorel-player-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
        if (!std::filesystem::exists(GetScriptingTestDataFolder() + "/mainData"))
            GTEST_SKIP() << "no scripting test Data folder (managed build only)";
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // A bundle "<root>/<name>" whose Data is: the whole test Data folder, only its Managed
    // folder, or empty.
    enum DataKind
    {
        kFullData,
        kManagedOnly,
        kEmptyData,
        kNoData,
        kTruncatedMainData // the Managed folder and the first 500 bytes of mainData
    };
    std::string MakeBundle(const std::string& name, DataKind kind)
    {
        const std::string bundle = m_Root + "/" + name;
        std::filesystem::create_directories(bundle);
        const std::string data = GetScriptingTestDataFolder();
        if (kind == kFullData)
            std::filesystem::create_directory_symlink(data, bundle + "/Data");
        else if (kind != kNoData)
        {
            std::filesystem::create_directories(bundle + "/Data");
            if (kind == kManagedOnly || kind == kTruncatedMainData)
                std::filesystem::create_directory_symlink(data + "/Managed", bundle + "/Data/Managed");
            if (kind == kTruncatedMainData)
            {
                std::ifstream in(data + "/mainData", std::ios::binary);
                std::string head(500, '\0');
                in.read(&head[0], std::streamsize(head.size()));
                std::ofstream(bundle + "/Data/mainData", std::ios::binary) << head;
            }
        }
        return bundle;
    }

    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const std::string path = m_Root + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    std::vector<std::string> PlayerArguments(const std::string& bundle, int frames)
    {
        return {"-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", std::to_string(frames),
                "-defaults", m_Root + "/UserDefaults"};
    }

    static int Counter(const std::string& out, const char* name)
    {
        std::smatch m;
        if (!std::regex_search(out, m, std::regex(std::string(name) + " ([0-9]+)")))
            return -1;
        return atoi(m[1].str().c_str());
    }

    std::string m_Root;
};

size_t Position(const std::string& text, const char* line)
{
    return text.find(line);
}
} // namespace

TEST_F(PlayerProcessTest, TheRoadRunsEveryFrameBetweenLaunchAndTermination)
{
    const ChildResult r = RunCapturedChild("", [&] {
        std::vector<std::string> a = {"player"};
        for (const std::string& s : PlayerArguments(MakeBundle("road", kFullData), 30))
            a.push_back(s);
        return a;
    }());
    ASSERT_EQ(0, r.status) << r.out << r.err;
    const size_t launched = Position(r.out, "-> applicationDidFinishLaunching()\n");
    const size_t active = Position(r.out, "-> applicationDidBecomeActive()\n");
    const size_t terminated = Position(r.out, "-> applicationWillTerminate()\n");
    ASSERT_NE(std::string::npos, launched) << r.out;
    ASSERT_NE(std::string::npos, active) << r.out;
    ASSERT_NE(std::string::npos, terminated) << r.out;
    EXPECT_LT(launched, active);
    EXPECT_LT(active, terminated);
    // showGameUI runs one unpresented frame and one presented; then one frame per tick.
    EXPECT_EQ(32, Counter(r.out, "child-frames")) << r.out;
    EXPECT_EQ(31, Counter(r.out, "child-main-presents")) << r.out;
    EXPECT_EQ(31, Counter(r.out, "child-presents")) << r.out;
    // Steady state: nothing made, deleted or read back.
    EXPECT_EQ(0, Counter(r.out, "child-steady-made")) << r.out;
    EXPECT_EQ(0, Counter(r.out, "child-steady-deleted")) << r.out;
    EXPECT_EQ(0, Counter(r.out, "child-steady-readbacks")) << r.out;
    // Anti-aliasing comes from the quality settings only: none here.
    EXPECT_EQ(0, Counter(r.out, "child-main-samples")) << r.out;
}

TEST_F(PlayerProcessTest, ARenderDelegateOfASubclassIsInitedOnceAndHearsEveryPresent)
{
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("delegate", kFullData), 8))
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a, {"VOREL_TEST_CONTROLLER=delegate"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ(1, Counter(r.out, "child-delegate-inits")) << r.out;
    EXPECT_EQ(Counter(r.out, "child-main-presents"), Counter(r.out, "child-delegate-frame-resolved")) << r.out;
    // The delegate's sample count is used where multisampling is supported. The test Data's player
    // settings keep the target GLES graphics at 1, which allows ES 2.0 only.
    EXPECT_EQ(2, Counter(r.out, "child-main-api")) << r.out;
    EXPECT_EQ(Counter(r.out, "child-main-api") == 3 ? 4 : 0, Counter(r.out, "child-main-samples")) << r.out;
}

TEST_F(PlayerProcessTest, TheFrameDumpWritesTheNthPresentedFrame)
{
    const std::string png = m_Root + "/frame.png";
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("dump", kFullData), 8))
        a.push_back(s);
    for (const std::string& s : {std::string("-dump-frame"), std::string("6"), png})
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    std::ifstream in(png, std::ios::binary);
    ASSERT_TRUE(in.good()) << r.out;
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof(header));
    EXPECT_EQ(0, memcmp(header, "\x89PNG\r\n\x1a\n", 8));
    const unsigned width = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
    const unsigned height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
    EXPECT_EQ(640u, width);
    EXPECT_EQ(960u, height);
    // With the dump the readback happens once.
    EXPECT_EQ(1, Counter(r.out, "child-steady-readbacks")) << r.out;
}

// The frame report: a header, then one line per presented frame, numbered from 1, of the frame's
// counts and the overdraw counting pass's fragments per category, the target's pixels, the
// draws left uncounted and the state changes; a report that cannot be written refuses the run before it starts.
TEST_F(PlayerProcessTest, TheFrameReportHasOneLinePerPresentedFrame)
{
    const std::string report = m_Root + "/frames.txt";
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("report", kFullData), 8))
        a.push_back(s);
    for (const std::string& s : {std::string("-frame-report"), report})
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    std::ifstream in(report);
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << r.out;
    EXPECT_EQ("# frame draws triangles vertices batches target-changes opaque-fragments sky-fragments "
              "planes-fragments transparent-fragments hud-fragments pixels uncounted-draws state-changes",
              line);
    int lines = 0;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        long long frame = 0, value = 0;
        int counts = 0;
        fields >> frame;
        while (fields >> value)
        {
            EXPECT_GE(value, 0) << line;
            ++counts;
        }
        EXPECT_EQ(++lines, frame) << line;
        EXPECT_EQ(13, counts) << line;
    }
    EXPECT_EQ(lines, Counter(r.out, "child-main-presents")) << r.out;
    EXPECT_GE(lines, 8);

    std::vector<std::string> refused = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("report-refused", kFullData), 2))
        refused.push_back(s);
    for (const std::string& s : {std::string("-frame-report"), m_Root + "/no such folder/frames.txt"})
        refused.push_back(s);
    const ChildResult bad = RunCapturedChild("", refused);
    EXPECT_EQ(kHostUsageErrorStatus, bad.status) << bad.out;
    EXPECT_NE(std::string::npos, bad.out.find("-frame-report needs a file that can be written")) << bad.out;
}

// Several dumps: each frame to its own file; one beyond the run's end fails it with its own line
// while the others are still written.
TEST_F(PlayerProcessTest, EachFrameDumpWritesItsFrameAndAMissedOneFailsTheRun)
{
    const std::string bundle = MakeBundle("dumps", kFullData);
    const std::string first = m_Root + "/third.png", second = m_Root + "/seventh.png", late = m_Root + "/late.png";
    for (bool withLate : {false, true})
    {
        std::vector<std::string> a = {"player"};
        for (const std::string& s : PlayerArguments(bundle, 8))
            a.push_back(s);
        for (const std::string& s : {std::string("-dump-frame"), std::string("3"), first, std::string("-dump-frame"),
                                     std::string("7"), second})
            a.push_back(s);
        if (withLate)
            for (const std::string& s : {std::string("-dump-frame"), std::string("40"), late})
                a.push_back(s);
        std::filesystem::remove(first);
        std::filesystem::remove(second);
        const ChildResult r = RunCapturedChild("", a);
        EXPECT_EQ(withLate ? 1 : 0, r.status) << r.out << r.err;
        EXPECT_TRUE(std::filesystem::exists(first)) << r.out;
        EXPECT_TRUE(std::filesystem::exists(second)) << r.out;
        EXPECT_NE(std::filesystem::file_size(first), 0u);
        EXPECT_EQ(withLate, r.out.find("frame dump: frame 40 was never reached") != std::string::npos) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("frame 3 was never reached")) << r.out;
    }
}

TEST_F(PlayerProcessTest, AFrameDumpThatIsNeverReachedOrCannotBeWrittenFailsTheRun)
{
    struct Case
    {
        const char* name;
        const char* frame;
        std::string path;
        const char* line;
    };
    const Case cases[] = {
        {"beyond-the-last-frame", "20", m_Root + "/late.png",
         "frame dump: frame 20 was never reached (the main display presented 9 frames); nothing was written to "},
        {"unwritable", "3", m_Root + "/no-such-folder/frame.png", "frame dump: cannot write "},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> a = {"player"};
        for (const std::string& s : PlayerArguments(MakeBundle(c.name, kFullData), 8))
            a.push_back(s);
        for (const std::string& s : {std::string("-dump-frame"), std::string(c.frame), c.path})
            a.push_back(s);
        const ChildResult r = RunCapturedChild("", a);
        EXPECT_EQ(1, r.status) << c.name << "\n" << r.out << r.err;
        EXPECT_NE(std::string::npos, r.out.find(c.line + c.path + "\n")) << c.name << "\n" << r.out;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
        // The run itself went to its end.
        EXPECT_NE(std::string::npos, r.out.find("-> applicationWillTerminate()")) << c.name;
    }
}

TEST_F(PlayerProcessTest, EachFailingStartStageEndsWithItsLineAndStatusOne)
{
    struct Case
    {
        const char* name;
        DataKind data;
        bool testDevice; // run as the test child with the test device hooks
        const char* profile;
        const char* line;
        // The line before it that names what was missing and where ("<bundle>" stands for the
        // bundle's folder); null when the stage's own line says it.
        const char* named;
    };
    const Case cases[] = {
        {"no-data", kNoData, false, nullptr, "   mono intialization failed\n",
         "No Data folder at \"<bundle>/Data\" (the application folder is \"<bundle>\")\n"},
        {"no-managed", kEmptyData, false, nullptr, "   mono intialization failed\n",
         "No Managed folder (the scripts' assemblies) at \"<bundle>/Data/Managed\"\n"},
        {"no-maindata", kManagedOnly, false, nullptr, "   engine intialization failed\n",
         "The Data folder \"<bundle>/Data\" holds no mainData file\nNo mainData file was found, quitting player!\n"},
        {"truncated-maindata", kTruncatedMainData, false, nullptr, "   engine intialization failed\n",
         "\"<bundle>/Data/mainData\" cannot be read: it is truncated or not a serialized file (500 bytes)\n"},
        {"no-api", kFullData, true, "refuseGLES = 2,3\n", "   gfx device intialization failed\n", nullptr},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arguments;
        if (c.testDevice)
            arguments.push_back("player");
        const std::string bundle = MakeBundle(c.name, c.data);
        for (const std::string& s : PlayerArguments(bundle, 10))
            arguments.push_back(s);
        if (c.profile)
        {
            arguments.push_back("-device");
            arguments.push_back(WriteFile(std::string(c.name) + ".profile", c.profile));
        }
        const ChildResult r = RunCapturedChild(c.testDevice ? "" : VOREL_PLAYER_PATH, arguments);
        EXPECT_EQ(1, r.status) << c.name << "\n" << r.out << r.err;
        const size_t failed = r.out.find(c.line);
        EXPECT_NE(std::string::npos, failed) << c.name << "\n" << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("-> applicationWillTerminate()")) << c.name;
        if (c.named)
        {
            const std::string named = std::regex_replace(c.named, std::regex("<bundle>"), bundle);
            const size_t at = r.out.find(named);
            EXPECT_NE(std::string::npos, at) << c.name << "\n" << r.out;
            // Right before the stage's line (the format's own line may come between).
            EXPECT_LT(at, failed) << c.name;
        }
    }
}

TEST_F(PlayerProcessTest, AQuitRequestedInAFrameEndsTheProcessAfterThatFrame)
{
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("quit", kFullData), 100))
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a, {"VOREL_TEST_QUIT_FRAME=10"});
    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ(10, Counter(r.out, "child-frames")) << r.out;
    // The quitting frame presented the main display inside PlayerLoop; nothing after it.
    EXPECT_EQ(9, Counter(r.out, "child-main-presents")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("-> applicationWillTerminate()"));
}

TEST_F(PlayerProcessTest, TicksWhileInactiveRunNoFrame)
{
    const std::string script = WriteFile("inactive.input", "@3 resign-active\n@8 become-active\n");
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("inactive", kFullData), 12))
        a.push_back(s);
    a.push_back("-input");
    a.push_back(script);
    const ChildResult r = RunCapturedChild("", a);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("-> applicationWillResignActive()"));
    // Ticks 3 to 7 do nothing: 2 frames of the start, then ticks 1, 2 and 8 to 12.
    EXPECT_EQ(2 + 7, Counter(r.out, "child-frames")) << r.out;
    EXPECT_EQ(1 + 7, Counter(r.out, "child-main-presents")) << r.out;
}

TEST_F(PlayerProcessTest, LogTextGoesToAFileOrThroughTheSystemLogToAPipe)
{
    const std::vector<std::string> a = PlayerArguments(MakeBundle("log", kManagedOnly), 10);
    const ChildResult toFile = RunCapturedChild(VOREL_PLAYER_PATH, a);
    EXPECT_NE(std::string::npos, toFile.out.find("No mainData file was found")) << toFile.out;
    EXPECT_EQ(std::string::npos, toFile.err.find("No mainData file was found")) << toFile.err;

    const ChildResult toPipe = RunCapturedChild(VOREL_PLAYER_PATH, a, {}, true);
    EXPECT_EQ(std::string::npos, toPipe.out.find("No mainData file was found")) << toPipe.out;
    const std::regex prefixed("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} vorel-player\\[\\d+:\\d+\\] No mainData file was found");
    EXPECT_TRUE(std::regex_search(toPipe.err, prefixed)) << toPipe.err;

    // The registration line, once, through the system log.
    const std::regex registered("vorel-player\\[\\d+:\\d+\\] -> registered mono modules 0x[0-9a-f]+");
    const auto begin = std::sregex_iterator(toFile.err.begin(), toFile.err.end(), registered);
    EXPECT_EQ(1, std::distance(begin, std::sregex_iterator())) << toFile.err;
}

TEST(PlayerProcess, AnExceptionEscapingMainIsLoggedOnceBeforeThePreviousHandler)
{
    const ChildResult r = RunCapturedChild("", {"uncaught"});
    EXPECT_EQ(7, r.status) << r.err;
    const size_t logged = r.err.find("Uncaught exception: std::runtime_error: escaped main\n");
    ASSERT_NE(std::string::npos, logged) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("Uncaught exception", logged + 1));
    EXPECT_LT(logged, r.err.find("previous handler ran"));
}

TEST(PlayerProcess, HelpListsThePlayerAndHostOptions)
{
    const ChildResult help = RunCapturedChild(VOREL_PLAYER_PATH, {"-help"});
    EXPECT_EQ(0, help.status);
    for (const char* option : {"-batchmode", "-bundlePath", "-dump-frame", "-virtual-clock", "-frames", "-device"})
        EXPECT_NE(std::string::npos, help.out.find(option)) << option << "\n" << help.out;
}

namespace
{
struct UsageCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* line;
};

class PlayerUsage : public ::testing::TestWithParam<UsageCase>
{
};
} // namespace

TEST_P(PlayerUsage, ARefusedCommandLineEndsWithItsLineAndStatusTwoBeforeTheEngineStarts)
{
    const UsageCase& c = GetParam();
    // The case's arguments come first: a flag's first occurrence counts.
    std::vector<std::string> arguments = c.arguments;
    for (const char* a : {"-batchmode", "-virtual-clock", "-frames", "3"})
        arguments.push_back(a);
    // Only a guard against a run that never ends: an instrumented player's start on a loaded
    // machine takes seconds, and a refusal never gets near the bound.
    const ChildDeadline deadline{60.0};
    const ChildResult r = RunCapturedChild(VOREL_PLAYER_PATH, arguments, {}, false, &deadline);
    EXPECT_EQ(2, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find(c.line)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("-> applicationDidFinishLaunching()")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Mono path")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Options, PlayerUsage,
    ::testing::Values(
        UsageCase{"MistypedFrames", {"-franes", "30"},
                  "Unknown option -franes; the known options are -batchmode, -automated, -bundlePath, -dump-frame, "
                  "-frame-report, -gamekit, -audiodebuglevel, -audioprofiler, -device, -screen, -system-version, -input, -frames, "
                  "-virtual-clock, -defaults, -window, -record-input, "
                  "-remote-notification, -local-notification, -help\n"},
        UsageCase{"UnknownSwitch", {"-nographics"}, "Unknown option -nographics; the known options are -batchmode"},
        UsageCase{"NegativeFrames", {"-frames", "-5"}, "-frames needs a positive number, not \"-5\""},
        UsageCase{"ZeroFrames", {"-frames", "0"}, "-frames needs a positive number, not \"0\""},
        UsageCase{"FramesWithoutValue", {"-frames"}, "-frames needs <n>\n"},
        UsageCase{"MalformedScreen", {"-screen", "320x"}, "-screen needs <w>x<h>[@<scale>], not \"320x\""},
        UsageCase{"ScreenWithoutValue", {"-screen"}, "-screen needs <w>x<h>[@<s>]\n"},
        UsageCase{"DeviceWithoutValue", {"-device"}, "-device needs <file>\n"},
        UsageCase{"SystemVersionWithoutValue", {"-system-version"}, "-system-version needs <v>\n"},
        UsageCase{"InputWithoutValue", {"-input"}, "-input needs <file>\n"},
        UsageCase{"DefaultsWithoutValue", {"-defaults"}, "-defaults needs <file>\n"},
        UsageCase{"DefaultsNotAFile", {"-defaults", "/tmp"}, "/tmp: not a regular file"},
        UsageCase{"RemoteNotificationWithoutValue", {"-remote-notification"}, "-remote-notification needs <json>\n"},
        UsageCase{"LocalNotificationWithoutValue", {"-local-notification"}, "-local-notification needs <text>\n"},
        UsageCase{"BundlePathWithoutValue", {"-bundlePath"}, "-bundlePath needs <folder>\n"},
        UsageCase{"EmptyBundlePath", {"-bundlePath", ""}, "-bundlePath needs a folder\n"},
        UsageCase{"GameKitWithoutValue", {"-gamekit"}, "-gamekit needs <file>\n"},
        UsageCase{"DumpFrameWithoutAFile", {"-dump-frame", "3"}, "-dump-frame needs <n> <file>\n"},
        UsageCase{"DumpFrameZero", {"-dump-frame", "0", "/tmp/frame.png"}, "-dump-frame needs <n> <file.png> with n of 1 or more"},
        UsageCase{"DumpFrameNegative", {"-dump-frame", "-2", "/tmp/frame.png"}, "-dump-frame needs <n> <file.png> with n of 1 or more"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerProcessTest, ASettingsFileThatIsAFIFOEndsTheStartAtOnceNamingIt)
{
    struct Case
    {
        const char* name;
        const char* option; // null: the bundle's "Info" file
        const char* line;
    };
    const Case cases[] = {
        {"defaults", "-defaults", "HostApplicationMain: <path>: not a regular file"},
        {"input", "-input", "HostApplicationMain: <path>: not a regular file"},
        {"device", "-device", "HostApplicationMain: <path>: not a regular file"},
        {"gamekit", "-gamekit", "<path>: not a regular file"},
        {"info", nullptr, "HostApplicationMain: <path>: not a regular file"},
    };
    for (const Case& c : cases)
    {
        const std::string bundle = MakeBundle(std::string("fifo-") + c.name, kFullData);
        const std::string fifo = c.option ? m_Root + "/" + c.name + ".fifo" : bundle + "/Info";
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        std::vector<std::string> arguments = {"-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "3"};
        if (c.option)
        {
            arguments.push_back(c.option);
            arguments.push_back(fifo);
        }
        if (!c.option || std::string(c.option) != "-defaults")
        {
            arguments.push_back("-defaults");
            arguments.push_back(m_Root + "/UserDefaults");
        }
        // A start that opened the FIFO would wait on it for ever; one that refuses it ends long
        // before the bound, loaded machine or not.
        const ChildDeadline deadline{60.0};
        const ChildResult r = RunCapturedChild(VOREL_PLAYER_PATH, arguments, {}, false, &deadline);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_NE(0, r.status) << c.name << "\n" << r.out;
        const std::string line = std::regex_replace(c.line, std::regex("<path>"), fifo);
        EXPECT_NE(std::string::npos, r.out.find(line)) << c.name << "\n" << r.out;
    }
}

TEST_F(PlayerProcessTest, InterruptAndTerminateEndTheRunThroughTheTerminatePath)
{
    for (int signal : {SIGINT, SIGTERM})
    {
        const std::string bundle = MakeBundle("signal-" + std::to_string(signal), kFullData);
        const std::string defaults = m_Root + "/UserDefaults-" + std::to_string(signal);
        // No frame limit: only the signal ends the run.
        const std::vector<std::string> arguments = {"-batchmode", "-bundlePath", bundle, "-defaults", defaults};
        // A signal that is not heard leaves the run going for ever; the bound is far above the
        // half second an instrumented player takes to end, so a loaded machine does not reach it.
        ChildDeadline deadline{10.0};
        deadline.readyText = "-> applicationDidBecomeActive()";
        deadline.signal = signal;
        const ChildResult r = RunCapturedChild(VOREL_PLAYER_PATH, arguments, {}, false, &deadline);
        EXPECT_FALSE(r.timedOut) << strsignal(signal) << "\n" << r.out;
        EXPECT_EQ(0, r.status) << strsignal(signal) << "\n" << r.out << r.err;
        EXPECT_NE(std::string::npos, r.out.find("-> applicationWillTerminate()")) << strsignal(signal) << "\n" << r.out;
    }
}

TEST_F(PlayerProcessTest, ARotationRebuildsTheSurfaceOnlyWhenTheSizeChanges)
{
    struct Case
    {
        const char* name;
        const char* screen;
        int deviceOrientation;
        int extraFrames, extraUnpresented, extraRecreates;
    };
    // A rebuild runs one unpresented frame, and the rotation's end one more frame.
    const Case cases[] = {
        {"to-landscape", "320x480@2", 3, 2, 1, 1},
        {"upside-down", "320x480@2", 2, 0, 0, 0},
        {"square-to-landscape", "400x400@1", 4, 0, 0, 0},
    };
    int baseRecreates = -1;
    for (const Case& c : cases)
    {
        const std::string script =
            WriteFile(std::string(c.name) + ".input", "@5 orientation " + std::to_string(c.deviceOrientation) + "\n");
        std::vector<std::string> a = {"player"};
        for (const std::string& s : PlayerArguments(MakeBundle(c.name, kFullData), 12))
            a.push_back(s);
        for (const char* s : {"-input", script.c_str(), "-screen", c.screen})
            a.push_back(s);
        const ChildResult r = RunCapturedChild("", a);
        ASSERT_EQ(0, r.status) << c.name << r.out << r.err;
        EXPECT_EQ(14 + c.extraFrames, Counter(r.out, "child-frames")) << c.name << "\n" << r.out;
        EXPECT_EQ(1 + c.extraUnpresented, Counter(r.out, "child-unpresented")) << c.name;
        if (baseRecreates < 0)
            baseRecreates = Counter(r.out, "child-recreates") - c.extraRecreates;
        EXPECT_EQ(baseRecreates + c.extraRecreates, Counter(r.out, "child-recreates")) << c.name;
    }
}

TEST_F(PlayerProcessTest, ConnectingAScreenUpdatesTheScriptDisplayListOnce)
{
    const std::string script = WriteFile("screen.input", "@3 screen connect 1024x768@1\n");
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("screen", kFullData), 6))
        a.push_back(s);
    a.push_back("-input");
    a.push_back(script);
    const ChildResult r = RunCapturedChild("", a);
    ASSERT_EQ(0, r.status) << r.out << r.err;
    // Once for the start's list, once for the connection.
    EXPECT_EQ(2, Counter(r.out, "child-fire-displays-updated")) << r.out;
    EXPECT_EQ(2, Counter(r.out, "child-managed-displays")) << r.out;
}

TEST_F(PlayerProcessTest, ResigningBeforeTheDeferredStartPausesNothingAndPresentsNothingUntilActive)
{
    const std::string script = WriteFile("resign.input", "@4 become-active\n");
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("resign", kFullData), 8))
        a.push_back(s);
    a.push_back("-input");
    a.push_back(script);
    const ChildResult r = RunCapturedChild("", a, {"VOREL_TEST_CONTROLLER=resign"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    // The deferred start still ran its two frames, unpresented; ticks 1 to 3 did nothing.
    EXPECT_EQ(2 + 5, Counter(r.out, "child-frames")) << r.out;
    EXPECT_EQ(5, Counter(r.out, "child-main-presents")) << r.out;
    EXPECT_EQ(1, Counter(r.out, "child-unpresented")) << r.out;
}

namespace
{
// The RGBA rows of a PNG file, top row first; empty when it cannot be read.
std::vector<unsigned char> ReadPNG(const std::string& path, unsigned& width, unsigned& height)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    width = image.width;
    height = image.height;
    return pixels;
}

// The texture of w x h texels sampled bilinearly (clamped at the edges) at the centre of pixel
// (x, y) of a W x H stretch; rows count from the bottom on both.
void BilinearReference(unsigned w, unsigned h, unsigned W, unsigned H, unsigned x, unsigned y, float out[4])
{
    const float u = (x + 0.5f) * w / W - 0.5f, v = (y + 0.5f) * h / H - 0.5f;
    const int x0 = (int)std::floor(u), y0 = (int)std::floor(v);
    const float fx = u - x0, fy = v - y0;
    auto texel = [&](int tx, int ty, int c) {
        unsigned char rgba[4];
        CheckerboardTexel((unsigned)std::clamp(tx, 0, (int)w - 1), (unsigned)std::clamp(ty, 0, (int)h - 1), rgba);
        return (float)rgba[c];
    };
    for (int c = 0; c < 4; ++c)
        out[c] = (texel(x0, y0, c) * (1 - fx) + texel(x0 + 1, y0, c) * fx) * (1 - fy) +
                 (texel(x0, y0 + 1, c) * (1 - fx) + texel(x0 + 1, y0 + 1, c) * fx) * fy;
}
} // namespace

// The frame dump at png is the checkerboard of the "checkerboard" controller's 480 x 320 target,
// stretched with linear filtering over 960 x 640, within 2 levels per channel.
void ExpectCheckerboardStretchedOverTheDisplay(const std::string& png)
{
    unsigned w = 0, h = 0;
    const std::vector<unsigned char> pixels = ReadPNG(png, w, h);
    ASSERT_EQ(960u, w);
    ASSERT_EQ(640u, h);
    int worst = 0, badPixels = 0;
    for (unsigned row = 0; row < h; ++row)
        for (unsigned x = 0; x < w; ++x)
        {
            float expected[4];
            BilinearReference(480, 320, w, h, x, h - 1 - row, expected);
            const unsigned char* p = &pixels[((size_t)row * w + x) * 4];
            bool bad = false;
            for (int c = 0; c < 4; ++c)
            {
                const int d = (int)std::lround(std::fabs(p[c] - expected[c]));
                worst = std::max(worst, d);
                bad = bad || d > 2;
            }
            badPixels += bad;
        }
    EXPECT_EQ(0, badPixels) << "largest difference " << worst;
}

TEST_F(PlayerProcessTest, TheRoadRunsOnTheRealES2DeviceAndPresentsThroughItsHook)
{
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("real", kFullData), 20))
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a, {"VOREL_TEST_REAL_DEVICE=1"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Creating OpenGLES2.0 graphics device")) << r.out;
    const size_t active = Position(r.out, "-> applicationDidBecomeActive()\n");
    const size_t terminated = Position(r.out, "-> applicationWillTerminate()\n");
    ASSERT_NE(std::string::npos, active) << r.out;
    EXPECT_LT(active, terminated);
    // Every present of the main display came from the device's present hook inside PlayerLoop.
    EXPECT_EQ(22, Counter(r.out, "child-frames")) << r.out;
    EXPECT_EQ(21, Counter(r.out, "child-main-presents")) << r.out;
    EXPECT_EQ(21, Counter(r.out, "child-presents")) << r.out;
    EXPECT_EQ(0, Counter(r.out, "child-steady-made")) << r.out;
    EXPECT_EQ(0, Counter(r.out, "child-steady-deleted")) << r.out;
    EXPECT_EQ(0, Counter(r.out, "child-steady-readbacks")) << r.out;
    EXPECT_EQ(2, Counter(r.out, "child-main-api")) << r.out;
}

TEST_F(PlayerProcessTest, LongRunsOfEmptyES2FramesKeepEveryLabelsLiveAllocationCount)
{
    // 20,000 frames on the virtual clock; from frame 1,000 on, no label may hold more live blocks.
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("long", kFullData), 20000))
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a, {"VOREL_TEST_REAL_DEVICE=1", "VOREL_TEST_ALLOCATIONS_FROM=1000"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ(20002, Counter(r.out, "child-frames"));
    EXPECT_EQ(0, Counter(r.out, "child-grown-labels")) << r.out.substr(r.out.find("child-grown"));
}

TEST_F(PlayerProcessTest, AReducedResolutionTargetIsStretchedOverTheDisplayWithLinearFiltering)
{
    const std::string png = m_Root + "/reduced.png";
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("reduced", kFullData), 10))
        a.push_back(s);
    for (const std::string& s : {std::string("-screen"), std::string("480x320@2"), std::string("-dump-frame"),
                                 std::string("8"), png})
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a,
                                           {"VOREL_TEST_REAL_DEVICE=1", "VOREL_TEST_CONTROLLER=checkerboard",
                                            "VOREL_TEST_LOWRES_FRAME=3"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    ASSERT_NE(std::string::npos, r.out.find("child-system-size 960x640")) << r.out;
    ASSERT_NE(std::string::npos, r.out.find("child-target-size 480x320")) << r.out;
    EXPECT_GT(Counter(r.out, "child-checkerboard-filled"), 0) << r.out;
    // Scripts see the rendering size, not the system size the blit set while it drew.
    EXPECT_NE(std::string::npos, r.out.find("child-window-rect 480x320")) << r.out;
    // The surface recreation set the pixel rectangle with the window rectangle.
    EXPECT_NE(std::string::npos, r.out.find("child-window-pixel-rect 0,0 480x320")) << r.out;

    ExpectCheckerboardStretchedOverTheDisplay(png);
}

TEST_F(PlayerProcessTest, TwoReducedResolutionDisplaysPresentedInOneFrameEachShowTheirOwnTarget)
{
    const std::string png = m_Root + "/two.png";
    const std::string script = WriteFile("two.input", "@1 screen connect 1024x768@1\n");
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("two", kFullData), 12))
        a.push_back(s);
    for (const std::string& s : {std::string("-screen"), std::string("480x320@2"), std::string("-input"), script,
                                 std::string("-dump-frame"), std::string("10"), png})
        a.push_back(s);
    const ChildResult r = RunCapturedChild("", a,
                                           {"VOREL_TEST_REAL_DEVICE=1", "VOREL_TEST_CONTROLLER=checkerboard",
                                            "VOREL_TEST_LOWRES_FRAME=4", "VOREL_TEST_EXTERNAL_LOWRES_FRAME=4"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    ASSERT_NE(std::string::npos, r.out.find("child-target-size 480x320")) << r.out;
    ASSERT_NE(std::string::npos, r.out.find("child-external-target-size 512x384")) << r.out;
    const std::string centre = std::to_string(kExternalTargetColor[0]) + " " + std::to_string(kExternalTargetColor[1]) +
                               " " + std::to_string(kExternalTargetColor[2]) + " " +
                               std::to_string(kExternalTargetColor[3]);
    EXPECT_NE(std::string::npos, r.out.find("child-external-centre " + centre)) << r.out;
    ExpectCheckerboardStretchedOverTheDisplay(png);
}

TEST_F(PlayerProcessTest, APausedTickRunsNoFrameButAppliesSurfaceChangesAndPresentsTheOtherDisplays)
{
    const std::string script = WriteFile("paused.input", "@1 screen connect 1024x768@1\n");
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("paused", kFullData), 12))
        a.push_back(s);
    a.push_back("-input");
    a.push_back(script);
    struct Run
    {
        const char* pauseFrame;
        ChildResult result;
    } runs[] = {{"VOREL_TEST_PAUSE_FRAME=0", {}}, {"VOREL_TEST_PAUSE_FRAME=5", {}}};
    for (Run& run : runs)
    {
        // Frame 5 also asks for a reduced main resolution, which the next tick's surface check applies.
        run.result = RunCapturedChild("", a,
                                      {"VOREL_TEST_EXTERNAL_LOWRES_FRAME=4", "VOREL_TEST_LOWRES_FRAME=5", run.pauseFrame});
        ASSERT_EQ(0, run.result.status) << run.result.out << run.result.err;
    }
    const std::string& running = runs[0].result.out;
    const std::string& paused = runs[1].result.out;
    // Frame 5 (tick 3) paused the player: no frame, no input step and no main present after it.
    EXPECT_EQ(5, Counter(paused, "child-frames")) << paused;
    EXPECT_EQ(Counter(paused, "child-input-calls-at-pause"), Counter(paused, "child-input-calls")) << paused;
    EXPECT_GT(Counter(paused, "child-input-calls"), 0) << paused;
    EXPECT_EQ(Counter(paused, "child-main-presents-at-pause"), Counter(paused, "child-main-presents")) << paused;
    // The other display is presented on every tick, paused or not.
    const int externalRunning = Counter(running, "child-presents") - Counter(running, "child-main-presents");
    const int externalPaused = Counter(paused, "child-presents") - Counter(paused, "child-main-presents");
    EXPECT_GT(externalRunning, 9) << running;
    EXPECT_EQ(externalRunning, externalPaused) << paused;
    // The resolution asked for in the pausing frame (480 x 320, matched to the portrait display) was
    // applied by a paused tick, as while running.
    EXPECT_NE(std::string::npos, running.find("child-target-size 320x480")) << running;
    EXPECT_NE(std::string::npos, paused.find("child-target-size 320x480")) << paused;
}

TEST_F(PlayerProcessTest, AScriptRequestedOrientationIsAppliedBeforeTheNextFrameAndResumingSyncsThePreferences)
{
    std::vector<std::string> a = {"player"};
    for (const std::string& s : PlayerArguments(MakeBundle("orient", kFullData), 10))
        a.push_back(s);
    const ChildResult r = RunCapturedChild(
        "", a,
        {"VOREL_TEST_ORIENT_FRAME=5", "VOREL_TEST_SYNC_FRAME=4", "VOREL_TEST_DEFAULTS_FILE=" + m_Root + "/UserDefaults"});
    ASSERT_EQ(0, r.status) << r.out << r.err;
    // Requested in frame 5, the view is in landscape left when frame 6's PlayerLoop runs.
    EXPECT_EQ(3, Counter(r.out, "child-orientation-next-frame")) << r.out;
    // SetPlayerPaused(false) while running wrote the store out at once.
    EXPECT_EQ(1, Counter(r.out, "child-prefs-synced")) << r.out;
}

TEST_F(PlayerProcessTest, AMainDataWithTwoTimeManagersFailsTheGraphicsStage)
{
    const std::string bundle = MakeBundle("two-time-managers", kManagedOnly);
    const ChildResult written = RunCapturedChild("", {"write-two-time-managers", bundle + "/Data/mainData"});
    ASSERT_EQ(0, written.status) << written.out << written.err;
    const ChildResult r = RunCapturedChild(VOREL_PLAYER_PATH, PlayerArguments(bundle, 10));
    EXPECT_EQ(1, r.status) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Too many instances of TimeManager")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("   gfx intialization failed\n")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("-> applicationWillTerminate()"));
}

TEST_F(PlayerProcessTest, ARelativeBundlePathIsTakenFromTheWorkingFolder)
{
    const std::string bundle = MakeBundle("relative", kFullData);
    const std::string relative = std::filesystem::relative(bundle).string();
    ASSERT_NE('/', relative[0]) << relative;
    const ChildResult r = RunCapturedChild(VOREL_PLAYER_PATH, PlayerArguments(relative, 5));
    EXPECT_EQ(0, r.status) << r.out << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("not preload global game manager")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("-> applicationWillTerminate()")) << r.out;
}

TEST_F(PlayerProcessTest, ARotationWhilePausedRebuildsTheSurfaceWithoutRunningAFrame)
{
    const std::string script = WriteFile("paused-rotation.input", "@6 orientation 3\n");
    struct Run
    {
        const char* pauseFrame;
        const char* bundle;
        ChildResult result;
    } runs[] = {{"VOREL_TEST_PAUSE_FRAME=0", "rotate-running", {}}, {"VOREL_TEST_PAUSE_FRAME=3", "rotate-paused", {}}};
    for (Run& run : runs)
    {
        std::vector<std::string> a = {"player"};
        for (const std::string& s : PlayerArguments(MakeBundle(run.bundle, kFullData), 12))
            a.push_back(s);
        for (const char* s : {"-input", script.c_str(), "-screen", "320x480@2"})
            a.push_back(s);
        run.result = RunCapturedChild("", a, {run.pauseFrame});
        ASSERT_EQ(0, run.result.status) << run.result.out << run.result.err;
    }
    const std::string& running = runs[0].result.out;
    const std::string& paused = runs[1].result.out;
    EXPECT_EQ(3, Counter(paused, "child-frames")) << paused;
    // The landscape surface was built in the paused tick, as often as while running.
    EXPECT_NE(std::string::npos, paused.find("child-system-size 960x640")) << paused;
    EXPECT_EQ(Counter(running, "child-recreates"), Counter(paused, "child-recreates")) << running << paused;
    // The rebuild's frame did not run while paused.
    EXPECT_EQ(Counter(running, "child-unpresented") - 1, Counter(paused, "child-unpresented")) << paused;
}
