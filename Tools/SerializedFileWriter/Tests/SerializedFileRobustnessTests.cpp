// Damaged serialized files, generated from one valid file: truncated at every byte, every header
// and metadata byte flipped, counts, lengths and sizes set to 2^31 and 0xFFFFFFFF, object ranges
// past the data and resource-image ranges past the image. The reader refuses the file or reads
// zeros with at most one "corrupted" message per object; nothing crashes or hangs (run under ASan
// and UBSan in the sanitizer build).

#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/Tests/SerializeTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
const uint32_t kHugeValues[] = {0x80000000u, 0xFFFFFFFFu};

struct RobustnessObjectDeleter
{
    void operator()(Object* object) const { DeleteObjectLocked(object); }
};
typedef std::unique_ptr<Object, RobustnessObjectDeleter> RobustnessObjectHandle;

class DamagedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i)
            m_Assets.emplace_back(ProduceTestObject<FileTestAsset>());
        FileTestAsset& first = Asset(0);
        first.SetName("First");
        first.m_Number = 3;
        first.m_Samples = {1.0f, 2.0f, 3.0f};
        first.m_Labels = {"one", "three"};
        first.m_Link = PPtr<NamedObject>(&Asset(1));
        Asset(1).SetName("Second");
        Asset(1).m_Link = PPtr<NamedObject>(kForeign);
        SerializedFileWriter writer;
        writer.AddObject(1, Asset(0));
        writer.AddObject(2, Asset(1));
        writer.AddExternalObject(kForeign, "library/elsewhere", 5);
        ASSERT_TRUE(writer.Build(m_File));
        SerializedFile file;
        ASSERT_TRUE(Open(m_File, file));
        m_DataOffset = file.FindEntry(1)->byteStart;
    }

    FileTestAsset& Asset(int index) { return *static_cast<FileTestAsset*>(m_Assets[index].get()); }

    static bool Open(std::vector<uint8_t>& bytes, SerializedFile& file)
    {
        s_Block = bytes.data();
        return file.InitializeReadFromMemory(&s_Block, bytes.size(), 0, 0);
    }

    // Reads every object the file lists; checks the message rules of one object read each.
    static void ReadEverything(SerializedFile& file, PairPersistentManager& manager)
    {
        std::vector<int32_t> pathIDs;
        file.GetAllPathIDs(pathIDs);
        for (int32_t pathID : pathIDs)
        {
            LogRecorder log;
            Object* object = nullptr;
            file.ReadObject(pathID, manager.FileAndLocalIDToInstanceID(0, pathID), kCreateObjectDefault, true,
                            nullptr, object);
            RobustnessObjectHandle handle(object);
            EXPECT_LE(log.Count("is corrupted! Remove it"), 1u) << pathID;
        }
    }

    static void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value, bool bigEndian)
    {
        if (bigEndian)
            PutU32BE(bytes, at, value);
        else
            PutU32(bytes, at, value);
    }

    static const int kForeign = 777777;
    static uint8_t* s_Block;
    std::vector<RobustnessObjectHandle> m_Assets;
    std::vector<uint8_t> m_File;
    size_t m_DataOffset = 0;
};

uint8_t* DamagedFiles::s_Block = nullptr;
}

TEST_F(DamagedFiles, EveryTruncationIsRefused)
{
    for (size_t length = 0; length < m_File.size(); ++length)
    {
        std::vector<uint8_t> truncated(m_File.begin(), m_File.begin() + length);
        LogRecorder log;
        SerializedFile file;
        EXPECT_FALSE(Open(truncated, file)) << length;
    }
}

TEST_F(DamagedFiles, FlippedHeaderAndMetadataBytesNeverCrash)
{
    PairPersistentManager manager;
    size_t opened = 0;
    for (size_t at = 0; at < m_DataOffset; ++at)
        for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)})
        {
            std::vector<uint8_t> damaged = m_File;
            damaged[at] ^= mask;
            LogRecorder log;
            SerializedFile file;
            if (Open(damaged, file))
            {
                ++opened;
                ReadEverything(file, manager);
            }
            else
                EXPECT_LE(log.Messages().size(), 2u) << at;
        }
    // Flips of bytes nobody reads (reserved header bytes, text contents) leave the file readable.
    EXPECT_GT(opened, 0u);
}

