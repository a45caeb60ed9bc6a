#include "Runtime/Core/Tests/FileTestSupport.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Core/Utilities/DataPaths.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
typedef std::vector<std::string> Strings;

struct CommandLineCase
{
    std::vector<const char*> arguments;
    const char* name;
    bool present;
    Strings values;
};

class CommandLineQueries : public ::testing::TestWithParam<CommandLineCase>
{
protected:
    void TearDown() override { SetupCommandLine(0, nullptr); }
};

TEST_P(CommandLineQueries, FindsFlagsAndValues)
{
    const CommandLineCase& c = GetParam();
    SetupCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
    EXPECT_EQ(c.present, HasCommandLineArgument(c.name));
    EXPECT_EQ(c.values, GetCommandLineValuesForArgument(c.name));
    EXPECT_EQ(c.values.empty() ? std::string() : c.values[0], GetFirstCommandLineValueForArgument(c.name));
}

const std::vector<const char*> kValueArguments = {"prog", "-x", "1", "2", "-y", "3"};

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineQueries,
                         ::testing::Values(CommandLineCase{kValueArguments, "x", true, {"1", "2"}},
                                           CommandLineCase{kValueArguments, "y", true, {"3"}},
                                           CommandLineCase{kValueArguments, "z", false, {}},
                                           CommandLineCase{{"prog", "-Flag"}, "flag", true, {}},
                                           CommandLineCase{{"prog", "-flag", "-other", "v"}, "FLAG", true, {}},
                                           CommandLineCase{{"prog", "flag", "v"}, "flag", false, {}},
                                           CommandLineCase{{"-prog"}, "prog", true, {}},
                                           CommandLineCase{{"prog", "-a", "first", "-a", "second"}, "a", true, {"first"}}));

// A flag given more than once: each occurrence with its own values, in order (the first query
// above answers the first only).
TEST(CommandLineQueriesEach, AnswersEveryOccurrenceWithItsValues)
{
    const std::vector<const char*> arguments = {"prog", "-dump", "3", "a.png", "-x", "-DUMP", "9", "b.png", "-dump"};
    SetupCommandLine(static_cast<int>(arguments.size()), arguments.data());
    const std::vector<Strings> expected = {{"3", "a.png"}, {"9", "b.png"}, {}};
    EXPECT_EQ(expected, GetCommandLineValuesForEachArgument("dump"));
    EXPECT_TRUE(GetCommandLineValuesForEachArgument("none").empty());
    SetupCommandLine(0, nullptr);
}

struct InteractiveCase
{
    std::vector<const char*> arguments;
    bool interactive;
};

class InteractiveRun : public ::testing::TestWithParam<InteractiveCase>
{
protected:
    void TearDown() override { SetupCommandLine(0, nullptr); }
};

TEST_P(InteractiveRun, DependsOnBatchModeAndAutomated)
{
    SetupCommandLine(static_cast<int>(GetParam().arguments.size()), GetParam().arguments.data());
    EXPECT_EQ(GetParam().interactive, IsInteractiveRun());
}

INSTANTIATE_TEST_SUITE_P(Arguments, InteractiveRun,
                         ::testing::Values(InteractiveCase{{"prog"}, true},
                                           InteractiveCase{{"prog", "-BatchMode"}, false},
                                           InteractiveCase{{"prog", "-automated"}, false},
                                           InteractiveCase{{"prog", "batchmode"}, true}));

// Start-up and shut-down callbacks record their runs here.
std::vector<std::string> gCallLog;
StaticInitCallbackTable* gTableUnderTest = nullptr;

template <char Name>
void Startup() { gCallLog.push_back(std::string("start ") + Name); }
template <char Name>
void Shutdown() { gCallLog.push_back(std::string("stop ") + Name); }
void StartupThatRegisters()
{
    gCallLog.push_back("start r");
    gTableUnderTest->Add(&Startup<'n'>, &Shutdown<'n'>, -100);
}

class StaticInitCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gCallLog.clear();
        gTableUnderTest = &m_Table;
    }
    StaticInitCallbackTable m_Table;
};

TEST_F(StaticInitCallbacksTest, StartupRunsByOrderAndShutdownInReverse)
{
    m_Table.Add(&Startup<'c'>, &Shutdown<'c'>, 5);
    m_Table.Add(&Startup<'a'>, &Shutdown<'a'>, -3);
    m_Table.Add(nullptr, &Shutdown<'s'>, 0);
    m_Table.Add(&Startup<'b'>, nullptr, 0);
    m_Table.RunStartup();
    const Strings started(gCallLog.begin(), gCallLog.end());
    EXPECT_EQ("start a", started.front());
    EXPECT_EQ("start c", started.back());
    EXPECT_EQ(3u, started.size());

    gCallLog.clear();
    m_Table.RunShutdown();
    EXPECT_EQ((Strings{"stop c", "stop s", "stop a"}), gCallLog);
}

TEST_F(StaticInitCallbacksTest, EntriesAddedDuringStartupRunToo)
{
    m_Table.Add(&Startup<'a'>, &Shutdown<'a'>, 0);
    m_Table.Add(&StartupThatRegisters, nullptr, 1);
    m_Table.RunStartup();
    EXPECT_EQ((Strings{"start a", "start r", "start n"}), gCallLog);
    gCallLog.clear();
    m_Table.RunShutdown();
    EXPECT_EQ((Strings{"stop n", "stop a"}), gCallLog);
}

