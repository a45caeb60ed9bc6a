// Script calls of local and remote notifications and the notification services: the script
// objects own their native holders through their first field (m_Ptr); objects the services hand
// out own copies. Finalizers release on the main thread, where the platform objects live.

#include "Classes/Notifications/NotificationScripting.h"
#include "Classes/Notifications/Notifications.h"

#if VOREL_HAS_SCRIPTING
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingRuntime.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>

namespace NotificationBindingsDetail
{
// A live object's local holder; NullReferenceException for a missing object or holder.
LocalNotificationHolder& Local(MonoObject* self)
{
    return *GetPointerWrapperRecordOrRaise<LocalNotificationHolder>(self);
}

RemoteNotificationRecord& Remote(MonoObject* self)
{
    return *GetPointerWrapperRecordOrRaise<RemoteNotificationRecord>(self);
}

MonoString* OptionalString(const char* text) { return text ? NewScriptingStringOrEmpty(text) : nullptr; }

// Null stays null (none); other strings in UTF-8.
struct OptionalText
{
    explicit OptionalText(MonoString* string) : present(string != nullptr)
    {
        if (string)
            text = ICallStringToStdString(&string);
    }
    const char* get() const { return present ? text.c_str() : nullptr; }
    bool present;
    std::string text;
};

void FreeLocal(void* pointer)
{
    LocalNotificationHolder* holder = static_cast<LocalNotificationHolder*>(pointer);
    DestroyLocalNotification(*holder);
    delete holder;
}

void FreeRemote(void* pointer)
{
    RemoteNotificationRecord* record = static_cast<RemoteNotificationRecord*>(pointer);
    DestroyRemoteNotification(*record);
    delete record;
}

void Release(MonoObject* self, DeferredReleaseFunction release)
{
    if (!self)
        return;
    void* record = GetPointerWrapperRecord(self);
    SetPointerWrapperRecord(self, nullptr);
    if (!record)
        return;
    if (Thread::CurrentThreadIsMainThread())
        release(record);
    else
        PushDeferredRelease(release, record);
}

MonoClass* EngineClass(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->FindClassInAssemblies("VorelEngine", name) : nullptr;
    if (!klass)
        RaiseNullException("VorelEngine.%s is not loaded", name);
    return klass;
}

// A new script object of the class (its constructor does not run) owning the record.
MonoObject* Wrap(const char* className, void* record)
{
    MonoObject* object = NewScriptingObject(EngineClass(className));
    SetPointerWrapperRecord(object, record);
    return object;
}

void CheckIndex(int32_t index, int count)
{
    if (uint32_t(index) >= uint32_t(count))
        RaiseEngineException("Index out of bounds.");
}
} // namespace NotificationBindingsDetail

using namespace NotificationBindingsDetail;

void ICall_VorelEngine_LocalNotification_InitWrapper(MonoObject* self)
{
    CheckNotNullOrRaise(self);
    LocalNotificationHolder* holder = new LocalNotificationHolder();
    CreateLocalNotification(*holder);
    void* previous = GetPointerWrapperRecord(self);
    SetPointerWrapperRecord(self, holder);
    if (previous)
        FreeLocal(previous);
}

void ICall_VorelEngine_LocalNotification_Destroy(MonoObject* self) { Release(self, &FreeLocal); }

double ICall_VorelEngine_LocalNotification_GetFireDate(MonoObject* self) { return GetLocalNotificationFireDate(Local(self)); }
void ICall_VorelEngine_LocalNotification_SetFireDate(MonoObject* self, double dt) { SetLocalNotificationFireDate(Local(self), dt); }

MonoString* ICall_VorelEngine_LocalNotification_get_timeZone(MonoObject* self)
{
    return OptionalString(GetLocalNotificationTimeZone(Local(self)));
}

void ICall_VorelEngine_LocalNotification_set_timeZone(MonoObject* self, MonoString* value)
{
    LocalNotificationHolder& holder = Local(self);
    SetLocalNotificationTimeZone(holder, OptionalText(value).get());
}

