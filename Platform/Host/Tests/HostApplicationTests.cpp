#include "Platform/Host/Tests/HostTestSupport.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/NotificationCenter.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Tests/LogConsoleCapture.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::vector<std::string> gRecord;
std::thread::id gTestThread;
bool gAllOnMainThread = true;

void RecordEvent(const std::string& what)
{
    gAllOnMainThread = gAllOnMainThread && HostApp::IsMainThread() && std::this_thread::get_id() == gTestThread;
    gRecord.push_back(what);
}

class RecordingTestDelegate : public HostApplicationDelegate
{
public:
    bool DidFinishLaunching(const PlatformValue& options) override
    {
        std::string text = "launch";
        for (const auto& entry : options.GetDictionary())
            text += " " + entry.first + "=" + entry.second.GetBytes();
        RecordEvent(text);
        HostDevice::Current().BeginGeneratingDeviceOrientationNotifications();
        return true;
    }
    void DidBecomeActive() override { RecordEvent("become-active"); }
    void WillResignActive() override { RecordEvent("resign-active"); }
    void DidEnterBackground() override { RecordEvent("enter-background"); }
    void WillEnterForeground() override { RecordEvent("enter-foreground"); }
    void DidReceiveMemoryWarning() override { RecordEvent("memory-warning"); }
    void WillTerminate() override { RecordEvent("terminate"); }
    bool OpenURL(const std::string& url, const std::string& source) override
    {
        RecordEvent("open-url " + url + " " + source);
        return true;
    }
};

HostApplicationDelegate* MakeRecordingTestDelegate()
{
    return new RecordingTestDelegate();
}

class HostApplicationTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        RegisterHostApplicationDelegateClass("RecordingTestDelegate", &MakeRecordingTestDelegate);
        gRecord.clear();
        gTestThread = std::this_thread::get_id();
        gAllOnMainThread = true;
    }
    void TearDown() override
    {
        SetupCommandLine(0, nullptr);
        NotificationCenter::Default().RemoveAllObservers();
        HostDevice::Current().EndGeneratingDeviceOrientationNotifications();
        SetHostVirtualClockEnabled(false); // the run leaves the clock virtual
        TemporaryFolderTest::TearDown();
    }

    // Runs the host with the script (when given) and extra options; the arguments live in the
    // fixture because the command line keeps them.
    int Run(const std::string& script, std::vector<std::string> options)
    {
        m_Arguments = {"PlatformTests", "-virtual-clock", "-defaults", Path("UserDefaults")};
        if (!script.empty())
        {
            WriteTestFile(Path("input"), script);
            m_Arguments.push_back("-input");
            m_Arguments.push_back(Path("input"));
        }
        m_Arguments.insert(m_Arguments.end(), options.begin(), options.end());
        m_Argv.clear();
        for (const std::string& a : m_Arguments)
            m_Argv.push_back(a.c_str());
        return HostApplicationMain(static_cast<int>(m_Argv.size()), m_Argv.data(), "RecordingTestDelegate");
    }

    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Argv;
};

TEST_F(HostApplicationTest, ScriptLifeCycleEventsReachTheDelegateInThePlatformsOrderOnTheMainThread)
{
    int activeNotifications = 0;
    NotificationCenter::Default().AddObserver("UIApplicationDidBecomeActiveNotification",
                                              [&](const HostNotification&) { ++activeNotifications; });
    NotificationCenter::Default().AddObserver("UIDeviceOrientationDidChangeNotification", [&](const HostNotification&) {
        RecordEvent("orientation " + std::to_string(HostDevice::Current().GetOrientation()));
    });
    const std::string script = "# a comment\n"
                               "@0 launch url=vorel://start\n"
                               "@2 resign-active\n"
                               "@3 enter-background\n"
                               "@4 become-active\n"
                               "@5 enter-background\n"
                               "\n"
                               "@6 enter-foreground\n"
                               "@6 become-active\n"
                               "@7 memory-warning\n"
                               "@7 orientation 3\n"
                               "@8 open-url vorel://a Safari\n"
                               "@9 terminate\n"
                               "@12 memory-warning\n";
    ASSERT_EQ(0, Run(script, {}));
    const std::vector<std::string> expected = {
        "launch url=vorel://start", "become-active",  "resign-active",    "enter-background",
        "enter-foreground",         "become-active",  "resign-active",    "enter-background",
        "enter-foreground",         "become-active",  "memory-warning",   "orientation 3",
        "open-url vorel://a Safari", "terminate"};
    EXPECT_EQ(expected, gRecord);
    EXPECT_TRUE(gAllOnMainThread);
    EXPECT_EQ(3, activeNotifications);
    EXPECT_EQ(9, HostRunLoop::GetTickCount());
    EXPECT_EQ(HostApp::kStateNotRunning, HostApp::GetState());
}

