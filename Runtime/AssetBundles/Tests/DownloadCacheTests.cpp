#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <set>

#include "Platform/Host/Digests.h"
#include "Runtime/AssetBundles/CachedDownload.h"
#include "Runtime/AssetBundles/DownloadCache.h"
#include "Runtime/AssetBundles/Tests/CacheTestSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
const int64_t kNow = kCacheTestNow;

std::string Sha1Of(const std::string& text)
{
    std::string command = "printf %s '" + text + "' | sha1sum";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[64] = {};
    size_t n = pipe ? fread(buffer, 1, 40, pipe) : 0;
    if (pipe)
        pclose(pipe);
    return std::string(buffer, n);
}

std::string InfoText(const std::string& name)
{
    std::string text;
    ReadFileToString(text, name);
    return text;
}
} // namespace

TEST_F(CacheFixture, FolderNamesAreTheSha1OfFileNameAbsoluteURLAndVersion)
{
    struct Case
    {
        const char* url;
        bool perApplication;
        int version;
        const char* hashed;
    };
    const Case cases[] = {
        {"http://a.example/x/bundle.vorel3d", false, 0, "bundle.vorel3d"},
        {"http://a.example/x/bundle.vorel3d?t=1", false, 0, "bundle.vorel3d"},
        // The last "/" is looked for before the query is cut.
        {"http://a.example/x/bundle.vorel3d?t=1/2", false, 0, "2"},
        {"http://b.example/other/bundle.vorel3d", false, 0, "bundle.vorel3d"},
        {"http://a.example/x/bundle.vorel3d", false, 5, "bundle.vorel3d@5"},
        {"http://a.example/x/bundle.vorel3d", true, 0, "bundle.vorel3dhttp://app.example/index.html"},
        {"http://a.example/x/bundle.vorel3d", true, -2, "bundle.vorel3dhttp://app.example/index.html@-2"},
        {"noslash", false, 0, "noslash"},
    };
    SetCacheAbsoluteURL("http://app.example/index.html");
    Cache cache;
    for (const Case& c : cases)
    {
        cache.SetPerApplication(c.perApplication);
        EXPECT_EQ(cache.GetFolderNameForURL(c.url, c.version), Sha1Of(c.hashed)) << c.url << " " << c.version;
    }
    SetCacheAbsoluteURL("");
}

TEST_F(CacheFixture, InfoFileRoundTripsAndRejectsMalformedText)
{
    std::string folder = MakeFolder("f");
    std::vector<std::string> names = {"CAB-one", "CAB-two.resS"};
    size_t written = WriteCacheInfoFile(folder, names, 1234);
    std::string expected = "-1\n1234\n2\nCAB-one\nCAB-two.resS\n";
    EXPECT_EQ(written, expected.size());
    EXPECT_EQ(InfoText(AppendPathName(folder, "__info")), expected);
    int64_t time = 0;
    std::vector<std::string> read;
    ASSERT_TRUE(ReadCacheInfoFile(folder, &time, &read));
    EXPECT_EQ(time, 1234);
    EXPECT_EQ(read, names);
    EXPECT_EQ(WriteCacheInfoFile(AppendPathName(folder, "missing"), names, 1), 0u);

    struct Case
    {
        std::string text;
        bool withNames, accepted;
    };
    const Case cases[] = {
        {"-1\n5\n0\n", true, true},
        {"-7\n5\n1\na\nignored\n", true, true},
        {"0\n5\n0\n", false, false},
        {"1\n5\n0\n", false, false},
        {"-1\n5\n", false, false},
        {"-1\n5\n2\na\n", true, false},
        {"-1\n5\n2\na\n", false, true},
        {"-1\n5\n2147483648\na\n", true, false},
        {"-1\nfive\n0\n", false, false},
        {"-1\n5\n1\n\n", true, false},
        {"-1\n5\n1\n..\n", true, false},
        {"-1\n5\n1\n../../etc/passwd\n", true, false},
        {"-1\n5\n1\na\\b\n", true, false},
        {std::string("-1\n5\n1\na\0b\n", 11), true, false},
        {"-1\n5\n1\n__lock\n", true, false},
        {"", false, false},
    };
    for (const Case& c : cases)
    {
        WriteBytesToFile(c.text.data(), c.text.size(), AppendPathName(folder, "__info"));
        std::vector<std::string> out;
        EXPECT_EQ(ReadCacheInfoFile(folder, nullptr, c.withNames ? &out : nullptr), c.accepted) << c.text;
    }
}

