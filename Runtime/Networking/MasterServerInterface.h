#pragma once

// Class 155, the global manager of slot 14: the client of a master server, a lookup service with
// one table of hosts per game type. A server registers itself (through a database client on the
// network manager's peer, so the row carries the server's own address) and keeps its row current;
// a client asks for the host list of a game type on a query peer of its own and reads the rows
// back as HostData. Results reach scripts as messages to every active game object. Main thread
// only; times in whole seconds of a monotonic clock (tests inject one).

#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4
};

// The master server's own messages.
enum MasterServerMessageID : unsigned char
{
    ID_MASTER_SERVER_SET_GUID = 200,
    ID_MASTER_SERVER_REDIRECT = 201,
    ID_MASTER_SERVER_MESSAGE = 202
};

class MasterServerInterface : public GlobalGameManager
{
    VOREL_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::function<int64_t()> Clock;

    // The columns of a host-list row: the eight host-data cells at 4 to 11, the GUID text at 12.
    enum
    {
        kHostDataColumn = 4,
        kGuidColumn = 12,
        kHostDataCells = 8
    };
    // A request or registration older than this leaves the query peer idle; it is shut down.
    static constexpr int64_t kQueryPeerIdleSeconds = 20;
    static constexpr int64_t kRegistrationDebounceSeconds = 2;

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void FrameUpdate() override;
    void BeforeQuit() override;

    void QueryHostList(const std::string& gameType);
    std::vector<HostData> GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void DisconnectQueryPeer();
    void ProcessPacket(NetworkKit::Packet* packet);
    // The network manager's peer is going away: the registration client forgets it.
    void OnManagerPeerDestroyed(NetworkKit::RakPeerInterface* peer);

    // Settings.
    std::string GetMasterServerAddressText() const { return m_Address.ToString(false); }
    int GetMasterServerPort() const { return m_Address.port; }
    // The text goes through SystemAddress::SetBinaryAddress (host names are looked up).
    void SetMasterServerAddress(const std::string& address);
    void SetMasterServerPort(int port) { m_Address.port = uint16_t(port); }
    const NetworkKit::SystemAddress& GetMasterServerAddress() const { return m_Address; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool on) { m_DedicatedServer = on; }

    // Queries, for the script API and tests.
    int GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationConnectPending() const { return m_RegistrationPending; }
    bool IsHostListRequestPending() const { return m_HostListRequestPending; }
    const std::string& GetGameType() const { return m_GameType; }
    const NetworkKit::DatabaseCellUpdate* GetHostDataCells() const { return m_HostData; }
    NetworkKit::RakPeerInterface& GetQueryPeer() { return *m_QueryPeer; }
    void SetClockForTests(Clock clock) { m_Clock = std::move(clock); }

private:
    int64_t Now() const;
    void ConnectQueryPeer();
    // Connects the network manager's peer to the master server for a registration.
    void ConnectManagerPeer();
    bool ManagerPeerReady() const;
    // Recomputes the eight cells; false when nothing changed.
    bool BuildHostData();
    void ReadHostList(NetworkKit::Packet* packet);
    // Logs the refusal and closes both peers' connections to the sender.
    void RefuseMasterServer(const NetworkKit::SystemAddress& sender, const char* text);
    void Info(const std::string& text) const;
    void Full(const std::string& text) const;
    void SendEvent(int event);

    NetworkKit::RakPeerInterface* m_QueryPeer = nullptr;
    NetworkKit::LightweightDatabaseClient m_QueryClient;
    NetworkKit::LightweightDatabaseClient m_RegistrationClient;
    NetworkKit::RakPeerInterface* m_RegistrationPeer = nullptr;
    bool m_RegistrationPending = false;
    bool m_HostListRequestPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_HostIdentifier = -1;
    bool m_Registered = false;
    int64_t m_LastUpdateTime = 0;
    bool m_HasUpdated = false;
    NetworkKit::SystemAddress m_Address;
    int m_UpdateRate = 10;
    NetworkKit::DatabaseCellUpdate m_HostData[kHostDataCells];
    bool m_DedicatedServer = false;
    int64_t m_LastHostListRequest = 0;
    // The master server refused last: its queued packets are dropped until it connects again.
    NetworkKit::SystemAddress m_RefusedSender = NetworkKit::UNASSIGNED_SYSTEM_ADDRESS;
    Clock m_Clock;
};

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The manager of slot 14 when it is the real one, else null.
MasterServerInterface* GetMasterServerInterfacePtr();
