#pragma once

#include "Platform/Host/InputScript.h"
#include "Platform/Host/PlatformValue.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The host's application object and the main thread's run loop: the stand-in for the platform's
// application, started by HostApplicationMain. Everything here runs on the main thread (the
// thread that called HostApplicationMain) unless a function says otherwise.

// The application delegate: the platform layer's controller derives from it. The host calls it in
// the platform's order: launch, become active; resign active before entering the background;
// entering the foreground before becoming active; terminate last.
class HostApplicationDelegate
{
public:
    virtual ~HostApplicationDelegate() {}
    virtual bool DidFinishLaunching(const PlatformValue& launchOptions) { return true; }
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    virtual bool OpenURL(const std::string& url, const std::string& sourceApplication) { return false; }
    // Notifications (HostNotifications.h): a HostLocalNotification, the payload dictionary
    // (PlatformValue), the device token (a data PlatformValue), the failure (HostError). The
    // objects are valid for the call; the delegate copies what it keeps.
    virtual void DidReceiveLocalNotification(const void* notification) {}
    virtual void DidReceiveRemoteNotification(const void* payload) {}
    virtual void DidRegisterForRemoteNotifications(const void* token) {}
    virtual void DidFailToRegisterForRemoteNotifications(const void* error) {}
};

typedef HostApplicationDelegate* (*HostApplicationDelegateFactory)();

// Delegate classes are registered by name from explicit lists at start-up; a second registration
// of a name replaces the first.
void RegisterHostApplicationDelegateClass(const char* name, HostApplicationDelegateFactory factory);
bool IsHostApplicationDelegateClassRegistered(const char* name);

// The options HostApplicationMain reads from the command line (the landed rules: a flag starts
// with "-", its values follow it).
struct HostOptions
{
    std::string devicePath;     // -device <file>
    std::string screen;         // -screen <w>x<h>[@<scale>]
    std::string systemVersion;  // -system-version <v>
    std::string inputPath;      // -input <file>
    int64_t frames = -1;        // -frames <n>: end after the n-th tick
    bool virtualClock = false;  // -virtual-clock
    std::string defaultsPath;   // -defaults <file>, default "<library>/Preferences/UserDefaults"
    bool window = false;        // -window: play in a desktop window
    std::string recordPath;     // -record-input <file>: every delivered event as an input script
    bool help = false;          // -help
};

// Reads the options from the process command line (SetupCommandLine); false with error when a
// flag lacks its value or the value does not parse.
bool ParseHostOptions(HostOptions& options, std::string& error);
// The host's options, and the "-help" text made of them.
const std::vector<CommandLineOption>& GetHostCommandLineOptions();
const char* GetHostOptionsHelp();
// The process status of a start refused for its command line (a bad option value).
constexpr int kHostUsageErrorStatus = 2;

// A step of the layers above, run by HostApplicationMain once the options, the device profile and
// the clock are in place and before the delegate launches (the desktop window opens here). False
// refuses the start: message is printed as it stands and the status is kHostUsageErrorStatus.
typedef bool (*HostPreLaunchStep)(const HostOptions& options, std::string& message);
void SetHostPreLaunchStep(HostPreLaunchStep step);

// Parses the options, sets up the device, the clock, the "Info" settings, the input script and
// the user defaults, creates the delegate of the named class, launches it and runs the run loop
// until the application terminates. Returns the exit status: 0 after a normal end (the end of
// "-frames", a "terminate" event or RequestTermination(0)), 1 when the start is refused (bad
// options or files, unknown delegate class; the reason is printed to the console).
int HostApplicationMain(int argc, const char* const* argv, const char* delegateClassName);