TEST_F(HostApplicationTest, ACallDeferredDuringAPassRunsInTheNextPassBeforeItsTick)
{
    HostRunLoop::SetTickInterval(1.0 / 60.0);
    RegisterHostApplicationDelegateClass("DeferringTestDelegate", []() -> HostApplicationDelegate* {
        struct Deferring : RecordingTestDelegate
        {
            bool DidFinishLaunching(const PlatformValue& options) override
            {
                HostRunLoop::SetTickCallback([](int64_t tick) {
                    RecordEvent("tick " + std::to_string(tick));
                    if (tick == 2)
                        HostRunLoop::PerformAfterDelay([] {
                            RecordEvent("deferred");
                            HostRunLoop::PerformAfterDelay([] { RecordEvent("deferred again"); });
                        });
                });
                return true;
            }
        };
        return new Deferring();
    });
    m_Arguments = {"PlatformTests", "-virtual-clock", "-frames", "5", "-defaults", Path("UserDefaults")};
    m_Argv.clear();
    for (const std::string& a : m_Arguments)
        m_Argv.push_back(a.c_str());
    ASSERT_EQ(0, HostApplicationMain(static_cast<int>(m_Argv.size()), m_Argv.data(), "DeferringTestDelegate"));
    const std::vector<std::string> expected = {"become-active", "tick 1", "tick 2", "deferred", "tick 3",
                                               "deferred again", "tick 4", "tick 5", "terminate"};
    EXPECT_EQ(expected, gRecord);
}

TEST_F(HostApplicationTest, FramesEndsTheRunAfterThatTickWithTheTerminateEvent)
{
    ASSERT_EQ(0, Run("", {"-frames", "10"}));
    EXPECT_EQ(10, HostRunLoop::GetTickCount());
    ASSERT_FALSE(gRecord.empty());
    EXPECT_EQ("terminate", gRecord.back());
    EXPECT_EQ(3u, gRecord.size()); // launch, become active, terminate
}

TEST_F(HostApplicationTest, RealClockRunsAreTickedAtTheInterval)
{
    m_Arguments = {"PlatformTests", "-frames", "6", "-defaults", Path("UserDefaults")};
    m_Argv.clear();
    for (const std::string& a : m_Arguments)
        m_Argv.push_back(a.c_str());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, HostApplicationMain(static_cast<int>(m_Argv.size()), m_Argv.data(), "RecordingTestDelegate"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 5.0 / 60.0 - 0.002); // five waits between six ticks
}

struct RefusedStartCase
{
    const char* name;
    std::string script;
    std::vector<std::string> options;
    const char* message;
    int status = 1; // kHostUsageErrorStatus for a bad option value
};

class HostApplicationRefusal : public HostApplicationTest, public ::testing::WithParamInterface<RefusedStartCase>
{
};

