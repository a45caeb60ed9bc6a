// Remote calls between script methods, script state and "OnNetworkInstantiate": the scripting
// layer's side of the network views.
//
// Argument forms (after the view ID, the 3 mode bits and, for mode 3, the relay flag and target):
// bool 1 bit; int, float and NetworkPlayer 32 bits in network order; strings through the string
// compressor (at most 4,095 bytes arrive); NetworkViewID in its compact form; Vector3 and
// Quaternion as three and four floats; one-dimensional arrays of bool, byte, int, float,
// NetworkPlayer, NetworkViewID, Vector3 and Quaternion as a 32-bit count and the elements' bytes
// as they stand in memory. A final NetworkMessageInfo parameter is filled by the receiver.

#include "Runtime/ScriptBindings/NetworkScriptBridge.h"

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Platform/NetworkKit/StringCompressor.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/ChunkedAllocator.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRegistries.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

using NetworkKit::BitStream;
using NetworkKit::SystemAddress;

namespace
{
enum
{
    kCommonVector3Entry = 4,
    kCommonQuaternionEntry = 8,
    kCommonRPCEntry = 57,
    kCommonBitStreamEntry = 59,
    kCommonNetworkPlayerEntry = 60,
    kCommonNetworkViewIDEntry = 61,
    kCommonNetworkMessageInfoEntry = 62
};

// Strings of at most this many bytes (with the terminator) travel whole.
constexpr int kMaxRPCStringBytes = 4096;

// The argument kinds a declared parameter may have.
enum ArgumentKind
{
    kArgUnsupported,
    kArgBool,
    kArgInt,
    kArgFloat,
    kArgString,
    kArgPlayer,
    kArgViewID,
    kArgVector3,
    kArgQuaternion,
    kArgMessageInfo,
    kArgArray
};

// The kind of a non-array value type or primitive (the element kinds of arrays included).
ArgumentKind ScalarKind(MonoType* type, bool inArray)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: return kArgBool;
    case MONO_TYPE_U1: return inArray ? kArgInt : kArgUnsupported; // byte: arrays only (size below)
    case MONO_TYPE_I4: return kArgInt;
    case MONO_TYPE_R4: return kArgFloat;
    case MONO_TYPE_STRING: return inArray ? kArgUnsupported : kArgString;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == GetCommonScriptingClass(kCommonNetworkPlayerEntry))
            return kArgPlayer;
        if (klass == GetCommonScriptingClass(kCommonNetworkViewIDEntry))
            return kArgViewID;
        if (klass == GetCommonScriptingClass(kCommonVector3Entry))
            return kArgVector3;
        if (klass == GetCommonScriptingClass(kCommonQuaternionEntry))
            return kArgQuaternion;
        if (!inArray && klass == GetCommonScriptingClass(kCommonNetworkMessageInfoEntry))
            return kArgMessageInfo;
        return kArgUnsupported;
    }
    default: return kArgUnsupported;
    }
}

// The byte size of one array element of a supported element type; 0 when unsupported.
int ArrayElementSize(MonoClass* elementClass)
{
    MonoType* type = mono_class_get_type(elementClass);
    if (mono_type_get_type(type) == MONO_TYPE_U1 || mono_type_get_type(type) == MONO_TYPE_BOOLEAN)
        return 1;
    switch (ScalarKind(type, true))
    {
    case kArgInt:
    case kArgFloat:
    case kArgPlayer: return 4;
    case kArgViewID:
    case kArgVector3: return 12;
    case kArgQuaternion: return 16;
    default: return 0;
    }
}

struct DeclaredParameter
{
    MonoType* type = nullptr;
    MonoClass* klass = nullptr;
    ArgumentKind kind = kArgUnsupported;
    // Arrays: the element class and size (0: unsupported element type).
    MonoClass* elementClass = nullptr;
    int elementSize = 0;
};

