#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <thread>

#include "Runtime/AssetBundles/Tests/AssetBundleTestSupport.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Startup/PlayerHookOwners.h"

namespace
{
void ExpectSameFiles(const std::vector<PackedContainedFile>& expected, const std::vector<PackedContainedFile>& actual,
                     const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, actual[i].name) << what;
        EXPECT_TRUE(expected[i].bytes == actual[i].bytes) << what << " file " << i;
    }
}

uint32_t ZlibCrcOfFiles(const std::vector<PackedContainedFile>& files)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    for (const PackedContainedFile& f : files)
        if (!f.bytes.empty())
            crc = crc32(crc, f.bytes.data(), uInt(f.bytes.size()));
    return uint32_t(crc);
}

struct StreamHolder
{
    explicit StreamHolder(WebStream* s) : stream(s) {}
    ~StreamHolder() { stream->Release(); }
    WebStream* stream;
};

Bytes PatchLzmaSize(Bytes lzmaAlone, uint32_t size)
{
    for (int i = 0; i < 8; ++i)
        lzmaAlone[5 + i] = i < 4 ? static_cast<unsigned char>(size >> (8 * i)) : 0;
    return lzmaAlone;
}
}

TEST(WebStreamTests, PieceSizesGiveIdenticalContentsAndLevelsInOrder)
{
    std::vector<PackedContainedFile> files = SampleFiles(3, 150000, 11);
    for (bool compressed : {true, false})
    {
        StreamedFilePackOptions options;
        options.compressed = compressed;
        options.levelsBeforeUsable = 2;
        Bytes file = PackStreamedFile(files, options);
        for (size_t piece : {size_t(1), size_t(1000), size_t(131072), size_t(0)})
        {
            std::string what = std::string(compressed ? "VorelWeb" : "VorelRaw") + " piece " + std::to_string(piece);
            std::vector<int> levels;
            StreamHolder holder(RunWebStream(file, piece, 0, &levels));
            WebStream& s = *holder.stream;
            ASSERT_FALSE(s.HasError()) << what << ": " << s.GetError();
            EXPECT_TRUE(s.IsDone()) << what;
            EXPECT_TRUE(s.IsReady()) << what;
            EXPECT_EQ(3, s.GetLevelsComplete()) << what;
            for (size_t i = 1; i < levels.size(); ++i)
                EXPECT_LE(levels[i - 1], levels[i]) << what;
            ExpectSameFiles(files, ContainedFiles(*s.GetFileStream()), what);
            EXPECT_FLOAT_EQ(1.0f, s.GetProgressForLevel(0)) << what;
            EXPECT_FLOAT_EQ(1.0f, s.GetProgress()) << what;
        }
    }
}

TEST(WebStreamTests, IndependentEncodersDecodeToTheSameFiles)
{
    std::vector<PackedContainedFile> files = SampleFiles(2, 70000, 5);
    StreamedFileLayout layout;
    StreamedFilePackOptions options;
    Bytes own = PackStreamedFile(files, options, &layout);
    std::vector<uint32_t> ends;
    for (size_t i = 0; i < files.size(); ++i)
        ends.push_back(uint32_t(layout.offsets[i] + files[i].bytes.size()));
    uint32_t size = uint32_t(layout.decoded.size());

    Bytes xz = RunWithFileBinary("xz --format=lzma --stdout -k {}", layout.decoded);
    ASSERT_GT(xz.size(), 13u) << "xz did not run";
    Bytes python = RunWithFileBinary(
        "python3 -c \"import lzma,sys; sys.stdout.buffer.write(lzma.compress(open(sys.argv[1],'rb').read(),"
        " format=lzma.FORMAT_ALONE))\" {}",
        layout.decoded);
    ASSERT_GT(python.size(), 13u) << "python3 lzma did not run";

    StreamHolder ownStream(RunWebStream(own, 0, 0));
    ASSERT_FALSE(ownStream.stream->HasError()) << ownStream.stream->GetError();
    std::vector<PackedContainedFile> reference = ContainedFiles(*ownStream.stream->GetFileStream());
    ExpectSameFiles(files, reference, "packer");
    for (const Bytes* data : {&xz, &python})
    {
        Bytes file = PackStreamedFileWithData(PatchLzmaSize(*data, size), size, options, ends);
        StreamHolder holder(RunWebStream(file, 4096, ZlibCrcOfFiles(files)));
        ASSERT_FALSE(holder.stream->HasError()) << holder.stream->GetError();
        ExpectSameFiles(reference, ContainedFiles(*holder.stream->GetFileStream()), "independent encoder");
    }
}

