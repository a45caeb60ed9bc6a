// Whole serialized files: the writer's files read back by the engine's reader from memory blocks
// and from disk at several outer offsets, the header and metadata cases, object reads, and every
// registered class through write -> read -> write with its type tree checked against its bytes.

#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/Tests/SerializeTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/SerializedStateCopy.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct ObjectDeleter
{
    void operator()(Object* object) const { DeleteObjectLocked(object); }
};
typedef std::unique_ptr<Object, ObjectDeleter> ObjectHandle;

// A stream holding a serialized file at an offset, split into the reader's memory blocks.
struct MemoryStream
{
    MemoryStream(const std::vector<uint8_t>& file, size_t offset) : bytes(offset, 0xA5)
    {
        bytes.insert(bytes.end(), file.begin(), file.end());
        bytes.insert(bytes.end(), 5, 0x5A); // whatever follows the file in its stream
        for (size_t at = 0; at < bytes.size(); at += kSerializedFileMemoryBlockSize)
            blocks.push_back(bytes.data() + at);
    }
    bool Open(SerializedFile& file, size_t offset, uint32_t options = 0)
    {
        return file.InitializeReadFromMemory(blocks.data(), bytes.size(), offset, options);
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t*> blocks;
};

// Three linked assets and one reference into another file; the first holds enough samples to
// cross the 102400-byte memory blocks.
struct SampleScene
{
    SampleScene()
    {
        for (int i = 0; i < 3; ++i)
            assets.emplace_back(ProduceTestObject<FileTestAsset>());
        FileTestAsset& big = Asset(0);
        big.SetName("Big");
        big.m_Number = 11;
        big.m_Enabled = true;
        for (int i = 0; i < 30000; ++i)
            big.m_Samples.push_back(float(i) * 0.5f);
        big.m_Labels = {"a", "bcdef", ""};
        big.m_Link = PPtr<NamedObject>(&Asset(2));
        Asset(1).SetName("Middle");
        Asset(1).m_Link = PPtr<NamedObject>(&Asset(0));
        Asset(2).SetName("Outside link");
        Asset(2).m_Link = PPtr<NamedObject>(kForeignInstanceID);
        Asset(2).m_Labels = {"x"};
    }
    FileTestAsset& Asset(int index) { return *static_cast<FileTestAsset*>(assets[index].get()); }
    std::vector<uint8_t> Build(size_t streamOffset, uint32_t version)
    {
        SerializedFileWriter writer(streamOffset, version);
        writer.AddObject(7, Asset(0));
        writer.AddObject(-3, Asset(1));
        writer.AddObject(12, Asset(2));
        writer.AddExternalObject(kForeignInstanceID, "library/other.assets", 42);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(writer.Build(bytes));
        EXPECT_EQ(writer.GetExternalPaths(), std::vector<std::string>{"library/other.assets"});
        return bytes;
    }
    static const int kForeignInstanceID = 424242;
    std::vector<ObjectHandle> assets;
};

struct LayoutCase
{
    const char* name;
    size_t outerOffset;
    uint32_t version;
    bool fromDisk;
};

class SerializedFileRoundTrip : public ::testing::TestWithParam<LayoutCase>
{
};
}

