#include "Runtime/Objects/AnimationBinding.h"

#include "Platform/Host/Digests.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Transform.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace AnimationBindingDetail
{
const uint32_t kMetaBoolFlag = 0x100;       // a "UInt8" field holding a bool
const uint32_t kMetaNotAnimatable = 0x800000; // hidden from the animator's front end

AnimationScriptHooks g_ScriptHooks;

bool IsNonZero(float value) { return value > 0.001f || value < -0.001f; }

// The bound kind of a field node: 5 float, 6 bool, 0 neither.
int FieldKind(const TypeTree& node)
{
    if (node.type == "float")
        return AnimatorBoundCurve::kFloatField;
    if (node.type == "bool" || (node.type == "UInt8" && (node.metaFlags & kMetaBoolFlag)))
        return AnimatorBoundCurve::kBoolField;
    return AnimatorBoundCurve::kUnbound;
}

// Walks the fields below node depth first. crc is the CRC register over the dotted path so far
// (of the parent; not yet complemented); children continue it with "." and their own name.
void CollectFields(const TypeTree& node, uint32_t parentCrc, bool topLevel, const char* instance, size_t instanceSize,
                   std::vector<FieldBindingCache::Entry>& out, int depthLeft)
{
    if (depthLeft <= 0)
        return;
    for (const TypeTree& child : node.children)
    {
        uint32_t crc = parentCrc;
        if (!topLevel)
            crc = Crc32Update(crc, ".", 1);
        crc = Crc32Update(crc, child.name.data(), child.name.size());
        const int kind = FieldKind(child);
        if (kind != AnimatorBoundCurve::kUnbound && !(child.metaFlags & kMetaNotAnimatable))
        {
            int32_t offset = -1;
            if (instance)
            {
                const char* address = static_cast<const char*>(child.directPointer);
                const size_t size = kind == AnimatorBoundCurve::kFloatField ? sizeof(float) : 1;
                if (address && address >= instance && size_t(address - instance) + size <= instanceSize)
                    offset = int32_t(address - instance);
            }
            else
                offset = child.byteOffset;
            if (offset >= 0)
                out.push_back(FieldBindingCache::Entry{Crc32Finish(crc), offset, kind});
        }
        CollectFields(child, crc, false, instance, instanceSize, out, depthLeft - 1);
    }
}

// Nesting deeper than this is no field anyone animates (and guards against a runaway tree).
const int kMaxFieldDepth = 64;

// The MonoScript class ID, resolved through the instance ID of the binding's script.
bool IsScriptAsset(int instanceID)
{
    if (instanceID == 0)
        return false;
    Object* script = InstanceIDToObjectNoLock(instanceID);
    return script && script->GetCachedClassID() == ClassID::MonoScript;
}

// Lower-bound lookup and the bound record: base + offset, or (behaviour, offset) for scripts.
int LookUpField(const FieldBindingCache* cache, const GenericBinding& binding, Object& component, bool script,
                AnimatorBoundCurve& bound)
{
    const FieldBindingCache::Entry* entry = cache ? cache->Find(binding.attribute) : nullptr;
    if (!entry)
    {
        bound = AnimatorBoundCurve();
        return -1;
    }
    bound = AnimatorBoundCurve();
    bound.kind = entry->kind;
    bound.targetObject = &component;
    if (script)
        bound.scriptFieldOffset = entry->offset;
    else
        bound.target = reinterpret_cast<char*>(&component) + entry->offset;
    return entry->kind == AnimatorBoundCurve::kBoolField ? kMessageParamBool : kMessageParamFloatAsInt;
}
} // namespace AnimationBindingDetail

using namespace AnimationBindingDetail;

void SetAnimationScriptHooks(const AnimationScriptHooks& hooks) { g_ScriptHooks = hooks; }
const AnimationScriptHooks& GetAnimationScriptHooks() { return g_ScriptHooks; }

// ---- bound curves ----

