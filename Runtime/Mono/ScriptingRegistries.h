#pragma once

// Caches of managed classes and methods looked up by name; misses are cached like hits. Both are
// emptied on every assembly reload. One mutex guards both registries and the script-cache table:
// script assets resolve their classes on the loading thread too.

#include "Runtime/Mono/ScriptingTypes.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Mutex;
Mutex& GetScriptingRegistryMutex();

// A method record: the runtime method, whether it takes a target object, its parameter count.
// An instance method without parameters or result also gets a direct entry point on its first call
// through ScriptingMethodInvokeVoid (main thread), which calls it in a third of the runtime
// invoke's time.
struct ScriptingMethod
{
    MonoMethod* method;
    bool isInstance;
    int parameterCount;
    void* voidThunk = nullptr;
    // 0: not looked at yet, 1: the runtime invoke serves it, 2: voidThunk serves it.
    uint8_t voidThunkState = 0;
};

// Search flags of every method lookup.
enum ScriptingMethodSearchFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8
};

bool ScriptingMethodFlagsPass(bool isInstance, int parameterCount, int flags);
inline bool ScriptingMethodRecordPasses(const ScriptingMethod& method, int flags)
{
    return ScriptingMethodFlagsPass(method.isInstance, method.parameterCount, flags);
}

// Finds classes for the type registry: the core library first, then every loaded image in order,
// whatever the assembly name; wrap is the identity here.
class IScriptingTypeProvider
{
public:
    virtual ~IScriptingTypeProvider() {}
    virtual ScriptingClassPtr FindClass(const char* assembly, const char* namespaze, const char* name) = 0;
    virtual ScriptingClassPtr Wrap(ScriptingClassPtr native) { return native; }
};

// Makes and destroys method records.
class ScriptingMethodFactory_Mono
{
public:
    virtual ~ScriptingMethodFactory_Mono() {}
    // The first method the class itself declares with that name that passes the flags; null if none.
    virtual ScriptingMethod* FindMethod(ScriptingClassPtr klass, const char* name, int flags);
    virtual ScriptingMethod* CreateMethod(MonoMethod* method);
    virtual void DestroyMethod(ScriptingMethod* method);
};

class ScriptingTypeRegistry
{
public:
    explicit ScriptingTypeRegistry(IScriptingTypeProvider& provider);
    ~ScriptingTypeRegistry();
    ScriptingTypeRegistry(const ScriptingTypeRegistry&) = delete;
    ScriptingTypeRegistry& operator=(const ScriptingTypeRegistry&) = delete;
    // Hits are answered from a small per-thread cache without the registry mutex; a miss there
    // takes the mutex and fills it.
    ScriptingClassPtr GetType(const char* assembly, const char* namespaze, const char* name);
    ScriptingClassPtr GetTypeForNative(ScriptingClassPtr native);
    void Clear();

private:
    // (assembly, qualified name); looked up without building the qualified name.
    struct NameKey
    {
        std::string assembly;
        std::string qualified;
    };
    struct NameView
    {
        std::string_view assembly;
        std::string_view namespaze;
        std::string_view name;
    };
    struct NameLess
    {
        using is_transparent = void;
        bool operator()(const NameKey& a, const NameKey& b) const;
        bool operator()(const NameKey& a, const NameView& b) const;
        bool operator()(const NameView& a, const NameKey& b) const;
    };

    ScriptingClassPtr GetTypeLocked(const NameView& view, const char* assembly, const char* namespaze, const char* name);

    IScriptingTypeProvider& m_Provider;
    // Names this registry's contents for the per-thread caches: a fresh process-wide number at
    // construction and at every Clear, so no cache entry outlives what it answered from.
    std::atomic<uint64_t> m_Generation;
    std::map<NameKey, ScriptingClassPtr, NameLess> m_Names;
    // A hash index over m_Names for the hot hit path; a colliding hash falls back to the map.
    std::unordered_map<uint64_t, std::map<NameKey, ScriptingClassPtr, NameLess>::iterator> m_NameIndex;
    std::map<ScriptingClassPtr, ScriptingClassPtr> m_Natives;
};

class ScriptingMethodRegistry
{
public:
    ScriptingMethodRegistry(ScriptingMethodFactory_Mono& factory, ScriptingTypeRegistry& types)
        : m_Factory(factory), m_Types(types)
    {
    }
    ~ScriptingMethodRegistry() { Clear(); }

    ScriptingMethod* GetMethodByClassName(const char* assembly, const char* namespaze, const char* className,
                                          const char* methodName, int flags);
    ScriptingMethod* GetMethod(ScriptingClassPtr klass, const char* name, int flags);
    ScriptingMethod* GetMethodRecord(MonoMethod* method);
    void GetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethod*>& out, int flags);
    // Destroys every record once and empties both maps.
    void Clear();

private:
    ScriptingMethodFactory_Mono& m_Factory;
    ScriptingTypeRegistry& m_Types;
    std::map<ScriptingClassPtr, std::map<std::string, std::vector<ScriptingMethod*>>> m_ByName;
    std::map<MonoMethod*, ScriptingMethod*> m_ByMethod;
};
