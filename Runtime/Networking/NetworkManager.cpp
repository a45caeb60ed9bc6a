#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"

#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace NetworkKit;

namespace
{
const uint32_t kProtocolVersion = 1;

bool IsSet(const SystemAddress& address) { return !address.IsUnassigned() && address.binaryAddress != 0; }

SystemAddress Unassigned() { return UNASSIGNED_SYSTEM_ADDRESS; }
} // namespace

NetworkManager::NetworkManager(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Peer = RakPeerInterface::GetInstance();
    m_Peer->SetOccasionalPing(true);
    RegisterBuiltinRPCs();
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    delete m_ConnTester;
    if (m_Peer)
    {
        if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
            masterServer->OnManagerPeerDestroyed(m_Peer);
        if (m_UseNat)
            m_Peer->DetachPlugin(&m_NatPunchthrough);
        RakPeerInterface::DestroyInstance(m_Peer);
    }
    m_PingThread.Stop();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
}

ConnectionTester& NetworkManager::EnsureConnectionTester()
{
    if (!m_ConnTester)
        m_ConnTester = new ConnectionTester(*this, m_ConnTesterAddress);
    return *m_ConnTester;
}

void NetworkManager::SetConnectionTesterAddress(const SystemAddress& address)
{
    m_ConnTesterAddress = address;
    EnsureConnectionTester().SetAddress(address);
    m_ConnTesterStatus = kConnTestUndetermined;
}

int NetworkManager::TestConnection(bool forceNATTest, bool forceTest)
{
    // A stored error holds for the tester's hold from the start of the failed test, then a new
    // test runs.
    const bool errorExpired = m_ConnTesterStatus == kConnTestError && m_ConnTester &&
                              m_ConnTester->SecondsSinceStart() >= ConnectionTester::kErrorHoldSeconds;
    if (m_ConnTesterStatus != kConnTestUndetermined && !forceTest && !errorExpired)
        return m_ConnTesterStatus;
    m_ConnTesterStatus = EnsureConnectionTester().RunTest(forceNATTest);
    return m_ConnTesterStatus;
}

void NetworkManager::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    m_PrefabLookup.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabLookup[entry.second.GetInstanceID()] = entry.first;
}

void NetworkManager::NetworkError(const std::string& text) const
{
    if (m_DebugLevel >= 0)
        VOREL_ERROR(text.c_str());
}

void NetworkManager::NetworkInfo(const std::string& text) const
{
    if (m_DebugLevel >= 1)
        VOREL_LOG(text.c_str());
}

void NetworkManager::NetworkLog(const std::string& text) const
{
    if (m_DebugLevel >= 2)
        VOREL_LOG(text.c_str());
}

void NetworkManager::SendScriptMessage(const MessageIdentifier& message, int value, bool hasValue)
{
    MessageData data;
    if (hasValue)
        data = MessageData(kMessageParamInt, value);
    SendMessageToAllActiveGameObjects(message, data);
}

double NetworkManager::RealTime() const
{
    if (const TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtimeSinceStartup();
    return double(NetworkKit::GetTime()) / 1000.0;
}

double NetworkManager::GetTime() const { return double(m_Peer->GetTime()) / 1000.0; }

bool NetworkManager::StartupPeer(int connections, int listenPort)
{
    if (listenPort < 0 || listenPort > 65535 || connections < 0 || connections > 65535 - 2)
        return false;
    SocketDescriptor descriptor(uint16_t(listenPort), "");
    return m_Peer->Startup(uint16_t(connections), 1, &descriptor, 1, -99999);
}

bool NetworkManager::SendReliable(BitStream& stream, const SystemAddress& target)
{
    return m_Peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(target), false);
}