void* AnimatorBoundCurve::GetTargetAddress() const
{
    if (scriptFieldOffset < 0)
        return target;
    char* instance = targetObject ? static_cast<char*>(targetObject->GetCachedScriptingObject()) : nullptr;
    return instance ? instance + scriptFieldOffset : nullptr;
}

void AnimatorBoundCurve::SetFloatValueIndirect(float value) const
{
    switch (kind)
    {
    case kUnbound: return;
    case kGameObjectActive:
        if (targetObject)
            static_cast<GameObject*>(targetObject)->Activate(IsNonZero(value));
        return;
    case kBoolField:
        if (void* address = GetTargetAddress())
            *static_cast<uint8_t*>(address) = IsNonZero(value) ? 1 : 0;
        return;
    case kFloatField:
        if (void* address = GetTargetAddress())
            std::memcpy(address, &value, sizeof(value));
        return;
    default:
        if (customBinding)
            customBinding->SetFloatValue(*this, value);
        return;
    }
}

float AnimatorBoundCurve::GetFloatValue() const
{
    switch (kind)
    {
    case kUnbound: return 0.0f;
    case kGameObjectActive:
        return targetObject && static_cast<GameObject*>(targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    case kBoolField:
    {
        const void* address = GetTargetAddress();
        return address && *static_cast<const uint8_t*>(address) ? 1.0f : 0.0f;
    }
    case kFloatField:
    {
        float value = 0.0f;
        if (const void* address = GetTargetAddress())
            std::memcpy(&value, address, sizeof(value));
        return value;
    }
    default: return customBinding ? customBinding->GetFloatValue(*this) : 0.0f;
    }
}

void AnimatorBoundCurve::SetPPtrValue(int instanceID) const
{
    if (customBinding)
        customBinding->SetPPtrValue(*this, instanceID);
}

int AnimatorBoundCurve::GetPPtrValue() const { return customBinding ? customBinding->GetPPtrValue(*this) : 0; }

// ---- field caches ----

const FieldBindingCache::Entry* FieldBindingCache::Find(uint32_t hash) const
{
    const Entry* begin = GetEntries();
    const Entry* end = begin + count;
    const Entry* found = std::lower_bound(begin, end, hash, [](const Entry& e, uint32_t h) { return e.hash < h; });
    return found != end && found->hash == hash ? found : nullptr;
}

FieldBindingCache* BuildFieldBindingCache(int classID, Object& object, void* managedInstance, void* managedClass)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    size_t instanceSize = 0;
    if (managedInstance && managedClass && g_ScriptHooks.getInstanceSize)
        instanceSize = g_ScriptHooks.getInstanceSize(managedClass);
    std::vector<FieldBindingCache::Entry> entries;
    CollectFields(tree, Crc32Init(), true, static_cast<const char*>(managedInstance), instanceSize, entries, kMaxFieldDepth);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FieldBindingCache::Entry& a, const FieldBindingCache::Entry& b) { return a.hash < b.hash; });
    void* block = VOREL_MALLOC_NULL(kMemAnimation, sizeof(FieldBindingCache) + entries.size() * sizeof(FieldBindingCache::Entry));
    if (!block)
        return nullptr;
    FieldBindingCache* cache = static_cast<FieldBindingCache*>(block);
    cache->managedClass = managedClass;
    cache->classID = classID;
    cache->count = int32_t(entries.size());
    if (!entries.empty())
        std::memcpy(cache->GetEntries(), entries.data(), entries.size() * sizeof(FieldBindingCache::Entry));
    return cache;
}

// ---- the registry ----

AnimationBindingRegistry::AnimationBindingRegistry() : m_Registrations(kMemDynamicArray)
{
    std::fill(std::begin(m_Types), std::end(m_Types), nullptr);
    std::fill(std::begin(m_TypeClassIDs), std::end(m_TypeClassIDs), -1);
    std::fill(std::begin(m_NativeCaches), std::end(m_NativeCaches), nullptr);
    InitPathHashTable();
    m_IsActiveHash = ComputeBindingHash("m_IsActive");
}

