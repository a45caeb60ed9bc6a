// Relocatable blob records through the writer and the stream visitors: a nested record laid out as
// it lies in memory, a constant copied into a blob allocator and moved again, offset pointers
// across separate allocations, the stored form of offset pointers, blob arrays and fixed-capacity
// arrays (defaults for null pointers, capacity bounds, resource-image requests, refused
// allocations), and their type trees.

#include "Runtime/Animator/Kinemor/Math/Xform.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/BlobBuilder.h"
#include "Runtime/Objects/Serialize/CopyBlob.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace SerializeBlobRecordTests
{
using Kinemor::float4;
using Kinemor::xform;
using namespace Kinemor::memory;

// ---- the fixture constant ----

struct alignas(16) Element
{
    xform m_X;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "Element"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct Holder
{
    uint32_t m_ElementCount = 0;
    OffsetPtr<Element> m_ElementArray;

    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferBlobArray(m_ElementCount, m_ElementArray, "m_ElementArray");
    }
};

struct alignas(16) Root
{
    uint32_t m_Tag = 0;
    xform m_X;
    OffsetPtr<Holder> m_Holder;
    OffsetPtr<Holder> m_Missing;
    uint32_t m_EmptyCount = 0;
    OffsetPtr<float> m_EmptyArray;

    static const char* GetTypeString() { return "Root"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Tag, "m_Tag");
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Holder, "m_Holder");
        transfer.Transfer(m_Missing, "m_Missing");
        transfer.TransferBlobArray(m_EmptyCount, m_EmptyArray, "m_EmptyArray");
    }
};

xform MakeXform(float base)
{
    return xform(float4(base, base + 1, base + 2, 0), float4(0.5f, 0.5f, 0.5f, 0.5f), float4(2, 3, 4, 1));
}

// The source graph in separate pieces of memory, as a builder would hold it.
struct SourceGraph
{
    Root root;
    Holder holder;
    Element elements[5];

    SourceGraph()
    {
        root.m_Tag = 0xC0FFEE;
        root.m_X = MakeXform(10);
        for (int i = 0; i < 5; ++i)
        {
            elements[i].m_X = MakeXform(float(100 * i));
            elements[i].m_Weight = 0.25f * float(i);
        }
        holder.m_ElementCount = 5;
        holder.m_ElementArray.Set(elements);
        root.m_Holder.Set(&holder);
    }
};

void ExpectXform(const xform& actual, const xform& expected)
{
    EXPECT_EQ(0, std::memcmp(&actual, &expected, sizeof(xform)));
}

void ExpectSameGraph(const Root& copy, const SourceGraph& source)
{
    EXPECT_EQ(copy.m_Tag, source.root.m_Tag);
    ExpectXform(copy.m_X, source.root.m_X);
    EXPECT_TRUE(copy.m_Missing.IsNull());
    EXPECT_EQ(copy.m_EmptyCount, 0u);
    EXPECT_TRUE(copy.m_EmptyArray.IsNull());
    ASSERT_FALSE(copy.m_Holder.IsNull());
    const Holder& holder = *copy.m_Holder.Get();
    ASSERT_EQ(holder.m_ElementCount, 5u);
    ASSERT_FALSE(holder.m_ElementArray.IsNull());
    EXPECT_EQ(uintptr_t(holder.m_ElementArray.Get()) % 16, 0u);
    for (int i = 0; i < 5; ++i)
    {
        ExpectXform(holder.m_ElementArray[size_t(i)].m_X, source.elements[i].m_X);
        EXPECT_EQ(holder.m_ElementArray[size_t(i)].m_Weight, source.elements[i].m_Weight);
    }
}

template<class T>
T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// ---- the writer lays records out as memory does ----

// Small records whose fields sit at different alignments; each field holds a marker the blob must
// show at the field's offsetof.
struct alignas(16) WordThenVector
{
    uint32_t a = 0;
    float4 v;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(v, "v");
    }
    static const char* GetTypeString() { return "WordThenVector"; }
};

struct alignas(16) VectorThenWord
{
    float4 v;
    uint32_t a = 0;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(v, "v");
        t.Transfer(a, "a");
    }
    static const char* GetTypeString() { return "VectorThenWord"; }
};