TEST_P(HostApplicationRefusal, RefusesBeforeAnythingRuns)
{
    const RefusedStartCase& c = GetParam();
    ConsolePipeCapture capture;
    const int status = Run(c.script, c.options);
    const std::string output = capture.Finish();
    EXPECT_EQ(c.status, status);
    EXPECT_TRUE(gRecord.empty());
    EXPECT_NE(std::string::npos, output.find(c.message)) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostApplicationRefusal,
    ::testing::Values(RefusedStartCase{"ZeroFrames", "", {"-frames", "0"}, "-frames needs a positive number", kHostUsageErrorStatus},
                      RefusedStartCase{"NegativeFrames", "", {"-frames", "-5"}, "-frames needs a positive number, not \"-5\"", kHostUsageErrorStatus},
                      RefusedStartCase{"WordFrames", "", {"-frames", "ten"}, "-frames needs a positive number", kHostUsageErrorStatus},
                      RefusedStartCase{"FramesWithoutValue", "", {"-frames"}, "-frames needs a value", kHostUsageErrorStatus},
                      RefusedStartCase{"BadScreen", "", {"-screen", "320x"}, "-screen needs", kHostUsageErrorStatus},
                      RefusedStartCase{"MissingProfile", "", {"-device", "/nonexistent/profile"}, "no such device profile"},
                      RefusedStartCase{"UnknownEvent", "@1 become-active\n@2 jump\n", {}, "input:2: unknown event \"jump\""},
                      RefusedStartCase{"BadTick", "@x terminate\n", {}, "input:1: the tick"},
                      RefusedStartCase{"ArgumentsOfAnEventWithout", "@1 terminate now\n", {}, "input:1: terminate: takes no arguments"},
                      RefusedStartCase{"LateLaunch", "@3 launch a=b\n", {}, "only one launch, at tick 0"},
                      RefusedStartCase{"BadOrientation", "@3 orientation 9\n", {}, "input:1: orientation"},
                      RefusedStartCase{"RecordWithoutValue", "", {"-record-input"}, "-record-input needs a value", kHostUsageErrorStatus},
                      RefusedStartCase{"RecordIntoAFolder", "", {"-record-input", "/"}, "cannot record the input: /: not a regular file",
                                       kHostUsageErrorStatus},
                      RefusedStartCase{"RecordInAMissingFolder", "", {"-record-input", "/nonexistent/folder/input"},
                                       "cannot record the input: /nonexistent/folder/input: No such file or directory",
                                       kHostUsageErrorStatus}),
    [](const ::testing::TestParamInfo<RefusedStartCase>& info) { return std::string(info.param.name); });

TEST_F(HostApplicationTest, UnknownDelegateClassIsRefusedAndHelpListsTheOptions)
{
    m_Argv = {"PlatformTests"};
    {
        ConsolePipeCapture capture;
        EXPECT_EQ(1, HostApplicationMain(1, m_Argv.data(), "NoSuchDelegate"));
        EXPECT_NE(std::string::npos, capture.Finish().find("no application delegate class named \"NoSuchDelegate\""));
    }
    ConsolePipeCapture capture;
    EXPECT_EQ(0, Run("", {"-help"}));
    const std::string help = capture.Finish();
    for (const char* option : {"-device", "-screen", "-system-version", "-input", "-frames", "-virtual-clock", "-defaults"})
        EXPECT_NE(std::string::npos, help.find(option)) << option;
    EXPECT_TRUE(gRecord.empty());
}

TEST_F(HostApplicationTest, DeviceOptionsOverrideTheProfile)
{
    WriteTestFile(Path("profile"), "model = iPad2,5\nidiom = pad\nsystemVersion = 6.1\nscreen = 768x1024@1\n");
    ASSERT_EQ(0, Run("", {"-frames", "1", "-device", Path("profile"), "-system-version", "5.1.1", "-screen", "1024x768@2"}));
    const HostDeviceProfile& p = HostDevice::Current().GetProfile();
    EXPECT_EQ("iPad2,5", p.model);
    EXPECT_EQ(kHostIdiomPad, p.idiom);
    EXPECT_EQ("5.1.1", p.systemVersion);
    EXPECT_EQ(1024, p.screenWidth);
    EXPECT_EQ(768, p.screenHeight);
    EXPECT_EQ(2.0f, p.screenScale);
    HostDevice::Current().SetProfile(HostDeviceProfile());
}

TEST_F(HostApplicationTest, VirtualClockRunsRepeatTickByTick)
{
    const std::string script = "@0 launch\n@3 resign-active\n@4 become-active\n";
    WriteTestFile(Path("script"), script);
    const std::vector<std::string> options = {"-virtual-clock", "-frames", "30", "-input", Path("script"),
                                              "-defaults", Path("UserDefaults")};
    std::vector<std::string> first = {"clock-run", Path("first")};
    std::vector<std::string> second = {"clock-run", Path("second")};
    first.insert(first.end(), options.begin(), options.end());
    second.insert(second.end(), options.begin(), options.end());
    ASSERT_EQ(0, RunTestChildProcess(first));
    ASSERT_EQ(0, RunTestChildProcess(second));
    const std::string a = ReadTestFile(Path("first")), b = ReadTestFile(Path("second"));
    EXPECT_EQ(a, b);
    std::vector<double> readings;
    for (const std::string& line : SplitString(a.data(), a.size(), '\n'))
        readings.push_back(strtod(line.c_str(), nullptr));
    ASSERT_EQ(31u, readings.size()); // the launch and 30 ticks
    EXPECT_EQ(0.0, readings[0]);
    EXPECT_EQ(0.0, readings[1]); // the first tick comes before the first advance
    for (size_t i = 2; i < readings.size(); ++i)
        EXPECT_NEAR(1.0 / 60.0, readings[i] - readings[i - 1], 1e-9) << i;
}

