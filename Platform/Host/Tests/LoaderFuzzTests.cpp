// Every loader of outside text in the host layer (user-defaults file, "Info" settings, device
// profile, input script) fed truncations at every byte, flipped bytes, wrong counts and CRCs,
// 1 MB lines and 2^31 counts: each gives a clear error or a sound result, never a crash or hang.

#include "Platform/Host/Tests/HostTestSupport.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostDevice.h"
#include "Platform/Host/InfoDictionary.h"
#include "Platform/Host/InputScript.h"
#include "Platform/Host/UserDefaults.h"

namespace
{
typedef std::unordered_map<std::string, PlatformValue> Domain;

std::string SampleUserDefaultsText()
{
    Domain d;
    for (int i = 0; i < 20; ++i)
        d["key " + std::to_string(i)] = PlatformValue::Int(i * 1000);
    d["f"] = PlatformValue::Float(0.5f);
    d["s"] = PlatformValue::String("some text with blanks");
    PlatformValue a = PlatformValue::MakeArray();
    a.Append(PlatformValue::String("x"));
    PlatformValue o = PlatformValue::MakeDictionary();
    o.Set("k", PlatformValue::Double(2.0));
    a.Append(o);
    d["a"] = a;
    std::string text, error;
    EXPECT_TRUE(SerializeUserDefaults(d, text, error));
    return text;
}

TEST(LoaderFuzz, UserDefaultsRefuseEveryTruncationAndEveryFlippedByte)
{
    const std::string text = SampleUserDefaultsText();
    Domain out;
    std::string error;
    ASSERT_TRUE(ParseUserDefaults(text.data(), text.size(), out, error)) << error;
    for (size_t cut = 0; cut < text.size(); ++cut)
    {
        Domain partial;
        EXPECT_FALSE(ParseUserDefaults(text.data(), cut, partial, error)) << "cut at " << cut;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(partial.empty());
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        for (unsigned char flip : {0x01, 0x20, 0x80})
        {
            std::string bad = text;
            bad[i] = static_cast<char>(bad[i] ^ flip);
            Domain partial;
            EXPECT_FALSE(ParseUserDefaults(bad.data(), bad.size(), partial, error)) << "byte " << i;
        }
    }
}

TEST(LoaderFuzz, UserDefaultsTakeAMegabyteValueAndRefuseAMegabyteOfGarbage)
{
    Domain d;
    d["big"] = PlatformValue::String(std::string(1 << 20, 'v'));
    std::string text, error;
    ASSERT_TRUE(SerializeUserDefaults(d, text, error));
    Domain out;
    ASSERT_TRUE(ParseUserDefaults(text.data(), text.size(), out, error)) << error;
    EXPECT_EQ(size_t(1) << 20, out["big"].GetBytes().size());

    const std::string garbage = "VorelUserDefaults 1\n" + std::string(1 << 20, 'g') + "\nend 2147483648 00000000\n";
    EXPECT_FALSE(ParseUserDefaults(garbage.data(), garbage.size(), out, error));
    const std::string noLineEnd = "VorelUserDefaults 1\n" + std::string(1 << 20, ' ');
    EXPECT_FALSE(ParseUserDefaults(noLineEnd.data(), noLineEnd.size(), out, error));
    const std::string deep = "VorelUserDefaults 1\na \"k " + std::string(1 << 20, '"') + "\nend 1 00000000\n";
    EXPECT_FALSE(ParseUserDefaults(deep.data(), deep.size(), out, error));
}

class LoaderFuzzFiles : public TemporaryFolderTest
{
};

TEST_F(LoaderFuzzFiles, TruncatedUserDefaultsFilesGiveTheDefaultsALogLineAndABadCopy)
{
    const std::string text = SampleUserDefaultsText();
    const std::string path = Path("UserDefaults");
    PlatformValue global = PlatformValue::MakeDictionary();
    for (size_t cut = 0; cut < text.size(); cut += 7)
    {
        WriteTestFile(path, text.substr(0, cut));
        const size_t before = Messages().size();
        UserDefaults d(path, global);
        EXPECT_EQ(0u, d.GetApplicationDomainCount());
        EXPECT_EQ(before + 1, Messages().size());
        EXPECT_EQ(text.substr(0, cut), ReadTestFile(path + ".bad"));
        EXPECT_FALSE(IsFileCreated(path));
        DeleteFileOrDirectory(path + ".bad");
    }
}

// The text loaders share one driver: the result of every truncation and flip must be a success
// or an error that names the source and a line.
typedef bool (*TextLoader)(const std::string& text, std::string& error);

bool LoadInfo(const std::string& text, std::string& error)
{
    InfoDictionary info;
    return info.Parse(text.data(), text.size(), "Info", error);
}

bool LoadProfile(const std::string& text, std::string& error)
{
    HostDeviceProfile profile;
    return ParseDeviceProfile(text.data(), text.size(), "Info", profile, error);
}

bool LoadScript(const std::string& text, std::string& error)
{
    RegisterHostInputScriptEvents();
    std::vector<InputScriptEvent> events;
    return ParseInputScript(text.data(), text.size(), "Info", events, error);
}

// The system font folders of a profile: a list split at ':', an empty value for none, a value
// of separators alone refused with the parser's message.
TEST(DeviceProfileFontFolders, ListsEmptyListsAndRefusals)
{
    const struct
    {
        const char* text;
        bool parses;
        std::vector<std::string> folders;
    } cases[] = {{"fontFolders = /a/b:/c\n", true, {"/a/b", "/c"}},
                 {"fontFolders = /one\n", true, {"/one"}},
                 {"fontFolders = /x::/y:\n", true, {"/x", "/y"}},
                 {"fontFolders =\n", true, {}},
                 {"fontFolders = ::\n", false, {"/kept"}}};
    for (const auto& c : cases)
    {
        HostDeviceProfile profile;
        profile.fontFolders = {"/kept"};
        std::string error;
        EXPECT_EQ(ParseDeviceProfile(c.text, strlen(c.text), "profile", profile, error), c.parses) << c.text;
        EXPECT_EQ(profile.fontFolders, c.folders) << c.text;
        if (!c.parses)
        {
            EXPECT_EQ(error, "profile:1: the value does not parse (\"fontFolders\")");
        }
    }
    EXPECT_EQ(HostDeviceProfile().fontFolders, GetDefaultHostFontFolders());
    EXPECT_FALSE(GetDefaultHostFontFolders().empty());
}

struct TextLoaderCase
{
    const char* name;
    TextLoader load;
    std::string sample;
    std::vector<std::string> refused; // texts that must give an error
};

class TextLoaderFuzz : public ::testing::TestWithParam<TextLoaderCase>
{
};

void ExpectSoundResult(TextLoader load, const std::string& text, const char* what, size_t at)
{
    std::string error;
    if (!load(text, error))
    {
        EXPECT_EQ(0u, error.find("Info:")) << what << " " << at << ": " << error;
    }
}

TEST_P(TextLoaderFuzz, TruncationsAndFlipsGiveAResultOrAnErrorWithFileAndLine)
{
    const TextLoaderCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(c.load(c.sample, error)) << error;
    for (size_t cut = 0; cut <= c.sample.size(); ++cut)
        ExpectSoundResult(c.load, c.sample.substr(0, cut), "cut", cut);
    for (size_t i = 0; i < c.sample.size(); ++i)
    {
        for (unsigned char flip : {0x01, 0x40, 0x80, 0xFF})
        {
            std::string bad = c.sample;
            bad[i] = static_cast<char>(bad[i] ^ flip);
            ExpectSoundResult(c.load, bad, "flip", i);
        }
    }
    for (const std::string& text : c.refused)
    {
        EXPECT_FALSE(c.load(text, error)) << text.substr(0, 80);
        EXPECT_EQ(0u, error.find("Info:")) << error;
        EXPECT_LT(error.size(), 512u); // the error names the place, it does not quote a megabyte
    }
}

const std::string kMegabyte(1 << 20, 'm');

INSTANTIATE_TEST_SUITE_P(
    Loaders, TextLoaderFuzz,
    ::testing::Values(
        TextLoaderCase{"Info",
                       &LoadInfo,
                       "# settings\nUIStatusBarHidden = YES\nUIStatusBarStyle = 1\r\n"
                       "UISupportedInterfaceOrientations = UIInterfaceOrientationPortrait, UIInterfaceOrientationLandscapeLeft\n",
                       {"UIStatusBarHidden\n", " = 1\n", "a = 1\na = 2\n", kMegabyte + "\n", std::string("a = \0", 5)}},
        TextLoaderCase{"DeviceProfile",
                       &LoadProfile,
                       "model = iPad2,5\nsystemVersion = 6.1\nidiom = pad\norientation = 3\nscreen = 768x1024@2\n"
                       "advertising = yes\nadvertisingIdentifier = 12345678-1234-4234-8234-123456789ABC\n"
                       "fontFolders = /usr/share/fonts:/opt/fonts\n",
                       {"fontFolders = :\n", "fontFolders = :::\n", "orientation = 2147483648\n", "screen = 2147483648x1\n", "screen = 1x1@1e400\n",
                        "screen = 1x1@nan\n", "idiom = watch\n", "colour = red\n", "model\n", kMegabyte + " = 1\n",
                        "advertising = " + kMegabyte + "\n"}},
        TextLoaderCase{"InputScript",
                       &LoadScript,
                       "# run\n@0 launch url=x\n@5 resign-active\n@6 become-active\n@7 orientation 4\n@8 open-url vorel://a\n",
                       {"@2147483648 terminate\n", "@99999999999 terminate\n", "@1 " + kMegabyte + "\n",
                        "@1 terminate " + kMegabyte + "\n", "5 terminate\n", "@ terminate\n", "@1\n",
                        "@1 open-url\n", std::string("@1 terminate\0\n", 14)}}),
    [](const ::testing::TestParamInfo<TextLoaderCase>& info) { return std::string(info.param.name); });
}