TEST_F(CacheFixture, ExpiryKeepsExactlyTheDelayAndDeletesOneSecondOlder)
{
    struct Case
    {
        int64_t infoTime;
        bool survives;
    };
    const int delay = 1000;
    const Case cases[] = {{kNow - delay, true}, {kNow - delay - 1, false}, {0, true}, {kNow, true}};
    for (bool byScan : {false, true})
    {
        Cache cache;
        cache.SetExpirationDelayValue(delay);
        std::vector<std::string> folders;
        for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        {
            std::string folder = MakeCachedFolder("Shared", FormatString("entry%zu", i), cases[i].infoTime, 100);
            if (cases[i].infoTime == 0)
                WriteBytesToFile("garbage", 7, AppendPathName(folder, "__info"));
            folders.push_back(folder);
        }
        if (byScan)
        {
            cache.Init("Shared", true);
            ASSERT_TRUE(WaitUntil([&] { return cache.IsReady(); }));
        }
        else
        {
            cache.Init("Shared", false);
            for (const std::string& folder : folders)
                cache.AddEntry(folder, GetFolderSize(folder));
        }
        uint64_t expectedSpace = 0;
        for (size_t i = 0; i < folders.size(); ++i)
        {
            EXPECT_EQ(IsDirectoryCreated(folders[i]), cases[i].survives) << i << (byScan ? " scan" : " add");
            if (cases[i].survives)
                expectedSpace += GetFolderSize(folders[i]);
        }
        EXPECT_EQ(cache.GetSpaceOccupied(), expectedSpace);
        // Oldest first: the unreadable info (time 0), then by time.
        std::vector<CacheEntry> entries = cache.GetEntries();
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[0].time, 0);
        EXPECT_EQ(entries[1].time, kNow - delay);
        EXPECT_EQ(entries[2].time, kNow);
        ResetRoot();
    }
}

TEST_F(CacheFixture, ScanWritesTheIndexAndReadsVersionsFromFolderNames)
{
    std::string a = MakeCachedFolder("Shared", "aaa@7", kNow - 5, 10);
    std::string b = MakeCachedFolder("Shared", "bbb", kNow - 9, 20);
    Cache cache;
    cache.Init("Shared", true);
    ASSERT_TRUE(WaitUntil([&] { return cache.IsReady(); }));
    std::vector<CacheEntry> entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, b);
    EXPECT_EQ(entries[0].version, 0);
    EXPECT_EQ(entries[1].version, 7);
    int64_t expiration = 0;
    uint64_t oldest = 0;
    ASSERT_TRUE(ReadCacheIndexInfo(GetCacheSubfolderPath("Shared", false), &expiration, &oldest));
    EXPECT_EQ(expiration, kNow + kMaxCacheExpirationDelay);
    EXPECT_EQ(oldest, uint64_t(kNow - 9));
    // Touching moves the entry to the newest position.
    cache.TouchEntry(b, kNow);
    EXPECT_EQ(cache.GetEntries()[1].path, b);
}

TEST_F(CacheFixture, ExpirationDelayIsCappedWithAnError)
{
    struct Case
    {
        int requested, stored;
        bool logs;
    };
    const Case cases[] = {{12960001, 12960000, true}, {12960000, 12960000, false}, {60, 60, false}};
    CreateDirectoryRecursive(GetCacheSubfolderPath("Shared", false));
    for (const Case& c : cases)
    {
        Cache cache;
        cache.Init("Shared", false);
        LogRecorder log;
        Caching::SetExpirationDelay(cache, c.requested);
        EXPECT_EQ(cache.GetExpirationDelay(), c.stored);
        EXPECT_EQ(log.Contains("Cache expiration may not be higher then 12960000"), c.logs);
        int64_t expiration = 0;
        ASSERT_TRUE(ReadCacheIndexInfo(GetCacheSubfolderPath("Shared", false), &expiration, nullptr));
        EXPECT_EQ(expiration, kNow + c.stored);
    }
}