TEST(NotificationCenter, DeliversToEveryObserverOfTheNameAndToNoneAfterRemoval)
{
    NotificationCenter center;
    std::vector<std::string> heard;
    NotificationCenter::ObserverToken a = center.AddObserver("Ping", [&](const HostNotification& n) {
        heard.push_back("a:" + n.GetName() + ":" + n.GetUserInfo().Find("k")->GetBytes());
    });
    NotificationCenter::ObserverToken b = center.AddObserver("Ping", [&](const HostNotification&) { heard.push_back("b"); });
    center.AddObserver("Other", [&](const HostNotification&) { heard.push_back("other"); });
    center.AddObserver("", [&](const HostNotification& n) { heard.push_back("all:" + n.GetName()); });
    PlatformValue info = PlatformValue::MakeDictionary();
    info.Set("k", PlatformValue::String("v"));
    center.Post("Ping", nullptr, info);
    EXPECT_EQ((std::vector<std::string>{"a:Ping:v", "b", "all:Ping"}), heard);

    heard.clear();
    center.RemoveObserver(a);
    center.Post("Ping", nullptr, info);
    EXPECT_EQ((std::vector<std::string>{"b", "all:Ping"}), heard);

    // An observer that removes a later one during delivery keeps it from being called.
    heard.clear();
    NotificationCenter::ObserverToken c = 0;
    center.RemoveObserver(b);
    center.AddObserver("Ping", [&](const HostNotification&) {
        heard.push_back("remover");
        center.RemoveObserver(c);
    });
    c = center.AddObserver("Ping", [&](const HostNotification&) { heard.push_back("removed"); });
    center.Post("Ping", nullptr, info);
    EXPECT_EQ((std::vector<std::string>{"all:Ping", "remover"}), heard);
}

TEST(HostObject, ReleaseOfTheLastReferenceDeletesTheObject)
{
    struct Counted : HostError
    {
        explicit Counted(int& destroyed) : HostError(-1009, "offline", "no network"), m_Destroyed(destroyed) {}
        ~Counted() override { ++m_Destroyed; }
        int& m_Destroyed;
    };
    int destroyed = 0;
    Counted* error = new Counted(destroyed);
    EXPECT_EQ(error, error->Retain());
    EXPECT_EQ(2, error->GetRetainCount());
    EXPECT_EQ(-1009, error->GetCode());
    EXPECT_EQ("no network", error->GetLocalizedFailureReason());
    error->Release();
    EXPECT_EQ(0, destroyed);
    error->Release();
    EXPECT_EQ(1, destroyed);
}
}

// Termination signals. The first SIGINT or SIGTERM ends the run through the terminate path; the
// flag it leaves is cleared with the run, so the next run in the process goes its full length. A
// second signal while the terminate path hangs ends the process at once with the shell's status.
namespace
{
int gRaiseAtTick = 0;
int gRaisedSignal = 0;
int gHungTerminatePipe = -1; // the hanging delegate writes 'q' into it, then never returns

class SignallingTestDelegate : public RecordingTestDelegate
{
public:
    void DidBecomeActive() override
    {
        RecordingTestDelegate::DidBecomeActive();
        HostRunLoop::SetTickCallback([](int64_t tick) {
            if (tick == gRaiseAtTick)
                raise(gRaisedSignal);
        });
    }
    void WillTerminate() override
    {
        RecordingTestDelegate::WillTerminate();
        if (gHungTerminatePipe < 0)
            return;
        const char q = 'q';
        ssize_t written = write(gHungTerminatePipe, &q, 1);
        (void)written;
        for (;;)
            pause();
    }
};

HostApplicationDelegate* MakeSignallingTestDelegate()
{
    return new SignallingTestDelegate();
}

// The process's SIGINT and SIGTERM handlers, put back when the test ends.
class SignalHandlersScope
{
public:
    SignalHandlersScope()
    {
        sigaction(SIGINT, nullptr, &m_Interrupt);
        sigaction(SIGTERM, nullptr, &m_Terminate);
        HostApp::InstallTerminationSignalHandlers();
    }
    ~SignalHandlersScope()
    {
        sigaction(SIGINT, &m_Interrupt, nullptr);
        sigaction(SIGTERM, &m_Terminate, nullptr);
    }

private:
    struct sigaction m_Interrupt, m_Terminate;
};

class HostTerminationSignalTest : public HostApplicationTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        HostApplicationTest::SetUp();
        RegisterHostApplicationDelegateClass("SignallingTestDelegate", &MakeSignallingTestDelegate);
        gRaisedSignal = GetParam();
        gRaiseAtTick = 0;
        gHungTerminatePipe = -1;
    }
    int RunSignalling(std::vector<std::string> options)
    {
        m_Arguments = {"PlatformTests", "-virtual-clock", "-defaults", Path("UserDefaults")};
        m_Arguments.insert(m_Arguments.end(), options.begin(), options.end());
        m_Argv.clear();
        for (const std::string& a : m_Arguments)
            m_Argv.push_back(a.c_str());
        return HostApplicationMain(static_cast<int>(m_Argv.size()), m_Argv.data(), "SignallingTestDelegate");
    }
};
} // namespace