std::vector<DeclaredParameter> DeclaredParameters(ScriptingMethod& method)
{
    std::vector<DeclaredParameter> result;
    MonoMethodSignature* signature = mono_method_signature(method.method);
    if (!signature)
        return result;
    void* iterator = nullptr;
    while (MonoType* type = mono_signature_get_params(signature, &iterator))
    {
        DeclaredParameter parameter;
        parameter.type = type;
        parameter.klass = mono_class_from_mono_type(type);
        if (mono_type_get_type(type) == MONO_TYPE_SZARRAY)
        {
            parameter.kind = kArgArray;
            parameter.elementClass = mono_class_get_element_class(parameter.klass);
            parameter.elementSize = ArrayElementSize(parameter.elementClass);
        }
        else
            parameter.kind = ScalarKind(type, false);
        result.push_back(parameter);
    }
    return result;
}

// What the RPC paths need of a script method, read from the runtime once per method and assembly
// load (the attribute query and the signature walk are far dearer than the call itself).
struct RPCMethodInfo
{
    bool marked = false;
    std::vector<DeclaredParameter> parameters;
};

const RPCMethodInfo& GetRPCMethodInfo(ScriptingMethod& method)
{
    static std::unordered_map<MonoMethod*, RPCMethodInfo> cache;
    static unsigned generation = ~0u;
    // The last method asked for (a send asks twice); map nodes stay where they are.
    static MonoMethod* lastMethod = nullptr;
    static const RPCMethodInfo* lastInfo = nullptr;
    if (generation != g_PointerWrapperLayoutGeneration)
    {
        cache.clear();
        lastMethod = nullptr;
        generation = g_PointerWrapperLayoutGeneration;
    }
    if (method.method == lastMethod)
        return *lastInfo;
    auto found = cache.find(method.method);
    if (found != cache.end())
    {
        lastMethod = method.method;
        lastInfo = &found->second;
        return found->second;
    }
    RPCMethodInfo info;
    MonoClass* rpc = GetCommonScriptingClass(kCommonRPCEntry);
    MonoCustomAttrInfo* attributes = rpc ? mono_custom_attrs_from_method(method.method) : nullptr;
    info.marked = attributes && mono_custom_attrs_has_attr(attributes, rpc);
    if (attributes)
        mono_custom_attrs_free(attributes);
    info.parameters = DeclaredParameters(method);
    const RPCMethodInfo& stored = cache.emplace(method.method, std::move(info)).first->second;
    lastMethod = method.method;
    lastInfo = &stored;
    return stored;
}

std::string TypeName(MonoType* type)
{
    char* name = mono_type_get_name(type);
    std::string result = name ? name : "";
    mono_free(name);
    return result;
}

std::string MethodName(ScriptingMethod& method) { return mono_method_get_name(method.method); }

ScriptingNetworkViewID ToScripting(const NetworkViewID& id)
{
    ScriptingNetworkViewID result;
    std::memcpy(&result, &id, sizeof(result));
    return result;
}

NetworkViewID FromScripting(const ScriptingNetworkViewID& id)
{
    NetworkViewID result;
    std::memcpy(&result, &id, sizeof(result));
    return result;
}

void ErrorAgainst(const Object& object, const std::string& text) { VOREL_ERROR_OBJECT(text.c_str(), object.GetInstanceID()); }

// 1: the behaviour's script has the method with the RPC attribute; 0: not in this script; -1:
// an error (logged against the view).
int FindRPCMethod(Behaviour* behaviour, const char* name, NetworkView& view, ScriptingMethod** found)
{
    // The walks pass only components of the script class.
    MonoBehaviour* script = static_cast<MonoBehaviour*>(behaviour);
    if (!script)
    {
        ErrorAgainst(view, "RPC call failed because the observed object is not a script.");
        return -1;
    }
    const MonoScriptCache* cache = script->GetScriptCache();
    ScriptingMethod* method = cache ? cache->FindMethodByName(name) : nullptr;
    if (method)
    {
        if (!GetRPCMethodInfo(*method).marked)
        {
            ErrorAgainst(view, FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                            "attribute. You need to add the RPC attribute in front of the function "
                                            "declaration",
                                            name, script->GetScriptClassName().c_str()));
            return -1;
        }
        *found = method;
        return 1;
    }
    if (script->GetInstance())
        return 0;
    ErrorAgainst(view, FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
    return -1;
}

