#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/AssetBundles/CachedDownload.h"
#include "Runtime/AssetBundles/Tests/AssetBundleTestSupport.h"

TEST(Utf16Conversion, SequencesConvertAsTheStandardDefines)
{
    struct Case
    {
        std::string bytes;
        bool ok;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"", true, {}},
        {"Az", true, {0x41, 0x7A}},
        {"\xC3\xA9", true, {0xE9}},
        {"\xE2\x82\xAC", true, {0x20AC}},
        {"\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
        {"\xE0\x80\x80", false, {}},
        {"\xE0\x9F\xBF", false, {}},
        {"\xF0\x8F\xBF\xBF", false, {}},
        {"\xC0\xAF", false, {}},
        {"\xC1\xBF", false, {}},
        {"\xF8\x88\x80\x80\x80", false, {}},
        {"a\x80", false, {}},
        {"\xC3\x28", false, {}},
        {"\xED\xA0\x80", true, {0xFFFD}},
        {"\xED\xBF\xBF", true, {0xFFFD}},
        {"\xF4\x90\x80\x80", true, {0xFFFD}},
        {"\xF7\xBF\xBF\xBF", true, {0xFFFD}},
        {"ab\xE2\x82", true, {0x61, 0x62}},
        {"a\xF0\x9F\x98", true, {0x61}},
        {"a\xC3", true, {0x61}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> out(c.bytes.size() + 1, 0xAAAA);
        size_t count = 99;
        EXPECT_EQ(ConvertUTF8ToUTF16(c.bytes.data(), c.bytes.size(), out.data(), count), c.ok) << c.bytes;
        out.resize(count);
        EXPECT_EQ(out, c.units) << c.bytes;
        std::vector<uint16_t> array;
        ConvertUTF8StringToUTF16Array(c.bytes, array);
        EXPECT_EQ(array, c.units);
    }
}

// Python's encoder over 10^4 random valid strings (all planes, no surrogates): one run writes each
// string's UTF-8 and UTF-16LE bytes, each preceded by its length.
TEST(Utf16Conversion, AgreesWithPythonOnRandomStrings)
{
    const char* script =
        "import random,struct,sys\n"
        "r=random.Random(7)\n"
        "o=sys.stdout.buffer\n"
        "def cp():\n"
        "  k=r.randrange(4)\n"
        "  lim=[0x80,0x800,0x10000,0x110000][k]\n"
        "  while True:\n"
        "    c=r.randrange(lim)\n"
        "    if not 0xD800<=c<=0xDFFF: return c\n"
        "for _ in range(10000):\n"
        "  s=''.join(chr(cp()) for _ in range(r.randrange(0,24)))\n"
        "  a=s.encode('utf-8'); b=s.encode('utf-16-le')\n"
        "  o.write(struct.pack('<II',len(a),len(b))+a+b)\n";
    Bytes out = RunWithFileBinary("python3 {}", Bytes(script, script + strlen(script)));
    size_t at = 0, strings = 0;
    while (at + 8 <= out.size())
    {
        uint32_t a = out[at] | out[at + 1] << 8 | out[at + 2] << 16 | uint32_t(out[at + 3]) << 24;
        uint32_t b = out[at + 4] | out[at + 5] << 8 | out[at + 6] << 16 | uint32_t(out[at + 7]) << 24;
        at += 8;
        ASSERT_LE(at + a + b, out.size());
        std::string utf8(out.begin() + at, out.begin() + at + a);
        std::vector<uint16_t> expected;
        for (uint32_t i = 0; i < b; i += 2)
            expected.push_back(uint16_t(out[at + a + i] | out[at + a + i + 1] << 8));
        std::vector<uint16_t> units;
        ConvertUTF8StringToUTF16Array(utf8, units);
        ASSERT_EQ(units, expected) << strings;
        at += a + b;
        ++strings;
    }
    EXPECT_EQ(strings, 10000u);
}
