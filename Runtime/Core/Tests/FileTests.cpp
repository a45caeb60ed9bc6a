#include "Runtime/Core/Tests/FileTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
class FileTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        m_SavedBase = GetBaseDirectoryString();
        SetBaseDirectoryString(Folder());
    }
    void TearDown() override
    {
        SetBaseDirectoryString(m_SavedBase);
        TemporaryFolderTest::TearDown();
    }
    void WriteText(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), Path(name)));
    }
    std::string m_SavedBase;
};

TEST_F(FileTest, WriteThenReadTracksThePosition)
{
    File file;
    ASSERT_TRUE(file.Open("data.bin", kFileModeWrite));
    EXPECT_TRUE(file.Write("hello world", 11));
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_TRUE(file.WriteAt(6, "WORLD", 5));
    EXPECT_EQ(11, file.GetPosition());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.GetPath().empty());

    ASSERT_TRUE(file.Open("data.bin", kFileModeRead));
    char buffer[16] = {};
    EXPECT_EQ(5u, file.Read(buffer, 5));
    EXPECT_EQ(std::string("hello"), std::string(buffer, 5));
    EXPECT_EQ(5u, file.ReadAt(6, buffer, 5));
    EXPECT_EQ(std::string("WORLD"), std::string(buffer, 5));
    EXPECT_EQ(11, file.GetPosition());
    // Reading past the end is short but not an error.
    EXPECT_EQ(0u, file.Read(buffer, 4));
    EXPECT_EQ(11, file.GetPosition());
    // A failed seek marks the position unknown.
    EXPECT_EQ(0u, file.ReadAt(-4, buffer, 1));
    EXPECT_EQ(-1, file.GetPosition());
    EXPECT_EQ(3u, file.ReadAt(0, buffer, 3));
    EXPECT_EQ(3, file.GetPosition());
    file.Close();
}

TEST_F(FileTest, AppendModeStartsAtTheEnd)
{
    WriteText("log.txt", "12345");
    File file;
    ASSERT_TRUE(file.Open(Path("log.txt"), kFileModeAppend));
    EXPECT_EQ(5, file.GetPosition());
    EXPECT_TRUE(file.Write("67", 2));
    EXPECT_EQ(7, file.GetPosition());
    file.Close();
    std::string text;
    ASSERT_TRUE(ReadFileToString(text, "log.txt"));
    EXPECT_EQ("1234567", text);
}

TEST_F(FileTest, ReadWriteModeKeepsTheContents)
{
    WriteText("rw.bin", "abcdef");
    File file;
    ASSERT_TRUE(file.Open("rw.bin", kFileModeReadWrite));
    EXPECT_TRUE(file.WriteAt(2, "XY", 2));
    char buffer[2];
    EXPECT_EQ(2u, file.ReadAt(4, buffer, 2));
    EXPECT_EQ('e', buffer[0]);
    file.Close();
    std::string text;
    ASSERT_TRUE(ReadFileToString(text, "rw.bin"));
    EXPECT_EQ("abXYef", text);
}

TEST_F(FileTest, OperationsOnAClosedFileAreLoud)
{
    File file;
    char buffer[4];
    EXPECT_EQ(0u, file.Read(buffer, 4));
    EXPECT_EQ(0u, file.ReadAt(0, buffer, 4));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_EQ(2, CountMessages("Reading failed because the file was not opened"));
    EXPECT_EQ(2, CountMessages("Writing failed because the file was not opened"));
}

struct OpenFailureCase
{
    int options;
    int expectedMessages;
    bool retries;
};

class FileOpenFailure : public FileTest, public ::testing::WithParamInterface<OpenFailureCase>
{
};

