#include "Platform/Host/Tests/HostTestSupport.h"

#include "Runtime/HostServices/PlatformUtilities.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/HostNetwork.h"
#include "Platform/Host/MD5.h"
#include "Platform/Host/UserDefaults.h"
#include "Runtime/Core/Files/PathNames.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <sys/xattr.h>
#include <thread>

namespace
{
PlatformValue Languages(std::vector<std::string> codes)
{
    PlatformValue array = PlatformValue::MakeArray();
    for (const std::string& c : codes)
        array.Append(PlatformValue::String(c));
    return array;
}

struct LanguageCase
{
    PlatformValue languages;
    int expected;
};

class SystemLanguageTable : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(SystemLanguageTable, FirstEntryOfAppleLanguages)
{
    EXPECT_EQ(GetParam().expected, SystemLanguageFromLanguages(GetParam().languages));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemLanguageTable,
                         ::testing::Values(LanguageCase{Languages({"pt-BR", "en"}), 28}, LanguageCase{Languages({"zh-Hans"}), 6},
                                           LanguageCase{Languages({"hr"}), 31}, LanguageCase{Languages({"sr-Latn"}), 31},
                                           LanguageCase{Languages({"iw"}), 17}, LanguageCase{Languages({"nb-NO"}), 26},
                                           LanguageCase{Languages({"vi"}), 39}, LanguageCase{Languages({"af"}), 0},
                                           LanguageCase{Languages({"xx"}), 40}, LanguageCase{Languages({"e"}), 40},
                                           LanguageCase{Languages({""}), 40}, LanguageCase{Languages({}), 40},
                                           LanguageCase{PlatformValue::String("en"), 40}, LanguageCase{PlatformValue(), 40}));

TEST(SystemLanguageTable, ReadsTheUserDefaultsOnceAndKeepsTheAnswer)
{
    const char* tmp = getenv("TMPDIR");
    const std::string path = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vorel-language-test-" + std::to_string(getpid());
    UserDefaults::SetStandardUserDefaultsPath(path);
    UserDefaults::Standard().SetObject("AppleLanguages", Languages({"de-AT"}));
    EXPECT_EQ(15, GetSystemLanguage());
    UserDefaults::Standard().SetObject("AppleLanguages", Languages({"fr"}));
    EXPECT_EQ(15, GetSystemLanguage());
    UserDefaults::SetStandardUserDefaultsPath(std::string());
}

struct ReachabilityCase
{
    bool readable;
    uint32_t flags;
    int expected;
};

class ReachabilityRules : public ::testing::TestWithParam<ReachabilityCase>
{
};

const ReachabilityCase* gInjected = nullptr;

bool InjectedFlags(uint32_t& flags)
{
    flags = gInjected->flags;
    return gInjected->readable;
}

TEST_P(ReachabilityRules, FlagsGiveTheAnswer)
{
    gInjected = &GetParam();
    SetReachabilityFlagsSource(&InjectedFlags);
    EXPECT_EQ(GetParam().expected, GetInternetReachability());
    SetReachabilityFlagsSource(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReachabilityRules,
                         ::testing::Values(ReachabilityCase{true, 0x2, 2}, ReachabilityCase{true, 0x2 | 0x40000, 1},
                                           ReachabilityCase{true, 0x2 | 0x4, 0}, ReachabilityCase{true, 0x2 | 0x4 | 0x40000, 1},
                                           ReachabilityCase{true, 0x40000, 0}, ReachabilityCase{true, 0x4, 0},
                                           ReachabilityCase{true, 0, 0}, ReachabilityCase{false, 0x2, 0}));

TEST(ReachabilityRules, TheInterfacesAnswerLocalNetworkOrNothing)
{
    uint32_t flags = 0;
    ASSERT_TRUE(ReadInterfaceReachabilityFlags(flags));
    EXPECT_EQ(0u, flags & ~kHostReachabilityReachable);
    // The same answer from the system's own list: an interface other than "lo" that is up with an
    // address.
    if (CommandOutput("command -v ip").empty())
        GTEST_SKIP() << "no ip tool";
    const std::string up = CommandOutput("ip -o addr show up 2>/dev/null | awk '$2 != \"lo\"' | head -1");
    EXPECT_EQ(up.empty() ? 0 : 2, GetInternetReachability());
}

struct VersionRangeCase
{
    const char* system;
    const char* minimum;
    const char* maximum;
    bool inRange;
};

class SystemVersionRange : public ::testing::TestWithParam<VersionRangeCase>
{
};

TEST_P(SystemVersionRange, ComparesNumerically)
{
    HostDeviceProfile profile;
    profile.systemVersion = GetParam().system;
    HostDevice::Current().SetProfile(profile);
    EXPECT_EQ(GetParam().inRange, IsSystemVersionInRange(GetParam().minimum, GetParam().maximum));
    HostDevice::Current().SetProfile(HostDeviceProfile());
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemVersionRange,
                         ::testing::Values(VersionRangeCase{"4.3.5", "4.3", "5.0", true}, VersionRangeCase{"5.0", "4.3", "5.0", false},
                                           VersionRangeCase{"4.2.1", "4.3", "5.0", false}, VersionRangeCase{"4.3", "4.3", "5.0", true},
                                           VersionRangeCase{"10.0", "9.3", "11.0", true}, VersionRangeCase{"10.0", "4.0", "9.3", false},
                                           VersionRangeCase{"9.10", "9.9", "9.11", true}, VersionRangeCase{"007.1", "7.0", "7.2", true}));

struct VersionAtLeastCase
{
    const char* system;
    std::vector<bool> flags; // "4.2", "4.3", "5.0", "6.0", "7.0", "8.0"
};

class SystemVersionAtLeast : public ::testing::TestWithParam<VersionAtLeastCase>
{
};

TEST_P(SystemVersionAtLeast, SetsTheSixFlags)
{
    HostDeviceProfile profile;
    profile.systemVersion = GetParam().system;
    HostDevice::Current().SetProfile(profile);
    const char* versions[] = {"4.2", "4.3", "5.0", "6.0", "7.0", "8.0"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetParam().flags[i], IsSystemVersionAtLeast(versions[i])) << versions[i];
    HostDevice::Current().SetProfile(HostDeviceProfile());
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemVersionAtLeast,
                         ::testing::Values(VersionAtLeastCase{"7.0.6", {true, true, true, true, true, false}},
                                           VersionAtLeastCase{"4.3.5", {true, true, false, false, false, false}},
                                           VersionAtLeastCase{"10.0", {true, true, true, true, true, true}},
                                           VersionAtLeastCase{"4.1", {false, false, false, false, false, false}}));

class MD5Oracle : public TemporaryFolderTest
{
protected:
    // Python's hashlib over each input, in one run (the interpreter is slow to start).
    std::vector<std::string> PythonMD5(const std::vector<std::string>& inputs)
    {
        std::string files;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            WriteTestFile(Path("input" + std::to_string(i)), inputs[i]);
            files += " '" + Path("input" + std::to_string(i)) + "'";
        }
        const std::string out = CommandOutput(
            "python3 -c \"import hashlib,sys\nfor f in sys.argv[1:]: print(hashlib.md5(open(f,'rb').read()).hexdigest())\"" + files);
        return SplitString(out.data(), out.size(), '\n');
    }
    static std::string Hex(const unsigned char digest[16])
    {
        char text[33];
        for (int i = 0; i < 16; ++i)
            snprintf(text + 2 * i, 3, "%02x", digest[i]);
        return text;
    }
};

TEST_F(MD5Oracle, EqualsPythonsHashlib)
{
    std::mt19937 random(17);
    std::vector<std::string> inputs = {"", "a", "abc", "message digest"};
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u})
    {
        std::string s(length, '\0');
        for (size_t i = 0; i < length; ++i)
            s[i] = static_cast<char>(i * 7 + 3);
        inputs.push_back(s);
    }
    std::string big(1 << 20, '\0');
    for (char& c : big)
        c = static_cast<char>(random());
    inputs.push_back(big);
    const std::vector<std::string> expected = PythonMD5(inputs);
    ASSERT_EQ(inputs.size(), expected.size());
    for (size_t k = 0; k < inputs.size(); ++k)
    {
        const std::string& input = inputs[k];
        unsigned char digest[16];
        EXPECT_TRUE(ComputeMD5(input.data(), input.size(), digest));
        EXPECT_EQ(expected[k], Hex(digest)) << "length " << input.size();
        // Fed in uneven pieces, the digest is the same.
        MD5State state;
        MD5Init(state);
        for (size_t at = 0, piece = 1; at < input.size(); at += piece, piece = piece * 3 % 97 + 1)
            MD5Update(state, input.data() + at, std::min(piece, input.size() - at));
        unsigned char pieces[16];
        MD5Final(state, pieces);
        EXPECT_EQ(expected[k], Hex(pieces)) << "length " << input.size();
    }
}

