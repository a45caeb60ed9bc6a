// The binary, remap and type-tree visitors over one field walk: byte layout, count bounds,
// resource-image arrays, reference collection, the type tree's shapes and comparisons, state
// copies.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/SerializedStateCopy.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace
{
struct Point
{
    int32_t x = 0;
    bool visible = false;
    bool locked = false;
    static const char* GetTypeString() { return "Point"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(visible, "visible");
        transfer.Transfer(locked, "locked");
        transfer.Align();
    }
};

// A named asset with one field of every shape and two references (one strong).
class ShapesAsset : public NamedObject
{
public:
    ShapesAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Strong, "m_Strong", kMetaStrongReference);
        transfer.Transfer(m_Weak, "m_Weak");
        transfer.Transfer(m_Bytes, "m_Bytes");
        transfer.Align();
    }
    void TransferWrite(BinaryWriteTransfer& transfer) override { Transfer(transfer); }
    void TransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void TransferRemap(PPtrRemapTransfer& transfer) override { Transfer(transfer); }
    void TransferTypeTree(TypeTreeTransfer& transfer) override
    {
        transfer.BeginField("Base", "ShapesAsset", this, 0);
        Transfer(transfer);
        transfer.EndField();
    }

    int32_t m_Count = 0;
    float m_Scale = 0;
    bool m_Flag = false;
    uint64_t m_Big = 0;
    std::string m_Text;
    std::vector<int32_t> m_Values;
    std::vector<Point> m_Points;
    std::map<int32_t, std::string> m_Table;
    PPtr<NamedObject> m_Strong;
    PPtr<NamedObject> m_Weak;
    std::vector<uint8_t> m_Bytes;
};

ShapesAsset* NewShapesAsset()
{
    void* memory = AllocateObjectRecord(sizeof(ShapesAsset), kMemBaseObject);
    ShapesAsset* asset = new (memory) ShapesAsset(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateInstanceID(*asset);
    return asset;
}

struct AssetDeleter
{
    void operator()(ShapesAsset* asset) const { DeleteObjectLocked(asset); }
};
typedef std::unique_ptr<ShapesAsset, AssetDeleter> AssetHandle;

void Fill(ShapesAsset& asset)
{
    asset.SetName("Stone");
    asset.m_Count = -7;
    asset.m_Scale = 2.5f;
    asset.m_Flag = true;
    asset.m_Big = 0x0102030405060708ull;
    asset.m_Text = "abc";
    asset.m_Values = {1, 2, 3};
    asset.m_Points = {Point{5, true, false}, Point{6, false, true}};
    asset.m_Table = {{1, "one"}, {2, "two"}};
    asset.m_Bytes = {9, 8, 7, 6, 5};
}

std::vector<uint8_t> Write(Object& object, uint32_t flags = 0)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(object, bytes, flags);
    return bytes;
}

template<class T>
std::vector<uint8_t> Encode(T value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
}

TEST(BinaryTransfer, EveryShapeRoundTripsWithEqualBytes)
{
    AssetHandle source(NewShapesAsset()), target(NewShapesAsset());
    Fill(*source);
    source->m_Weak = PPtr<NamedObject>(target.get());
    const std::vector<uint8_t> bytes = Write(*source);
    ASSERT_EQ(bytes.size() % 4, 0u);
    LogRecorder log;
    ReadObjectFromVector(*target, bytes);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_STREQ(target->GetName(), "Stone");
    EXPECT_EQ(target->m_Big, source->m_Big);
    EXPECT_EQ(target->m_Table, source->m_Table);
    EXPECT_EQ(target->m_Points[1].locked, true);
    EXPECT_EQ(target->m_Weak.GetInstanceID(), target->GetInstanceID());
    EXPECT_EQ(Write(*target), bytes);
}