TEST_P(SerializedFileRoundTrip, WriterOutputReadsBackAtItsOuterOffset)
{
    const LayoutCase& layout = GetParam();
    SampleScene scene;
    const std::vector<uint8_t> bytes = scene.Build(layout.outerOffset, layout.version);
    MemoryStream stream(bytes, layout.outerOffset);
    const std::string path = TemporaryPath("roundtrip");
    SerializedFile file;
    LogRecorder log;
    if (layout.fromDisk)
    {
        ASSERT_TRUE(WriteBytesToFile(stream.bytes.data(), stream.bytes.size(), path));
        ASSERT_TRUE(file.InitializeRead(path, ResourceImageGroup(), kSerializedFileDiskBlockSize, 4, 0,
                                        layout.outerOffset));
    }
    else
        ASSERT_TRUE(stream.Open(file, layout.outerOffset));

    std::vector<int32_t> pathIDs;
    file.GetAllPathIDs(pathIDs);
    EXPECT_EQ(pathIDs, (std::vector<int32_t>{-3, 7, 12}));
    EXPECT_EQ(file.GetHighestPathID(), 12);
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "library/other.assets");
    for (int32_t pathID : pathIDs)
        EXPECT_EQ((layout.outerOffset + file.FindEntry(pathID)->byteStart) % 8, 0u) << pathID;

    PairPersistentManager manager;
    std::vector<ObjectHandle> read;
    for (int32_t pathID : pathIDs)
    {
        Object* object = nullptr;
        bool changed = true;
        file.ReadObject(pathID, manager.FileAndLocalIDToInstanceID(0, pathID), kCreateObjectDefault, true, &changed,
                        object);
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(changed);
        EXPECT_TRUE(object->IsPersistent());
        read.emplace_back(object);
    }
    EXPECT_TRUE(log.Messages().empty()) << log.Messages()[0];
    FileTestAsset& big = *static_cast<FileTestAsset*>(read[1].get());
    EXPECT_STREQ(big.GetName(), "Big");
    EXPECT_EQ(big.m_Samples, scene.Asset(0).m_Samples);
    EXPECT_EQ(big.m_Labels, scene.Asset(0).m_Labels);
    EXPECT_EQ(big.m_Link.GetInstanceID(), read[2]->GetInstanceID());
    FileTestAsset& outside = *static_cast<FileTestAsset*>(read[2].get());
    EXPECT_EQ(outside.m_Link.GetInstanceID(), manager.FileAndLocalIDToInstanceID(1, 42));

    // Writing what was read gives the same file again.
    SerializedFileWriter writer(layout.outerOffset, layout.version);
    writer.AddObject(-3, *read[0]);
    writer.AddObject(7, *read[1]);
    writer.AddObject(12, *read[2]);
    writer.AddExternalObject(outside.m_Link.GetInstanceID(), "library/other.assets", 42);
    std::vector<uint8_t> again;
    ASSERT_TRUE(writer.Build(again));
    EXPECT_EQ(again, bytes);
    DeleteFileOrDirectory(path);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SerializedFileRoundTrip,
                         ::testing::Values(LayoutCase{"Memory", 0, 9, false}, LayoutCase{"MemoryOdd", 13, 9, false},
                                           LayoutCase{"MemoryInBundle", 100003, 9, false},
                                           LayoutCase{"Disk", 0, 9, true}, LayoutCase{"DiskOdd", 7171, 9, true},
                                           LayoutCase{"Version8", 0, 8, false},
                                           LayoutCase{"Version8Odd", 5, 8, true}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(SerializedFile, ObjectsAreAlignedOnTheStreamNotOnTheirStart)
{
    // The same file read as if it began 2 bytes later: alignment inside the objects falls
    // elsewhere, so the reads no longer match their sizes.
    SampleScene scene;
    const std::vector<uint8_t> bytes = scene.Build(0, 9);
    MemoryStream stream(bytes, 2);
    SerializedFile file;
    ASSERT_TRUE(stream.Open(file, 2));
    PairPersistentManager manager;
    LogRecorder log;
    Object* object = nullptr;
    file.ReadObject(-3, 0, kCreateObjectDefault, true, nullptr, object);
    ObjectHandle handle(object);
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'Flare'"));
}

namespace
{
FileImage OneObjectImage()
{
    FileImage image;
    image.data = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    image.entries.push_back(FileImage::Entry{1, 0, 28, 121, 121, 0});
    return image;
}

struct HeaderCase
{
    const char* name;
    void (*mutate)(std::vector<uint8_t>& bytes, FileImage& image, uint32_t& options);
    bool opens;
    const char* message; // expected in the log when not empty
};

void SetBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

class SerializedFileHeader : public ::testing::TestWithParam<HeaderCase>
{
};
}

TEST_P(SerializedFileHeader, IsAcceptedOrRefusedAsItShouldBe)
{
    FileImage image = OneObjectImage();
    uint32_t options = 0;
    std::vector<uint8_t> bytes;
    GetParam().mutate(bytes, image, options);
    if (bytes.empty())
        bytes = image.Compose();
    // A case may edit the composed bytes: it is called again with them.
    GetParam().mutate(bytes, image, options);
    MemoryStream stream(bytes, 0);
    stream.bytes.resize(bytes.size()); // nothing after the file
    LogRecorder log;
    SerializedFile file;
    const bool result = stream.Open(file, 0, options);
    EXPECT_EQ(result, GetParam().opens);
    if (*GetParam().message)
    {
        EXPECT_TRUE(log.Contains(GetParam().message)) << (log.Messages().empty() ? "" : log.Messages()[0]);
    }
    else if (!result)
    {
        EXPECT_TRUE(log.Messages().empty());
    }
}

#define HEADER_CASE(name, opens, message, body)                                                        \
    HeaderCase                                                                                         \
    {                                                                                                  \
        #name, [](std::vector<uint8_t>& bytes, FileImage& image, uint32_t& options) {                  \
            (void)bytes;                                                                               \
            (void)image;                                                                               \
            (void)options;                                                                             \
            body                                                                                       \
        },                                                                                             \
            opens, message                                                                             \
    }

