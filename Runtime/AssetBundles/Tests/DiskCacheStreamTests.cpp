#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <cstdarg>
#include <cstdlib>
#include <optional>
#include <set>

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/AssetBundles/DiskCacheFileStream.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/AssetBundles/Tests/AssetBundleTestSupport.h"
#include "Runtime/AssetBundles/Tests/CacheTestSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Tests/LogRecorder.h"

namespace
{
std::vector<PackedContainedFile> CacheSample(uint32_t seed)
{
    std::vector<PackedContainedFile> files = SampleFiles(3, 300000, seed);
    files.insert(files.begin() + 1, PackedContainedFile{"CAB-empty", Bytes()});
    return files;
}

// Feeds the file in pieces; after the first piece the worker has its file stream, and check runs.
WebStream* Download(const Bytes& file, const std::string& url, int version, size_t piece,
                    const std::function<void(WebStream&)>& afterFirst = nullptr)
{
    WebStream* stream = new WebStream(url, version, 0);
    stream->Retain();
    size_t position = 0;
    bool first = true;
    // The worker takes whole chunks: the check runs once one is queued and more data follows.
    while (position < file.size())
    {
        size_t n = std::min(piece, file.size() - position);
        stream->FeedData(file.data() + position, n, position + n == file.size() ? 1 : 0);
        position += n;
        if (first && afterFirst && position >= kWebStreamChunkSize && position < file.size())
        {
            EXPECT_TRUE(WaitUntil([&] { return stream->GetFileStream() != nullptr; }));
            afterFirst(*stream);
            first = false;
        }
    }
    stream->WaitForWorkerAndUpdate();
    return stream;
}

std::set<std::string> Contents(const std::string& folder)
{
    std::set<std::string> names, paths;
    GetFolderContentsAtPath(folder, paths);
    for (const std::string& p : paths)
        names.insert(GetLastPathNameComponent(p));
    return names;
}

class DiskCacheStreamTest : public CacheFixture
{
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        console.emplace(LogRecorder::kConsole);
        cache = GetCachingManager().GetCurrentCache();
        ASSERT_TRUE(WaitUntil([&] { return cache->IsReady(); }));
    }
    void TearDown() override
    {
        console.reset();
        CacheFixture::TearDown();
    }
    bool ConsoleHas(const std::string& line) { return console->CountExact(line) != 0; }
    Cache* cache = nullptr;
    std::optional<LogRecorder> console;
};
} // namespace

TEST_F(DiskCacheStreamTest, DownloadsCommitIntoTheSharedCache)
{
    struct Case
    {
        bool compressed;
        size_t piece;
    };
    const Case cases[] = {{true, 1 << 30}, {true, 65537}, {false, 1 << 30}, {false, 40000}};
    const std::vector<PackedContainedFile> files = CacheSample(5);
    for (const Case& c : cases)
    {
        StreamedFilePackOptions options;
        options.compressed = c.compressed;
        Bytes file = PackStreamedFile(files, options);
        const std::string url = "http://host/path/sample.vorel3d?x=1";
        std::string temp;
        WebStream* stream = Download(file, url, 5, c.piece, [&](WebStream& s) {
            FileStream* fs = s.GetFileStream();
            ASSERT_EQ(fs->GetKind(), c.compressed ? kFileStreamCompressedDiskCache : kFileStreamUncompressedDiskCache);
            temp = c.compressed ? static_cast<CompressedFileStreamDiskCache*>(fs)->GetTempFolder()
                                : static_cast<UncompressedFileStreamDiskCache*>(fs)->GetTempFolder();
            EXPECT_EQ(GetLastPathNameComponent(temp).size(), 32u);
            EXPECT_EQ(GetLastPathNameComponent(GetPathNameParent(temp)), "Temp");
            // Another process cannot take the download's lock.
            EXPECT_NE(std::system(("flock -n '" + AppendPathName(temp, "__lock") + "' true").c_str()), 0);
        });
        ASSERT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_TRUE(stream->StoresInCache());
        std::string final = AppendPathName(GetCacheSubfolderPath("Shared", false), cache->GetFolderNameForURL(url, 5));
        std::string info;
        ASSERT_TRUE(ReadFileToString(info, AppendPathName(final, "__info")));
        std::string expected = FormatString("-1\n%lld\n4\n", (long long)kCacheTestNow);
        for (const PackedContainedFile& f : files)
            expected += f.name + "\n";
        EXPECT_EQ(info, expected);
        std::set<std::string> names = {"__info"};
        uint64_t bytes = info.size();
        for (const PackedContainedFile& f : files)
        {
            names.insert(f.name);
            std::string data;
            ReadFileToString(data, AppendPathName(final, f.name));
            EXPECT_TRUE(data == std::string(f.bytes.begin(), f.bytes.end())) << f.name;
            bytes += f.bytes.size();
        }
        EXPECT_EQ(Contents(final), names);
        // The no-backup attribute, where the file system keeps user attributes.
        char flag = 0;
        std::string probe = AppendPathName(GetCacheRootPath(), "probe");
        WriteBytesToFile("x", 1, probe);
        if (SetNoBackupFileAttribute(probe.c_str()) == 0)
        {
            for (const PackedContainedFile& f : files)
                EXPECT_EQ(getxattr(AppendPathName(final, f.name).c_str(), "user.com.apple.MobileBackup", &flag, 1), 1)
                    << f.name;
        }
        DeleteFileOrDirectory(probe);
        EXPECT_FALSE(IsDirectoryCreated(temp));
        EXPECT_TRUE(ConsoleHas(url + " cached to " + final + "\n"));
        std::vector<CacheEntry> entries = cache->GetEntries();
        ASSERT_EQ(entries.size(), 1u) << "a second commit replaces the first";
        EXPECT_EQ(entries[0].path, final);
        EXPECT_EQ(entries[0].version, 0); // the folder is named by the digest, not "@5"
        EXPECT_EQ(cache->GetSpaceOccupied(), bytes);
        stream->Release();
    }
}