TEST_F(DamagedFiles, HugeHeaderAndMetadataFieldsAreRefused)
{
    // Header words (big-endian) and the metadata's counts and entry fields (little-endian).
    struct Field
    {
        size_t at;
        bool bigEndian;
    };
    const size_t count = 20 + 8 + 12;
    const std::vector<Field> fields = {{0, true}, {4, true}, {12, true}, {count, false}, {count + 4 + 4, false},
                                       {count + 4 + 8, false}, {count + 4 + 20 + 4, false},
                                       {count + 4 + 20 + 8, false}, {count + 4 + 40, false}};
    for (const Field& field : fields)
        for (uint32_t value : kHugeValues)
        {
            std::vector<uint8_t> damaged = m_File;
            SetWord(damaged, field.at, value, field.bigEndian);
            LogRecorder log;
            SerializedFile file;
            EXPECT_FALSE(Open(damaged, file)) << field.at << " " << value;
        }
}

TEST_F(DamagedFiles, DataThatOverlapsTheMetadataIsRefused)
{
    // The header's metadata size (word 0) and data offset (word 12), big-endian.
    const uint32_t metadataSize = uint32_t(m_File[0]) << 24 | uint32_t(m_File[1]) << 16 | uint32_t(m_File[2]) << 8 | m_File[3];
    const uint32_t metadataEnd = 20 + metadataSize;
    ASSERT_LE(metadataEnd, m_DataOffset);
    struct Case
    {
        uint32_t metadataSize;
        uint32_t dataOffset;
    };
    const Case cases[] = {{metadataSize, 0},
                          {metadataSize, 20},
                          {metadataSize, metadataEnd - 1},
                          {uint32_t(m_DataOffset - 20 + 1), uint32_t(m_DataOffset)}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> damaged = m_File;
        PutU32BE(damaged, 0, c.metadataSize);
        PutU32BE(damaged, 12, c.dataOffset);
        LogRecorder log;
        SerializedFile file;
        EXPECT_FALSE(Open(damaged, file)) << c.metadataSize << " " << c.dataOffset;
    }
}

TEST_F(DamagedFiles, HugeCountsInsideObjectsReadAsZerosWithOneMessage)
{
    // Every aligned word of the object data in turn: counts, lengths, values.
    PairPersistentManager manager;
    for (size_t at = m_DataOffset; at + 4 <= m_File.size(); at += 4)
        for (uint32_t value : kHugeValues)
        {
            std::vector<uint8_t> damaged = m_File;
            SetWord(damaged, at, value, false);
            SerializedFile file;
            ASSERT_TRUE(Open(damaged, file));
            ReadEverything(file, manager);
        }

    // The name's stored length of the first object: the read stops with one message.
    std::vector<uint8_t> damaged = m_File;
    SetWord(damaged, m_DataOffset, 0xFFFFFFFFu, false);
    SerializedFile file;
    ASSERT_TRUE(Open(damaged, file));
    LogRecorder log;
    Object* object = nullptr;
    file.ReadObject(1, 0, kCreateObjectDefault, true, nullptr, object);
    RobustnessObjectHandle handle(object);
    EXPECT_EQ(log.Count("is corrupted! Remove it"), 1u);
    const FileTestAsset& read = *static_cast<FileTestAsset*>(object);
    EXPECT_STREQ(read.GetName(), "");
    EXPECT_TRUE(read.m_Samples.empty());
    EXPECT_TRUE(read.m_Labels.empty());
}