int32_t ICall_VorelEngine_LocalNotification_get_repeatInterval(MonoObject* self) { return GetLocalNotificationRepeatInterval(Local(self)); }
void ICall_VorelEngine_LocalNotification_set_repeatInterval(MonoObject* self, int32_t value) { SetLocalNotificationRepeatInterval(Local(self), value); }
int32_t ICall_VorelEngine_LocalNotification_get_repeatCalendar(MonoObject* self) { return GetLocalNotificationRepeatCalendar(Local(self)); }
void ICall_VorelEngine_LocalNotification_set_repeatCalendar(MonoObject* self, int32_t value) { SetLocalNotificationRepeatCalendar(Local(self), value); }

MonoString* ICall_VorelEngine_LocalNotification_get_alertBody(MonoObject* self) { return OptionalString(GetLocalNotificationAlertBody(Local(self))); }

void ICall_VorelEngine_LocalNotification_set_alertBody(MonoObject* self, MonoString* value)
{
    LocalNotificationHolder& holder = Local(self);
    SetLocalNotificationAlertBody(holder, OptionalText(value).get());
}

MonoString* ICall_VorelEngine_LocalNotification_get_alertAction(MonoObject* self) { return OptionalString(GetLocalNotificationAlertAction(Local(self))); }

void ICall_VorelEngine_LocalNotification_set_alertAction(MonoObject* self, MonoString* value)
{
    LocalNotificationHolder& holder = Local(self);
    SetLocalNotificationAlertAction(holder, OptionalText(value).get());
}

MonoBoolean ICall_VorelEngine_LocalNotification_get_hasAction(MonoObject* self) { return GetLocalNotificationHasAction(Local(self)); }
void ICall_VorelEngine_LocalNotification_set_hasAction(MonoObject* self, MonoBoolean value) { SetLocalNotificationHasAction(Local(self), value); }

MonoString* ICall_VorelEngine_LocalNotification_get_alertLaunchImage(MonoObject* self)
{
    return OptionalString(GetLocalNotificationLaunchImage(Local(self)));
}

void ICall_VorelEngine_LocalNotification_set_alertLaunchImage(MonoObject* self, MonoString* value)
{
    LocalNotificationHolder& holder = Local(self);
    SetLocalNotificationLaunchImage(holder, OptionalText(value).get());
}

int32_t ICall_VorelEngine_LocalNotification_get_applicationIconBadgeNumber(MonoObject* self) { return GetLocalNotificationBadgeNumber(Local(self)); }
void ICall_VorelEngine_LocalNotification_set_applicationIconBadgeNumber(MonoObject* self, int32_t value) { SetLocalNotificationBadgeNumber(Local(self), value); }

MonoString* ICall_VorelEngine_LocalNotification_get_soundName(MonoObject* self) { return OptionalString(GetLocalNotificationSoundName(Local(self))); }

void ICall_VorelEngine_LocalNotification_set_soundName(MonoObject* self, MonoString* value)
{
    LocalNotificationHolder& holder = Local(self);
    SetLocalNotificationSoundName(holder, OptionalText(value).get());
}

MonoString* ICall_VorelEngine_LocalNotification_get_defaultSoundName() { return OptionalString(GetDefaultNotificationSoundName()); }
MonoObject* ICall_VorelEngine_LocalNotification_get_userInfo(MonoObject* self) { return GetLocalNotificationUserInfo(Local(self)); }
void ICall_VorelEngine_LocalNotification_set_userInfo(MonoObject* self, MonoObject* value) { SetLocalNotificationUserInfo(Local(self), value); }

