#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace
{
uint32_t ZlibHash(const std::string& s)
{
    return (uint32_t)crc32(0, (const Bytef*)s.data(), (uInt)s.size()) & 0x0FFFFFFFu;
}
} // namespace

TEST(FastPropertyName, OrdinaryNamesGetConsecutiveIndices)
{
    FastPropertyName a("_OrdinaryA"), again("_OrdinaryA"), b("_OrdinaryB");
    EXPECT_EQ(a.index, again.index);
    EXPECT_EQ(a.index + 1, b.index);
    EXPECT_FALSE(a.IsBuiltin());
    EXPECT_STREQ("_OrdinaryB", b.GetName());
}

struct BuiltinNameCase
{
    const char* name;
    uint32_t kind;
    int number;
};

class FastPropertyNameBuiltins : public ::testing::TestWithParam<BuiltinNameCase>
{
};

TEST_P(FastPropertyNameBuiltins, FlaggedIndexAndNameBack)
{
    const BuiltinNameCase& c = GetParam();
    FastPropertyName n(c.name);
    EXPECT_EQ((int32_t)(c.kind | (uint32_t)c.number), n.index);
    EXPECT_TRUE(n.IsBuiltin());
    EXPECT_EQ(c.number, n.BuiltinIndex());
    FastPropertyName again(c.name); // the second lookup hits the registry
    EXPECT_EQ(n.index, again.index);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FastPropertyNameBuiltins,
                         ::testing::Values(BuiltinNameCase{"glstate_matrix_projection", kBuiltinMatrixFlag, 1},
                                           BuiltinNameCase{"_Time", kBuiltinVectorFlag, 63},
                                           BuiltinNameCase{"glstate_light2_position", kBuiltinVectorFlag, 10},
                                           BuiltinNameCase{"bump", kBuiltinTexEnvFlag, 7},
                                           BuiltinNameCase{"vorel_World2Shadow0", kBuiltinMatrixFlag, 5}));

TEST(FastPropertyName, GetNameOfBuiltinsAndUnknowns)
{
    EXPECT_STREQ("glstate_matrix_projection", FastPropertyName("glstate_matrix_projection").GetName());
    // An alias interns to its index; the name given back is the canonical one.
    EXPECT_STREQ("_World2Shadow", FastPropertyName("vorel_World2Shadow").GetName());
    FastPropertyName uninitialised;
    EXPECT_STREQ("<noninit>", uninitialised.GetName());
    FastPropertyName unused;
    unused.index = 0x3FFFFFF0;
    EXPECT_STREQ("<noninit>", unused.GetName());
}

TEST(PropertyNameHash, EqualsZlibOverBuiltinsAndRandomStrings)
{
    InitBuiltinShaderParamNames();
    for (int i = 0; i < kShaderVecCount; ++i)
        EXPECT_EQ(ZlibHash(GetBuiltinVectorParamName(i)), ComputePropertyNameHash(GetBuiltinVectorParamName(i)));
    for (int i = 0; i < kShaderMatCount; ++i)
        EXPECT_EQ(ZlibHash(GetBuiltinMatrixParamName(i)), ComputePropertyNameHash(GetBuiltinMatrixParamName(i)));
    for (int i = 0; i < kShaderTexEnvCount; ++i)
        EXPECT_EQ(ZlibHash(GetBuiltinTexEnvParamName(i)), ComputePropertyNameHash(GetBuiltinTexEnvParamName(i)));
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        EXPECT_EQ(ZlibHash(GetPerObjectMatrixParamName(i)), ComputePropertyNameHash(GetPerObjectMatrixParamName(i)));
    EXPECT_EQ(ZlibHash(""), ComputePropertyNameHash(""));

    std::mt19937 rng(1234);
    for (int i = 0; i < 10000; ++i)
    {
        std::string s(rng() % 40, ' ');
        for (char& c : s)
            c = (char)(1 + rng() % 255);
        ASSERT_EQ(ZlibHash(s), ComputePropertyNameHash(s.c_str())) << i;
    }
}

TEST(PropertyNameHash, FindByHashKeepsTheLastMatch)
{
    FastPropertyName n("_HashFindMe");
    EXPECT_EQ(n.index, FindPropertyNameByHash(ComputePropertyNameHash("_HashFindMe")).index);
    EXPECT_EQ(-1, FindPropertyNameByHash(ComputePropertyNameHash("_NeverInterned_xyz")).index);
}

TEST(FastPropertyName, CleanupThenReinternContinuesTheCounter)
{
    FastPropertyName before("_BeforeCleanup");
    CleanupFastPropertyNames();
    EXPECT_EQ(-1, FindPropertyNameByHash(ComputePropertyNameHash("_BeforeCleanup")).index);
    FastPropertyName after("_AfterCleanup");
    EXPECT_EQ(before.index + 1, after.index);
    FastPropertyName beforeAgain("_BeforeCleanup");
    EXPECT_EQ(before.index + 2, beforeAgain.index);
    EXPECT_EQ((int32_t)(kBuiltinMatrixFlag | 1u), FastPropertyName("glstate_matrix_projection").index);
}

TEST(ShaderKeywords, BuiltinsThenSixtyFourAtMost)
{
    ShaderKeywordMap::Cleanup();
    EXPECT_EQ(0, ShaderKeywordMap::Create("SPOT"));
    EXPECT_EQ(13, ShaderKeywordMap::Create("LIGHTMAP_ON"));
    EXPECT_EQ(18, ShaderKeywordMap::Create("HDR_LIGHT_PREPASS_ON"));
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(19 + i, ShaderKeywordMap::Create("KEYWORD_" + std::to_string(i)));
    EXPECT_EQ(63, ShaderKeywordMap::Create("KEYWORD_44"));
    EXPECT_EQ(64, ShaderKeywordMap::Create("KEYWORD_45"));
    EXPECT_EQ(64, ShaderKeywordMap::Create("KEYWORD_46"));
    EXPECT_EQ(64, ShaderKeywordMap::Count());
    EXPECT_EQ(63, ShaderKeywordMap::Create("KEYWORD_44"));

    ShaderKeywordSet set;
    set.Enable(64);
    EXPECT_EQ(0u, set.GetWord(0));
    EXPECT_EQ(0u, set.GetWord(1));
    EXPECT_FALSE(set.IsEnabled(64));
    set.Enable(31);
    set.Enable(32);
    EXPECT_EQ(1u << 31, set.GetWord(0));
    EXPECT_EQ(1u, set.GetWord(1));
    EXPECT_TRUE(set.IsEnabled(32));
    set.Disable(31);
    EXPECT_EQ(0u, set.GetWord(0));
    set.Reset();
    EXPECT_FALSE(set.IsEnabled(32));

    ShaderKeywordMap::Cleanup();
    EXPECT_EQ(19, ShaderKeywordMap::Create("KEYWORD_0"));
    ShaderKeywordMap::Cleanup();
}