class NoBackupAttribute : public TemporaryFolderTest
{
};

TEST_F(NoBackupAttribute, IsTheUserAttributeWithValueOneAndFailuresPassThrough)
{
    const std::string file = Path("save");
    WriteTestFile(file, "data");
    const int result = SetNoBackupFileAttribute(file.c_str());
    if (result == 0)
    {
        EXPECT_EQ("user.com.apple.MobileBackup=0x01\n",
                  CommandOutput("getfattr --absolute-names -n user.com.apple.MobileBackup -e hex '" + file + "' 2>&1 | grep MobileBackup"));
        EXPECT_EQ(0, ClearNoBackupFileAttribute(file.c_str()));
        EXPECT_EQ("", CommandOutput("getfattr --absolute-names -d '" + file + "' 2>/dev/null | grep MobileBackup"));
        EXPECT_EQ(-1, ClearNoBackupFileAttribute(file.c_str()));
    }
    else
    {
        // A file system without user attributes: the system call's own answer.
        const int saved = errno;
        const unsigned char one = 1;
        EXPECT_EQ(setxattr(file.c_str(), "user.com.apple.MobileBackup", &one, 1, 0), result);
        EXPECT_EQ(errno, saved);
    }
    errno = 0;
    EXPECT_EQ(-1, SetNoBackupFileAttribute(Path("missing").c_str()));
    EXPECT_EQ(ENOENT, errno);
}

