#include "Runtime/Mono/ScriptingManager.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerSlots.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>

#include <algorithm>
#include <cstring>

namespace
{
const int kMonoManagerSlot = 5;

const char* CommonAssemblyName(const char* namespaze)
{
    return strncmp(namespaze, "System", 6) == 0 ? "mscorlib.dll" : "VorelEngine.dll";
}
}

ScriptingManager::ScriptingManager(MemoryLabel label, ObjectCreationMode mode, IScriptingTypeProvider& provider,
                                   ScriptingMethodFactory_Mono* factory)
    : GlobalGameManager(label, mode), m_Provider(provider), m_Factory(factory)
{
    memset(m_CommonClasses, 0, sizeof(m_CommonClasses));
    m_TypeRegistry = new ScriptingTypeRegistry(provider);
    m_MethodRegistry = new ScriptingMethodRegistry(*factory, *m_TypeRegistry);
    SetManagerPtrInContext(kMonoManagerSlot, this);
}

ScriptingManager::~ScriptingManager()
{
    m_TypeRegistry->Clear();
    delete m_MethodRegistry;  // clears itself first
    delete m_TypeRegistry;
    delete m_Factory;
    for (auto& entry : m_ScriptCaches)
        entry.second->RemoveReference();
    m_ScriptCaches.clear();
    if (GetManagerFromContext(kMonoManagerSlot) == this)
        SetManagerPtrInContext(kMonoManagerSlot, nullptr);
}

void ScriptingManager::ClearCommonScriptingClasses() { memset(m_CommonClasses, 0, sizeof(m_CommonClasses)); }

void ScriptingManager::FillCommonScriptingClasses()
{
    ScriptingTypeRegistry& types = *m_TypeRegistry;
    ScriptingMethodRegistry& methods = *m_MethodRegistry;
    MonoManager* mono = dynamic_cast<MonoManager*>(this);
    auto requiredClass = [&](const char* ns, const char* name) -> void* {
        const char* assembly = CommonAssemblyName(ns);
        ScriptingClassPtr klass = types.GetType(assembly, ns, name);
        if (!klass)
            VOREL_ERROR_FORMAT("Unable to find type [%s]%s.%s", assembly, ns, name);
        return klass;
    };
    auto requiredMethod = [&](const char* ns, const char* name, const char* method) -> void* {
        const char* assembly = CommonAssemblyName(ns);
        ScriptingMethod* found = methods.GetMethodByClassName(assembly, ns, name, method, 0);
        if (!found)
            VOREL_ERROR_FORMAT("Unable to find method %s in [%s]%s.%s", method, assembly, ns, name);
        return found;
    };
    auto entry = [&](int kind, const char* ns, const char* name, const char* method) -> void* {
        switch (kind)
        {
        case 'R': return requiredClass(ns, name);
        case 'O': return types.GetType(CommonAssemblyName(ns), ns, name);
        case 'M': return requiredMethod(ns, name, method);
        case 'P': return methods.GetMethodByClassName(CommonAssemblyName(ns), ns, name, method, 0);
        case 'N': return mono ? mono->FindClassInAssemblies(ns, name) : nullptr;
        case 'E': return GetEngineClassByName(name, false);
        case 'e': return mono_get_enum_class();
        default: return nullptr;
        }
    };
    enum { R = 'R', O = 'O', M = 'M', P = 'P', N = 'N', E = 'E', ENUM = 'e', FLOATARRAY = 'f', NONE = 0 };
#define VOREL_FILL_COMMON_ENTRY(index, kind, ns, name, method) m_CommonClasses[index] = entry(kind, ns, #name, method);
    VOREL_COMMON_SCRIPTING_CLASSES(VOREL_FILL_COMMON_ENTRY)
#undef VOREL_FILL_COMMON_ENTRY
    ScriptingClassPtr single = static_cast<ScriptingClassPtr>(m_CommonClasses[kCommonFloatSingle]);
    m_CommonClasses[kCommonFloatArray] = single ? mono_array_class_get(single, 1) : nullptr;
}

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    std::vector<int> ids;
    FindDerivedClassIDs(ClassID::Object, ids, false);
    int largest = 0;
    for (int id : ids)
        largest = std::max(largest, id);
    m_ClassesByClassID.assign(ids.empty() ? 1 : size_t(largest) + 1, nullptr);
    m_ExactClassIndex.clear();
    ScriptingClassPtr engineObject = m_TypeRegistry->GetType("VorelEngine.dll", "VorelEngine", "Object");
    if (!engineObject)
        return;
    auto engineClassNamed = [&](int id) -> ScriptingClassPtr {
        ScriptingClassPtr klass = m_TypeRegistry->GetType("VorelEngine.dll", "VorelEngine", ::GetClassName(id));
        return klass && ScriptingClassIsSubclassOf(klass, engineObject) ? klass : nullptr;
    };
    for (int id : ids)
    {
        int current = id;
        ScriptingClassPtr found = nullptr;
        while (current >= 0 && !found)
        {
            found = engineClassNamed(current);
            if (!found)
                current = current == ClassID::Object ? -1 : GetSuperClassID(current);
        }
        m_ClassesByClassID[id] = found;
        if (found && current == id)
        {
            auto position = std::lower_bound(m_ExactClassIndex.begin(), m_ExactClassIndex.end(), found,
                                             [](const std::pair<ScriptingClassPtr, int>& a, ScriptingClassPtr b) { return a.first < b; });
            if (position != m_ExactClassIndex.end() && position->first == found)
                position->second = id;
            else
                m_ExactClassIndex.insert(position, std::make_pair(found, id));
        }
    }
}