// The seconds this thread has spent neither on a core nor waiting for one: its sleeps and blocking
// calls. The wall clock also counts the waits for a core, which a loaded machine makes long. Read
// from the kernel's scheduler statistics (nanoseconds on a core, then waiting to run) between two
// readings of the wall clock, taken again when the thread was held up between them; without the
// statistics, the wall clock.
double ThreadSecondsOffTheCores()
{
    const auto wallSeconds = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    double before = 0, after = 0;
    unsigned long long running = 0, waiting = 0;
    for (int attempt = 0; attempt < 100 && (attempt == 0 || after - before > 0.001); ++attempt)
    {
        before = wallSeconds();
        running = waiting = 0;
        if (FILE* stats = fopen("/proc/thread-self/schedstat", "r"))
        {
            if (fscanf(stats, "%llu %llu", &running, &waiting) != 2)
                running = waiting = 0;
            fclose(stats);
        }
        after = wallSeconds();
    }
    return (before + after) / 2 - double(running + waiting) * 1e-9;
}

TEST_P(FileOpenFailure, RetriesAndReportsAsAsked)
{
    File file;
    const double start = ThreadSecondsOffTheCores();
    EXPECT_FALSE(file.Open("missing.bin", kFileModeRead, GetParam().options));
    const double seconds = ThreadSecondsOffTheCores() - start;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(GetParam().expectedMessages, CountMessages("Failed to open file at path: missing.bin"));
    if (GetParam().retries)
    {
        // Four waits of 0.2 s between five attempts.
        EXPECT_GE(seconds, 0.78);
        EXPECT_LT(seconds, 3.0);
    }
    else
    {
        EXPECT_LT(seconds, 0.15);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, FileOpenFailure,
                         ::testing::Values(OpenFailureCase{kFileOpenDefault, 1, false},
                                           OpenFailureCase{kFileOpenSilent, 0, false},
                                           OpenFailureCase{kFileOpenRetry, 1, true},
                                           OpenFailureCase{kFileOpenSilent | kFileOpenRetry, 0, true}));

TEST_F(FileTest, RetryFindsAFileThatAppearsMeanwhile)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        usleep(300000);
        int fd = open(Path("late.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        _exit(fd >= 0 ? 0 : 1);
    }
    File file;
    EXPECT_TRUE(file.Open("late.bin", kFileModeRead, kFileOpenRetry));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(0, CountMessages("Failed to open file"));
    file.Close();
}

TEST_F(FileTest, WholeFileHelpers)
{
    const std::string content("\0binary\nbytes", 13);
    ASSERT_TRUE(WriteBytesToFile(content.data(), content.size(), "whole.bin"));
    EXPECT_EQ(13, GetFileLength("whole.bin"));
    std::string text;
    ASSERT_TRUE(ReadFileToString(text, Path("whole.bin")));
    EXPECT_EQ(content, text);

    char buffer[13];
    EXPECT_TRUE(ReadFileToBuffer("whole.bin", buffer, 13));
    EXPECT_EQ(content, std::string(buffer, 13));
    EXPECT_FALSE(ReadFileToBuffer("whole.bin", buffer, 14)) << "file shorter than asked";

    EXPECT_EQ(0, GetFileLength("nothing.bin"));
    text = "stale";
    EXPECT_FALSE(ReadFileToString(text, "nothing.bin"));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(WriteBytesToFile("x", 1, "no/such/folder/file.bin"));

    // A directory opens for reading on Linux but is not a file to read.
    ASSERT_TRUE(CreateDirectoryAtPath("folder"));
    EXPECT_FALSE(ReadFileToString(text, "folder"));
    EXPECT_FALSE(ReadFileToBuffer("folder", buffer, 1));
    EXPECT_EQ(0, GetFileLength("folder"));
}

TEST_F(FileTest, WriteBytesToFileWithNoDataWritesAnEmptyFile)
{
    WriteText("empty.bin", "old contents");
    EXPECT_TRUE(WriteBytesToFile(nullptr, 0, "empty.bin"));
    EXPECT_TRUE(IsFileCreated("empty.bin"));
    EXPECT_EQ(0, GetFileLength("empty.bin"));
    EXPECT_TRUE(Messages().empty());

    EXPECT_FALSE(WriteBytesToFile(nullptr, 4, "missing-data.bin"));
    EXPECT_FALSE(IsFileCreated("missing-data.bin")) << "a refused write leaves no file behind";
    EXPECT_EQ(1, CountMessages("No data to write to file at path: missing-data.bin"));
}

TEST_F(FileTest, WriteBytesToFileReportsAFullDevice)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(WriteBytesToFile("data", 4, "/dev/full"));
}

