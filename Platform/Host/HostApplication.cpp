#include "Platform/Host/HostApplication.h"

#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostNotifications.h"
#include "Platform/Host/InfoDictionary.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/Host/UserDefaults.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/TimeTicks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
struct DelegateClass
{
    std::string name;
    HostApplicationDelegateFactory factory;
};

std::vector<DelegateClass>& DelegateClasses()
{
    static std::vector<DelegateClass> classes;
    return classes;
}

struct DeferredCall
{
    uint64_t due;       // host absolute time
    uint64_t queuedIn;  // the pass that was running when it was queued
    std::function<void()> call;
};

struct RunLoopSource
{
    HostRunLoop::SourceToken token;
    std::function<void()> poll;
};

// The state of one run of HostApplicationMain.
struct HostApplicationState
{
    HostApp::State state = HostApp::kStateNotRunning;
    bool running = false;
    bool terminationRequested = false;
    int exitStatus = 0;
    HostApplicationDelegate* delegate = nullptr;
    PlatformValue launchOptions;
    bool idleTimerDisabled = false;
    std::vector<std::string> openedURLs;
    int vibrations = 0;
    void (*attemptRotation)() = nullptr;

    std::vector<InputScriptEvent> script;
    size_t nextScriptEvent = 0;

    std::vector<RunLoopSource> sources;
    HostRunLoop::SourceToken nextSourceToken = 1;
    std::function<void(int64_t)> tickCallback;
    double tickInterval = 1.0 / 60.0;
    int64_t tickCount = 0;
    bool freeRunning = false;
    bool realTimePacing = false;
    std::function<void(int64_t)> eventPump;
    FILE* recording = nullptr;
    std::string recordingPath;
    bool recordingFailed = false;
};

HostApplicationState gHost;
HostPreLaunchStep gPreLaunchStep = nullptr;
std::atomic<std::thread::id> gMainThread;
std::atomic<uint64_t> gCurrentPass(0);
std::mutex gDeferredMutex;
std::vector<DeferredCall> gDeferred;

void PostApplicationNotification(const char* name)
{
    NotificationCenter::Default().Post(name, &gHost);
}

// ---- input script events ----

bool NoArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    if (arguments.empty())
        return true;
    reason = "takes no arguments";
    return false;
}

bool LaunchArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    for (const std::string& a : arguments)
    {
        const size_t equals = a.find('=');
        if (equals == std::string::npos || equals == 0)
        {
            reason = "expected launch options as key=value";
            return false;
        }
    }
    return true;
}

bool OpenURLArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    if (arguments.size() == 1 || arguments.size() == 2)
        return true;
    reason = "expected <url> [<source application>]";
    return false;
}

bool OrientationArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    if (arguments.size() == 1 && arguments[0].size() == 1 && arguments[0][0] >= '0' &&
        arguments[0][0] <= '0' + kHostDeviceOrientationMax)
        return true;
    reason = "expected one orientation from 0 to 6";
    return false;
}

void HandleLaunch(const InputScriptEvent&) {} // read before the launch; see HostApplicationMain
void HandleBecomeActive(const InputScriptEvent&) { HostApp::SendBecomeActive(); }
void HandleResignActive(const InputScriptEvent&) { HostApp::SendResignActive(); }
void HandleEnterBackground(const InputScriptEvent&) { HostApp::SendEnterBackground(); }
void HandleEnterForeground(const InputScriptEvent&) { HostApp::SendEnterForeground(); }
void HandleMemoryWarning(const InputScriptEvent&) { HostApp::SendMemoryWarning(); }
void HandleTerminate(const InputScriptEvent&) { HostApp::RequestTermination(0); }
void HandleOpenURL(const InputScriptEvent& e)
{
    HostApp::SendOpenURL(e.arguments[0], e.arguments.size() > 1 ? e.arguments[1] : std::string());
}
void HandleOrientation(const InputScriptEvent& e) { HostDevice::Current().SetOrientation(e.arguments[0][0] - '0'); }

bool ParsePositiveCount(const std::string& text, int64_t& out)
{
    if (text.empty() || text.size() > 12)
        return false;
    int64_t v = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1)
        return false;
    out = v;
    return true;
}

