#include "Runtime/Networking/MasterServerInterface.h"

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtilities.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"

#include <cmath>
#include <cstring>

using namespace NetworkKit;
using DataStructures::Table;

namespace
{
const char* const kHostColumnNames[MasterServerInterface::kHostDataCells] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const Table::ColumnType kHostColumnTypes[MasterServerInterface::kHostDataCells] = {
    Table::NUMERIC, Table::STRING, Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::BINARY, Table::NUMERIC, Table::STRING};

bool IsMasterAddressSet(const SystemAddress& address) { return !address.IsUnassigned() && address.binaryAddress != 0; }

// Truncates a numeric cell to int; a value outside int (or not a number) reads as 0.
int CellInt(const Table::Cell& cell)
{
    if (cell.isEmpty || !std::isfinite(cell.i) || cell.i >= 2147483648.0 || cell.i <= -2147483649.0)
        return 0;
    return int(cell.i);
}

bool HoldsText(const Table& table, const Table::Row& row, size_t column)
{
    return column < row.cells.size() && table.GetColumns()[column].type == Table::STRING && !row.cells[column].isEmpty;
}
} // namespace

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    m_QueryPeer = RakPeerInterface::GetInstance();
    m_Address = SystemAddress(0u, kDefaultMasterServerPort);
    for (int i = 0; i < kHostDataCells; ++i)
    {
        m_HostData[i].columnName = kHostColumnNames[i];
        m_HostData[i].columnType = kHostColumnTypes[i];
    }
    m_LastHostListRequest = Now();
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_RegistrationPeer)
        m_RegistrationPeer->DetachPlugin(&m_RegistrationClient);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
    RakPeerInterface::DestroyInstance(m_QueryPeer);
}

int64_t MasterServerInterface::Now() const { return m_Clock ? m_Clock() : MonotonicSeconds(); }

void MasterServerInterface::Info(const std::string& text) const
{
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkInfo(text);
}

void MasterServerInterface::Full(const std::string& text) const
{
    if (const NetworkManager* manager = GetNetworkManagerPtr())
        manager->NetworkLog(text);
}

void MasterServerInterface::SendEvent(int event)
{
    MessageData data(kMessageParamInt, event);
    SendMessageToAllActiveGameObjects(Messages::OnMasterServerEvent, data);
}

namespace
{
void SendMasterServerMessage(const MessageIdentifier& message, int value)
{
    MessageData data(kMessageParamInt, value);
    SendMessageToAllActiveGameObjects(message, data);
}
} // namespace

void MasterServerInterface::SetMasterServerAddress(const std::string& address)
{
    SystemAddress parsed(0u, m_Address.port);
    if (!address.empty() && parsed.SetBinaryAddress(address.c_str()))
        m_Address.binaryAddress = parsed.binaryAddress;
    else
        m_Address.binaryAddress = 0;
}

void MasterServerInterface::ConnectQueryPeer()
{
    ResolveServiceAddress(m_Address, "", kCannotResolveMasterServerMessage);
    if (!m_QueryPeer->IsActive())
    {
        SocketDescriptor descriptor(0, "");
        if (!m_QueryPeer->Startup(1, 30, &descriptor, 1, -99999))
            SendMasterServerMessage(Messages::OnFailedToConnectToMasterServer, kCreateSocketOrThreadFailure);
    }
    if (!m_QueryClient.IsAttached())
        m_QueryPeer->AttachPlugin(&m_QueryClient);
    if (!IsMasterAddressSet(m_Address) ||
        !m_QueryPeer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0, 0, 12, 500, 0))
    {
        if (m_QueryPeer->IsActive() && m_QueryPeer->NumberOfConnections() >= 1)
            VOREL_ERROR("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            VOREL_ERROR("Internal error while attempting to connect to master server.");
            SendMasterServerMessage(Messages::OnFailedToConnectToMasterServer, kIncorrectParameters);
        }
    }
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    m_LastHostListRequest = Now();
    if (m_HostListRequestPending)
        return;
    if (gameType.empty())
    {
        VOREL_ERROR("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveServiceAddress(m_Address, "", kCannotResolveMasterServerMessage);
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(AddressOrGUID(m_Address)))
    {
        if (!m_QueryClient.IsAttached())
            m_QueryPeer->AttachPlugin(&m_QueryClient);
        m_QueryClient.QueryTable(m_GameType.c_str(), m_Address);
        return;
    }
    ConnectQueryPeer();
    m_HostListRequestPending = true;
}