TEST(WebStreamTests, CrcCheckPassesWithZlibCrcAndFailsOtherwise)
{
    std::vector<PackedContainedFile> files = SampleFiles(3, 20000, 21);
    files[1].bytes.clear(); // a 0-byte file contributes nothing
    uint32_t good = ZlibCrcOfFiles(files);
    for (bool compressed : {true, false})
    {
        StreamedFilePackOptions options;
        options.compressed = compressed;
        Bytes file = PackStreamedFile(files, options);
        {
            StreamHolder holder(RunWebStream(file, 0, good));
            EXPECT_FALSE(holder.stream->HasError()) << holder.stream->GetError();
            EXPECT_TRUE(holder.stream->IsDone());
        }
        {
            StreamHolder holder(RunWebStream(file, 0, good ^ 0x10));
            EXPECT_TRUE(holder.stream->HasError());
            EXPECT_TRUE(holder.stream->IsDone());
            char expected[200];
            snprintf(expected, sizeof(expected),
                     "CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                     good ^ 0x10, good);
            EXPECT_EQ(expected, holder.stream->GetError());
        }
    }
}

TEST(WebStreamTests, WithExpectedCrcDoneWaitsForTheEndOfData)
{
    // Level 1 ends in the first chunk; the file is three chunks long.
    std::vector<PackedContainedFile> files = {{"CAB-a", PatternBytes(1000, 1)}, {"CAB-b", RandomBytes(300000, 2)}};
    StreamedFilePackOptions options;
    options.compressed = false;
    options.levelsBeforeUsable = 1;
    Bytes file = PackStreamedFile(files, options);
    for (uint32_t crc : {0u, ZlibCrcOfFiles(files)})
    {
        WebStream* s = new WebStream(std::string(), 0, crc);
        StreamHolder holder(s);
        s->Retain();
        s->FeedData(file.data(), 2 * kWebStreamChunkSize, 0);
        for (int i = 0; i < 3000 && s->GetLevelsComplete() < 1; ++i)
        {
            Thread::Sleep(0.01);
            s->Update();
        }
        ASSERT_EQ(1, s->GetLevelsComplete());
        EXPECT_TRUE(s->IsReady());
        EXPECT_EQ(crc == 0, s->IsDone()) << "crc " << crc;
        s->FeedData(file.data() + 2 * kWebStreamChunkSize, file.size() - 2 * kWebStreamChunkSize, 1);
        s->WaitForWorkerAndUpdate();
        EXPECT_TRUE(s->IsDone());
        EXPECT_FALSE(s->HasError()) << s->GetError();
        EXPECT_EQ(2, s->GetLevelsComplete());
    }
}

TEST(WebStreamTests, ProgressPerLevelAndOutOfRange)
{
    std::vector<PackedContainedFile> files = SampleFiles(2, 200000, 3);
    StreamedFilePackOptions options;
    options.compressed = false;
    options.levelsBeforeUsable = 0;
    Bytes file = PackStreamedFile(files, options);
    WebStream* s = new WebStream(std::string(), 0, 0);
    StreamHolder holder(s);
    s->Retain();
    {
        LogRecorder log;
        EXPECT_EQ(0.0f, s->GetProgress()); // header not parsed yet
        EXPECT_EQ(0.0f, s->GetProgressForLevel(0));
        EXPECT_TRUE(log.Contains("GetProgressForLevel level index is out of range"));
    }
    s->FeedData(file.data(), kWebStreamChunkSize, 0);
    for (int i = 0; i < 3000 && s->GetBytesReceived() == 0; ++i)
        Thread::Sleep(0.01);
    s->Update();
    EXPECT_FALSE(s->IsReady()); // no level complete yet
    const WebFileHeader& header = s->GetHeader();
    float expected = float(s->GetBytesReceived()) / float(header.levels[0].compressedEnd);
    EXPECT_FLOAT_EQ(std::min(expected, 1.0f), s->GetProgressForLevel(0));
    {
        LogRecorder log;
        EXPECT_EQ(0.0f, s->GetProgress()); // N = 0 asks for level -1
        EXPECT_TRUE(log.Contains("GetProgressForLevel level index is out of range"));
        EXPECT_EQ(0.0f, s->GetProgressForLevel(2));
        EXPECT_EQ(2u, log.Count("GetProgressForLevel level index is out of range"));
    }
    s->FeedData(file.data() + kWebStreamChunkSize, file.size() - kWebStreamChunkSize, 1);
    s->WaitForWorkerAndUpdate();
    EXPECT_TRUE(s->IsReady()); // ready at the first update that completes a level
    EXPECT_EQ(1.0f, s->GetProgressForLevel(1));
}

TEST(WebStreamTests, LzmaFramingNeedsThirteenBytes)
{
    Bytes framed = CompressLzmaFramed(PatternBytes(5000, 4));
    {
        CompressedFileStreamMemory stream;
        stream.Feed(framed.data(), 12);
        EXPECT_EQ("Invalid Vorel Web File (LZMA header to short, got 12, needed 13).", stream.GetError());
        stream.Complete();
    }
    {
        CompressedFileStreamMemory stream;
        stream.Feed(framed.data(), 13);
        EXPECT_EQ("", stream.GetError());
        EXPECT_EQ(5000u, stream.GetTotalSize());
        stream.Feed(framed.data() + 13, framed.size() - 13);
        EXPECT_EQ(5000u, stream.GetProcessedSize());
        stream.Complete();
    }
    {
        Bytes bad = framed;
        bad[0] = 0xFF; // lc/lp/pb out of range
        CompressedFileStreamMemory stream;
        stream.Feed(bad.data(), bad.size());
        EXPECT_EQ(0u, stream.GetError().find("Invalid Vorel Web File (Couldn't Decode LZMA Header, Error "));
        EXPECT_NE(std::string::npos, stream.GetError().find("props: ff"));
        stream.Complete();
    }
}

namespace
{
void SetFramedDictionarySize(Bytes& framed, uint32_t size)
{
    for (int i = 0; i < 4; ++i)
        framed[1 + i] = static_cast<unsigned char>(size >> (8 * i));
}
}

TEST(WebStreamTests, TheDictionaryIsClampedToWhatTheDecodedSizeCanUse)
{
    // The header's 8 MiB dictionary is never filled by 1,000 decoded bytes: the decoder takes a
    // small one instead of the shared buffer, and the data still decodes.
    const Bytes decoded = PatternBytes(1000, 4);
    Bytes framed = CompressLzmaFramed(decoded);
    for (uint32_t headerSize : {uint32_t(kSharedLzmaDictionarySize), uint32_t(kMaxLzmaDictionarySize)})
    {
        SetFramedDictionarySize(framed, headerSize);
        const int separate = GetSeparateLzmaDictionaryCount();
        CompressedFileStreamMemory stream;
        stream.Feed(framed.data(), 20);
        EXPECT_FALSE(IsSharedLzmaDictionaryInUse()) << headerSize;
        EXPECT_EQ(separate, GetSeparateLzmaDictionaryCount()) << headerSize;
        stream.Feed(framed.data() + 20, framed.size() - 20);
        EXPECT_EQ("", stream.GetError()) << headerSize;
        EXPECT_EQ(1000u, stream.GetProcessedSize()) << headerSize;
        stream.Complete();
    }
}

TEST(WebStreamTests, ADictionaryAboveTheCapIsRefused)
{
    Bytes framed = CompressLzmaFramed(PatternBytes(1000, 4));
    for (uint32_t headerSize : {uint32_t(kMaxLzmaDictionarySize) + 1, 0xFFFFFFFFu})
    {
        SetFramedDictionarySize(framed, headerSize);
        CompressedFileStreamMemory stream;
        stream.Feed(framed.data(), framed.size());
        EXPECT_EQ("Invalid Vorel Web File (LZMA dictionary of " + std::to_string(headerSize) +
                      " bytes exceeds the limit of 67108864 bytes).",
                  stream.GetError());
        EXPECT_EQ(0u, stream.GetProcessedSize());
        stream.Complete();
    }
}

TEST(WebStreamTests, OverfedStoredStreamReportsBadLength)
{
    std::vector<PackedContainedFile> files = SampleFiles(1, 500, 8);
    StreamedFilePackOptions options;
    options.compressed = false;
    Bytes file = PackStreamedFile(files, options);
    file.insert(file.end(), 100, 0xAB);
    LogRecorder log;
    StreamHolder holder(RunWebStream(file, 0, 0));
    EXPECT_TRUE(holder.stream->IsDone());
    EXPECT_EQ("Bad file length.", holder.stream->GetError());
    char expected[100];
    uint32_t total = uint32_t(file.size() - 100 - holder.stream->GetHeader().headerSize);
    snprintf(expected, sizeof(expected), "Processing more than expected, %d < %d", int(total + 100), int(total));
    EXPECT_TRUE(log.Contains(expected));
}

TEST(WebStreamTests, SecondConcurrentDecodingGetsItsOwnDictionary)
{
    // A decoded size above 4 MiB uses the whole 8 MiB dictionary of the header (only the
    // framing and the first bytes are fed).
    Bytes framed = CompressLzmaFramed(PatternBytes(1000, 4));
    const uint32_t announced = (4u << 20) + 1;
    for (int i = 0; i < 4; ++i)
        framed[5 + i] = static_cast<unsigned char>(announced >> (8 * i));
    int before = GetSeparateLzmaDictionaryCount();
    {
        CompressedFileStreamMemory first, second;
        first.Feed(framed.data(), 20);
        EXPECT_TRUE(IsSharedLzmaDictionaryInUse());
        EXPECT_EQ(before, GetSeparateLzmaDictionaryCount());
        second.Feed(framed.data(), 20);
        EXPECT_EQ(before + 1, GetSeparateLzmaDictionaryCount());
        first.Complete();
        EXPECT_FALSE(IsSharedLzmaDictionaryInUse());
        second.Complete();
    }
    {
        CompressedFileStreamMemory third;
        third.Feed(framed.data(), 20);
        EXPECT_TRUE(IsSharedLzmaDictionaryInUse()); // the shared buffer is reused
        EXPECT_EQ(before + 1, GetSeparateLzmaDictionaryCount());
    }
    EXPECT_FALSE(IsSharedLzmaDictionaryInUse());
}

TEST(WebStreamTests, LargeFeedFromMemoryIsBoundedByNineChunks)
{
    std::vector<PackedContainedFile> files = {{"CAB-big", RandomBytes(6 << 20, 77)}};
    StreamedFilePackOptions options;
    options.compressed = false;
    Bytes file = PackStreamedFile(files, options);
    WebStream* s = new WebStream(std::string(), 0, 0);
    StreamHolder holder(s);
    s->Retain();
    // Holding the worker back makes the feeder meet the bound whatever the scheduling.
    s->SetWorkerHeld(true);
    std::atomic<bool> fed(false);
    std::thread feeder([&] {
        s->FeedData(file.data(), file.size(), 1);
        fed.store(true);
    });
    for (int i = 0; i < 5000 && s->GetChunksInFlight() < kWebStreamMaxChunksInFlight; ++i)
        Thread::Sleep(0.001);
    EXPECT_EQ(kWebStreamMaxChunksInFlight, s->GetChunksInFlight());
    Thread::Sleep(0.05);
    EXPECT_FALSE(fed.load()); // blocked on the bound, not past it
    EXPECT_EQ(kWebStreamMaxChunksInFlight, s->GetChunksInFlight());
    s->SetWorkerHeld(false);
    int maxInFlight = 0;
    while (!fed.load())
    {
        maxInFlight = std::max(maxInFlight, s->GetChunksInFlight());
        s->Update();
        Thread::Sleep(0.002);
    }
    feeder.join();
    s->WaitForWorkerAndUpdate();
    EXPECT_LE(maxInFlight, kWebStreamMaxChunksInFlight);
    EXPECT_FALSE(s->HasError()) << s->GetError();
    EXPECT_TRUE(s->IsDone());
    ExpectSameFiles(files, ContainedFiles(*s->GetFileStream()), "large");
    EXPECT_EQ(0, s->GetChunksInFlight());
}

TEST(WebStreamTests, PlayerLoopRowUpdatesStreams)
{
    RegisterPlayerHookOwners();
    RegisterPlatformPlayerHooks();
    EXPECT_EQ(&WebStream::UpdateAll, GetPlayerLoopHooks().UpdateWebStreams);
    std::vector<PackedContainedFile> files = SampleFiles(1, 3000, 2);
    StreamedFilePackOptions options;
    options.compressed = false;
    Bytes file = PackStreamedFile(files, options);
    WebStream* s = new WebStream(std::string(), 0, 0);
    StreamHolder holder(s);
    s->Retain();
    s->FeedData(file.data(), file.size(), 1);
    for (int i = 0; i < 3000 && !s->IsFinished(); ++i)
        Thread::Sleep(0.01);
    ASSERT_TRUE(s->IsFinished());
    EXPECT_FALSE(s->IsReady());
    PlayerHook::UpdateWebStreams();
    EXPECT_TRUE(s->IsReady());
    EXPECT_EQ(1, s->GetLevelsComplete());
}

TEST(WebStreamConcurrency, FeederWorkerFrameUpdatesAndLoadingThreadWait)
{
    std::vector<PackedContainedFile> files = SampleFiles(3, 400000, 31);
    for (bool compressed : {true, false})
    {
        StreamedFilePackOptions options;
        options.compressed = compressed;
        options.levelsBeforeUsable = 2;
        Bytes file = PackStreamedFile(files, options);
        WebStream* s = new WebStream(std::string(), 0, ZlibCrcOfFiles(files));
        StreamHolder holder(s);
        s->Retain();
        std::thread feeder([&] {
            for (size_t position = 0; position < file.size(); position += 50000)
            {
                size_t n = std::min<size_t>(50000, file.size() - position);
                s->FeedData(file.data() + position, n, position + n == file.size() ? 1 : 0);
            }
        });
        std::atomic<bool> loaded(false);
        std::thread loading([&] {
            s->WaitForWorkerAndUpdate();
            loaded.store(true);
        });
        float lastProgress = 0.0f;
        while (!loaded.load())
        {
            WebStream::UpdateAll();
            if (s->IsHeaderParsed())
            {
                float progress = s->GetProgressForLevel(1);
                EXPECT_GE(progress, lastProgress);
                lastProgress = progress;
            }
            s->IsDone();
            Thread::Sleep(0.001);
        }
        feeder.join();
        loading.join();
        EXPECT_FALSE(s->HasError()) << s->GetError();
        EXPECT_TRUE(s->IsDone());
        EXPECT_EQ(3, s->GetLevelsComplete());
        ExpectSameFiles(files, ContainedFiles(*s->GetFileStream()), "concurrent");
    }
}
