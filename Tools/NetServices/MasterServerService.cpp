// The master server: one table per game type on the lightweight-database messages (75 query,
// 76 row update, 77 row removal; replies 78 table, 79 unknown table), and its own messages 200
// (the new row's identifier), 201 (redirect) and 202 (text). A reply row has 13 columns: 0 the
// registering connection's address text, 1 its port, 2 the row identifier, 3 the seconds since
// the service started, 4 to 11 the host data as registered, 12 the connection's GUID text. A row
// changes only through the connection that registered it; the rows of a connection that leaves
// are removed. The cells of a host row are short (a name, a comment, a few 16-byte addresses): a
// registration with a longer one is refused. A reply carries the table's rows in order as far as
// the kit's message limit allows.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/RakPeerInterface.h"
#include "Platform/NetworkKit/StringCompressor.h"
#include "Tools/NetServices/NetServices.h"

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

using namespace NetworkKit;
using DataStructures::Table;

namespace NetServices
{
namespace
{
const unsigned char kSetIdentifier = 200;
const unsigned char kRedirect = 201;
const unsigned char kMessage = 202;
const char* const kHostColumns[8] = {"NAT", "Game name", "Connected players", "Player limit",
                                     "Password protected", "IP address", "Port", "Comment"};
const Table::ColumnType kHostTypes[8] = {Table::NUMERIC, Table::STRING,  Table::NUMERIC, Table::NUMERIC,
                                         Table::NUMERIC, Table::BINARY,  Table::NUMERIC, Table::STRING};
// Most rows one connection may hold, and in all.
const size_t kRowsPerConnection = 16;
const size_t kMaxRows = 20000;
const size_t kMaxTables = 256;
// Longest text cell (game name, comment) and address cell (16 bytes per address) of a host row.
const size_t kMaxTextCell = 1024;
const size_t kMaxAddressCell = 16 * 16;
// The largest reply: the kit's message limit, less room for its own framing.
const size_t kMaxReplyBytes = RakPeerInterface::kMaxPacketBytes - 4096;

bool ParseAddress(const std::string& text, SystemAddress& address)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    address.port = uint16_t(std::atoi(text.c_str() + colon + 1));
    return address.SetBinaryAddress(text.substr(0, colon).c_str()) && address.port != 0;
}

Table NewTable()
{
    Table table;
    table.AddColumn("System address", Table::STRING);
    table.AddColumn("System port", Table::NUMERIC);
    table.AddColumn("Row identifier", Table::NUMERIC);
    table.AddColumn("Registered", Table::NUMERIC);
    for (int i = 0; i < 8; ++i)
        table.AddColumn(kHostColumns[i], kHostTypes[i]);
    table.AddColumn("GUID", Table::STRING);
    return table;
}

std::string AddressCell(const std::string& address)
{
    std::string cell(16, '\0');
    std::memcpy(&cell[0], address.data(), address.size() < 15 ? address.size() : 15);
    return cell;
}

class MasterServer
{
public:
    explicit MasterServer(const Options& options) : m_Options(options), m_Start(std::chrono::steady_clock::now()) {}
    ~MasterServer()
    {
        if (m_Peer)
            RakPeerInterface::DestroyInstance(m_Peer);
    }

    int Port() const { return m_Peer ? m_Peer->GetInternalID().port : 0; }

    bool Start()
    {
        if (!m_Options.redirect.empty())
        {
            const size_t comma = m_Options.redirect.find(',');
            if (comma == std::string::npos || !ParseAddress(m_Options.redirect.substr(0, comma), m_RedirectMaster) ||
                !ParseAddress(m_Options.redirect.substr(comma + 1), m_RedirectFacilitator))
            {
                LogLine("master: a redirect is host:port,host:port");
                return false;
            }
            m_HasRedirect = true;
        }
        Seed();
        m_Peer = StartListening(m_Options, 128, "master");
        if (!m_Peer)
            return false;
        return true;
    }