bool MasterServerInterface::ManagerPeerReady() const
{
    NetworkManager* manager = GetNetworkManagerPtr();
    RakPeerInterface* peer = manager ? manager->GetPeer() : nullptr;
    return peer && peer->IsActive() && peer->IsConnected(AddressOrGUID(m_Address));
}

void MasterServerInterface::ConnectManagerPeer()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    ResolveServiceAddress(m_Address, "", kCannotResolveMasterServerMessage);
    RakPeerInterface* peer = manager->GetPeer();
    if (!IsMasterAddressSet(m_Address) ||
        !peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0, 0, 12, 500, 0))
    {
        VOREL_ERROR("Internal error while attempting to connect to master server\n");
        SendMasterServerMessage(Messages::OnFailedToConnectToMasterServer, kInternalDirectConnectFailed);
        return;
    }
    Info(FormatString("Attempting to connect to master server at %s:%d", m_Address.ToString(false).c_str(),
                      int(m_Address.port)));
    m_RegistrationPending = true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    if (m_RegistrationPending || (m_HasUpdated && Now() - m_LastUpdateTime < kRegistrationDebounceSeconds))
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (gameType.empty())
    {
        VOREL_ERROR("Empty game type given during host registration, aborting");
        SendEvent(kRegistrationFailedGameType);
        return;
    }
    if (gameName.empty())
    {
        VOREL_ERROR("Empty game name given during host registration, aborting");
        SendEvent(kRegistrationFailedGameName);
        return;
    }
    if (!manager || manager->GetLocalPort() == 0)
    {
        VOREL_ERROR("It's not possible to register a host until it is running.");
        SendEvent(kRegistrationFailedNoServer);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    RakPeerInterface* peer = manager->GetPeer();
    if (m_RegistrationPeer != peer)
    {
        if (m_RegistrationPeer)
            m_RegistrationPeer->DetachPlugin(&m_RegistrationClient);
        peer->AttachPlugin(&m_RegistrationClient);
        m_RegistrationPeer = peer;
    }
    if (!ManagerPeerReady())
    {
        ConnectManagerPeer();
        return;
    }
    BuildHostData();
    m_LastUpdateTime = Now();
    m_HasUpdated = true;
    m_RegistrationClient.UpdateRow(m_GameType.c_str(), 1, false, 0, m_HostData, kHostDataCells, m_Address);
    Full(FormatString("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, "
                      "%s, \"%s\"",
                      m_HostData[0].cellValue.i != 0.0 ? "" : "non-", m_GameName.c_str(), CellInt(m_HostData[2].cellValue),
                      CellInt(m_HostData[3].cellValue),
                      m_HostData[4].cellValue.i != 0.0 ? "password protected" : "not password protected",
                      m_Comment.c_str()));
    m_Registered = true;
}

