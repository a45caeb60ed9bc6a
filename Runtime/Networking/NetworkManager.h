#pragma once

// Class 149, the global manager of slot 13 that owns the one network-kit peer of the high-level
// networking layer: it starts a server or connects a client (one address, a list of candidate
// addresses where the first that answers a ping wins, or through the relay proxy), keeps the
// player table with the initialization indices, hands view-ID batches to new clients, dispatches
// every arriving packet once per frame and tells scripts about connection events through
// messages to every active game object. Main thread only (the ping thread excepted).

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/NatPunchthrough.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Networking/NetworkUtilities.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectListNode.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// The engine's own message IDs.
enum NetworkMessageID : unsigned char
{
    ID_STATE_UPDATE = 127,
    ID_STATE_INITIAL = 128,
    ID_CLIENT_INIT = 129,
    ID_REMOVE_RPCS = 130,
    ID_REQUEST_CLIENT_INIT = 131,
    ID_PROXY_INIT_MESSAGE = 132,
    ID_PROXY_CLIENT_MESSAGE = 133,
    ID_PROXY_SERVER_MESSAGE = 134,
    ID_PROXY_MESSAGE = 135,
    ID_PROXY_SERVER_INIT = 136,
    ID_CONNECTION_TEST_REQUEST = 253,
    ID_CONNECTION_TEST_PORT_BLOCKED = 254
};

enum NetworkPeerType
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2
};

// Results of the connection calls and values of "OnFailedToConnect" the manager makes itself.
enum NetworkConnectionResult
{
    kConnectionOK = 0,
    kCreateSocketOrThreadFailure = -2,
    kIncorrectParameters = -3,
    kEmptyConnectTarget = -4,
    kInternalDirectConnectFailed = -5
};

// An asset GUID: four 32-bit words, ordered as unsigned numbers, first word first.
struct NetworkAssetGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    bool operator<(const NetworkAssetGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
    bool operator==(const NetworkAssetGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
};

struct NetworkPlayerEntry
{
    int playerID = 0;
    int initIndex = 0;
    NetworkKit::SystemAddress address;
    uint32_t receivingGroups = ~0u;
    uint32_t sendingGroups = ~0u;
    bool disconnecting = false;
    bool relayed = false;
    std::string guid;
};

class NetworkView;
class ConnectionTester;
class DeltaStatePacker;
class Behaviour;
class Transform;
typedef ObjectListNode<NetworkView> NetworkViewListNode;

// What the receiver of a state message or RPC knows about it: the sender's time in this peer's
// clock (seconds; -1.0 when the message carried no time stamp), the sender's player ID (-1 when
// unknown) and the view.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

// The scripting layer's half of the network views: the state of an observed script, the
// invocation of an arriving RPC on a game object's scripts and "OnNetworkInstantiate". Installed
// by the scripting layer (SetNetworkScriptBridge); without one, scripts are not synchronised and
// arriving RPCs are logged as not invocable.
class NetworkScriptBridge
{
public:
    virtual ~NetworkScriptBridge() = default;
    // Serializes the script's state through the packer; answers whether anything was written.
    virtual bool SerializeScriptState(Behaviour& script, DeltaStatePacker& packer, const NetworkMessageInfo& info) = 0;
    // Runs the call on the game object's scripts, the stream positioned at the arguments.
    virtual bool InvokeRPC(GameObject& gameObject, const char* name, NetworkKit::BitStream& stream,
                           const NetworkKit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                           NetworkView& view) = 0;
    // Calls "OnNetworkInstantiate" on the scripts of the new hierarchy.
    virtual void SendOnNetworkInstantiate(Transform& root, const NetworkKit::SystemAddress& sender, uint64_t timestamp) = 0;
    // Reads the call's arguments, the stream positioned at them, against the declarations of the
    // game object's scripts without running anything; false (logged as an invocation would log it)
    // when no script declares the call or its arguments cannot be read. A server passes a call on
    // only when this answers true. This base accepts every call.
    virtual bool ReadRPCArguments(GameObject& gameObject, const char* name, NetworkKit::BitStream& stream,
                                  NetworkView& view)
    {
        (void)gameObject, (void)name, (void)stream, (void)view;
        return true;
    }
};
void SetNetworkScriptBridge(NetworkScriptBridge* bridge);
NetworkScriptBridge* GetNetworkScriptBridge();

// A buffered call, replayed to every player that joins later.
struct RPCBufferEntry
{
    std::string name;
    NetworkViewID viewID;
    int sender = 0;
    uint32_t group = 0;
    // The parameters, byte-wise.
    std::vector<uint8_t> parameters;
};

// RPC modes: the low two bits choose the receivers, bit value 4 buffers the call.
enum RPCMode
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCSpecificPlayer = 3,
    kRPCBuffered = 4
};