AnimationBindingRegistry::~AnimationBindingRegistry()
{
    ClearFieldCaches();
}

void AnimationBindingRegistry::ClearFieldCaches()
{
    ClearScriptFieldCaches();
    for (FieldBindingCache*& cache : m_NativeCaches)
    {
        if (cache)
            VOREL_FREE(kMemAnimation, cache);
        cache = nullptr;
    }
}

void AnimationBindingRegistry::ClearScriptFieldCaches()
{
    for (FieldBindingCache* cache : m_ScriptCaches)
        VOREL_FREE(kMemAnimation, cache);
    m_ScriptCaches.clear();
}

void AnimationBindingRegistry::RegisterBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomTypeCount)
        return;
    // The list keeps one row per custom type, in the order the types were first registered.
    int row = -1;
    for (size_t i = 0; i < m_Registrations.size(); ++i)
        if (m_Registrations[i].customType == customType)
            row = int(i);
    if (binding)
    {
        if (row >= 0)
            m_Registrations[row].classID = classID;
        else
            m_Registrations.push_back(Registration{classID, customType});
        m_Types[customType] = binding;
        m_TypeClassIDs[customType] = classID;
        return;
    }
    if (m_TypeClassIDs[customType] != classID)
        return;
    if (row >= 0)
    {
        for (size_t i = size_t(row); i + 1 < m_Registrations.size(); ++i)
            m_Registrations[i] = m_Registrations[i + 1];
        m_Registrations.pop_back();
        // The last class to leave (the engine's clean-up) leaves no storage behind.
        if (m_Registrations.empty())
            m_Registrations.ClearAndFree();
    }
    m_Types[customType] = nullptr;
    m_TypeClassIDs[customType] = -1;
}

IAnimationBinding* AnimationBindingRegistry::FindBinding(int classID, int customType) const
{
    if (customType < 0 || customType >= kCustomTypeCount || m_TypeClassIDs[customType] != classID)
        return nullptr;
    return m_Types[customType];
}

IAnimationBinding* AnimationBindingRegistry::GetBindingOfType(int customType) const
{
    return customType >= 0 && customType < kCustomTypeCount ? m_Types[customType] : nullptr;
}

const FieldBindingCache* AnimationBindingRegistry::GetNativeFieldCache(int classID) const
{
    return classID >= 0 && classID < kNativeCacheCount ? m_NativeCaches[classID] : nullptr;
}

int AnimationBindingRegistry::BindFloatCurve(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound)
{
    bound = AnimatorBoundCurve();
    if (binding.classID == ClassID::Animator)
        return kMessageParamFloatAsInt; // drives an animator parameter: no target
    if (binding.classID == ClassID::GameObject)
    {
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return -1;
        GameObject* gameObject = transform.GetGameObjectPtr();
        if (!gameObject)
            return -1;
        bound.kind = AnimatorBoundCurve::kGameObjectActive;
        bound.targetObject = gameObject;
        return kMessageParamBool;
    }
    if (binding.customType != 0)
        return BindCustomCurve(binding, transform, bound);
    if (binding.classID == ClassID::MonoBehaviour)
        return BindScriptField(binding, transform, bound);
    return BindNativeField(binding, transform, bound);
}

int AnimationBindingRegistry::BindPPtrCurve(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound)
{
    bound = AnimatorBoundCurve();
    if (binding.customType == 0)
        return -1;
    return BindCustomCurve(binding, transform, bound);
}

Object* AnimationBindingRegistry::FindScriptBehaviour(const GenericBinding& binding, Transform& transform) const
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    const int script = binding.script.GetInstanceID();
    if (!gameObject || !g_ScriptHooks.getScriptInstanceID || !IsScriptAsset(script))
        return nullptr;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        Component& component = gameObject->GetComponentAtIndex(i);
        if (g_ScriptHooks.getScriptInstanceID(component) == script)
            return &component;
    }
    return nullptr;
}

