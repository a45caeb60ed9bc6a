#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Core/Threads/RawCallGuard.h"

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <mono/metadata/class.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>

Mutex& GetScriptingRegistryMutex()
{
    CheckNotInsideRawCall("the scripting manager's mutex");
    static Mutex mutex;
    return mutex;
}

bool ScriptingMethodFlagsPass(bool isInstance, int parameterCount, int flags)
{
    if ((flags & kScriptingMethodStaticOnly) && isInstance)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) && !isInstance)
        return false;
    if ((flags & kScriptingMethodNoParameters) && parameterCount > 0)
        return false;
    return true;
}

ScriptingMethod* ScriptingMethodFactory_Mono::FindMethod(ScriptingClassPtr klass, const char* name, int flags)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        if (strcmp(mono_method_get_name(method), name) != 0)
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        if (!signature)
        {
            CreateMethod(method);  // logs why the method cannot be used
            continue;
        }
        bool isInstance = mono_signature_is_instance(signature) != 0;
        int count = int(mono_signature_get_param_count(signature));
        if (ScriptingMethodFlagsPass(isInstance, count, flags))
            return new ScriptingMethod{method, isInstance, count};
    }
    return nullptr;
}

ScriptingMethod* ScriptingMethodFactory_Mono::CreateMethod(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    if (!signature)
    {
        // The runtime keeps no pending loader error for an unreadable signature (a parameter or
        // return type from an assembly that cannot be loaded): the failure is reported as the
        // type-load exception the loader would raise, and the method gets no record.
        MonoClass* klass = mono_method_get_class(method);
        const std::string text =
            FormatString("Could not load the signature of %s.%s::%s: a type it names cannot be loaded.",
                         klass ? mono_class_get_namespace(klass) : "", klass ? mono_class_get_name(klass) : "",
                         mono_method_get_name(method));
        MonoException* exception = mono_exception_from_name_msg(mono_get_corlib(), "System", "TypeLoadException", text.c_str());
        LogScriptingExceptionWithPrefix(reinterpret_cast<ScriptingExceptionPtr>(exception), 0, "");
        return nullptr;
    }
    const bool isInstance = mono_signature_is_instance(signature) != 0;
    const int count = int(mono_signature_get_param_count(signature));
    return new ScriptingMethod{method, isInstance, count};
}

void ScriptingMethodFactory_Mono::DestroyMethod(ScriptingMethod* method) { delete method; }