// A second start-up (a module brought up after the first) runs only the entries added since; after
// a shut-down every entry runs again, by order.
TEST_F(StaticInitCallbacksTest, ASecondStartupRunsOnlyTheEntriesAddedSince)
{
    m_Table.Add(&Startup<'a'>, &Shutdown<'a'>, 0);
    m_Table.RunStartup();
    m_Table.Add(&Startup<'b'>, &Shutdown<'b'>, -5);
    m_Table.RunStartup();
    m_Table.RunStartup();
    EXPECT_EQ((Strings{"start a", "start b"}), gCallLog);
    gCallLog.clear();
    m_Table.RunShutdown();
    EXPECT_EQ((Strings{"stop b", "stop a"}), gCallLog);
    gCallLog.clear();
    m_Table.RunStartup(); // all of them again, by order
    EXPECT_EQ((Strings{"start b", "start a"}), gCallLog);
}

TEST_F(StaticInitCallbacksTest, ShutdownMirrorsTheStartupOrderOfEqualOrders)
{
    m_Table.Add(&Startup<'p'>, &Shutdown<'p'>, 0);
    m_Table.Add(&Startup<'q'>, &Shutdown<'q'>, 0);
    m_Table.Add(&Startup<'r'>, &Shutdown<'r'>, 0);
    m_Table.RunStartup();
    Strings expected;
    for (auto it = gCallLog.rbegin(); it != gCallLog.rend(); ++it)
        expected.push_back("stop " + it->substr(6));
    gCallLog.clear();
    m_Table.RunShutdown();
    EXPECT_EQ(expected, gCallLog);
}

TEST_F(StaticInitCallbacksTest, TheFortyFirstRegistrationAbortsLoudly)
{
    for (int i = 0; i < StaticInitCallbackTable::kCapacity; ++i)
        m_Table.Add(&Startup<'x'>, nullptr, 0);
    EXPECT_EQ(40, m_Table.GetCount());
    EXPECT_DEATH(m_Table.Add(&Startup<'y'>, nullptr, 0), "Too many start-up callbacks");
}

// The folder queries read the environment on each call; each case sets and restores it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = getenv(name);
        m_HadValue = old != nullptr;
        if (old)
            m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    bool m_HadValue;
};

TEST(PlatformFolders, ProcessorCountComesFromTheSystem)
{
    const int count = GetProcessorCount();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, sysconf(_SC_NPROCESSORS_CONF));
}

TEST(PlatformFolders, BundlePathPrefersTheOverrideThenTheEnvironment)
{
    char executable[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", executable, sizeof(executable) - 1), 0);
    const std::string executableFolder = std::string(executable).substr(0, std::string(executable).rfind('/'));
    {
        ScopedEnvironment environment("VOREL_BUNDLE_PATH", nullptr);
        EXPECT_EQ(executableFolder, GetBundlePath());
    }
    ScopedEnvironment environment("VOREL_BUNDLE_PATH", "/opt/game/");
    EXPECT_EQ("/opt/game", GetBundlePath());
    SetBundlePath("/srv/bundle//");
    EXPECT_EQ("/srv/bundle", GetBundlePath());
    EXPECT_EQ("/srv/bundle/Data", GetDataPath());
    EXPECT_EQ("/srv/bundle/Data/Raw", Application::GetStreamingAssetsPath());
    SetBundlePath("");
    EXPECT_EQ("/opt/game", GetBundlePath());
}

struct XdgCase
{
    const char* xdgData;
    const char* xdgCache;
    const char* home;
    const char* documents;
    const char* caches;
};

class XdgFolders : public ::testing::TestWithParam<XdgCase>
{
};

TEST_P(XdgFolders, FollowTheBaseDirectoryRules)
{
    ScopedEnvironment data("XDG_DATA_HOME", GetParam().xdgData);
    ScopedEnvironment cache("XDG_CACHE_HOME", GetParam().xdgCache);
    ScopedEnvironment home("HOME", GetParam().home);
    EXPECT_EQ(GetParam().documents, GetDocumentsFolderPath());
    EXPECT_EQ(GetParam().caches, GetCachesFolderPath());
}

INSTANTIATE_TEST_SUITE_P(Environment, XdgFolders,
                         ::testing::Values(XdgCase{"/x/data", "/x/cache", "/home/u", "/x/data/vorel", "/x/cache/vorel"},
                                           XdgCase{nullptr, nullptr, "/home/u", "/home/u/.local/share/vorel", "/home/u/.cache/vorel"},
                                           XdgCase{"", "relative/cache", "/home/u/", "/home/u/.local/share/vorel", "/home/u/.cache/vorel"},
                                           XdgCase{"/x/data", nullptr, nullptr, "/x/data/vorel", ""},
                                           XdgCase{nullptr, nullptr, nullptr, "", ""}));

class DataFolders : public TemporaryFolderTest
{
};

TEST_F(DataFolders, PersistentAndCacheFoldersAreCreated)
{
    ScopedEnvironment data("XDG_DATA_HOME", Path("share").c_str());
    ScopedEnvironment cache("XDG_CACHE_HOME", Path("cache").c_str());
    EXPECT_EQ(Path("share/vorel"), GetPersistentDataPath());
    EXPECT_TRUE(IsDirectoryCreated(Path("share/vorel")));
    EXPECT_EQ(Path("cache/vorel"), GetTemporaryCachePath());
    EXPECT_TRUE(IsDirectoryCreated(Path("cache/vorel")));
    EXPECT_EQ(Path("cache/vorel"), GetTemporaryCachePath()) << "an existing folder is kept";
}

TEST_F(DataFolders, AFolderThatCannotBeCreatedGivesEmpty)
{
    ASSERT_TRUE(WriteBytesToFile("x", 1, Path("blocker")));
    ScopedEnvironment data("XDG_DATA_HOME", Path("blocker").c_str());
    ScopedEnvironment home("HOME", nullptr);
    ScopedEnvironment cache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ("", GetPersistentDataPath());
    EXPECT_EQ("", GetTemporaryCachePath()) << "no caches folder without XDG_CACHE_HOME or HOME";
}
}
