// Value identifiers: zlib's CRC-32 of the name's bytes, the same as the binding hash; the table of
// well-known names against a table written by Python's zlib; the damper's step.

#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Objects/AnimationBinding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace IdentifiersTests
{
using namespace Kinemor;

struct ExpectedName
{
    const char* name;
    uint32_t id;
};

const ExpectedName kExpected[] = {
#include "Runtime/Animator/Kinemor/Tests/Oracle/WellKnownValueTable.inc"
};

TEST(KinemorIdentifiers, KnownNames)
{
    EXPECT_EQ(ComputeCRC32("", 0), 0u);
    EXPECT_EQ(ComputeCRC32(""), 0u);
    EXPECT_EQ(ComputeCRC32("abc"), 0x352441C2u);
    EXPECT_EQ(ComputeCRC32("GravityWeight"), 0x7D7FBE84u);
}

TEST(KinemorIdentifiers, RandomBytesMatchZlibAndTheBindingHash)
{
    std::mt19937 rng(178);
    std::uniform_int_distribution<int> length(0, 300), byte(0, 255);
    for (int n = 0; n < 10000; ++n)
    {
        std::string bytes(static_cast<size_t>(length(rng)), '\0');
        for (char& c : bytes)
            c = static_cast<char>(byte(rng));
        const uint32_t expected =
            static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
        ASSERT_EQ(ComputeCRC32(bytes.data(), bytes.size()), expected) << "case " << n;
        ASSERT_EQ(ComputeBindingHash(bytes), expected) << "case " << n;
    }
}

TEST(KinemorIdentifiers, WellKnownTableMatchesTheWrittenOne)
{
    ASSERT_EQ(sizeof(kExpected) / sizeof(kExpected[0]), size_t(kWellKnownValueCount));
    const WellKnownValue* table = GetWellKnownValueTable();
    for (int i = 0; i < kWellKnownValueCount; ++i)
    {
        EXPECT_STREQ(table[i].m_Name, kExpected[i].name) << "entry " << i;
        EXPECT_EQ(table[i].m_ID, kExpected[i].id) << "entry " << i;
        EXPECT_EQ(GetWellKnownValueID(i), kExpected[i].id) << "entry " << i;
        EXPECT_EQ(ComputeBindingHash(std::string(kExpected[i].name)), kExpected[i].id) << "entry " << i;
    }
    EXPECT_STREQ(table[40].m_Name, "DampTime");
    EXPECT_STREQ(table[43].m_Name, "GravityWeight");
    EXPECT_EQ(GetWellKnownValueID(43), 0x7D7FBE84u);
    EXPECT_STREQ(table[52].m_Name, "Condition");
    EXPECT_STREQ(table[102].m_Name, "DynamicCurve");
}

TEST(KinemorIdentifiers, TableIsBuiltOnce)
{
    const uint32_t first = GetWellKnownValueID(43);
    const uint32_t second = GetWellKnownValueID(43);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetWellKnownValueTable(), GetWellKnownValueTable());
    EXPECT_EQ(GetWellKnownValueTableBuildCount(), 1);
}

struct DamperCase
{
    float dampTime, value, target, deltaTime, expected;
};

class KinemorDamper : public ::testing::TestWithParam<DamperCase>
{
};

TEST_P(KinemorDamper, Step)
{
    const DamperCase& c = GetParam();
    Damper damper;
    damper.m_DampTime = c.dampTime;
    damper.m_Value = c.value;
    Damper::SetValue(damper, c.target, c.deltaTime);
    EXPECT_NEAR(damper.m_Value, c.expected, 1e-7f);
    EXPECT_EQ(damper.m_DampTime, c.dampTime);
}

INSTANTIATE_TEST_SUITE_P(Cases, KinemorDamper,
                         ::testing::Values(DamperCase{0.5f, 0.0f, 1.0f, 0.1f, 1.0f / 6.0f},
                                           DamperCase{0.5f, 0.0f, 1.0f, -0.1f, 1.0f / 6.0f},
                                           DamperCase{0.0f, 0.0f, 1.0f, 0.1f, 1.0f},
                                           DamperCase{-1.0f, 3.0f, -2.0f, 0.1f, -2.0f},
                                           DamperCase{0.5f, 2.0f, 2.0f, 0.3f, 2.0f},
                                           DamperCase{0.5f, 4.0f, 0.0f, 0.0f, 4.0f}));
} // namespace IdentifiersTests