namespace
{
// Byte comparison of a stored qualified name with namespace + "." + name (the name alone for an
// empty namespace), without building the latter.
int CompareQualified(std::string_view qualified, std::string_view namespaze, std::string_view name)
{
    if (namespaze.empty())
        return qualified.compare(name);
    size_t n = std::min(qualified.size(), namespaze.size());
    if (int c = qualified.substr(0, n).compare(namespaze.substr(0, n)))
        return c;
    if (qualified.size() <= namespaze.size())
        return -1;  // the composed name goes on with "." and the name
    unsigned char next = static_cast<unsigned char>(qualified[namespaze.size()]);
    if (next != '.')
        return next < '.' ? -1 : 1;
    return qualified.substr(namespaze.size() + 1).compare(name);
}

uint64_t HashBytes(uint64_t hash, std::string_view bytes)
{
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The hash of (assembly, qualified name), from the parts.
uint64_t HashName(std::string_view assembly, std::string_view namespaze, std::string_view name)
{
    uint64_t hash = HashBytes(14695981039346656037ull, assembly);
    hash = HashBytes(hash, std::string_view("\0", 1));
    if (!namespaze.empty())
    {
        hash = HashBytes(hash, namespaze);
        hash = HashBytes(hash, ".");
    }
    return HashBytes(hash, name);
}

int CompareKey(std::string_view assemblyA, std::string_view qualifiedA, std::string_view assemblyB,
               std::string_view namespazeB, std::string_view nameB)
{
    if (int c = assemblyA.compare(assemblyB))
        return c;
    return CompareQualified(qualifiedA, namespazeB, nameB);
}
}

bool ScriptingTypeRegistry::NameLess::operator()(const NameKey& a, const NameKey& b) const
{
    if (int c = a.assembly.compare(b.assembly))
        return c < 0;
    return a.qualified < b.qualified;
}

bool ScriptingTypeRegistry::NameLess::operator()(const NameKey& a, const NameView& b) const
{
    return CompareKey(a.assembly, a.qualified, b.assembly, b.namespaze, b.name) < 0;
}

bool ScriptingTypeRegistry::NameLess::operator()(const NameView& a, const NameKey& b) const
{
    return CompareKey(b.assembly, b.qualified, a.assembly, a.namespaze, a.name) > 0;
}

namespace
{
std::atomic<uint64_t> s_NextRegistryGeneration{1};

// The per-thread answers of GetType: direct-mapped by a cheap hash of the three names, each entry
// keeping its own copy of the names it answers for (names too long for it are not cached), the
// registry and that registry's generation. Plain data, so the thread's copy needs no constructor.
struct TypeHitEntry
{
    const ScriptingTypeRegistry* registry;
    uint64_t generation;
    ScriptingClassPtr klass;
    uint8_t lengths[3];
    char names[61];
};
constexpr size_t kTypeHitEntries = 32;
thread_local TypeHitEntry t_TypeHits[kTypeHitEntries] __attribute__((tls_model("initial-exec")));

size_t TypeHitSlot(std::string_view assembly, std::string_view namespaze, std::string_view name)
{
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, name.data(), std::min<size_t>(name.size(), 8));
    if (name.size() > 8)
        std::memcpy(&tail, name.data() + name.size() - 8, 8);
    uint64_t h = head ^ (tail * 0x9E3779B97F4A7C15ull) ^ (uint64_t(assembly.size()) << 48) ^
                 (uint64_t(namespaze.size()) << 40) ^ (uint64_t(name.size()) << 32);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return size_t(h) & (kTypeHitEntries - 1);
}

bool TypeHitFits(std::string_view assembly, std::string_view namespaze, std::string_view name)
{
    return assembly.size() < 256 && namespaze.size() < 256 && name.size() < 256 &&
           assembly.size() + namespaze.size() + name.size() <= sizeof(TypeHitEntry::names);
}

bool TypeHitNames(const TypeHitEntry& entry, std::string_view assembly, std::string_view namespaze, std::string_view name)
{
    if (entry.lengths[0] != assembly.size() || entry.lengths[1] != namespaze.size() || entry.lengths[2] != name.size())
        return false;
    const char* at = entry.names;
    return std::memcmp(at, name.data(), name.size()) == 0 &&
           std::memcmp(at + name.size(), namespaze.data(), namespaze.size()) == 0 &&
           std::memcmp(at + name.size() + namespaze.size(), assembly.data(), assembly.size()) == 0;
}

void StoreTypeHitNames(TypeHitEntry& entry, std::string_view assembly, std::string_view namespaze, std::string_view name)
{
    entry.lengths[0] = uint8_t(assembly.size());
    entry.lengths[1] = uint8_t(namespaze.size());
    entry.lengths[2] = uint8_t(name.size());
    std::memcpy(entry.names, name.data(), name.size());
    std::memcpy(entry.names + name.size(), namespaze.data(), namespaze.size());
    std::memcpy(entry.names + name.size() + namespaze.size(), assembly.data(), assembly.size());
}
} // namespace

ScriptingTypeRegistry::ScriptingTypeRegistry(IScriptingTypeProvider& provider)
    : m_Provider(provider), m_Generation(s_NextRegistryGeneration.fetch_add(1))
{
}

ScriptingTypeRegistry::~ScriptingTypeRegistry() = default;

ScriptingClassPtr ScriptingTypeRegistry::GetType(const char* assembly, const char* namespaze, const char* name)
{
    CheckNotInsideRawCall("the scripting manager's mutex");
    const NameView view{assembly ? assembly : "", namespaze ? namespaze : "", name};
    const bool cacheable = TypeHitFits(view.assembly, view.namespaze, view.name);
    TypeHitEntry& entry = t_TypeHits[TypeHitSlot(view.assembly, view.namespaze, view.name)];
    // Clear runs on the main thread between frames (an assembly reload), while no other thread
    // resolves types; the generation only has to be read whole.
    if (cacheable && entry.registry == this && entry.generation == m_Generation.load(std::memory_order_acquire) &&
        TypeHitNames(entry, view.assembly, view.namespaze, view.name))
        return entry.klass;
    ScriptingClassPtr klass;
    uint64_t generation;
    {
        ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
        klass = GetTypeLocked(view, assembly, namespaze, name);
        generation = m_Generation.load(std::memory_order_relaxed);
    }
    if (cacheable)
    {
        entry.registry = this;
        entry.generation = generation;
        entry.klass = klass;
        StoreTypeHitNames(entry, view.assembly, view.namespaze, view.name);
    }
    return klass;
}

