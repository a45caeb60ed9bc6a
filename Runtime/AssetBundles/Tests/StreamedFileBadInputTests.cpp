#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <memory>

// A generator of damaged streamed files over the packer's output: every file must end as a done
// stream with its error text (or, where the damage is harmless, with the original contents).

namespace
{
struct StreamOutcome
{
    bool done;
    std::string error;
    std::vector<PackedContainedFile> files;
};

// Runs the files through web streams, many at once (each worker polls every 50 ms). None of them
// opens as a bundle (the contained files are no serialized files) and none leaves a file
// registered with the persistent manager.
std::vector<StreamOutcome> RunStreams(const std::vector<Bytes>& inputs, uint32_t crc)
{
    std::unique_ptr<PathNamePersistentManager> manager;
    if (!GetPersistentManagerIfCreated())
        manager.reset(new PathNamePersistentManager(0, 2));
    std::vector<StreamOutcome> outcomes;
    const size_t batch = 32;
    for (size_t first = 0; first < inputs.size(); first += batch)
    {
        std::vector<WebStream*> streams;
        for (size_t i = first; i < std::min(inputs.size(), first + batch); ++i)
        {
            WebStream* s = new WebStream(std::string(), 0, crc);
            s->Retain();
            s->FeedData(inputs[i].data(), inputs[i].size(), 1);
            streams.push_back(s);
        }
        for (WebStream* s : streams)
        {
            s->WaitForWorkerAndUpdate();
            StreamOutcome outcome{s->IsDone(), s->GetError(), {}};
            if (!s->HasError() && s->GetFileStream())
                outcome.files = ContainedFiles(*s->GetFileStream());
            EXPECT_EQ(AssetBundle::CreateFromWebStream(s, "damaged", true), nullptr) << outcomes.size();
            if (FileStream* fileStream = s->GetFileStream())
            {
                for (const FileStreamEntry& entry : fileStream->GetEntries())
                    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(entry.name)) << entry.name;
            }
            outcomes.push_back(outcome);
            s->Release();
        }
    }
    return outcomes;
}

uint32_t ZlibCrc(const std::vector<PackedContainedFile>& files)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    for (const PackedContainedFile& f : files)
        if (!f.bytes.empty())
            crc = crc32(crc, f.bytes.data(), uInt(f.bytes.size()));
    return uint32_t(crc);
}

// Same contained bytes (a flipped name byte renames a file harmlessly).
bool SameContents(const std::vector<PackedContainedFile>& a, const std::vector<PackedContainedFile>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].bytes != b[i].bytes)
            return false;
    return true;
}

// Packs a (possibly damaged) decoded data section, keeping one level ending at its end.
Bytes PackDecoded(const Bytes& decoded, bool compressed)
{
    StreamedFilePackOptions options;
    options.compressed = compressed;
    Bytes data = compressed ? CompressLzmaFramed(decoded) : decoded;
    return PackStreamedFileWithData(data, uint32_t(decoded.size()), options, {uint32_t(decoded.size())});
}

// Field offsets of a packed header: N, C, the level table, complete size, directory size.
struct HeaderFields
{
    size_t headerSizeAt, levelsBeforeUsableAt, levelCountAt, completeSizeAt, directorySizeAt;
};

HeaderFields LocateHeader(const Bytes& file)
{
    size_t p = std::strlen(reinterpret_cast<const char*>(file.data())) + 1 + 4;
    p += std::strlen(reinterpret_cast<const char*>(file.data() + p)) + 1;
    p += std::strlen(reinterpret_cast<const char*>(file.data() + p)) + 1;
    p += 4;
    HeaderFields f;
    f.headerSizeAt = p;
    f.levelsBeforeUsableAt = p + 4;
    f.levelCountAt = p + 8;
    uint32_t count = (uint32_t(file[p + 8]) << 24) | (uint32_t(file[p + 9]) << 16) | (uint32_t(file[p + 10]) << 8) |
                     file[p + 11];
    f.completeSizeAt = p + 12 + count * 8;
    f.directorySizeAt = f.completeSizeAt + 4;
    return f;
}

