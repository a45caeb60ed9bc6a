#pragma once

#include "Platform/Host/HostObject.h"
#include "Platform/Host/PlatformValue.h"

#include <cstdint>
#include <string>
#include <vector>

// The host's local and remote notifications: the local-notification object, the application's
// scheduling of them on the host clock, remote registration answered from the device profile,
// calendars by identifier and time zones by name. Main thread only, like the application.

// A text field that may be unset (the platform's nil).
struct HostOptionalText
{
    bool set = false;
    std::string text;

    bool operator==(const HostOptionalText& o) const { return set == o.set && (!set || text == o.text); }
};

// UILocalNotification. Reference counted; Copy makes a new object with equal fields.
class HostLocalNotification : public HostObject
{
public:
    // False when the device profile has no local-notification class.
    static bool ClassExists();

    HostLocalNotification* Copy() const;
    bool IsEqual(const HostLocalNotification& other) const;

    bool hasFireDate = false;
    double fireDate = 0.0; // seconds since the reference date
    HostOptionalText timeZone;
    int64_t repeatInterval = 0;
    HostOptionalText repeatCalendar; // a calendar identifier
    HostOptionalText alertBody;
    HostOptionalText alertAction;
    bool hasAction = true;
    HostOptionalText alertLaunchImage;
    int64_t applicationIconBadgeNumber = 0;
    HostOptionalText soundName;
    PlatformValue userInfo; // a dictionary, or none
};

// UILocalNotificationDefaultSoundName.
extern const char kHostDefaultNotificationSoundName[];

// The current date: seconds since the reference date, following the host clock (it stands still
// with the virtual clock except when a tick advances it).
double HostCurrentDate();

// The application's notification operations.
namespace HostApp
{
// A copy is scheduled; it reaches the delegate in the first run-loop pass at or after its fire
// date (at once when it has none) and is then no longer scheduled.
void ScheduleLocalNotification(const HostLocalNotification& notification);
// A copy reaches the delegate in the next run-loop pass.
void PresentLocalNotificationNow(const HostLocalNotification& notification);
// Removes the scheduled notifications equal to it.
void CancelLocalNotification(const HostLocalNotification& notification);
void CancelAllLocalNotifications();
// The application answers scheduledLocalNotifications when the class exists.
bool RespondsToScheduledLocalNotifications();
// New copies in scheduling order, each with one reference for the caller.
std::vector<HostLocalNotification*> CopyScheduledLocalNotifications();

// Registration answers in the next pass: the profile's token bytes (a data value) when it has
// some, else an error whose description is the profile's registration error text. Types become
// enabled with the token; unregistering disables them.
void RegisterForRemoteNotificationTypes(int types);
void UnregisterForRemoteNotifications();
int GetEnabledRemoteNotificationTypes();

// A received remote notification reaches the delegate (input script, tests).
void DeliverRemoteNotification(const PlatformValue& payload);
// Forgets scheduled notifications and registration state (between runs).
void ResetNotificationState();
}

// Calendars: the eleven identifiers the platform knows ("NSGregorianCalendar", ...). The current
// calendar is the Gregorian one.
bool IsHostCalendarIdentifier(const std::string& identifier);
const char* GetHostCurrentCalendarIdentifier();
// Time zones by name from the system's zone database ("UTC", "GMT" and names with a file under
// /usr/share/zoneinfo; names with "..", a leading "/" or other characters than letters, digits,
// "/", "_", "-" and "+" are refused).
bool IsHostTimeZoneName(const std::string& name);

// The input-script event "remote-notification <payload>" (the payload as JSON; blanks inside it
// are kept as single blanks) and the host options "-remote-notification <json>" and
// "-local-notification <alert body>", which put a notification into the launch options under
// "UIApplicationLaunchOptionsRemoteNotificationKey" / "UIApplicationLaunchOptionsLocalNotificationKey".
void RegisterHostNotificationInputScriptEvents();
// Adds the launch-option entries the command line asks for; false with error for a bad payload.
bool AddNotificationLaunchOptions(PlatformValue& launchOptions, std::string& error);
// The local notification a launch option holds (the launch options keep it as an opaque object).
const HostLocalNotification* GetLaunchLocalNotification();
