// The script side of the platform's messages and downloads in builds with the managed runtime:
// argument trees become managed values, the queue's delivery pass calls script methods by name,
// and the download rows of the scripting runtime's neighbour hooks (the native download behind a
// managed VorelEngine.WWW, and the wait of a coroutine on it).

#include "Classes/SendMessageQueue.h"
#include "Classes/DownloadHooks.h"

#include "Runtime/AssetBundles/WWW.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#if VOREL_HAS_SCRIPTING
#include "Runtime/Mono/ScriptingNeighbourHooks.h"
#include "Runtime/Mono/ScriptingSearches.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
int s_ArgumentNesting = 0;

// The first field of a managed VorelEngine.WWW holds its native download (null once disposed).
WWW* GetNativeWWW(ScriptingObjectPtr www)
{
    if (!www)
        return nullptr;
    MonoClass* klass = mono_object_get_class(www);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (mono_field_get_flags(field) & 0x10) // static
            continue;
        WWW* download = nullptr;
        mono_field_get_value(www, field, &download);
        return download;
    }
    return nullptr;
}

bool CallWhenDoneHook(WWW* download, ScriptingDoneCallback callback, Object* behaviour, void* userData,
                      ScriptingDoneCleanup cleanup)
{
    if (!download)
        return false;
    WWW::CallWhenDone(download, callback, behaviour, userData, cleanup);
    return true;
}
}

ScriptingObjectPtr SendMessageArgumentToScripting(const SendMessageArgument& argument)
{
    ScriptingObjectPtr result = nullptr;
    if (++s_ArgumentNesting <= 10)
    {
        MonoDomain* domain = mono_domain_get();
        switch (argument.kind)
        {
        case kSendMessageInt:
        {
            int32_t value = argument.intValue;
            result = mono_value_box(domain, mono_get_int32_class(), &value);
            break;
        }
        case kSendMessageFloat:
        {
            float value = argument.floatValue;
            result = mono_value_box(domain, mono_get_single_class(), &value);
            break;
        }
        case kSendMessageString:
            result = reinterpret_cast<ScriptingObjectPtr>(mono_string_new_len(
                domain, argument.stringChars ? argument.stringChars : "", argument.stringChars ? unsigned(argument.stringLength) : 0u));
            break;
        case kSendMessageArray:
        {
            int count = argument.elementCount > 0 ? argument.elementCount : 0;
            MonoArray* array = mono_array_new(domain, mono_get_object_class(), uintptr_t(count));
            for (int i = 0; i < count && argument.elements; ++i)
                mono_array_setref(array, i, SendMessageArgumentToScripting(argument.elements[i]));
            result = reinterpret_cast<ScriptingObjectPtr>(array);
            break;
        }
        default:
            break;
        }
    }
    --s_ArgumentNesting;
    return result;
}

void ProcessSendMessageQueue(SendMessageQueue& queue)
{
    MutexLock lock(queue.mutex);
    size_t delivered = 0;
    // By index, reading the list's length again at every step: records appended by the methods
    // this pass calls are delivered in it too.
    size_t i = 0;
    for (; i < queue.records.size(); ++i)
    {
        if (delivered == kSendMessageMaxDeliveriesPerPass)
        {
            PrintConsole("SendMessage: %d messages delivered in one frame; the remaining %d wait for the next frame\n",
                         int(delivered), int(queue.records.size() - i));
            break;
        }
        ++delivered;
        const QueuedSendMessage record = queue.records[i]; // the list may grow while the method runs
        const char* path = record.objectPath ? record.objectPath : "";
        const char* method = record.methodName ? record.methodName : "";
        Transform* target = FindGameObjectByPath(path);
        if (!target)
        {
            PrintConsole("SendMessage: object %s not found!\n", path);
            continue;
        }
        ScriptingObjectPtr value = SendMessageArgumentToScripting(record.argument);
        if (!SendMessageToGameObject(target->GetGameObject(), method, value))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", path, method);
    }
    for (size_t j = 0; j < i; ++j)
    {
        QueuedSendMessage& record = queue.records[j];
        FreeSendMessageArgument(record.argument);
        delete[] record.methodName;
        delete[] record.objectPath;
    }
    queue.records.erase(queue.records.begin(), queue.records.begin() + std::ptrdiff_t(i));
}

void RegisterDownloadScriptingHooks()
{
    ScriptingNeighbourHooks& hooks = GetScriptingNeighbourHooks();
    hooks.GetNativeWWW = &GetNativeWWW;
    hooks.WWWCallWhenDone = &CallWhenDoneHook;
}

#else

// Without the managed runtime nothing can receive a message: the pass frees the records.
void ProcessSendMessageQueue(SendMessageQueue& queue)
{
    MutexLock lock(queue.mutex);
    for (QueuedSendMessage& record : queue.records)
    {
        FreeSendMessageArgument(record.argument);
        delete[] record.methodName;
        delete[] record.objectPath;
    }
    queue.records.clear();
}

void RegisterDownloadScriptingHooks() {}

#endif