TEST_F(FileTest, CloseReportsBufferedDataItCouldNotWrite)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    File file;
    ASSERT_TRUE(file.Open("/dev/full", kFileModeWrite));
    EXPECT_TRUE(file.Write("data", 4)); // stays in the stream's buffer
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, CreatesDirectoriesRecursively)
{
    const mode_t savedMask = umask(022);
    EXPECT_TRUE(CreateDirectoryRecursive("a/b/c"));
    umask(savedMask);
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive("a/b/c")) << "an existing directory is fine";
    struct stat info;
    ASSERT_EQ(0, stat(Path("a/b").c_str(), &info));
    EXPECT_EQ(0755u, info.st_mode & 0777u);

    WriteText("file", "x");
    EXPECT_FALSE(CreateDirectoryAtPath("file"));
    EXPECT_FALSE(CreateDirectoryRecursive("file"));
    EXPECT_FALSE(CreateDirectoryRecursive("file/below"));
    EXPECT_TRUE(CreateDirectoryAtPath("a"));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("x/y")));
    EXPECT_TRUE(IsFileCreated("file"));
    EXPECT_FALSE(IsFileCreated("a"));
    EXPECT_FALSE(IsDirectoryCreated("file"));
}

TEST_F(FileTest, RacingCreatorsOfOneTreeAllSucceed)
{
    // Builders running side by side create shared parent folders at the same moment.
    for (int round = 0; round < 40; ++round)
    {
        const std::string path = "race" + std::to_string(round) + "/shared/parent/leaf";
        std::atomic<int> waiting{8};
        std::atomic<int> failures{0};
        std::vector<std::thread> creators;
        for (int t = 0; t < 8; ++t)
            creators.emplace_back([&] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                if (!CreateDirectoryRecursive(path))
                    failures.fetch_add(1);
            });
        for (std::thread& creator : creators)
            creator.join();
        ASSERT_EQ(0, failures.load()) << "round " << round;
        ASSERT_TRUE(IsDirectoryCreated(Path(path)));
    }
}

TEST_F(FileTest, RecursiveDeleteRemovesLinksButNotTheirTargets)
{
    ASSERT_TRUE(CreateDirectoryRecursive("outside/keep"));
    WriteText("outside/keep/precious.txt", "keep me");
    ASSERT_TRUE(CreateDirectoryRecursive("tree/sub/deeper"));
    WriteText("tree/sub/deeper/file.txt", "x");
    WriteText("tree/top.txt", "y");
    ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("tree/sub/link-to-dir").c_str()));
    ASSERT_EQ(0, symlink(Path("outside/keep/precious.txt").c_str(), Path("tree/link-to-file").c_str()));
    ASSERT_EQ(0, symlink(Path("nowhere").c_str(), Path("tree/dangling").c_str()));

    EXPECT_TRUE(DeleteFileOrDirectory("tree"));
    struct stat info;
    EXPECT_NE(0, lstat(Path("tree").c_str(), &info));
    EXPECT_TRUE(IsFileCreated("outside/keep/precious.txt"));

    // A link given as the path itself is removed, not entered.
    ASSERT_EQ(0, symlink(Path("outside").c_str(), Path("top-link").c_str()));
    EXPECT_TRUE(DeleteFileOrDirectory("top-link"));
    EXPECT_TRUE(IsFileCreated("outside/keep/precious.txt"));

    EXPECT_FALSE(DeleteFileOrDirectory("tree")) << "a missing path fails";
    EXPECT_TRUE(DeleteFileOrDirectory("outside/keep/precious.txt"));
}

