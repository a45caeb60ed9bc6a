#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/SharedNameString.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
// A concrete named object for the tests (NamedObject itself is abstract).
class NamedTestAsset : public NamedObject
{
public:
    NamedTestAsset(MemoryLabel label) : NamedObject(label, kCreateObjectDefault) {}
};
}

TEST(SharedNameString, FixedNamesShareTheTableEntryWithoutAllocating)
{
    const int blocks = SharedNameString::GetLiveBlockCount();
    SharedNameString empty;
    SharedNameString textMesh;
    textMesh.Set("TextMesh", kMemBaseObject);
    SharedNameString again;
    again.Set("TextMesh", kMemManager);
    EXPECT_FALSE(textMesh.IsHeapBlock());
    EXPECT_EQ(textMesh.GetWord() & 1, 0u);
    EXPECT_EQ(textMesh.GetWord(), again.GetWord());
    EXPECT_STREQ(empty.c_str(), "");
    SharedNameString setEmpty;
    setEmpty.Set("", kMemBaseObject);
    EXPECT_EQ(setEmpty.GetWord(), empty.GetWord());
    EXPECT_EQ(SharedNameString::GetLiveBlockCount(), blocks);
}

TEST(SharedNameString, CopiesShareOneBlockThatTheLastReleaseFrees)
{
    const int blocks = SharedNameString::GetLiveBlockCount();
    {
        SharedNameString name;
        name.Set("Crate", kMemTexture);
        EXPECT_TRUE(name.IsHeapBlock());
        EXPECT_EQ(name.GetShareCount(), 1u);
        EXPECT_EQ(name.GetBlockLabel(), kMemTexture);
        SharedNameString a(name), b, c;
        b = name;
        c.Assign(b);
        EXPECT_EQ(name.GetShareCount(), 4u);
        EXPECT_EQ(a.c_str(), name.c_str());
        EXPECT_EQ(SharedNameString::GetLiveBlockCount(), blocks + 1);
        a.Release();
        EXPECT_TRUE(a.IsEmptyWord());
        EXPECT_EQ(name.GetShareCount(), 3u);
        // Setting a name to its own text keeps it readable while the old share is released.
        c.Set(c.c_str(), kMemTexture);
        EXPECT_STREQ(c.c_str(), "Crate");
    }
    EXPECT_EQ(SharedNameString::GetLiveBlockCount(), blocks);
}