TEST_F(CacheFixture, FreeSpaceEvictsLeastRecentlyUsedAndSkipsFoldersInUse)
{
    struct Case
    {
        std::vector<bool> inUse; // by age, oldest first
        uint64_t request;
        bool answer;
        std::vector<bool> remaining;
    };
    const Case cases[] = {
        {{false, false, false}, 150, true, {false, false, true}},
        {{false, false, false}, 50, true, {false, true, true}},
        {{false, false, false}, 0, true, {true, true, true}},
        {{true, false, false}, 50, true, {true, false, true}},
        {{true, true, true}, 50, false, {true, true, true}},
        {{false, true, false}, 500, false, {false, true, false}},
    };
    for (const Case& c : cases)
    {
        Cache cache;
        cache.Init("Shared", false);
        cache.SetMaximumAvailableDiskSpace(300);
        std::vector<std::string> folders;
        std::vector<std::unique_ptr<HeldLock>> locks;
        for (size_t i = 0; i < c.inUse.size(); ++i)
        {
            std::string folder = MakeCachedFolder("Shared", FormatString("e%zu", i), kNow - 100 + int64_t(i), 0);
            WriteBytesToFile(std::string(100, 'x').data(), 100, AppendPathName(folder, "data"));
            if (c.inUse[i])
                locks.emplace_back(new HeldLock(AppendPathName(folder, "data")));
            folders.push_back(folder);
        }
        // Added newest first: the order comes from the times, not from the calls.
        for (size_t i = folders.size(); i-- > 0;)
            cache.AddEntry(folders[i], 100);
        EXPECT_EQ(cache.FreeSpace(c.request), c.answer) << c.request;
        uint64_t left = 0;
        for (size_t i = 0; i < folders.size(); ++i)
        {
            EXPECT_EQ(IsDirectoryCreated(folders[i]), c.remaining[i]) << c.request << " folder " << i;
            left += c.remaining[i] ? 100 : 0;
        }
        EXPECT_EQ(cache.GetSpaceOccupied(), left);
        locks.clear();
        ResetRoot();
    }
}

TEST_F(CacheFixture, FreeSpaceDropsEntriesWhoseFolderVanished)
{
    Cache cache;
    cache.Init("Shared", false);
    cache.SetMaximumAvailableDiskSpace(100);
    std::string folder = MakeCachedFolder("Shared", "gone", kNow, 0);
    cache.AddEntry(folder, 100);
    DeleteFileOrDirectory(folder);
    EXPECT_TRUE(cache.FreeSpace(100));
    EXPECT_TRUE(cache.GetEntries().empty());
}

TEST_F(CacheFixture, SpaceFreeIsSignedWhenOccupiedExceedsTheMaximum)
{
    CachingManager& manager = GetCachingManager();
    Cache& cache = *manager.GetCurrentCache();
    ASSERT_TRUE(WaitUntil([&] { return cache.IsReady(); }));
    cache.SetMaximumAvailableDiskSpace(100);
    cache.SetSpaceOccupied(5000000000ull);
    EXPECT_EQ(manager.GetSpaceFree(), 100 - 5000000000ll);
    EXPECT_EQ(manager.GetSpaceOccupied(), 5000000000ull);
    EXPECT_EQ(Caching::GetMaximumAvailableDiskSpace(), 100u);
}