const std::vector<PackedContainedFile> kSmallFiles = {{"CAB-one", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                                      {"CAB-two", Bytes(40, 0x5A)}};
}

class StreamedFileBadInputTest : public ::testing::Test
{
protected:
    void SetUp() override { SetFileStreamMemoryCap(64u << 20); }
    void TearDown() override { SetFileStreamMemoryCap(uint64_t(1) << 30); }
};

TEST_F(StreamedFileBadInputTest, EveryTruncationFails)
{
    for (bool compressed : {false, true})
    {
        StreamedFilePackOptions options;
        options.compressed = compressed;
        Bytes file = PackStreamedFile(kSmallFiles, options);
        std::vector<Bytes> inputs;
        for (size_t n = 0; n < file.size(); ++n)
            inputs.emplace_back(file.begin(), file.begin() + n);
        std::vector<StreamOutcome> outcomes = RunStreams(inputs, 0);
        uint32_t headerSize = uint32_t(file.size() - (compressed ? CompressLzmaFramed(BuildStreamedFileData(kSmallFiles)).size()
                                                                 : BuildStreamedFileData(kSmallFiles).size()));
        for (size_t n = 0; n < outcomes.size(); ++n)
        {
            EXPECT_TRUE(outcomes[n].done) << n;
            if (n > 0 && n < headerSize)
                EXPECT_EQ(kWebStreamHeaderError, outcomes[n].error) << n;
            else if (outcomes[n].error.empty())
                // Only the LZMA end marker after the last decoded byte may go missing harmlessly.
                EXPECT_TRUE(compressed && SameContents(kSmallFiles, outcomes[n].files)) << n;
            else
                EXPECT_FALSE(outcomes[n].error.empty()) << n << " of " << file.size() << (compressed ? " web" : " raw");
        }
    }
}

TEST_F(StreamedFileBadInputTest, FlippedHeaderAndDirectoryBytesFailOrKeepTheContents)
{
    uint32_t crc = ZlibCrc(kSmallFiles);
    StreamedFileLayout layout;
    StreamedFilePackOptions options;
    options.compressed = false;
    Bytes file = PackStreamedFile(kSmallFiles, options, &layout);
    std::vector<Bytes> inputs;
    for (size_t i = 0; i < layout.headerSize + layout.directorySize; ++i)
    {
        Bytes damaged = file;
        damaged[i] ^= 0xFF;
        inputs.push_back(damaged);
    }
    std::vector<StreamOutcome> outcomes = RunStreams(inputs, crc);
    int failed = 0;
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        EXPECT_TRUE(outcomes[i].done) << i;
        if (outcomes[i].error.empty())
            EXPECT_TRUE(SameContents(kSmallFiles, outcomes[i].files)) << "byte " << i << " header " << layout.headerSize;
        else
            ++failed;
    }
    EXPECT_GT(failed, int(outcomes.size()) / 2);
}

TEST_F(StreamedFileBadInputTest, ExtremeCountsAndSizesFail)
{
    uint32_t crc = ZlibCrc(kSmallFiles);
    StreamedFileLayout layout;
    for (bool compressed : {false, true})
    {
        StreamedFilePackOptions options;
        options.compressed = compressed;
        Bytes file = PackStreamedFile(kSmallFiles, options, &layout);
        HeaderFields header = LocateHeader(file);
        Bytes decoded = layout.decoded;
        size_t firstOffsetAt = 4 + kSmallFiles[0].name.size() + 1;
        struct Case
        {
            const char* what;
            bool inHeader;
            size_t at;
        };
        std::vector<Case> cases = {{"header size", true, header.headerSizeAt},
                                   {"level count", true, header.levelCountAt},
                                   {"levels before usable", true, header.levelsBeforeUsableAt},
                                   {"complete size", true, header.completeSizeAt},
                                   {"directory count", false, 0},
                                   {"offset", false, firstOffsetAt},
                                   {"size", false, firstOffsetAt + 4}};
        for (uint32_t value : {0u, 0x80000000u, 0xFFFFFFFFu})
        {
            std::vector<Bytes> inputs;
            std::vector<std::string> names;
            for (const Case& c : cases)
            {
                if (compressed && std::string(c.what) == "complete size")
                    continue; // not used by a compressed stream
                if (std::string(c.what) == "levels before usable" && value == 0)
                    continue; // N = 0 is valid
                Bytes damaged;
                if (c.inHeader)
                {
                    damaged = file;
                    PutU32BE(damaged, c.at, value);
                }
                else
                {
                    Bytes d = decoded;
                    PutU32BE(d, c.at, value);
                    damaged = PackDecoded(d, compressed);
                }
                inputs.push_back(damaged);
                names.push_back(c.what);
            }
            if (compressed)
            {
                // The decoded size in the LZMA framing.
                Bytes damaged = file;
                PutU32(damaged, layout.headerSize + 5, value);
                inputs.push_back(damaged);
                names.push_back("lzma size");
            }
            std::vector<StreamOutcome> outcomes = RunStreams(inputs, crc);
            for (size_t i = 0; i < outcomes.size(); ++i)
            {
                EXPECT_TRUE(outcomes[i].done) << names[i] << " = " << value;
                EXPECT_FALSE(outcomes[i].error.empty()) << names[i] << " = " << value << (compressed ? " web" : " raw");
            }
        }
    }
}

