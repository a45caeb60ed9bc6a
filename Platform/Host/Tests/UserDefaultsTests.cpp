#include "Platform/Host/Tests/HostTestSupport.h"

#include "Platform/Host/UserDefaults.h"
#include "Runtime/Core/Files/FileSystem.h"

#include <cmath>
#include <zlib.h>

namespace
{
typedef std::unordered_map<std::string, PlatformValue> Domain;

PlatformValue NestedSample()
{
    PlatformValue inner = PlatformValue::MakeDictionary();
    inner.Set("blank key", PlatformValue::String("a b%c\"d\n"));
    inner.Set("", PlatformValue::Data("\0\x01\xff", 3));
    PlatformValue array = PlatformValue::MakeArray();
    array.Append(PlatformValue::Int(-5));
    array.Append(inner);
    array.Append(PlatformValue::MakeArray());
    array.Append(PlatformValue::Date(-978307200.25));
    return array;
}

// Every type and the edges of every number encoding.
Domain SampleDomain()
{
    Domain d;
    d["c"] = PlatformValue::Char(-128);
    d["C"] = PlatformValue::UnsignedChar(255);
    d["i"] = PlatformValue::Int(INT32_MIN);
    d["I"] = PlatformValue::UnsignedInt(UINT32_MAX);
    d["s"] = PlatformValue::Short(-32768);
    d["S"] = PlatformValue::UnsignedShort(65535);
    d["l"] = PlatformValue::Long(INT32_MAX);
    d["L"] = PlatformValue::UnsignedLong(7);
    d["q"] = PlatformValue::LongLong(INT64_MIN);
    d["Q"] = PlatformValue::UnsignedLongLong(UINT64_MAX);
    d["f"] = PlatformValue::Float(0.1f);
    d["d"] = PlatformValue::Double(1.0 / 3.0);
    d["nan"] = PlatformValue::Double(NAN);
    d["inf"] = PlatformValue::Float(-INFINITY);
    d["string"] = PlatformValue::String("h\xc3\xa9llo w\xc3\xb6rld %41");
    d["empty"] = PlatformValue::String("");
    d[std::string("key\0with\nodd bytes\xff", 19)] = PlatformValue::String(std::string("\0\r\n\t ", 5));
    d["data"] = PlatformValue::Data("\x00\x10\x20", 3);
    d["date"] = PlatformValue::Date(1234567.875);
    d["nested"] = NestedSample();
    return d;
}

TEST(UserDefaultsFile, EveryTypeAndByteSurvivesARoundTrip)
{
    const Domain d = SampleDomain();
    std::string text, error;
    ASSERT_TRUE(SerializeUserDefaults(d, text, error)) << error;
    Domain back;
    ASSERT_TRUE(ParseUserDefaults(text.data(), text.size(), back, error)) << error;
    ASSERT_EQ(d.size(), back.size());
    for (const auto& entry : d)
    {
        ASSERT_EQ(1u, back.count(entry.first)) << entry.first;
        EXPECT_TRUE(entry.second == back[entry.first]) << entry.first;
        EXPECT_EQ(entry.second.GetEncoding(), back[entry.first].GetEncoding()) << entry.first;
    }
    // One line per entry between the header and the count and CRC line.
    EXPECT_EQ(d.size() + 2, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST(UserDefaultsFile, ValuesNestedBeyondTheReadersDepthAreNotWritten)
{
    PlatformValue v = PlatformValue::Int(1);
    for (int i = 0; i < 70; ++i)
    {
        PlatformValue a = PlatformValue::MakeArray();
        a.Append(v);
        v = a;
    }
    Domain d;
    d["deep"] = v;
    std::string text, error;
    EXPECT_FALSE(SerializeUserDefaults(d, text, error));
    EXPECT_NE(std::string::npos, error.find("\"deep\""));
}

struct BadFileCase
{
    const char* name;
    std::string text;
    const char* reason;
};

std::string WithFooter(const std::string& body, size_t count)
{
    std::string all = "VorelUserDefaults 1\n" + body;
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(all.data()), static_cast<uInt>(all.size()));
    char footer[64];
    snprintf(footer, sizeof(footer), "end %zu %08lx\n", count, static_cast<unsigned long>(crc));
    return all + footer;
}

class UserDefaultsBadFile : public ::testing::TestWithParam<BadFileCase>
{
};

TEST_P(UserDefaultsBadFile, IsRefusedWithItsReason)
{
    Domain out;
    out["kept"] = PlatformValue::Int(1);
    std::string error;
    EXPECT_FALSE(ParseUserDefaults(GetParam().text.data(), GetParam().text.size(), out, error));
    EXPECT_NE(std::string::npos, error.find(GetParam().reason)) << error;
    EXPECT_EQ(1u, out.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDefaultsBadFile,
    ::testing::Values(
        BadFileCase{"Empty", "", "header missing"},
        BadFileCase{"NoFooter", "VorelUserDefaults 1\ni \"a 1\n", "count and CRC line"},
        BadFileCase{"CountHigh", WithFooter("i \"a 1\n", 2), "count disagrees"},
        BadFileCase{"CountHuge", WithFooter("i \"a 1\n", 2147483648u), "count disagrees"},
        BadFileCase{"CountOverflow", "VorelUserDefaults 1\nend 99999999999999999999 00000000\n", "out of range"},
        BadFileCase{"WrongCrc", "VorelUserDefaults 1\ni \"a 1\nend 1 00000000\n", "CRC mismatch"},
        BadFileCase{"IntOutOfRange", WithFooter("i \"a 2147483648\n", 1), "line 2 does not parse"},
        BadFileCase{"CharOutOfRange", WithFooter("c \"a 128\n", 1), "line 2"},
        BadFileCase{"UnsignedNegative", WithFooter("Q \"a -1\n", 1), "line 2"},
        BadFileCase{"UnknownType", WithFooter("z \"a 1\n", 1), "line 2"},
        BadFileCase{"KeyNotQuoted", WithFooter("i a 1\n", 1), "line 2"},
        BadFileCase{"BadEscape", WithFooter("@ \"a \"%4\n", 1), "line 2"},
        BadFileCase{"NeedlessEscape", WithFooter("@ \"a \"%41\n", 1), "line 2"},
        BadFileCase{"ExtraField", WithFooter("i \"a 1 2\n", 1), "line 2"},
        BadFileCase{"DoubleBlank", WithFooter("i  \"a 1\n", 1), "line 2"},
        BadFileCase{"HexFloat", WithFooter("d \"a 0x1p3\n", 1), "line 2"},
        BadFileCase{"RepeatedKey", WithFooter("i \"a 1\ni \"a 2\n", 2), "repeats the key \"a\""},
        BadFileCase{"BadArrayElement", WithFooter("a \"a \"i%201%20z\n", 1), "line 2"},
        BadFileCase{"RepeatedDictionaryKey", WithFooter("o \"a \"\"k%20i%201%20\"k%20i%202\n", 1), "line 2"},
        BadFileCase{"TrailingBytes", WithFooter("", 0) + "x", "final line end"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

class UserDefaultsStore : public TemporaryFolderTest
{
protected:
    PlatformValue Global()
    {
        PlatformValue g = PlatformValue::MakeDictionary();
        PlatformValue languages = PlatformValue::MakeArray();
        languages.Append(PlatformValue::String("fr-CA"));
        g.Set("AppleLanguages", languages);
        return g;
    }
};

TEST_F(UserDefaultsStore, SynchronizeWritesTheDomainThatAFreshStoreReads)
{
    const std::string path = Path("Preferences/UserDefaults");
    {
        UserDefaults d(path, Global());
        d.SetInteger("int", 5);
        d.SetBool("bool", true);
        d.SetLongLong("big", 1ll << 40);
        d.SetDouble("double", 2.5);
        d.SetObject("AppleLanguages", PlatformValue::String("mine"));
        ASSERT_TRUE(d.Synchronize());
        EXPECT_FALSE(IsFileCreated(path + ".tmp"));
    }
    UserDefaults again(path, Global());
    EXPECT_TRUE(again.GetLoadProblem().empty());
    EXPECT_EQ(5, again.ObjectForKey("int").IntValue());
    EXPECT_EQ('c', again.ObjectForKey("bool").GetEncoding());
    EXPECT_EQ(1ll << 40, again.ObjectForKey("big").LongLongValue());
    EXPECT_EQ(2.5, again.ObjectForKey("double").DoubleValue());
    // The application domain is read first; removing its value shows the global one again.
    EXPECT_EQ("mine", again.ObjectForKey("AppleLanguages").GetBytes());
    again.RemoveObject("AppleLanguages");
    EXPECT_EQ(PlatformValue::kArray, again.ObjectForKey("AppleLanguages").GetType());
    EXPECT_EQ(0u, CountMessages("User defaults"));
}

struct UnreadableFileCase
{
    const char* name;
    std::string contents;
    const char* reason;
};

class UserDefaultsUnreadableFile : public UserDefaultsStore, public ::testing::WithParamInterface<UnreadableFileCase>
{
};

TEST_P(UserDefaultsUnreadableFile, GivesTheDefaultsOneLogLineAndABadCopyThatTheNextSaveKeeps)
{
    const std::string path = Path("UserDefaults");
    WriteTestFile(path, GetParam().contents);
    UserDefaults d(path, Global());
    EXPECT_EQ(0u, d.GetApplicationDomainCount());
    EXPECT_EQ("fr-CA", d.ObjectForKey("AppleLanguages").At(0).GetBytes());
    ASSERT_EQ(1u, Messages().size());
    EXPECT_NE(std::string::npos, Messages()[0].find(path)) << Messages()[0];
    EXPECT_NE(std::string::npos, Messages()[0].find(GetParam().reason)) << Messages()[0];
    EXPECT_EQ(GetParam().contents, ReadTestFile(path + ".bad"));
    d.SetInteger("new", 1);
    ASSERT_TRUE(d.Synchronize());
    EXPECT_EQ(GetParam().contents, ReadTestFile(path + ".bad"));
    UserDefaults again(path, Global());
    EXPECT_EQ(1, again.ObjectForKey("new").IntValue());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDefaultsUnreadableFile,
    ::testing::Values(UnreadableFileCase{"Garbage", "not a defaults file\n", "header missing"},
                      UnreadableFileCase{"Truncated", "VorelUserDefaults 1\ni \"a 1\nend 1 ", "cut short"},
                      UnreadableFileCase{"FlippedByte", WithFooter("i \"a 1\n", 1).replace(22, 1, "7"), "CRC mismatch"},
                      UnreadableFileCase{"WrongCount", WithFooter("i \"a 1\n", 3), "count disagrees"}),
    [](const ::testing::TestParamInfo<UnreadableFileCase>& info) { return std::string(info.param.name); });

TEST_F(UserDefaultsStore, AFileThatCannotBeKeptAsideIsNeverWrittenOver)
{
    // A name that leaves no room for the ".bad" suffix makes the rename fail.
    const std::string path = Path(std::string(252, 'u'));
    WriteTestFile(path, "broken\n");
    {
        UserDefaults d(path, Global());
        ASSERT_EQ(1u, Messages().size());
        EXPECT_NE(std::string::npos, Messages()[0].find("will not be written over")) << Messages()[0];
        d.SetInteger("x", 1);
        EXPECT_FALSE(d.Synchronize());
    }
    EXPECT_EQ("broken\n", ReadTestFile(path));
}

TEST_F(UserDefaultsStore, EarlierBadCopiesAreKeptAndTheNextOneIsNumbered)
{
    const std::string path = Path("UserDefaults");
    WriteTestFile(path + ".bad", "first\n");
    // A folder of that name is passed over as well.
    ASSERT_TRUE(CreateDirectoryAtPath(path + ".1.bad"));
    for (const char* contents : {"second\n", "third\n"})
    {
        WriteTestFile(path, contents);
        UserDefaults d(path, Global());
        EXPECT_EQ(0u, d.GetApplicationDomainCount());
        EXPECT_FALSE(IsFileCreated(path));
    }
    EXPECT_EQ("first\n", ReadTestFile(path + ".bad"));
    EXPECT_TRUE(IsDirectoryCreated(path + ".1.bad"));
    EXPECT_EQ("second\n", ReadTestFile(path + ".2.bad"));
    EXPECT_EQ("third\n", ReadTestFile(path + ".3.bad"));
    ASSERT_EQ(2u, Messages().size());
    EXPECT_NE(std::string::npos, Messages()[1].find("kept as \"" + path + ".3.bad\"")) << Messages()[1];
}

TEST_F(UserDefaultsStore, AStoreLargerThanTheReaderTakesIsNotWrittenAndTheFileStays)
{
    const std::string path = Path("UserDefaults");
    {
        UserDefaults d(path, Global());
        d.SetInteger("kept", 7);
        ASSERT_TRUE(d.Synchronize());
        d.SetObject("huge", PlatformValue::String(std::string(kUserDefaultsMaxFileBytes, 'h')));
        EXPECT_FALSE(d.Synchronize());
    }
    UserDefaults again(path, Global());
    EXPECT_TRUE(again.GetLoadProblem().empty()) << again.GetLoadProblem();
    EXPECT_EQ(7, again.ObjectForKey("kept").IntValue());
}

TEST_F(UserDefaultsStore, UnchangedDomainsAreNotRewritten)
{
    const std::string path = Path("UserDefaults");
    UserDefaults d(path, Global());
    EXPECT_TRUE(d.Synchronize());
    EXPECT_FALSE(IsFileCreated(path));
    d.SetInteger("a", 1);
    EXPECT_TRUE(d.Synchronize());
    EXPECT_TRUE(IsFileCreated(path));
}

struct LanguageEnvironmentCase
{
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> languages;
};

const LanguageEnvironmentCase* gEnvironmentCase = nullptr;

const char* CaseEnvironment(const char* name)
{
    if (strcmp(name, "LANGUAGE") == 0)
        return gEnvironmentCase->language;
    if (strcmp(name, "LC_ALL") == 0)
        return gEnvironmentCase->lcAll;
    if (strcmp(name, "LC_MESSAGES") == 0)
        return gEnvironmentCase->lcMessages;
    if (strcmp(name, "LANG") == 0)
        return gEnvironmentCase->lang;
    return nullptr;
}

class GlobalDomainLanguages : public ::testing::TestWithParam<LanguageEnvironmentCase>
{
};

TEST_P(GlobalDomainLanguages, ComeFromTheEnvironmentInPrecedenceOrder)
{
    gEnvironmentCase = &GetParam();
    PlatformValue domain = BuildGlobalUserDefaultsDomain(&CaseEnvironment);
    const PlatformValue* languages = domain.Find("AppleLanguages");
    ASSERT_NE(nullptr, languages);
    std::vector<std::string> got;
    for (const PlatformValue& v : languages->GetArray())
        got.push_back(v.GetBytes());
    EXPECT_EQ(GetParam().languages, got);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GlobalDomainLanguages,
    ::testing::Values(LanguageEnvironmentCase{nullptr, nullptr, nullptr, "pt_BR.UTF-8", {"pt-BR"}},
                      LanguageEnvironmentCase{"de:fr_FR", "C", "en_US", "es_ES", {"de", "fr-FR"}},
                      LanguageEnvironmentCase{nullptr, "", "hr_HR@latin", "es_ES", {"hr-HR"}},
                      LanguageEnvironmentCase{"fr", "fr_FR.UTF-8", nullptr, nullptr, {"fr", "fr-FR"}},
                      LanguageEnvironmentCase{nullptr, nullptr, nullptr, "POSIX", {}},
                      LanguageEnvironmentCase{nullptr, nullptr, nullptr, nullptr, {}}));
}