INSTANTIATE_TEST_SUITE_P(
    Cases, SerializedFileHeader,
    ::testing::Values(
        HEADER_CASE(Valid, true, "", {}),
        HEADER_CASE(NineteenBytes, false, "", if (!bytes.empty()) bytes.resize(19);),
        HEADER_CASE(VersionOne, false, "", if (!bytes.empty()) SetBigEndian32(bytes, 8, 1);),
        HEADER_CASE(VersionTen, false, "", if (!bytes.empty()) SetBigEndian32(bytes, 8, 10);),
        HEADER_CASE(MetadataSizeAllOnes, false, "", if (!bytes.empty()) SetBigEndian32(bytes, 0, 0xFFFFFFFFu);),
        HEADER_CASE(MetadataPastTheFile, false, "", if (!bytes.empty()) SetBigEndian32(bytes, 0, 0x7FFFFFF0u);),
        HEADER_CASE(DataOffsetPastFileSize, false, "",
                    if (!bytes.empty()) SetBigEndian32(bytes, 12, uint32_t(bytes.size() + 1));),
        HEADER_CASE(FileOneBytePastTheStream, false, "",
                    if (!bytes.empty()) SetBigEndian32(bytes, 4, uint32_t(bytes.size() + 1));),
        HEADER_CASE(EndiannessTwo, false, "", if (!bytes.empty()) bytes[16] = 2;),
        HEADER_CASE(BigEndian, false, "big-endian", image.bigEndian = true;),
        HEADER_CASE(TypeTrees, false, "contains type trees", image.typeTrees = 1;),
        HEADER_CASE(OtherPlatform, false, "File's Build target is: 8", image.platform = 8;),
        HEADER_CASE(VersionWithBuildSuffixOne, true, "", image.engineVersion = "4.5.1f3\n1";),
        HEADER_CASE(VersionWithBuildSuffixTwo, false, "Actual version: 4.5.1f3\n2",
                    image.engineVersion = "4.5.1f3\n2";),
        HEADER_CASE(OtherEngineVersion, false, "Expected version: 4.5.1f3. Actual version: 4.5.1f4",
                    image.engineVersion = "4.5.1f4";),
        HEADER_CASE(BuiltinResourcesAnyVersion, true, "", image.engineVersion = "anything"; options = 0x1000000;),
        HEADER_CASE(EmptyTableAnyVersion, true, "", image.engineVersion = "anything"; image.entries.clear();),
        HEADER_CASE(ObjectOneBytePastTheData, false, "because it is corrupted", image.entries[0].size = 29;),
        HEADER_CASE(ObjectCountPastTheMetadata, false, "because it is corrupted",
                    if (!bytes.empty()) bytes[20 + 8 + 12] = 0xFF;),
        HEADER_CASE(NegativeStart, false, "because it is corrupted", image.entries[0].start = 0x80000000u;),
        HEADER_CASE(Version8, true, "", image.version = 8; image.entries[0].start = 20;),
        HEADER_CASE(Version8MetadataSizeZero, false, "",
                    image.version = 8; image.entries[0].start = 20; if (!bytes.empty()) SetBigEndian32(bytes, 0, 0);),
        HEADER_CASE(Version5NeedsAnEngineVersion, false, "Actual version: .",
                    image.version = 5; image.entries[0].start = 20; image.externals = {"x"};),
        HEADER_CASE(Version5Builtin, true, "", image.version = 5; image.entries[0].start = 20;
                    image.externals = {"x"}; options = 0x1000000;)),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

TEST(SerializedFile, LongPathIDsKeepTheirLowWordAndClass1012ReadsAs1011)
{
    FileImage image = OneObjectImage();
    image.longPathIDs = 1;
    image.entries[0].pathID = (int64_t(1) << 32) | 5;
    image.entries[0].classID = 1012;
    image.entries[0].typeID = 1012;
    const std::vector<uint8_t> bytes = image.Compose();
    MemoryStream stream(bytes, 0);
    SerializedFile file;
    ASSERT_TRUE(stream.Open(file, 0));
    EXPECT_TRUE(file.IsAvailable(5));
    EXPECT_EQ(file.GetClassID(5), 1011);
    EXPECT_EQ(file.FindEntry(5)->typeID, 1011);
}

TEST(SerializedFile, DestroyedAndMissingEntries)
{
    SerializedFile empty;
    EXPECT_EQ(empty.GetHighestPathID(), 0);
    FileImage image = OneObjectImage();
    image.entries.push_back(FileImage::Entry{9, 0, 0, 121, 121, 1});
    const std::vector<uint8_t> bytes = image.Compose();
    MemoryStream stream(bytes, 0);
    SerializedFile file;
    ASSERT_TRUE(stream.Open(file, 0));
    EXPECT_FALSE(file.IsAvailable(9));
    std::vector<int32_t> ids;
    file.GetAllPathIDs(ids);
    EXPECT_EQ(ids, std::vector<int32_t>{1});
    Object* object = nullptr;
    file.ReadObject(9, 0, kCreateObjectDefault, true, nullptr, object);
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(file.DestroyObject(4));
    EXPECT_FALSE(file.IsAvailable(4));
    EXPECT_TRUE(file.IsDirty());
    EXPECT_TRUE(file.DestroyObject(1));
    EXPECT_FALSE(file.IsAvailable(1));
    EXPECT_EQ(file.GetHighestPathID(), 9);
}

TEST(SerializedFile, ShortReadsAndUnknownClassesAreReported)
{
    FileImage image = OneObjectImage();
    image.data.resize(32, 0);
    image.entries[0].size = 32; // four bytes more than the asset reads
    image.entries.push_back(FileImage::Entry{2, 0, 4, 7, 7, 0}); // class 7 is not in the class list
    const std::vector<uint8_t> bytes = image.Compose();
    MemoryStream stream(bytes, 0);
    SerializedFile file;
    ASSERT_TRUE(stream.Open(file, 0));
    LogRecorder log;
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, object);
    ObjectHandle handle(object);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'Flare'. (Read 28 bytes but expected 32 bytes)"));
    Object* unknown = nullptr;
    file.ReadObject(2, 0, kCreateObjectDefault, true, nullptr, unknown);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_TRUE(log.Contains("Could not produce class with ID 7"));
}

