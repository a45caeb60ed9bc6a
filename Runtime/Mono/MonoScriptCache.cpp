#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptSerialization.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/reflection.h>

#include <cstring>

namespace MonoScriptCacheDetail
{
const char* const kSlotNames[kScriptSlotCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties"};

enum : int
{
    kCommonMonoBehaviourEntry = 0,
    kCommonScriptableObjectEntry = 2,
    kCommonRenderTextureEntry = 20,
    kCommonIEnumeratorEntry = 24,
    kCommonSystemObjectEntry = 25,
    kCommonInt32Entry = 32,
    kCommonSingleEntry = 34,
    kCommonCollisionEntry = 45,
    kCommonCollision2DEntry = 48,
    kCommonRPCEntry = 57,
    kCommonBitStreamEntry = 59,
    kCommonNetworkMessageInfoEntry = 62
};
const uint32_t kScriptErrorMode = 0x804;
const uint32_t kClassKeySeed = 0xd00dd00d;

ScriptMethodAttributeHook s_AttributeHook = nullptr;

void LogScriptError(const std::string& message, Object* requester)
{
    WriteLogEntry(message.c_str(), 0, "", 0, kScriptErrorMode, requester ? requester->GetInstanceID() : 0);
}

bool IsSubclassOrSame(MonoClass* klass, MonoClass* base)
{
    return klass && base && (klass == base || mono_class_is_subclass_of(klass, base, true));
}

std::vector<MonoClass*> ParameterClasses(MonoMethod* method)
{
    std::vector<MonoClass*> classes;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (!signature)
        return classes;
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
        classes.push_back(mono_class_from_mono_type(type));
    return classes;
}

MonoClass* ReturnClass(MonoMethod* method)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoType* type = signature ? mono_signature_get_return_type(signature) : nullptr;
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// The engine class a managed class stands for: its own mapping, else the nearest base's.
int EngineClassIDOfManagedClass(MonoClass* klass)
{
    for (MonoClass* walk = klass; walk; walk = mono_class_get_parent(walk))
    {
        int id = ClassIDForScriptingClass(walk);
        if (id >= 0)
            return id;
    }
    return -1;
}

int ValidateClass(MonoClass* klass)
{
    if (!klass)
        return kScriptStatusMissing;
    if (mono_class_get_flags(klass) & 0x80)
        return kScriptStatusAbstract;
    const char* name = mono_class_get_name(klass);
    if (name && std::strchr(name, '`') && mono_type_get_type(mono_class_get_type(klass)) != MONO_TYPE_GENERICINST)
        return kScriptStatusGeneric;  // generic type definition
    if (mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST)
        return kScriptStatusGeneric;
    if (IsSubclassOrSame(klass, GetCommonScriptingClass(kCommonMonoBehaviourEntry)))
        return kScriptStatusBehaviour;
    if (IsSubclassOrSame(klass, GetCommonScriptingClass(kCommonScriptableObjectEntry)))
        return kScriptStatusScriptableObject;
    return kScriptStatusNotDerived;
}

bool MessageParameterAccepted(const MessageIdentifier& identifier, MonoClass* parameter, std::string& typeName)
{
    if (identifier.scriptParameterType && parameter &&
        std::strcmp(mono_class_get_namespace(parameter), "VorelEngine") == 0 &&
        std::strcmp(mono_class_get_name(parameter), identifier.scriptParameterType) == 0)
        return true;
    if (parameter && parameter == GetCommonScriptingClass(kCommonSystemObjectEntry))
        return true;
    int code = identifier.parameterCode;
    switch (code)
    {
    case kMessageParamCollision:
        typeName = "Collision";
        return parameter && parameter == GetCommonScriptingClass(kCommonCollisionEntry);
    case kMessageParamCollision2D:
        typeName = "Collision2D";
        return parameter && parameter == GetCommonScriptingClass(kCommonCollision2DEntry);
    case kMessageParamControllerHit:
        return true;
    case kMessageParamBool:
        return parameter == mono_get_boolean_class();
    case kMessageParamFloatAsInt:
        return parameter == mono_get_single_class();
    case kMessageParamInt:
        return parameter == mono_get_int32_class();
    default:
        break;
    }
    if (code >= 0 && code < 100000)
    {
        const char* engineName = GetClassName(code);
        typeName = engineName ? engineName : "";
        int id = EngineClassIDOfManagedClass(parameter);
        return id >= 0 && IsDerivedFrom(id, code);
    }
    return false;
}

void FillSlots(MonoScriptCache& cache, Object* requester)
{
    const std::string className = mono_class_get_name(cache.klass);
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int messageCount = registry.GetMessageCount();
    cache.methods.assign(size_t(kScriptSlotCount + messageCount), nullptr);

    MonoClass* enumerator = GetCommonScriptingClass(kCommonIEnumeratorEntry);
    MonoClass* renderTexture = GetCommonScriptingClass(kCommonRenderTextureEntry);
    MonoClass* bitStream = GetCommonScriptingClass(kCommonBitStreamEntry);
    MonoClass* messageInfo = GetCommonScriptingClass(kCommonNetworkMessageInfoEntry);
    MonoClass* floatArray = static_cast<MonoClass*>(GetScriptingManagerPtr()->GetCommonEntry(kCommonFloatArray));
    for (int slot = 0; slot < kScriptSlotCount; ++slot)
    {
        ScriptingMethod* method = cache.FindMethodByName(kSlotNames[slot]);
        if (!method)
            continue;
        MonoClass* expected[2] = {nullptr, nullptr};
        int expectedCount = -1;
        switch (slot)
        {
        case kSlotOnRenderImage: expected[0] = expected[1] = renderTexture; expectedCount = 2; break;
        case kSlotOnSerializeNetworkView:
            expected[0] = bitStream;
            expected[1] = messageInfo;
            expectedCount = method->parameterCount == 1 ? 1 : 2;
            break;
        case kSlotOnNetworkInstantiate: expected[0] = messageInfo; expectedCount = 1; break;
        case kSlotOnAudioFilterRead: expected[0] = floatArray; expected[1] = mono_get_int32_class(); expectedCount = 2; break;
        default: break;
        }
        if (expectedCount >= 0)
        {
            if (CheckMethodSignature(method, cache.klass, expected, expectedCount, requester))
                cache.methods[slot] = method;
            continue;
        }
        if (method->parameterCount > 0)
        {
            LogScriptError("Script error (" + className + "): " + kSlotNames[slot] + "() can not take parameters.", requester);
            continue;
        }
        if (enumerator && ReturnClass(method->method) == enumerator)
        {
            if (slot == kSlotStart || slot == kSlotMain)
                continue;
            if (slot != kSlotCoroutineStart && slot != kSlotCoroutineMain)
            {
                LogScriptError("Script error (" + className + "): " + kSlotNames[slot] + "() can not be a coroutine.", requester);
                continue;
            }
        }
        cache.methods[slot] = method;
    }

    for (int i = 0; i < messageCount; ++i)
    {
        const MessageIdentifier& identifier = registry.GetIdentifier(i);
        if (!(identifier.options & kMessageSendToScripts))
            continue;
        ScriptingMethod* method = cache.FindMethodByName(identifier.name);
        if (!method)
            continue;
        const std::string prefix = std::string("Script error: ") + identifier.name + "\n";
        const char* suffix = "The message will be ignored.";
        if (method->parameterCount == 0)
        {
            cache.methods[kScriptSlotCount + i] = method;
            continue;
        }
        if (method->parameterCount >= 2)
        {
            LogScriptError(prefix + "The message must have 0 or 1 parameters.\n" + suffix, requester);
            continue;
        }
        if (identifier.parameterCode == kMessageParamNone)
        {
            LogScriptError(prefix + "The message may not have any parameters.\n" + suffix, requester);
            continue;
        }
        std::vector<MonoClass*> parameters = ParameterClasses(method->method);
        std::string typeName;
        if (!parameters.empty() && MessageParameterAccepted(identifier, parameters[0], typeName))
            cache.methods[kScriptSlotCount + i] = method;
        else
            LogScriptError(prefix + "This message parameter has to be of type: " + typeName + "\n" + suffix, requester);
    }
}

void FillMethodMap(MonoScriptCache& cache)
{
    ScriptingMethodRegistry& registry = GetScriptingManagerPtr()->GetMethodRegistry();
    for (MonoClass* walk = cache.klass; walk; walk = mono_class_get_parent(walk))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(walk, &iterator))
        {
            if (mono_method_get_flags(method, nullptr) & 0x10)  // static
                continue;
            const char* name = mono_method_get_name(method);
            if (cache.methodMap.count(name))
                continue;
            if (ScriptingMethod* record = registry.GetMethodRecord(method))
                cache.methodMap.emplace(name, record);
        }
    }
}

