#include "Classes/Notifications/Notifications.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Classes/AppState/PlatformEngineHooks.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostNotifications.h"

namespace
{
const char* const kCalendarIdentifierNames[kCalendarIndexCount] = {
    "NSGregorianCalendar", "NSBuddhistCalendar",     "NSChineseCalendar",  "NSHebrewCalendar",
    "NSIslamicCalendar",   "NSIslamicCivilCalendar", "NSJapaneseCalendar", "NSRepublicOfChinaCalendar",
    "NSPersianCalendar",   "NSIndianCalendar",       "NSISO8601Calendar"};

CalendarTables gCalendarTables;
std::vector<LocalNotificationHolder*> gReceivedLocal;
std::vector<RemoteNotificationRecord*> gReceivedRemote;
std::string gDeviceToken;
bool gHasDeviceToken = false;
std::string gRegistrationError;

bool CalendarIndexIncluded(int index)
{
    return index < 7 || IsSystemVersionAtLeast("4.0");
}

const char* Text(const LocalNotificationHolder& h, HostOptionalText HostLocalNotification::*field)
{
    if (!h.notification || !(h.notification->*field).set)
        return nullptr;
    return (h.notification->*field).text.c_str();
}

void SetText(LocalNotificationHolder& h, HostOptionalText HostLocalNotification::*field, const char* text)
{
    if (!h.notification)
        return;
    HostOptionalText& t = h.notification->*field;
    t.set = text != nullptr;
    t.text = text ? text : "";
}

// The forwarders the application delegate's hooks call.
void ForwardLocal(const void* notification)
{
    AddReceivedLocalNotification(static_cast<const HostLocalNotification*>(notification));
}

void ForwardRemote(const void* payload)
{
    if (payload)
        AddReceivedRemoteNotification(*static_cast<const PlatformValue*>(payload));
}

void ForwardToken(const void* token)
{
    SetRemoteNotificationDeviceToken(static_cast<const PlatformValue*>(token));
}
}

void NewLocalNotificationObject(LocalNotificationHolder& holder)
{
    holder.notification = HostLocalNotification::ClassExists() ? new HostLocalNotification() : nullptr;
}

void DestroyLocalNotification(LocalNotificationHolder& holder)
{
    if (holder.notification)
        holder.notification->Release();
    holder.notification = nullptr;
}

void WrapLocalNotification(LocalNotificationHolder& holder, HostLocalNotification* notification)
{
    holder.notification = notification ? static_cast<HostLocalNotification*>(notification->Retain()) : nullptr;
}

LocalNotificationHolder* CopyLocalNotification(const LocalNotificationHolder& source)
{
    LocalNotificationHolder* holder = new LocalNotificationHolder();
    holder->notification = source.notification ? source.notification->Copy() : nullptr;
    return holder;
}

double GetLocalNotificationFireDate(const LocalNotificationHolder& h)
{
    return h.notification && h.notification->hasFireDate ? h.notification->fireDate : 0.0;
}

void SetLocalNotificationFireDate(LocalNotificationHolder& h, double seconds)
{
    if (!h.notification)
        return;
    h.notification->hasFireDate = true;
    h.notification->fireDate = seconds;
}

const char* GetLocalNotificationTimeZone(const LocalNotificationHolder& h)
{
    return Text(h, &HostLocalNotification::timeZone);
}

void SetLocalNotificationTimeZone(LocalNotificationHolder& h, const char* name)
{
    // A zone the system does not know is no zone (initWithName: answers nil).
    SetText(h, &HostLocalNotification::timeZone, name && IsHostTimeZoneName(name) ? name : nullptr);
}

int GetLocalNotificationRepeatInterval(const LocalNotificationHolder& h)
{
    return h.notification ? int(h.notification->repeatInterval) : 0;
}

void SetLocalNotificationRepeatInterval(LocalNotificationHolder& h, int unit)
{
    if (h.notification)
        h.notification->repeatInterval = unit;
}

int GetLocalNotificationRepeatCalendar(const LocalNotificationHolder& h)
{
    const std::string identifier = h.notification && h.notification->repeatCalendar.set
                                       ? h.notification->repeatCalendar.text
                                       : std::string(GetHostCurrentCalendarIdentifier());
    for (const auto& entry : gCalendarTables.indexToIdentifier)
        if (entry.second == identifier)
            return entry.first;
    return 0;
}

void SetLocalNotificationRepeatCalendar(LocalNotificationHolder& h, int index)
{
    if (!h.notification || index < 0 || index >= kCalendarIndexCount)
        return;
    for (const auto& entry : gCalendarTables.indexToIdentifier)
        if (entry.first == index && IsHostCalendarIdentifier(entry.second))
        {
            h.notification->repeatCalendar.set = true;
            h.notification->repeatCalendar.text = entry.second;
        }
}