TEST(SerializedFile, BuiltinResourceObjectsGetEveryHideFlag)
{
    FileImage image = OneObjectImage();
    const std::vector<uint8_t> bytes = image.Compose();
    MemoryStream stream(bytes, 0);
    SerializedFile file;
    ASSERT_TRUE(stream.Open(file, 0, kTransferBuiltinResourceFile));
    EXPECT_EQ(file.GetOptions(), uint32_t(kTransferBuiltinResourceFile | kTransferLoadFromSerializedFile));
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, false, nullptr, object);
    ObjectHandle handle(object);
    EXPECT_EQ(object->GetFlagWord() & 0x78000u, 0x78000u);
    EXPECT_FALSE(object->IsPersistent());
}

TEST(SerializedFile, ObjectPayloadsComeFromTheFilesResourceImage)
{
    const std::string path = TemporaryPath("imagefile");
    std::vector<uint8_t> imageBytes(256);
    for (size_t i = 0; i < imageBytes.size(); ++i)
        imageBytes[i] = uint8_t(255 - i);
    ASSERT_TRUE(WriteBytesToFile(imageBytes.data(), imageBytes.size(), GetResourceImagePath(path, 0)));

    ObjectHandle source(ProduceTestObject<ImageTestAsset>());
    ImageTestAsset& asset = *static_cast<ImageTestAsset*>(source.get());
    asset.m_StoredSize = 16;
    asset.m_StoredOffset = 64;
    ObjectHandle damaged(ProduceTestObject<ImageTestAsset>());
    static_cast<ImageTestAsset*>(damaged.get())->m_StoredSize = 16;
    static_cast<ImageTestAsset*>(damaged.get())->m_StoredOffset = 250;
    SerializedFileWriter writer;
    writer.AddObject(1, asset);
    writer.AddObject(2, *damaged);
    ASSERT_TRUE(writer.WriteToFile(path));

    ResourceImageGroup group = CreateResourceImageGroup(path);
    ASSERT_NE(group.images[0], nullptr);
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(path, group, kSerializedFileDiskBlockSize, 2, 0));
    LogRecorder log;
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, object);
    ObjectHandle read(object);
    const ImageTestAsset& loaded = *static_cast<ImageTestAsset*>(object);
    ASSERT_EQ(loaded.m_Payload.size(), 16u);
    EXPECT_EQ(loaded.m_Payload[0], 255 - 64);
    EXPECT_TRUE(log.Messages().empty());

    Object* second = nullptr;
    file.ReadObject(2, 0, kCreateObjectDefault, true, nullptr, second);
    ObjectHandle secondHandle(second);
    EXPECT_TRUE(static_cast<ImageTestAsset*>(second)->m_Payload.empty());
    EXPECT_TRUE(log.Contains("lie outside its 256 bytes"));
    DestroyResourceImageGroup(group);
    DeleteFileOrDirectory(path);
    DeleteFileOrDirectory(GetResourceImagePath(path, 0));
}