void RunAttributeHook(MonoScriptCache& cache)
{
    MonoClass* rpc = GetCommonScriptingClass(kCommonRPCEntry);
    if (!s_AttributeHook || !rpc)
        return;
    for (auto& entry : cache.methodMap)
    {
        MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(entry.second->method);
        if (!attributes)
            continue;
        bool has = mono_custom_attrs_has_attr(attributes, rpc);
        mono_custom_attrs_free(attributes);
        if (has)
            s_AttributeHook(entry.first.c_str());
    }
}
}

using namespace MonoScriptCacheDetail;

const char* GetScriptSlotName(int slot) { return slot >= 0 && slot < kScriptSlotCount ? kSlotNames[slot] : ""; }

void SetScriptMethodAttributeHook(ScriptMethodAttributeHook hook) { s_AttributeHook = hook; }

uint32_t ScriptClassKeyHash(const std::string& key) { return MurmurHash2(key.data(), key.size(), kClassKeySeed); }

ScriptingMethod* MonoScriptCache::FindMethodByName(const char* name) const
{
    auto found = methodMap.find(name);
    return found == methodMap.end() ? nullptr : found->second;
}

MonoScriptCache::MonoScriptCache(ScriptingClassPtr scriptClass, uint32_t hash) : klass(scriptClass), classNameHash(hash)
{
    for (ScriptingClassPtr base = klass ? mono_class_get_parent(klass) : nullptr; base; base = mono_class_get_parent(base))
        baseClasses.push_back(base);
}

