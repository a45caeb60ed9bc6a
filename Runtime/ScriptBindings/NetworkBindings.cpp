// Script calls of the multiplayer layer: players, view IDs, pings, network views, the session
// facade, the state stream of "OnSerializeNetworkView" and the master server. Static calls work on
// the network manager (and the master-server interface) and answer neutral values without one;
// a missing network view raises NullReferenceException, a state stream used outside its call
// NullReferenceException "CHECK_PTR".

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/PointerWrappers.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Networking/DeltaStatePacker.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtilities.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/ScriptBindings/NetworkScriptBridge.h"

#include "ICallPrototypes.gen.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using NetworkKit::SystemAddress;

namespace NetworkBindingsDetail
{
enum
{
    kCommonHostDataEntry = 58,
    kCommonNetworkPlayerEntry = 60
};

std::atomic<int> s_LivePingRecords{0};

NetworkViewID FromScripting(const ScriptingNetworkViewID* id)
{
    NetworkViewID result;
    if (id)
        std::memcpy(&result, id, sizeof(result));
    return result;
}

ScriptingNetworkViewID ToScripting(const NetworkViewID& id)
{
    ScriptingNetworkViewID result;
    std::memcpy(&result, &id, sizeof(result));
    return result;
}

NetworkView& ViewSelf(MonoObject* self) { return *ScriptingObjectToOrThrow<NetworkView>(self); }

DeltaStatePacker& Packer(MonoObject* self) { return *GetPointerWrapperRecordOrRaise<DeltaStatePacker>(self); }

std::string Text(MonoString* text) { return MonoStringToUTF8String(text); }

MonoString* NewString(const std::string& text) { return StdStringToScriptingString(text); }

// The address with the text parsed into it (an optional ":port" sets the port); unchanged when
// the text names no host.
SystemAddress ParsedInto(SystemAddress address, MonoString* text)
{
    const std::string value = Text(text);
    address.SetBinaryAddress(value.c_str());
    return address;
}

void ReleasePingRecord(void* record)
{
    static_cast<PingTime*>(record)->Release();
    s_LivePingRecords.fetch_sub(1, std::memory_order_relaxed);
}

MonoArray* NewStringArray(const std::vector<std::string>& values)
{
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        mono_array_setref(array, i, NewString(values[i]));
    return array;
}

void SetField(MonoObject* object, MonoClass* klass, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, value);
}
} // namespace NetworkBindingsDetail

using namespace NetworkBindingsDetail;

int GetLivePingRecordCountForTests() { return s_LivePingRecords.load(std::memory_order_relaxed); }

// ---- NetworkPlayer ----

MonoString* ICall_VorelEngine_NetworkPlayer_Internal_GetIPAddress(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetIPAddress(index) : std::string());
}

int32_t ICall_VorelEngine_NetworkPlayer_Internal_GetPort(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetPort(index) : 0;
}

MonoString* ICall_VorelEngine_NetworkPlayer_Internal_GetExternalIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetExternalIP() : std::string());
}

int32_t ICall_VorelEngine_NetworkPlayer_Internal_GetExternalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetExternalPort() : 0;
}

MonoString* ICall_VorelEngine_NetworkPlayer_Internal_GetLocalIP() { return NewString(GetLocalIP()); }

int32_t ICall_VorelEngine_NetworkPlayer_Internal_GetLocalPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetLocalPort() : 0;
}

int32_t ICall_VorelEngine_NetworkPlayer_Internal_GetPlayerIndex()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetPlayerID() : -1;
}

MonoString* ICall_VorelEngine_NetworkPlayer_Internal_GetGUID(int32_t index)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetGUID(index) : std::string());
}

MonoString* ICall_VorelEngine_NetworkPlayer_Internal_GetLocalGUID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetLocalGUID() : std::string());
}

// ---- NetworkViewID ----

ScriptingNetworkViewID ICall_VorelEngine_NetworkViewID_get_unassigned()
{
    ScriptingNetworkViewID id;
    std::memset(&id, 0, sizeof(id));
    return id;
}

