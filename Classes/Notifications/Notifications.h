#pragma once

// Local and remote notifications for scripts: the holder of a local notification, the record of
// a received remote notification, the process-wide lists of received notifications that the
// application delegate's callbacks fill, the device token and registration error, and the
// calendar tables. The script bindings forward their arguments to these functions unchanged.
// Main thread only.

#include "Platform/Host/PlatformValue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HostLocalNotification;

// Owned by a script LocalNotification; notification is retained, or null when the device has no
// local-notification class.
struct LocalNotificationHolder
{
    HostLocalNotification* notification = nullptr;
};

struct RemoteNotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int32_t badgeNumber = 0;
    std::string soundName;
    PlatformValue userInfo; // the payload's entries other than "aps"; none when there are none
};

// Local notification objects.
void NewLocalNotificationObject(LocalNotificationHolder& holder);
void DestroyLocalNotification(LocalNotificationHolder& holder);
// A holder retaining the given notification, and one with a copy of another holder's.
void WrapLocalNotification(LocalNotificationHolder& holder, HostLocalNotification* notification);
LocalNotificationHolder* CopyLocalNotification(const LocalNotificationHolder& source);

// Fields. Without a notification every setter does nothing and every getter answers 0, false or
// null (the repeat calendar: the current calendar's index). Texts stay valid while the
// notification lives; null clears a text.
double GetLocalNotificationFireDate(const LocalNotificationHolder& holder);
void SetLocalNotificationFireDate(LocalNotificationHolder& holder, double secondsSinceReferenceDate);
const char* GetLocalNotificationTimeZone(const LocalNotificationHolder& holder);
void SetLocalNotificationTimeZone(LocalNotificationHolder& holder, const char* name);
int GetLocalNotificationRepeatInterval(const LocalNotificationHolder& holder);
void SetLocalNotificationRepeatInterval(LocalNotificationHolder& holder, int unit);
int GetLocalNotificationRepeatCalendar(const LocalNotificationHolder& holder);
void SetLocalNotificationRepeatCalendar(LocalNotificationHolder& holder, int index);
const char* GetLocalNotificationAlertBody(const LocalNotificationHolder& holder);
void SetLocalNotificationAlertBody(LocalNotificationHolder& holder, const char* text);
const char* GetLocalNotificationAlertAction(const LocalNotificationHolder& holder);
void SetLocalNotificationAlertAction(LocalNotificationHolder& holder, const char* text);
bool GetLocalNotificationHasAction(const LocalNotificationHolder& holder);
void SetLocalNotificationHasAction(LocalNotificationHolder& holder, bool hasAction);
const char* GetLocalNotificationLaunchImage(const LocalNotificationHolder& holder);
void SetLocalNotificationLaunchImage(LocalNotificationHolder& holder, const char* text);
int GetLocalNotificationBadgeNumber(const LocalNotificationHolder& holder);
void SetLocalNotificationBadgeNumber(LocalNotificationHolder& holder, int number);
const char* GetLocalNotificationSoundName(const LocalNotificationHolder& holder);
void SetLocalNotificationSoundName(LocalNotificationHolder& holder, const char* text);
const char* GetDefaultNotificationSoundName();
// The user info as a platform value (none without a notification or when unset); the managed
// conversions are in NotificationScripting.h.
PlatformValue GetLocalNotificationUserInfoValue(const LocalNotificationHolder& holder);
void SetLocalNotificationUserInfoValue(LocalNotificationHolder& holder, const PlatformValue& userInfo);

// Remote notification records.
RemoteNotificationRecord* ParseRemoteNotification(const PlatformValue& payload);
RemoteNotificationRecord* CopyRemoteNotification(const RemoteNotificationRecord& record);
const char* GetRemoteNotificationAlertBody(const RemoteNotificationRecord& record);
bool GetRemoteNotificationHasAction(const RemoteNotificationRecord& record);
int GetRemoteNotificationBadgeNumber(const RemoteNotificationRecord& record);
const char* GetRemoteNotificationSoundName(const RemoteNotificationRecord& record);
// Releases the user info and empties the texts; the binding frees the record itself.
void DestroyRemoteNotification(RemoteNotificationRecord& record);

// Services of the application.
void ScheduleLocalNotification(const LocalNotificationHolder& holder);
void PresentLocalNotificationNow(const LocalNotificationHolder& holder);
void CancelLocalNotification(const LocalNotificationHolder& holder);
void CancelAllLocalNotifications();
// New holders (owned by the caller), one per scheduled notification, each with a copy.
std::vector<LocalNotificationHolder*> GetScheduledLocalNotifications();
void RegisterForRemoteNotificationTypes(int types);
void UnregisterForRemoteNotifications();
int GetEnabledRemoteNotificationTypes();
// Null and 0 without a token.
const uint8_t* GetDeviceTokenBytes();
size_t GetDeviceTokenLength();
// Null when there is no error.
const char* GetRemoteNotificationRegistrationError();
// The data value from the system; anything else clears the token.
void SetRemoteNotificationDeviceToken(const PlatformValue* token);
// A HostError; its description, or "unknown error" when it has none.
void SetRemoteNotificationRegistrationError(const void* error);

// The received lists: appended by the delegate's callbacks, read and cleared by scripts.
void AddReceivedLocalNotification(const HostLocalNotification* notification);
void AddReceivedRemoteNotification(const PlatformValue& payload);
int GetLocalNotificationCount();
int GetRemoteNotificationCount();
// Copies owned by the caller; the index must be below the count (the bindings check it).
LocalNotificationHolder* GetLocalNotification(int index);
RemoteNotificationRecord* GetRemoteNotification(int index);
void ClearLocalNotifications();
void ClearRemoteNotifications();
void CreateLocalNotification(LocalNotificationHolder& holder);

// The calendar table: index 0 ... 10 to identifier, read both ways; 7 to 10 only from system 4.0 on.
enum { kCalendarIndexCount = 11 };
struct CalendarTables
{
    std::vector<std::pair<int, std::string>> indexToIdentifier;
};
std::vector<std::pair<int, std::string>> BuildCalendarIndexTable();
// Builds the tables once (start-up list; tests call it again after changing the system version).
void InitNotificationTables();
const CalendarTables& GetCalendarTables();

// Installs the four forwarders into the platform hooks the application delegate calls.
void RegisterNotificationForwarders();