TEST_F(DamagedFiles, ObjectRangesPastTheDataAreRefused)
{
    SerializedFile valid;
    ASSERT_TRUE(Open(m_File, valid));
    const size_t entry = 20 + 8 + 12 + 4; // first object-table entry
    for (uint32_t delta : {1u, 8u})
    {
        std::vector<uint8_t> damaged = m_File;
        const uint32_t size = valid.FindEntry(2)->byteSize;
        SetWord(damaged, entry + 20 + 8, size + delta, false); // second entry's size
        LogRecorder log;
        SerializedFile file;
        EXPECT_FALSE(Open(damaged, file));
        EXPECT_TRUE(log.Contains("because it is corrupted"));
    }
}

TEST_F(DamagedFiles, ObjectTableOutOfOrderIsFoundAndRepeatedPathIDsAreRefused)
{
    const size_t entry = 20 + 8 + 12 + 4; // first object-table entry, 20 bytes each
    SerializedFile valid;
    ASSERT_TRUE(Open(m_File, valid));
    const ObjectEntry first = *valid.FindEntry(1);
    const ObjectEntry second = *valid.FindEntry(2);

    std::vector<uint8_t> swapped = m_File;
    std::swap_ranges(swapped.begin() + entry, swapped.begin() + entry + 20, swapped.begin() + entry + 20);
    SerializedFile file;
    ASSERT_TRUE(Open(swapped, file));
    ASSERT_NE(file.FindEntry(1), nullptr);
    ASSERT_NE(file.FindEntry(2), nullptr);
    EXPECT_EQ(file.FindEntry(1)->byteStart, first.byteStart);
    EXPECT_EQ(file.FindEntry(2)->byteStart, second.byteStart);
    EXPECT_EQ(file.GetHighestPathID(), 2);

    std::vector<uint8_t> repeated = m_File;
    SetWord(repeated, entry + 20, 1, false); // the second entry's path ID
    LogRecorder log;
    SerializedFile refused;
    EXPECT_FALSE(Open(repeated, refused));
    EXPECT_TRUE(log.Contains("because it is corrupted"));
}

TEST_F(DamagedFiles, ImageRangesPastTheImageReadAsEmpty)
{
    const std::string path = TemporaryPath("damaged-image");
    const std::vector<uint8_t> imageBytes(64, 0x11);
    ASSERT_TRUE(WriteBytesToFile(imageBytes.data(), imageBytes.size(), GetResourceImagePath(path, 0)));
    const std::pair<uint32_t, uint32_t> ranges[] = {{16, 49},         {16, 0x80000000u}, {16, 0xFFFFFFFFu},
                                                    {0x80000000u, 0}, {0xFFFFFFFFu, 16}, {65, 0}};
    std::vector<RobustnessObjectHandle> assets;
    SerializedFileWriter writer;
    int32_t pathID = 1;
    for (const auto& range : ranges)
    {
        assets.emplace_back(ProduceTestObject<ImageTestAsset>());
        ImageTestAsset& asset = *static_cast<ImageTestAsset*>(assets.back().get());
        asset.m_StoredSize = range.first;
        asset.m_StoredOffset = range.second;
        writer.AddObject(pathID++, asset);
    }
    ASSERT_TRUE(writer.WriteToFile(path));
    ResourceImageGroup group = CreateResourceImageGroup(path);
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(path, group, kSerializedFileDiskBlockSize, 2, 0));
    for (int32_t id = 1; id < pathID; ++id)
    {
        LogRecorder log;
        Object* object = nullptr;
        file.ReadObject(id, 0, kCreateObjectDefault, true, nullptr, object);
        RobustnessObjectHandle handle(object);
        EXPECT_TRUE(static_cast<ImageTestAsset*>(object)->m_Payload.empty()) << id;
        EXPECT_EQ(log.Count("Resource image for"), 1u) << id;
        EXPECT_EQ(log.Count("Mismatched serialization"), 0u) << id;
    }
    DestroyResourceImageGroup(group);
    DeleteFileOrDirectory(path);
    DeleteFileOrDirectory(GetResourceImagePath(path, 0));
}
