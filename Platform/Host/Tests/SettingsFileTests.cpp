// The settings readers under files that are not what they should be: FIFOs, folders and devices
// in the place of a settings file, files past the size cap, and texts refused at their first bad
// line.

#include "Platform/Host/Tests/HostTestSupport.h"

#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostJson.h"
#include "Platform/Host/InfoDictionary.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/KeyValueText.h"
#include "Platform/Host/UserDefaults.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace
{
// One settings reader: loads path and answers whether it succeeded, with the reason in error.
struct SettingsReaderCase
{
    const char* name;
    std::function<bool(const std::string& path, std::string& error)> load;
};

const SettingsReaderCase kReaders[] = {
    {"Info",
     [](const std::string& path, std::string& error) {
         InfoDictionary info;
         return info.LoadFromFile(path, error);
     }},
    {"DeviceProfile",
     [](const std::string& path, std::string& error) {
         HostDeviceProfile profile;
         return LoadDeviceProfile(path, profile, error);
     }},
    {"InputScript",
     [](const std::string& path, std::string& error) {
         std::vector<InputScriptEvent> events;
         return LoadInputScript(path, events, error);
     }},
    {"GameKitProfile",
     [](const std::string& path, std::string& error) {
         PlatformValue value;
         return LoadHostJsonFile(path, value, error);
     }},
    {"UserDefaults",
     [](const std::string& path, std::string& error) {
         UserDefaults defaults(path, PlatformValue::MakeDictionary());
         error = defaults.GetLoadProblem();
         return error.empty();
     }},
};

class SettingsReaderTest : public TemporaryFolderTest, public ::testing::WithParamInterface<SettingsReaderCase>
{
};

std::string ReaderName(const ::testing::TestParamInfo<SettingsReaderCase>& info)
{
    return info.param.name;
}

// Runs load over path. A load that blocks in the open of a FIFO is set free, after two seconds, by
// a writer that comes and goes, so a test fails instead of hanging; such a writer's open succeeds
// only while a reader has the FIFO open. Answers whether the load was found blocked that way.
bool LoadBlockedOnFIFO(const std::string& path, const std::function<void()>& load)
{
    std::atomic<bool> done(false), blocked(false);
    std::thread rescuer([&] {
        for (int i = 0; !done.load(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (i < 200)
                continue;
            int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                blocked.store(true);
                close(fd);
            }
        }
    });
    load();
    done.store(true);
    rescuer.join();
    return blocked.load();
}
} // namespace

TEST_P(SettingsReaderTest, AFIFOIsRefusedAtOnceWithItsPath)
{
    const std::string path = Path("settings");
    ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    std::string error;
    bool loaded = true;
    EXPECT_FALSE(LoadBlockedOnFIFO(path, [&] { loaded = GetParam().load(path, error); }));
    EXPECT_FALSE(loaded);
    EXPECT_NE(std::string::npos, error.find(path + ": not a regular file")) << error;
}

TEST_P(SettingsReaderTest, AFolderIsRefusedWithItsPath)
{
    const std::string path = Path("settings");
    ASSERT_TRUE(CreateDirectoryAtPath(path));
    std::string error;
    EXPECT_FALSE(GetParam().load(path, error));
    EXPECT_NE(std::string::npos, error.find(path + ": not a regular file")) << error;
}

TEST_P(SettingsReaderTest, AFileLongerThanTheCapIsRefusedWithoutReadingIt)
{
    // A sparse file: reading it whole would cost its size in memory.
    const std::string path = Path("settings");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, off_t(kUserDefaultsMaxFileBytes) + 1));
    close(fd);
    std::string error;
    EXPECT_FALSE(GetParam().load(path, error));
    EXPECT_NE(std::string::npos, error.find(path + ": the file is longer than")) << error;
}

INSTANTIATE_TEST_SUITE_P(Readers, SettingsReaderTest, ::testing::ValuesIn(kReaders), ReaderName);

class SettingsFile : public TemporaryFolderTest
{
};

TEST_F(SettingsFile, TheSettingsTextsAreCappedAtOneMebibyte)
{
    const std::string path = Path("Info");
    WriteTestFile(path, std::string(kSettingsFileMaxBytes, '#'));
    InfoDictionary info;
    std::string error;
    EXPECT_TRUE(info.LoadFromFile(path, error)) << error;
    WriteTestFile(path, std::string(kSettingsFileMaxBytes + 1, '#'));
    EXPECT_FALSE(info.LoadFromFile(path, error));
    EXPECT_EQ(path + ": the file is longer than 1048576 bytes", error);
}

TEST(SettingsText, TheFirstRefusedLineEndsTheParse)
{
    std::vector<KeyValueLine> entries;
    std::string error;
    const std::string text("a = 1\nno equals sign\nb = \0\n", 27);
    EXPECT_FALSE(ParseKeyValueText(text.data(), text.size(), "Info", entries, error));
    EXPECT_EQ("Info:2: expected \"key = value\"", error);
    const std::string nul("a = 1\nb = \0\nno equals sign\n", 27);
    EXPECT_FALSE(ParseKeyValueText(nul.data(), nul.size(), "Info", entries, error));
    EXPECT_EQ("Info:2: the text holds a NUL byte", error);
}

TEST_F(SettingsFile, UserDefaultsLeaveWhatIsNotARegularFileInPlaceAndNeverWriteOverIt)
{
    const std::string fifo = Path("fifo"), folder = Path("folder");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    ASSERT_TRUE(CreateDirectoryAtPath(folder));
    for (const std::string& path : {fifo, folder})
    {
        std::unique_ptr<UserDefaults> d;
        LoadBlockedOnFIFO(fifo, [&] { d.reset(new UserDefaults(path, PlatformValue::MakeDictionary())); });
        EXPECT_NE(std::string::npos, d->GetLoadProblem().find("not a regular file")) << path;
        d->SetInteger("x", 1);
        EXPECT_FALSE(d->Synchronize()) << path;
        EXPECT_FALSE(IsFileCreated(path + ".bad")) << path;
        EXPECT_FALSE(IsDirectoryCreated(path + ".bad")) << path;
    }
    struct stat info;
    ASSERT_EQ(0, stat(fifo.c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(IsDirectoryCreated(folder));
}