// Nested records: an array of padded records, then a word after them.
struct alignas(16) NestedRecords
{
    uint8_t flag = 0;
    VectorThenWord inner[2];
    uint16_t half = 0;
    WordThenVector last;
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(flag, "flag");
        t.Transfer(inner, "inner");
        t.Transfer(half, "half");
        t.Transfer(last, "last");
    }
    static const char* GetTypeString() { return "NestedRecords"; }
};

template<class T>
std::vector<uint8_t> WriteBlob(T& root)
{
    std::vector<uint8_t> output;
    BlobBuilder builder(output);
    builder.WriteRoot(root);
    return output;
}

template<class T>
size_t MeasuredSize(T& record)
{
    std::vector<uint8_t> unused;
    BlobBuilder builder(unused);
    BlobSizer sizer(builder);
    sizer.Transfer(record);
    return sizer.Size();
}

TEST(BlobLayout, ARecordLiesInTheBlobAsInMemory)
{
    WordThenVector first;
    first.a = 7;
    first.v = float4(1, 2, 3, 4);
    std::vector<uint8_t> blob = WriteBlob(first);
    // The landed writer put v at 4 in 20 bytes: read in place, v.x read w.
    EXPECT_EQ(MeasuredSize(first), sizeof(WordThenVector));
    ASSERT_EQ(blob.size(), 32u);
    EXPECT_EQ(At<uint32_t>(blob, offsetof(WordThenVector, a)), 7u);
    EXPECT_EQ(At<float>(blob, offsetof(WordThenVector, v) + offsetof(float4, x)), 1.0f);
    EXPECT_EQ(At<float>(blob, offsetof(WordThenVector, v) + offsetof(float4, w)), 4.0f);

    VectorThenWord second;
    second.v = float4(5, 6, 7, 8);
    second.a = 9;
    EXPECT_EQ(MeasuredSize(second), sizeof(VectorThenWord));
    EXPECT_EQ(At<uint32_t>(WriteBlob(second), offsetof(VectorThenWord, a)), 9u);

    NestedRecords nested;
    nested.flag = 3;
    nested.inner[0].v = float4(10, 11, 12, 13);
    nested.inner[0].a = 14;
    nested.inner[1].v = float4(15, 16, 17, 18);
    nested.inner[1].a = 19;
    nested.half = 20;
    nested.last.a = 21;
    nested.last.v = float4(22, 23, 24, 25);
    blob = WriteBlob(nested);
    EXPECT_EQ(MeasuredSize(nested), sizeof(NestedRecords));
    ASSERT_EQ(blob.size(), sizeof(NestedRecords));
    EXPECT_EQ(At<uint8_t>(blob, offsetof(NestedRecords, flag)), 3);
    EXPECT_EQ(At<float>(blob, offsetof(NestedRecords, inner) + sizeof(VectorThenWord) + 12), 18.0f);
    EXPECT_EQ(At<uint32_t>(blob, offsetof(NestedRecords, inner) + sizeof(VectorThenWord) +
                                     offsetof(VectorThenWord, a)), 19u);
    EXPECT_EQ(At<uint16_t>(blob, offsetof(NestedRecords, half)), 20);
    EXPECT_EQ(At<uint32_t>(blob, offsetof(NestedRecords, last) + offsetof(WordThenVector, a)), 21u);
    EXPECT_EQ(At<float>(blob, offsetof(NestedRecords, last) + offsetof(WordThenVector, v) + 8), 24.0f);
}