TEST_P(HostTerminationSignalTest, ASignalEndsItsRunOnlyAndTheNextRunGoesItsFullLength)
{
    SignalHandlersScope handlers;
    gRaiseAtTick = 3;
    EXPECT_EQ(0, RunSignalling({}));
    EXPECT_EQ(3, HostRunLoop::GetTickCount());
    ASSERT_FALSE(gRecord.empty());
    EXPECT_EQ("terminate", gRecord.back());
    gRaiseAtTick = 0;
    EXPECT_EQ(0, RunSignalling({"-frames", "6"}));
    EXPECT_EQ(6, HostRunLoop::GetTickCount());
}

TEST_P(HostTerminationSignalTest, ASecondSignalDuringAHungShutDownEndsTheProcessAtOnce)
{
    int quitting[2], errors[2];
    ASSERT_EQ(0, pipe(quitting));
    ASSERT_EQ(0, pipe(errors));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(quitting[0]);
        close(errors[0]);
        dup2(errors[1], STDERR_FILENO);
        HostApp::InstallTerminationSignalHandlers();
        gRaiseAtTick = 2; // the first signal, from the run itself
        gHungTerminatePipe = quitting[1];
        RunSignalling({});
        _exit(3); // the terminate path returned: it must not
    }
    close(quitting[1]);
    close(errors[1]);
    char q = 0;
    ASSERT_EQ(1, read(quitting[0], &q, 1)) << "the child never reached its terminate path";
    kill(child, GetParam());
    // A second signal that is not heard leaves the child hanging: it is killed after a bound far
    // above the moment the exit takes.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i)
    {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        close(quitting[0]);
        close(errors[0]);
        FAIL() << "the second signal did not end the hung shut-down";
    }
    ASSERT_EQ(child, ended);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(errors[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(n));
    close(quitting[0]);
    close(errors[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "signalled: " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(128 + GetParam(), WEXITSTATUS(status));
    EXPECT_EQ("Second termination signal during shut-down: exiting at once.\n", text);
}

INSTANTIATE_TEST_SUITE_P(Signals, HostTerminationSignalTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "Terminate");
                         });

// ---- input recording and live sources ----

namespace
{
std::vector<std::pair<int64_t, std::string>> gPumped; // the live source's events: tick, line
bool gPreLaunchRefuses = false;
bool gPaced = false;

void PumpTestEvents(int64_t tick)
{
    for (const auto& e : gPumped)
    {
        if (e.first != tick)
            continue;
        std::vector<InputScriptEvent> parsed;
        std::string error;
        const std::string line = "@0 " + e.second;
        ASSERT_TRUE(ParseInputScript(line.data(), line.size(), "pump", parsed, error)) << error;
        HostApp::DeliverInputEvent(parsed[0]);
    }
}

bool TestPreLaunchStep(const HostOptions& options, std::string& message)
{
    RecordEvent(std::string("pre-launch") + (options.window ? " window" : ""));
    if (gPreLaunchRefuses)
    {
        message = "cannot open a window: the test refuses it";
        return false;
    }
    if (!gPumped.empty())
        HostRunLoop::SetEventPump(&PumpTestEvents);
    HostRunLoop::SetRealTimePacing(gPaced);
    return true;
}

std::vector<std::string> EventLines(const std::string& text)
{
    std::vector<InputScriptEvent> events;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text.data(), text.size(), "record", events, error)) << error;
    std::vector<std::string> lines;
    for (const InputScriptEvent& e : events)
        lines.push_back(HostApp::FormatInputScriptLine(e.tick, e));
    return lines;
}
}

