#include "Platform/NetworkKit/LightweightDatabase.h"

#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/StringCompressor.h"

#include <algorithm>

namespace NetworkKit
{
const uint8_t kDatabaseProtocol[3] = {2, 0, 0};

namespace
{
const int kMaxTableName = 32;

bool WriteText(BitStream& out, const std::string& text, int limit)
{
    return StringCompressor::Instance()->EncodeString(text.c_str(), limit, &out, 0);
}

bool ReadText(BitStream& in, std::string& text, int limit)
{
    std::vector<char> buffer(size_t(limit) + 1, 0);
    if (!StringCompressor::Instance()->DecodeString(buffer.data(), limit, &in, 0))
        return false;
    text.assign(buffer.data());
    return true;
}

bool ReadType(BitStream& in, DataStructures::Table::ColumnType& type)
{
    uint8_t value = 0;
    if (!in.Read(value) || value > DataStructures::Table::BINARY)
        return false;
    type = DataStructures::Table::ColumnType(value);
    return true;
}

bool ReadProtocol(BitStream& in)
{
    uint8_t version[3] = {0, 0, 0};
    return in.Read(version[0]) && in.Read(version[1]) && in.Read(version[2]) &&
           std::equal(version, version + 3, kDatabaseProtocol);
}

// The password bit must be 0: this kit writes no passwords.
bool ReadNoPassword(BitStream& in)
{
    bool hasPassword = true;
    return in.Read(hasPassword) && !hasPassword;
}

// Whatever is left after a message must be the padding of its last byte.
bool AtEnd(const BitStream& in) { return in.GetNumberOfUnreadBits() < 8; }
} // namespace

namespace DataStructures
{
unsigned Table::AddColumn(const std::string& name, ColumnType type)
{
    m_Columns.push_back({name, type});
    for (Row& row : m_Rows)
        row.cells.emplace_back();
    return unsigned(m_Columns.size() - 1);
}

int Table::ColumnIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].name == name)
            return int(i);
    return -1;
}

Table::Row& Table::AddRow(uint32_t id)
{
    m_Rows.emplace_back();
    m_Rows.back().id = id;
    m_Rows.back().cells.resize(m_Columns.size());
    return m_Rows.back();
}