TEST_F(FileTest, RenameUsesThePathsUnresolved)
{
    WriteText("old-name.txt", "x");
    EXPECT_FALSE(RenameFileOrDirectory("old-name.txt", "new-name.txt")) << "relative to the working folder";
    EXPECT_TRUE(IsFileCreated("old-name.txt"));
    EXPECT_TRUE(RenameFileOrDirectory(Path("old-name.txt"), Path("new-name.txt")));
    EXPECT_TRUE(IsFileCreated("new-name.txt"));
}

TEST_F(FileTest, FolderContentsSkipHiddenNames)
{
    ASSERT_TRUE(CreateDirectoryAtPath("listing"));
    for (const char* name : {".hidden", "CVS", "a~", "b.TMP", "c.txt"})
        WriteText(std::string("listing/") + name, "x");
    ASSERT_TRUE(CreateDirectoryAtPath("listing/sub"));
    std::set<std::string> contents;
    EXPECT_TRUE(GetFolderContentsAtPath("listing", contents));
    EXPECT_EQ((std::set<std::string>{"listing/c.txt", "listing/sub"}), contents);
    EXPECT_FALSE(GetFolderContentsAtPath("no-such-folder", contents));
}

struct HiddenNameCase
{
    const char* name;
    bool hidden;
};

class HiddenFileName : public ::testing::TestWithParam<HiddenNameCase>
{
};

