// Test calls of the networking script tests: the count of the script API's ping records and the
// invocation of an arriving call from raw argument bytes (as a hostile peer would send them).

#include "Platform/NetworkKit/BitStream.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ScriptBindings/NetworkScriptBridge.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

int32_t ICall_VorelTests_NetworkCalls_LivePingRecords() { return GetLivePingRecordCountForTests(); }

MonoBoolean ICall_VorelTests_NetworkCalls_InvokeArriving(MonoObject* view, MonoString* name, MonoArray* arguments)
{
    NetworkView* target = ScriptingObjectTo<NetworkView>(view);
    NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    if (!target || !bridge || !target->GetGameObjectPtr())
        return false;
    const unsigned length = arguments ? unsigned(mono_array_length(arguments)) : 0u;
    // The payload is copied into a block of exactly its size, so a read past it is caught by ASan.
    std::vector<unsigned char> bytes(length);
    if (length)
        std::memcpy(bytes.data(), mono_array_addr_with_size(arguments, 1, 0), length);
    NetworkKit::BitStream stream(bytes.data(), length, false);
    char* text = mono_string_to_utf8(name);
    const bool result = bridge->InvokeRPC(*target->GetGameObjectPtr(), text, stream, NetworkKit::UNASSIGNED_SYSTEM_ADDRESS,
                                          target->GetViewID(), 0, *target);
    mono_free(text);
    return result;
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