TEST(BlobLayout, TheFixtureConstantLiesAtItsFieldOffsets)
{
    SourceGraph source;
    EXPECT_EQ(MeasuredSize(source.root), sizeof(Root));
    EXPECT_EQ(MeasuredSize(source.elements[0]), sizeof(Element));
    const std::vector<uint8_t> blob = WriteBlob(source.root);
    EXPECT_EQ(At<uint32_t>(blob, offsetof(Root, m_Tag)), 0xC0FFEEu);
    EXPECT_EQ(At<float>(blob, offsetof(Root, m_X) + offsetof(xform, s) + 8), 4.0f);
    // Offset 0 is null; an empty blob array is written with offset 0 and count 0.
    EXPECT_EQ(At<int64_t>(blob, offsetof(Root, m_Missing)), 0);
    EXPECT_EQ(At<uint32_t>(blob, offsetof(Root, m_EmptyCount)), 0u);
    EXPECT_EQ(At<int64_t>(blob, offsetof(Root, m_EmptyArray)), 0);
    // The holder follows the root at its alignment; its elements follow it on a 16-byte boundary.
    const int64_t holderAt = int64_t(offsetof(Root, m_Holder)) + At<int64_t>(blob, offsetof(Root, m_Holder));
    EXPECT_EQ(holderAt, int64_t(sizeof(Root)));
    EXPECT_EQ(At<uint32_t>(blob, size_t(holderAt) + offsetof(Holder, m_ElementCount)), 5u);
    const int64_t slot = holderAt + int64_t(offsetof(Holder, m_ElementArray));
    const int64_t elementsAt = slot + At<int64_t>(blob, size_t(slot));
    EXPECT_EQ(elementsAt % 16, 0);
    EXPECT_EQ(size_t(elementsAt) + 5 * sizeof(Element), blob.size());
    EXPECT_EQ(At<float>(blob, size_t(elementsAt) + 3 * sizeof(Element) + offsetof(Element, m_Weight)), 0.75f);
}

// ---- copies ----

TEST(BlobCopy, ACopiedConstantReadsTheSameWhereverItLies)
{
    SourceGraph source;
    const std::vector<uint8_t> written = WriteBlob(source.root);

    ChainedAllocator allocator(4096);
    size_t bytes = 0;
    Root* copy = CopyBlob(source.root, allocator, bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(uintptr_t(copy) % 16, 0u);
    EXPECT_EQ(bytes, written.size());
    EXPECT_EQ(0, std::memcmp(copy, written.data(), bytes));
    ExpectSameGraph(*copy, source);

    // Moved again with a plain byte copy into memory 1 MB away: every pointer is relative.
    const size_t distance = size_t(1) << 20;
    uint8_t* far = static_cast<uint8_t*>(MemAlloc(distance + bytes, 16, kMemAnimation));
    ASSERT_NE(far, nullptr);
    std::memcpy(far + distance, copy, bytes);
    std::memset(copy, 0, bytes);
    ExpectSameGraph(*reinterpret_cast<const Root*>(far + distance), source);
    MemFree(far, kMemAnimation);
}

TEST(BlobCopy, ADestinationWithoutRoomGetsNothingAndTheTemporaryIsFreed)
{
    SourceGraph source;
    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t arrays = GetMemoryManager().GetLiveAllocationCount(kMemDynamicArray);
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator small(buffer, sizeof(buffer));
    size_t bytes = 12345;
    EXPECT_EQ(CopyBlob(source.root, small, bytes), nullptr);
    EXPECT_EQ(bytes, 12345u);
    EXPECT_EQ(small.GetUsed(), 0u);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemDynamicArray), arrays);
}

// Two records linked across separate allocations, a small heap block and a large mapped one:
// the 64-bit distance reaches either way.
struct Link
{
    OffsetPtr<Link> other;
    int32_t value = 0;
};

TEST(BlobCopy, OffsetPointersResolveAcrossSeparateAllocations)
{
    void* small = MemAlloc(4096, 16, kMemAnimation);
    void* large = MemAlloc(256 * 1024, 16, kMemAnimation);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    Link* a = new (small) Link();
    Link* b = new (static_cast<uint8_t*>(large) + 256 * 1024 - sizeof(Link)) Link();
    a->value = 1;
    b->value = 2;
    a->other.Set(b);
    b->other.Set(a);
    EXPECT_EQ(a->other.Get(), b);
    EXPECT_EQ(b->other.Get(), a);
    EXPECT_EQ(a->other->value, 2);
    EXPECT_EQ(b->other->other->value, 2);
    MemFree(large, kMemAnimation);
    MemFree(small, kMemAnimation);
}

// ---- streams ----