void WriteRPCString(BitStream& stream, ScriptingStringPtr text)
{
    const std::string utf8 = MonoStringToUTF8String(text);
    if (utf8.size() > size_t(kMaxRPCStringBytes - 1))
        VOREL_ERROR("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
    NetworkKit::StringCompressor::Instance()->EncodeString(utf8.c_str(), kMaxRPCStringBytes, &stream, 0);
}

bool ReadRPCString(BitStream& stream, ScriptingStringPtr* text)
{
    char buffer[kMaxRPCStringBytes];
    if (!NetworkKit::StringCompressor::Instance()->DecodeString(buffer, kMaxRPCStringBytes, &stream, 0))
    {
        *text = nullptr;
        return false;
    }
    *text = NewScriptingStringOrEmpty(buffer);
    return true;
}

void WriteArgument(const DeclaredParameter& parameter, MonoObject* argument, BitStream& stream)
{
    DeltaStatePacker packer(stream, false);
    switch (parameter.kind)
    {
    case kArgBool:
    {
        bool value = *static_cast<MonoBoolean*>(mono_object_unbox(argument)) != 0;
        packer.Serialize(value);
        break;
    }
    case kArgInt:
    case kArgPlayer:
    {
        int value = 0;
        std::memcpy(&value, mono_object_unbox(argument), 4);
        packer.Serialize(value);
        break;
    }
    case kArgFloat:
    {
        float value = 0.0f;
        std::memcpy(&value, mono_object_unbox(argument), 4);
        packer.Serialize(value);
        break;
    }
    case kArgString: WriteRPCString(stream, reinterpret_cast<MonoString*>(argument)); break;
    case kArgViewID:
    {
        ScriptingNetworkViewID id;
        std::memcpy(&id, mono_object_unbox(argument), sizeof(id));
        NetworkViewID native = FromScripting(id);
        packer.Serialize(native);
        break;
    }
    case kArgVector3:
    {
        Vector3f value;
        std::memcpy(&value, mono_object_unbox(argument), sizeof(value));
        packer.Serialize(value);
        break;
    }
    case kArgQuaternion:
    {
        Quaternionf value;
        std::memcpy(&value, mono_object_unbox(argument), sizeof(value));
        packer.Serialize(value);
        break;
    }
    case kArgArray:
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(argument);
        const uint32_t count = uint32_t(mono_array_length(array));
        stream.Write(int32_t(count));
        if (count)
            stream.Write(mono_array_addr_with_size(array, parameter.elementSize, 0),
                         unsigned(uint64_t(count) * uint64_t(parameter.elementSize)));
        break;
    }
    default: break;
    }
}

// Checks the arguments against one script's declaration and, with write set, appends them.
bool PackRPCArguments(NetworkView& view, ScriptingMethod& method, BitStream& stream, MonoArray* arguments, bool write)
{
    const std::vector<DeclaredParameter>& declared = GetRPCMethodInfo(method).parameters;
    const int n = arguments ? int(mono_array_length(arguments)) : 0;
    const int p = int(declared.size());
    const char* name = mono_method_get_name(method.method);
    if (n != p && n + 1 != p)
    {
        ErrorAgainst(view, FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match "
                                        "the rpc declaration. Expected %d but got %d parameters.",
                                        name, p, n));
        return false;
    }
    for (int i = 0; i < p; ++i)
    {
        const DeclaredParameter& parameter = declared[size_t(i)];
        if (i == n)
        {
            if (parameter.kind == kArgMessageInfo)
                return true;
            ErrorAgainst(view, FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't "
                                            "match the RPC declaration. Expected %d but got %d parameters.",
                                            name, p, n));
            return false;
        }
        MonoObject* argument = mono_array_get(arguments, MonoObject*, i);
        if (!argument)
        {
            ErrorAgainst(view, FormatString("Sending RPC failed because '%s' parameter %d was null", name, i));
            return false;
        }
        MonoClass* argumentClass = mono_object_get_class(argument);
        MonoType* argumentType = mono_class_get_type(argumentClass);
        const int declaredElement = mono_type_get_type(parameter.type);
        const int argumentElement = mono_type_get_type(argumentType);
        const bool classMatters = declaredElement == MONO_TYPE_VALUETYPE || declaredElement == MONO_TYPE_SZARRAY;
        if (declaredElement != argumentElement || (classMatters && argumentClass != parameter.klass))
        {
            ErrorAgainst(view, FormatString("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                                            "Expected '%s' but got '%s'",
                                            name, i, TypeName(parameter.type).c_str(), TypeName(argumentType).c_str()));
            return false;
        }
        const bool supported = parameter.kind == kArgArray ? parameter.elementSize > 0
                                                           : parameter.kind != kArgUnsupported && parameter.kind != kArgMessageInfo;
        if (!supported)
        {
            ErrorAgainst(view, FormatString("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name,
                                            i, TypeName(parameter.type).c_str()));
            return false;
        }
        if (write)
            WriteArgument(parameter, argument, stream);
    }
    return true;
}