// A flag's single value; error when the flag is given without one.
bool FlagValue(const char* flag, std::string& value, std::string& error)
{
    if (!HasCommandLineArgument(flag))
        return true;
    value = GetFirstCommandLineValueForArgument(flag);
    if (value.empty())
    {
        error = std::string("-") + flag + " needs a value";
        return false;
    }
    return true;
}

void CloseRecording()
{
    if (!gHost.recording)
        return;
    if (fclose(gHost.recording) != 0 && !gHost.recordingFailed)
        PrintConsole("-record-input: writing %s failed: %s\n", gHost.recordingPath.c_str(), strerror(errno));
    gHost.recording = nullptr;
}

void ResetHostState()
{
    CloseRecording();
    gHost = HostApplicationState();
    gCurrentPass.store(0);
    std::lock_guard<std::mutex> lock(gDeferredMutex);
    gDeferred.clear();
}

void RunDeferredCalls(uint64_t pass, uint64_t now)
{
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(gDeferredMutex);
        size_t kept = 0;
        for (size_t i = 0; i < gDeferred.size(); ++i)
        {
            if (gDeferred[i].queuedIn < pass && gDeferred[i].due <= now)
                due.push_back(std::move(gDeferred[i].call));
            else
                gDeferred[kept++] = std::move(gDeferred[i]);
        }
        gDeferred.resize(kept);
    }
    for (std::function<void()>& call : due)
        call();
}

void DeliverScriptEvents(int64_t tick)
{
    while (gHost.nextScriptEvent < gHost.script.size() && gHost.script[gHost.nextScriptEvent].tick <= tick)
    {
        const InputScriptEvent event = gHost.script[gHost.nextScriptEvent++];
        HostApp::DeliverInputEvent(event);
    }
}

void PollSources()
{
    // Tokens first: a source may remove itself or others while polled.
    std::vector<HostRunLoop::SourceToken> tokens;
    for (const RunLoopSource& s : gHost.sources)
        tokens.push_back(s.token);
    for (HostRunLoop::SourceToken token : tokens)
    {
        std::function<void()> poll;
        for (const RunLoopSource& s : gHost.sources)
        {
            if (s.token == token)
                poll = s.poll;
        }
        if (poll)
            poll();
    }
}

// Set by the SIGINT and SIGTERM handlers, read by the run loop; cleared when a run has ended.
volatile sig_atomic_t gTerminationSignal = 0;

// The first signal asks the run loop to terminate. A second one, while that is pending or the
// terminate path runs (a shut-down that hangs), ends the process at once with the shell's status
// for the signal; only async-signal-safe calls here.
void OnTerminationSignal(int signal)
{
    if (gTerminationSignal != 0)
    {
        static const char kLine[] = "Second termination signal during shut-down: exiting at once.\n";
        ssize_t written = write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
        (void)written;
        _exit(128 + signal);
    }
    gTerminationSignal = signal;
}

void WaitUntil(uint64_t deadline)
{
    struct timespec t;
    t.tv_sec = static_cast<time_t>(deadline / 1000000000ull);
    t.tv_nsec = static_cast<long>(deadline % 1000000000ull);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR)
    {
    }
}

void RunLoop(int64_t frames)
{
    const uint64_t start = HostAbsoluteTime();
    uint64_t realDeadline = GetMonotonicNanoseconds();
    for (uint64_t pass = 1; !gHost.terminationRequested; ++pass)
    {
        gCurrentPass.store(pass);
        const int64_t tick = static_cast<int64_t>(pass);
        // The tick count is the pass's from here on: events delivered now are recorded at it.
        gHost.tickCount = tick;
        RunDeferredCalls(pass, HostAbsoluteTime());
        DeliverScriptEvents(tick);
        if (gHost.eventPump)
            gHost.eventPump(tick);
        if (gHost.recording)
            fflush(gHost.recording);
        PollSources();
        gHost.tickCount = tick;
        if (gHost.tickCallback)
            gHost.tickCallback(tick);
        if (frames > 0 && tick >= frames)
            gHost.terminationRequested = true;
        if (gTerminationSignal != 0)
            HostApp::RequestTermination(0);
        if (gHost.terminationRequested)
            break;
        const uint64_t interval = static_cast<uint64_t>(std::llround(gHost.tickInterval * 1e9));
        if (IsHostVirtualClockEnabled())
            AdvanceHostVirtualClock(interval);
        if (gHost.realTimePacing)
        {
            realDeadline += interval;
            const uint64_t now = GetMonotonicNanoseconds();
            if (realDeadline + interval < now)
                realDeadline = now;
            WaitUntil(realDeadline);
        }
        else if (!IsHostVirtualClockEnabled() && !gHost.freeRunning)
            WaitUntil(start + interval * pass);
    }
}