TEST(BinaryTransfer, StringsAlignAfterTheirBytesAndReferencesTakeTwoWords)
{
    // "Stone" = 4 + 5 + 3 bytes; then the int, float, bool and alignment.
    AssetHandle asset(NewShapesAsset());
    Fill(*asset);
    asset->m_Strong = PPtr<NamedObject>(asset.get());
    const std::vector<uint8_t> bytes = Write(*asset);
    EXPECT_EQ(bytes[12], uint8_t(-7));
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + 12, 4);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(bytes[20], 1);                     // m_Flag
    EXPECT_EQ(bytes[21] | bytes[22] | bytes[23], 0); // alignment
    // The references without flag 0x1: instance ID, then a zero word; then the 5 bytes (4 + 5 + 3).
    int32_t words[4];
    std::memcpy(words, bytes.data() + bytes.size() - 12 - 16, 16);
    EXPECT_EQ(words[0], asset->GetInstanceID());
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 0);
    EXPECT_EQ(words[3], 0);
}

TEST(BinaryTransfer, TypelessDataWithCountZeroIsOnlyItsCount)
{
    BinaryWriteTransfer writer;
    writer.WriteTypelessSize(0);
    writer.WriteTypelessData(0, nullptr);
    EXPECT_EQ(writer.GetBuffer().size(), 4u);

    const std::vector<uint8_t> bytes = Concat({Encode<uint32_t>(3), {1, 2, 3, 0}, Encode<int32_t>(42)});
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    uint32_t count = 0;
    reader.ReadTypelessSize(count);
    uint8_t data[3];
    reader.ReadTypelessData(count, data);
    int32_t after = 0;
    reader.ReadValue(after);
    EXPECT_EQ(after, 42);
    EXPECT_EQ(data[2], 3);
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

struct HugeCountCase
{
    const char* name;
    uint32_t count;
};

class BinaryTransferHugeCounts : public ::testing::TestWithParam<HugeCountCase>
{
};

TEST_P(BinaryTransferHugeCounts, CountsBeyondTheDataReadAsEmptyWithOneMessage)
{
    // A name whose stored length is the case's count, then nothing.
    const std::vector<uint8_t> bytes = Concat({Encode<uint32_t>(GetParam().count), {'a', 'b', 'c', 'd'}});
    AssetHandle asset(NewShapesAsset());
    LogRecorder log;
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    asset->TransferRead(reader);
    EXPECT_TRUE(reader.IsCorrupted());
    EXPECT_EQ(log.Count("corrupted"), 1u);
    EXPECT_STREQ(asset->GetName(), "");
    EXPECT_TRUE(asset->m_Values.empty());
    EXPECT_TRUE(asset->m_Table.empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, BinaryTransferHugeCounts,
                         ::testing::Values(HugeCountCase{"FiveOfFour", 5}, HugeCountCase{"TwoToThe31", 0x80000000u},
                                           HugeCountCase{"AllOnes", 0xFFFFFFFFu}),
                         [](const ::testing::TestParamInfo<HugeCountCase>& info) { return info.param.name; });

TEST(BinaryTransfer, ArrayCountsAreBoundedByElementSize)
{
    // 3 ints claimed, 2 present: refused before anything is allocated.
    const std::vector<uint8_t> bytes = Concat({Encode<uint32_t>(3), Encode<int32_t>(1), Encode<int32_t>(2)});
    LogRecorder log;
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    std::vector<int32_t> values = {7};
    reader.Transfer(values, "values");
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(reader.IsCorrupted());
}

namespace
{
class TemporaryImage
{
public:
    explicit TemporaryImage(const std::vector<uint8_t>& bytes)
    {
        char name[] = "/tmp/vorel-image-XXXXXX";
        close(mkstemp(name));
        m_Path = name;
        WriteBytesToFile(bytes.data(), bytes.size(), m_Path);
    }
    ~TemporaryImage() { DeleteFileOrDirectory(m_Path); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
}

TEST(BinaryTransfer, ArraysReadWithAnActiveImageTakeTheirDataFromIt)
{
    std::vector<uint8_t> imageBytes(128);
    for (size_t i = 0; i < imageBytes.size(); ++i)
        imageBytes[i] = uint8_t(i);
    TemporaryImage file(imageBytes);
    ResourceImage image(file.Path(), false);
    ResourceImageGroup group;
    group.images[0] = &image;

    const std::vector<uint8_t> stream =
        Concat({Encode<uint32_t>(16), Encode<uint32_t>(64), Encode<uint32_t>(16), Encode<uint32_t>(120), Encode<int32_t>(5)});
    BinaryReadTransfer reader(stream.data(), stream.size());
    reader.GetCachedReader().SetResourceImageGroup(group);
    reader.GetCachedReader().SetActiveResourceImage(0);
    std::vector<uint8_t> payload;
    reader.Transfer(payload, "payload");
    EXPECT_EQ(reader.GetPosition(), 8u);
    ASSERT_EQ(payload.size(), 16u);
    EXPECT_EQ(payload[0], 64);
    EXPECT_EQ(reader.GetCachedReader().GetActiveResourceImage(), nullptr);

    // An offset + size past the image's end is refused.
    LogRecorder log;
    reader.GetCachedReader().SetActiveResourceImage(0);
    reader.Transfer(payload, "payload");
    EXPECT_TRUE(payload.empty());
    EXPECT_TRUE(log.Contains("lie outside its 128 bytes"));
    int32_t after = 0;
    reader.ReadValue(after);
    EXPECT_EQ(after, 5);

    BinaryReadTransfer plain(stream.data(), stream.size());
    EXPECT_EQ(plain.GetCachedReader().GetResourceImageData(0), nullptr);
    EXPECT_TRUE(log.Contains("Resource image for 'MemoryStream' couldn't be loaded!"));
}

TEST(ResourceImage, GroupFindsTheCompanionFilesByExtension)
{
    TemporaryImage file({1, 2, 3});
    const std::string streamed = GetResourceImagePath(file.Path(), 2);
    EXPECT_EQ(streamed, file.Path() + ".resS");
    WriteBytesToFile("xyz", 3, streamed);
    ResourceImageGroup group = CreateResourceImageGroup(file.Path());
    EXPECT_EQ(group.images[0], nullptr);
    EXPECT_EQ(group.images[1], nullptr);
    ASSERT_NE(group.images[2], nullptr);
    EXPECT_TRUE(group.images[2]->IsStreamed());
    EXPECT_EQ(group.images[2]->GetData(), nullptr);
    EXPECT_EQ(group.images[2]->GetPath(), streamed);
    DestroyResourceImageGroup(group);
    DeleteFileOrDirectory(streamed);
}

// A sparse companion file longer than the machine's memory: refused, never a null dereference.
TEST(ResourceImage, ImageLargerThanMemoryIsRefusedEmpty)
{
    TemporaryImage file({1, 2, 3});
    const std::string image = GetResourceImagePath(file.Path(), 0);
    const off_t length = off_t(sysconf(_SC_PHYS_PAGES)) * off_t(sysconf(_SC_PAGE_SIZE)) + (off_t(1) << 20);
    ASSERT_TRUE(WriteBytesToFile("x", 1, image));
    ASSERT_EQ(truncate(image.c_str(), length), 0);
    LogRecorder log;
    ResourceImageGroup group = CreateResourceImageGroup(file.Path());
    ASSERT_NE(group.images[0], nullptr);
    EXPECT_EQ(group.images[0]->GetData(), nullptr);
    EXPECT_EQ(group.images[0]->GetSize(), 0u);
    EXPECT_TRUE(log.Contains("Resource image couldn't be loaded"));

    // An array whose payload lies in the refused image reads as empty.
    std::vector<uint8_t> stream(8, 0);
    stream[0] = 4;
    BinaryReadTransfer reader(stream.data(), stream.size());
    reader.GetCachedReader().SetResourceImageGroup(group);
    reader.GetCachedReader().SetActiveResourceImage(0);
    std::vector<uint8_t> payload;
    reader.Transfer(payload, "payload");
    EXPECT_TRUE(payload.empty());
    EXPECT_TRUE(log.Contains("couldn't be loaded!"));
    DestroyResourceImageGroup(group);
    DeleteFileOrDirectory(image);
}

TEST(PPtrRemapTransfer, MetaFlagStackCombinesAndPops)
{
    PPtrRemapTransfer transfer(0, false);
    transfer.PushMetaFlag(0x40);
    transfer.PushMetaFlag(0x10000);
    EXPECT_EQ(transfer.GetMetaFlags(), 0x10040u);
    transfer.PopMetaFlag();
    EXPECT_EQ(transfer.GetMetaFlags(), 0x40u);
}

TEST(PPtrRemapTransfer, WriteBackReplacesEveryReference)
{
    struct Shift : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
        {
            seen.emplace_back(id, flags);
            return id + 1000;
        }
        std::vector<std::pair<int32_t, uint32_t>> seen;
    } shift;
    AssetHandle asset(NewShapesAsset());
    asset->m_Strong = PPtr<NamedObject>(12);
    asset->m_Weak = PPtr<NamedObject>(14);
    PPtrRemapTransfer transfer(0, true);
    transfer.SetFunctor(&shift);
    asset->TransferRemap(transfer);
    ASSERT_EQ(shift.seen.size(), 2u);
    EXPECT_EQ(shift.seen[0], std::make_pair(12, uint32_t(kMetaStrongReference)));
    EXPECT_EQ(shift.seen[1], std::make_pair(14, 0u));
    EXPECT_EQ(asset->m_Strong.GetInstanceID(), 1012);
    EXPECT_EQ(asset->m_Weak.GetInstanceID(), 1014);
}

TEST(CollectReferencedObjects, FollowsStrongReferencesOnceEach)
{
    AssetHandle a(NewShapesAsset()), b(NewShapesAsset()), c(NewShapesAsset());
    a->m_Strong = PPtr<NamedObject>(b.get());
    b->m_Strong = PPtr<NamedObject>(a.get()); // a cycle
    a->m_Weak = PPtr<NamedObject>(c.get());   // weak: not followed
    std::set<int32_t> ids;
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(ids, (std::set<int32_t>{a->GetInstanceID(), b->GetInstanceID()}));

    std::set<int32_t> alone;
    CollectReferencedObjects(*c, alone);
    EXPECT_EQ(alone, std::set<int32_t>{c->GetInstanceID()});
}

// ---------------------------------------------------------------------------------------------
// Type trees

TEST(TypeTree, SmallFieldsFollowedByAlignmentMarkTheirParentsUpToTheRoot)
{
    AssetHandle asset(NewShapesAsset());
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    const TypeTree* point = FindTypeTreeByPath(tree, "m_Points.Array.data");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->type, "Point");
    EXPECT_EQ(point->byteSize, 6);
    EXPECT_EQ(FindTypeTreeByPath(*point, "locked")->metaFlags & kMetaAlignBytes, kMetaAlignBytes);
    EXPECT_EQ(FindTypeTreeByPath(*point, "visible")->metaFlags & kMetaAlignBytes, 0u);
    EXPECT_EQ(point->metaFlags & kMetaAnyChildUsesAlignBytes, kMetaAnyChildUsesAlignBytes);
    for (const TypeTree* node = point; node; node = node->father)
        EXPECT_EQ(node->metaFlags & kMetaAnyChildUsesAlignBytes, kMetaAnyChildUsesAlignBytes) << node->name;
    EXPECT_EQ(tree.byteSize, -1);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Points")->byteSize, -1);
    const TypeTree* reference = FindTypeTreeByPath(tree, "m_Strong");
    EXPECT_EQ(reference->type, "PPtr<NamedObject>");
    EXPECT_EQ(reference->byteSize, 8);
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Strong.m_PathID")->type, "int");
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Table.Array.data.second")->type, "string");
    EXPECT_EQ(FindTypeTreeByPath(tree, "m_Table.Array.data")->type, "pair");
}

TEST(TypeTree, RootFlagsIndexesOffsetsAndPaths)
{
    TypeTree tree;
    int32_t inside[4] = {0, 0, 0, 0};
    int32_t before = 0, after = 0;
    TypeTreeTransfer transfer(tree, kTransferIgnoreIndexExemptFields, &inside[1], sizeof(int32_t) * 2);
    transfer.BeginField("Base", "Thing", &inside[1], kMetaAnyChildUsesAlignBytes | 0x1);
    transfer.Transfer(inside[2], "kept");
    transfer.Transfer(before, "before");
    transfer.Transfer(inside[3], "exempt", kMetaIndexExempt);
    transfer.Transfer(after, "after");
    transfer.EndField();
    EXPECT_EQ(tree.metaFlags, uint32_t(kMetaAnyChildUsesAlignBytes | 0x1));
    EXPECT_EQ(FindTypeTreeByPath(tree, "kept")->metaFlags, 0x1u); // 0x8000 never inherited
    EXPECT_EQ(FindTypeTreeByPath(tree, "kept")->byteOffset, 4);
    EXPECT_EQ(FindTypeTreeByPath(tree, "before")->byteOffset, -1);
    EXPECT_EQ(FindTypeTreeByPath(tree, "before")->directPointer, &before);
    EXPECT_EQ(FindTypeTreeByPath(tree, "exempt")->byteOffset, -1); // at base + size
    EXPECT_EQ(FindTypeTreeByPath(tree, "exempt")->index, -1);
    EXPECT_EQ(FindTypeTreeByPath(tree, "after")->index, 3);
    EXPECT_EQ(FindTypeTreeByPath(tree, "missing"), nullptr);
    EXPECT_EQ(FindTypeTreeByPath(tree, "kept.missing"), nullptr);
}

TEST(TypeTree, ComparisonIgnoresIndexesButNotAlignment)
{
    AssetHandle asset(NewShapesAsset());
    TypeTree a;
    GenerateTypeTree(*asset, a, 0);
    TypeTree b = a;
    // The copy's fathers point into the copy.
    const TypeTree* data = FindTypeTreeByPath(b, "m_Points.Array.data");
    EXPECT_EQ(data->father->father, FindTypeTreeByPath(b, "m_Points"));
    EXPECT_EQ(FindTypeTreeByPath(b, "m_Points")->father, &b);
    EXPECT_TRUE(IsTypeTreeEqual(a, b));
    const_cast<TypeTree*>(FindTypeTreeByPath(b, "m_Count"))->index = 99;
    const_cast<TypeTree*>(FindTypeTreeByPath(b, "m_Count"))->metaFlags |= 0x10;
    EXPECT_TRUE(IsTypeTreeEqual(a, b));
    const_cast<TypeTree*>(FindTypeTreeByPath(b, "m_Count"))->metaFlags |= kMetaAlignBytes;
    EXPECT_FALSE(IsTypeTreeEqual(a, b));
    TypeTree moved = std::move(b);
    EXPECT_EQ(FindTypeTreeByPath(moved, "m_Points")->father, &moved);
}

// ---------------------------------------------------------------------------------------------
// State copies

TEST(SerializedStateCopy, CopiesFieldsBetweenObjectsOfOneClass)
{
    AssetHandle source(NewShapesAsset()), destination(NewShapesAsset());
    Fill(*source);
    CopySerializedFields(*source, *destination);
    EXPECT_STREQ(destination->GetName(), "Stone");
    EXPECT_EQ(destination->m_Values, source->m_Values);

    std::vector<uint8_t> bytes(1000, 0xCC);
    WriteObjectToVector(*source, bytes);
    EXPECT_EQ(bytes, Write(*destination));
    EXPECT_EQ(bytes.capacity(), bytes.size());
}

TEST(SerializedStateCopy, DifferentClassesAreRefused)
{
    AssetHandle source(NewShapesAsset());
    Fill(*source);
    class OtherClass : public NamedObject
    {
    public:
        OtherClass() : NamedObject(kMemBaseObject, kCreateObjectDefault) {}
        int GetClassID() const override { return ClassID::TextAsset; }
    } destination;
    LogRecorder log;
    CopySerializedFields(*source, destination);
    EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    EXPECT_STREQ(destination.GetName(), "");
}

TEST(SerializedStateCopy, ReadingPastTheVectorIsAnError)
{
    AssetHandle asset(NewShapesAsset());
    const std::vector<uint8_t> truncated = {3, 0, 0, 0, 'a'};
    LogRecorder log;
    ReadObjectFromVector(*asset, truncated);
    EXPECT_TRUE(log.Contains("Error while reading serialized data."));
}