struct Inner
{
    float x = 7.0f;
    uint32_t y = 3;
    static const char* GetTypeString() { return "Inner"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};

struct Outer
{
    uint32_t head = 0;
    OffsetPtr<Inner> inner;
    uint32_t tail = 0;
    static const char* GetTypeString() { return "Outer"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(head, "head");
        t.Transfer(inner, "inner");
        t.Transfer(tail, "tail");
    }
};

template<class T>
std::vector<uint8_t> WriteStream(T& record, Allocator* allocator)
{
    BinaryWriteTransfer writer;
    writer.SetAllocator(allocator);
    writer.Transfer(record, "Base");
    return writer.GetBuffer();
}

template<class T>
bool ReadStream(T& record, const std::vector<uint8_t>& bytes, Allocator* allocator)
{
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    reader.SetAllocator(allocator);
    reader.Transfer(record, "Base");
    return !reader.IsCorrupted() && reader.GetRemaining() == 0;
}

TEST(BlobStream, ANullPointerIsStoredAsADefaultRecordAndReadsBackNonNull)
{
    const std::vector<uint8_t> expected = StoredBytes().U32(1).F32(7.0f).U32(3).U32(2).data;
    ChainedAllocator allocator(4096);
    {
        Outer outer;
        outer.head = 1;
        outer.tail = 2;
        EXPECT_EQ(WriteStream(outer, &allocator), expected);
        // The default target comes from the transfer's allocator and stays linked.
        ASSERT_FALSE(outer.inner.IsNull());
        EXPECT_EQ(outer.inner->x, 7.0f);
        EXPECT_EQ(static_cast<const void*>(outer.inner.Get()), allocator.GetHead()->data);
    }
    {
        // Without an allocator the same bytes; nothing is linked.
        Outer outer;
        outer.head = 1;
        outer.tail = 2;
        EXPECT_EQ(WriteStream(outer, nullptr), expected);
        EXPECT_TRUE(outer.inner.IsNull());
    }
    Outer read;
    ASSERT_TRUE(ReadStream(read, StoredBytes().U32(4).F32(1.5f).U32(9).U32(5).data, &allocator));
    ASSERT_FALSE(read.inner.IsNull());
    EXPECT_EQ(read.head, 4u);
    EXPECT_EQ(read.inner->x, 1.5f);
    EXPECT_EQ(read.inner->y, 9u);
    EXPECT_EQ(read.tail, 5u);
    // An existing target is filled again in place.
    const Inner* target = read.inner.Get();
    ASSERT_TRUE(ReadStream(read, StoredBytes().U32(4).F32(2.5f).U32(8).U32(5).data, &allocator));
    EXPECT_EQ(read.inner.Get(), target);
    EXPECT_EQ(read.inner->x, 2.5f);
}

struct Fixed
{
    int32_t items[24];
    Inner records[3];
    uint32_t sentinel = 0;
    static const char* GetTypeString() { return "Fixed"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(items, "items");
        t.Transfer(records, "records");
        t.Transfer(sentinel, "sentinel");
    }
};

struct FixedCase
{
    uint32_t storedItems;
    uint32_t storedRecords;
};

class BlobFixedArray : public ::testing::TestWithParam<FixedCase>
{
};

TEST_P(BlobFixedArray, ReadsAtMostTheCapacityAndLeavesTheStreamAfterTheStoredItems)
{
    const FixedCase c = GetParam();
    StoredBytes stored;
    stored.U32(c.storedItems);
    for (uint32_t i = 0; i < c.storedItems; ++i)
        stored.I32(int32_t(1000 + i));
    stored.U32(c.storedRecords);
    for (uint32_t i = 0; i < c.storedRecords; ++i)
        stored.F32(float(i)).U32(50 + i);
    stored.U32(0xABCD);

    Fixed fixed;
    for (int i = 0; i < 24; ++i)
        fixed.items[i] = -i;
    ASSERT_TRUE(ReadStream(fixed, stored.data, nullptr));
    EXPECT_EQ(fixed.sentinel, 0xABCDu) << "the surplus items are skipped";
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(fixed.items[i], i < c.storedItems ? int32_t(1000 + i) : -int32_t(i)) << i;
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(fixed.records[i].y, i < c.storedRecords ? 50 + i : 3u) << i;
        EXPECT_EQ(fixed.records[i].x, i < c.storedRecords ? float(i) : 7.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BlobFixedArray,
                         ::testing::Values(FixedCase{30, 5}, FixedCase{10, 1}, FixedCase{24, 3}, FixedCase{0, 0}));

TEST(BlobStream, FixedArraysAreWrittenWithTheirCapacityAsCount)
{
    Fixed fixed;
    for (int i = 0; i < 24; ++i)
        fixed.items[i] = i;
    fixed.sentinel = 1;
    StoredBytes expected;
    expected.U32(24);
    for (int i = 0; i < 24; ++i)
        expected.I32(i);
    expected.U32(3);
    for (int i = 0; i < 3; ++i)
        expected.F32(7.0f).U32(3);
    expected.U32(1);
    EXPECT_EQ(WriteStream(fixed, nullptr), expected.data);
}

TEST(BlobStream, ABlobArrayIsReplacedByNewDefaultElements)
{
    ChainedAllocator allocator(4096);
    Holder holder;
    const std::vector<uint8_t> two = StoredBytes()
                                         .U32(2)
                                         .Raw(StoredBytes().F32(1).F32(2).F32(3).F32(0).data)
                                         .Raw(StoredBytes().F32(0).F32(0).F32(0).F32(1).data)
                                         .Raw(StoredBytes().F32(1).F32(1).F32(1).F32(1).data)
                                         .F32(0.5f)
                                         .Raw(std::vector<uint8_t>(48, 0))
                                         .F32(0.75f)
                                         .data;
    ASSERT_TRUE(ReadStream(holder, two, &allocator));
    ASSERT_EQ(holder.m_ElementCount, 2u);
    const Element* first = holder.m_ElementArray.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(uintptr_t(first) % 16, 0u);
    EXPECT_EQ(first[0].m_X.t.y, 2.0f);
    EXPECT_EQ(first[0].m_Weight, 0.5f);
    EXPECT_EQ(first[1].m_X.s.x, 0.0f);
    EXPECT_EQ(first[1].m_Weight, 0.75f);
    EXPECT_EQ(WriteStream(holder, nullptr), two);

    // A second read replaces the storage; count 0 leaves a null pointer.
    ASSERT_TRUE(ReadStream(holder, two, &allocator));
    EXPECT_NE(holder.m_ElementArray.Get(), first);
    ASSERT_TRUE(ReadStream(holder, StoredBytes().U32(0).data, &allocator));
    EXPECT_EQ(holder.m_ElementCount, 0u);
    EXPECT_TRUE(holder.m_ElementArray.IsNull());
}

TEST(BlobStream, APendingResourceImageRequestTakesTheCountAndOffsetInsteadOfElements)
{
    ResourceImage image("unused.resS", true);
    ResourceImageGroup group;
    group.images[2] = &image;
    ChainedAllocator allocator(4096);
    Root root;
    const std::vector<uint8_t> bytes = StoredBytes().U32(5).U32(640).data;
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    reader.SetAllocator(&allocator);
    reader.GetCachedReader().SetResourceImageGroup(group);
    reader.GetCachedReader().SetActiveResourceImage(2);
    reader.TransferBlobArray(root.m_EmptyCount, root.m_EmptyArray, "m_EmptyArray");
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_TRUE(reader.GetResourceImageArray().taken);
    EXPECT_EQ(reader.GetResourceImageArray().count, 5u);
    EXPECT_EQ(reader.GetResourceImageArray().offset, 640u);
    EXPECT_EQ(reader.GetCachedReader().GetActiveResourceImage(), nullptr);
    EXPECT_EQ(root.m_EmptyCount, 0u);
    EXPECT_TRUE(root.m_EmptyArray.IsNull());
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
}

// A read whose allocator refuses a record stops with an error; nothing is linked to the refused
// record and the rest of the stream is not read.
struct RefusalCase
{
    size_t room;         // bytes the in-place allocator holds
    bool holderCreated;  // the default holder fitted
};

class BlobReadRefusal : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(BlobReadRefusal, ARefusedRecordFailsTheRead)
{
    const RefusalCase c = GetParam();
    SourceGraph source;
    ChainedAllocator writeAllocator(4096);
    const std::vector<uint8_t> bytes = WriteStream(source.root, &writeAllocator);

    alignas(16) uint8_t buffer[512];
    InPlaceAllocator allocator(buffer, c.room);
    Root root;
    LogRecorder log;
    EXPECT_FALSE(ReadStream(root, bytes, &allocator));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find(c.holderCreated ? "Element" : "Holder"), std::string::npos)
        << log.Entries()[0].message;
    EXPECT_EQ(root.m_Holder.IsNull(), !c.holderCreated);
    if (c.holderCreated)
    {
        EXPECT_EQ(root.m_Holder->m_ElementCount, 0u);
        EXPECT_TRUE(root.m_Holder->m_ElementArray.IsNull());
    }
    // What follows the refusal reads as zeros, and no further record is made.
    EXPECT_TRUE(root.m_Missing.IsNull());
    EXPECT_EQ(root.m_Tag, 0xC0FFEEu);
}

INSTANTIATE_TEST_SUITE_P(Room, BlobReadRefusal,
                         ::testing::Values(RefusalCase{0, false}, RefusalCase{sizeof(Holder), true},
                                           RefusalCase{sizeof(Holder) + 4 * sizeof(Element), true}));

TEST(BlobStream, ACountBeyondTheBytesLeftIsRefusedBeforeAnyAllocation)
{
    ChainedAllocator allocator(4096);
    Holder holder;
    LogRecorder log;
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu, 3u})
    {
        EXPECT_FALSE(ReadStream(holder, StoredBytes().U32(count).F32(1).F32(2).data, &allocator)) << count;
        EXPECT_EQ(holder.m_ElementCount, 0u);
        EXPECT_TRUE(holder.m_ElementArray.IsNull());
    }
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_EQ(log.Entries().size(), 3u);
}