TEST(SharedNameString, CountsStayRightAcrossThreads)
{
    SharedNameString name;
    name.Set("SharedAcrossThreads", kMemBaseObject);
    const int blocks = SharedNameString::GetLiveBlockCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&name] {
            for (int i = 0; i < 20000; ++i)
            {
                SharedNameString copy(name);
                SharedNameString second;
                second = copy;
                if (std::strcmp(second.c_str(), "SharedAcrossThreads") != 0)
                    std::abort();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(name.GetShareCount(), 1u);
    EXPECT_EQ(SharedNameString::GetLiveBlockCount(), blocks);
}

TEST(SharedNameString, TheShareAfterTheCountLimitGetsItsOwnBlock)
{
    const int blocks = SharedNameString::GetLiveBlockCount();
    {
        SharedNameString name;
        name.Set("Popular", kMemFont);
        std::vector<SharedNameString> copies(SharedNameString::kMaxShares - 1, name);
        EXPECT_EQ(name.GetShareCount(), uint32_t(SharedNameString::kMaxShares));
        SharedNameString extra(name);
        EXPECT_NE(extra.GetWord(), name.GetWord());
        EXPECT_STREQ(extra.c_str(), "Popular");
        EXPECT_EQ(extra.GetShareCount(), 1u);
        EXPECT_EQ(extra.GetBlockLabel(), kMemFont);
        EXPECT_EQ(name.GetShareCount(), uint32_t(SharedNameString::kMaxShares));
        EXPECT_EQ(SharedNameString::GetLiveBlockCount(), blocks + 2);
        copies.clear();
        EXPECT_EQ(name.GetShareCount(), 1u);
        EXPECT_STREQ(name.c_str(), "Popular");
    }
    EXPECT_EQ(SharedNameString::GetLiveBlockCount(), blocks);
}

TEST(NamedObject, NamesAreSetUnderTheObjectsLabelAndKeptWhenUnchanged)
{
    NamedTestAsset asset(kMemTexture);
    EXPECT_STREQ(asset.GetName(), "");
    asset.SetName("Bricks");
    EXPECT_STREQ(asset.GetName(), "Bricks");
    EXPECT_EQ(asset.GetSharedName().GetBlockLabel(), kMemTexture);
    const uintptr_t word = asset.GetSharedName().GetWord();
    asset.SetName("Bricks");
    EXPECT_EQ(asset.GetSharedName().GetWord(), word);
    asset.SetName("TextMesh");
    EXPECT_FALSE(asset.GetSharedName().IsHeapBlock());
}

TEST(NamedObject, BinaryRoundTripAndTypeTree)
{
    NamedTestAsset source(kMemTexture);
    source.SetName("Stone");
    BinaryWriteTransfer writer;
    source.TransferWrite(writer);
    const std::vector<uint8_t> expected = {5, 0, 0, 0, 'S', 't', 'o', 'n', 'e', 0, 0, 0};
    EXPECT_EQ(writer.GetBuffer(), expected);

    NamedTestAsset target(kMemFont);
    BinaryReadTransfer reader(writer.GetBuffer().data(), writer.GetBuffer().size());
    target.TransferRead(reader);
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetPosition(), expected.size());
    EXPECT_STREQ(target.GetName(), "Stone");
    EXPECT_EQ(target.GetSharedName().GetBlockLabel(), kMemFont);

    TypeTree tree;
    TypeTreeTransfer typeTree(tree, 0, &source, sizeof(source));
    source.TransferTypeTree(typeTree);
    EXPECT_EQ(tree.name, "Base");
    EXPECT_EQ(tree.type, "NamedObject");
    const TypeTree* name = FindTypeTreeByPath(tree, "m_Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, "string");
    EXPECT_EQ(name->byteSize, -1);
    EXPECT_EQ(name->metaFlags & kMetaHideInEditor, kMetaHideInEditor);
    const TypeTree* data = FindTypeTreeByPath(tree, "m_Name.Array.data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, "char");
    EXPECT_EQ(data->byteSize, 1);
    EXPECT_NE(FindTypeTreeByPath(tree, "m_Name.Array")->metaFlags & kMetaAlignBytes, 0u);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Name.Missing"), nullptr);
}

namespace
{
std::vector<int> s_SlotCalls;
void SlotA() { s_SlotCalls.push_back(1); }
void SlotB() { s_SlotCalls.push_back(2); }
}

TEST(CallbackSlots, SixSlotsFirstEmptyWinsAndRemoveEmptiesEveryCopy)
{
    CallbackSlotTable& table = GetCallbackSlotTable(3);
    EXPECT_EQ(&table, GetSixSlotCallbackTable() + 3);
    CallbackSlots::Add(table, &SlotA);
    CallbackSlots::Add(table, &SlotB);
    CallbackSlots::Add(table, &SlotA);
    for (int i = 0; i < 4; ++i)
        CallbackSlots::Add(table, &SlotB);  // the seventh add is ignored
    s_SlotCalls.clear();
    CallbackSlots::CallAll(table);
    EXPECT_EQ(s_SlotCalls, std::vector<int>({1, 2, 1, 2, 2, 2}));
    CallbackSlots::Remove(table, &SlotA);
    s_SlotCalls.clear();
    CallbackSlots::CallAll(table);
    EXPECT_EQ(s_SlotCalls, std::vector<int>({2, 2, 2, 2}));
    CallbackSlots::Add(table, &SlotA);
    EXPECT_EQ(table.slots[0], &SlotA);
    CallbackSlots::Remove(table, &SlotA);
    CallbackSlots::Remove(table, &SlotB);
    for (CallbackSlotFunction slot : table.slots)
        EXPECT_EQ(slot, nullptr);
}