// One argument slot: the unboxed value of a value-type parameter (the largest is the message
// info) or the reference of a string or array parameter.
struct alignas(16) ArgumentSlot
{
    unsigned char bytes[32];
};
static_assert(sizeof(ScriptingNetworkMessageInfo) <= sizeof(ArgumentSlot) && sizeof(Quaternionf) <= sizeof(ArgumentSlot),
              "every argument value fits its slot");


// With run clear the arguments are only read against the declaration: true when they can be.
bool UnpackAndInvokeRPC(MonoBehaviour& behaviour, ScriptingMethod& method, BitStream& stream, const SystemAddress& sender,
                        const NetworkViewID& viewID, uint64_t timestamp, NetworkView& view, bool run = true)
{
    const std::vector<DeclaredParameter>& declared = GetRPCMethodInfo(method).parameters;
    // The call's argument storage: its slots, pointer list and pin handles in one 1,024-byte chunk
    // of label Network (more only for a call of very many parameters), released on return.
    ChunkedAllocator storage(1024, kMemNetwork);
    ArgumentSlot* slots =
        static_cast<ArgumentSlot*>(storage.Allocate(declared.size() * sizeof(ArgumentSlot), alignof(ArgumentSlot)));
    void** pointers = static_cast<void**>(storage.Allocate(declared.size() * sizeof(void*), alignof(void*)));
    // The strings and arrays made here are referenced from this storage only, which the collector
    // does not scan: each is pinned by a handle until the call returned.
    uint32_t* handles = static_cast<uint32_t*>(storage.Allocate(declared.size() * sizeof(uint32_t), alignof(uint32_t)));
    std::memset(static_cast<void*>(slots), 0, declared.size() * sizeof(ArgumentSlot));
    std::fill(pointers, pointers + declared.size(), nullptr);
    std::fill(handles, handles + declared.size(), 0u);
    struct HandleRelease
    {
        uint32_t* handles;
        size_t count;
        ~HandleRelease()
        {
            for (size_t i = 0; i < count; ++i)
                if (handles[i])
                    mono_gchandle_free(handles[i]);
        }
    } release{handles, declared.size()};
    DeltaStatePacker packer(stream, true);
    MonoDomain* domain = mono_domain_get();
    NetworkManager* manager = GetNetworkManagerPtr();
    bool ok = domain != nullptr;
    for (size_t i = 0; i < declared.size() && ok; ++i)
    {
        const DeclaredParameter& parameter = declared[i];
        void* slot = slots[i].bytes;
        pointers[i] = slot;
        switch (parameter.kind)
        {
        case kArgBool:
        {
            bool value = false;
            packer.Serialize(value);
            *static_cast<MonoBoolean*>(slot) = value ? 1 : 0;
            break;
        }
        case kArgInt:
        case kArgPlayer:
        {
            int value = 0;
            packer.Serialize(value);
            std::memcpy(slot, &value, 4);
            break;
        }
        case kArgFloat:
        {
            float value = 0.0f;
            packer.Serialize(value);
            std::memcpy(slot, &value, 4);
            break;
        }
        case kArgString:
        {
            ScriptingStringPtr text = nullptr;
            ok = ReadRPCString(stream, &text);
            pointers[i] = text;
            if (text)
                handles[i] = mono_gchandle_new(reinterpret_cast<MonoObject*>(text), true);
            break;
        }
        case kArgViewID:
        {
            NetworkViewID value;
            packer.Serialize(value);
            const ScriptingNetworkViewID id = ToScripting(value);
            std::memcpy(slot, &id, sizeof(id));
            break;
        }
        case kArgVector3:
        {
            Vector3f value(0.0f, 0.0f, 0.0f);
            packer.Serialize(value);
            std::memcpy(slot, &value, sizeof(value));
            break;
        }
        case kArgQuaternion:
        {
            Quaternionf value(0.0f, 0.0f, 0.0f, 1.0f);
            packer.Serialize(value);
            std::memcpy(slot, &value, sizeof(value));
            break;
        }
        case kArgMessageInfo:
        {
            ScriptingNetworkMessageInfo info;
            info.m_TimeStamp = double(timestamp) / 1000.0;
            info.m_Sender.index = manager ? manager->GetPlayerIDFromAddress(sender) : -1;
            info.m_NetworkView = ToScripting(viewID);
            std::memcpy(slot, &info, sizeof(info));
            break;
        }
        case kArgArray:
        {
            int32_t count = 0;
            if (parameter.elementSize <= 0 || !stream.Read(count) || count < 0)
            {
                ok = false;
                break;
            }
            // The byte count in 64 bits: a hostile count cannot wrap past the check.
            const uint64_t bytes = uint64_t(uint32_t(count)) * uint64_t(parameter.elementSize);
            if (bytes > uint64_t(stream.GetNumberOfUnreadBits() / 8))
            {
                ok = false;
                break;
            }
            MonoArray* array = mono_array_new(domain, parameter.elementClass, uintptr_t(count));
            if (!array || (bytes && !stream.Read(mono_array_addr_with_size(array, parameter.elementSize, 0), unsigned(bytes))))
                ok = false;
            pointers[i] = array;
            if (array)
                handles[i] = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), true);
            break;
        }
        default: ok = false; break;
        }
    }
    if (!packer.IsOk())
        ok = false;
    if (!ok)
    {
        ErrorAgainst(view, FormatString("Failed to invoke arriving RPC method because the parameters didn't match the "
                                        "function declaration. '%s' of '%s'.",
                                        MethodName(method).c_str(), behaviour.GetScriptClassName().c_str()));
        return false;
    }
    if (!run)
        return true;
    if (!IsThreadAttachedToScriptingRuntime())
    {
        VOREL_ERROR("Thread is not attached to scripting runtime");
        return false;
    }
    MonoObject* instance = behaviour.GetInstance();
    if (!instance)
        return false;
    MonoObject* exception = nullptr;
    MonoObject* result = ScriptingMethodInvoke(&method, instance, declared.empty() ? nullptr : pointers, &exception);
    if (exception)
    {
        LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(exception), behaviour.GetInstanceID(), "");
        return false;
    }
    if (result)
        behaviour.StartCoroutineIfEnumerator(&method, result);
    return true;
}