int RefuseStart(const std::string& reason, int status = 1)
{
    PrintConsole("HostApplicationMain: %s\n", reason.c_str());
    return status;
}

// A start refused with one line of its own (the window's and the recorder's refusals).
int RefuseStartAsIs(const std::string& message)
{
    PrintConsole("%s\n", message.c_str());
    return kHostUsageErrorStatus;
}
}

void RegisterHostApplicationDelegateClass(const char* name, HostApplicationDelegateFactory factory)
{
    for (DelegateClass& c : DelegateClasses())
    {
        if (c.name == name)
        {
            c.factory = factory;
            return;
        }
    }
    DelegateClasses().push_back(DelegateClass{name, factory});
}

bool IsHostApplicationDelegateClassRegistered(const char* name)
{
    for (const DelegateClass& c : DelegateClasses())
    {
        if (c.name == name)
            return true;
    }
    return false;
}

const std::vector<CommandLineOption>& GetHostCommandLineOptions()
{
    static const std::vector<CommandLineOption> options = {
        {"device", "<file>", 1, "device profile (\"key = value\" lines)"},
        {"screen", "<w>x<h>[@<s>]", 1, "main screen size in points and scale (overrides the profile)"},
        {"system-version", "<v>", 1, "system version (overrides the profile)"},
        {"input", "<file>", 1, "input script (\"@<tick> <event> <arguments>\" lines)"},
        {"frames", "<n>", 1, "end the run after the n-th tick"},
        {"virtual-clock", "", 0, "the clock advances exactly one tick interval per tick"},
        {"defaults", "<file>", 1, "user defaults file (default <library>/Preferences/UserDefaults)"},
        {"window", "", 0, "play in a desktop window of the main screen's pixels (mouse and keys as touches and keys)"},
        {"record-input", "<file>", 1, "write every delivered input event to <file> as an input script"},
        {"remote-notification", "<json>", 1, "launched by a remote notification with this payload"},
        {"local-notification", "<text>", 1, "launched by a local notification with this alert body"},
        {"help", "", 0, "this list"},
    };
    return options;
}

const char* GetHostOptionsHelp()
{
    static const std::string help = FormatCommandLineOptionsHelp("Host options:", GetHostCommandLineOptions());
    return help.c_str();
}

bool ParseHostOptions(HostOptions& options, std::string& error)
{
    HostOptions o;
    o.help = HasCommandLineArgument("help");
    o.virtualClock = HasCommandLineArgument("virtual-clock");
    o.window = HasCommandLineArgument("window");
    std::string frames;
    if (!FlagValue("record-input", o.recordPath, error))
        return false;
    if (!FlagValue("device", o.devicePath, error) || !FlagValue("screen", o.screen, error) ||
        !FlagValue("system-version", o.systemVersion, error) || !FlagValue("input", o.inputPath, error) ||
        !FlagValue("defaults", o.defaultsPath, error) || !FlagValue("frames", frames, error))
        return false;
    if (!frames.empty() && !ParsePositiveCount(frames, o.frames))
    {
        error = "-frames needs a positive number, not \"" + frames + "\"";
        return false;
    }
    if (!o.screen.empty())
    {
        int w, h;
        float s;
        if (!ParseScreenSizeText(o.screen, w, h, s))
        {
            error = "-screen needs <w>x<h>[@<scale>], not \"" + o.screen + "\"";
            return false;
        }
    }
    // A store the user names must be a file the store can keep: anything else ends the start
    // (the default path's store only logs it and starts empty).
    struct stat defaultsInfo;
    if (!o.defaultsPath.empty() && stat(o.defaultsPath.c_str(), &defaultsInfo) == 0 && !S_ISREG(defaultsInfo.st_mode))
    {
        error = o.defaultsPath + ": not a regular file";
        return false;
    }
    if (o.defaultsPath.empty())
        o.defaultsPath = UserDefaults::GetDefaultStandardPath();
    options = o;
    return true;
}

