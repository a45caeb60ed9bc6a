// Test internal calls of the notification binding tests: notifications delivered to the received
// lists as the application delegate delivers them, and the device token.

#include "Classes/Notifications/Notifications.h"
#include "Platform/Host/HostObject.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"

#include "ICallPrototypes.gen.h"

void ICall_VorelTests_NotificationCalls_DeliverLocal(MonoObject* notification)
{
    LocalNotificationHolder* holder = static_cast<LocalNotificationHolder*>(GetPointerWrapperRecord(notification));
    AddReceivedLocalNotification(holder ? holder->notification : nullptr);
}

void ICall_VorelTests_NotificationCalls_DeliverRemote(MonoString* alert, int32_t badge, MonoString* sound, MonoString* extraValue)
{
    PlatformValue::Dictionary aps;
    aps["alert"] = PlatformValue::String(MonoStringToUTF8String(alert));
    aps["badge"] = PlatformValue::Int(badge);
    aps["sound"] = PlatformValue::String(MonoStringToUTF8String(sound));
    PlatformValue::Dictionary payload;
    payload["aps"] = PlatformValue::MakeDictionary(aps);
    payload["extra"] = PlatformValue::String(MonoStringToUTF8String(extraValue));
    AddReceivedRemoteNotification(PlatformValue::MakeDictionary(payload));
}

void ICall_VorelTests_NotificationCalls_SetDeviceToken(MonoArray* bytes)
{
    if (!bytes)
    {
        SetRemoteNotificationDeviceToken(nullptr);
        return;
    }
    const size_t length = GetScriptingArrayLength(bytes);
    PlatformValue token = PlatformValue::Data(length ? GetScriptingArrayElementAddress(bytes, 0, 1) : nullptr, length);
    SetRemoteNotificationDeviceToken(&token);
}

// The calendar tables, as the application's start-up builds them.
void ICall_VorelTests_NotificationCalls_InitTables() { InitNotificationTables(); }

// The platform's answer that the registration for remote notifications failed with the description.
void ICall_VorelTests_NotificationCalls_FailRegistration(MonoString* description)
{
    HostError* error = new HostError(3010, MonoStringToUTF8String(description), "");
    SetRemoteNotificationRegistrationError(error);
    error->Release();
}