// Every script of the game object that declares the method is invoked with the same arguments.
// With run clear nothing is invoked: true when every declaring script can read the arguments.
bool InvokeScriptRPC(GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
                     const NetworkViewID& viewID, uint64_t timestamp, NetworkView& view, bool run = true)
{
    const NetworkKit::BitSize_t start = stream.GetReadOffset();
    bool found = false;
    bool invoked = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        Behaviour* behaviour = static_cast<Behaviour*>(&gameObject.GetComponentAtIndex(i));
        ScriptingMethod* method = nullptr;
        const int result = FindRPCMethod(behaviour, name, view, &method);
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        found = true;
        stream.SetReadOffset(start);
        const bool done =
            UnpackAndInvokeRPC(*static_cast<MonoBehaviour*>(behaviour), *method, stream, sender, viewID, timestamp, view, run);
        if (!run && !done)
            return false;
        invoked |= done;
    }
    if (!found)
    {
        ErrorAgainst(view, FormatString("RPC call failed because the function '%s' does not exist in any script attached "
                                        "to'%s'",
                                        name, gameObject.GetName()));
        return false;
    }
    return invoked;
}

MonoObject* NewBitStreamHandle(DeltaStatePacker& packer)
{
    MonoClass* klass = GetCommonScriptingClass(kCommonBitStreamEntry);
    MonoDomain* domain = mono_domain_get();
    if (!klass || !domain)
        return nullptr;
    MonoObject* handle = mono_object_new(domain, klass);
    if (handle)
        SetPointerWrapperRecord(handle, &packer);
    return handle;
}