TEST_F(CacheFixture, CleaningRefusesCachesInUseAndStopsARunningScan)
{
    std::string folder = MakeCachedFolder("Shared", "held", kNow, 10);
    {
        HeldLock lock(AppendPathName(folder, "f0"));
        EXPECT_FALSE(Caching::CleanNamedCache("Shared"));
        EXPECT_TRUE(IsDirectoryCreated(folder));
    }
    MakeCachedFolder("Shared", "second", kNow, 10);
    Cache cache;
    cache.SetScanHeld(true);
    cache.Init("Shared", true);
    EXPECT_FALSE(cache.IsReady());
    EXPECT_TRUE(Caching::CleanCache(cache));
    EXPECT_FALSE(IsDirectoryCreated(GetCacheSubfolderPath("Shared", false)));
    EXPECT_EQ(cache.GetSpaceOccupied(), 0u);
    EXPECT_TRUE(cache.GetEntries().empty());
    EXPECT_FALSE(Caching::CleanNamedCache("Shared")); // nothing left to delete
}

TEST_F(CacheFixture, IndexDropsExpiredCaches)
{
    std::string live = GetCacheSubfolderPath("Live", true);
    std::string old = GetCacheSubfolderPath("Old", true);
    GetCacheSubfolderPath("Temp", true);
    std::string text = FormatString("%lld\n1\n0\n", (long long)(kNow - 1));
    WriteBytesToFile(text.data(), text.size(), AppendPathName(old, "__info"));
    MakeCachedFolder("Live", "x", kNow, 10);
    const std::vector<Cache*>& index = Caching::GetIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]->GetName(), "Live");
    EXPECT_TRUE(WaitUntil([&] { return index[0]->IsReady(); }));
    EXPECT_EQ(index[0]->GetEntries().size(), 1u);
    EXPECT_FALSE(IsDirectoryCreated(old));
    EXPECT_TRUE(IsDirectoryCreated(live));
    EXPECT_EQ(&Caching::GetIndex(), &index);
}

TEST_F(CacheFixture, VersionQueriesReadAndRewriteTheInfoFile)
{
    CachingManager& manager = GetCachingManager();
    Cache& cache = *manager.GetCurrentCache();
    ASSERT_TRUE(WaitUntil([&] { return cache.IsReady(); }));
    const std::string url = "http://host/b/thing.vorel3d";
    std::string folder = cache.GetPath(cache.GetFolderNameForURL(url, 3), true);
    WriteBytesToFile("z", 1, AppendPathName(folder, "CAB-z"));
    WriteCacheInfoFile(folder, {"CAB-z"}, kNow - 50);
    cache.AddEntry(folder, 1);
    EXPECT_TRUE(Caching::IsVersionCached(url, 3));
    EXPECT_FALSE(Caching::IsVersionCached(url, 4));
    EXPECT_TRUE(Caching::MarkAsUsed(url, 3));
    EXPECT_EQ(InfoText(AppendPathName(folder, "__info")), FormatString("-1\n%lld\n1\nCAB-z\n", (long long)kNow));
    EXPECT_EQ(cache.GetEntries().back().time, kNow);
    EXPECT_FALSE(Caching::MarkAsUsed(url, 4));
    Caching::SetNoBackupFlag(url, 3);
    Caching::ResetNoBackupFlag(url, 3);
    WriteBytesToFile("0\n1\n0\n", 6, AppendPathName(folder, "__info"));
    EXPECT_FALSE(Caching::IsVersionCached(url, 3));
    EXPECT_FALSE(Caching::MarkAsUsed(url, 3));
}

TEST_F(CacheFixture, StartUpRemovesStaleTempFoldersButKeepsLockedOnes)
{
    std::string stale = CreateTempCachePath();
    std::string lockedButFree = CreateTempCachePath();
    std::string running = CreateTempCachePath();
    ASSERT_FALSE(stale.empty());
    EXPECT_EQ(GetLastPathNameComponent(stale).size(), 32u);
    EXPECT_NE(stale, running);
    WriteBytesToFile("x", 1, AppendPathName(stale, "CAB-a"));
    WriteBytesToFile("", 0, AppendPathName(lockedButFree, "__lock"));
    HeldLock lock(AppendPathName(running, "__lock"));
    DestroyCachingManager();
    GetCachingManager();
    EXPECT_FALSE(IsDirectoryCreated(stale));
    EXPECT_FALSE(IsDirectoryCreated(lockedButFree));
    EXPECT_TRUE(IsDirectoryCreated(running));
    // Another process sees the lock too.
    EXPECT_NE(std::system(("flock -n " + AppendPathName(running, "__lock") + " true").c_str()), 0);
}