class HostInputRecordingTest : public HostApplicationTest
{
protected:
    void SetUp() override
    {
        HostApplicationTest::SetUp();
        gPumped.clear();
        gPreLaunchRefuses = false;
        gPaced = false;
        SetHostPreLaunchStep(&TestPreLaunchStep);
    }
    void TearDown() override
    {
        SetHostPreLaunchStep(nullptr);
        HostApplicationTest::TearDown();
    }
};

// A script's events and a live source's both reach the handlers and the record, at the tick they
// were delivered; the record, replayed as a script without the source, records itself again.
TEST_F(HostInputRecordingTest, ScriptAndLiveEventsAreRecordedAtTheirTicksAndTheRecordReplaysItself)
{
    NotificationCenter::Default().AddObserver("UIDeviceOrientationDidChangeNotification", [&](const HostNotification&) {
        RecordEvent("orientation " + std::to_string(HostDevice::Current().GetOrientation()));
    });
    gPumped = {{2, "orientation 3"}, {4, "open-url \"vorel://a b\" source"}, {6, "terminate"}};
    ASSERT_EQ(0, Run("@0 launch k=v\n@1 memory-warning\n@4 orientation 2\n", {"-record-input", Path("first")}));
    const std::vector<std::string> expected = {"@0 launch k=v", "@1 memory-warning", "@2 orientation 3",
                                               "@4 orientation 2", "@4 open-url \"vorel://a b\" source", "@6 terminate"};
    EXPECT_EQ(expected, EventLines(ReadTestFile(Path("first"))));
    EXPECT_EQ(6, HostRunLoop::GetTickCount());
    const std::vector<std::string> live = gRecord;

    // The script's events of a tick come before the live source's of that tick, as in the record.
    gPumped.clear();
    gRecord.clear();
    m_Arguments.clear();
    ASSERT_EQ(0, Run(ReadTestFile(Path("first")), {"-record-input", Path("second")}));
    EXPECT_EQ(ReadTestFile(Path("first")), ReadTestFile(Path("second")));
    EXPECT_EQ(live, gRecord);
}

TEST_F(HostInputRecordingTest, ARefusedPreLaunchStepStartsNothingAndLeavesNoRecord)
{
    gPreLaunchRefuses = true;
    ConsolePipeCapture capture;
    EXPECT_EQ(kHostUsageErrorStatus, Run("@1 memory-warning\n", {"-window", "-record-input", Path("record")}));
    const std::string output = capture.Finish();
    EXPECT_NE(std::string::npos, output.find("cannot open a window: the test refuses it\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("HostApplicationMain:")) << output;
    EXPECT_EQ(std::vector<std::string>{"pre-launch window"}, gRecord);
    EXPECT_FALSE(IsFileCreated(Path("record")));
}

// Paced to real time, a virtual-clock run still steps the clock exactly one interval per tick.
TEST_F(HostInputRecordingTest, RealTimePacingWaitsForEachTickAndKeepsTheVirtualSteps)
{
    std::vector<uint64_t> readings;
    gPaced = true;
    gPumped = {{1, "memory-warning"}};
    const auto start = std::chrono::steady_clock::now();
    NotificationCenter::Default().AddObserver("UIApplicationDidReceiveMemoryWarningNotification",
                                              [&](const HostNotification&) { readings.push_back(HostAbsoluteTime()); });
    ASSERT_EQ(0, Run("@2 memory-warning\n@3 memory-warning\n@6 memory-warning\n", {"-frames", "6"}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 5.0 / 60.0 - 0.002); // five waits between six ticks
    ASSERT_EQ(4u, readings.size());
    const double interval = (double)std::llround(1e9 / 60.0); // the host's step, in whole nanoseconds
    EXPECT_EQ(interval, (double)(readings[1] - readings[0]));
    EXPECT_EQ(interval, (double)(readings[2] - readings[1]));
    EXPECT_EQ(3.0 * interval, (double)(readings[3] - readings[2]));
    EXPECT_FALSE(HostRunLoop::IsRealTimePacing()); // a run's pacing ends with it
}