const char* GetLocalNotificationAlertBody(const LocalNotificationHolder& h) { return Text(h, &HostLocalNotification::alertBody); }
void SetLocalNotificationAlertBody(LocalNotificationHolder& h, const char* t) { SetText(h, &HostLocalNotification::alertBody, t); }
const char* GetLocalNotificationAlertAction(const LocalNotificationHolder& h) { return Text(h, &HostLocalNotification::alertAction); }
void SetLocalNotificationAlertAction(LocalNotificationHolder& h, const char* t) { SetText(h, &HostLocalNotification::alertAction, t); }
const char* GetLocalNotificationLaunchImage(const LocalNotificationHolder& h) { return Text(h, &HostLocalNotification::alertLaunchImage); }
void SetLocalNotificationLaunchImage(LocalNotificationHolder& h, const char* t) { SetText(h, &HostLocalNotification::alertLaunchImage, t); }
const char* GetLocalNotificationSoundName(const LocalNotificationHolder& h) { return Text(h, &HostLocalNotification::soundName); }
void SetLocalNotificationSoundName(LocalNotificationHolder& h, const char* t) { SetText(h, &HostLocalNotification::soundName, t); }

bool GetLocalNotificationHasAction(const LocalNotificationHolder& h)
{
    return h.notification && h.notification->hasAction;
}

void SetLocalNotificationHasAction(LocalNotificationHolder& h, bool hasAction)
{
    if (h.notification)
        h.notification->hasAction = hasAction;
}

int GetLocalNotificationBadgeNumber(const LocalNotificationHolder& h)
{
    return h.notification ? int(h.notification->applicationIconBadgeNumber) : 0;
}

void SetLocalNotificationBadgeNumber(LocalNotificationHolder& h, int number)
{
    if (h.notification)
        h.notification->applicationIconBadgeNumber = number;
}

const char* GetDefaultNotificationSoundName()
{
    return HostLocalNotification::ClassExists() ? kHostDefaultNotificationSoundName : nullptr;
}

PlatformValue GetLocalNotificationUserInfoValue(const LocalNotificationHolder& h)
{
    return h.notification ? h.notification->userInfo : PlatformValue();
}

void SetLocalNotificationUserInfoValue(LocalNotificationHolder& h, const PlatformValue& userInfo)
{
    if (h.notification)
        h.notification->userInfo = userInfo;
}

RemoteNotificationRecord* ParseRemoteNotification(const PlatformValue& payload)
{
    RemoteNotificationRecord* record = new RemoteNotificationRecord();
    for (const auto& entry : payload.GetDictionary())
    {
        if (entry.first != "aps")
        {
            if (record->userInfo.IsNone())
                record->userInfo = PlatformValue::MakeDictionary();
            record->userInfo.Set(entry.first, entry.second);
            continue;
        }
        const PlatformValue& aps = entry.second;
        if (const PlatformValue* alert = aps.Find("alert"))
        {
            if (alert->GetType() == PlatformValue::kDictionary)
            {
                if (const PlatformValue* body = alert->Find("body"))
                    record->alertBody = body->GetBytes();
                if (const PlatformValue* showView = alert->Find("show-view"))
                    record->hasAction = showView->BoolValue();
            }
            else
                record->alertBody = alert->GetBytes();
        }
        if (const PlatformValue* badge = aps.Find("badge"))
            record->badgeNumber = badge->IntValue();
        if (const PlatformValue* sound = aps.Find("sound"))
            record->soundName = sound->GetBytes();
    }
    return record;
}

RemoteNotificationRecord* CopyRemoteNotification(const RemoteNotificationRecord& record)
{
    return new RemoteNotificationRecord(record);
}

const char* GetRemoteNotificationAlertBody(const RemoteNotificationRecord& r) { return r.alertBody.c_str(); }
bool GetRemoteNotificationHasAction(const RemoteNotificationRecord& r) { return r.hasAction; }
int GetRemoteNotificationBadgeNumber(const RemoteNotificationRecord& r) { return r.badgeNumber; }
const char* GetRemoteNotificationSoundName(const RemoteNotificationRecord& r) { return r.soundName.c_str(); }

void DestroyRemoteNotification(RemoteNotificationRecord& record)
{
    record.userInfo = PlatformValue();
    record.alertBody.clear();
    record.soundName.clear();
}

void ScheduleLocalNotification(const LocalNotificationHolder& h)
{
    if (h.notification)
        HostApp::ScheduleLocalNotification(*h.notification);
}

void PresentLocalNotificationNow(const LocalNotificationHolder& h)
{
    if (h.notification)
        HostApp::PresentLocalNotificationNow(*h.notification);
}

void CancelLocalNotification(const LocalNotificationHolder& h)
{
    if (h.notification)
        HostApp::CancelLocalNotification(*h.notification);
}