bool MasterServerInterface::BuildHostData()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return false;
    char addresses[kLocalIPListEntries * kLocalIPEntryBytes];
    const int count = GetLocalIPList(addresses);
    Table::Cell values[kHostDataCells];
    const int self = m_DedicatedServer ? 0 : 1;
    values[0].Set(manager->GetUseNat() ? 1.0 : 0.0);
    values[1].Set(m_GameName);
    values[2].Set(double(manager->GetConnectionCount() + self));
    values[3].Set(double(manager->GetMaxConnections() + self));
    values[4].Set(manager->IsPasswordProtected() ? 1.0 : 0.0);
    if (count > 0)
        values[5].Set(std::string(addresses, size_t(count) * kLocalIPEntryBytes));
    else
        VOREL_ERROR("Could not retrieve internal IP address. Host registration failed.");
    values[6].Set(double(manager->GetLocalPort()));
    values[7].Set(m_Comment);
    bool unchanged = !m_HostData[1].cellValue.isEmpty && !m_HostData[7].cellValue.isEmpty;
    for (int i = 0; unchanged && i < kHostDataCells; ++i)
        unchanged = m_HostData[i].cellValue == values[i];
    if (unchanged)
        return false;
    for (int i = 0; i < kHostDataCells; ++i)
        m_HostData[i].cellValue = values[i];
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    if (!ManagerPeerReady())
    {
        if (!m_RegistrationPending)
            ConnectManagerPeer();
        return;
    }
    if (!m_RegistrationClient.IsAttached() || !BuildHostData())
        return;
    m_LastUpdateTime = Now();
    m_HasUpdated = true;
    if (m_HostIdentifier == -1)
    {
        m_RegistrationClient.UpdateRow(m_GameType.c_str(), 1, false, 0, m_HostData, kHostDataCells, m_Address);
        Info("Sent new host update to master server");
    }
    else
    {
        m_RegistrationClient.UpdateRow(m_GameType.c_str(), 1, true, uint32_t(m_HostIdentifier), m_HostData,
                                       kHostDataCells, m_Address);
        Info(FormatString("Sent host update to master server with identifier %d", m_HostIdentifier));
    }
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        if (ManagerPeerReady() && m_RegistrationClient.IsAttached())
            m_RegistrationClient.RemoveRow(m_GameType.c_str(), uint32_t(m_HostIdentifier), m_Address);
        if (manager->IsServer() && m_RegistrationPeer)
        {
            m_RegistrationPeer->DetachPlugin(&m_RegistrationClient);
            m_RegistrationPeer = nullptr;
        }
    }
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::OnManagerPeerDestroyed(RakPeerInterface* peer)
{
    if (!peer || peer != m_RegistrationPeer)
        return;
    peer->DetachPlugin(&m_RegistrationClient);
    m_RegistrationPeer = nullptr;
}

