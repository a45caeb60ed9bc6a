#include "Runtime/Mono/PointerWrappers.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct PointerWrapperClass
{
    std::string namespaze, name;
    MonoClass* klass;
    size_t offset;
};

std::vector<PointerWrapperClass>& PointerWrapperClasses()
{
    static std::vector<PointerWrapperClass>* classes = new std::vector<PointerWrapperClass>();
    return *classes;
}

// The listed entry of a class or of its nearest listed base.
const PointerWrapperClass* FindPointerWrapperClass(MonoClass* klass)
{
    for (; klass; klass = mono_class_get_parent(klass))
        for (const PointerWrapperClass& entry : PointerWrapperClasses())
            if (entry.klass == klass)
                return &entry;
    return nullptr;
}
}

void** GetPointerWrapperSlot(ScriptingObjectPtr handle)
{
    const PointerWrapperClass* entry = FindPointerWrapperClass(mono_object_get_class(handle));
    if (!entry)
        RaiseEngineException("%s is not a pointer-wrapper class", mono_class_get_name(mono_object_get_class(handle)));
    return reinterpret_cast<void**>(reinterpret_cast<char*>(handle) + entry->offset);
}

void RegisterPointerWrapperClass(const char* namespaze, const char* name)
{
    for (const PointerWrapperClass& entry : PointerWrapperClasses())
        if (entry.namespaze == namespaze && entry.name == name)
            return;
    PointerWrapperClasses().push_back(PointerWrapperClass{namespaze, name, nullptr, 0});
}

void RegisterEnginePointerWrapperClasses()
{
    for (const char* name : {"AnimationCurve", "ComputeBuffer", "Event", "GUIStyle", "GUIStyleState", "Gradient", "iPhoneKeyboard",
                             "LocalNotification", "MaterialPropertyBlock", "RectOffset", "RemoteNotification", "TextGenerator",
                             "TouchScreenKeyboard", "WWW"})
        RegisterPointerWrapperClass("VorelEngine", name);
}

namespace
{
unsigned g_LayoutGeneration = 0;
}

unsigned GetPointerWrapperLayoutGeneration() { return g_LayoutGeneration; }

void ReadPointerWrapperLayouts()
{
    ++g_LayoutGeneration;
    MonoManager* manager = GetMonoManagerPtr();
    for (PointerWrapperClass& entry : PointerWrapperClasses())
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
}

size_t GetPointerWrapperOffset(ScriptingClassPtr klass)
{
    const PointerWrapperClass* entry = FindPointerWrapperClass(klass);
    return entry ? entry->offset : 0;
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