void ICall_VorelEngine_RemoteNotification_Destroy(MonoObject* self) { Release(self, &FreeRemote); }
MonoString* ICall_VorelEngine_RemoteNotification_get_alertBody(MonoObject* self) { return OptionalString(GetRemoteNotificationAlertBody(Remote(self))); }
MonoBoolean ICall_VorelEngine_RemoteNotification_get_hasAction(MonoObject* self) { return GetRemoteNotificationHasAction(Remote(self)); }
int32_t ICall_VorelEngine_RemoteNotification_get_applicationIconBadgeNumber(MonoObject* self) { return GetRemoteNotificationBadgeNumber(Remote(self)); }
MonoString* ICall_VorelEngine_RemoteNotification_get_soundName(MonoObject* self) { return OptionalString(GetRemoteNotificationSoundName(Remote(self))); }
MonoObject* ICall_VorelEngine_RemoteNotification_get_userInfo(MonoObject* self) { return GetRemoteNotificationUserInfo(Remote(self)); }

int32_t ICall_VorelEngine_NotificationServices_get_localNotificationCount() { return GetLocalNotificationCount(); }

MonoObject* ICall_VorelEngine_NotificationServices_GetLocalNotification(int32_t index)
{
    CheckIndex(index, GetLocalNotificationCount());
    EngineClass("LocalNotification");
    return Wrap("LocalNotification", GetLocalNotification(index));
}

void ICall_VorelEngine_NotificationServices_ScheduleLocalNotification(MonoObject* notification)
{
    ScheduleLocalNotification(Local(CheckNotNullOrRaise(notification)));
}

void ICall_VorelEngine_NotificationServices_PresentLocalNotificationNow(MonoObject* notification)
{
    PresentLocalNotificationNow(Local(CheckNotNullOrRaise(notification)));
}

void ICall_VorelEngine_NotificationServices_CancelLocalNotification(MonoObject* notification)
{
    CancelLocalNotification(Local(CheckNotNullOrRaise(notification)));
}

void ICall_VorelEngine_NotificationServices_CancelAllLocalNotifications() { CancelAllLocalNotifications(); }

MonoArray* ICall_VorelEngine_NotificationServices_get_scheduledLocalNotifications()
{
    MonoClass* klass = EngineClass("LocalNotification");
    std::vector<LocalNotificationHolder*> holders = GetScheduledLocalNotifications();
    MonoArray* array = NewScriptingArray(klass, holders.size());
    for (size_t i = 0; i < holders.size(); ++i)
        SetScriptingArrayElement(array, i, Wrap("LocalNotification", holders[i]));
    return array;
}

int32_t ICall_VorelEngine_NotificationServices_get_remoteNotificationCount() { return GetRemoteNotificationCount(); }

MonoObject* ICall_VorelEngine_NotificationServices_GetRemoteNotification(int32_t index)
{
    CheckIndex(index, GetRemoteNotificationCount());
    EngineClass("RemoteNotification");
    return Wrap("RemoteNotification", GetRemoteNotification(index));
}

void ICall_VorelEngine_NotificationServices_ClearLocalNotifications() { ClearLocalNotifications(); }
void ICall_VorelEngine_NotificationServices_ClearRemoteNotifications() { ClearRemoteNotifications(); }
void ICall_VorelEngine_NotificationServices_RegisterForRemoteNotificationTypes(int32_t types) { RegisterForRemoteNotificationTypes(types); }
void ICall_VorelEngine_NotificationServices_UnregisterForRemoteNotifications() { UnregisterForRemoteNotifications(); }
int32_t ICall_VorelEngine_NotificationServices_get_enabledRemoteNotificationTypes() { return GetEnabledRemoteNotificationTypes(); }

MonoArray* ICall_VorelEngine_NotificationServices_get_deviceToken()
{
    const uint8_t* bytes = GetDeviceTokenBytes();
    if (!bytes)
        return nullptr;
    const size_t length = GetDeviceTokenLength();
    MonoArray* array = NewScriptingArray(mono_get_byte_class(), length);
    if (length)
        std::memcpy(GetScriptingArrayElementAddress(array, 0, 1), bytes, length);
    return array;
}

MonoString* ICall_VorelEngine_NotificationServices_get_registrationError()
{
    return OptionalString(GetRemoteNotificationRegistrationError());
}
#endif