// Two arrays of one count: the blob holds the count once, streams store it with each array.
struct SharedCount
{
    uint32_t m_Count = 0;
    OffsetPtr<Inner> m_Inner;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_Tail = 0;
    static const char* GetTypeString() { return "SharedCount"; }
    template<class T>
    void Transfer(T& t)
    {
        t.TransferBlobArray(m_Count, m_Inner, "m_Inner");
        t.TransferBlobArray(m_Count, m_ID, "m_ID", kBlobArraySharedCount);
        t.Transfer(m_Tail, "m_Tail");
    }
};

StoredBytes SharedCountBytes(uint32_t inners, uint32_t ids)
{
    StoredBytes b;
    b.U32(inners);
    for (uint32_t i = 0; i < inners; ++i)
        b.F32(float(i)).U32(10 + i);
    b.U32(ids);
    for (uint32_t i = 0; i < ids; ++i)
        b.U32(100 + i);
    b.U32(0x5A5A);
    return b;
}

TEST(BlobStream, ArraysSharingACountStoreItWithEachAndMustAgree)
{
    ChainedAllocator allocator(4096);
    SharedCount shared;
    const std::vector<uint8_t> agreeing = SharedCountBytes(3, 3).data;
    ASSERT_TRUE(ReadStream(shared, agreeing, &allocator));
    ASSERT_EQ(shared.m_Count, 3u);
    EXPECT_EQ(shared.m_Inner[2].y, 12u);
    EXPECT_EQ(shared.m_ID[2], 102u);
    EXPECT_EQ(shared.m_Tail, 0x5A5Au);
    EXPECT_EQ(WriteStream(shared, nullptr), agreeing);

    // In the blob the count lies once, where memory has it.
    EXPECT_EQ(MeasuredSize(shared), sizeof(SharedCount));
    const std::vector<uint8_t> blob = WriteBlob(shared);
    EXPECT_EQ(At<uint32_t>(blob, offsetof(SharedCount, m_Count)), 3u);
    EXPECT_EQ(At<uint32_t>(blob, offsetof(SharedCount, m_Tail)), 0x5A5Au);
    std::vector<uint64_t> aligned(blob.size() / 8 + 1);
    std::memcpy(aligned.data(), blob.data(), blob.size());
    const SharedCount& copy = *reinterpret_cast<const SharedCount*>(aligned.data());
    EXPECT_EQ(copy.m_Inner[1].x, 1.0f);
    EXPECT_EQ(copy.m_ID[1], 101u);

    // A second count that disagrees would let the longer array be read past the shorter's end.
    for (uint32_t ids : {2u, 4u})
    {
        SharedCount damaged;
        LogRecorder log;
        EXPECT_FALSE(ReadStream(damaged, SharedCountBytes(3, ids).data, &allocator)) << ids;
        EXPECT_EQ(damaged.m_Count, 0u);
        EXPECT_TRUE(damaged.m_ID.IsNull());
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("m_ID stores " + std::to_string(ids)), std::string::npos);
    }
}