MonoBoolean ICall_VorelEngine_NetworkViewID_INTERNAL_CALL_Internal_IsMine(ScriptingNetworkViewID* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->WasViewIdAllocatedByMe(FromScripting(value));
}

void ICall_VorelEngine_NetworkViewID_INTERNAL_CALL_Internal_GetOwner(ScriptingNetworkViewID* value, ScriptingNetworkPlayer* player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    player->index = manager ? manager->GetViewIDOwner(FromScripting(value)) : -1;
}

MonoString* ICall_VorelEngine_NetworkViewID_INTERNAL_CALL_Internal_GetString(ScriptingNetworkViewID* value)
{
    return NewString(FromScripting(value).ToString());
}

MonoBoolean ICall_VorelEngine_NetworkViewID_INTERNAL_CALL_Internal_Compare(ScriptingNetworkViewID* lhs, ScriptingNetworkViewID* rhs)
{
    return lhs->m_LevelPrefix == rhs->m_LevelPrefix && lhs->m_ID == rhs->m_ID && lhs->m_Type == rhs->m_Type;
}

// ---- Ping ----

void ICall_VorelEngine_Ping__ctor(MonoObject* self, MonoString* address)
{
    PingTime* record = new PingTime(Text(address));
    s_LivePingRecords.fetch_add(1, std::memory_order_relaxed);
    SetPointerWrapperRecord(self, record);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->QueuePing(record);
}

void ICall_VorelEngine_Ping_DestroyPing(MonoObject* self)
{
    void* record = GetPointerWrapperRecord(self);
    if (!record)
        return;
    SetPointerWrapperRecord(self, nullptr);
    // The finaliser thread calls this too while the ping thread may hold the record: the
    // reference is dropped on the main thread.
    if (Thread::CurrentThreadIsMainThread())
        ReleasePingRecord(record);
    else
        PushDeferredRelease(&ReleasePingRecord, record);
}

MonoBoolean ICall_VorelEngine_Ping_get_isDone(MonoObject* self)
{
    PingTime* record = static_cast<PingTime*>(GetPointerWrapperRecord(self));
    return record && record->GetIsDone();
}

int32_t ICall_VorelEngine_Ping_get_time(MonoObject* self)
{
    PingTime* record = static_cast<PingTime*>(GetPointerWrapperRecord(self));
    return record ? record->GetTime() : -1;
}

MonoString* ICall_VorelEngine_Ping_get_ip(MonoObject* self)
{
    PingTime* record = static_cast<PingTime*>(GetPointerWrapperRecord(self));
    return NewString(record ? record->GetIP() : std::string());
}

// ---- NetworkView ----

void ICall_VorelEngine_NetworkView_Internal_RPC(MonoObject* view, MonoString* name, int32_t mode, MonoArray* args)
{
    NetworkView& self = ViewSelf(view);
    const ICallString text(name);
    NetworkViewSendScriptRPC(self, text.c_str(), mode, args);
}

void ICall_VorelEngine_NetworkView_Internal_RPC_Target(MonoObject* view, MonoString* name, ScriptingNetworkPlayer target, MonoArray* args)
{
    NetworkView& self = ViewSelf(view);
    const ICallString text(name);
    NetworkViewSendScriptRPCToPlayer(self, text.c_str(), target.index, args);
}

MonoObject* ICall_VorelEngine_NetworkView_get_observed(MonoObject* self)
{
    Component* observed = ViewSelf(self).GetObserved();
    return observed ? ObjectToManagedWrapper(observed) : nullptr;
}

void ICall_VorelEngine_NetworkView_set_observed(MonoObject* self, MonoObject* value)
{
    NetworkView& view = ViewSelf(self);
    view.SetObserved(ScriptingObjectTo<Component>(value));
}

int32_t ICall_VorelEngine_NetworkView_get_stateSynchronization(MonoObject* self) { return ViewSelf(self).GetStateSynchronization(); }

void ICall_VorelEngine_NetworkView_set_stateSynchronization(MonoObject* self, int32_t value)
{
    ViewSelf(self).SetStateSynchronization(value);
}

void ICall_VorelEngine_NetworkView_Internal_GetViewID(MonoObject* self, ScriptingNetworkViewID* viewID)
{
    *viewID = ToScripting(ViewSelf(self).GetViewID());
}

