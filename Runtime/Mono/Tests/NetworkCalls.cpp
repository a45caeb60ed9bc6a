// Test calls of the networking script tests: the count of the script API's ping records and the
// invocation of an arriving call from raw argument bytes (as a hostile peer would send them).

#include "Platform/NetworkKit/BitStream.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include <mono/metadata/appdomain.h>
#include "Runtime/ScriptBindings/NetworkScriptBridge.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

int32_t ICall_VorelTests_NetworkCalls_LivePingRecords() { return GetLivePingRecordCountForTests(); }

namespace
{
// The array's bytes copied into a block of exactly their size, so a read past them is caught by ASan.
std::vector<unsigned char> CopyBytes(MonoArray* array)
{
    const unsigned length = array ? unsigned(mono_array_length(array)) : 0u;
    std::vector<unsigned char> bytes(length);
    if (length)
        std::memcpy(bytes.data(), mono_array_addr_with_size(array, 1, 0), length);
    return bytes;
}

// Hands `call` the view's game object, the call's name and a stream over the argument bytes;
// false when the view, its game object or the bridge is missing.
template <typename Call>
MonoBoolean WithArrivingCall(MonoObject* view, MonoString* name, MonoArray* arguments, Call call)
{
    NetworkView* target = ScriptingObjectTo<NetworkView>(view);
    NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    if (!target || !bridge || !target->GetGameObjectPtr())
        return false;
    std::vector<unsigned char> bytes = CopyBytes(arguments);
    NetworkKit::BitStream stream(bytes.data(), unsigned(bytes.size()), false);
    char* text = mono_string_to_utf8(name);
    const bool result = call(*bridge, *target, text, stream);
    mono_free(text);
    return result;
}
} // namespace

MonoBoolean ICall_VorelTests_NetworkCalls_InvokeArriving(MonoObject* view, MonoString* name, MonoArray* arguments)
{
    return WithArrivingCall(view, name, arguments, [](NetworkScriptBridge& bridge, NetworkView& target, const char* text,
                                                      NetworkKit::BitStream& stream) {
        return bridge.InvokeRPC(*target.GetGameObjectPtr(), text, stream, NetworkKit::UNASSIGNED_SYSTEM_ADDRESS,
                                target.GetViewID(), 0, target);
    });
}

MonoBoolean ICall_VorelTests_NetworkCalls_ReadArriving(MonoObject* view, MonoString* name, MonoArray* arguments)
{
    return WithArrivingCall(view, name, arguments, [](NetworkScriptBridge& bridge, NetworkView& target, const char* text,
                                                      NetworkKit::BitStream& stream) {
        return bridge.ReadRPCArguments(*target.GetGameObjectPtr(), text, stream, target);
    });
}

// The native reference of the RPC benchmark: `count` times, the view ID, mode 1 and a Vector3
// packed into a fresh stream and sent to the others, as a script's call is.
int32_t ICall_VorelTests_NetworkCalls_SendNativeMove(MonoObject* view, Vector3f* position, int32_t count)
{
    NetworkView* target = ScriptingObjectTo<NetworkView>(view);
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!target || !manager)
        return 0;
    for (int32_t i = 0; i < count; ++i)
    {
        NetworkKit::BitStream stream;
        target->GetViewID().Write(stream);
        uint8_t mode = kRPCOthers;
        stream.WriteBits(&mode, 3, true);
        DeltaStatePacker packer(stream, false);
        Vector3f value = *position;
        packer.Serialize(value);
        manager->SendRemoteCall("Move", kRPCOthers, stream, target->GetViewID(), target->GetGroup());
    }
    return count;
}

// The state the script's "OnSerializeNetworkView" writes through a plain packer, as bytes.
MonoArray* ICall_VorelTests_NetworkCalls_WriteScriptState(MonoObject* script)
{
    Behaviour* behaviour = ScriptingObjectTo<Behaviour>(script);
    NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    NetworkKit::BitStream stream;
    if (behaviour && bridge)
    {
        DeltaStatePacker packer(stream, false);
        bridge->SerializeScriptState(*behaviour, packer, NetworkMessageInfo());
    }
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), stream.GetNumberOfBytesUsed());
    if (stream.GetNumberOfBytesUsed())
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), stream.GetData(), stream.GetNumberOfBytesUsed());
    return bytes;
}

// Reads the state bytes into the script through a plain packer; answers the packer's ok flag.
MonoBoolean ICall_VorelTests_NetworkCalls_ReadScriptState(MonoObject* script, MonoArray* state)
{
    Behaviour* behaviour = ScriptingObjectTo<Behaviour>(script);
    NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    if (!behaviour || !bridge)
        return false;
    std::vector<unsigned char> bytes = CopyBytes(state);
    NetworkKit::BitStream stream(bytes.data(), unsigned(bytes.size()), false);
    DeltaStatePacker packer(stream, true);
    bridge->SerializeScriptState(*behaviour, packer, NetworkMessageInfo());
    return packer.IsOk();
}

// Runs "OnNetworkInstantiate" on the scripts of the game object's hierarchy with the time stamp
// (milliseconds) and an unknown sender.
void ICall_VorelTests_NetworkCalls_SendOnNetworkInstantiate(MonoObject* gameObject, int64_t timestamp)
{
    GameObject* root = ScriptingObjectTo<GameObject>(gameObject);
    NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    if (root && bridge && root->GetTransformPtr())
        bridge->SendOnNetworkInstantiate(*root->GetTransformPtr(), NetworkKit::UNASSIGNED_SYSTEM_ADDRESS, uint64_t(timestamp));
}