// The reference visitor reaches references behind offset pointers, in blob arrays and in fixed
// arrays.
struct Referring
{
    PPtr<Object> m_Object;
    static const char* GetTypeString() { return "Referring"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_Object, "m_Object");
    }
};

struct ReferringRoot
{
    OffsetPtr<Referring> m_Single;
    uint32_t m_ManyCount = 0;
    OffsetPtr<Referring> m_ManyArray;
    Referring m_Fixed[2];
    OffsetPtr<Referring> m_Null;
    static const char* GetTypeString() { return "ReferringRoot"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(m_Single, "m_Single");
        t.TransferBlobArray(m_ManyCount, m_ManyArray, "m_ManyArray");
        t.Transfer(m_Fixed, "m_Fixed");
        t.Transfer(m_Null, "m_Null");
    }
};

TEST(BlobRemap, ReferencesInBlobRecordsAreVisitedAndReplaced)
{
    struct Shift : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return id + 1000;
        }
        std::vector<int32_t> seen;
    } shift;
    Referring single, many[2];
    single.m_Object = PPtr<Object>(1);
    many[0].m_Object = PPtr<Object>(2);
    many[1].m_Object = PPtr<Object>(3);
    ReferringRoot root;
    root.m_Single.Set(&single);
    root.m_ManyCount = 2;
    root.m_ManyArray.Set(many);
    root.m_Fixed[0].m_Object = PPtr<Object>(4);
    root.m_Fixed[1].m_Object = PPtr<Object>(5);
    PPtrRemapTransfer transfer(0, true);
    transfer.SetFunctor(&shift);
    transfer.Transfer(root, "Base");
    EXPECT_EQ(shift.seen, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(single.m_Object.GetInstanceID(), 1001);
    EXPECT_EQ(many[1].m_Object.GetInstanceID(), 1003);
    EXPECT_EQ(root.m_Fixed[1].m_Object.GetInstanceID(), 1005);
    EXPECT_TRUE(root.m_Null.IsNull()) << "the reference visitor makes no records";
}