void ICall_VorelEngine_NetworkView_INTERNAL_CALL_Internal_SetViewID(MonoObject* self, ScriptingNetworkViewID* viewID)
{
    ViewSelf(self).SetViewID(FromScripting(viewID));
}

int32_t ICall_VorelEngine_NetworkView_get_group(MonoObject* self) { return ViewSelf(self).GetGroup(); }

void ICall_VorelEngine_NetworkView_set_group(MonoObject* self, int32_t value) { ViewSelf(self).SetGroup(value); }

MonoBoolean ICall_VorelEngine_NetworkView_SetScope(MonoObject* self, ScriptingNetworkPlayer player, MonoBoolean relevancy)
{
    return ViewSelf(self).SetScope(player.index, relevancy != 0);
}

MonoObject* ICall_VorelEngine_NetworkView_INTERNAL_CALL_Find(ScriptingNetworkViewID* viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    NetworkView* view = manager ? manager->FindViewByID(FromScripting(viewID)) : nullptr;
    return view ? ObjectToManagedWrapper(view) : nullptr;
}

// ---- Network ----

int32_t ICall_VorelEngine_Network_InitializeServer(int32_t connections, int32_t listenPort, MonoBoolean useNat)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return kCreateSocketOrThreadFailure;
    RegisterKnownRPCNames();
    return manager->InitializeServer(connections, listenPort, useNat != 0);
}

int32_t ICall_VorelEngine_Network_Internal_InitializeServerDeprecated(int32_t connections, int32_t listenPort)
{
    return ICall_VorelEngine_Network_InitializeServer(connections, listenPort, 0);
}

MonoString* ICall_VorelEngine_Network_get_incomingPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetIncomingPassword() : std::string());
}

void ICall_VorelEngine_Network_set_incomingPassword(MonoString* value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetIncomingPassword(Text(value));
}

int32_t ICall_VorelEngine_Network_get_logLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetDebugLevel() : 0;
}

void ICall_VorelEngine_Network_set_logLevel(int32_t value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetDebugLevel(value);
}

void ICall_VorelEngine_Network_InitializeSecurity()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->InitializeSecurity();
}

int32_t ICall_VorelEngine_Network_Internal_ConnectToSingleIP(MonoString* IP, int32_t remotePort, int32_t localPort, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return kCreateSocketOrThreadFailure;
    RegisterKnownRPCNames();
    return manager->Connect(Text(IP), remotePort, localPort, Text(password));
}

int32_t ICall_VorelEngine_Network_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return kCreateSocketOrThreadFailure;
    RegisterKnownRPCNames();
    const std::string text = Text(guid);
    const NetworkKit::RakNetGUID target(std::strtoull(text.c_str(), nullptr, 10));
    return manager->ConnectToGuid(target, 0, Text(password));
}

int32_t ICall_VorelEngine_Network_Internal_ConnectToIPs(MonoArray* IP, int32_t remotePort, int32_t localPort, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return kCreateSocketOrThreadFailure;
    RegisterKnownRPCNames();
    std::vector<std::string> addresses;
    const size_t count = IP ? mono_array_length(IP) : 0;
    for (size_t i = 0; i < count; ++i)
        addresses.push_back(Text(mono_array_get(IP, MonoString*, i)));
    return manager->Connect(addresses, remotePort, localPort, Text(password));
}

void ICall_VorelEngine_Network_Disconnect(int32_t timeout)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->Disconnect(timeout, true);
}

void ICall_VorelEngine_Network_CloseConnection(ScriptingNetworkPlayer target, MonoBoolean sendDisconnectionNotification)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->CloseConnection(target.index, sendDisconnectionNotification != 0);
}

MonoArray* ICall_VorelEngine_Network_get_connections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const std::vector<int> players = manager ? manager->GetConnections() : std::vector<int>();
    MonoArray* array = mono_array_new(mono_domain_get(), GetCommonScriptingClass(kCommonNetworkPlayerEntry), players.size());
    for (size_t i = 0; i < players.size(); ++i)
        mono_array_set(array, int32_t, i, int32_t(players[i]));
    return array;
}