void RegisterHostInputScriptEvents()
{
    RegisterInputScriptEvent("launch", &LaunchArguments, &HandleLaunch);
    RegisterInputScriptEvent("become-active", &NoArguments, &HandleBecomeActive);
    RegisterInputScriptEvent("resign-active", &NoArguments, &HandleResignActive);
    RegisterInputScriptEvent("enter-background", &NoArguments, &HandleEnterBackground);
    RegisterInputScriptEvent("enter-foreground", &NoArguments, &HandleEnterForeground);
    RegisterInputScriptEvent("memory-warning", &NoArguments, &HandleMemoryWarning);
    RegisterInputScriptEvent("terminate", &NoArguments, &HandleTerminate);
    RegisterInputScriptEvent("open-url", &OpenURLArguments, &HandleOpenURL);
    RegisterInputScriptEvent("orientation", &OrientationArguments, &HandleOrientation);
}

int HostApplicationMain(int argc, const char* const* argv, const char* delegateClassName)
{
    if (gHost.running)
        return RefuseStart("the application is already running");
    ResetHostState();
    SetupCommandLine(argc, argv);
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(options, error))
        return RefuseStart(error + "\n" + GetHostOptionsHelp(), kHostUsageErrorStatus);
    if (options.help)
    {
        PrintConsole("%s", GetHostOptionsHelp());
        return 0;
    }

    HostDeviceProfile profile;
    if (!options.devicePath.empty() && !LoadDeviceProfile(options.devicePath, profile, error))
        return RefuseStart(error);
    if (!options.screen.empty())
        ParseScreenSizeText(options.screen, profile.screenWidth, profile.screenHeight, profile.screenScale);
    if (!options.systemVersion.empty())
        profile.systemVersion = options.systemVersion;

    if (!LoadMainBundleInfoDictionary(error))
        return RefuseStart(error);

    RegisterHostInputScriptEvents();
    RegisterHostNotificationInputScriptEvents();
    std::vector<InputScriptEvent> script;
    if (!options.inputPath.empty() && !LoadInputScript(options.inputPath, script, error))
        return RefuseStart(error);
    PlatformValue launchOptions = PlatformValue::MakeDictionary();
    int launches = 0;
    for (const InputScriptEvent& e : script)
    {
        if (e.name != "launch")
            continue;
        if (e.tick != 0 || ++launches > 1)
            return RefuseStart(options.inputPath + ":" + std::to_string(e.line) +
                               ": launch: only one launch, at tick 0");
        for (const std::string& a : e.arguments)
        {
            const size_t equals = a.find('=');
            launchOptions.Set(a.substr(0, equals), PlatformValue::String(a.substr(equals + 1)));
        }
    }
    HostApp::ResetNotificationState();
    if (!AddNotificationLaunchOptions(launchOptions, error))
        return RefuseStart(error);

    HostApplicationDelegateFactory factory = nullptr;
    for (const DelegateClass& c : DelegateClasses())
    {
        if (delegateClassName && c.name == delegateClassName)
            factory = c.factory;
    }
    if (!factory)
        return RefuseStart(std::string("no application delegate class named \"") +
                           (delegateClassName ? delegateClassName : "") + "\"");

    HostDevice::Current().SetProfile(profile);
    SetHostVirtualClockEnabled(options.virtualClock);
    UserDefaults::SetStandardUserDefaultsPath(options.defaultsPath);
    if (!options.recordPath.empty())
    {
        // Refused before anything starts, as a bad option is: a session whose record cannot be
        // written is not started at all.
        struct stat info;
        if (stat(options.recordPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return RefuseStartAsIs("cannot record the input: " + options.recordPath + ": not a regular file");
        gHost.recording = fopen(options.recordPath.c_str(), "w");
        if (!gHost.recording)
            return RefuseStartAsIs("cannot record the input: " + options.recordPath + ": " + strerror(errno));
        gHost.recordingPath = options.recordPath;
        fprintf(gHost.recording, "# input recorded by the player: \"@<tick> <event> <arguments>\"\n");
    }
    if (gPreLaunchStep)
    {
        std::string message;
        if (!gPreLaunchStep(options, message))
        {
            CloseRecording();
            if (!options.recordPath.empty())
                unlink(options.recordPath.c_str());
            return RefuseStartAsIs(message);
        }
    }

    gMainThread.store(std::this_thread::get_id());
    gHost.running = true;
    gHost.script = std::move(script);
    gHost.launchOptions = launchOptions;
    std::unique_ptr<HostApplicationDelegate> delegate(factory());
    gHost.delegate = delegate.get();

    gHost.state = HostApp::kStateInactive;
    gHost.delegate->DidFinishLaunching(gHost.launchOptions);
    PostApplicationNotification("UIApplicationDidFinishLaunchingNotification");
    // Events of tick 0 come with the launch, before the application becomes active.
    DeliverScriptEvents(0);
    if (!gHost.terminationRequested && gHost.state == HostApp::kStateInactive)
        HostApp::SendBecomeActive();
    if (!gHost.terminationRequested)
        RunLoop(options.frames);

    gHost.delegate->WillTerminate();
    PostApplicationNotification("UIApplicationWillTerminateNotification");
    UserDefaults::Standard().Synchronize();
    gHost.state = HostApp::kStateNotRunning;
    gHost.delegate = nullptr;
    delegate.reset();
    HostApp::ResetNotificationState();
    gHost.running = false;
    gMainThread.store(std::thread::id());
    gTerminationSignal = 0;
    CloseRecording();
    gHost.eventPump = nullptr;
    gHost.realTimePacing = false;
    return gHost.exitStatus;
}

void HostApp::InstallTerminationSignalHandlers()
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void HostRunLoop::PerformAfterDelay(std::function<void()> call, double delaySeconds)
{
    const double nanoseconds = delaySeconds > 0.0 ? delaySeconds * 1e9 : 0.0;
    const uint64_t due = HostAbsoluteTime() + static_cast<uint64_t>(nanoseconds < 1.8e19 ? nanoseconds : 1.8e19);
    std::lock_guard<std::mutex> lock(gDeferredMutex);
    gDeferred.push_back(DeferredCall{due, gCurrentPass.load(), std::move(call)});
}

void HostRunLoop::RunDeferredCallsNow()
{
    const uint64_t pass = gCurrentPass.load() + 1;
    gCurrentPass.store(pass);
    RunDeferredCalls(pass, HostAbsoluteTime());
}

HostRunLoop::SourceToken HostRunLoop::AddSource(std::function<void()> poll)
{
    SourceToken token = gHost.nextSourceToken++;
    gHost.sources.push_back(RunLoopSource{token, std::move(poll)});
    return token;
}

void HostRunLoop::RemoveSource(SourceToken token)
{
    for (size_t i = 0; i < gHost.sources.size(); ++i)
    {
        if (gHost.sources[i].token == token)
        {
            gHost.sources.erase(gHost.sources.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void HostRunLoop::SetTickCallback(std::function<void(int64_t tick)> callback)
{
    gHost.tickCallback = std::move(callback);
}

void HostRunLoop::SetTickInterval(double seconds)
{
    if (seconds > 0.0 && seconds < 3600.0)
        gHost.tickInterval = seconds;
}

double HostRunLoop::GetTickInterval()
{
    return gHost.tickInterval;
}

void HostRunLoop::SetFreeRunning(bool freeRunning)
{
    gHost.freeRunning = freeRunning;
}

void HostRunLoop::SetRealTimePacing(bool paced)
{
    gHost.realTimePacing = paced;
}

bool HostRunLoop::IsRealTimePacing()
{
    return gHost.realTimePacing;
}

void HostRunLoop::SetEventPump(std::function<void(int64_t tick)> pump)
{
    gHost.eventPump = std::move(pump);
}

void SetHostPreLaunchStep(HostPreLaunchStep step)
{
    gPreLaunchStep = step;
}

std::string HostApp::FormatInputScriptLine(int64_t tick, const InputScriptEvent& event)
{
    std::string line = "@" + std::to_string(tick) + " " + event.name;
    for (const std::string& a : event.arguments)
        line += " " + a;
    return line;
}

void HostApp::DeliverInputEvent(const InputScriptEvent& event)
{
    if (gHost.recording && !gHost.recordingFailed)
    {
        const std::string line = FormatInputScriptLine(gHost.tickCount, event) + "\n";
        if (fwrite(line.data(), 1, line.size(), gHost.recording) != line.size())
        {
            gHost.recordingFailed = true;
            PrintConsole("-record-input: writing %s failed: %s\n", gHost.recordingPath.c_str(), strerror(errno));
        }
    }
    if (InputScriptEventHandler handler = GetInputScriptEventHandler(event.name))
        handler(event);
}

int64_t HostRunLoop::GetTickCount()
{
    return gHost.tickCount;
}

HostApp::State HostApp::GetState()
{
    return gHost.state;
}

bool HostApp::IsRunning()
{
    return gHost.running;
}

bool HostApp::IsMainThread()
{
    return gMainThread.load() == std::this_thread::get_id();
}

HostApplicationDelegate* HostApp::GetDelegate()
{
    return gHost.delegate;
}

void HostApp::SendBecomeActive()
{
    if (!gHost.delegate)
        return;
    if (gHost.state == kStateBackground)
        SendEnterForeground();
    if (gHost.state != kStateInactive)
        return;
    gHost.state = kStateActive;
    gHost.delegate->DidBecomeActive();
    PostApplicationNotification("UIApplicationDidBecomeActiveNotification");
}

void HostApp::SendResignActive()
{
    if (!gHost.delegate || gHost.state != kStateActive)
        return;
    gHost.state = kStateInactive;
    gHost.delegate->WillResignActive();
    PostApplicationNotification("UIApplicationWillResignActiveNotification");
}

void HostApp::SendEnterBackground()
{
    if (!gHost.delegate)
        return;
    SendResignActive();
    if (gHost.state != kStateInactive)
        return;
    gHost.state = kStateBackground;
    gHost.delegate->DidEnterBackground();
    PostApplicationNotification("UIApplicationDidEnterBackgroundNotification");
    // The platform writes its user defaults out when the application leaves the foreground.
    UserDefaults::Standard().Synchronize();
}

void HostApp::SendEnterForeground()
{
    if (!gHost.delegate || gHost.state != kStateBackground)
        return;
    gHost.state = kStateInactive;
    gHost.delegate->WillEnterForeground();
    PostApplicationNotification("UIApplicationWillEnterForegroundNotification");
}

void HostApp::SendMemoryWarning()
{
    if (!gHost.delegate)
        return;
    gHost.delegate->DidReceiveMemoryWarning();
    PostApplicationNotification("UIApplicationDidReceiveMemoryWarningNotification");
}

void HostApp::SendOpenURL(const std::string& url, const std::string& sourceApplication)
{
    if (gHost.delegate)
        gHost.delegate->OpenURL(url, sourceApplication);
}

void HostApp::RequestTermination(int status)
{
    if (!gHost.terminationRequested)
        gHost.exitStatus = status;
    gHost.terminationRequested = true;
}

void HostApp::SetIdleTimerDisabled(bool disabled)
{
    gHost.idleTimerDisabled = disabled;
}

bool HostApp::IsIdleTimerDisabled()
{
    return gHost.idleTimerDisabled;
}

bool HostApp::OpenURL(const std::string& url)
{
    gHost.openedURLs.push_back(url);
    PrintConsole("openURL: %s (recorded, not opened)\n", url.c_str());
    return true;
}

const std::vector<std::string>& HostApp::GetOpenedURLs()
{
    return gHost.openedURLs;
}

void HostApp::SetAttemptRotationHandler(void (*handler)())
{
    gHost.attemptRotation = handler;
}

void HostApp::AttemptRotationToDeviceOrientation()
{
    if (gHost.attemptRotation)
        gHost.attemptRotation();
}

void HostApp::RecordVibration()
{
    ++gHost.vibrations;
}

int HostApp::GetVibrationCount()
{
    return gHost.vibrations;
}

const PlatformValue& HostApp::GetLaunchOptions()
{
    return gHost.launchOptions;
}