// ---- type trees ----

TEST(BlobTypeTree, PointersAndArraysAreDescribedByTheirShapes)
{
    SourceGraph source;
    Fixed fixed;
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, &source.root, sizeof(Root));
    transfer.Transfer(source.root, "Base");

    const TypeTree* holder = FindTypeTreeByPath(tree, "m_Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->type, "OffsetPtr");
    ASSERT_EQ(holder->children.size(), 1u);
    EXPECT_EQ(holder->children.front().name, "data");
    EXPECT_EQ(holder->children.front().type, "Holder");
    EXPECT_EQ(holder->byteOffset, int32_t(offsetof(Root, m_Holder)));

    const TypeTree* missing = FindTypeTreeByPath(tree, "m_Missing.data.m_ElementArray");
    ASSERT_NE(missing, nullptr) << "a null pointer is described by a default target";
    EXPECT_EQ(missing->type, "vector");
    const TypeTree* array = FindTypeTreeByPath(tree, "m_Holder.data.m_ElementArray.Array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->type, "Array");
    EXPECT_EQ(array->isArray, 1);
    ASSERT_EQ(array->children.size(), 2u);
    EXPECT_EQ(array->children.front().name, "size");
    EXPECT_EQ(array->children.back().name, "data");
    EXPECT_EQ(array->children.back().type, "Element");
    const TypeTree* lane = FindTypeTreeByPath(tree, "m_Holder.data.m_ElementArray.Array.data.m_X.q.w");
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->type, "float");
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_X")->type, "xform");
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_X.t")->type, "float4");

    TypeTree fixedTree;
    TypeTreeTransfer fixedTransfer(fixedTree, 0, &fixed, sizeof(Fixed));
    fixedTransfer.Transfer(fixed, "Base");
    const TypeTree* items = FindTypeTreeByPath(fixedTree, "items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->type, "staticvector");
    ASSERT_EQ(items->children.size(), 1u);
    EXPECT_EQ(items->children.front().type, "Array");
    EXPECT_EQ(FindTypeTreeByPath(fixedTree, "items.Array.data")->type, "int");
    EXPECT_EQ(FindTypeTreeByPath(fixedTree, "records.Array.data")->type, "Inner");
}
} // namespace SerializeBlobRecordTests