int AnimationBindingRegistry::BindCustomCurve(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound)
{
    bound = AnimatorBoundCurve();
    IAnimationBinding* custom = GetBindingOfType(binding.customType);
    if (!custom)
        return -1;
    Object* component = nullptr;
    if (binding.classID == ClassID::MonoBehaviour)
        component = FindScriptBehaviour(binding, transform);
    else if (GameObject* gameObject = transform.GetGameObjectPtr())
        component = gameObject->QueryComponentByDerivedClass(binding.classID);
    if (!component)
        return -1;
    AnimatorBoundCurve prepared;
    prepared.kind = binding.customType;
    prepared.customBinding = custom;
    prepared.targetObject = component;
    const int code = custom->BindValue(*component, binding, prepared);
    if (code == -1)
        return -1;
    bound = prepared;
    return code;
}

int AnimationBindingRegistry::BindScriptField(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound)
{
    bound = AnimatorBoundCurve();
    Object* behaviour = FindScriptBehaviour(binding, transform);
    void* instance = behaviour ? behaviour->GetCachedScriptingObject() : nullptr;
    void* managedClass = instance && g_ScriptHooks.getManagedClass ? g_ScriptHooks.getManagedClass(*behaviour) : nullptr;
    if (!managedClass)
        return -1;
    FieldBindingCache* cache = nullptr;
    for (FieldBindingCache* candidate : m_ScriptCaches)
        if (candidate->managedClass == managedClass)
            cache = candidate;
    if (!cache)
    {
        cache = BuildFieldBindingCache(ClassID::MonoBehaviour, *behaviour, instance, managedClass);
        if (!cache)
            return -1;
        m_ScriptCaches.push_back(cache);
    }
    return LookUpField(cache, binding, *behaviour, true, bound);
}

int AnimationBindingRegistry::BindNativeField(const GenericBinding& binding, Transform& transform, AnimatorBoundCurve& bound)
{
    bound = AnimatorBoundCurve();
    const int classID = binding.classID;
    if (classID >= kNativeCacheCount)
        return -1;
    GameObject* gameObject = transform.GetGameObjectPtr();
    Component* component = gameObject ? gameObject->QueryComponentByDerivedClass(classID) : nullptr;
    const int componentClassID = component ? component->GetClassID() : -1;
    if (componentClassID < 0 || componentClassID >= kNativeCacheCount)
        return -1;
    FieldBindingCache*& cache = m_NativeCaches[componentClassID];
    if (!cache)
        cache = BuildFieldBindingCache(componentClassID, *component, nullptr, nullptr);
    return LookUpField(cache, binding, *component, false, bound);
}

AnimationBindingRegistry& GetAnimationBindingRegistry()
{
    static AnimationBindingRegistry registry;
    return registry;
}

namespace AnimationBindingDetail
{
void ClearScriptFieldCachesCallback() { GetAnimationBindingRegistry().ClearScriptFieldCaches(); }
}

void InitializeAnimationBindingRegistry()
{
    InitPathHashTable();
    CallbackSlotTable& table = GetCallbackSlotTable(kCallbacksAnimation);
    CallbackSlots::Remove(table, &ClearScriptFieldCachesCallback);
    CallbackSlots::Add(table, &ClearScriptFieldCachesCallback);
    GetAnimationBindingRegistry();
}

void CleanupAnimationBindingRegistry()
{
    CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksAnimation), &ClearScriptFieldCachesCallback);
    GetAnimationBindingRegistry().ClearFieldCaches();
}

void InitPathHashTable() { Crc32BuildTable(); }

uint32_t ComputeBindingHash(const char* bytes, size_t length)
{
    if (length == 0)
        return 0;
    return Crc32Finish(Crc32Update(Crc32Init(), bytes, length));
}