class NetworkManager : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::map<NetworkAssetGUID, PPtr<GameObject>> PrefabMap;

    NetworkManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    bool BooleanClassQuery() const override { return true; }
    void FrameUpdate() override;
    void BeforeQuit() override;

    // Connection operations.
    int InitializeServer(int connections, int listenPort, bool useNat);
    void InitializeSecurity();
    int Connect(const std::string& ip, int port, int listenPort, const std::string& password);
    int Connect(const std::vector<std::string>& ips, int port, int listenPort, const std::string& password);
    int ConnectToGuid(const NetworkKit::RakNetGUID& guid, int listenPort, const std::string& password);
    void Disconnect(int timeoutMS, bool resetSecurity);
    void CloseConnection(int playerID, bool notify);

    // Settings.
    std::string GetIncomingPassword();
    void SetIncomingPassword(const std::string& password);
    bool IsPasswordProtected();
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_SendRate; }
    // Refuses a rate that is not finite or not above 0 (the old rate stays).
    void SetSendRate(float rate);
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool run) { m_MessageQueueRunning = run; }
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int count);
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    // Stores at least 1 (a lower value is logged and raised).
    void SetMinimumAllocatableViewIDs(int count);
    bool GetUseNat() const { return m_UseNat; }
    void SetUseNat(bool on);
    // The punch-through client: attached to the peer while use NAT is on.
    NetworkKit::NatPunchthroughClient& GetNatPunchthroughClient() { return m_NatPunchthrough; }
    NetworkKit::SystemAddress GetFacilitatorAddress(bool resolve);
    void SetFacilitatorAddress(const NetworkKit::SystemAddress& address) { m_FacilitatorAddress = address; }
    NetworkKit::SystemAddress GetConnTesterAddress() const { return m_ConnTesterAddress; }
    // Stores the address, creates the tester when needed and resets it and the stored result.
    void SetConnectionTesterAddress(const NetworkKit::SystemAddress& address);
    // The stored result unless a test is forced (or a stored error is older than the tester's
    // hold); otherwise the result of a new test (-1 while it runs).
    int TestConnection(bool forceNATTest, bool forceTest);
    int GetConnectionTestResult() const { return m_ConnTesterStatus; }
    // The tester, created on first use; null before.
    ConnectionTester* GetConnectionTester() { return m_ConnTester; }
    ConnectionTester& EnsureConnectionTester();
    NetworkKit::SystemAddress GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const NetworkKit::SystemAddress& address) { m_ProxyAddress = address; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool on) { m_UseProxy = on; }
    std::string GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    double GetTime() const;

    // Queries.
    int GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetConnectionCount() const { return int(m_Players.size()); }
    std::vector<int> GetConnections() const;
    const std::vector<NetworkPlayerEntry>& GetPlayers() const { return m_Players; }
    std::string GetIPAddress(int playerID) const;
    int GetPort(int playerID) const;
    std::string GetGUID(int playerID) const;
    std::string GetExternalIP() const;
    int GetExternalPort() const;
    int GetLocalPort() const;
    std::string GetLocalGUID() const;
    NetworkKit::SystemAddress GetLocalSystemAddress() const;
    int GetLastPing(int playerID) const;
    int GetAveragePing(int playerID) const;
    int GetRelayedPort() const { return m_RelayedPort; }
    bool IsInternalConnectPending() const { return m_InternalConnectPending; }

    // Groups 0 to 31; any other group selects nothing.
    bool GetSendingEnabled(int group) const;
    void SetSendingEnabled(int group, bool on);
    void SetSendingEnabled(int playerID, int group, bool on);
    void SetReceivingEnabled(int playerID, int group, bool on);
    bool MayReceiveGroup(const NetworkKit::SystemAddress& address, int group) const;
    bool MaySendToGroup(const NetworkKit::SystemAddress& address, int group) const;

    // Lookups.
    NetworkPlayerEntry* FindPlayer(int playerID);
    NetworkPlayerEntry* FindPlayerByAddress(const NetworkKit::SystemAddress& address);
    int GetPlayerIDFromAddress(const NetworkKit::SystemAddress& address) const;
    NetworkKit::SystemAddress GetPlayerAddress(int playerID) const;
    const std::vector<bool>& GetInitIndices() const { return m_UsedInitIndices; }
    ViewIDBatchAllocator& GetViewIDAllocator() { return m_Allocator; }
    void SetPreviousMasterServerAddress(const NetworkKit::SystemAddress& address) { m_PreviousMasterServer = address; }
    void ChangeFacilitatorAddress(const NetworkKit::SystemAddress& address);
    // Takes a reference to the ping; runs it at once when the ping thread is idle, else queues it.
    void QueuePing(PingTime* ping);
    bool IsPingThreadRunning() const { return m_PingThread.IsRunning(); }
    NetworkKit::RakPeerInterface* GetPeer() { return m_Peer; }
    // The senders the records of unknown messages and of refusals hold now.
    size_t GetUnknownSenderRecordCount() const { return m_UnknownSenders.size(); }
    size_t GetRefusedSenderRecordCount() const { return m_RefusedSenders.size(); }

    PrefabMap& GetPrefabMap() { return m_AssetToPrefab; }
    const std::map<int, NetworkAssetGUID>& GetPrefabLookup() const { return m_PrefabLookup; }

    // The view lists: every loaded view, and the enabled views that synchronise state or not.
    NetworkViewListNode& GetAllViews() { return m_AllViews; }
    NetworkViewListNode& GetSynchronizedViews() { return m_SynchronizedViews; }
    NetworkViewListNode& GetUnsynchronizedViews() { return m_UnsynchronizedViews; }
    // The loaded view with the ID, or null.
    NetworkView* FindView(const NetworkViewID& viewID);

    // Logs gated by the debug level: errors from 0, information from 1, full detail from 2.
    void NetworkError(const std::string& text) const;
    void NetworkInfo(const std::string& text) const;
    void NetworkLog(const std::string& text) const;

    // Reacts to one packet (the dispatch of FrameUpdate).
    void ProcessPacket(NetworkKit::Packet* packet);

    // Remote procedure calls. Every call travels reliable ordered on channel 0 with high priority.
    // Sends from this peer by mode: a server to every player (buffered with bit 4), a client to
    // the server.
    void SendRemoteCall(const char* name, int mode, const NetworkKit::BitStream& parameters, const NetworkViewID& viewID,
                        int group);
    // Sends to one player when its sending groups include the group.
    void SendRemoteCallToTarget(const char* name, const NetworkPlayerEntry& target,
                                const NetworkKit::BitStream& parameters, int group);
    // Sends to every player but the one at the excluded address (null time stamp: none).
    void BroadcastRPC(const char* name, const NetworkKit::BitStream& parameters, NetworkKit::PacketPriority priority,
                      const NetworkKit::SystemAddress& excluded, const NetworkKit::RakNetTime* timestamp, int group);
    // Server: passes a client's call on to the other players (modes 1, 2, 5, 6) with the sender's
    // time stamp and buffers it (bit 4).
    void RelayRemoteCall(const char* name, int mode, const NetworkViewID& viewID, int group,
                         NetworkKit::RakNetTime timestamp, const NetworkKit::SystemAddress& sender,
                         const NetworkKit::BitStream& parameters);
    // Server: passes a client's targeted call on to its target with the current time.
    void RelayRemoteCallToPlayer(const char* name, const NetworkKit::BitStream& parameters, int playerID);
    // Appends a call to the buffer unless the sender's share is full (at most kMaxBufferedCalls
    // calls and kMaxBufferedBytes parameter bytes per sending player).
    void AddRPCToBuffer(const char* name, int sender, const NetworkViewID& viewID, int group,
                        const NetworkKit::BitStream& parameters);
    // Replays the buffer to the player, every entry with the time the replay started.
    void SendRPCBuffer(const NetworkPlayerEntry& player);
    // Removes the buffered calls of the player (-1 any) on the view (unassigned: any) whose group
    // is in the mask; a client asks the server (130) instead.
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    void RegisterRPC(const char* name, NetworkKit::RPCFunction function);
    const std::vector<RPCBufferEntry>& GetRPCBuffer() const { return m_RPCBuffer; }
    // The handler of calls made through network views: reads the view ID and mode, relays
    // targeted calls, passes others on (server) and invokes them on the view's game object.
    static void ReceiveRPC(NetworkKit::RPCParameters* parameters);

    // Network instantiation and destruction. The clone of the prefab (a game object or one of its
    // components) on every peer, with the same view IDs; null when refused.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    Object* InstantiateFromStream(NetworkKit::BitStream& stream, const NetworkKit::SystemAddress& sender,
                                  NetworkKit::RakNetTime timestamp);
    void Destroy(const NetworkViewID& viewID);
    void DestroyPlayerObjects(int playerID);
    // The view with the ID among the enabled views, or null (logged).
    NetworkView* FindViewByID(const NetworkViewID& viewID);
    // A view ID from this peer's batches (requesting more when few are left); unassigned when
    // none is free.
    NetworkViewID AllocateViewID();
    NetworkViewID GetFreeSceneViewID();
    // The ID unless it is no scene ID, is scene ID 0 or another enabled view has it: then a free
    // scene ID (logged).
    NetworkViewID ValidateSceneViewID(NetworkView* view, const NetworkViewID& viewID);
    bool WasViewIdAllocatedByMe(const NetworkViewID& viewID) const { return m_Allocator.FindOwner(viewID) == m_PlayerID; }
    int GetViewIDOwner(const NetworkViewID& viewID) const { return m_Allocator.FindOwner(viewID); }
    // Counts (ids null) or assigns, in hierarchy order, the network views under the transform.
    int AssignViewIDs(Transform& root, const NetworkViewID* ids, int count, bool assign);
    // Registers a prefab for network instantiation under the GUID.
    void AddPrefab(const NetworkAssetGUID& guid, GameObject& prefab);

    // Most unknown messages (unknown IDs, unknown RPC names, calls that do not match their
    // declaration) one sender may send before it is dropped.
    static constexpr int kMaxUnknownMessages = 1000;
    // Most senders the records of unknown messages and of refused senders each keep; beyond, the
    // oldest record goes.
    static constexpr size_t kMaxSenderRecords = 1024;
    // Most kinds of unknown message (IDs, RPC names) one sender's record tells apart for its lines.
    static constexpr size_t kMaxLoggedKinds = 64;
    // Most packets one frame update takes from the kit.
    static constexpr int kMaxPacketsPerFrame = 1024;
    // Per sending player: most buffered calls and parameter bytes.
    static constexpr int kMaxBufferedCalls = 4096;
    static constexpr size_t kMaxBufferedBytes = size_t(4) << 20;
    // Per player: most requested view-ID batches not yet used, and the number of those plus the
    // requests refused since at which the player is dropped.
    static constexpr int kMaxUnusedRequestedBatches = 16;
    static constexpr int kMaxBatchRequests = 64;