class ScriptBridge final : public NetworkScriptBridge
{
public:
    bool SerializeScriptState(Behaviour& script, DeltaStatePacker& packer, const NetworkMessageInfo& info) override
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(&script);
        if (!behaviour || !behaviour->GetInstance())
            return false;
        ScriptingMethod* method = behaviour->GetMethod(kSlotOnSerializeNetworkView);
        if (!method)
            return false;
        if (!IsThreadAttachedToScriptingRuntime())
        {
            VOREL_ERROR("Thread is not attached to scripting runtime");
            return false;
        }
        MonoObject* stream = NewBitStreamHandle(packer);
        if (!stream)
            return false;
        ScriptingNetworkMessageInfo record;
        record.m_TimeStamp = info.timestamp;
        record.m_Sender.index = info.sender;
        record.m_NetworkView = ToScripting(info.viewID);
        void* arguments[2] = {stream, &record};
        MonoObject* exception = nullptr;
        ScriptingMethodInvoke(method, behaviour->GetInstance(), arguments, &exception);
        // The script may keep the stream: it answers CHECK_PTR from now on.
        SetPointerWrapperRecord(stream, nullptr);
        if (exception)
            LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(exception), behaviour->GetInstanceID(), "");
        return packer.HasChanged();
    }

    bool InvokeRPC(GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
                   const NetworkViewID& viewID, uint64_t timestamp, NetworkView& view) override
    {
        return InvokeScriptRPC(gameObject, name, stream, sender, viewID, timestamp, view);
    }

    bool ReadRPCArguments(GameObject& gameObject, const char* name, BitStream& stream, NetworkView& view) override
    {
        const NetworkKit::BitSize_t start = stream.GetReadOffset();
        const bool readable = InvokeScriptRPC(gameObject, name, stream, NetworkKit::UNASSIGNED_SYSTEM_ADDRESS,
                                              view.GetViewID(), 0, view, false);
        stream.SetReadOffset(start);
        return readable;
    }

    void SendOnNetworkInstantiate(Transform& root, const SystemAddress& sender, uint64_t timestamp) override
    {
        NetworkManager* manager = GetNetworkManagerPtr();
        ScriptingNetworkMessageInfo info;
        info.m_TimeStamp = double(timestamp) / 1000.0;
        info.m_Sender.index = manager ? manager->GetPlayerIDFromAddress(sender) : -1;
        info.m_NetworkView = ToScripting(NetworkViewID::Unassigned());
        Visit(root, info);
    }

private:
    void Visit(Transform& transform, ScriptingNetworkMessageInfo& info)
    {
        GameObject* gameObject = transform.GetGameObjectPtr();
        if (gameObject)
        {
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                if (gameObject->GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
                    continue;
                MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
                if (!behaviour.GetInstance())
                {
                    if (!behaviour.GetScriptCache() || behaviour.GetScriptStatus() < 0)
                        VOREL_ERROR_OBJECT(FormatString("Network instantiated object, %s, has a missing script component "
                                                        "attached",
                                                        gameObject->GetName())
                                               .c_str(),
                                           gameObject->GetInstanceID());
                    continue;
                }
                ScriptingMethod* method = behaviour.GetMethod(kSlotOnNetworkInstantiate);
                if (!method)
                    continue;
                void* arguments[1] = {&info};
                MonoObject* exception = nullptr;
                ScriptingMethodInvoke(method, behaviour.GetInstance(), arguments, &exception);
                if (exception)
                    LogScriptingExceptionWithPrefix(reinterpret_cast<MonoException*>(exception), behaviour.GetInstanceID(), "");
            }
        }
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            if (Transform* child = transform.GetChild(i))
                Visit(*child, info);
    }
};

ScriptBridge s_Bridge;

// Every [RPC] name the method caches reported; a name reported before the network manager
// existed is registered when a script starts a session.
std::set<std::string>& KnownRPCNames()
{
    static std::set<std::string> names;
    return names;
}

void RegisterRPCName(const char* name)
{
    KnownRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name, &NetworkManager::ReceiveRPC);
}

