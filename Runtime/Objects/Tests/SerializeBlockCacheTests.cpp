// Block cachers and cursors: range confinement, block crossing, alignment, the file cache's
// eviction order and the memory writer's growth.

#include "Runtime/Objects/Serialize/Cachers.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <unistd.h>

namespace
{
std::vector<uint8_t> CountingBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

// Memory blocks of a given size over one byte vector.
struct BlockStream
{
    BlockStream(const std::vector<uint8_t>& bytes, size_t blockSize) : data(bytes)
    {
        for (size_t offset = 0; offset < data.size(); offset += blockSize)
            blocks.push_back(data.data() + offset);
        cacher.reset(new MemoryCacherReadBlocks(blocks.data(), data.size(), blockSize));
    }
    std::vector<uint8_t> data;
    std::vector<uint8_t*> blocks;
    std::unique_ptr<MemoryCacherReadBlocks> cacher;
};

class TemporaryFile
{
public:
    explicit TemporaryFile(const std::vector<uint8_t>& bytes)
    {
        char name[] = "/tmp/vorel-cacher-XXXXXX";
        const int descriptor = mkstemp(name);
        close(descriptor);
        m_Path = name;
        WriteBytesToFile(bytes.data(), bytes.size(), m_Path);
    }
    ~TemporaryFile() { DeleteFileOrDirectory(m_Path); }
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
}

TEST(CachedReader, ReadsAcrossBlockBoundariesAndWholeBlocks)
{
    const std::vector<uint8_t> bytes = CountingBytes(1000);
    // Block sizes that make values straddle boundaries, and reads larger than a block.
    for (size_t blockSize : {8, 12, 64, 256})
    {
        BlockStream stream(bytes, blockSize);
        CachedReader reader;
        reader.InitRead(*stream.cacher, 3, 990);
        std::vector<uint8_t> out(990);
        size_t position = 0;
        for (size_t size : {1, 4, 7, 13, 300, 2, 600, 63})
        {
            reader.Read(out.data() + position, size);
            position += size;
        }
        EXPECT_EQ(reader.End(), 993u) << blockSize;
        EXPECT_FALSE(reader.IsOutOfRange());
        EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 3)) << blockSize;
    }
}

TEST(CachedReader, OutOfRangeReadsGiveZerosWithOneMessage)
{
    const std::vector<uint8_t> bytes = CountingBytes(64);
    BlockStream stream(bytes, 16);
    LogRecorder log;
    CachedReader reader;
    reader.InitRead(*stream.cacher, 4, 10); // range [4, 14) inside block 0
    uint8_t first[10];
    reader.Read(first, 10);
    uint8_t empty = 0;
    reader.Read(&empty, 0); // a read of 0 bytes at the range end passes
    EXPECT_TRUE(log.Messages().empty());
    uint8_t past = 0xAA;
    reader.Read(&past, 1);
    EXPECT_EQ(past, 0);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("corrupted"), std::string::npos);
    EXPECT_NE(log.Messages()[0].find("15 > 14"), std::string::npos);
    uint32_t more = 0xFFFFFFFF;
    reader.Read(more);
    EXPECT_EQ(more, 0u);
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_EQ(reader.End(), 14u);
}

TEST(CachedReader, AfterTheFirstFailureEveryReadGivesZeros)
{
    const std::vector<uint8_t> bytes = CountingBytes(64);
    BlockStream stream(bytes, 64);
    LogRecorder log;
    CachedReader reader;
    reader.InitRead(*stream.cacher, 0, 32);
    EXPECT_FALSE(reader.CheckCount(40, 1));
    uint8_t value = 0xAA;
    reader.Read(&value, 1); // inside the block and the range, but the cursor is corrupted
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(reader.End(), 0u);
}

TEST(CachedReader, LentBlocksNeverReachPastTheRange)
{
    // The object's range ends inside a block that holds more stream bytes: the fast path must not
    // hand them out.
    const std::vector<uint8_t> bytes = CountingBytes(256);
    BlockStream stream(bytes, 128);
    LogRecorder log;
    CachedReader reader;
    reader.InitRead(*stream.cacher, 0, 6);
    uint32_t a = 0, b = 0xFFFFFFFF;
    reader.Read(a);
    reader.Read(b); // bytes 4..7: two of them lie outside
    EXPECT_EQ(b, 0u);
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_EQ(log.Messages().size(), 1u);
    reader.End();

    // After relocating into a later block the clamp holds as well.
    reader.InitRead(*stream.cacher, 120, 12);
    uint8_t out[16];
    reader.Read(out, 12);
    EXPECT_FALSE(reader.IsOutOfRange());
    uint8_t extra = 0xAA;
    reader.Read(&extra, 1);
    EXPECT_EQ(extra, 0);
    EXPECT_TRUE(reader.IsOutOfRange());
    reader.End();
}

TEST(CachedReader, CountsAreCheckedAgainstTheBytesLeft)
{
    const std::vector<uint8_t> bytes = CountingBytes(64);
    MemoryCacheReader cacher(bytes);
    LogRecorder log;
    CachedReader reader;
    reader.InitRead(cacher, 8, 40);
    EXPECT_TRUE(reader.CheckCount(10, 4));
    EXPECT_FALSE(reader.CheckCount(11, 4));
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_FALSE(reader.CheckCount(0x80000000u, 8)); // no second message, no overflow
    EXPECT_FALSE(reader.CheckCount(0xFFFFFFFFull, ~size_t(0) / 2));
    EXPECT_EQ(log.Messages().size(), 1u);
    reader.End();
}

struct AlignCase
{
    size_t from;
    size_t to;
};

class CachedReaderAlign : public ::testing::TestWithParam<AlignCase>
{
};

