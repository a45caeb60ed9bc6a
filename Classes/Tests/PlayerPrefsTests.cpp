#include "Platform/Host/Tests/HostTestSupport.h"

#include "Runtime/HostServices/PlayerPrefs.h"
#include "Platform/Host/UserDefaults.h"

namespace
{
class PlayerPrefsTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        UserDefaults::SetStandardUserDefaultsPath(Path("UserDefaults"));
    }
    void TearDown() override
    {
        UserDefaults::SetStandardUserDefaultsPath(std::string());
        TemporaryFolderTest::TearDown();
    }
};

// "Other code" plays through the store's typed setters.
UserDefaults& Store()
{
    return UserDefaults::Standard();
}

struct PrefsCase
{
    const char* name;
    ::testing::AssertionResult (*check)();
};

::testing::AssertionResult Expect(bool ok, const char* what)
{
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << what;
}

class PlayerPrefsEdgeCases : public PlayerPrefsTest, public ::testing::WithParamInterface<PrefsCase>
{
};

TEST_P(PlayerPrefsEdgeCases, Hold)
{
    EXPECT_TRUE(GetParam().check());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerPrefsEdgeCases,
    ::testing::Values(
        PrefsCase{"AtSignsAreStoredAsUnderscores",
                  [] {
                      PlayerPrefsSetInt("a@b@", 5);
                      return Expect(PlayerPrefsGetInt("a_b_", 0) == 5 && PlayerPrefsGetInt("a@b_", 0) == 5 &&
                                        Store().HasObjectForKey("a_b_") && !Store().HasObjectForKey("a@b@"),
                                    "the key a_b_ holds 5");
                  }},
        PrefsCase{"IntReadAsFloatGivesTheDefault",
                  [] {
                      PlayerPrefsSetInt("k", 3);
                      return Expect(PlayerPrefsGetFloat("k", 1.5f) == 1.5f && PlayerPrefsGetInt("k", 0) == 3, "float default");
                  }},
        PrefsCase{"FloatReadAsIntGivesTheDefault",
                  [] {
                      PlayerPrefsSetFloat("k", 2.25f);
                      return Expect(PlayerPrefsGetInt("k", -7) == -7 && PlayerPrefsGetFloat("k", 0.0f) == 2.25f, "int default");
                  }},
        PrefsCase{"DoubleOfOtherCodeReadsAsFloat",
                  [] {
                      Store().SetDouble("k", 0.5);
                      return Expect(PlayerPrefsGetFloat("k", 0.0f) == 0.5f && PlayerPrefsGetInt("k", 9) == 9, "0.5");
                  }},
        PrefsCase{"BoolOfOtherCodeReadsAsInt",
                  [] {
                      Store().SetBool("k", true);
                      return Expect(PlayerPrefsGetInt("k", 0) == 1 && PlayerPrefsGetFloat("k", 4.0f) == 4.0f, "1");
                  }},
        PrefsCase{"SixtyFourBitOfOtherCodeReadsThroughIntValue",
                  [] {
                      Store().SetLongLong("k", (1ll << 32) + 5);
                      Store().SetLongLong("m", -2);
                      return Expect(PlayerPrefsGetInt("k", 0) == 5 && PlayerPrefsGetInt("m", 0) == -2, "5 and -2");
                  }},
        PrefsCase{"EveryIntegerEncodingReadsAsInt",
                  [] {
                      Store().SetObject("C", PlatformValue::UnsignedChar(200));
                      Store().SetObject("s", PlatformValue::Short(-300));
                      Store().SetObject("S", PlatformValue::UnsignedShort(60000));
                      Store().SetObject("I", PlatformValue::UnsignedInt(4000000000u));
                      Store().SetObject("l", PlatformValue::Long(-9));
                      Store().SetObject("L", PlatformValue::UnsignedLong(9));
                      Store().SetObject("Q", PlatformValue::UnsignedLongLong(7));
                      return Expect(PlayerPrefsGetInt("C", 0) == 200 && PlayerPrefsGetInt("s", 0) == -300 &&
                                        PlayerPrefsGetInt("S", 0) == 60000 && PlayerPrefsGetInt("I", 0) == -294967296 &&
                                        PlayerPrefsGetInt("l", 0) == -9 && PlayerPrefsGetInt("L", 0) == 9 &&
                                        PlayerPrefsGetInt("Q", 0) == 7,
                                    "integer encodings");
                  }},
        PrefsCase{"StringReadOfANumberGivesTheDefault",
                  [] {
                      PlayerPrefsSetInt("k", 1);
                      PlayerPrefsSetString("t", "text");
                      return Expect(PlayerPrefsGetString("k", "dflt") == "dflt" && PlayerPrefsGetString("t", "") == "text" &&
                                        PlayerPrefsGetInt("t", 8) == 8 && PlayerPrefsGetFloat("t", 8.0f) == 8.0f,
                                    "string rules");
                  }},
        PrefsCase{"MissingKeysGiveTheDefaults",
                  [] {
                      return Expect(PlayerPrefsGetInt("none", 4) == 4 && PlayerPrefsGetFloat("none", 4.5f) == 4.5f &&
                                        PlayerPrefsGetString("none", "d") == "d" && !PlayerPrefsHasKey("none"),
                                    "defaults");
                  }},
        PrefsCase{"HasKeyForEveryType",
                  [] {
                      PlayerPrefsSetInt("i", 1);
                      PlayerPrefsSetFloat("f", 1.0f);
                      PlayerPrefsSetString("s", "");
                      Store().SetBool("b", false);
                      Store().SetObject("d", PlatformValue::Data("x", 1));
                      Store().SetObject("a", PlatformValue::MakeArray());
                      return Expect(PlayerPrefsHasKey("i") && PlayerPrefsHasKey("f") && PlayerPrefsHasKey("s") &&
                                        PlayerPrefsHasKey("b") && PlayerPrefsHasKey("d") && PlayerPrefsHasKey("a"),
                                    "every key present");
                  }},
        PrefsCase{"AnotherTypeReplacesTheValue",
                  [] {
                      PlayerPrefsSetInt("k", 1);
                      PlayerPrefsSetString("k", "now text");
                      return Expect(PlayerPrefsGetInt("k", -1) == -1 && PlayerPrefsGetString("k", "") == "now text", "text");
                  }},
        PrefsCase{"DeleteKeyRemovesOnlyThatKey",
                  [] {
                      PlayerPrefsSetInt("a", 1);
                      PlayerPrefsSetInt("b@", 2);
                      PlayerPrefsDeleteKey("b@");
                      return Expect(PlayerPrefsHasKey("a") && !PlayerPrefsHasKey("b_"), "a stays, b_ goes");
                  }},
        PrefsCase{"DeleteAllRemovesEverythingTheApplicationStoredButNotTheGlobalDomain",
                  [] {
                      PlayerPrefsSetInt("i", 1);
                      PlayerPrefsSetFloat("f", 1.0f);
                      PlayerPrefsSetString("s", "x");
                      Store().SetBool("b", true);
                      Store().SetObject("AppleLanguages", PlatformValue::String("mine"));
                      PlayerPrefsDeleteAll();
                      return Expect(!PlayerPrefsHasKey("i") && !PlayerPrefsHasKey("f") && !PlayerPrefsHasKey("s") &&
                                        !PlayerPrefsHasKey("b") && Store().GetApplicationDomainCount() == 0 &&
                                        Store().ObjectForKey("AppleLanguages").GetType() == PlatformValue::kArray,
                                    "only the global AppleLanguages is left");
                  }},
        PrefsCase{"InvalidTextIsStoredAsTheEmptyString",
                  [] {
                      PlayerPrefsSetString("k", "bad \xff text");
                      PlayerPrefsSetString("n", std::string("cut\0here", 8));
                      return Expect(PlayerPrefsHasKey("k") && PlayerPrefsGetString("k", "d").empty() &&
                                        PlayerPrefsGetString("n", "") == "cut",
                                    "empty string, text up to the NUL");
                  }}),
    [](const ::testing::TestParamInfo<PrefsCase>& info) { return std::string(info.param.name); });

TEST_F(PlayerPrefsTest, SyncWritesWhatTheNextRunReads)
{
    PlayerPrefsSetInt("VorelGraphicsQuality", 3);
    PlayerPrefsSetFloat("volume", 0.75f);
    PlayerPrefsSetString("name", "Ingrid");
    PlayerPrefsSync();
    UserDefaults::SetStandardUserDefaultsPath(Path("UserDefaults"));
    EXPECT_EQ(3, PlayerPrefsGetInt("VorelGraphicsQuality", 0));
    EXPECT_EQ(0.75f, PlayerPrefsGetFloat("volume", 0.0f));
    EXPECT_EQ("Ingrid", PlayerPrefsGetString("name", ""));
}
}
