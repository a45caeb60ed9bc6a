// The network manager's remote procedure calls: sending by mode, relaying through the server,
// the buffer of calls replayed to players who join later, and the handler of calls made through
// network views.

#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"

#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Runtime/Core/Log/LogAssert.h"

using namespace NetworkKit;

namespace
{
NetworkScriptBridge* s_ScriptBridge = nullptr;

bool GroupInMask(uint32_t mask, int group) { return group >= 0 && group < 32 && (mask & (1u << group)) != 0; }

const char* ParameterData(const BitStream& parameters) { return reinterpret_cast<const char*>(parameters.GetData()); }
} // namespace

void SetNetworkScriptBridge(NetworkScriptBridge* bridge) { s_ScriptBridge = bridge; }
NetworkScriptBridge* GetNetworkScriptBridge() { return s_ScriptBridge; }

bool NetworkManager::SendRPCTo(const char* name, const BitStream& parameters, const NetworkPlayerEntry& target,
                               PacketPriority priority, const RakNetTime* timestamp)
{
    if (target.relayed)
        return m_Peer->RPCWithRelayHeader(ID_RELAY_FROM_SERVER, target.address, name, ParameterData(parameters),
                                          parameters.GetNumberOfBitsUsed(), priority, RELIABLE_ORDERED, 0,
                                          AddressOrGUID(m_ProxyAddress), false, timestamp);
    return m_Peer->RPC(name, &parameters, priority, RELIABLE_ORDERED, 0, AddressOrGUID(target.address), false, timestamp);
}

void NetworkManager::SendRemoteCall(const char* name, int mode, const BitStream& parameters, const NetworkViewID& viewID,
                                    int group)
{
    const RakNetTime now = m_Peer->GetTime();
    if (m_PeerType == kServer)
    {
        BroadcastRPC(name, parameters, HIGH_PRIORITY, UNASSIGNED_SYSTEM_ADDRESS, &now, group);
        // The texts of the per-call lines are made only at the levels that log them.
        if (m_DebugLevel >= 1)
            NetworkInfo(FormatString("Sent RPC call '%s' to all connected clients\n", name));
        if (mode & kRPCBuffered)
            AddRPCToBuffer(name, m_PlayerID, viewID, group, parameters);
    }
    else if (m_PeerType == kClient)
    {
        if (m_UseProxy && MaySendToGroup(m_ServerAddress, group))
        {
            if (m_DebugLevel >= 2)
                NetworkLog(FormatString("Performing proxied RPC '%s' to server %s", name, m_ServerAddress.ToString().c_str()));
            if (!m_Peer->RPCWithRelayHeader(ID_RELAY_FROM_CLIENT, UNASSIGNED_SYSTEM_ADDRESS, name, ParameterData(parameters),
                                            parameters.GetNumberOfBitsUsed(), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                            AddressOrGUID(m_ProxyAddress), false, &now))
                NetworkError(FormatString("Couldn't send proxied RPC function '%s' to proxy server\n", name));
        }
        else if (!m_Peer->RPC(name, &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(m_ServerAddress), false,
                              &now))
            NetworkError(FormatString("Couldn't send RPC function '%s' to server\n", name));
    }
}

void NetworkManager::BroadcastRPC(const char* name, const BitStream& parameters, PacketPriority priority,
                                  const SystemAddress& excluded, const RakNetTime* timestamp, int group)
{
    const std::vector<NetworkPlayerEntry> players = m_Players;
    for (const NetworkPlayerEntry& player : players)
    {
        if (player.address == excluded || !GroupInMask(player.sendingGroups, group) || player.disconnecting)
            continue;
        if (!SendRPCTo(name, parameters, player, priority, timestamp))
            NetworkError(FormatString(player.relayed ? "Couldn't send RPC function '%s' through proxy\n"
                                                     : "Couldn't send RPC function '%s'\n",
                                      name));
    }
}

void NetworkManager::SendRemoteCallToTarget(const char* name, const NetworkPlayerEntry& target,
                                            const BitStream& parameters, int group)
{
    if (!GroupInMask(target.sendingGroups, group))
        return;
    const RakNetTime now = m_Peer->GetTime();
    bool sent;
    if (m_PeerType == kServer && target.relayed)
    {
        if (m_DebugLevel >= 2)
            NetworkLog(FormatString("Server sending specific target RPC '%s' to %s", name, target.address.ToString().c_str()));
        sent = SendRPCTo(name, parameters, target, HIGH_PRIORITY, &now);
    }
    else if (m_PeerType == kClient && m_UseProxy)
    {
        if (m_DebugLevel >= 2)
            NetworkLog(FormatString("Client sending specific target RPC '%s' to %s", name, target.address.ToString().c_str()));
        sent = m_Peer->RPCWithRelayHeader(ID_RELAY_FROM_CLIENT, UNASSIGNED_SYSTEM_ADDRESS, name, ParameterData(parameters),
                                          parameters.GetNumberOfBitsUsed(), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                          AddressOrGUID(m_ProxyAddress), false, &now);
    }
    else
        sent = m_Peer->RPC(name, &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(target.address), false, &now);
    if (!sent)
        NetworkError(FormatString("Couldn't send RPC function '%s'\n", name));
}