    void Run() { ServePackets(*m_Peer, [this](Packet& packet) { Handle(packet); }); }

private:
    void Seed()
    {
        if (m_Options.seedType.empty())
            return;
        Table& table = m_Tables.emplace(m_Options.seedType, NewTable()).first->second;
        for (int i = 0; i < m_Options.seedRows; ++i)
        {
            Table::Row& row = NewRow(table, "127.0.0.1", uint16_t(7000 + i), "seed-" + std::to_string(i));
            row.cells[4].Set(double(i % 2));
            row.cells[5].Set("Seed " + std::to_string(i));
            row.cells[6].Set(double(i % 8 + 1));
            row.cells[7].Set(8.0);
            row.cells[8].Set(double(i % 3 == 0));
            row.cells[9].Set(AddressCell("127.0.0." + std::to_string(100 + i % 100)) + AddressCell("10.1.0.1"));
            row.cells[10].Set(double(7000 + i));
            row.cells[11].Set("comment " + std::to_string(i));
        }
        if (m_Options.seedMalformed)
        {
            Table::Row& shortAddress = NewRow(table, "127.0.0.1", 6998, "malformed-address");
            shortAddress.cells[5].Set(std::string("Short address"));
            shortAddress.cells[9].Set(std::string(20, 'x'));
            shortAddress.cells[10].Set(6998.0);
            Table::Row& noGuid = NewRow(table, "127.0.0.1", 6999, "");
            noGuid.cells[5].Set(std::string("No GUID"));
            noGuid.cells[9].Set(AddressCell("127.0.0.9"));
            noGuid.cells[10].Set(6999.0);
            noGuid.cells[12].Clear();
        }
    }

    Table::Row& NewRow(Table& table, const std::string& address, uint16_t port, const std::string& guid)
    {
        const uint32_t id = m_NextId++;
        Table::Row& row = table.AddRow(id);
        row.cells[0].Set(address);
        row.cells[1].Set(double(port));
        row.cells[2].Set(double(id));
        row.cells[3].Set(double(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_Start).count()));
        row.cells[12].Set(guid);
        return row;
    }