int32_t ICall_VorelEngine_Network_Internal_GetPlayer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetPlayerID() : -1;
}

void ICall_VorelEngine_Network_Internal_AllocateViewID(ScriptingNetworkViewID* viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    *viewID = ToScripting(manager ? manager->AllocateViewID() : NetworkViewID::Unassigned());
}

MonoObject* ICall_VorelEngine_Network_INTERNAL_CALL_Instantiate(MonoObject* prefab, Vector3f* position, Quaternionf* rotation, int32_t group)
{
    Object* object = ScriptingObjectToObject(prefab);
    if (!object)
        RaiseNullReferenceExceptionEmpty();
    NetworkManager* manager = GetNetworkManagerPtr();
    Object* clone = manager ? manager->Instantiate(*object, *position, *rotation, group) : nullptr;
    return clone ? ObjectToManagedWrapper(clone) : nullptr;
}

void ICall_VorelEngine_Network_INTERNAL_CALL_Destroy(ScriptingNetworkViewID* viewID)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->Destroy(FromScripting(viewID));
}

void ICall_VorelEngine_Network_DestroyPlayerObjects(ScriptingNetworkPlayer playerID)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->DestroyPlayerObjects(playerID.index);
}

void ICall_VorelEngine_Network_INTERNAL_CALL_Internal_RemoveRPCs(ScriptingNetworkPlayer playerID, ScriptingNetworkViewID* viewID, uint32_t channelMask)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveRPCs(playerID.index, FromScripting(viewID), channelMask);
}

MonoBoolean ICall_VorelEngine_Network_get_isClient()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->GetPeerType() == kClient;
}

MonoBoolean ICall_VorelEngine_Network_get_isServer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->GetPeerType() == kServer;
}

int32_t ICall_VorelEngine_Network_get_peerType()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetPeerType() : kDisconnected;
}

void ICall_VorelEngine_Network_SetLevelPrefix(int32_t prefix)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetLevelPrefix(prefix);
}

int32_t ICall_VorelEngine_Network_GetLastPing(ScriptingNetworkPlayer player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetLastPing(player.index) : -1;
}

int32_t ICall_VorelEngine_Network_GetAveragePing(ScriptingNetworkPlayer player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetAveragePing(player.index) : -1;
}

float ICall_VorelEngine_Network_get_sendRate()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetSendRate() : 0.0f;
}

void ICall_VorelEngine_Network_set_sendRate(float value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendRate(value);
}

MonoBoolean ICall_VorelEngine_Network_get_isMessageQueueRunning()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->GetMessageQueueRunning();
}

void ICall_VorelEngine_Network_set_isMessageQueueRunning(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMessageQueueRunning(value != 0);
}

void ICall_VorelEngine_Network_SetReceivingEnabled(ScriptingNetworkPlayer player, int32_t group, MonoBoolean enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetReceivingEnabled(player.index, group, enabled != 0);
}

void ICall_VorelEngine_Network_Internal_SetSendingGlobal(int32_t group, MonoBoolean enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendingEnabled(group, enabled != 0);
}

void ICall_VorelEngine_Network_Internal_SetSendingSpecific(ScriptingNetworkPlayer player, int32_t group, MonoBoolean enabled)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetSendingEnabled(player.index, group, enabled != 0);
}

void ICall_VorelEngine_Network_Internal_GetTime(double* t)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    *t = manager ? manager->GetTime() : 0.0;
}

int32_t ICall_VorelEngine_Network_get_minimumAllocatableViewIDs()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetMinimumAllocatableViewIDs() : 0;
}

void ICall_VorelEngine_Network_set_minimumAllocatableViewIDs(int32_t value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMinimumAllocatableViewIDs(value);
}

MonoBoolean ICall_VorelEngine_Network_get_useNat()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->GetUseNat();
}

void ICall_VorelEngine_Network_set_useNat(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseNat(value != 0);
}

MonoString* ICall_VorelEngine_Network_get_natFacilitatorIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetFacilitatorAddress(true).ToString(true) : std::string());
}

void ICall_VorelEngine_Network_set_natFacilitatorIP(MonoString* value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetFacilitatorAddress(ParsedInto(manager->GetFacilitatorAddress(false), value));
}

