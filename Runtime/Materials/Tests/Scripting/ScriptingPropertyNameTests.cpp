// Property names of script strings, with the managed runtime started as the scripting tests
// start it.

#include "Runtime/Materials/ScriptingPropertyName.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

#include <mono/metadata/object.h>
#include <mono/metadata/appdomain.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
MonoString* Utf16String(const std::vector<uint16_t>& units)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(units.data()),
                                 int(units.size()));
}

std::vector<uint16_t> AsciiUnits(const std::string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}
} // namespace

TEST(ScriptingStringToPropertyName, NullGivesMinusOne)
{
    EXPECT_EQ(-1, ScriptingStringToPropertyName(nullptr).index);
}

TEST(ScriptingStringToPropertyName, AsciiOnBothSidesOfTheStackBuffer)
{
    for (size_t length : {size_t(1), size_t(255), size_t(256), size_t(1000)})
    {
        std::string text(length, 'a');
        text[0] = '_';
        text.back() = char('0' + length % 10);
        const FastPropertyName name = ScriptingStringToPropertyName(Utf16String(AsciiUnits(text)));
        EXPECT_NE(-1, name.index) << length;
        EXPECT_EQ(FastPropertyName(text.c_str()).index, name.index) << length;
        EXPECT_EQ(text, name.GetName()) << length;
    }
}

TEST(ScriptingStringToPropertyName, NonAsciiInternsItsUtf8Text)
{
    // "_Farbe" with a u-umlaut, and a character outside the basic plane (a surrogate pair).
    const std::vector<uint16_t> units = {'_', 'F', 0x00FC, 'r', 0xD83D, 0xDE00};
    const FastPropertyName name = ScriptingStringToPropertyName(Utf16String(units));
    EXPECT_EQ(FastPropertyName("_F\xC3\xBCr\xF0\x9F\x98\x80").index, name.index);
    // The same text of ASCII units only takes the short path and must agree with it.
    EXPECT_EQ(FastPropertyName("_Color").index, ScriptingStringToPropertyName(Utf16String(AsciiUnits("_Color"))).index);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    StartScriptingForTests(false);
    const int result = RUN_ALL_TESTS();
    StopScriptingForTests();
    return result;
}
