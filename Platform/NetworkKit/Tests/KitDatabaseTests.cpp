// The table record's serialization and the database messages' readers: round trips, and bounded
// reading of damaged input (counts the rest cannot hold, types outside 0 to 2, lengths beyond
// the end, every truncation).

#include "Platform/NetworkKit/LightweightDatabase.h"
#include "Platform/NetworkKit/MessageIdentifiers.h"
#include "Platform/NetworkKit/StringCompressor.h"

#include <gtest/gtest.h>

using namespace NetworkKit;
using DataStructures::Table;

namespace
{
Table SampleTable()
{
    Table table;
    table.AddColumn("number", Table::NUMERIC);
    table.AddColumn("text", Table::STRING);
    table.AddColumn("bytes", Table::BINARY);
    Table::Row& a = table.AddRow(7);
    a.cells[0].Set(2.5);
    a.cells[1].Set(std::string("hello"));
    a.cells[2].Set(std::string("\0\1\2", 3));
    table.AddRow(9);   // every cell empty
    return table;
}

std::vector<uint8_t> Bytes(BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

TEST(KitTable, RoundTripsColumnsRowsAndEmptyCells)
{
    const Table table = SampleTable();
    BitStream out;
    ASSERT_TRUE(table.Serialize(out));
    Table back;
    ASSERT_TRUE(back.Deserialize(out));
    ASSERT_EQ(back.GetColumns().size(), 3u);
    EXPECT_EQ(back.GetColumns()[1].name, "text");
    EXPECT_EQ(back.GetColumns()[2].type, Table::BINARY);
    ASSERT_EQ(back.GetRows().size(), 2u);
    EXPECT_EQ(back.GetRows()[0].id, 7u);
    EXPECT_EQ(back.GetRows()[0].cells, table.GetRows()[0].cells);
    EXPECT_EQ(back.GetRows()[1].id, 9u);
    for (const Table::Cell& cell : back.GetRows()[1].cells)
        EXPECT_TRUE(cell.isEmpty);
}

TEST(KitTable, EveryTruncationIsRefusedAndLeavesTheTableEmpty)
{
    BitStream out;
    SampleTable().Serialize(out);
    const std::vector<uint8_t> whole = Bytes(out);
    for (size_t length = 0; length + 1 < whole.size(); ++length)
    {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(length));
        BitStream in(part.data(), unsigned(part.size()), false);
        Table table = SampleTable();
        EXPECT_FALSE(table.Deserialize(in)) << length;
        EXPECT_TRUE(table.GetColumns().empty() && table.GetRows().empty()) << length;
    }
}

// A table of one binary column with the given counts, type and cell length.
std::vector<uint8_t> Damaged(uint32_t columns, uint8_t type, uint32_t rows, uint32_t cellLength)
{
    BitStream out;
    out.Write(columns);
    StringCompressor::Instance()->EncodeString("c", 64, &out);
    out.Write(type);
    out.Write(rows);
    out.Write(uint32_t(1));
    out.Write0();
    out.Write(cellLength);
    out.Write("abcd", 4);
    return Bytes(out);
}

struct DamagedCase
{
    const char* name;
    uint32_t columns;
    uint8_t type;
    uint32_t rows;
    uint32_t cellLength;
    bool readable;
};

class KitTableDamaged : public ::testing::TestWithParam<DamagedCase>
{
};

TEST_P(KitTableDamaged, IsReadOnlyWhenWhole)
{
    const DamagedCase& c = GetParam();
    std::vector<uint8_t> bytes = Damaged(c.columns, c.type, c.rows, c.cellLength);
    BitStream in(bytes.data(), unsigned(bytes.size()), false);
    Table table;
    EXPECT_EQ(table.Deserialize(in), c.readable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KitTableDamaged,
    ::testing::Values(DamagedCase{"Whole", 1, 2, 1, 4, true}, DamagedCase{"RowsMinusOne", 1, 2, 0xFFFFFFFFu, 4, false},
                      DamagedCase{"TenMillionRows", 1, 2, 10000000u, 4, false},
                      DamagedCase{"ColumnsMinusOne", 0xFFFFFFFFu, 2, 1, 4, false},
                      DamagedCase{"CellBeyondTheEnd", 1, 2, 1, 5, false}, DamagedCase{"CellOf2To31", 1, 2, 1, 0x80000000u, false},
                      DamagedCase{"Type3", 1, 3, 1, 4, false}, DamagedCase{"Type255", 1, 255, 1, 4, false}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

TEST(KitDatabaseMessages, QueryUpdateAndRemovalHaveTheirFormsAndReadBack)
{
    BitStream query;
    LightweightDatabaseClient::WriteQuery(query, "Game");
    // 75, protocol 2 0 0, u16 4 "Game", then bit 0 and three zero bytes.
    const std::vector<uint8_t> expected = {75, 2, 0, 0, 0, 4, 'G', 'a', 'm', 'e', 0, 0, 0, 0};
    EXPECT_EQ(Bytes(query), expected);
    DatabaseQuery parsedQuery;
    ASSERT_TRUE(ReadDatabaseQuery(query.GetData(), query.GetNumberOfBytesUsed(), parsedQuery));
    EXPECT_EQ(parsedQuery.tableName, "Game");

    DatabaseCellUpdate cells[3];
    cells[0].columnName = "n";
    cells[0].cellValue.Set(3.0);
    cells[1].columnName = "s";
    cells[1].columnType = Table::STRING;
    cells[1].cellValue.Set(std::string("x"));
    cells[2].columnName = "b";
    cells[2].columnType = Table::BINARY;
    BitStream update;
    LightweightDatabaseClient::WriteUpdate(update, "Game", 1, true, 42, cells, 3);
    EXPECT_EQ(std::vector<uint8_t>(update.GetData(), update.GetData() + 4), (std::vector<uint8_t>{76, 2, 0, 0}));
    DatabaseRowUpdate parsed;
    ASSERT_TRUE(ReadDatabaseRowUpdate(update.GetData(), update.GetNumberOfBytesUsed(), parsed));
    EXPECT_EQ(parsed.updateMode, 1);
    EXPECT_TRUE(parsed.hasRowId);
    EXPECT_EQ(parsed.rowId, 42u);
    ASSERT_EQ(parsed.cells.size(), 3u);
    EXPECT_EQ(parsed.cells[1].cellValue.c, "x");
    EXPECT_TRUE(parsed.cells[2].cellValue.isEmpty);

    BitStream removal;
    LightweightDatabaseClient::WriteRemoval(removal, "Game", 42);
    // 77, u16 4 "Game", bit 0, then the 32-bit identifier starting one bit in.
    EXPECT_EQ(removal.GetData()[0], 77);
    DatabaseRowRemoval parsedRemoval;
    ASSERT_TRUE(ReadDatabaseRowRemoval(removal.GetData(), removal.GetNumberOfBytesUsed(), parsedRemoval));
    EXPECT_EQ(parsedRemoval.rowId, 42u);

    // Every truncation of each message is refused.
    for (BitStream* stream : {&query, &update, &removal})
        for (unsigned length = 0; length < stream->GetNumberOfBytesUsed(); ++length)
        {
            DatabaseQuery q;
            DatabaseRowUpdate u;
            DatabaseRowRemoval r;
            EXPECT_FALSE(ReadDatabaseQuery(stream->GetData(), length, q) || ReadDatabaseRowUpdate(stream->GetData(), length, u) ||
                         ReadDatabaseRowRemoval(stream->GetData(), length, r))
                << length;
        }
}
} // namespace