int32_t ICall_VorelEngine_Network_get_natFacilitatorPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetFacilitatorAddress(true).port : 0;
}

void ICall_VorelEngine_Network_set_natFacilitatorPort(int32_t value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        SystemAddress address = manager->GetFacilitatorAddress(false);
        address.port = uint16_t(value);
        manager->SetFacilitatorAddress(address);
    }
}

int32_t ICall_VorelEngine_Network_TestConnection(MonoBoolean forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->TestConnection(false, forceTest != 0) : -2;
}

int32_t ICall_VorelEngine_Network_TestConnectionNAT(MonoBoolean forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->TestConnection(true, forceTest != 0) : -2;
}

MonoString* ICall_VorelEngine_Network_get_connectionTesterIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetConnTesterAddress().ToString(false) : std::string());
}

void ICall_VorelEngine_Network_set_connectionTesterIP(MonoString* value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetConnectionTesterAddress(ParsedInto(manager->GetConnTesterAddress(), value));
}

int32_t ICall_VorelEngine_Network_get_connectionTesterPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetConnTesterAddress().port : 0;
}

void ICall_VorelEngine_Network_set_connectionTesterPort(int32_t value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        SystemAddress address = manager->GetConnTesterAddress();
        address.port = uint16_t(value);
        manager->SetConnectionTesterAddress(address);
    }
}

MonoBoolean ICall_VorelEngine_Network_HavePublicAddress() { return HasPublicAddress(); }

int32_t ICall_VorelEngine_Network_get_maxConnections()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetMaxConnections() : 0;
}

void ICall_VorelEngine_Network_set_maxConnections(int32_t value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMaxConnections(value);
}

MonoString* ICall_VorelEngine_Network_get_proxyIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetProxyAddress().ToString(false) : std::string());
}

void ICall_VorelEngine_Network_set_proxyIP(MonoString* value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetProxyAddress(ParsedInto(manager->GetProxyAddress(), value));
}

int32_t ICall_VorelEngine_Network_get_proxyPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetProxyAddress().port : 0;
}

void ICall_VorelEngine_Network_set_proxyPort(int32_t value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        SystemAddress address = manager->GetProxyAddress();
        address.port = uint16_t(value);
        manager->SetProxyAddress(address);
    }
}

MonoBoolean ICall_VorelEngine_Network_get_useProxy()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->GetUseProxy();
}

void ICall_VorelEngine_Network_set_useProxy(MonoBoolean value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetUseProxy(value != 0);
}

MonoString* ICall_VorelEngine_Network_get_proxyPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return NewString(manager ? manager->GetProxyPassword() : std::string());
}

void ICall_VorelEngine_Network_set_proxyPassword(MonoString* value)
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetProxyPassword(Text(value));
}

// ---- NetworkMessageInfo ----

MonoObject* ICall_VorelEngine_NetworkMessageInfo_NullNetworkView() { return nullptr; }

// ---- BitStream ----

void ICall_VorelEngine_BitStream_Serializeb(MonoObject* self, int32_t* value)
{
    DeltaStatePacker& packer = Packer(self);
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}

void ICall_VorelEngine_BitStream_Serializec(MonoObject* self, uint16_t* value)
{
    DeltaStatePacker& packer = Packer(self);
    char byte = char(*value & 0xFF);
    packer.Serialize(byte);
    *value = uint16_t(uint8_t(byte));
}

void ICall_VorelEngine_BitStream_Serializes(MonoObject* self, int16_t* value)
{
    DeltaStatePacker& packer = Packer(self);
    short number = *value;
    packer.Serialize(number);
    *value = number;
}

void ICall_VorelEngine_BitStream_Serializei(MonoObject* self, int32_t* value)
{
    DeltaStatePacker& packer = Packer(self);
    int number = *value;
    packer.Serialize(number);
    *value = number;
}

void ICall_VorelEngine_BitStream_Serializef(MonoObject* self, float* value, float maximumDelta)
{
    Packer(self).Serialize(*value, maximumDelta);
}