TEST_F(CacheFixture, CurrentCacheRefreshesItsOwnIndexFile)
{
    std::string shared = GetCacheSubfolderPath("Shared", true);
    std::string text = FormatString("%lld\n1\n0\n", (long long)(kNow - 1));
    WriteBytesToFile(text.data(), text.size(), AppendPathName(shared, "__info"));
    GetCachingManager().SetCurrentCache("Shared", 1000, false);
    Cache& cache = *GetCachingManager().GetCurrentCache();
    EXPECT_EQ(cache.GetExpiration(), kNow + kMaxCacheExpirationDelay);
    EXPECT_FALSE(IsFileCreated(AppendPathName(GetCacheRootPath(), "__info")));
    EXPECT_EQ(cache.GetMaximumAvailableDiskSpace(), 1000u);
}

// Bad input: every truncation and every flipped byte of both kinds of info file is parsed without
// crash; names that pass are always plain names inside the folder.
TEST_F(CacheFixture, TruncatedAndFlippedInfoFilesAreRefusedSafely)
{
    std::string folder = MakeFolder("bad");
    const std::string good = "-1\n1700000000\n3\nCAB-a\nCAB-b.resS\nCAB-c\n";
    const std::string index = "1800000000\n1\n1700000000\n";
    std::vector<std::string> variants;
    for (size_t n = 0; n <= good.size(); ++n)
        variants.push_back(good.substr(0, n));
    for (size_t i = 0; i < good.size(); ++i)
    {
        // Flips to a neighbour, to "/", to the complement and to NUL.
        const unsigned char c = static_cast<unsigned char>(good[i]);
        const unsigned char flips[] = {0x01, static_cast<unsigned char>(c ^ '/'), 0xff, c};
        for (unsigned char flip : flips)
        {
            std::string v = good;
            v[i] = static_cast<char>(good[i] ^ flip);
            variants.push_back(v);
        }
    }
    for (size_t n = 0; n <= index.size(); ++n)
        variants.push_back(index.substr(0, n));
    for (const std::string& v : variants)
    {
        WriteBytesToFile(v.data(), v.size(), AppendPathName(folder, "__info"));
        std::vector<std::string> names;
        int64_t time = 0, expiration = 0;
        uint64_t third = 0;
        if (ReadCacheInfoFile(folder, &time, &names))
        {
            EXPECT_LE(names.size(), 3u);
            for (const std::string& name : names)
                EXPECT_TRUE(IsAcceptableCachedFileName(name)) << name;
        }
        ReadCacheIndexInfo(folder, &expiration, &third);
    }
}

// A cache name is one folder below the root: names that would reach the root itself, its parent
// or a sibling folder are refused with an error naming them, and nothing on disk is touched.
TEST_F(CacheFixture, CleanNamedCacheRefusesNamesThatLeaveTheRoot)
{
    const std::string root = GetCacheRootPath();
    const std::string beside = AppendPathName(GetPathNameParent(root), "BesideTheCache");
    const std::string besideFile = AppendPathName(beside, "keep.txt");
    ASSERT_TRUE(CreateDirectoryRecursive(beside));
    ASSERT_TRUE(WriteBytesToFile("kept", 4, besideFile));
    const std::string shared = MakeCachedFolder("Shared", "entry", kNow, 4);

    const struct
    {
        std::string name;
        const char* logged;
    } cases[] = {
        {"..", "'..'"},       {".", "'.'"},         {"", "''"},
        {"../Shared", "'../Shared'"}, {"Shared/..", "'Shared/..'"}, {"a/b", "'a/b'"},
        {"a\\b", "'a\\b'"},   {std::string("x\0..", 4), "'x\\0..'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.logged);
        LogRecorder log;
        EXPECT_FALSE(Caching::CleanNamedCache(c.name));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find(std::string("Invalid cache name ") + c.logged), std::string::npos)
            << log.Messages()[0];
        EXPECT_TRUE(IsDirectoryCreated(root));
        EXPECT_TRUE(IsDirectoryCreated(beside));
        EXPECT_TRUE(IsFileCreated(besideFile));
        EXPECT_TRUE(IsDirectoryCreated(shared));
    }
    EXPECT_TRUE(IsAcceptableCacheName("__info"));
    EXPECT_TRUE(Caching::CleanNamedCache("Shared"));
    EXPECT_FALSE(IsDirectoryCreated(GetCacheSubfolderPath("Shared", false)));
    EXPECT_TRUE(IsFileCreated(besideFile));
    DeleteFileOrDirectory(beside);
}