MonoScriptCache::~MonoScriptCache() { ReleaseSerializationCommands(serializationCommands.exchange(nullptr)); }

void MonoScriptCache::RemoveReference()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void MonoScriptCache::Retain()
{
    AddReference();
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (!manager)
    {
        RemoveReference();
        return;
    }
    // The table lock keeps a retain on another thread from racing the last-holder test.
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        delete this;
        return;
    }
    manager->UnregisterScriptCache(this);
}

MonoScriptCache* GetOrCreateMonoScriptCache(ScriptingClassPtr klass, bool, Object* requester)
{
    const std::string key = klass ? BuildScriptingClassKey(klass) : std::string("ClassNotFound");
    const uint32_t hash = ScriptClassKeyHash(key);
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Building and the table are shared with the loading thread (script assets resolved there).
    ScopedLock<Mutex> lock(GetScriptingRegistryMutex());
    if (manager)
        if (MonoScriptCache* found = manager->FindScriptCache(hash, klass))
            return found;
    MonoScriptCache* cache = new MonoScriptCache(klass, hash);
    cache->scriptType = ValidateClass(klass);
    if (!IsValidScriptStatus(cache->scriptType) || !manager)
        return cache;
    FillMethodMap(*cache);
    FillSlots(*cache, requester);
    RunAttributeHook(*cache);
    return cache;
}

std::string GetScriptStatusMessage(int status, const std::string& className)
{
    const char* name = className.empty() ? "Unknown" : className.c_str();
    switch (status)
    {
    case kScriptStatusNotInitialized: return FormatString("The class named '%s' is not yet initialized!", name);
    case kScriptStatusNotDerived:
        return FormatString("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
    case kScriptStatusClassNotFound: return FormatString("The class named '%s' does not exist!", name);
    case kScriptStatusAbstract: return FormatString("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptStatusInterface:
        return FormatString("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptStatusGeneric:
        return FormatString("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
    case kScriptStatusMissing: return "The referenced script on this Behaviour is missing!";
    default: return "";
    }
}

bool CheckMethodSignature(ScriptingMethod* method, ScriptingClassPtr klass, ScriptingClassPtr* expected, int count,
                          Object* requester)
{
    const char* className = klass ? mono_class_get_name(klass) : "";
    const char* methodName = mono_method_get_name(method->method);
    std::vector<MonoClass*> parameters = ParameterClasses(method->method);
    if (int(parameters.size()) != count)
    {
        LogScriptError(FormatString("%sThe function must have exactly %i parameters.\n%s",
                                    FormatString("Script error (%s): %s.\n", className, methodName).c_str(), count,
                                    "The function will be ignored."),
                       requester);
        return false;
    }
    MonoClass* root = GetCommonScriptingClass(kCommonSystemObjectEntry);
    for (int i = 0; i < count; ++i)
    {
        if (parameters[i] == root || IsSubclassOrSame(parameters[i], expected[i]))
            continue;
        std::string message = FormatString("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        for (int k = 0; k < count; ++k)
        {
            if (k)
                message += " and ";
            message += expected[k] ? mono_class_get_name(expected[k]) : "";
        }
        message += ".\n";
        message += "The function will be ignored.";
        LogScriptError(message, requester);
        return false;
    }
    return true;
}
