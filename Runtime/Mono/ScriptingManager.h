#pragma once

// The engine-side owner of what is resolved by name in the managed world: the lookup caches, the
// managed class of each engine class ID, the shared script caches and the common class table.
// MonoManager derives from it; the one instance sits in global-manager slot 5.

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class ScriptingManager : public GlobalGameManager
{
public:
    ScriptingManager(MemoryLabel label, ObjectCreationMode mode, IScriptingTypeProvider& provider,
                     ScriptingMethodFactory_Mono* factory);
    ~ScriptingManager() override;

    virtual void RebuildClassIDToScriptingClass();

    void FillCommonScriptingClasses();
    void ClearCommonScriptingClasses();
    void* GetCommonEntry(int index) const { return m_CommonClasses[index]; }
    // Replaces one entry until the next fill (tests stand in classes the script API lacks).
    void SetCommonEntry(int index, void* entry) { m_CommonClasses[index] = entry; }

    ScriptingClassPtr GetClassForClassID(int classID) const;
    ScriptingClassPtr GetScriptingClassForClassID(int classID) const { return GetClassForClassID(classID); }
    size_t GetClassIDTableSize() const { return m_ClassesByClassID.size(); }
    int ExactClassIDForScriptingClass(ScriptingClassPtr klass) const;
    const std::vector<std::pair<ScriptingClassPtr, int>>& GetExactClassIndex() const { return m_ExactClassIndex; }
    ScriptingObjectPtr InstantiateClass(ScriptingClassPtr klass);

    // The table of shared script caches, keyed by the class key's hash; a hit also compares the
    // class, so two classes whose keys collide keep a cache each. Under the registry mutex.
    MonoScriptCache* FindScriptCache(uint32_t hash, ScriptingClassPtr klass);
    // Enters the cache unless it (or one of its class) is there; a new cache's first reference
    // becomes the table's.
    void RegisterScriptCache(MonoScriptCache* cache);
    // Drops the table's entry and reference when the table is the cache's last holder.
    void UnregisterScriptCache(MonoScriptCache* cache);
    size_t GetScriptCacheCount() const { return m_ScriptCaches.size(); }

    ScriptingMethodRegistry& GetMethodRegistry() { return *m_MethodRegistry; }
    ScriptingTypeRegistry& GetTypeRegistry() { return *m_TypeRegistry; }

protected:
    std::vector<int> m_Scripts;  // instance IDs of the script assets, ascending
    void* m_CommonClasses[kCommonScriptingClassCount];
    std::vector<ScriptingClassPtr> m_ClassesByClassID;
    std::multimap<uint32_t, MonoScriptCache*> m_ScriptCaches;
    std::vector<std::pair<ScriptingClassPtr, int>> m_ExactClassIndex;
    ScriptingTypeRegistry* m_TypeRegistry;
    ScriptingMethodRegistry* m_MethodRegistry;
    IScriptingTypeProvider& m_Provider;
    ScriptingMethodFactory_Mono* m_Factory;
};

ScriptingManager* GetScriptingManagerPtr();
ScriptingClassPtr GetCommonScriptingClass(int index);
ScriptingMethod* GetCommonScriptingMethod(int index);
// The engine class ID whose managed class is exactly this class; 114 for a script class (derived
// from MonoBehaviour or ScriptableObject); -1 for none.
int ClassIDForScriptingClass(ScriptingClassPtr klass);