ScriptingClassPtr ScriptingTypeRegistry::GetTypeLocked(const NameView& view, const char* assembly,
                                                       const char* namespaze, const char* name)
{
    uint64_t hash = HashName(view.assembly, view.namespaze, view.name);
    auto indexed = m_NameIndex.find(hash);
    if (indexed != m_NameIndex.end() && CompareKey(indexed->second->first.assembly, indexed->second->first.qualified,
                                                   view.assembly, view.namespaze, view.name) == 0)
        return indexed->second->second;
    auto found = m_Names.find(view);
    if (found != m_Names.end())
        return found->second;
    ScriptingClassPtr native = m_Provider.FindClass(assembly, namespaze ? namespaze : "", name);
    ScriptingClassPtr klass = native ? m_Provider.Wrap(native) : nullptr;
    std::string qualified = view.namespaze.empty() ? std::string(name) : std::string(view.namespaze) + "." + name;
    auto inserted = m_Names.emplace(NameKey{std::string(view.assembly), std::move(qualified)}, klass).first;
    m_NameIndex.emplace(hash, inserted);
    if (native)
        m_Natives.emplace(native, klass);
    return klass;
}

ScriptingClassPtr ScriptingTypeRegistry::GetTypeForNative(ScriptingClassPtr native)
{
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    auto found = m_Natives.find(native);
    if (found != m_Natives.end())
        return found->second;
    ScriptingClassPtr klass = native ? m_Provider.Wrap(native) : nullptr;
    m_Natives.emplace(native, klass);
    return klass;
}

void ScriptingTypeRegistry::Clear()
{
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    m_Generation.store(s_NextRegistryGeneration.fetch_add(1), std::memory_order_release);
    m_NameIndex.clear();
    m_Names.clear();
    m_Natives.clear();
}

ScriptingMethod* ScriptingMethodRegistry::GetMethodByClassName(const char* assembly, const char* namespaze,
                                                               const char* className, const char* methodName, int flags)
{
    ScriptingClassPtr klass = m_Types.GetType(assembly, namespaze, className);
    return klass ? GetMethod(klass, methodName, flags) : nullptr;
}

ScriptingMethod* ScriptingMethodRegistry::GetMethod(ScriptingClassPtr klass, const char* name, int flags)
{
    if (!klass)
        return nullptr;
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    auto byClass = m_ByName.find(klass);
    if (byClass != m_ByName.end())
    {
        auto byName = byClass->second.find(name);
        if (byName != byClass->second.end())
        {
            for (ScriptingMethod* method : byName->second)
            {
                if (!method)
                    return nullptr;
                if (ScriptingMethodRecordPasses(*method, flags))
                    return method;
            }
        }
    }
    ScriptingMethod* method = m_Factory.FindMethod(klass, name, flags);
    if (!method && !(flags & kScriptingMethodThisClassOnly))
    {
        // The base caches under its own class too; both lists share the record.
        ScriptingClassPtr parent = mono_class_get_parent(klass);
        if (parent)
            method = GetMethod(parent, name, flags);
    }
    std::vector<ScriptingMethod*>& list = m_ByName[klass][name];
    if (list.empty())
        list.push_back(method);
    else if (method && std::find(list.begin(), list.end(), method) == list.end())
        // The name keeps its first result; a record found with other flags joins the list behind
        // it, so that it is found (and destroyed by Clear) instead of being made again each time.
        list.push_back(method);
    return method;
}

ScriptingMethod* ScriptingMethodRegistry::GetMethodRecord(MonoMethod* method)
{
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    auto found = m_ByMethod.find(method);
    if (found != m_ByMethod.end())
        return found->second;
    ScriptingMethod* record = m_Factory.CreateMethod(method);
    m_ByMethod.emplace(method, record);
    return record;
}

void ScriptingMethodRegistry::GetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethod*>& out, int flags)
{
    for (; klass; klass = mono_class_get_parent(klass))
    {
        std::vector<ScriptingMethod*> declared;
        GetScriptingClassMethods(klass, *this, declared);
        for (ScriptingMethod* method : declared)
            if (ScriptingMethodRecordPasses(*method, flags))
                out.push_back(method);
        if (flags & kScriptingMethodThisClassOnly)
            break;
    }
}

void ScriptingMethodRegistry::Clear()
{
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    std::set<ScriptingMethod*> records;
    for (auto& byClass : m_ByName)
        for (auto& byName : byClass.second)
            for (ScriptingMethod* method : byName.second)
                if (method)
                    records.insert(method);
    for (auto& entry : m_ByMethod)
        records.insert(entry.second);
    for (ScriptingMethod* method : records)
        m_Factory.DestroyMethod(method);
    m_ByName.clear();
    m_ByMethod.clear();
}