TEST_P(CachedReaderAlign, AlignsTheStreamPosition)
{
    const std::vector<uint8_t> bytes = CountingBytes(64);
    MemoryCacheReader cacher(bytes);
    CachedReader reader;
    reader.InitRead(cacher, 0, 64);
    reader.Skip(GetParam().from);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), GetParam().to);
    reader.End();
}

INSTANTIATE_TEST_SUITE_P(Positions, CachedReaderAlign,
                         ::testing::Values(AlignCase{4, 4}, AlignCase{5, 8}, AlignCase{6, 8}, AlignCase{7, 8},
                                           AlignCase{8, 8}, AlignCase{0, 0}));

TEST(CachedReader, AlignmentFollowsTheUnderlyingStreamNotTheRange)
{
    // A range starting at an odd stream position: alignment is to multiples of 4 of the stream.
    const std::vector<uint8_t> bytes = CountingBytes(64);
    BlockStream stream(bytes, 16);
    CachedReader reader;
    reader.InitRead(*stream.cacher, 13, 20);
    reader.Skip(1);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 16u);
    uint8_t value = 0;
    reader.Read(&value, 1);
    EXPECT_EQ(value, bytes[16]);
    reader.End();
}

TEST(CachedWriter, WritesAcrossBlocksAlignsAndFinishesAtTheExactSize)
{
    std::vector<uint8_t> bytes(7, 0xEE); // replaced content
    bytes.clear();
    MemoryCacheWriter cacher(bytes);
    CachedWriter writer;
    writer.InitWrite(cacher);
    const std::vector<uint8_t> payload = CountingBytes(295);
    writer.Write(payload.data(), 5);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 8u);
    writer.Write(payload.data() + 5, 290);
    EXPECT_EQ(writer.GetPosition(), 298u);
    writer.Write(uint16_t(0x0201));
    ASSERT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(bytes.size(), 300u);
    EXPECT_EQ(bytes.capacity(), 300u);
    EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + 5, bytes.begin()));
    EXPECT_EQ(bytes[5], 0);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[7], 0);
    EXPECT_TRUE(std::equal(payload.begin() + 5, payload.end(), bytes.begin() + 8));
    EXPECT_EQ(bytes[298], 1);
    EXPECT_EQ(bytes[299], 2);
    EXPECT_EQ(cacher.LockCount(), 0);
}

TEST(FileCacherRead, EvictsTheLeastRecentlyUsedUnlockedBlock)
{
    const std::vector<uint8_t> bytes = CountingBytes(3 * 64 + 10);
    TemporaryFile file(bytes);
    FileCacherRead cacher(file.Path(), 64, 2);
    EXPECT_EQ(cacher.TotalLength(), bytes.size());
    for (size_t block = 0; block < 3; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cacher.AcquireBlock(block, &begin, &end);
        EXPECT_EQ(size_t(end - begin), 64u);
        EXPECT_EQ(begin[0], bytes[block * 64]);
        cacher.ReleaseBlock(block);
    }
    EXPECT_EQ(cacher.CachedBlockCount(), 2u);
    EXPECT_FALSE(cacher.IsBlockCached(0));
    EXPECT_TRUE(cacher.IsBlockCached(1));
    EXPECT_TRUE(cacher.IsBlockCached(2));

    // The last block ends at the file's length; locked blocks let the cache grow past its limit.
    uint8_t *b1, *e1, *b3, *e3, *b0, *e0;
    cacher.AcquireBlock(1, &b1, &e1);
    cacher.AcquireBlock(3, &b3, &e3);
    EXPECT_EQ(size_t(e3 - b3), 10u);
    EXPECT_EQ(b3[9], bytes.back());
    cacher.AcquireBlock(0, &b0, &e0);
    EXPECT_EQ(cacher.CachedBlockCount(), 3u);
    cacher.ReleaseBlock(0);
    cacher.ReleaseBlock(3);
    cacher.ReleaseBlock(1);
    EXPECT_EQ(cacher.CachedBlockCount(), 2u);
}

TEST(FileCacherRead, CursorReadsAFileLikeMemory)
{
    const std::vector<uint8_t> bytes = CountingBytes(5000);
    TemporaryFile file(bytes);
    FileCacherRead cacher(file.Path(), 256, 3);
    CachedReader reader;
    reader.InitRead(cacher, 17, 4900);
    std::vector<uint8_t> out(4900);
    reader.Read(out.data(), 100);
    reader.Read(out.data() + 100, 4000); // several whole blocks straight from the file
    reader.Read(out.data() + 4100, 800);
    EXPECT_EQ(reader.End(), 4917u);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin() + 17));
}

TEST(FileCacherRead, MissingFileIsReportedAndReadsNothing)
{
    LogRecorder log;
    FileCacherRead cacher("/tmp/vorel-no-such-file-for-the-cacher", 64, 2);
    EXPECT_TRUE(log.Contains("Could not open file /tmp/vorel-no-such-file-for-the-cacher for read"));
    EXPECT_EQ(cacher.TotalLength(), 0u);
}

TEST(MemoryCacheReader, LendsViewsAndCountsLocks)
{
    const std::vector<uint8_t> bytes = CountingBytes(300);
    MemoryCacheReader cacher(bytes);
    uint8_t *begin, *end;
    cacher.AcquireBlock(1, &begin, &end);
    EXPECT_EQ(begin, bytes.data() + 256);
    EXPECT_EQ(size_t(end - begin), 44u);
    EXPECT_EQ(cacher.LockCount(), 1);
    cacher.ReleaseBlock(1);
    EXPECT_EQ(cacher.LockCount(), 0);
    EXPECT_EQ(cacher.GetAddressOfMemory(), bytes.data());
    LogRecorder log;
    std::vector<uint8_t> written;
    MemoryCacheWriter writer(written);
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}