void ICall_VorelEngine_BitStream_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maximumDelta)
{
    Packer(self).Serialize(*value, maximumDelta);
}

void ICall_VorelEngine_BitStream_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maximumDelta)
{
    Packer(self).Serialize(*value, maximumDelta);
}

void ICall_VorelEngine_BitStream_INTERNAL_CALL_Serializen(MonoObject* self, ScriptingNetworkViewID* value)
{
    DeltaStatePacker& packer = Packer(self);
    NetworkViewID id = FromScripting(value);
    packer.Serialize(id);
    *value = ToScripting(id);
}

void ICall_VorelEngine_BitStream_Serialize(MonoObject* self, MonoString** value)
{
    DeltaStatePacker& packer = Packer(self);
    std::string text = packer.IsReading() ? std::string() : Text(*value);
    packer.Serialize(text);
    if (packer.IsReading())
        *value = NewString(text);
}

MonoBoolean ICall_VorelEngine_BitStream_get_isReading(MonoObject* self) { return Packer(self).IsReading(); }

MonoBoolean ICall_VorelEngine_BitStream_get_isWriting(MonoObject* self) { return Packer(self).IsWriting(); }

// ---- MasterServer ----

MonoString* ICall_VorelEngine_MasterServer_get_ipAddress()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return NewString(master ? master->GetMasterServerAddressText() : std::string());
}

void ICall_VorelEngine_MasterServer_set_ipAddress(MonoString* value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetMasterServerAddress(Text(value));
}

int32_t ICall_VorelEngine_MasterServer_get_port()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master ? master->GetMasterServerPort() : 0;
}

void ICall_VorelEngine_MasterServer_set_port(int32_t value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetMasterServerPort(value);
}

void ICall_VorelEngine_MasterServer_RequestHostList(MonoString* gameTypeName)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->QueryHostList(Text(gameTypeName));
}

MonoArray* ICall_VorelEngine_MasterServer_PollHostList()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    const std::vector<HostData> hosts = master ? master->GetHostList() : std::vector<HostData>();
    MonoClass* klass = GetCommonScriptingClass(kCommonHostDataEntry);
    MonoDomain* domain = mono_domain_get();
    MonoArray* array = mono_array_new(domain, klass, hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& host = hosts[i];
        MonoObject* entry = mono_object_new(domain, klass);
        int32_t useNat = host.useNat, connected = host.connectedPlayers, limit = host.playerLimit, port = host.port;
        int32_t password = host.passwordProtected ? 1 : 0;
        SetField(entry, klass, "m_Nat", &useNat);
        SetField(entry, klass, "m_GameType", NewString(host.gameType));
        SetField(entry, klass, "m_GameName", NewString(host.gameName));
        SetField(entry, klass, "m_ConnectedPlayers", &connected);
        SetField(entry, klass, "m_PlayerLimit", &limit);
        SetField(entry, klass, "m_IP", NewStringArray(host.IP));
        SetField(entry, klass, "m_Port", &port);
        SetField(entry, klass, "m_PasswordProtected", &password);
        SetField(entry, klass, "m_Comment", NewString(host.comment));
        SetField(entry, klass, "m_GUID", NewString(host.guid));
        mono_array_setref(array, i, entry);
    }
    return array;
}

void ICall_VorelEngine_MasterServer_RegisterHost(MonoString* gameTypeName, MonoString* gameName, MonoString* comment)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->RegisterHost(Text(gameTypeName), Text(gameName), Text(comment));
}

void ICall_VorelEngine_MasterServer_UnregisterHost()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->UnregisterHost();
}

void ICall_VorelEngine_MasterServer_ClearHostList()
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->ClearHostList();
}

int32_t ICall_VorelEngine_MasterServer_get_updateRate()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master ? master->GetUpdateRate() : 0;
}

void ICall_VorelEngine_MasterServer_set_updateRate(int32_t value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetUpdateRate(value);
}

MonoBoolean ICall_VorelEngine_MasterServer_get_dedicatedServer()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master && master->GetDedicatedServer();
}

void ICall_VorelEngine_MasterServer_set_dedicatedServer(MonoBoolean value)
{
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        master->SetDedicatedServer(value != 0);
}