TEST_F(DiskCacheStreamTest, SameFileNameOnAnotherServerReplacesTheFolder)
{
    std::vector<PackedContainedFile> first = CacheSample(1), second = SampleFiles(1, 1000, 9);
    StreamedFilePackOptions options;
    WebStream* a = Download(PackStreamedFile(first, options), "http://one.example/b.vorel3d", 0, 1 << 30);
    WebStream* b = Download(PackStreamedFile(second, options), "http://two.example/x/b.vorel3d", 0, 1 << 30);
    ASSERT_FALSE(b->HasError()) << b->GetError();
    std::string folder = cache->GetPath(cache->GetFolderNameForURL("http://one.example/b.vorel3d", 0), false);
    EXPECT_EQ(Contents(folder), (std::set<std::string>{"__info", second[0].name}));
    EXPECT_EQ(cache->GetEntries().size(), 1u);
    EXPECT_EQ(cache->GetSpaceOccupied(), GetFolderSize(folder));
    a->Release();
    b->Release();
}

TEST_F(DiskCacheStreamTest, TooLittleSpaceContinuesInMemory)
{
    for (bool compressed : {true, false})
    {
        cache->SetMaximumAvailableDiskSpace(1000);
        StreamedFilePackOptions options;
        options.compressed = compressed;
        std::vector<PackedContainedFile> files = CacheSample(3);
        WebStream* stream = Download(PackStreamedFile(files, options), "http://h/big.vorel3d", 0, 1 << 30);
        ASSERT_FALSE(stream->HasError()) << stream->GetError();
        EXPECT_FALSE(stream->StoresInCache());
        EXPECT_EQ(stream->GetFileStream()->GetKind(), compressed ? kFileStreamCompressedMemory : kFileStreamUncompressedMemory);
        EXPECT_EQ(ContainedFiles(*stream->GetFileStream()).size(), files.size());
        EXPECT_TRUE(Contents(GetCacheSubfolderPath("Temp", false)).empty());
        EXPECT_FALSE(IsDirectoryCreated(cache->GetPath(cache->GetFolderNameForURL("http://h/big.vorel3d", 0), false)));
        stream->Release();
    }
}

TEST_F(DiskCacheStreamTest, StreamsFailCleanlyAndRemoveTheirFolder)
{
    // A first piece that cuts the directory: the directory error, so the web stream switches to memory.
    std::vector<PackedContainedFile> files = CacheSample(2);
    Bytes data = BuildStreamedFileData(files);
    {
        UncompressedFileStreamDiskCache stream("http://h/a.vorel3d", 0);
        std::string temp = stream.GetTempFolder();
        ASSERT_TRUE(IsFileCreated(AppendPathName(temp, "__lock")));
        stream.SetTotalSize(uint32_t(data.size()));
        stream.Feed(data.data(), 10);
        EXPECT_EQ(stream.GetError(), kFileStreamDirectoryError);
        stream.Complete();
        EXPECT_TRUE(cache->GetEntries().empty());
    }
    EXPECT_TRUE(Contents(GetCacheSubfolderPath("Temp", false)).empty());
    // Overfed: nothing past the total is stored, and the processed size shows the bad length.
    {
        UncompressedFileStreamDiskCache stream("http://h/a.vorel3d", 0);
        stream.SetTotalSize(uint32_t(data.size()));
        stream.Feed(data.data(), data.size());
        stream.Feed(data.data(), 5);
        EXPECT_NE(stream.GetProcessedSize(), stream.GetTotalSize());
    }
    EXPECT_TRUE(Contents(GetCacheSubfolderPath("Temp", false)).empty());
}