private:
    void SendScriptMessage(const MessageIdentifier& message, int value, bool hasValue = true);
    bool StartupPeer(int connections, int listenPort);
    int ConnectInternal(const std::string& ip, int port, const std::string& password);
    bool SendReliable(NetworkKit::BitStream& stream, const NetworkKit::SystemAddress& target);
    int GetValidInitIndex();
    // Puts every view's scope bit of a new player's index in scope and its initial state unsent.
    void PrepareViewsForIndex(int index);
    void ServerConnectionDisconnected(const NetworkKit::SystemAddress& address);
    void ClientConnectionDisconnected(int reason);
    void HandleDisconnection(NetworkKit::Packet* packet, int id);
    // Logs "Malformed message" (or the given text), drops the sender and, on a server, removes
    // its player.
    void RefuseSender(int id, const NetworkKit::SystemAddress& sender, const char* text = nullptr);
    void Unhandled(int id, const NetworkKit::SystemAddress& sender);
    // Counts one unknown or unreadable message of the sender: the line (at most once a second per
    // sender and kind) and, at the bound, the sender refused.
    void CountUnknown(const NetworkKit::SystemAddress& sender, const std::string& kind, const std::string& line, int id);
    // Refuses a player relayed by the proxy: its relayed messages are discarded until the proxy
    // reports it gone, it is told it was disconnected and its player is removed; the link to the
    // proxy stays.
    void RefuseRelayed(const NetworkKit::SystemAddress& relayed);
    void RememberRefused(const NetworkKit::SystemAddress& sender);
    void MsgClientInit(NetworkKit::Packet* packet, NetworkKit::BitStream& stream,
                       const NetworkKit::SystemAddress& relayed);
    void MsgServerInit(NetworkKit::Packet* packet);
    void MsgRemoveRPCs(NetworkKit::Packet* packet);
    void MsgStateUpdate(const unsigned char* data, unsigned int length, const NetworkKit::SystemAddress& sender);
    void MsgRelayed(NetworkKit::Packet* packet);
    void MsgRelayServerInit(NetworkKit::Packet* packet);
    void ResetSettings();
    double RealTime() const;
    bool SendRPCTo(const char* name, const NetworkKit::BitStream& parameters, const NetworkPlayerEntry& target,
                   NetworkKit::PacketPriority priority, const NetworkKit::RakNetTime* timestamp);
    static void RPCNetworkInstantiate(NetworkKit::RPCParameters* parameters);
    static void RPCNetworkDestroy(NetworkKit::RPCParameters* parameters);
    static void RPCRequestViewIDBatch(NetworkKit::RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(NetworkKit::RPCParameters* parameters);
    void RegisterBuiltinRPCs();
    // The player's requested batches that no view uses yet.
    int UnusedRequestedBatches(int playerID);
    // Reports parameters that cannot be read or that a client may not send (malformed).
    Object* InstantiateFromStream(NetworkKit::BitStream& stream, const NetworkKit::SystemAddress& sender,
                                  NetworkKit::RakNetTime timestamp, bool& malformed);

    bool m_MessageQueueRunning = true;
    float m_SendRate = 15.0f;
    double m_LastSendTime = -1.0;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_PlayerCounter = 0;
    int m_MinimumAllocatableViewIDs = 100;
    NetworkKit::RakPeerInterface* m_Peer = nullptr;
    NetworkKit::Packet* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    NetworkKit::SystemAddress m_ServerAddress;
    std::string m_ConnectPassword;
    NetworkKit::RakNetGUID m_NatTarget;
    std::vector<NetworkPlayerEntry> m_Players;
    int m_DebugLevel = 0;
    ViewIDBatchAllocator m_Allocator;
    uint32_t m_SendGroups = 0;
    bool m_UseNat = false;
    NetworkKit::NatPunchthroughClient m_NatPunchthrough;
    NetworkKit::SystemAddress m_FacilitatorAddress{0u, kDefaultFacilitatorPort};
    bool m_InternalConnectPending = false;
    double m_InternalConnectStart = 0.0;
    std::vector<NetworkKit::SystemAddress> m_PingedAddresses;
    NetworkKit::SystemAddress m_PreviousMasterServer;
    NetworkKit::SystemAddress m_PreviousFacilitator;
    std::vector<bool> m_UsedInitIndices;
    NetworkKit::SystemAddress m_ConnTesterAddress{0u, kDefaultConnectionTesterPort};
    ConnectionTester* m_ConnTester = nullptr;
    int m_ConnTesterStatus = -1;
    int m_MaxConnections = 0;
    PingThread m_PingThread;
    std::deque<PingTime*> m_PingQueue;
    NetworkKit::SystemAddress m_ProxyAddress{0u, kDefaultProxyPort};
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayedPort = 0;
    PrefabMap m_AssetToPrefab;
    std::map<int, NetworkAssetGUID> m_PrefabLookup;
    // Unknown messages per sender: the count and, per kind (message ID or RPC name), the second
    // last logged; the order of the record's making, so the oldest can go.
    struct UnknownSender
    {
        int count = 0;
        uint64_t made = 0;
        std::map<std::string, int64_t> loggedSecond;
    };
    std::map<NetworkKit::SystemAddress, UnknownSender> m_UnknownSenders;
    // Senders refused and closed, with the order of their refusal: the packets of theirs still
    // queued are discarded until they connect again (a relayed player: until the proxy reports it
    // gone).
    std::map<NetworkKit::SystemAddress, uint64_t> m_RefusedSenders;
    uint64_t m_SenderRecordsMade = 0;
    // The relayed sender of the message the server is handling (unassigned outside one): a
    // refusal of that address refuses the relayed player, not the proxy.
    NetworkKit::SystemAddress m_RelayedSender;
    std::vector<RPCBufferEntry> m_RPCBuffer;
    // Per sending player: buffered calls and parameter bytes, and whether "full" was logged.
    struct BufferShare
    {
        int calls = 0;
        size_t bytes = 0;
        bool fullLogged = false;
    };
    std::map<int, BufferShare> m_BufferShares;
    // Per player: the batches handed out on request, and the requests made.
    struct BatchRequests
    {
        std::vector<int> batches;
        int refused = 0;
    };
    std::map<int, BatchRequests> m_BatchRequests;
    NetworkViewListNode m_AllViews;
    NetworkViewListNode m_SynchronizedViews;
    NetworkViewListNode m_UnsynchronizedViews;
};

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_SendRate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

// The manager of slot 13 when it is the real one, else null.
NetworkManager* GetNetworkManagerPtr();
// Adds the class to the registration run (once).
void RegisterNetworkManagerClass();
