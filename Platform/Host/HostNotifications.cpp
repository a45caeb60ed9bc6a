#include "Platform/Host/HostNotifications.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostClock.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostJson.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <sys/stat.h>
#include <ctime>

const char kHostDefaultNotificationSoundName[] = "UILocalNotificationDefaultSoundName";

namespace
{
// Seconds from 1970-01-01 to the reference date 2001-01-01.
const double kReferenceDateFromEpoch = 978307200.0;

struct NotificationState
{
    std::vector<HostLocalNotification*> scheduled;
    HostRunLoop::SourceToken source = 0;
    bool hasSource = false;
    int enabledTypes = 0;
    int pendingTypes = 0;
    HostLocalNotification* launchNotification = nullptr;
};
NotificationState gState;

HostApplicationDelegate* Delegate()
{
    return HostApp::GetDelegate();
}

void Deliver(HostLocalNotification* notification)
{
    if (HostApplicationDelegate* d = Delegate())
        d->DidReceiveLocalNotification(notification);
    notification->Release();
}

// Delivers the scheduled notifications that are due, in scheduling order.
void PollScheduled()
{
    const double now = HostCurrentDate();
    std::vector<HostLocalNotification*> due;
    for (auto it = gState.scheduled.begin(); it != gState.scheduled.end();)
    {
        if (!(*it)->hasFireDate || (*it)->fireDate <= now)
        {
            due.push_back(*it);
            it = gState.scheduled.erase(it);
        }
        else
            ++it;
    }
    for (HostLocalNotification* n : due)
        Deliver(n);
}

bool IsZoneNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '_' ||
           c == '-' || c == '+';
}

const char* const kCalendarIdentifiers[] = {
    "NSGregorianCalendar", "NSBuddhistCalendar",     "NSChineseCalendar", "NSHebrewCalendar",
    "NSIslamicCalendar",   "NSIslamicCivilCalendar", "NSJapaneseCalendar", "NSRepublicOfChinaCalendar",
    "NSPersianCalendar",   "NSIndianCalendar",       "NSISO8601Calendar"};

std::string JoinArguments(const std::vector<std::string>& arguments)
{
    std::string text;
    for (size_t i = 0; i < arguments.size(); ++i)
        text += (i ? " " : "") + arguments[i];
    return text;
}

// A remote notification's payload: JSON text holding one object.
bool ParseRemotePayload(const std::string& text, const std::string& sourceName, PlatformValue& payload,
                        std::string& error)
{
    if (!ParseHostJson(text.data(), text.size(), sourceName, payload, error))
        return false;
    if (payload.GetType() != PlatformValue::kDictionary)
    {
        error = sourceName + ": the payload is not a JSON object";
        return false;
    }
    return true;
}

bool RemoteNotificationArguments(const std::vector<std::string>& arguments, std::string& reason)
{
    PlatformValue payload;
    return ParseRemotePayload(JoinArguments(arguments), "payload", payload, reason);
}

void HandleRemoteNotification(const InputScriptEvent& e)
{
    PlatformValue payload;
    std::string error;
    if (ParseRemotePayload(JoinArguments(e.arguments), "payload", payload, error))
        HostApp::DeliverRemoteNotification(payload);
}
}

bool HostLocalNotification::ClassExists()
{
    return HostDevice::Current().GetProfile().hasLocalNotificationClass;
}

HostLocalNotification* HostLocalNotification::Copy() const
{
    HostLocalNotification* c = new HostLocalNotification();
    c->hasFireDate = hasFireDate;
    c->fireDate = fireDate;
    c->timeZone = timeZone;
    c->repeatInterval = repeatInterval;
    c->repeatCalendar = repeatCalendar;
    c->alertBody = alertBody;
    c->alertAction = alertAction;
    c->hasAction = hasAction;
    c->alertLaunchImage = alertLaunchImage;
    c->applicationIconBadgeNumber = applicationIconBadgeNumber;
    c->soundName = soundName;
    c->userInfo = userInfo;
    return c;
}

bool HostLocalNotification::IsEqual(const HostLocalNotification& o) const
{
    return hasFireDate == o.hasFireDate && (!hasFireDate || fireDate == o.fireDate) && timeZone == o.timeZone &&
           repeatInterval == o.repeatInterval && repeatCalendar == o.repeatCalendar && alertBody == o.alertBody &&
           alertAction == o.alertAction && hasAction == o.hasAction && alertLaunchImage == o.alertLaunchImage &&
           applicationIconBadgeNumber == o.applicationIconBadgeNumber && soundName == o.soundName &&
           userInfo == o.userInfo;
}

double HostCurrentDate()
{
    // The wall clock is read once; afterwards the date follows the host's monotonic clock.
    static const double base = [] {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        const double wall = double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
        return wall - kReferenceDateFromEpoch - double(HostAbsoluteTime()) * 1e-9;
    }();
    return base + double(HostAbsoluteTime()) * 1e-9;
}