TEST_P(HiddenFileName, Classifies)
{
    EXPECT_EQ(GetParam().hidden, IsHiddenFileName(GetParam().name)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, HiddenFileName,
                         ::testing::Values(HiddenNameCase{"", true}, HiddenNameCase{".git", true},
                                           HiddenNameCase{"cVs", true}, HiddenNameCase{"cvs2", false},
                                           HiddenNameCase{"backup~", true}, HiddenNameCase{"x.Tmp", true},
                                           HiddenNameCase{".tmp", true}, HiddenNameCase{"tmp", false},
                                           HiddenNameCase{"file.tmpl", false}, HiddenNameCase{"a.txt", false}));

// Runs flock(1) on the path in a child process until the returned pipe is closed.
class LockHolder
{
public:
    explicit LockHolder(const std::string& path)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        m_Child = fork();
        if (m_Child == 0)
        {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execlp("flock", "flock", "--exclusive", path.c_str(), "sh", "-c", "echo locked; read unused", (char*)nullptr);
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_Release = toChild[1];
        char buffer[8] = {};
        m_Locked = read(fromChild[0], buffer, 7) > 0 && std::string(buffer, 6) == "locked";
        close(fromChild[0]);
    }
    ~LockHolder() { Release(); }
    void Release()
    {
        if (m_Release >= 0)
            close(m_Release);
        m_Release = -1;
        if (m_Child > 0)
            waitpid(m_Child, nullptr, 0);
        m_Child = -1;
    }
    bool IsLocked() const { return m_Locked; }

private:
    pid_t m_Child = -1;
    int m_Release = -1;
    bool m_Locked = false;
};

TEST_F(FileTest, InUseSeesALockOfAnotherProcess)
{
    ASSERT_TRUE(CreateDirectoryRecursive("project/assets"));
    WriteText("project/assets/locked.bin", "x");
    WriteText("project/free.bin", "y");
    EXPECT_FALSE(IsFileOrDirectoryInUse("project"));
    {
        LockHolder holder(Path("project/assets/locked.bin"));
        ASSERT_TRUE(holder.IsLocked()) << "flock(1) did not take the lock";
        EXPECT_TRUE(IsFileOrDirectoryInUse("project/assets/locked.bin"));
        EXPECT_TRUE(IsFileOrDirectoryInUse("project"));
        EXPECT_FALSE(IsFileOrDirectoryInUse("project/free.bin"));
        holder.Release();
        EXPECT_FALSE(IsFileOrDirectoryInUse("project/assets/locked.bin"));
    }
    EXPECT_FALSE(IsFileOrDirectoryInUse("project"));
    EXPECT_FALSE(IsFileOrDirectoryInUse("missing")) << "nothing there, nothing in use";
}

TEST_F(FileTest, InUseDoesNotLoopThroughLinks)
{
    ASSERT_TRUE(CreateDirectoryRecursive("loop/inner"));
    ASSERT_EQ(0, symlink(Path("loop").c_str(), Path("loop/inner/back").c_str()));
    EXPECT_FALSE(IsFileOrDirectoryInUse("loop"));
}

struct ConfinementCase
{
    const char* path;
    bool inside;
};

// Confinement to a folder on disk: links are followed, case counts (Linux), ".." is resolved as
// the file system resolves it, and paths below a folder that does not exist yet stay inside.
TEST_F(FileTest, FileSystemConfinementFollowsLinksAndCase)
{
    ASSERT_TRUE(CreateDirectoryRecursive("data/sub"));
    ASSERT_TRUE(CreateDirectoryRecursive("outside"));
    ASSERT_TRUE(CreateDirectoryRecursive("DATA"));
    ASSERT_TRUE(CreateDirectoryRecursive("data2"));
    WriteText("data/inside.bin", "i");
    WriteText("outside/secret.bin", "s");
    WriteText("DATA/x.bin", "x");
    ASSERT_EQ(0, symlink(Path("outside/secret.bin").c_str(), Path("data/link.bin").c_str()));
    ASSERT_EQ(0, symlink("../outside", Path("data/folderlink").c_str()));
    ASSERT_EQ(0, symlink("inside.bin", Path("data/alias.bin").c_str()));

    const ConfinementCase cases[] = {
        {"data/inside.bin", true},
        {"data", true},
        {"data/sub/../inside.bin", true},
        {"data/alias.bin", true},  // a link that stays inside
        {"data/missing/new.bin", true},
        {"data/link.bin", false},
        {"data/folderlink/secret.bin", false},
        {"DATA/x.bin", false},
        {"Data/inside.bin", false},
        {"data2/inside.bin", false},
        {"data/../outside/secret.bin", false},
        {"data/missing/../../outside/secret.bin", false},
    };
    for (const ConfinementCase& test : cases)
        EXPECT_EQ(test.inside, IsFileSystemPathInFolder(test.path, "data")) << test.path;
    EXPECT_TRUE(IsFileSystemPathInFolder(Path("data/inside.bin"), Path("data/")));
    EXPECT_EQ(ResolveFileSystemPath(Path("outside/secret.bin")), ResolveFileSystemPath("data/link.bin"));
    EXPECT_EQ(ResolveFileSystemPath("data") + "/missing/new.bin", ResolveFileSystemPath("data/missing/./new.bin"));
}

// Root opens every file, so as root the check runs in a child that has given up root.
TEST_F(FileTest, UnreadableFileCountsAsInUse)
{
    WriteText("secret.bin", "x");
    ASSERT_EQ(0, chmod(Path("secret.bin").c_str(), 0));
    if (geteuid() != 0)
    {
        EXPECT_TRUE(IsFileOrDirectoryInUse("secret.bin"));
        EXPECT_EQ(1, CountMessages("Failed to open file at path: secret.bin"));
        return;
    }
    // The folder stays searchable, so the child reaches the file and fails only to open it.
    ASSERT_EQ(0, chmod(Folder().c_str(), 0711));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        const bool inUse = IsFileOrDirectoryInUse("secret.bin");
        _exit(inUse && CountMessages("Failed to open file at path: secret.bin") == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: not seen as in use or not reported, 2: could not give up root";
}

TEST(FileSystemPaths, RelativePathsResolveAgainstTheBaseDirectory)
{
    const std::string saved = GetBaseDirectoryString();
    SetBaseDirectoryString("/data/root");
    EXPECT_EQ("/data/root/Assets/x", MakeAbsolutePath("Assets/x"));
    EXPECT_EQ("/abs/x", MakeAbsolutePath("/abs/x"));
    ClearBaseDirectoryString();
    EXPECT_EQ("rel", MakeAbsolutePath("rel"));
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_FALSE(IsAbsolutePath(""));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    SetBaseDirectoryString(saved);
}
}