void NetworkManager::RelayRemoteCall(const char* name, int mode, const NetworkViewID& viewID, int group,
                                     RakNetTime timestamp, const SystemAddress& sender, const BitStream& parameters)
{
    if (m_DebugLevel >= 2)
        NetworkLog(FormatString("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str()));
    if (m_PeerType != kServer)
        return;
    const int receivers = mode & 3;
    if (receivers == kRPCOthers || receivers == kRPCAll)
        BroadcastRPC(name, parameters, HIGH_PRIORITY, sender, timestamp ? &timestamp : nullptr, group);
    if (mode & kRPCBuffered)
        AddRPCToBuffer(name, GetPlayerIDFromAddress(sender), viewID, group, parameters);
}

void NetworkManager::RelayRemoteCallToPlayer(const char* name, const BitStream& parameters, int playerID)
{
    const NetworkPlayerEntry* target = FindPlayer(playerID);
    if (!target)
    {
        NetworkError(FormatString("Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID));
        return;
    }
    if (target->relayed && m_DebugLevel >= 2)
        NetworkLog(FormatString("Server sending proxied relay specific target RPC '%s' to %s", name,
                                target->address.ToString().c_str()));
    const RakNetTime now = m_Peer->GetTime();
    if (!SendRPCTo(name, parameters, *target, HIGH_PRIORITY, &now))
        NetworkError(FormatString("Couldn't relay RPC call '%s'", name));
}

void NetworkManager::AddRPCToBuffer(const char* name, int sender, const NetworkViewID& viewID, int group,
                                    const BitStream& parameters)
{
    BufferShare& share = m_BufferShares[sender];
    const size_t bytes = parameters.GetNumberOfBytesUsed();
    // One player may not grow the buffer without end: beyond its share the call is sent but not kept.
    if (share.calls >= kMaxBufferedCalls || share.bytes + bytes > kMaxBufferedBytes)
    {
        if (!share.fullLogged)
            VOREL_ERROR(FormatString("RPC buffer of player %d is full", sender).c_str());
        share.fullLogged = true;
        return;
    }
    ++share.calls;
    share.bytes += bytes;
    RPCBufferEntry entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.sender = sender;
    entry.group = uint32_t(group);
    entry.parameters.assign(parameters.GetData(), parameters.GetData() + bytes);
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo(FormatString("Added RPC '%s' to buffer.", name));
}

void NetworkManager::SendRPCBuffer(const NetworkPlayerEntry& player)
{
    const RakNetTime now = m_Peer->GetTime();
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        const char* data = reinterpret_cast<const char*>(entry.parameters.data());
        const BitSize_t bits = BitSize_t(entry.parameters.size() * 8);
        if (player.relayed)
        {
            if (!m_Peer->RPCWithRelayHeader(ID_RELAY_FROM_SERVER, player.address, entry.name.c_str(), data, bits,
                                            HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(m_ProxyAddress), false, &now))
                NetworkError("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(entry.name.c_str(), data, bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                              AddressOrGUID(player.address), false, &now))
            NetworkError("Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        BitStream message;
        message.Write(uint8_t(ID_REMOVE_RPCS));
        message.Write(int32_t(playerID));
        viewID.Write(message);
        message.Write(groupMask);
        if (SendReliable(message, m_ServerAddress))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID::Unassigned();
    int removed = 0;
    size_t kept = 0;
    for (size_t i = 0; i < m_RPCBuffer.size(); ++i)
    {
        RPCBufferEntry& entry = m_RPCBuffer[i];
        const bool matches = GroupInMask(groupMask, int(entry.group)) && (anyView || entry.viewID == viewID) &&
                             (playerID == -1 || entry.sender == playerID);
        if (!matches)
        {
            if (kept != i)
                m_RPCBuffer[kept] = std::move(entry);
            ++kept;
            continue;
        }
        NetworkInfo(FormatString("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry.name.c_str(),
                                 entry.viewID.ToString().c_str(), entry.sender, int(entry.group)));
        BufferShare& share = m_BufferShares[entry.sender];
        share.calls -= 1;
        share.bytes -= entry.parameters.size();
        share.fullLogged = false;
        ++removed;
    }
    m_RPCBuffer.resize(kept);
    NetworkInfo(FormatString("%d RPC function were removed with RemoveRPC", removed));
}

void NetworkManager::RegisterRPC(const char* name, RPCFunction function) { m_Peer->RegisterAsRemoteProcedureCall(name, function); }

void NetworkManager::ReceiveRPC(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager || !parameters)
        return;
    const char* name = parameters->functionName;
    const SystemAddress sender = parameters->sender;
    BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    stream.SetWriteOffset(parameters->numberOfBitsOfData);
    NetworkViewID viewID;
    uint8_t mode = 0;
    if (!viewID.Read(stream) || !stream.ReadBits(&mode, 3, true))
    {
        manager->RefuseSender(ID_RPC, sender, FormatString("Malformed RPC '%s' from %s", name, sender.ToString().c_str()).c_str());
        return;
    }
    if (manager->m_DebugLevel >= 2)
        manager->NetworkLog(FormatString("Received RPC '%s'- mode %d - sender %s", name, mode & 3, sender.ToString().c_str()));
    // No sender writes 7 (one player, buffered): such a call is neither passed on, buffered nor
    // invoked, whatever its relay flag says.
    if (mode == (kRPCSpecificPlayer | kRPCBuffered))
    {
        const std::string text = FormatString("RPC '%s' from %s refused: no sender writes the mode %d", name,
                                              sender.ToString().c_str(), int(mode));
        if (NetworkView* view = manager->FindViewByID(viewID))
            VOREL_ERROR_OBJECT(text.c_str(), view->GetInstanceID());
        else
            manager->NetworkError(text);
        return;
    }
    if ((mode & 3) == kRPCSpecificPlayer)
    {
        bool relay = false;
        if (!stream.Read(relay))
        {
            manager->RefuseSender(ID_RPC, sender, FormatString("Malformed RPC '%s' from %s", name, sender.ToString().c_str()).c_str());
            return;
        }
        if (relay)
        {
            // Only the server passes a targeted call on; only its clients ask it to.
            int32_t target = 0;
            if (!manager->IsServer() || !manager->FindPlayerByAddress(sender) || !stream.Read(target))
            {
                manager->RefuseSender(ID_RPC, sender,
                                      FormatString("Malformed RPC '%s' from %s", name, sender.ToString().c_str()).c_str());
                return;
            }
            if (manager->m_DebugLevel >= 2)
                manager->NetworkLog(FormatString("Relay RPC to specifc target - player ID %s", std::to_string(target).c_str()));
            BitStream relayed;
            viewID.Write(relayed);
            relayed.WriteBits(&mode, 3, true);
            relayed.Write0();
            const BitSize_t rest = stream.GetNumberOfUnreadBits();
            if (rest)
                relayed.Write(stream, rest);
            manager->RelayRemoteCallToPlayer(name, relayed, target);
            return;
        }
    }
    NetworkView* view = manager->FindViewByID(viewID);
    if (!view)
    {
        manager->NetworkError(FormatString("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                                           viewID.ToString().c_str()));
        return;
    }
    if (!manager->MayReceiveGroup(sender, view->GetGroup()))
    {
        manager->NetworkInfo(FormatString("RPC %s is ignored since the group of the network view is disabled.", name));
        return;
    }
    const BitSize_t arguments = stream.GetReadOffset();
    NetworkScriptBridge* bridge = GetNetworkScriptBridge();
    GameObject* gameObject = view->GetGameObjectPtr();
    // A server passes on and buffers only a call it can read against its declaration: what it
    // cannot read would reach every other player, and every later one from the buffer.
    const int receivers = mode & 3;
    const bool passedOn = manager->IsServer() && (receivers == kRPCOthers || receivers == kRPCAll || (mode & kRPCBuffered));
    if (passedOn && bridge && gameObject && !bridge->ReadRPCArguments(*gameObject, name, stream, *view))
    {
        manager->CountUnknown(sender, std::string("unreadable RPC ") + name,
                              FormatString("RPC '%s' from %s does not match its declaration: not passed on", name,
                                           sender.ToString().c_str()),
                              ID_RPC);
        return;
    }
    BitStream whole(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    whole.SetWriteOffset(parameters->numberOfBitsOfData);
    manager->RelayRemoteCall(name, mode, viewID, view->GetGroup(), parameters->remoteTimestamp, sender, whole);
    if (!bridge || !gameObject)
    {
        VOREL_ERROR_OBJECT(FormatString("RPC call '%s' cannot be invoked: no script runtime", name).c_str(),
                           view->GetInstanceID());
        return;
    }
    stream.SetReadOffset(arguments);
    bridge->InvokeRPC(*gameObject, name, stream, sender, viewID, parameters->remoteTimestamp, *view);
}