Table::Row* Table::FindRow(uint32_t id)
{
    for (Row& row : m_Rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

bool Table::RemoveRow(uint32_t id)
{
    auto it = std::find_if(m_Rows.begin(), m_Rows.end(), [id](const Row& row) { return row.id == id; });
    if (it == m_Rows.end())
        return false;
    m_Rows.erase(it);
    return true;
}

void Table::Clear()
{
    m_Columns.clear();
    m_Rows.clear();
}

bool Table::WriteCell(BitStream& out, ColumnType type, const Cell& cell)
{
    if (cell.isEmpty)
        return out.Write1();
    out.Write0();
    switch (type)
    {
        case NUMERIC: return out.Write(cell.i);
        case STRING: return WriteText(out, cell.c, kMaxText);
        case BINARY:
            return out.Write(uint32_t(cell.c.size())) && (cell.c.empty() || out.Write(cell.c.data(), unsigned(cell.c.size())));
    }
    return false;
}

bool Table::ReadCell(BitStream& in, ColumnType type, Cell& cell)
{
    cell.Clear();
    bool empty = true;
    if (!in.Read(empty))
        return false;
    if (empty)
        return true;
    switch (type)
    {
        case NUMERIC:
        {
            double value = 0.0;
            if (!in.Read(value))
                return false;
            cell.Set(value);
            return true;
        }
        case STRING:
        {
            std::string text;
            if (!ReadText(in, text, kMaxText))
                return false;
            cell.Set(text);
            return true;
        }
        case BINARY:
        {
            uint32_t length = 0;
            if (!in.Read(length) || uint64_t(length) * 8 > uint64_t(in.GetNumberOfUnreadBits()))
                return false;
            std::string bytes(length, '\0');
            if (length && !in.Read(&bytes[0], length))
                return false;
            cell.Set(bytes);
            return true;
        }
    }
    return false;
}

bool Table::Serialize(BitStream& out) const
{
    bool ok = out.Write(uint32_t(m_Columns.size()));
    for (const Column& column : m_Columns)
        ok = ok && WriteText(out, column.name, kMaxColumnName) && out.Write(uint8_t(column.type));
    ok = ok && out.Write(uint32_t(m_Rows.size()));
    for (const Row& row : m_Rows)
    {
        ok = ok && out.Write(row.id);
        for (size_t i = 0; i < m_Columns.size(); ++i)
            ok = ok && WriteCell(out, m_Columns[i].type, i < row.cells.size() ? row.cells[i] : Cell());
    }
    return ok;
}

bool Table::Deserialize(BitStream& in)
{
    Clear();
    uint32_t columns = 0;
    // A column takes at least 24 bits (an empty name and its type).
    if (!in.Read(columns) || uint64_t(columns) * 24 > uint64_t(in.GetNumberOfUnreadBits()))
        return false;
    for (uint32_t i = 0; i < columns; ++i)
    {
        Column column;
        if (!ReadText(in, column.name, kMaxColumnName) || !ReadType(in, column.type))
        {
            Clear();
            return false;
        }
        m_Columns.push_back(column);
    }
    uint32_t rows = 0;
    // A row takes at least its identifier and one bit per cell.
    const uint64_t rowBits = 32 + uint64_t(columns);
    if (!in.Read(rows) || uint64_t(rows) * rowBits > uint64_t(in.GetNumberOfUnreadBits()))
    {
        Clear();
        return false;
    }
    for (uint32_t r = 0; r < rows; ++r)
    {
        Row row;
        row.cells.resize(columns);
        bool ok = in.Read(row.id);
        for (uint32_t i = 0; ok && i < columns; ++i)
            ok = ReadCell(in, m_Columns[i].type, row.cells[i]);
        if (!ok)
        {
            Clear();
            return false;
        }
        m_Rows.push_back(std::move(row));
    }
    return true;
}
} // namespace DataStructures

bool ReadDatabaseQuery(const unsigned char* data, unsigned int length, DatabaseQuery& query)
{
    BitStream in(const_cast<unsigned char*>(data), length, false);
    uint8_t id = 0, subset = 1, filters = 1, rowIds = 1;
    return in.Read(id) && id == ID_DATABASE_QUERY_REQUEST && ReadProtocol(in) &&
           ReadText(in, query.tableName, kMaxTableName) && ReadNoPassword(in) && in.Read(subset) && subset == 0 &&
           in.Read(filters) && filters == 0 && in.Read(rowIds) && rowIds == 0 && AtEnd(in);
}

bool ReadDatabaseRowUpdate(const unsigned char* data, unsigned int length, DatabaseRowUpdate& update)
{
    BitStream in(const_cast<unsigned char*>(data), length, false);
    uint8_t id = 0, count = 0;
    if (!in.Read(id) || id != ID_DATABASE_UPDATE_ROW || !ReadProtocol(in) ||
        !ReadText(in, update.tableName, kMaxTableName) || !ReadNoPassword(in) || !in.Read(update.updateMode) ||
        !in.Read(update.hasRowId) || (update.hasRowId && !in.Read(update.rowId)) || !in.Read(count))
        return false;
    update.cells.assign(count, DatabaseCellUpdate());
    for (DatabaseCellUpdate& cell : update.cells)
        if (!ReadText(in, cell.columnName, DataStructures::Table::kMaxColumnName) || !ReadType(in, cell.columnType) ||
            !DataStructures::Table::ReadCell(in, cell.columnType, cell.cellValue))
            return false;
    return AtEnd(in);
}

bool ReadDatabaseRowRemoval(const unsigned char* data, unsigned int length, DatabaseRowRemoval& removal)
{
    BitStream in(const_cast<unsigned char*>(data), length, false);
    uint8_t id = 0;
    return in.Read(id) && id == ID_DATABASE_REMOVE_ROW && ReadText(in, removal.tableName, kMaxTableName) &&
           ReadNoPassword(in) && in.Read(removal.rowId) && AtEnd(in);
}

void LightweightDatabaseClient::WriteQuery(BitStream& out, const char* tableName)
{
    out.Write(uint8_t(ID_DATABASE_QUERY_REQUEST));
    for (uint8_t b : kDatabaseProtocol)
        out.Write(b);
    WriteText(out, tableName ? tableName : "", kMaxTableName);
    out.Write0();
    out.Write(uint8_t(0));
    out.Write(uint8_t(0));
    out.Write(uint8_t(0));
}

void LightweightDatabaseClient::WriteUpdate(BitStream& out, const char* tableName, uint8_t updateMode, bool hasRowId,
                                            uint32_t rowId, const DatabaseCellUpdate* cells, uint8_t cellCount)
{
    out.Write(uint8_t(ID_DATABASE_UPDATE_ROW));
    for (uint8_t b : kDatabaseProtocol)
        out.Write(b);
    WriteText(out, tableName ? tableName : "", kMaxTableName);
    out.Write0();
    out.Write(updateMode);
    out.Write(hasRowId);
    if (hasRowId)
        out.Write(rowId);
    out.Write(cellCount);
    for (uint8_t i = 0; i < cellCount; ++i)
    {
        WriteText(out, cells[i].columnName, DataStructures::Table::kMaxColumnName);
        out.Write(uint8_t(cells[i].columnType));
        DataStructures::Table::WriteCell(out, cells[i].columnType, cells[i].cellValue);
    }
}

void LightweightDatabaseClient::WriteRemoval(BitStream& out, const char* tableName, uint32_t rowId)
{
    out.Write(uint8_t(ID_DATABASE_REMOVE_ROW));
    WriteText(out, tableName ? tableName : "", kMaxTableName);
    out.Write0();
    out.Write(rowId);
}

bool LightweightDatabaseClient::SendStream(BitStream& stream, const SystemAddress& target)
{
    return m_Peer && m_Peer->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOrGUID(target), false);
}

bool LightweightDatabaseClient::QueryTable(const char* tableName, const SystemAddress& target)
{
    BitStream stream;
    WriteQuery(stream, tableName);
    return SendStream(stream, target);
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, uint8_t updateMode, bool hasRowId, uint32_t rowId,
                                          const DatabaseCellUpdate* cells, uint8_t cellCount, const SystemAddress& target)
{
    BitStream stream;
    WriteUpdate(stream, tableName, updateMode, hasRowId, rowId, cells, cellCount);
    return SendStream(stream, target);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, uint32_t rowId, const SystemAddress& target)
{
    BitStream stream;
    WriteRemoval(stream, tableName, rowId);
    return SendStream(stream, target);
}
} // namespace NetworkKit