// ---------------------------------------------------------------------------------------------
// Every registered class

namespace
{
// Walks the bytes as the type tree describes them; false when the description and the bytes
// disagree. Alignment flags align the position as the binary visitors do.
bool ConsumeByTypeTree(const TypeTree& node, const std::vector<uint8_t>& bytes, size_t& position)
{
    if (node.isArray)
    {
        auto child = node.children.begin();
        if (node.children.size() != 2 || child->name != "size" || position + 4 > bytes.size())
            return false;
        uint32_t count = 0;
        std::memcpy(&count, bytes.data() + position, 4);
        position += 4;
        const TypeTree& element = *std::next(child);
        for (uint32_t i = 0; i < count; ++i)
            if (!ConsumeByTypeTree(element, bytes, position))
                return false;
    }
    else if (node.children.empty())
    {
        if (node.byteSize < 0)
            return false;
        position += size_t(node.byteSize);
    }
    else
        for (const TypeTree& child : node.children)
            if (!ConsumeByTypeTree(child, bytes, position))
                return false;
    if (node.metaFlags & kMetaAlignBytes)
        position = (position + 3) & ~size_t(3);
    return position <= bytes.size();
}
}

TEST(AllRegisteredClasses, RoundTripWithEqualBytesAndTheirTypeTreeDescribesThem)
{
    std::vector<int> classIDs;
    FindDerivedClassIDs(ClassID::Object, classIDs, true);
    size_t tested = 0;
    for (int classID : classIDs)
    {
        const ClassRecord* record = FindClassRecord(classID);
        if (!record || !record->factory)
            continue;
        ObjectHandle source(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        if (!source)
            continue;
        ++tested;
        // One read first: classes whose reading completes global state (built-in tags and layers)
        // write that state from then on.
        std::vector<uint8_t> initial, first, second;
        WriteObjectToVector(*source, initial);
        ObjectHandle copy(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(copy, nullptr) << record->name;
        LogRecorder log;
        ReadObjectFromVector(*source, initial);
        WriteObjectToVector(*source, first);
        // The read visitor consumes exactly the bytes written.
        BinaryReadTransfer reader(first.data(), first.size());
        copy->TransferRead(reader);
        EXPECT_EQ(reader.GetPosition(), first.size()) << record->name;
        EXPECT_FALSE(reader.IsCorrupted()) << record->name;
        WriteObjectToVector(*copy, second);
        EXPECT_TRUE(log.Messages().empty()) << record->name;
        EXPECT_EQ(first, second) << record->name;

        TypeTree tree;
        GenerateTypeTree(*copy, tree, 0);
        EXPECT_EQ(tree.name, "Base") << record->name;
        EXPECT_EQ(tree.type, record->name);
        size_t position = 0;
        EXPECT_TRUE(ConsumeByTypeTree(tree, first, position)) << record->name;
        EXPECT_EQ(position, first.size()) << record->name;
    }
    EXPECT_GE(tested, 5u);
}

namespace
{
// Writes the object, reads the bytes into a fresh object of its class and writes that again: the
// reader consumes exactly the bytes, both writes agree, and the type tree walks the same bytes.
void ExpectPopulatedRoundTrip(Object& source, const char* what)
{
    std::vector<uint8_t> first, second;
    WriteObjectToVector(source, first);
    ObjectHandle copy(Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(copy, nullptr) << what;
    LogRecorder log;
    BinaryReadTransfer reader(first.data(), first.size());
    copy->TransferRead(reader);
    EXPECT_EQ(reader.GetPosition(), first.size()) << what;
    EXPECT_FALSE(reader.IsCorrupted()) << what;
    WriteObjectToVector(*copy, second);
    EXPECT_TRUE(log.Messages().empty()) << what;
    EXPECT_EQ(first, second) << what;
    TypeTree tree;
    GenerateTypeTree(*copy, tree, 0);
    size_t position = 0;
    EXPECT_TRUE(ConsumeByTypeTree(tree, first, position)) << what;
    EXPECT_EQ(position, first.size()) << what;
}

Transform* NewTransform()
{
    return static_cast<Transform*>(Object::Produce(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
}
}

// The classes' arrays hold elements here, so a wrong element layout shows.
TEST(AllRegisteredClasses, PopulatedObjectsRoundTripAndTheirTypeTreeDescribesThem)
{
    ObjectHandle gameObject(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    GameObject& owner = *static_cast<GameObject*>(gameObject.get());
    ObjectHandle parent(NewTransform()), childA(NewTransform()), childB(NewTransform()), father(NewTransform());
    owner.SetName("Populated");
    owner.SetLayer(5);
    owner.AppendComponentRaw(*static_cast<Component*>(parent.get()));
    owner.AppendComponentRaw(*static_cast<Component*>(childA.get()));
    ExpectPopulatedRoundTrip(owner, "game object with components");

    Transform& hub = *static_cast<Transform*>(parent.get());
    hub.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    hub.GetChildrenInternal().push_back(ImmediatePtr<Transform>(static_cast<Transform*>(childA.get())));
    hub.GetChildrenInternal().push_back(ImmediatePtr<Transform>(static_cast<Transform*>(childB.get())));
    hub.GetParentReferenceInternal().Set(static_cast<Transform*>(father.get()));
    ExpectPopulatedRoundTrip(hub, "transform with children");
    hub.GetChildrenInternal().clear();
    hub.GetParentReferenceInternal().Set(nullptr);
    for (int i = owner.GetComponentCount() - 1; i >= 0; --i)
        owner.RemoveComponentAtIndex(i);

    ObjectHandle tags(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
    RegisterDefaultTagsAndLayerMasks();
    RegisterTag(20000, "Enemy");
    RegisterTag(20001, "Pickup");
    RegisterLayer(8, "Terrain");
    RegisterLayer(12, "Glass");
    {
        // Sorting layers come only from stored data: read a first copy with three of them.
        std::vector<uint8_t> stored;
        WriteObjectToVector(*tags, stored);
        const uint8_t entries[] = {3, 0, 0, 0,                                             // count
                                   7, 0, 0, 0, 'D', 'e', 'f', 'a', 'u', 'l', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   4, 0, 0, 0, 'B', 'a', 'c', 'k', 7, 0, 0, 0, 0x34, 0x12, 0, 0,
                                   5, 0, 0, 0, 'F', 'r', 'o', 'n', 't', 0, 0, 0, 9, 0, 0, 0, 0x78, 0x56, 0, 0};
        stored.resize(stored.size() - 4);  // the empty list of the first write
        stored.insert(stored.end(), std::begin(entries), std::end(entries));
        BinaryReadTransfer reader(stored.data(), stored.size());
        tags->TransferRead(reader);
        ASSERT_FALSE(reader.IsCorrupted());
        ASSERT_EQ(static_cast<TagManager*>(tags.get())->GetSortingLayers().size(), 3u);
    }
    ExpectPopulatedRoundTrip(*tags, "TagManager with tags, layers and sorting layers");
    RegisterDefaultTagsAndLayerMasks();
}

TEST(AllRegisteredClasses, TypeTreeWalkCatchesALayoutMismatch)
{
    // The checker itself: a file asset's bytes with one label missing do not match its tree.
    ObjectHandle asset(ProduceTestObject<FileTestAsset>());
    static_cast<FileTestAsset*>(asset.get())->m_Labels = {"abc"};
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*asset, bytes);
    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    size_t position = 0;
    ASSERT_TRUE(ConsumeByTypeTree(tree, bytes, position));
    EXPECT_EQ(position, bytes.size());
    bytes.resize(bytes.size() - 12);
    position = 0;
    EXPECT_FALSE(ConsumeByTypeTree(tree, bytes, position) && position == bytes.size());
}