TEST_F(StreamedFileBadInputTest, BadNamesAndRangesGiveTheDirectoryError)
{
    struct Case
    {
        const char* what;
        std::vector<PackedContainedFile> files;
        int patchSecondOffset; // -1: none, else the second entry starts at the first's start + value
    };
    const std::vector<Case> cases = {
        {"empty name", {{"", Bytes(8, 1)}}, -1},
        {"parent", {{"..", Bytes(8, 1)}}, -1},
        {"dotdot path", {{"../x", Bytes(8, 1)}}, -1},
        {"slash", {{"a/b", Bytes(8, 1)}}, -1},
        {"backslash", {{"a\\b", Bytes(8, 1)}}, -1},
        {"info", {{"__info", Bytes(8, 1)}}, -1},
        {"lock", {{"__lock", Bytes(8, 1)}}, -1},
        {"repeated", {{"CAB-a", Bytes(8, 1)}, {"CAB-a", Bytes(8, 2)}}, -1},
        {"overlapping", {{"CAB-a", Bytes(16, 1)}, {"CAB-b", Bytes(16, 2)}}, 8},
    };
    for (bool compressed : {false, true})
    {
        std::vector<Bytes> inputs;
        for (const Case& c : cases)
        {
            StreamedFileLayout layout;
            BuildStreamedFileData(c.files, &layout);
            Bytes decoded = layout.decoded;
            if (c.patchSecondOffset >= 0)
            {
                size_t second = 4 + c.files[0].name.size() + 1 + 8 + c.files[1].name.size() + 1;
                PutU32BE(decoded, second, layout.offsets[0] + uint32_t(c.patchSecondOffset));
            }
            inputs.push_back(PackDecoded(decoded, compressed));
        }
        // Out of range: the last file's size runs past the decoded data.
        {
            std::vector<PackedContainedFile> files = {{"CAB-a", Bytes(8, 1)}};
            StreamedFileLayout layout;
            BuildStreamedFileData(files, &layout);
            Bytes decoded = layout.decoded;
            PutU32BE(decoded, 4 + 6 + 4, 9);
            inputs.push_back(PackDecoded(decoded, compressed));
        }
        std::vector<StreamOutcome> outcomes = RunStreams(inputs, 0);
        for (size_t i = 0; i < outcomes.size(); ++i)
        {
            EXPECT_TRUE(outcomes[i].done) << i;
            EXPECT_EQ(kFileStreamDirectoryError, outcomes[i].error) << (i < cases.size() ? cases[i].what : "range");
        }
    }
}