    void Send(const BitStream& stream, const SystemAddress& to)
    {
        if (!m_Peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(to), false))
            LogLine("master: could not send message %d (%u bytes) to %s", stream.GetNumberOfBytesUsed() ? stream.GetData()[0] : -1,
                    unsigned(stream.GetNumberOfBytesUsed()), to.ToString().c_str());
    }

    // The table's reply (78): its rows in order while the message stays within the limit.
    void WriteReply(const Table& table, const std::string& type, const SystemAddress& to, BitStream& reply)
    {
        Table head = NewTable();
        BitStream measure;
        head.Serialize(measure);
        size_t bits = 8 + measure.GetNumberOfBitsUsed();
        size_t kept = 0;
        for (const Table::Row& row : table.GetRows())
        {
            BitStream one;
            one.Write(row.id);
            for (size_t i = 0; i < table.GetColumns().size(); ++i)
                Table::WriteCell(one, table.GetColumns()[i].type, i < row.cells.size() ? row.cells[i] : Table::Cell());
            if ((bits + one.GetNumberOfBitsUsed() + 7) / 8 > kMaxReplyBytes)
                break;
            bits += one.GetNumberOfBitsUsed();
            head.GetRows().push_back(row);
            ++kept;
        }
        if (kept < table.GetRows().size())
            LogLine("master: the reply to %s carries %zu of the %zu rows of %s (message limit)", to.ToString().c_str(), kept,
                    table.GetRows().size(), type.c_str());
        reply.Write(uint8_t(ID_DATABASE_QUERY_REPLY));
        head.Serialize(reply);
    }

    void Refuse(const Packet& packet, const char* why)
    {
        LogLine("master: refused message %d (%u bytes) from %s: %s; closing the connection",
                packet.length ? packet.data[0] : -1, unsigned(packet.length), packet.systemAddress.ToString().c_str(), why);
        m_Peer->CloseConnection(AddressOrGUID(packet.systemAddress), true);
        DropRowsOf(packet.systemAddress);
    }

    void DropRowsOf(const SystemAddress& address)
    {
        for (auto it = m_Owners.begin(); it != m_Owners.end();)
        {
            if (it->second.owner == address)
            {
                m_Tables[it->second.type].RemoveRow(it->first);
                it = m_Owners.erase(it);
            }
            else
                ++it;
        }
    }

    void Greet(const SystemAddress& to)
    {
        const std::string& hostile = m_Options.hostile;
        BitStream stream;
        if (hostile == "redirect-one-address")
        {
            stream.Write(kRedirect);
            stream.Write(SystemAddress("127.0.0.1", 1000));
            Send(stream, to);
            return;
        }
        if (hostile == "message-minus-1" || hostile == "message-2g" || hostile == "message-beyond")
        {
            stream.Write(kMessage);
            stream.Write(uint32_t(hostile == "message-minus-1" ? 0xFFFFFFFFu : hostile == "message-2g" ? 0x80000000u : 100u));
            stream.Write("short", 5);
            Send(stream, to);
            return;
        }
        if (!m_Options.message.empty())
        {
            BitStream text;
            text.Write(kMessage);
            text.Write(uint32_t(m_Options.message.size()));
            text.Write(m_Options.message.data(), unsigned(m_Options.message.size()));
            Send(text, to);
        }
        if (m_HasRedirect)
        {
            stream.Write(kRedirect);
            stream.Write(m_RedirectMaster);
            stream.Write(m_RedirectFacilitator);
            Send(stream, to);
        }
    }

    // A reply 78 damaged as the hostile flag says; false when the flag names no table damage.
    bool DamagedTable(BitStream& out)
    {
        const std::string& hostile = m_Options.hostile;
        if (hostile != "rows-minus-1" && hostile != "rows-10m" && hostile != "cell-beyond" && hostile != "type-3" &&
            hostile != "type-255")
            return false;
        out.Write(uint8_t(ID_DATABASE_QUERY_REPLY));
        const Table shape = NewTable();
        out.Write(uint32_t(shape.GetColumns().size()));
        for (size_t i = 0; i < shape.GetColumns().size(); ++i)
        {
            StringCompressor::Instance()->EncodeString(shape.GetColumns()[i].name.c_str(), 64, &out);
            uint8_t type = uint8_t(shape.GetColumns()[i].type);
            if (i == 0 && hostile == "type-3")
                type = 3;
            if (i == 0 && hostile == "type-255")
                type = 255;
            out.Write(type);
        }
        if (hostile == "rows-minus-1" || hostile == "rows-10m")
        {
            out.Write(uint32_t(hostile == "rows-minus-1" ? 0xFFFFFFFFu : 10000000u));
            return true;
        }
        out.Write(uint32_t(1));
        out.Write(uint32_t(1));
        // Four empty cells, then a binary cell announcing more bytes than follow.
        for (int i = 0; i < 4; ++i)
            out.Write1();
        out.Write0();
        out.Write(1.0);
        out.Write0();
        out.Write(uint32_t(1000));
        out.Write("abc", 3);
        return true;
    }

    void Handle(const Packet& packet)
    {
        const int id = packet.length ? packet.data[0] : -1;
        const SystemAddress& sender = packet.systemAddress;
        if (m_Options.verbose)
            LogLine("master: message %d (%u bytes) from %s", id, unsigned(packet.length), sender.ToString().c_str());
        switch (id)
        {
            case ID_NEW_INCOMING_CONNECTION: Greet(sender); break;
            case ID_DISCONNECTION_NOTIFICATION:
            case ID_CONNECTION_LOST: DropRowsOf(sender); break;
            case ID_UNCONNECTED_DATAGRAM: break;
            case ID_DATABASE_QUERY_REQUEST:
            {
                DatabaseQuery query;
                if (!ReadDatabaseQuery(packet.data, packet.length, query))
                    return Refuse(packet, "an unreadable query");
                BitStream reply;
                if (DamagedTable(reply))
                {
                    Send(reply, sender);
                    break;
                }
                auto table = m_Tables.find(query.tableName);
                if (table == m_Tables.end())
                {
                    reply.Write(uint8_t(ID_DATABASE_UNKNOWN_TABLE));
                    Send(reply, sender);
                    break;
                }
                WriteReply(table->second, query.tableName, sender, reply);
                Send(reply, sender);
                break;
            }
            case ID_DATABASE_UPDATE_ROW:
            {
                DatabaseRowUpdate update;
                if (!ReadDatabaseRowUpdate(packet.data, packet.length, update) || update.tableName.empty())
                    return Refuse(packet, "an unreadable row update");
                if (update.updateMode != 1 || update.cells.size() != 8)
                    return Refuse(packet, "a row update is mode 1 with the 8 host cells");
                for (int i = 0; i < 8; ++i)
                {
                    const DatabaseCellUpdate& cell = update.cells[i];
                    if (cell.columnName != kHostColumns[i] || cell.columnType != kHostTypes[i])
                        return Refuse(packet, "a cell that is not the host cell of its place");
                    const size_t bound = cell.columnType == Table::BINARY ? kMaxAddressCell : kMaxTextCell;
                    if (!cell.cellValue.isEmpty && cell.cellValue.c.size() > bound)
                        return Refuse(packet, "a host cell longer than a host row holds");
                }
                if (!m_Tables.count(update.tableName) && m_Tables.size() >= kMaxTables)
                    return Refuse(packet, "too many tables");
                Table& table = m_Tables.emplace(update.tableName, NewTable()).first->second;
                Table::Row* row = nullptr;
                if (update.hasRowId)
                {
                    auto owner = m_Owners.find(update.rowId);
                    if (owner == m_Owners.end())
                    {
                        LogLine("master: an update of the unknown row %u from %s is ignored", update.rowId,
                                sender.ToString().c_str());
                        break;
                    }
                    if (owner->second.owner != sender || owner->second.type != update.tableName)
                        return Refuse(packet, "the row belongs to another connection");
                    row = table.FindRow(update.rowId);
                }
                else
                {
                    size_t held = 0;
                    for (const auto& owner : m_Owners)
                        held += owner.second.owner == sender;
                    if (held >= kRowsPerConnection || m_Owners.size() >= kMaxRows)
                        return Refuse(packet, "too many rows");
                    row = &NewRow(table, sender.ToString(false), sender.port, packet.guid.ToString());
                    m_Owners[row->id] = {sender, update.tableName};
                    BitStream reply;
                    reply.Write(kSetIdentifier);
                    if (m_Options.hostile != "identifier-short")
                        reply.Write(row->id);
                    Send(reply, sender);
                }
                for (int i = 0; row && i < 8; ++i)
                    row->cells[4 + i] = update.cells[i].cellValue;
                break;
            }
            case ID_DATABASE_REMOVE_ROW:
            {
                DatabaseRowRemoval removal;
                if (!ReadDatabaseRowRemoval(packet.data, packet.length, removal))
                    return Refuse(packet, "an unreadable row removal");
                auto owner = m_Owners.find(removal.rowId);
                if (owner == m_Owners.end())
                {
                    LogLine("master: a removal of the unknown row %u from %s is ignored", removal.rowId,
                            sender.ToString().c_str());
                    break;
                }
                if (owner->second.owner != sender || owner->second.type != removal.tableName)
                    return Refuse(packet, "the row belongs to another connection");
                m_Tables[owner->second.type].RemoveRow(removal.rowId);
                m_Owners.erase(owner);
                break;
            }
            default: Refuse(packet, "not a master-server message"); break;
        }
    }

    struct Owner
    {
        SystemAddress owner;
        std::string type;
    };

    const Options& m_Options;
    std::chrono::steady_clock::time_point m_Start;
    RakPeerInterface* m_Peer = nullptr;
    std::map<std::string, Table> m_Tables;
    std::map<uint32_t, Owner> m_Owners;
    uint32_t m_NextId = 1;
    bool m_HasRedirect = false;
    SystemAddress m_RedirectMaster;
    SystemAddress m_RedirectFacilitator;
};
} // namespace

int RunMasterServer(const Options& options)
{
    MasterServer server(options);
    if (!server.Start())
        return 1;
    ReportPort(server.Port());
    server.Run();
    return 0;
}
} // namespace NetServices
