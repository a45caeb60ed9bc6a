#pragma once

// The lightweight-database client (a plug-in that writes the query, row-update and row-removal
// messages to a database server) and the table record the server answers with.
//
// Message forms (strings through StringCompressor; numbers in network byte order):
// - 75 query: u8 75, protocol bytes 2 0 0, table name (limit 32), bit 0 (no password), u8 0 (no
//   column subset), u8 0 (no filters), u8 0 (no row identifiers).
// - 76 update row: u8 76, protocol bytes, table name (limit 32), bit 0, u8 update mode, bit
//   has-row-identifier [u32 row identifier], u8 cell count, per cell: column name (limit 64), u8
//   column type, the cell.
// - 77 remove row: u8 77, table name (limit 32), bit 0, u32 row identifier.
// - A cell: bit empty (1 empty); numeric: 64-bit double; string: text (limit 65535); binary: u32
//   length, the bytes.
// - A table (the reply 78 after its ID): u32 column count, per column: name (limit 64), u8 type;
//   u32 row count, per row: u32 row identifier, one cell per column.
// Every reader is bounded by the bytes left: a count the rest cannot hold, a type outside 0 to 2
// or a length beyond the end answers false.

#include "Platform/NetworkKit/BitStream.h"
#include "Platform/NetworkKit/RakPeerInterface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NetworkKit
{
namespace DataStructures
{
class Table
{
public:
    enum ColumnType : uint8_t
    {
        NUMERIC = 0,
        STRING = 1,
        BINARY = 2
    };

    struct Cell
    {
        bool isEmpty = true;
        double i = 0.0;    // numeric value
        std::string c;     // string text or binary bytes

        void Set(double value) { isEmpty = false, i = value, c.clear(); }
        void Set(const std::string& bytes) { isEmpty = false, i = 0.0, c = bytes; }
        void Clear() { isEmpty = true, i = 0.0, c.clear(); }
        bool operator==(const Cell& o) const { return isEmpty == o.isEmpty && i == o.i && c == o.c; }
        bool operator!=(const Cell& o) const { return !(*this == o); }
    };

    struct Column
    {
        std::string name;
        ColumnType type = NUMERIC;
    };

    struct Row
    {
        uint32_t id = 0;
        std::vector<Cell> cells;
    };

    // Longest column name and text cell.
    static constexpr int kMaxColumnName = 64;
    static constexpr int kMaxText = 65535;

    // Adds a column (empty cells in existing rows); its index.
    unsigned AddColumn(const std::string& name, ColumnType type);
    // The column's index, -1 when none has the name.
    int ColumnIndex(const std::string& name) const;
    // A row of empty cells with the identifier.
    Row& AddRow(uint32_t id);
    Row* FindRow(uint32_t id);
    bool RemoveRow(uint32_t id);
    void Clear();

    const std::vector<Column>& GetColumns() const { return m_Columns; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    std::vector<Row>& GetRows() { return m_Rows; }

    bool Serialize(BitStream& out) const;
    // Replaces this table; false (the table emptied) when the stream does not hold one.
    bool Deserialize(BitStream& in);

    static bool WriteCell(BitStream& out, ColumnType type, const Cell& cell);
    static bool ReadCell(BitStream& in, ColumnType type, Cell& cell);

private:
    std::vector<Column> m_Columns;
    std::vector<Row> m_Rows;
};
} // namespace DataStructures

struct DatabaseCellUpdate
{
    std::string columnName;
    DataStructures::Table::ColumnType columnType = DataStructures::Table::NUMERIC;
    DataStructures::Table::Cell cellValue;
};

// The protocol version bytes of the database messages.
extern const uint8_t kDatabaseProtocol[3];

// The parsed requests, for a database server.
struct DatabaseQuery
{
    std::string tableName;
};
struct DatabaseRowUpdate
{
    std::string tableName;
    uint8_t updateMode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};
struct DatabaseRowRemoval
{
    std::string tableName;
    uint32_t rowId = 0;
};
// Each reads a whole message (its ID first) and answers false for anything malformed, also for
// bytes left over, a password or a query with subsets, filters or row identifiers.
bool ReadDatabaseQuery(const unsigned char* data, unsigned int length, DatabaseQuery& query);
bool ReadDatabaseRowUpdate(const unsigned char* data, unsigned int length, DatabaseRowUpdate& update);
bool ReadDatabaseRowRemoval(const unsigned char* data, unsigned int length, DatabaseRowRemoval& removal);

class LightweightDatabaseClient : public PluginInterface
{
public:
    void OnAttach(RakPeerInterface* peer) override { m_Peer = peer; }
    void OnDetach(RakPeerInterface*) override { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }

    // Each answers false when the client is not attached or the peer refuses the send. Sent with
    // HIGH_PRIORITY, RELIABLE_ORDERED on channel 0.
    bool QueryTable(const char* tableName, const SystemAddress& target);
    bool UpdateRow(const char* tableName, uint8_t updateMode, bool hasRowId, uint32_t rowId,
                   const DatabaseCellUpdate* cells, uint8_t cellCount, const SystemAddress& target);
    bool RemoveRow(const char* tableName, uint32_t rowId, const SystemAddress& target);

    static void WriteQuery(BitStream& out, const char* tableName);
    static void WriteUpdate(BitStream& out, const char* tableName, uint8_t updateMode, bool hasRowId, uint32_t rowId,
                            const DatabaseCellUpdate* cells, uint8_t cellCount);
    static void WriteRemoval(BitStream& out, const char* tableName, uint32_t rowId);

private:
    bool SendStream(BitStream& stream, const SystemAddress& target);
    RakPeerInterface* m_Peer = nullptr;
};
} // namespace NetworkKit