TEST_F(DiskCacheStreamTest, ADirectoryPastTheFirstBlockIsRefusedOnBothPaths)
{
    // 1,200 entries of about 90 bytes: a directory of more than 102,400 bytes.
    std::vector<PackedContainedFile> files;
    for (int i = 0; i < 1200; ++i)
        files.push_back({"CAB-" + std::string(80, 'n') + std::to_string(i), Bytes(1, 1)});
    const Bytes data = BuildStreamedFileData(files);
    ASSERT_GT(data.size(), size_t(kFileStreamBlockSize));
    {
        UncompressedFileStreamDiskCache stream("http://h/wide.vorel3d", 0);
        stream.SetTotalSize(uint32_t(data.size()));
        stream.Feed(data.data(), data.size());
        EXPECT_EQ(kFileStreamDirectoryError, stream.GetError());
        EXPECT_TRUE(stream.GetEntries().empty());
        stream.Complete();
    }
    {
        const Bytes framed = CompressLzmaFramed(data);
        CompressedFileStreamDiskCache stream("http://h/wide-lzma.vorel3d", 0);
        stream.Feed(framed.data(), framed.size());
        EXPECT_EQ(kFileStreamDirectoryError, stream.GetError());
        EXPECT_TRUE(stream.GetEntries().empty());
        stream.Complete();
    }
    EXPECT_TRUE(cache->GetEntries().empty());
    EXPECT_TRUE(Contents(GetCacheSubfolderPath("Temp", false)).empty());
}

// The scanner thread, two web-stream workers committing and main-thread script calls meet in the
// cache's mutex; afterwards the accounting holds every folder once.
TEST_F(DiskCacheStreamTest, ConcurrentScanCommitsAndScriptCalls)
{
    DestroyCachingManager();
    for (int i = 0; i < 40; ++i)
        MakeCachedFolder("Shared", FormatString("old%02d", i), kCacheTestNow - 10, 100);
    cache = GetCachingManager().GetCurrentCache();
    std::vector<PackedContainedFile> files = CacheSample(2);
    StreamedFilePackOptions options;
    Bytes compressed = PackStreamedFile(files, options);
    options.compressed = false;
    Bytes stored = PackStreamedFile(files, options);
    WebStream* a = new WebStream("http://h/a.vorel3d", 0, 0);
    WebStream* b = new WebStream("http://h/b.vorel3d", 0, 0);
    a->Retain();
    b->Retain();
    Thread feeder;
    struct Feed
    {
        WebStream* stream;
        const Bytes* bytes;
    } feed{b, &stored};
    feeder.Run(
        [](void* data) -> void* {
            Feed* f = static_cast<Feed*>(data);
            f->stream->FeedData(f->bytes->data(), f->bytes->size(), 1);
            return nullptr;
        },
        &feed);
    a->FeedData(compressed.data(), compressed.size(), 1);
    const std::string folder = cache->GetPath(cache->GetFolderNameForURL("http://h/a.vorel3d", 0), false);
    while (!cache->IsReady() || !a->IsFinished() || !b->IsFinished())
    {
        Caching::MarkAsUsed("http://h/a.vorel3d", 0);
        Caching::GetReady();
        GetCachingManager().GetSpaceFree();
        cache->GetEntries();
        cache->FreeSpace(0);
        Thread::Sleep(0.001);
    }
    feeder.WaitForExit(false);
    a->WaitForWorkerAndUpdate();
    b->WaitForWorkerAndUpdate();
    ASSERT_FALSE(a->HasError()) << a->GetError();
    ASSERT_FALSE(b->HasError()) << b->GetError();
    std::set<std::string> paths;
    uint64_t total = 0;
    for (const CacheEntry& entry : cache->GetEntries())
    {
        paths.insert(entry.path);
        total += entry.size;
    }
    EXPECT_TRUE(paths.count(folder));
    EXPECT_EQ(paths.size(), 42u);
    EXPECT_EQ(cache->GetEntries().size(), 42u);
    EXPECT_EQ(cache->GetSpaceOccupied(), total);
    a->Release();
    b->Release();
}