ScriptingClassPtr ScriptingManager::GetClassForClassID(int classID) const
{
    return classID >= 0 && size_t(classID) < m_ClassesByClassID.size() ? m_ClassesByClassID[classID] : nullptr;
}

int ScriptingManager::ExactClassIDForScriptingClass(ScriptingClassPtr klass) const
{
    auto position = std::lower_bound(m_ExactClassIndex.begin(), m_ExactClassIndex.end(), klass,
                                     [](const std::pair<ScriptingClassPtr, int>& a, ScriptingClassPtr b) { return a.first < b; });
    return position != m_ExactClassIndex.end() && position->first == klass ? position->second : -1;
}

ScriptingObjectPtr ScriptingManager::InstantiateClass(ScriptingClassPtr klass) { return klass ? NewScriptingObject(klass) : nullptr; }

MonoScriptCache* ScriptingManager::FindScriptCache(uint32_t hash, ScriptingClassPtr klass)
{
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    auto range = m_ScriptCaches.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->klass == klass)
            return it->second;
    return nullptr;
}

void ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    auto range = m_ScriptCaches.equal_range(cache->classNameHash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == cache || it->second->klass == cache->klass)
            return;
    m_ScriptCaches.emplace(cache->classNameHash, cache);
}

void ScriptingManager::UnregisterScriptCache(MonoScriptCache* cache)
{
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    auto range = m_ScriptCaches.equal_range(cache->classNameHash);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second != cache)
            continue;
        if (cache->refCount.load(std::memory_order_acquire) != 1)
            return;
        m_ScriptCaches.erase(it);
        cache->RemoveReference();
        return;
    }
}

ScriptingManager* GetScriptingManagerPtr() { return static_cast<ScriptingManager*>(static_cast<GlobalGameManager*>(GetManagerFromContext(kMonoManagerSlot))); }

ScriptingClassPtr GetCommonScriptingClass(int index)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? static_cast<ScriptingClassPtr>(manager->GetCommonEntry(index)) : nullptr;
}

ScriptingMethod* GetCommonScriptingMethod(int index)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? static_cast<ScriptingMethod*>(manager->GetCommonEntry(index)) : nullptr;
}

int ClassIDForScriptingClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (!manager || !klass)
        return -1;
    const int exact = manager->ExactClassIDForScriptingClass(klass);
    if (exact >= 0)
        return exact;
    // Script classes (behaviours and ScriptableObjects) are all script components' class.
    for (int base : {0, 2})
    {
        MonoClass* engineBase = static_cast<MonoClass*>(manager->GetCommonEntry(base));
        if (engineBase && mono_class_is_subclass_of(klass, engineBase, false))
            return ClassID::MonoBehaviour;
    }
    return -1;
}