int NetworkManager::InitializeServer(int connections, int listenPort, bool useNat)
{
    Disconnect(200, false);
    m_MaxConnections = connections;
    SetUseNat(useNat);
    if (!StartupPeer(connections + 2, listenPort))
    {
        VOREL_ERROR("Failed to initialize network interface. Is the listen port already in use?");
        return kCreateSocketOrThreadFailure;
    }
    m_Peer->SetMaximumIncomingConnections(uint16_t(connections < 0 ? 0 : connections));
    m_PlayerID = 0;
    m_PlayerCounter = 0;
    m_SendGroups = ~0u;
    m_Allocator.Reset(50, m_MinimumAllocatableViewIDs, 0, -1);
    m_Allocator.AddServerBatch(m_Allocator.AssignBatch(0));
    m_PeerType = kServer;
    NetworkInfo("Running as server. Player ID is 0.");

    if (m_UseNat && !m_Peer->IsConnected(AddressOrGUID(m_FacilitatorAddress)))
    {
        ResolveServiceAddress(m_FacilitatorAddress, "", kCannotResolveFacilitatorMessage);
        if (!IsSet(m_FacilitatorAddress) ||
            !m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, 12, 500, 0))
            VOREL_ERROR("Failed to connect to NAT facilitator\n");
    }
    if (!m_UseProxy)
    {
        SendScriptMessage(Messages::OnServerInitialized, m_PlayerID);
        return kConnectionOK;
    }
    ResolveServiceAddress(m_ProxyAddress, "", kCannotResolveProxyMessage);
    if (!IsSet(m_ProxyAddress) ||
        !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                         int(m_ProxyPassword.size()), 0, 12, 500, 0))
        VOREL_ERROR(FormatString("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str()).c_str());
    return kConnectionOK;
}

void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsActive())
    {
        VOREL_ERROR("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->InitializeSecurity(nullptr, nullptr, nullptr, nullptr);
}

int NetworkManager::ConnectInternal(const std::string& ip, int port, const std::string& password)
{
    SetUseNat(false);
    if (port < 0 || port > 65535)
    {
        VOREL_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.");
        return kIncorrectParameters;
    }
    if (m_UseProxy)
    {
        ResolveServiceAddress(m_ProxyAddress, "", kCannotResolveProxyMessage);
        if (!IsSet(m_ProxyAddress) ||
            !m_Peer->Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(),
                             int(m_ProxyPassword.size()), 0, 12, 500, 0))
        {
            VOREL_ERROR(FormatString("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()).c_str());
            return kCreateSocketOrThreadFailure;
        }
        NetworkInfo(FormatString("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
        SystemAddress server(ip.c_str(), uint16_t(port));
        m_ServerAddress = server;
        if (!password.empty())
            m_ConnectPassword = password;
    }
    else if (!m_Peer->Connect(ip.c_str(), uint16_t(port), password.empty() ? nullptr : password.c_str(),
                              int(password.size()), 0, 12, 500, 0))
    {
        VOREL_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                    "connections.");
        return kIncorrectParameters;
    }
    NetworkInfo("Running as client. No player ID set yet.");
    return kConnectionOK;
}

int NetworkManager::Connect(const std::string& ip, int port, int listenPort, const std::string& password)
{
    Disconnect(200, true);
    if (!StartupPeer(2, listenPort))
    {
        VOREL_ERROR("Failed to initialize network connection before connecting.");
        return kCreateSocketOrThreadFailure;
    }
    return ConnectInternal(ip, port, password);
}

int NetworkManager::Connect(const std::vector<std::string>& ips, int port, int listenPort, const std::string& password)
{
    if (ips.empty())
    {
        VOREL_ERROR("Empty host IP list given in Connect\n");
        return kEmptyConnectTarget;
    }
    if (ips.size() == 1)
        return Connect(ips[0], port, listenPort, password);
    if (!password.empty())
        m_ConnectPassword = password;
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        if (!m_Peer->IsActive() && !StartupPeer(2, listenPort))
        {
            VOREL_ERROR("Failed to initialize network connection before connecting.");
            return kCreateSocketOrThreadFailure;
        }
        if (port >= 0 && port <= 65535 && m_Peer->Ping(ip.c_str(), uint16_t(port), false, 0))
            m_PingedAddresses.push_back(SystemAddress(ip.c_str(), uint16_t(port)));
        m_InternalConnectPending = true;
        m_InternalConnectStart = RealTime();
    }
    return kConnectionOK;
}

int NetworkManager::ConnectToGuid(const RakNetGUID& guid, int listenPort, const std::string& password)
{
    SetUseNat(true);
    Disconnect(200, true);
    if (!StartupPeer(2, listenPort))
    {
        VOREL_ERROR("Failed to initialize network connection before connecting.");
        return kCreateSocketOrThreadFailure;
    }
    ResolveServiceAddress(m_FacilitatorAddress, "", kCannotResolveFacilitatorMessage);
    if (!IsSet(m_FacilitatorAddress) ||
        !m_Peer->Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, 12, 500, 0))
    {
        VOREL_ERROR(FormatString("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()).c_str());
        return kCreateSocketOrThreadFailure;
    }
    NetworkInfo(FormatString("Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
    if (!password.empty())
        m_ConnectPassword = password;
    m_NatTarget = guid;
    return kConnectionOK;
}

void NetworkManager::Disconnect(int timeoutMS, bool resetSecurity)
{
    // The host's row goes before the peer shuts down.
    if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
    {
        masterServer->UnregisterHost();
        masterServer->DisconnectQueryPeer();
    }
    m_Peer->Shutdown(unsigned(timeoutMS < 0 ? 0 : timeoutMS), 0, LOW_PRIORITY);
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendScriptMessage(Messages::OnDisconnectedFromServer, ID_DISCONNECTION_NOTIFICATION);
    if (resetSecurity)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    for (NetworkViewListNode* node = m_AllViews.First(); node != &m_AllViews; node = node->Next())
        node->GetOwner()->ResetForConnection();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_SendGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = Unassigned();
    m_ConnectPassword.clear();
    m_PlayerID = -1;
    m_PlayerCounter = 0;
    m_LastSendTime = -1.0;
    m_InternalConnectPending = false;
    m_PingedAddresses.clear();
    m_UsedInitIndices.clear();
    m_RPCBuffer.clear();
    m_BufferShares.clear();
    m_BatchRequests.clear();
    m_UnknownSenders.clear();
    m_RefusedSenders.clear();
    m_RelayedSender = Unassigned();
    m_RelayedPort = 0;
}

void NetworkManager::CloseConnection(int playerID, bool notify)
{
    const NetworkPlayerEntry* player = FindPlayer(playerID);
    if (!player)
    {
        VOREL_ERROR("Couldn't close connection because the player is not connected.");
        return;
    }
    const SystemAddress address = player->address;
    m_Peer->CloseConnection(AddressOrGUID(address), notify, 0, LOW_PRIORITY);
    // The kit reports no disconnection for a connection this side closes: the player goes now.
    if (m_PeerType == kServer)
        ServerConnectionDisconnected(address);
    else
        ClientConnectionDisconnected(ID_DISCONNECTION_NOTIFICATION);
}

std::string NetworkManager::GetIncomingPassword()
{
    int length = 0;
    m_Peer->GetIncomingPassword(nullptr, &length);
    std::string password(size_t(length), '\0');
    if (length > 0)
        m_Peer->GetIncomingPassword(&password[0], &length);
    password.resize(size_t(length));
    return password;
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.c_str(), int(password.size()));
}

bool NetworkManager::IsPasswordProtected() { return !GetIncomingPassword().empty(); }

void NetworkManager::SetSendRate(float rate)
{
    if (!std::isfinite(rate) || !(rate > 0.0f))
    {
        VOREL_ERROR("Send rate must be above 0.");
        return;
    }
    m_SendRate = rate;
}

void NetworkManager::SetMaxConnections(int count)
{
    if (count == -1)
        count = int(m_Players.size());
    if (count < 0)
        count = 0;
    m_Peer->SetMaximumIncomingConnections(uint16_t(count > 65535 ? 65535 : count));
    m_MaxConnections = count;
}

void NetworkManager::SetMinimumAllocatableViewIDs(int count)
{
    if (count < 1)
    {
        VOREL_ERROR(FormatString("Minimum allocatable view IDs %d raised to 1.", count).c_str());
        count = 1;
    }
    m_MinimumAllocatableViewIDs = count;
    m_Allocator.SetMinimumFreeIDs(count);
}

void NetworkManager::SetUseNat(bool on)
{
    if (on == m_UseNat)
        return;
    m_UseNat = on;
    if (on)
        m_Peer->AttachPlugin(&m_NatPunchthrough);
    else
        m_Peer->DetachPlugin(&m_NatPunchthrough);
}

SystemAddress NetworkManager::GetFacilitatorAddress(bool resolve)
{
    if (resolve)
        ResolveServiceAddress(m_FacilitatorAddress, "", kCannotResolveFacilitatorMessage);
    return m_FacilitatorAddress;
}

void NetworkManager::ChangeFacilitatorAddress(const SystemAddress& address)
{
    m_Peer->CloseConnection(AddressOrGUID(m_FacilitatorAddress), true, 0, LOW_PRIORITY);
    m_PreviousFacilitator = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (m_Peer->IsConnected(AddressOrGUID(m_PreviousFacilitator), false, true) &&
        !m_Peer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, 0, 12, 500, 0))
        VOREL_ERROR("Internal problem connecting to new facilitator address");
}

std::vector<int> NetworkManager::GetConnections() const
{
    std::vector<int> ids;
    for (const NetworkPlayerEntry& player : m_Players)
        ids.push_back(player.playerID);
    return ids;
}

NetworkPlayerEntry* NetworkManager::FindPlayer(int playerID)
{
    for (NetworkPlayerEntry& player : m_Players)
        if (player.playerID == playerID)
            return &player;
    return nullptr;
}

NetworkPlayerEntry* NetworkManager::FindPlayerByAddress(const SystemAddress& address)
{
    for (NetworkPlayerEntry& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

int NetworkManager::GetPlayerIDFromAddress(const SystemAddress& address) const
{
    for (const NetworkPlayerEntry& player : m_Players)
        if (player.address == address)
            return player.playerID;
    return -1;
}

SystemAddress NetworkManager::GetPlayerAddress(int playerID) const
{
    for (const NetworkPlayerEntry& player : m_Players)
        if (player.playerID == playerID)
            return player.address;
    return Unassigned();
}

std::string NetworkManager::GetIPAddress(int playerID) const
{
    if (playerID == -2 && m_PeerType == kServer && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const SystemAddress address = GetPlayerAddress(playerID);
    return address.IsUnassigned() ? std::string() : address.ToString(false);
}

int NetworkManager::GetPort(int playerID) const
{
    if (playerID == -2 && m_PeerType == kServer && m_UseProxy)
        return m_RelayedPort;
    const SystemAddress address = GetPlayerAddress(playerID);
    return address.IsUnassigned() ? 0 : address.port;
}

std::string NetworkManager::GetGUID(int playerID) const
{
    if (playerID == -2 && m_PeerType == kServer && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    for (const NetworkPlayerEntry& player : m_Players)
        if (player.playerID == playerID)
            return player.guid;
    return "0";
}

std::string NetworkManager::GetExternalIP() const { return m_Peer->GetExternalID(Unassigned()).ToString(false); }
int NetworkManager::GetExternalPort() const { return m_Peer->GetExternalID(Unassigned()).port; }
int NetworkManager::GetLocalPort() const { return m_Peer->IsActive() ? m_Peer->GetInternalID(Unassigned()).port : 0; }
std::string NetworkManager::GetLocalGUID() const { return m_Peer->GetGuidFromSystemAddress(Unassigned()).ToString(); }
SystemAddress NetworkManager::GetLocalSystemAddress() const { return m_Peer->GetInternalID(Unassigned(), 0); }
int NetworkManager::GetLastPing(int playerID) const { return m_Peer->GetLastPing(AddressOrGUID(GetPlayerAddress(playerID))); }
int NetworkManager::GetAveragePing(int playerID) const { return GetLastPing(playerID); }

bool NetworkManager::GetSendingEnabled(int group) const
{
    return group >= 0 && group < 32 && (m_SendGroups & (1u << group)) != 0;
}

void NetworkManager::SetSendingEnabled(int group, bool on)
{
    if (group < 0 || group >= 32)
        return;
    m_SendGroups = on ? (m_SendGroups | (1u << group)) : (m_SendGroups & ~(1u << group));
}

void NetworkManager::SetSendingEnabled(int playerID, int group, bool on)
{
    NetworkPlayerEntry* player = FindPlayer(playerID);
    if (!player)
    {
        VOREL_ERROR("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group >= 32)
        return;
    NetworkInfo(FormatString(on ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
                             group, playerID));
    player->sendingGroups = on ? (player->sendingGroups | (1u << group)) : (player->sendingGroups & ~(1u << group));
}

void NetworkManager::SetReceivingEnabled(int playerID, int group, bool on)
{
    NetworkPlayerEntry* player = FindPlayer(playerID);
    if (!player)
    {
        VOREL_ERROR("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    if (group < 0 || group >= 32)
        return;
    player->receivingGroups = on ? (player->receivingGroups | (1u << group)) : (player->receivingGroups & ~(1u << group));
}

bool NetworkManager::MayReceiveGroup(const SystemAddress& address, int group) const
{
    for (const NetworkPlayerEntry& player : m_Players)
        if (player.address == address)
            return group >= 0 && group < 32 && (player.receivingGroups & (1u << group)) != 0;
    return false;
}

bool NetworkManager::MaySendToGroup(const SystemAddress& address, int group) const
{
    for (const NetworkPlayerEntry& player : m_Players)
        if (player.address == address)
            return group >= 0 && group < 32 && (player.sendingGroups & (1u << group)) != 0;
    NetworkInfo(FormatString("NetworkPlayer instance not found for address %s, probably not connected",
                             address.ToString().c_str()));
    return false;
}

void NetworkManager::QueuePing(PingTime* ping)
{
    ping->Retain();
    if (!m_PingThread.IsRunning() && m_PingQueue.empty())
        m_PingThread.Start(ping);
    else
        m_PingQueue.push_back(ping);
}

int NetworkManager::GetValidInitIndex()
{
    int index = -1;
    for (size_t i = 0; i < m_UsedInitIndices.size() && index < 0; ++i)
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            index = int(i);
        }
    if (index < 0)
    {
        m_UsedInitIndices.push_back(true);
        index = int(m_UsedInitIndices.size()) - 1;
    }
    PrepareViewsForIndex(index);
    return index;
}

NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    for (NetworkViewListNode* node = m_AllViews.First(); node != &m_AllViews; node = node->Next())
        if (node->GetOwner()->GetViewID() == viewID)
            return node->GetOwner();
    return nullptr;
}

void NetworkManager::PrepareViewsForIndex(int index)
{
    for (NetworkViewListNode* node = m_AllViews.First(); node != &m_AllViews; node = node->Next())
    {
        node->GetOwner()->SetScopeByIndex(index, true);
        node->GetOwner()->SetInitialStateSent(index, false);
    }
}

void NetworkManager::ServerConnectionDisconnected(const SystemAddress& address)
{
    NetworkPlayerEntry* player = FindPlayerByAddress(address);
    if (!player)
    {
        VOREL_ERROR("A client which was not in the connected player list disconnected. ???");
        return;
    }
    player->disconnecting = true;
    const int playerID = player->playerID;
    const int index = player->initIndex;
    SendScriptMessage(Messages::OnPlayerDisconnected, playerID);
    if (index >= 0 && size_t(index) < m_UsedInitIndices.size())
        m_UsedInitIndices[size_t(index)] = false;
    for (size_t i = 0; i < m_Players.size(); ++i)
        if (m_Players[i].playerID == playerID)
        {
            m_Players.erase(m_Players.begin() + long(i));
            break;
        }
}

void NetworkManager::ClientConnectionDisconnected(int reason)
{
    SendScriptMessage(Messages::OnDisconnectedFromServer, reason);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::RememberRefused(const SystemAddress& sender)
{
    m_RefusedSenders[sender] = ++m_SenderRecordsMade;
    if (m_RefusedSenders.size() > kMaxSenderRecords)
        m_RefusedSenders.erase(std::min_element(m_RefusedSenders.begin(), m_RefusedSenders.end(),
                                                [](const auto& a, const auto& b) { return a.second < b.second; }));
}

void NetworkManager::RefuseRelayed(const SystemAddress& relayed)
{
    RememberRefused(relayed);
    if (!FindPlayerByAddress(relayed))
        return;
    // The player learns it was dropped as a direct one does: a disconnection, here from its
    // server through the proxy.
    BitStream gone;
    gone.Write(uint8_t(ID_PROXY_SERVER_MESSAGE));
    gone.Write(relayed);
    gone.Write(uint8_t(ID_DISCONNECTION_NOTIFICATION));
    if (!SendReliable(gone, m_ProxyAddress))
        NetworkError(FormatString("Failed to tell the proxied client %s it was disconnected", relayed.ToString().c_str()));
    ServerConnectionDisconnected(relayed);
}

void NetworkManager::RefuseSender(int id, const SystemAddress& sender, const char* text)
{
    if (text)
        VOREL_ERROR(text);
    else
        VOREL_ERROR(FormatString("Malformed message %d from %s", id, sender.ToString().c_str()).c_str());
    // A relayed sender is refused alone: closing its connection would close the proxy's, and with
    // it every other relayed player.
    const NetworkPlayerEntry* player = FindPlayerByAddress(sender);
    if (m_PeerType == kServer && ((player && player->relayed) || (!m_RelayedSender.IsUnassigned() && sender == m_RelayedSender)))
    {
        RefuseRelayed(sender);
        return;
    }
    const bool wasPlayer = player != nullptr;
    RememberRefused(sender);
    // With the notification the sender learns at once; its further packets are discarded.
    m_Peer->CloseConnection(AddressOrGUID(sender), true, 0, LOW_PRIORITY);
    if (m_PeerType == kServer)
    {
        if (wasPlayer)
            ServerConnectionDisconnected(sender);
    }
    else if (m_PeerType == kClient)
    {
        if (wasPlayer)
            ClientConnectionDisconnected(ID_CONNECTION_LOST);
    }
    else if (!m_ServerAddress.IsUnassigned() && sender == m_ServerAddress)
    {
        // The server this client was waiting for broke the protocol: the attempt has failed.
        m_ServerAddress = Unassigned();
        SendScriptMessage(Messages::OnFailedToConnect, ID_CONNECTION_ATTEMPT_FAILED);
    }
}

void NetworkManager::Unhandled(int id, const SystemAddress& sender)
{
    CountUnknown(sender, std::to_string(id), FormatString("Unhandled message %d from %s", id, sender.ToString().c_str()), id);
}

void NetworkManager::CountUnknown(const SystemAddress& sender, const std::string& kind, const std::string& line, int id)
{
    auto found = m_UnknownSenders.find(sender);
    if (found == m_UnknownSenders.end())
    {
        if (m_UnknownSenders.size() >= kMaxSenderRecords)
            m_UnknownSenders.erase(std::min_element(m_UnknownSenders.begin(), m_UnknownSenders.end(),
                                                    [](const auto& a, const auto& b) { return a.second.made < b.second.made; }));
        found = m_UnknownSenders.emplace(sender, UnknownSender()).first;
        found->second.made = ++m_SenderRecordsMade;
    }
    UnknownSender& record = found->second;
    const int64_t second = int64_t(NetworkKit::GetTime() / 1000);
    auto logged = record.loggedSecond.find(kind);
    // The kinds are bounded too: those not logged this second are forgotten first, and beyond
    // the bound a new kind is counted without a line.
    if (logged == record.loggedSecond.end() && record.loggedSecond.size() >= kMaxLoggedKinds)
        for (auto it = record.loggedSecond.begin(); it != record.loggedSecond.end();)
            it = it->second != second ? record.loggedSecond.erase(it) : std::next(it);
    if ((logged == record.loggedSecond.end() && record.loggedSecond.size() < kMaxLoggedKinds) ||
        (logged != record.loggedSecond.end() && logged->second != second))
    {
        record.loggedSecond[kind] = second;
        NetworkError(line);
    }
    if (++record.count >= kMaxUnknownMessages)
    {
        m_UnknownSenders.erase(found);
        RefuseSender(id, sender, FormatString("Too many unknown messages from %s", sender.ToString().c_str()).c_str());
    }
}

void NetworkManager::MsgClientInit(Packet* packet, BitStream& stream, const SystemAddress& relayed)
{
    const bool isRelayed = !relayed.IsUnassigned();
    const SystemAddress playerAddress = isRelayed ? relayed : packet->systemAddress;
    uint32_t version = 0;
    if (m_PeerType != kServer || !stream.Read(version))
    {
        RefuseSender(ID_REQUEST_CLIENT_INIT, packet->systemAddress);
        return;
    }
    if (FindPlayerByAddress(playerAddress))
    {
        RefuseSender(ID_REQUEST_CLIENT_INIT, playerAddress);
        return;
    }
    NetworkLog(FormatString("Network protocol version %u connected", version));
    NetworkPlayerEntry player;
    player.playerID = ++m_PlayerCounter;
    player.initIndex = GetValidInitIndex();
    player.guid = packet->guid.ToString();
    player.address = playerAddress;
    player.relayed = isRelayed;

    BitStream reply;
    if (isRelayed)
    {
        NetworkInfo(FormatString("Registering new proxied client %s", relayed.ToString().c_str()));
        reply.Write(uint8_t(ID_PROXY_SERVER_MESSAGE));
        reply.Write(relayed);
    }
    m_Players.push_back(player);
    const int batchSize = m_Allocator.GetBatchSize() > 0 ? m_Allocator.GetBatchSize() : 50;
    const uint32_t count = uint32_t(m_MinimumAllocatableViewIDs - 1) / uint32_t(batchSize) + 1;
    // The batch owner table stays within the IDs the compact form can carry.
    const uint32_t tableLimit = NetworkViewID::kMaxAllocatedID / uint32_t(batchSize);
    reply.Write(uint8_t(ID_CLIENT_INIT));
    reply.Write(uint32_t(1));
    reply.Write(uint32_t(m_PlayerID));
    reply.Write(uint32_t(player.playerID));
    reply.Write(uint32_t(batchSize));
    std::vector<uint32_t> batches;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int batch = m_Allocator.AssignBatch(player.playerID);
        if (batch < 0 || uint32_t(batch) >= tableLimit)
            break;
        batches.push_back(uint32_t(batch));
    }
    reply.Write(uint32_t(batches.size()));
    for (uint32_t batch : batches)
        reply.Write(batch);
    NetworkLog(FormatString("Allocated %d batches of size %d for player %d", int(batches.size()), batchSize, player.playerID));
    if (SendReliable(reply, packet->systemAddress))
        NetworkInfo(FormatString("Sent initalization to player %d", player.playerID));
    else
        VOREL_ERROR("Failed to send initialization message to new client");
    // The buffered calls follow the initialization on the same ordered channel.
    SendRPCBuffer(player);
    SendScriptMessage(Messages::OnPlayerConnected, player.playerID);
}

void NetworkManager::MsgServerInit(Packet* packet)
{
    BitStream stream(packet->data, packet->length, false);
    uint8_t id = 0;
    uint32_t ignored = 0, serverID = 0, clientID = 0, batchSize = 0, count = 0;
    const bool headerRead = stream.Read(id) && stream.Read(ignored) && stream.Read(serverID) && stream.Read(clientID) &&
                            stream.Read(batchSize) && stream.Read(count);
    // Only the server this client dialled (or the proxy) may initialise it, once.
    const SystemAddress expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    if (!headerRead || m_PeerType != kDisconnected || packet->systemAddress != expected || batchSize == 0 ||
        batchSize > NetworkViewID::kMaxAllocatedID || uint64_t(count) * 32 > uint64_t(packet->length) * 8)
    {
        RefuseSender(ID_CLIENT_INIT, packet->systemAddress);
        return;
    }
    std::vector<uint32_t> batches(count);
    for (uint32_t& batch : batches)
        if (!stream.Read(batch) || uint64_t(batch + 1) * batchSize > NetworkViewID::kMaxAllocatedID)
        {
            RefuseSender(ID_CLIENT_INIT, packet->systemAddress);
            return;
        }
    m_PlayerID = int(clientID);
    m_Allocator.Reset(int(batchSize), m_MinimumAllocatableViewIDs, int(serverID), m_PlayerID);
    for (uint32_t batch : batches)
        m_Allocator.AddClientBatch(int(batch));
    NetworkPlayerEntry server;
    server.playerID = int(serverID);
    server.initIndex = 0;
    server.address = packet->systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendGroups = ~0u;
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendScriptMessage(Messages::OnConnectedToServer, 0, false);
    NetworkInfo(FormatString("Set player ID to %d\n", m_PlayerID));
}

void NetworkManager::MsgRemoveRPCs(Packet* packet)
{
    BitStream stream(packet->data, packet->length, false);
    uint8_t id = 0;
    int32_t playerID = 0;
    uint32_t groupMask = 0;
    NetworkViewID viewID;
    const NetworkPlayerEntry* sender = FindPlayerByAddress(packet->systemAddress);
    if (m_PeerType != kServer || !sender || !stream.Read(id) || !stream.Read(playerID) || !viewID.Read(stream) ||
        !stream.Read(groupMask))
    {
        RefuseSender(ID_REMOVE_RPCS, packet->systemAddress);
        return;
    }
    // A client removes only its own buffered calls.
    if (playerID != -1 && playerID != sender->playerID)
    {
        VOREL_ERROR(FormatString("Player %d may not remove the buffered calls of player %d", sender->playerID, playerID).c_str());
        return;
    }
    RemoveRPCs(sender->playerID, viewID, groupMask);
}

void NetworkManager::MsgStateUpdate(const unsigned char* data, unsigned int length, const SystemAddress& sender)
{
    BitStream stream(const_cast<unsigned char*>(data), length, false);
    uint8_t id = 0;
    bool ok = stream.Read(id);
    NetworkMessageInfo info;
    if (ok && id == ID_TIMESTAMP)
    {
        // The kit has already put the sender's time into this peer's clock.
        uint64_t time = 0;
        ok = stream.Read(time) && stream.Read(id);
        info.timestamp = double(time) / 1000.0;
    }
    NetworkViewID viewID;
    if (!ok || (id != ID_STATE_UPDATE && id != ID_STATE_INITIAL) || !viewID.Read(stream) ||
        (m_PeerType == kServer && !FindPlayerByAddress(sender)))
    {
        RefuseSender(ID_STATE_UPDATE, sender);
        return;
    }
    NetworkView* view = FindView(viewID);
    if (!view)
    {
        NetworkError(FormatString("Received state update for view id' %s' but the NetworkView doesn't exist",
                                  viewID.ToString().c_str()));
        return;
    }
    // Only the owner sends a view's state: on a server the player that owns it, on a client the
    // server.
    if ((m_PeerType == kServer && view->GetOwnerAddress() != sender) ||
        (m_PeerType == kClient && sender != m_ServerAddress))
    {
        RefuseSender(ID_STATE_UPDATE, sender);
        return;
    }
    if (!MayReceiveGroup(sender, view->GetGroup()))
        return;
    info.sender = GetPlayerIDFromAddress(sender);
    info.viewID = viewID;
    view->ReceiveState(stream, info, id);
}

void NetworkManager::MsgRelayed(Packet* packet)
{
    if (m_PeerType != kServer || !m_UseProxy || packet->systemAddress != m_ProxyAddress)
    {
        RefuseSender(ID_PROXY_MESSAGE, packet->systemAddress);
        return;
    }
    BitStream stream(packet->data, packet->length, false);
    uint8_t id = 0;
    SystemAddress relayed;
    if (!stream.Read(id) || !stream.Read(relayed) || packet->length < 8)
    {
        RefuseSender(ID_PROXY_MESSAGE, packet->systemAddress);
        return;
    }
    unsigned int innerOffset = 7;
    uint8_t inner = packet->data[7];
    // A refused relayed player's messages are discarded until the proxy reports it gone.
    if (m_RefusedSenders.count(relayed))
    {
        if (inner == ID_DISCONNECTION_NOTIFICATION)
            m_RefusedSenders.erase(relayed);
        return;
    }
    // Refusals while the relayed message is handled name the relayed player, not the proxy.
    struct RelayedScope
    {
        SystemAddress& held;
        RelayedScope(SystemAddress& slot, const SystemAddress& relayedSender) : held(slot) { held = relayedSender; }
        ~RelayedScope() { held = UNASSIGNED_SYSTEM_ADDRESS; }
    } scope(m_RelayedSender, relayed);
    if (inner == ID_TIMESTAMP)
    {
        if (packet->length < 17)
        {
            RefuseSender(ID_PROXY_MESSAGE, relayed);
            return;
        }
        inner = packet->data[16];
    }
    switch (inner)
    {
        case ID_RPC:
        {
            if (const char* error = m_Peer->HandleRPCPacket(packet->data + innerOffset, int(packet->length - innerOffset), relayed))
            {
                if (std::strncmp(error, "Malformed", 9) == 0)
                    RefuseSender(ID_RPC, relayed, FormatString("Error receiving proxy RPC: %s from %s", error,
                                                               relayed.ToString().c_str()).c_str());
                else
                    CountUnknown(relayed, std::string("RPC ") + error,
                                 FormatString("Error receiving proxy RPC: %s from %s", error, relayed.ToString().c_str()), ID_RPC);
            }
            break;
        }
        case ID_DISCONNECTION_NOTIFICATION:
        {
            const int playerID = GetPlayerIDFromAddress(relayed);
            NetworkInfo(FormatString("A proxied client has disconnected from this server. Player ID %d, IP %s", playerID,
                                     relayed.ToString().c_str()));
            ServerConnectionDisconnected(relayed);
            break;
        }
        case ID_STATE_UPDATE:
        case ID_STATE_INITIAL:
            NetworkLog(FormatString("State update from client %s, through proxy", relayed.ToString().c_str()));
            MsgStateUpdate(packet->data + innerOffset, packet->length - innerOffset, relayed);
            break;
        case ID_REQUEST_CLIENT_INIT:
        {
            BitStream innerStream(packet->data + 8, packet->length - 8, false);
            uint32_t version = 0;
            if (!innerStream.Read(version))
            {
                RefuseSender(ID_PROXY_MESSAGE, relayed);
                return;
            }
            NetworkLog(FormatString("Proxy version %u", version));
            BitStream again(packet->data + 7, packet->length - 7, false);
            uint8_t skip;
            again.Read(skip);
            MsgClientInit(packet, again, relayed);
            break;
        }
        default:
            NetworkError(FormatString("Unhandled relayed message %d from %s", inner, relayed.ToString().c_str()));
            break;
    }
}

void NetworkManager::MsgRelayServerInit(Packet* packet)
{
    BitStream stream(packet->data, packet->length, false);
    uint8_t id = 0;
    uint32_t version = 0;
    uint16_t port = 0;
    if (m_PeerType != kServer || !m_UseProxy || packet->systemAddress != m_ProxyAddress || !stream.Read(id) ||
        !stream.Read(version) || !stream.Read(port))
    {
        RefuseSender(ID_PROXY_SERVER_INIT, packet->systemAddress);
        return;
    }
    NetworkLog(FormatString("Proxy version %u", version));
    if (port != 0)
    {
        m_RelayedPort = port;
        NetworkLog(FormatString("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port)));
        SendScriptMessage(Messages::OnServerInitialized, -2);
    }
    else
    {
        NetworkLog("Failed to initialize relay service from proxy server. No available ports reported.");
        SendScriptMessage(Messages::OnServerInitialized, -1);
    }
}

void NetworkManager::HandleDisconnection(Packet* packet, int id)
{
    const SystemAddress& sender = packet->systemAddress;
    if ((m_PeerType == kServer && (sender == m_PreviousMasterServer || sender == m_PreviousFacilitator)) ||
        (IsSet(m_ConnTesterAddress) && sender == m_ConnTesterAddress))
        return;
    if (m_PeerType == kServer && IsSet(m_FacilitatorAddress) && sender == m_FacilitatorAddress)
    {
        if (m_Peer->Connect(sender.ToString(false).c_str(), sender.port, nullptr, 0, 0, 12, 500, 0))
            VOREL_LOG("Connection lost to NAT facilitator, reconnecting.\n");
        else
            VOREL_ERROR(FormatString("Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str()).c_str());
        return;
    }
    if (m_UseProxy && IsSet(m_ProxyAddress) && sender == m_ProxyAddress)
    {
        NetworkLog(FormatString("Lost connection to proxy server at %s", sender.ToString().c_str()));
        if (m_PeerType == kClient)
            ClientConnectionDisconnected(id);
        // The relayed players left with the proxy.
        if (m_PeerType == kServer)
        {
            std::vector<SystemAddress> relayed;
            for (const NetworkPlayerEntry& player : m_Players)
                if (player.relayed)
                    relayed.push_back(player.address);
            for (const SystemAddress& address : relayed)
                ServerConnectionDisconnected(address);
        }
        return;
    }
    if (m_PeerType == kServer)
    {
        if (!FindPlayerByAddress(sender))
            return;   // a connection that never introduced itself
        NetworkInfo(FormatString("A client has disconnected from this server. Player ID %d, IP %s",
                                 GetPlayerIDFromAddress(sender), sender.ToString().c_str()));
        ServerConnectionDisconnected(sender);
        return;
    }
    if (m_PeerType != kClient && sender != m_ServerAddress)
        return;
    VOREL_LOG("The server has disconnected from the client. Most likely the server has shut down.");
    ClientConnectionDisconnected(id);
}

void NetworkManager::ProcessPacket(Packet* packet)
{
    const SystemAddress& sender = packet->systemAddress;
    int id = packet->length > 0 ? packet->data[0] : -1;
    if (id == ID_TIMESTAMP && packet->length > 9)
        id = packet->data[9];
    // The master server talks to this peer for a host's registration.
    if (MasterServerInterface* masterServer = GetMasterServerInterfacePtr())
        if (IsSet(masterServer->GetMasterServerAddress()) && sender == masterServer->GetMasterServerAddress())
        {
            masterServer->ProcessPacket(packet);
            return;
        }
    if (!m_RefusedSenders.empty() && m_RefusedSenders.count(sender))
    {
        if (id != ID_NEW_INCOMING_CONNECTION && id != ID_CONNECTION_REQUEST_ACCEPTED)
            return;
        m_RefusedSenders.erase(sender);
    }
    switch (id)
    {
        case ID_PING: break;
        case ID_RPC:
            if (const char* error = m_Peer->HandleRPCPacket(packet->data, int(packet->length), sender))
            {
                // A packet that cannot be read drops its sender; an unknown name is only logged.
                if (std::strncmp(error, "Malformed", 9) == 0)
                    RefuseSender(ID_RPC, sender, FormatString("%s from %s", error, sender.ToString().c_str()).c_str());
                else
                    CountUnknown(sender, std::string("RPC ") + error, FormatString("%s from %s", error, sender.ToString().c_str()),
                                 ID_RPC);
            }
            break;
        case ID_CONNECTION_REQUEST_ACCEPTED:
        {
            const bool fromFacilitator = IsSet(m_FacilitatorAddress) && sender == m_FacilitatorAddress;
            const bool fromProxy = IsSet(m_ProxyAddress) && sender == m_ProxyAddress;
            if (m_UseNat && fromFacilitator && m_PeerType != kServer)
            {
                NetworkInfo(FormatString("Connected to facilitator at %s\n", sender.ToString().c_str()));
                NetworkInfo(FormatString("Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(),
                                         sender.ToString().c_str()));
                if (!m_NatPunchthrough.OpenNAT(m_NatTarget, sender))
                    VOREL_ERROR(FormatString("Failed to ask NAT facilitator %s for a punch through to %s\n",
                                             sender.ToString().c_str(), m_NatTarget.ToString().c_str()).c_str());
                break;
            }
            if (fromFacilitator && m_PeerType == kServer)
            {
                NetworkInfo(FormatString("Connected to facilitator at %s\n", sender.ToString().c_str()));
                m_NatPunchthrough.SetFacilitator(sender);
                break;
            }
            if (fromProxy && m_PeerType == kServer)
            {
                if (!m_UseProxy)
                {
                    VOREL_ERROR("Connected to proxy server but proxy support not enabled.");
                    break;
                }
                BitStream request;
                request.Write(uint8_t(ID_PROXY_SERVER_INIT));
                request.Write(uint32_t(1));
                if (!SendReliable(request, sender))
                    VOREL_ERROR("Failed to send server init to proxy server.");
                NetworkInfo(FormatString("Sending init req. to proxy server at %s", sender.ToString().c_str()));
                break;
            }
            if (m_PeerType == kServer)
            {
                RefuseSender(id, sender);
                break;
            }
            BitStream request;
            bool sent;
            if (!m_UseProxy)
            {
                request.Write(uint8_t(ID_REQUEST_CLIENT_INIT));
                request.Write(kProtocolVersion);
                sent = SendReliable(request, sender);
                m_ServerAddress = sender;
            }
            else
            {
                request.Write(uint8_t(ID_PROXY_INIT_MESSAGE));
                request.Write(uint32_t(1));
                request.Write(m_ServerAddress);
                request.Write(!m_ConnectPassword.empty());
                if (!m_ConnectPassword.empty())
                {
                    request.Write(uint32_t(m_ConnectPassword.size()));
                    request.Write(m_ConnectPassword.data(), unsigned(m_ConnectPassword.size()));
                }
                request.Write(m_UseNat);
                request.Write(uint32_t(1));
                sent = SendReliable(request, sender);
                NetworkInfo(FormatString("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
            }
            if (!sent)
                VOREL_ERROR("Failed to send client init to server.");
            NetworkInfo(FormatString("Connected to %s\n", sender.ToString().c_str()));
            break;
        }
        case ID_CONNECTION_ATTEMPT_FAILED:
            VOREL_ERROR(FormatString("The connection request to %s failed. Are you sure the server can be connected to?",
                                     sender.ToString().c_str()).c_str());
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        case ID_ALREADY_CONNECTED:
            NetworkError(FormatString("Failed to connect to %s because this system is already connected. This can occur "
                                      "when the network connection is disconnected too quickly for the remote system to "
                                      "receive the disconnect notification, for example when using Network.Disconnect(0).",
                                      sender.ToString().c_str()));
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        case ID_NEW_INCOMING_CONNECTION:
            if (m_ConnTester && IsSet(m_ConnTesterAddress) && sender == m_ConnTesterAddress)
            {
                // The tester reached this peer's port: the public-address test succeeded.
                if (m_ConnTester->GetTestKind() == ConnectionTester::kPublicAddressTest)
                {
                    m_ConnTesterStatus = kConnTestPublicIPIsConnectable;
                    m_ConnTester->ReportConnectable();
                }
                m_Peer->CloseConnection(AddressOrGUID(sender), true, 0, LOW_PRIORITY);
            }
            else if (m_PeerType == kServer)
                NetworkInfo(FormatString("New connection established (%s)", sender.ToString().c_str()));
            else
            {
                m_Peer->CloseConnection(AddressOrGUID(sender), true, 0, LOW_PRIORITY);
                NetworkError("New incoming connection but not a server.");
            }
            break;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            VOREL_ERROR("The system we attempted to connect to is not accepting new connections.");
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        case ID_DISCONNECTION_NOTIFICATION:
        case ID_CONNECTION_LOST: HandleDisconnection(packet, id); break;
        case ID_RSA_PUBLIC_KEY_MISMATCH:
            VOREL_ERROR("We preset an RSA public key which does not match what the system we connected to is using.");
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        case ID_CONNECTION_BANNED:
            VOREL_ERROR("We are banned from the system we attempted to connect to.");
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        case ID_INVALID_PASSWORD:
            if (IsSet(m_ProxyAddress) && sender == m_ProxyAddress)
                VOREL_ERROR("The proxy server is using a password and has refused our connection because we did not set "
                            "it correctly.");
            else
                VOREL_ERROR("The remote system is using a password and has refused our connection because we did not set "
                            "the correct password.");
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        case ID_MODIFIED_PACKET: VOREL_ERROR("A packet has been tampered with in transit."); break;
        case ID_PONG:
        {
            NetworkLog(FormatString("Received pong from %s", sender.ToString().c_str()));
            bool pinged = false;
            for (const SystemAddress& address : m_PingedAddresses)
                pinged = pinged || address == sender;
            // Only an address the candidate list pinged completes an internal connect.
            if (m_InternalConnectPending && pinged)
            {
                m_InternalConnectPending = false;
                m_PingedAddresses.clear();
                ConnectInternal(sender.ToString(false), sender.port, m_ConnectPassword);
            }
            break;
        }
        case ID_NAT_TARGET_NOT_CONNECTED:
        {
            BitStream stream(packet->data, packet->length, false);
            uint8_t skip = 0;
            RakNetGUID guid;
            if (!stream.Read(skip) || !stream.Read(guid))
            {
                RefuseSender(id, sender);
                break;
            }
            VOREL_ERROR(FormatString("NAT target %s not connected to NAT facilitator %s\n", guid.ToString().c_str(),
                                     sender.ToString().c_str()).c_str());
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        }
        case ID_NAT_CONNECTION_TO_TARGET_LOST:
            VOREL_ERROR(FormatString("Connection to target %s lost\n", packet->guid.ToString().c_str()).c_str());
            SendScriptMessage(Messages::OnFailedToConnect, id);
            break;
        case ID_NAT_PUNCHTHROUGH_FAILED:
            if (packet->length > 1 && (packet->data[1] & 0x80) != 0)
            {
                VOREL_ERROR(FormatString("Initiating NAT punchthrough attempt to target %s failed\n",
                                         packet->guid.ToString().c_str()).c_str());
                SendScriptMessage(Messages::OnFailedToConnect, id);
            }
            else
                VOREL_ERROR(FormatString("Receiving NAT punchthrough attempt from target %s failed\n",
                                         packet->guid.ToString().c_str()).c_str());
            break;
        case ID_NAT_PUNCHTHROUGH_SUCCEEDED:
            if (packet->length < 2)
            {
                RefuseSender(id, sender);
                break;
            }
            if (packet->data[1] != 0)
            {
                NetworkInfo(FormatString("Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str()));
                m_ServerAddress = sender;
                if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port,
                                     m_ConnectPassword.empty() ? nullptr : m_ConnectPassword.c_str(),
                                     int(m_ConnectPassword.size()), 0, 12, 500, 0))
                    VOREL_ERROR("Failed to connect. This is caused by an incorrect parameters, internal error or too "
                                "many existing connections.");
            }
            else
                NetworkInfo(FormatString("Successfully accepted NAT punchthrough connection from %s\n", sender.ToString().c_str()));
            break;
        case ID_STATE_UPDATE:
        case ID_STATE_INITIAL: MsgStateUpdate(packet->data, packet->length, sender); break;
        case ID_CLIENT_INIT: MsgServerInit(packet); break;
        case ID_REMOVE_RPCS: MsgRemoveRPCs(packet); break;
        case ID_REQUEST_CLIENT_INIT:
        {
            BitStream stream(packet->data, packet->length, false);
            uint8_t skip = 0;
            stream.Read(skip);
            MsgClientInit(packet, stream, Unassigned());
            break;
        }
        case ID_PROXY_MESSAGE: MsgRelayed(packet); break;
        case ID_PROXY_SERVER_INIT: MsgRelayServerInit(packet); break;
        default: Unhandled(packet->length > 0 ? packet->data[0] : -1, sender); break;
    }
}

void NetworkManager::FrameUpdate()
{
    m_Packet = m_MessageQueueRunning ? m_Peer->Receive() : nullptr;
    if (m_InternalConnectPending && RealTime() - m_InternalConnectStart > 5.0)
    {
        m_InternalConnectPending = false;
        m_PingedAddresses.clear();
        NetworkError("Unable to connect internally to NAT target(s), no response.");
        SendScriptMessage(Messages::OnFailedToConnect, kInternalDirectConnectFailed);
    }
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        PingTime* next = m_PingQueue.front();
        m_PingQueue.pop_front();
        m_PingThread.Start(next);
    }
    // The work of one frame is bounded: what a flood leaves waits in the kit's queue, whose
    // per-connection limit drops a sender that keeps flooding.
    int processed = 0;
    while (m_Packet)
    {
        ProcessPacket(m_Packet);
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = m_MessageQueueRunning && ++processed < kMaxPacketsPerFrame ? m_Peer->Receive() : nullptr;
    }
    if (m_ConnTester)
        m_ConnTesterStatus = m_ConnTester->Update();
    if (m_Peer->IsActive())
    {
        const double now = RealTime();
        if (now > m_LastSendTime + 1.0 / double(m_SendRate) && !m_Players.empty())
        {
            m_LastSendTime = now;
            for (NetworkViewListNode* node = m_SynchronizedViews.First(); node != &m_SynchronizedViews;)
            {
                NetworkView* view = node->GetOwner();
                node = node->Next();
                // A view without an ID is not networked; a client sends only the views it owns
                // (the server refuses any other).
                if (!GetSendingEnabled(view->GetGroup()) || view->GetViewID() == NetworkViewID::Unassigned())
                    continue;
                if (m_PeerType == kClient && m_Allocator.FindOwner(view->GetViewID()) != m_PlayerID)
                    continue;
                if (m_PeerType == kServer)
                    view->BroadcastState();
                else if (m_PeerType == kClient)
                    view->SendState(m_ServerAddress, false);
            }
        }
    }
}

void NetworkManager::ResetSettings()
{
    m_MinimumAllocatableViewIDs = 100;
    m_Allocator.SetMinimumFreeIDs(100);
    SetUseNat(false);
    m_FacilitatorAddress = SystemAddress(0u, kDefaultFacilitatorPort);
    m_ConnTesterAddress = SystemAddress(0u, kDefaultConnectionTesterPort);
    m_MaxConnections = 0;
    m_ProxyAddress = SystemAddress(0u, kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::BeforeQuit()
{
    Disconnect(100, false);
    delete m_ConnTester;
    m_ConnTester = nullptr;
    m_ConnTesterStatus = kConnTestUndetermined;
    ResetSettings();
    m_PingThread.Stop();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)
VOREL_IMPLEMENT_CLASS(NetworkManager, nullptr, nullptr, nullptr)

NetworkManager* GetNetworkManagerPtr()
{
    return dynamic_cast<NetworkManager*>(GetManagerFromContext(ManagerSlot::NetworkManager));
}

namespace
{
void RegisterNetworkClasses()
{
    if (!HasClassImplementation(NetworkManager::kClassID))
        RegisterClassImplementation(NetworkManager::GetClassImplementation());
    if (!HasClassImplementation(NetworkView::kClassID))
        RegisterClassImplementation(NetworkView::GetClassImplementation());
    if (!HasClassImplementation(MasterServerInterface::kClassID))
        RegisterClassImplementation(MasterServerInterface::GetClassImplementation());
}
} // namespace

void RegisterNetworkManagerClass()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&RegisterNetworkClasses);
}