// The run loop's pass, in order: calls deferred with a delay that has run out (a call deferred
// during a pass runs in a later pass, never in the current one), the input script's events due
// before the next tick, the sources, then the tick itself (the display link's callback), after
// which the clock advances one interval when virtual and the loop waits for the next tick
// otherwise.
namespace HostRunLoop
{
// performSelector:afterDelay: — delay in seconds; 0 queues behind the current pass. Any thread.
void PerformAfterDelay(std::function<void()> call, double delaySeconds = 0.0);
// One pass's deferred calls without a running loop (tests): those due and queued before this call.
void RunDeferredCallsNow();

typedef int SourceToken;
SourceToken AddSource(std::function<void()> poll);
void RemoveSource(SourceToken token);

// The display-link tick: called once per pass with the tick number (1 for the first).
void SetTickCallback(std::function<void(int64_t tick)> callback);
// Seconds between ticks, 1/60 by default.
void SetTickInterval(double seconds);
double GetTickInterval();
int64_t GetTickCount();
// Free running: the loop does not wait for the next tick in real time (batch runs).
void SetFreeRunning(bool freeRunning);
// Real-time pacing: every pass waits for its tick on the real clock, also with the virtual clock
// (which still steps exactly one interval per tick) and in batch mode; a pass that overran its
// tick starts the schedule again from now instead of catching up in a burst (a desktop window).
void SetRealTimePacing(bool paced);
bool IsRealTimePacing();
// The event pump of a live input source (the desktop window): called once per pass, right after
// the input script's events of that tick and before the sources, so that its events reach the
// engine at the place a recorded script's events of the same tick do.
void SetEventPump(std::function<void(int64_t tick)> pump);
}

namespace HostApp
{
enum State
{
    kStateNotRunning = 0,
    kStateInactive,
    kStateActive,
    kStateBackground
};

State GetState();
bool IsRunning();
bool IsMainThread(); // true on the thread running HostApplicationMain (any thread may ask)
HostApplicationDelegate* GetDelegate();

// Life-cycle events as the input script and tests send them; each brings the application to the
// named state through the platform's order of calls (a background event on an active application
// resigns first) and does nothing when the application is already there. Every delegate call is
// followed by the platform's notification of the same name ("UIApplicationDidBecomeActiveNotification", ...).
void SendBecomeActive();
void SendResignActive();
void SendEnterBackground();
void SendEnterForeground();
void SendMemoryWarning();
void SendOpenURL(const std::string& url, const std::string& sourceApplication);
// Ends the run after the current pass with the terminate event; HostApplicationMain returns status.
void RequestTermination(int status);
// SIGINT and SIGTERM end the run at the end of the current tick through the terminate path, as a
// termination request does (status 0); a second one before the run has ended exits the process at
// once with status 128 + the signal. Installed by the platform layer once the managed runtime,
// which installs handlers of its own, has started.
void InstallTerminationSignalHandlers();

// The idle timer (the screen may darken while it is enabled).
void SetIdleTimerDisabled(bool disabled);
bool IsIdleTimerDisabled();

// openURL: the host never opens anything; each request is recorded and logged. Returns true.
bool OpenURL(const std::string& url);
const std::vector<std::string>& GetOpenedURLs();

// The view layer's request that rotation be re-evaluated (the platform's
// attemptRotationToDeviceOrientation); does nothing until the view layer installs its handler.
void SetAttemptRotationHandler(void (*handler)());
void AttemptRotationToDeviceOrientation();

// Vibration requests are recorded as events (there is no motor).
void RecordVibration();
int GetVibrationCount();

// The one path of every input event, from the input script or a live source: the event's handler
// runs (an unknown name is dropped), and while "-record-input" records, the event is written first
// as a script line "@<tick> <name> <arguments>" of the current tick (0 during the launch).
void DeliverInputEvent(const InputScriptEvent& event);
// The script line of an event at a tick (the recorder's form; arguments as they stand).
std::string FormatInputScriptLine(int64_t tick, const InputScriptEvent& event);

// The launch options of the current run ("launch" event at tick 0).
const PlatformValue& GetLaunchOptions();
}

// Registers the life-cycle and device events of the input script: "launch [key=value...]" (tick
// 0 only), "become-active", "resign-active", "enter-background", "enter-foreground",
// "memory-warning", "terminate", "open-url <url> [<source application>]", "orientation <0-6>".
void RegisterHostInputScriptEvents();
