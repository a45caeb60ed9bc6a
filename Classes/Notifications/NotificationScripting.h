#pragma once

// The conversions between platform values and managed collections for the notification
// bindings, in builds with the managed runtime. An unsupported type raises "Invalid key/value
// type." into the calling script (ScriptingRaise, turned into a managed exception by the
// internal call's thunk).

#include "Classes/Notifications/Notifications.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Platform value to managed value: dictionaries become Hashtables, arrays and data ArrayLists,
// strings strings, dates DateTimes, numbers boxed Boolean ("c"), Double, Single, Int32 ("i") or
// Int64 ("q"); a number of another encoding gives null.
ScriptingObjectPtr NSObjectToScriptObject(const PlatformValue& value);
// A new Hashtable with the string-keyed entries whose values convert to non-null; empty for none.
ScriptingObjectPtr NSDictionaryToScriptHashtable(const PlatformValue* dictionary);
// Managed value to platform value: IDictionary, IList (a list starting with a Byte becomes data),
// String, DateTime, Int32, Int64 (all 64 bits, "q"), Single, Double, Boolean. Null gives none.
PlatformValue ScriptObjectToNSObject(ScriptingObjectPtr object);
PlatformValue ScriptDictionaryToNSDictionary(ScriptingObjectPtr dictionary);

// The user-info operations of the bindings. A null dictionary clears the user info.
ScriptingObjectPtr GetLocalNotificationUserInfo(const LocalNotificationHolder& holder);
void SetLocalNotificationUserInfo(LocalNotificationHolder& holder, ScriptingObjectPtr dictionary);
ScriptingObjectPtr GetRemoteNotificationUserInfo(const RemoteNotificationRecord& record);
