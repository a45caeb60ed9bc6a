#include "Runtime/Mono/PointerWrappers.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
struct PointerWrapperClass
{
    std::string namespaze, name;
    MonoClass* klass;
    size_t offset;
};

// The classes a layout read found, with their offsets; never changed once published.
struct PointerWrapperLayouts
{
    std::vector<std::pair<MonoClass*, size_t>> classes;
};

// The listed classes. The main thread registers classes and reads layouts under the mutex; the
// lookups of handles (every call of a binding, and Cleanup on the finalizer thread) read the
// layouts last published, without the lock. A published set stays alive for the process: a
// lookup on another thread may still be reading an earlier one (a few entries per layout read).
struct PointerWrapperTable
{
    std::mutex mutex;
    std::vector<PointerWrapperClass> classes;
    std::atomic<const PointerWrapperLayouts*> published{nullptr};
    std::vector<std::unique_ptr<const PointerWrapperLayouts>> layouts;
};

PointerWrapperTable& PointerWrapperClasses()
{
    static PointerWrapperTable* table = new PointerWrapperTable();
    return *table;
}

// The m_Ptr offset of the listed entry of a class or of its nearest listed base; false when none
// is listed.
bool FindPointerWrapperOffset(MonoClass* klass, size_t* offset)
{
    const PointerWrapperLayouts* layouts = PointerWrapperClasses().published.load(std::memory_order_acquire);
    if (!layouts)
        return false;
    for (; klass; klass = mono_class_get_parent(klass))
        for (const std::pair<MonoClass*, size_t>& entry : layouts->classes)
            if (entry.first == klass)
            {
                *offset = entry.second;
                return true;
            }
    return false;
}
}

void** GetPointerWrapperSlot(ScriptingObjectPtr handle)
{
    size_t offset = 0;
    if (!FindPointerWrapperOffset(mono_object_get_class(handle), &offset))
        RaiseEngineException("%s is not a pointer-wrapper class", mono_class_get_name(mono_object_get_class(handle)));
    return reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + offset);
}

void RegisterPointerWrapperClass(const char* namespaze, const char* name)
{
    PointerWrapperTable& table = PointerWrapperClasses();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const PointerWrapperClass& entry : table.classes)
        if (entry.namespaze == namespaze && entry.name == name)
            return;
    table.classes.push_back(PointerWrapperClass{namespaze, name, nullptr, 0});
}

void RegisterEnginePointerWrapperClasses()
{
    for (const char* name : {"AnimationCurve", "BitStream", "ComputeBuffer", "Event", "GUIStyle", "GUIStyleState", "Gradient", "iPhoneKeyboard",
                             "LocalNotification", "MaterialPropertyBlock", "NavMeshPath", "Ping", "RectOffset", "RemoteNotification", "TextGenerator",
                             "TouchScreenKeyboard", "WWW"})
        RegisterPointerWrapperClass("VorelEngine", name);
}

unsigned g_PointerWrapperLayoutGeneration = 0;

void ReadPointerWrapperLayouts()
{
    // The layouts are looked up on a copy of the list, outside the lock (the runtime may load
    // classes meanwhile), and replace the table's in one step.
    PointerWrapperTable& table = PointerWrapperClasses();
    std::vector<PointerWrapperClass> layouts;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        layouts = table.classes;
    }
    MonoManager* manager = GetMonoManagerPtr();
    for (PointerWrapperClass& entry : layouts)
    {
        entry.klass = manager ? manager->FindClassInAssemblies(entry.namespaze.c_str(), entry.name.c_str()) : nullptr;
        entry.offset = 0;
        if (!entry.klass)
            continue;
        MonoClassField* field = mono_class_get_field_from_name(entry.klass, "m_Ptr");
        MonoType* type = field ? mono_field_get_type(field) : nullptr;
        if (!type || mono_type_get_type(type) != MONO_TYPE_I)
        {
            VOREL_ERROR("Pointer-wrapper class " + entry.namespaze + "." + entry.name +
                        " has no pointer-sized field m_Ptr: its handles cannot reach their records");
            entry.klass = nullptr;
            continue;
        }
        entry.offset = mono_field_get_offset(field);
    }
    std::lock_guard<std::mutex> lock(table.mutex);
    // Classes registered meanwhile keep their entries; they are read at the next call.
    auto found = std::make_unique<PointerWrapperLayouts>();
    for (PointerWrapperClass& entry : table.classes)
    {
        for (const PointerWrapperClass& read : layouts)
            if (read.namespaze == entry.namespaze && read.name == entry.name)
            {
                entry.klass = read.klass;
                entry.offset = read.offset;
                break;
            }
        if (entry.klass)
            found->classes.emplace_back(entry.klass, entry.offset);
    }
    table.published.store(found.get(), std::memory_order_release);
    table.layouts.push_back(std::move(found));
    ++g_PointerWrapperLayoutGeneration;
}

size_t GetPointerWrapperOffset(ScriptingClassPtr klass)
{
    size_t offset = 0;
    return FindPointerWrapperOffset(klass, &offset) ? offset : 0;
}

void* GetPointerWrapperRecord(ScriptingObjectPtr handle) { return handle ? *GetPointerWrapperSlot(handle) : nullptr; }

void SetPointerWrapperRecord(ScriptingObjectPtr handle, void* record) { *GetPointerWrapperSlot(handle) = record; }

void* GetPointerWrapperRecordOrRaise(ScriptingObjectPtr handle)
{
    if (!handle)
        RaiseNullException("GetRef");
    void* record = *GetPointerWrapperSlot(handle);
    if (!record)
        RaiseNullException(std::strcmp(mono_class_get_name(mono_object_get_class(handle)), "BitStream") == 0 ? "CHECK_PTR" : "GetRef");
    return record;
}

void* SealedPointerWrapperClass::RecordOrRaiseSlow(ScriptingObjectPtr handle)
{
    {
        PointerWrapperTable& table = PointerWrapperClasses();
        std::lock_guard<std::mutex> lock(table.mutex);
        for (const PointerWrapperClass& entry : table.classes)
            if (entry.klass && entry.namespaze == "VorelEngine" && entry.name == m_Name)
            {
                // A class with a base of its own could be told apart only by its handles' class.
                if (!(mono_class_get_flags(entry.klass) & MONO_TYPE_ATTR_SEALED))
                    break;
                m_Offset = entry.offset;
                m_Generation = g_PointerWrapperLayoutGeneration;
                break;
            }
    }
    return GetPointerWrapperRecordOrRaise(handle);
}