// Common refusals of both send forms; true when the call may go on.
bool MaySendRPC(NetworkView& view, const char* name)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager || manager->GetPeerType() == kDisconnected)
    {
        VOREL_ERROR_OBJECT("Can't send RPC function since no connection was started.", view.GetInstanceID());
        return false;
    }
    if (!manager->GetSendingEnabled(view.GetGroup()))
    {
        manager->NetworkInfo(FormatString("RPC %s is ignored since the group of its network view is disabled.", name));
        return false;
    }
    return true;
}
} // namespace

bool PackRPCParameters(NetworkView& view, const char* name, BitStream& stream, ScriptingArrayPtr arguments)
{
    GameObject* gameObject = view.GetGameObjectPtr();
    if (!gameObject)
        return false;
    bool found = false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != ClassID::MonoBehaviour)
            continue;
        Behaviour* behaviour = static_cast<Behaviour*>(&gameObject->GetComponentAtIndex(i));
        ScriptingMethod* method = nullptr;
        const int result = FindRPCMethod(behaviour, name, view, &method);
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        // Only the first script writes; the others check the same arguments against their own
        // declaration.
        if (!PackRPCArguments(view, *method, stream, arguments, !found))
            return false;
        found = true;
    }
    if (!found)
    {
        ErrorAgainst(view, FormatString("RPC call failed because the function '%s' does not exist in the any script "
                                        "attached to'%s'",
                                        name, gameObject->GetName()));
        return false;
    }
    return true;
}

void NetworkViewSendScriptRPC(NetworkView& view, const char* name, int mode, ScriptingArrayPtr arguments)
{
    if (!MaySendRPC(view, name))
        return;
    NetworkManager& manager = *GetNetworkManagerPtr();
    BitStream stream;
    view.GetViewID().Write(stream);
    uint8_t bits = uint8_t(mode & 7);
    stream.WriteBits(&bits, 3, true);
    const NetworkKit::BitSize_t arguments0 = stream.GetNumberOfBitsUsed();
    if (!PackRPCParameters(view, name, stream, arguments))
        return;
    if ((mode & 3) == kRPCAll)
    {
        // The sender's own copy runs first, as an arriving call from its own address.
        if (GameObject* gameObject = view.GetGameObjectPtr())
        {
            stream.SetReadOffset(arguments0);
            NetworkKit::RakPeerInterface* peer = manager.GetPeer();
            const SystemAddress self = peer ? peer->GetInternalID() : NetworkKit::UNASSIGNED_SYSTEM_ADDRESS;
            InvokeScriptRPC(*gameObject, name, stream, self, view.GetViewID(), peer ? peer->GetTime() : NetworkKit::GetTime(),
                            view);
        }
    }
    stream.ResetReadPointer();
    manager.SendRemoteCall(name, mode, stream, view.GetViewID(), view.GetGroup());
}

void NetworkViewSendScriptRPCToPlayer(NetworkView& view, const char* name, int player, ScriptingArrayPtr arguments)
{
    if (!MaySendRPC(view, name))
        return;
    NetworkManager& manager = *GetNetworkManagerPtr();
    BitStream stream;
    view.GetViewID().Write(stream);
    uint8_t bits = uint8_t(kRPCSpecificPlayer);
    stream.WriteBits(&bits, 3, true);
    const NetworkPlayerEntry* target = manager.FindPlayer(player);
    NetworkPlayerEntry server;
    if (target)
        stream.Write0();
    else if (!manager.IsClient())
    {
        ErrorAgainst(view, "Can't send RPC function because the target is not connected to the server.");
        return;
    }
    else
    {
        // A client asks its server to pass the call on.
        stream.Write1();
        stream.Write(int32_t(player));
        target = manager.FindPlayer(0);
        if (!target)
        {
            ErrorAgainst(view, "Can't send RPC function because the target is not connected to the server.");
            return;
        }
    }
    if (!PackRPCParameters(view, name, stream, arguments))
        return;
    manager.SendRemoteCallToTarget(name, *target, stream, view.GetGroup());
}

void RegisterKnownRPCNames()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        for (const std::string& name : KnownRPCNames())
            manager->RegisterRPC(name.c_str(), &NetworkManager::ReceiveRPC);
}

void RegisterNetworkScriptHooks()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    SetNetworkScriptBridge(&s_Bridge);
    SetScriptMethodAttributeHook(&RegisterRPCName);
}