// The CRC of a cached bundle's files is the CRC of their bytes one after the other, whatever their
// sizes (empty, around the piece size, several mapping steps); a missing name and a folder among
// the names add nothing.
TEST_F(CacheFixture, CachedFilesCrcIsTheCrcOfTheFilesInOrder)
{
    const std::string folder = MakeFolder("crc");
    const size_t sizes[] = {0, 1, 65535, 65536, 65537, (size_t(8) << 20) + 3, (size_t(16) << 20) + 1, 7};
    std::vector<std::string> names;
    std::vector<unsigned char> all;
    uint64_t state = 12345;
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i)
    {
        std::vector<unsigned char> bytes(sizes[i]);
        for (unsigned char& b : bytes)
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(state >> 56);
        }
        names.push_back("CAB-" + std::to_string(i));
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), AppendPathName(folder, names.back())));
        all.insert(all.end(), bytes.begin(), bytes.end());
        if (i == 2)
        {
            names.push_back("missing");
            CreateDirectoryRecursive(AppendPathName(folder, "sub"));
            names.push_back("sub");
        }
    }
    const uint32_t expected = Crc32Finish(Crc32Update(Crc32Init(), all.data(), all.size()));
    EXPECT_EQ(ComputeCachedFilesCRC(folder, names), expected);
    // Order matters: the same files reversed give another CRC.
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    EXPECT_NE(ComputeCachedFilesCRC(folder, reversed), expected);
    EXPECT_EQ(ComputeCachedFilesCRC(folder, {}), Crc32Finish(Crc32Init()));
}

// Another process truncates a 50 MB cached file (and writes it out again) while this one checks
// the entry: every check ends, and a check that the truncation reached reports the entry damaged.
TEST_F(CacheFixture, AFileTruncatedDuringTheCheckIsReportedDamaged)
{
    const std::string folder = MakeFolder("truncated");
    const size_t kLength = size_t(50) << 20;
    const std::string path = AppendPathName(folder, "CAB-big");
    {
        std::vector<unsigned char> bytes(kLength, 0x5A);
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    }
    bool damaged = true;
    ComputeCachedFilesCRC(folder, {"CAB-big"}, &damaged);
    EXPECT_FALSE(damaged) << "a whole file is not damaged";

    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Shrinks and regrows the file until the parent has seen a damaged check (or 20 s pass).
        const int fd = open(path.c_str(), O_WRONLY);
        const char go = 'g';
        if (write(ready[1], &go, 1) != 1 || fd < 0)
            _exit(2);
        for (int i = 0; i < 200000; ++i)
        {
            if (ftruncate(fd, off_t(kLength / 3)) != 0 || ftruncate(fd, off_t(kLength)) != 0)
                _exit(3);
            usleep(100);
            if (getppid() == 1)
                break;
        }
        _exit(0);
    }
    char go = 0;
    ASSERT_EQ(1, read(ready[0], &go, 1));
    int damagedChecks = 0, checks = 0;
    for (; checks < 2000 && damagedChecks == 0; ++checks)
    {
        ComputeCachedFilesCRC(folder, {"CAB-big"}, &damaged);
        damagedChecks += damaged ? 1 : 0;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_GE(damagedChecks, 1) << checks << " checks";
}