void HostApp::ScheduleLocalNotification(const HostLocalNotification& notification)
{
    gState.scheduled.push_back(notification.Copy());
    if (!gState.hasSource)
    {
        gState.source = HostRunLoop::AddSource(&PollScheduled);
        gState.hasSource = true;
    }
}

void HostApp::PresentLocalNotificationNow(const HostLocalNotification& notification)
{
    HostLocalNotification* copy = notification.Copy();
    HostRunLoop::PerformAfterDelay([copy]() { Deliver(copy); }, 0.0);
}

void HostApp::CancelLocalNotification(const HostLocalNotification& notification)
{
    for (auto it = gState.scheduled.begin(); it != gState.scheduled.end();)
    {
        if ((*it)->IsEqual(notification))
        {
            (*it)->Release();
            it = gState.scheduled.erase(it);
        }
        else
            ++it;
    }
}

void HostApp::CancelAllLocalNotifications()
{
    for (HostLocalNotification* n : gState.scheduled)
        n->Release();
    gState.scheduled.clear();
}

bool HostApp::RespondsToScheduledLocalNotifications()
{
    return HostLocalNotification::ClassExists();
}

std::vector<HostLocalNotification*> HostApp::CopyScheduledLocalNotifications()
{
    std::vector<HostLocalNotification*> copies;
    for (HostLocalNotification* n : gState.scheduled)
        copies.push_back(n->Copy());
    return copies;
}

void HostApp::RegisterForRemoteNotificationTypes(int types)
{
    gState.pendingTypes = types;
    HostRunLoop::PerformAfterDelay([]() {
        const HostDeviceProfile& profile = HostDevice::Current().GetProfile();
        HostApplicationDelegate* d = Delegate();
        if (!profile.deviceToken.empty())
        {
            gState.enabledTypes = gState.pendingTypes;
            const PlatformValue token = PlatformValue::Data(profile.deviceToken.data(), profile.deviceToken.size());
            if (d)
                d->DidRegisterForRemoteNotifications(&token);
        }
        else
        {
            HostError* error = new HostError(3010, profile.remoteRegistrationError, "");
            if (d)
                d->DidFailToRegisterForRemoteNotifications(error);
            error->Release();
        }
    }, 0.0);
}

void HostApp::UnregisterForRemoteNotifications()
{
    gState.enabledTypes = 0;
    gState.pendingTypes = 0;
}

int HostApp::GetEnabledRemoteNotificationTypes()
{
    return gState.enabledTypes;
}

void HostApp::DeliverRemoteNotification(const PlatformValue& payload)
{
    if (HostApplicationDelegate* d = Delegate())
        d->DidReceiveRemoteNotification(&payload);
}

void HostApp::ResetNotificationState()
{
    CancelAllLocalNotifications();
    if (gState.hasSource)
        HostRunLoop::RemoveSource(gState.source);
    gState.hasSource = false;
    gState.enabledTypes = gState.pendingTypes = 0;
    if (gState.launchNotification)
        gState.launchNotification->Release();
    gState.launchNotification = nullptr;
}

bool IsHostCalendarIdentifier(const std::string& identifier)
{
    for (const char* known : kCalendarIdentifiers)
        if (identifier == known)
            return true;
    return false;
}

const char* GetHostCurrentCalendarIdentifier()
{
    return kCalendarIdentifiers[0];
}

bool IsHostTimeZoneName(const std::string& name)
{
    if (name == "UTC" || name == "GMT")
        return true;
    if (name.empty() || name.size() > 128 || name[0] == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (!IsZoneNameCharacter(c))
            return false;
    struct stat st;
    return stat(("/usr/share/zoneinfo/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RegisterHostNotificationInputScriptEvents()
{
    RegisterInputScriptEvent("remote-notification", &RemoteNotificationArguments, &HandleRemoteNotification);
}

bool AddNotificationLaunchOptions(PlatformValue& launchOptions, std::string& error)
{
    if (HasCommandLineArgument("remote-notification"))
    {
        PlatformValue payload;
        if (!ParseRemotePayload(GetFirstCommandLineValueForArgument("remote-notification"), "-remote-notification",
                                payload, error))
            return false;
        launchOptions.Set("UIApplicationLaunchOptionsRemoteNotificationKey", payload);
    }
    if (HasCommandLineArgument("local-notification"))
    {
        if (gState.launchNotification)
            gState.launchNotification->Release();
        gState.launchNotification = new HostLocalNotification();
        gState.launchNotification->alertBody.set = true;
        gState.launchNotification->alertBody.text = GetFirstCommandLineValueForArgument("local-notification");
        launchOptions.Set("UIApplicationLaunchOptionsLocalNotificationKey",
                          PlatformValue::String(gState.launchNotification->alertBody.text));
    }
    return true;
}

const HostLocalNotification* GetLaunchLocalNotification()
{
    return gState.launchNotification;
}