TEST_F(StreamedFileBadInputTest, OversizedHeaderDirectoryAndTotalFail)
{
    std::vector<Bytes> inputs;
    std::vector<std::string> expected;
    // A header longer than the first chunk.
    {
        StreamedFilePackOptions options;
        options.compressed = false;
        Bytes decoded = BuildStreamedFileData(kSmallFiles);
        std::vector<uint32_t> ends(20000, uint32_t(decoded.size()));
        inputs.push_back(PackStreamedFileWithData(decoded, uint32_t(decoded.size()), options, ends));
        expected.push_back(kWebStreamHeaderError);
    }
    // A directory past the first block of decoded data.
    for (bool compressed : {false, true})
    {
        std::vector<PackedContainedFile> files;
        for (int i = 0; i < 1200; ++i)
            files.push_back({"CAB-" + std::string(80, 'n') + std::to_string(i), Bytes(1, 1)});
        StreamedFilePackOptions options;
        options.compressed = compressed;
        inputs.push_back(PackStreamedFile(files, options));
        expected.push_back(kFileStreamDirectoryError);
    }
    // A decoded size above the memory cap, in both kinds.
    {
        StreamedFilePackOptions options;
        Bytes file = PackStreamedFile(kSmallFiles, options);
        HeaderFields header = LocateHeader(file);
        uint32_t headerSize = (uint32_t(file[header.headerSizeAt]) << 24) | (uint32_t(file[header.headerSizeAt + 1]) << 16) |
                              (uint32_t(file[header.headerSizeAt + 2]) << 8) | file[header.headerSizeAt + 3];
        Bytes damaged = file;
        damaged[headerSize + 8] = 0x7F; // 2^30 and more
        inputs.push_back(damaged);
        expected.push_back("Invalid Vorel Web File (data size");
        options.compressed = false;
        Bytes raw = PackStreamedFile(kSmallFiles, options);
        PutU32BE(raw, LocateHeader(raw).completeSizeAt, 0x7FFFFFFFu);
        inputs.push_back(raw);
        expected.push_back("Invalid Vorel Web File (data size");
    }
    std::vector<StreamOutcome> outcomes = RunStreams(inputs, 0);
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        EXPECT_TRUE(outcomes[i].done) << i;
        EXPECT_EQ(0u, outcomes[i].error.find(expected[i])) << i << ": " << outcomes[i].error;
    }
}

TEST(StreamedFileHeaderTests, ParserRefusesUnsoundHeaders)
{
    StreamedFilePackOptions options;
    options.compressed = false;
    Bytes file = PackStreamedFile(kSmallFiles, options);
    HeaderFields f = LocateHeader(file);
    WebFileHeader header;
    ASSERT_EQ(kWebFileHeaderParsed, ParseWebFileHeader(header, file.data(), file.data() + file.size()));
    EXPECT_EQ(3u, header.streamVersion);
    EXPECT_EQ(uint32_t(file.size()), header.completeFileSize);
    EXPECT_FALSE(header.compressed);
    ASSERT_EQ(2u, header.levels.size());
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        int result;
    };
    const std::vector<Case> cases = {
        {"level count 0", f.levelCountAt, 0, kWebFileHeaderInvalid},
        {"huge level count", f.levelCountAt, 0x20000000u, kWebFileHeaderInvalid},
        {"N above C", f.levelsBeforeUsableAt, 3, kWebFileHeaderInvalid},
        {"header size below fields", f.headerSizeAt, uint32_t(f.levelCountAt + 8), kWebFileHeaderInvalid},
        {"header size past the bytes", f.headerSizeAt, 0xFFFFFFFFu, kWebFileHeaderNeedMoreBytes},
        {"stored version 1", 9, 1, kWebFileHeaderInvalid},
        {"complete size below header", f.completeSizeAt, 4, kWebFileHeaderInvalid},
    };
    for (const Case& c : cases)
    {
        Bytes damaged = file;
        PutU32BE(damaged, c.at, c.value);
        WebFileHeader h;
        EXPECT_EQ(c.result, ParseWebFileHeader(h, damaged.data(), damaged.data() + damaged.size())) << c.what;
        EXPECT_FALSE(h.parsed) << c.what;
    }
    Bytes wrong = file;
    wrong[5] = 'X';
    EXPECT_EQ(kWebFileHeaderInvalid, ParseWebFileHeader(header, wrong.data(), wrong.data() + wrong.size()));
    EXPECT_EQ(kWebFileHeaderNeedMoreBytes, ParseWebFileHeader(header, file.data(), file.data() + 5));
}