void MasterServerInterface::DisconnectQueryPeer()
{
    m_QueryPeer->Shutdown(200, 0, LOW_PRIORITY);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::RefuseMasterServer(const SystemAddress& sender, const char* text)
{
    VOREL_ERROR(FormatString("%s (%s); closing the connection", text, sender.ToString().c_str()).c_str());
    m_RefusedSender = sender;
    m_QueryPeer->CloseConnection(AddressOrGUID(sender), true, 0, LOW_PRIORITY);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->GetPeer()->CloseConnection(AddressOrGUID(sender), true, 0, LOW_PRIORITY);
}

void MasterServerInterface::ReadHostList(Packet* packet)
{
    Info("Incoming host list query response from master server.");
    m_HostList.clear();
    BitStream stream(packet->data, packet->length, false);
    stream.IgnoreBits(8);
    Table table;
    if (!table.Deserialize(stream))
    {
        RefuseMasterServer(packet->systemAddress, "Received an unreadable host list from the master server");
        SendEvent(kHostListReceived);
        return;
    }
    const size_t need = kGuidColumn + 1;
    const bool shaped = table.GetColumns().size() >= need && table.GetColumns()[kHostDataColumn + 5].type == Table::BINARY;
    for (const Table::Row& row : table.GetRows())
    {
        if (!shaped || !HoldsText(table, row, kHostDataColumn + 1) || row.cells[kHostDataColumn + 5].isEmpty ||
            row.cells[kHostDataColumn + 5].c.empty() || CellInt(row.cells[kHostDataColumn + 6]) == 0 ||
            !HoldsText(table, row, kGuidColumn))
        {
            VOREL_ERROR("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellInt(row.cells[kHostDataColumn]);
        host.gameType = m_GameType;
        host.gameName = row.cells[kHostDataColumn + 1].c;
        host.connectedPlayers = CellInt(row.cells[kHostDataColumn + 2]);
        host.playerLimit = CellInt(row.cells[kHostDataColumn + 3]);
        host.passwordProtected = CellInt(row.cells[kHostDataColumn + 4]) != 0;
        const std::string& addresses = row.cells[kHostDataColumn + 5].c;
        if (addresses.size() % kLocalIPEntryBytes != 0)
            VOREL_ERROR(FormatString("Malformed data inside IP information packet. Size was %f", double(addresses.size())).c_str());
        else
            for (size_t at = 0; at < addresses.size(); at += kLocalIPEntryBytes)
            {
                const char* entry = addresses.data() + at;
                const size_t length = strnlen(entry, kLocalIPEntryBytes);
                if (length == 0)
                    break;
                host.IP.emplace_back(entry, length);
            }
        host.port = CellInt(row.cells[kHostDataColumn + 6]);
        if (HoldsText(table, row, kHostDataColumn + 7))
            host.comment = row.cells[kHostDataColumn + 7].c;
        host.guid = row.cells[kGuidColumn].c;
        m_HostList.push_back(host);
    }
    SendEvent(kHostListReceived);
}

void MasterServerInterface::ProcessPacket(Packet* packet)
{
    const SystemAddress& sender = packet->systemAddress;
    const int id = packet->length > 0 ? packet->data[0] : -1;
    NetworkManager* manager = GetNetworkManagerPtr();
    // What a refused master server still had queued is discarded until it is connected again.
    if (!m_RefusedSender.IsUnassigned() && sender == m_RefusedSender)
    {
        if (id != ID_CONNECTION_REQUEST_ACCEPTED)
            return;
        m_RefusedSender = UNASSIGNED_SYSTEM_ADDRESS;
    }
    switch (id)
    {
        case ID_CONNECTION_REQUEST_ACCEPTED:
            Info(FormatString("Connected to master server at %s", sender.ToString().c_str()));
            if (m_RegistrationPending)
            {
                m_RegistrationPending = false;
                const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                RegisterHost(type, name, comment);
            }
            if (m_HostListRequestPending)
            {
                m_HostListRequestPending = false;
                QueryHostList(m_GameType);
            }
            break;
        case ID_CONNECTION_ATTEMPT_FAILED:
            VOREL_ERROR(FormatString("Failed to connect to master server at %s", sender.ToString().c_str()).c_str());
            SendMasterServerMessage(Messages::OnFailedToConnectToMasterServer, id);
            m_RegistrationPending = false;
            m_Registered = false;
            // A failed attempt ends the request too, so the next one connects again.
            m_HostListRequestPending = false;
            break;
        case ID_ALREADY_CONNECTED:
            VOREL_ERROR("Already connected to the master server, the server probably hasn't cleaned up because of an "
                        "abrupt disconnection.");
            SendMasterServerMessage(Messages::OnFailedToConnectToMasterServer, id);
            m_HostListRequestPending = false;
            break;
        case ID_DISCONNECTION_NOTIFICATION:
            Info("Disconnected from master server");
            SendMasterServerMessage(Messages::OnDisconnectedFromMasterServer, id);
            m_HostListRequestPending = false;
            break;
        case ID_CONNECTION_LOST:
            if (manager && manager->IsServer() && m_RegistrationPeer)
            {
                Info("Lost connection to master server, reconnecting and resending host info");
                m_RegistrationPending = false;
                m_Registered = false;
                // The cells are rebuilt from scratch so the data goes out again after the reconnect.
                for (DatabaseCellUpdate& cell : m_HostData)
                    cell.cellValue.Clear();
                m_HostIdentifier = -1;
                SendHostUpdate();
            }
            else
            {
                VOREL_ERROR("Connection with master server lost");
                SendMasterServerMessage(Messages::OnDisconnectedFromMasterServer, id);
            }
            m_HostListRequestPending = false;
            break;
        case ID_CONNECTION_BANNED:
            VOREL_ERROR("Temporarily banned from the master server");
            SendMasterServerMessage(Messages::OnFailedToConnectToMasterServer, id);
            m_HostListRequestPending = false;
            break;
        case ID_DATABASE_QUERY_REPLY: ReadHostList(packet); break;
        case ID_DATABASE_UNKNOWN_TABLE: VOREL_ERROR("Unkown game type"); break;
        case ID_DATABASE_INCORRECT_PASSWORD: VOREL_ERROR("Incorrect master server password"); break;
        case ID_MASTER_SERVER_SET_GUID:
        {
            BitStream stream(packet->data, packet->length, false);
            uint8_t skip = 0;
            uint32_t identifier = 0;
            if (packet->length != 5 || !stream.Read(skip) || !stream.Read(identifier) || identifier > 0x7FFFFFFFu)
            {
                RefuseMasterServer(sender, "Malformed message from master server");
                break;
            }
            Info(FormatString("Received identifier %u from master server", identifier));
            SendEvent(kRegistrationSucceeded);
            m_HostIdentifier = int(identifier);
            break;
        }
        case ID_MASTER_SERVER_REDIRECT:
        {
            BitStream stream(packet->data, packet->length, false);
            uint8_t skip = 0;
            SystemAddress masterServer, facilitator;
            if (packet->length != 13 || !stream.Read(skip) || !stream.Read(masterServer) || !stream.Read(facilitator) ||
                !IsMasterAddressSet(masterServer))
            {
                RefuseMasterServer(sender, "Malformed message from master server");
                break;
            }
            const SystemAddress previous = m_Address;
            if (manager)
            {
                manager->ChangeFacilitatorAddress(facilitator);
                manager->SetPreviousMasterServerAddress(previous);
            }
            m_Address = masterServer;
            m_RegistrationPending = false;
            m_Registered = false;
            if (manager && manager->IsServer())
            {
                manager->GetPeer()->CloseConnection(AddressOrGUID(previous), true, 0, LOW_PRIORITY);
                Info(FormatString("Redirecting master server host updates to %s", masterServer.ToString().c_str()));
                Info(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
                for (DatabaseCellUpdate& cell : m_HostData)
                    cell.cellValue.Clear();
                m_HostIdentifier = -1;
                SendHostUpdate();
            }
            else
            {
                Info(FormatString("Redirecting master server host list queries to %s", masterServer.ToString().c_str()));
                Info(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
                m_QueryPeer->Shutdown(200, 0, LOW_PRIORITY);
                m_QueryPeer->DetachPlugin(&m_QueryClient);
                m_HostListRequestPending = false;
                QueryHostList(m_GameType);
            }
            break;
        }
        case ID_MASTER_SERVER_MESSAGE:
        {
            BitStream stream(packet->data, packet->length, false);
            uint8_t skip = 0;
            int32_t length = 0;
            if (!stream.Read(skip) || !stream.Read(length) || length < 0 ||
                uint64_t(length) * 8 > uint64_t(stream.GetNumberOfUnreadBits()))
            {
                RefuseMasterServer(sender, "Malformed message from master server");
                break;
            }
            if (length > 0)
            {
                const std::string text(reinterpret_cast<const char*>(packet->data) + 5, size_t(length));
                VOREL_LOG(FormatString("Message from master server: %s", text.c_str()).c_str());
            }
            break;
        }
        default:
            VOREL_ERROR(FormatString("Unknown message from master server (%s) %d", sender.ToString().c_str(), id).c_str());
            break;
    }
}

void MasterServerInterface::FrameUpdate()
{
    const int64_t now = Now();
    if (m_UpdateRate >= 1 && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_RegistrationPending)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    if (!m_Registered && !m_RegistrationPending && now - m_LastHostListRequest > kQueryPeerIdleSeconds)
    {
        m_QueryPeer->Shutdown(50, 0, LOW_PRIORITY);
        m_HostListRequestPending = false;
        return;
    }
    for (Packet* packet = m_QueryPeer->Receive(); packet; packet = m_QueryPeer->Receive())
    {
        ProcessPacket(packet);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::BeforeQuit()
{
    m_QueryPeer->Shutdown(100, 0, LOW_PRIORITY);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
    if (m_RegistrationPeer)
    {
        m_RegistrationPeer->DetachPlugin(&m_RegistrationClient);
        m_RegistrationPeer = nullptr;
    }
    m_HostList.clear();
    m_RefusedSender = UNASSIGNED_SYSTEM_ADDRESS;
    m_Address = SystemAddress(0u, kDefaultMasterServerPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = false;
    m_HostListRequestPending = false;
    m_Registered = false;
    m_HostIdentifier = -1;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
    m_HasUpdated = false;
    for (DatabaseCellUpdate& cell : m_HostData)
        cell.cellValue.Clear();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)
VOREL_IMPLEMENT_CLASS(MasterServerInterface, nullptr, nullptr, nullptr)

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return dynamic_cast<MasterServerInterface*>(GetManagerFromContext(ManagerSlot::MasterServerInterface));
}
