#pragma once

// The per-class method cache shared by every script asset and behaviour of one managed class:
// the validation status, a map from method name to method record and a flat array of method
// records by message slot (21 built-in slots, then one per engine message identifier).

#include "Runtime/Mono/ScriptingTypes.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <string>
#include <vector>

class Object;
struct ScriptingMethod;
struct SerializationCommandCache;

// Script status: 0 derives from MonoBehaviour, 1 from ScriptableObject; negative values name why
// the class cannot be a script.
enum ScriptCacheStatus : int
{
    kScriptStatusBehaviour = 0,
    kScriptStatusScriptableObject = 1,
    kScriptStatusValidOther = 2,
    kScriptStatusNotInitialized = -1,
    kScriptStatusNotDerived = -2,
    kScriptStatusClassNotFound = -3,
    kScriptStatusAbstract = -4,
    kScriptStatusInterface = -5,
    kScriptStatusGeneric = -6,
    kScriptStatusMissing = -7
};

// The built-in method slots; slot kScriptSlotCount + i belongs to message identifier i.
enum ScriptMethodSlot : int
{
    kSlotUpdate = 0,
    kSlotLateUpdate,
    kSlotFixedUpdate,
    kSlotAwake,
    kSlotStart,
    kSlotMain,
    kSlotOnRenderObject,
    kSlotOnEnable,
    kSlotOnDisable,
    kSlotOnDisableINTERNAL,
    kSlotCoroutineStart,
    kSlotCoroutineMain,
    kSlotOnRenderImage,
    kSlotOnDrawGizmos,
    kSlotOnGUI,
    kSlotOnValidate,
    kSlotOnSerializeNetworkView,
    kSlotOnNetworkInstantiate,
    kSlotOnDestroy,
    kSlotOnAudioFilterRead,
    kSlotOnDidApplyAnimationProperties,
    kScriptSlotCount
};

const char* GetScriptSlotName(int slot);

struct MonoScriptCache
{
    MonoScriptCache(ScriptingClassPtr scriptClass, uint32_t hash);
    ~MonoScriptCache();

    std::atomic<int> refCount{1};
    ScriptingClassPtr klass = nullptr;
    // The class's base classes, nearest first, up to System.Object: class searches match them
    // without a call into the runtime per component.
    std::vector<ScriptingClassPtr> baseClasses;
    std::vector<ScriptingMethod*> methods;
    // Hashed: a lookup by name (each script RPC makes one per declaring script) is one hash and one compare.
    std::unordered_map<std::string, ScriptingMethod*> methodMap;
    int scriptType = kScriptStatusNotInitialized;
    uint32_t classNameHash = 0;
    // The class's serialization command lists (ScriptSerialization.h): null until first used.
    std::atomic<SerializationCommandCache*> serializationCommands{nullptr};

    // +1, and the cache is entered in the scripting manager's table unless it is there already.
    void Retain();
    // -1; destroyed at 0. When only the table still holds it, the table entry is dropped too.
    void Release();
    // Without touching the table.
    void AddReference() { refCount.fetch_add(1, std::memory_order_acq_rel); }
    void RemoveReference();

    ScriptingMethod* GetMethod(int slot) const { return size_t(slot) < methods.size() ? methods[slot] : nullptr; }
    ScriptingMethod* FindMethodByName(const char* name) const;
    // Whether the class is the searched class or derives from it (interfaces do not count).
    bool IsSameOrSubclassOf(ScriptingClassPtr searched) const
    {
        if (!klass || !searched)
            return false;
        if (klass == searched)
            return true;
        for (ScriptingClassPtr base : baseClasses)
            if (base == searched)
                return true;
        return false;
    }
};

// The cache of the class (null: the shared "ClassNotFound" cache): the registered one, else a new
// one with count 1, not registered. Validation errors are logged against the requester.
MonoScriptCache* GetOrCreateMonoScriptCache(ScriptingClassPtr klass, bool isEditorScript, Object* requester);
// The hash of a script class key ("ClassNotFound" for null).
uint32_t ScriptClassKeyHash(const std::string& key);

std::string GetScriptStatusMessage(int status, const std::string& className);
inline bool IsValidScriptStatus(int status) { return status >= 0 && status <= 2; }
bool CheckMethodSignature(ScriptingMethod* method, ScriptingClassPtr klass, ScriptingClassPtr* expected, int count,
                          Object* requester);

typedef void (*ScriptMethodAttributeHook)(const char* methodName);
void SetScriptMethodAttributeHook(ScriptMethodAttributeHook hook);