TEST(PlatformClock, FirstCallAnswersZeroInAFreshProcess)
{
    EXPECT_EQ(0, RunTestChildProcess({"clock-first"}));
}

TEST(PlatformClock, NeverDecreasesAcrossThreads)
{
    std::atomic<double> published(0.0);
    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            double previous = 0.0;
            for (int i = 0; i < 20000; ++i)
            {
                const double before = published.load();
                const double now = GetTimeSinceStartup();
                if (now < before || now < previous)
                    failures.fetch_add(1);
                previous = now;
                double seen = published.load();
                while (seen < now && !published.compare_exchange_weak(seen, now))
                {
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_GT(GetTimeSinceStartup(), 0.0);
}

struct PlatformStringCase
{
    const char* name;
    const char* text;
    std::string expected;
};

class PlatformStrings : public ::testing::TestWithParam<PlatformStringCase>
{
};

TEST_P(PlatformStrings, AreMadeFromValidUTF8OnlyAndNeverNone)
{
    const PlatformValue s = StringToPlatformString(GetParam().text);
    EXPECT_TRUE(s.IsString());
    EXPECT_EQ(GetParam().expected, PlatformStringToString(s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformStrings,
    ::testing::Values(PlatformStringCase{"Null", nullptr, ""}, PlatformStringCase{"Empty", "", ""},
                      PlatformStringCase{"Ascii", "hello", "hello"}, PlatformStringCase{"TwoBytes", "h\xc3\xa9", "h\xc3\xa9"},
                      PlatformStringCase{"Euro", "\xe2\x82\xac", "\xe2\x82\xac"},
                      PlatformStringCase{"FourBytes", "\xf0\x9d\x84\x9e", "\xf0\x9d\x84\x9e"},
                      PlatformStringCase{"StrayContinuation", "a\x80", ""}, PlatformStringCase{"Overlong", "\xc0\x80", ""},
                      PlatformStringCase{"OverlongThree", "\xe0\x80\xaf", ""},
                      PlatformStringCase{"Surrogate", "\xed\xa0\x80", ""}, PlatformStringCase{"AboveMax", "\xf4\x90\x80\x80", ""},
                      PlatformStringCase{"Truncated", "ok\xe2\x82", ""}, PlatformStringCase{"ByteFF", "\xff", ""}),
    [](const ::testing::TestParamInfo<PlatformStringCase>& info) { return std::string(info.param.name); });

TEST(PlatformStrings, NonStringsGiveTheEmptyText)
{
    EXPECT_EQ("", PlatformStringToString(PlatformValue()));
    EXPECT_EQ("", PlatformStringToString(PlatformValue::Int(3)));
}

class SearchPathFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        {
            const char* v = getenv(name);
            m_Saved.push_back(v ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
        }
    }
    void TearDown() override
    {
        int i = 0;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        {
            if (m_Saved[i].first)
                setenv(name, m_Saved[i].second.c_str(), 1);
            else
                unsetenv(name);
            ++i;
        }
    }
    std::vector<std::pair<bool, std::string>> m_Saved;
};

TEST_F(SearchPathFolders, NineFiveAndThirteenAreDocumentsLibraryAndCaches)
{
    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ("/data/vorel", GetSearchPathFolder(9));
    EXPECT_EQ("/home/player/.local/state/vorel", GetSearchPathFolder(5));
    EXPECT_EQ("/home/player/.cache/vorel", GetSearchPathFolder(13));
    setenv("XDG_STATE_HOME", "/state/", 1);
    EXPECT_EQ("/state/vorel", GetSearchPathFolder(5));
    setenv("XDG_STATE_HOME", "state", 1);
    EXPECT_EQ("/home/player/.local/state/vorel", GetLibraryFolderPath());
    EXPECT_EQ("", GetSearchPathFolder(1));
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ("", GetSearchPathFolder(5));
}

TEST(PlatformServices, ScreenDarkeningFollowsTheIdleTimerAndVibrationIsRecorded)
{
    SetScreenCanDarken(false);
    EXPECT_TRUE(HostApp::IsIdleTimerDisabled());
    EXPECT_FALSE(GetScreenCanDarken());
    SetScreenCanDarken(true);
    EXPECT_FALSE(HostApp::IsIdleTimerDisabled());
    EXPECT_TRUE(GetScreenCanDarken());
    const int before = HostApp::GetVibrationCount();
    VibrateDevice();
    EXPECT_EQ(before + 1, HostApp::GetVibrationCount());
}
}