void CancelAllLocalNotifications()
{
    if (HostApp::RespondsToScheduledLocalNotifications())
        HostApp::CancelAllLocalNotifications();
}

std::vector<LocalNotificationHolder*> GetScheduledLocalNotifications()
{
    std::vector<LocalNotificationHolder*> holders;
    if (!HostApp::RespondsToScheduledLocalNotifications())
        return holders;
    for (HostLocalNotification* copy : HostApp::CopyScheduledLocalNotifications())
    {
        LocalNotificationHolder* holder = new LocalNotificationHolder();
        holder->notification = copy; // the copy's reference passes to the holder
        holders.push_back(holder);
    }
    return holders;
}

void RegisterForRemoteNotificationTypes(int types)
{
    gRegistrationError.clear();
    gDeviceToken.clear();
    gHasDeviceToken = false;
    HostApp::RegisterForRemoteNotificationTypes(types);
}

void UnregisterForRemoteNotifications()
{
    gRegistrationError.clear();
    gDeviceToken.clear();
    gHasDeviceToken = false;
    HostApp::UnregisterForRemoteNotifications();
}

int GetEnabledRemoteNotificationTypes()
{
    return HostApp::GetEnabledRemoteNotificationTypes();
}

const uint8_t* GetDeviceTokenBytes()
{
    return gHasDeviceToken ? reinterpret_cast<const uint8_t*>(gDeviceToken.data()) : nullptr;
}

size_t GetDeviceTokenLength()
{
    return gHasDeviceToken ? gDeviceToken.size() : 0;
}

const char* GetRemoteNotificationRegistrationError()
{
    return gRegistrationError.empty() ? nullptr : gRegistrationError.c_str();
}

void SetRemoteNotificationDeviceToken(const PlatformValue* token)
{
    gHasDeviceToken = token && token->GetType() == PlatformValue::kData;
    gDeviceToken = gHasDeviceToken ? token->GetBytes() : std::string();
}

void SetRemoteNotificationRegistrationError(const void* error)
{
    const HostError* e = static_cast<const HostError*>(error);
    gRegistrationError = e && !e->GetLocalizedDescription().empty() ? e->GetLocalizedDescription() : "unknown error";
}

void AddReceivedLocalNotification(const HostLocalNotification* notification)
{
    LocalNotificationHolder* holder = new LocalNotificationHolder();
    holder->notification = notification ? notification->Copy() : nullptr;
    gReceivedLocal.push_back(holder);
}

void AddReceivedRemoteNotification(const PlatformValue& payload)
{
    gReceivedRemote.push_back(ParseRemoteNotification(payload));
}

int GetLocalNotificationCount()
{
    return int(gReceivedLocal.size());
}

int GetRemoteNotificationCount()
{
    return int(gReceivedRemote.size());
}

LocalNotificationHolder* GetLocalNotification(int index)
{
    return CopyLocalNotification(*gReceivedLocal[size_t(index)]);
}

RemoteNotificationRecord* GetRemoteNotification(int index)
{
    return CopyRemoteNotification(*gReceivedRemote[size_t(index)]);
}

void ClearLocalNotifications()
{
    while (!gReceivedLocal.empty())
    {
        LocalNotificationHolder* holder = gReceivedLocal.front();
        gReceivedLocal.erase(gReceivedLocal.begin());
        DestroyLocalNotification(*holder);
        delete holder;
    }
    gReceivedLocal.shrink_to_fit();
}

void ClearRemoteNotifications()
{
    while (!gReceivedRemote.empty())
    {
        RemoteNotificationRecord* record = gReceivedRemote.front();
        gReceivedRemote.erase(gReceivedRemote.begin());
        DestroyRemoteNotification(*record);
        delete record;
    }
    gReceivedRemote.shrink_to_fit();
}

void CreateLocalNotification(LocalNotificationHolder& holder)
{
    NewLocalNotificationObject(holder);
}

std::vector<std::pair<int, std::string>> BuildCalendarIndexTable()
{
    std::vector<std::pair<int, std::string>> table;
    for (int i = 0; i < kCalendarIndexCount; ++i)
        if (CalendarIndexIncluded(i))
            table.emplace_back(i, kCalendarIdentifierNames[i]);
    return table;
}

void InitNotificationTables()
{
    gCalendarTables.indexToIdentifier = BuildCalendarIndexTable();
}

const CalendarTables& GetCalendarTables()
{
    return gCalendarTables;
}

void RegisterNotificationForwarders()
{
    PlatformEngineHooks& hooks = GetPlatformEngineHooks();
    hooks.AddReceivedLocalNotification = &ForwardLocal;
    hooks.AddReceivedRemoteNotification = &ForwardRemote;
    hooks.SetRemoteNotificationDeviceToken = &ForwardToken;
    hooks.SetRemoteNotificationRegistrationError = &SetRemoteNotificationRegistrationError;
}
