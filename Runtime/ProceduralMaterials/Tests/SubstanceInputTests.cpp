// The input records: value normalisation (enumerations, integer rounding, clamping), the
// saturating integer conversions, and the stored form with its read-time flag rules.

#include <gtest/gtest.h>

#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/ProceduralMaterials/SubstanceInput.h"

#include <cmath>
#include <limits>

namespace
{
TEST(SubstanceInputTest, ClampValueNormalisesByKindAndFlags)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t type, internalType;
        uint32_t flags;
        float minimum, maximum;
        float in[4];
        float out[4]; // NaN expected where out is NaN
    };
    const Case cases[] = {
        {"clamped int high", 0, 4, kSubstanceInputClamp, 0, 10, {10.6f, 9, 9, 9}, {10, 9, 9, 9}},
        {"clamped int low", 0, 4, kSubstanceInputClamp, 0, 10, {-3, 0, 0, 0}, {0, 0, 0, 0}},
        {"int rounds up", 0, 4, 0, 0, 10, {2.5f, 7, 7, 7}, {3, 7, 7, 7}},
        {"int rounds toward zero", 0, 4, 0, 0, 10, {-1.7f, 0, 0, 0}, {-1, 0, 0, 0}},
        {"int3 rounds three", 0, 9, 0, 0, 0, {1.4f, 1.6f, -0.2f, 5.5f}, {1, 2, 0, 5.5f}},
        {"clamped float keeps NaN", 0, 0, kSubstanceInputClamp, 0, 1, {nan, 0, 0, 0}, {nan, 0, 0, 0}},
        {"clamped float2", 0, 1, kSubstanceInputClamp, 0, 1, {-1, 2, 3, 4}, {0, 1, 3, 4}},
        {"unclamped float", 0, 3, 0, 0, 1, {-1, 2, 3, 4}, {-1, 2, 3, 4}},
        {"image copies nothing", 0, 5, kSubstanceInputClamp, 0, 1, {7, 7, 7, 7}, {7, 7, 7, 7}},
        // The default limits and NaN saturate instead of overflowing.
        {"int at default limits", 0, 4, kSubstanceInputClamp, -3.4028235e38f, 3.4028235e38f, {3e38f, 0, 0, 0}, {2147483647.0f, 0, 0, 0}},
        {"int low default limit", 0, 4, kSubstanceInputClamp, -3.4028235e38f, 3.4028235e38f, {-3e38f, 0, 0, 0}, {-2147483648.0f, 0, 0, 0}},
        {"int NaN", 0, 4, 0, 0, 0, {nan, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubstanceInput input;
        input.type = c.type;
        input.internalType = c.internalType;
        input.flags = c.flags;
        input.minimum = c.minimum;
        input.maximum = c.maximum;
        SubstanceInputValue v;
        for (int i = 0; i < 4; ++i)
            v.scalar[i] = c.in[i];
        input.ClampValue(v);
        for (int i = 0; i < 4; ++i)
        {
            if (std::isnan(c.out[i]))
                EXPECT_TRUE(std::isnan(v.scalar[i])) << i;
            else
                EXPECT_EQ(v.scalar[i], c.out[i]) << i;
        }
    }

    SubstanceInput enumeration;
    enumeration.type = kSubstanceInputTypeEnum;
    enumeration.internalType = 4;
    enumeration.flags = kSubstanceInputClamp;
    enumeration.enumValues = {{1, "one"}, {2, "two"}};
    const float enumCases[][2] = {{1.7f, 1.7f}, {2, 2}, {5, 1}, {-0.5f, 1}, {nan, 1}};
    for (const auto& e : enumCases)
    {
        SubstanceInputValue v;
        v.scalar[0] = e[0];
        enumeration.ClampValue(v);
        EXPECT_EQ(v.scalar[0], e[1]) << e[0];
    }
}

TEST(SubstanceInputTest, ComponentCountsAndConversions)
{
    const int counts[] = {1, 2, 3, 4, 1, -1, -1, -1, 2, 3, 4, -1};
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(SubstanceComponentCount(t), counts[t]) << t;
    EXPECT_EQ(SubstanceComponentCount(-1), -1);
    EXPECT_EQ(SubstanceTruncateToInt(2.9f), 2);
    EXPECT_EQ(SubstanceTruncateToInt(-1.9f), -1);
    EXPECT_EQ(SubstanceTruncateToInt(1e20f), INT32_MAX);
    EXPECT_EQ(SubstanceTruncateToInt(-1e20f), INT32_MIN);
    EXPECT_EQ(SubstanceRoundToInt(std::numeric_limits<float>::infinity()), INT32_MAX);
}

// name, label, group, type, value (4 floats, reference), internalType, internalIndex,
// internalIdentifier, componentLabels, minimum, maximum, step, flags, alteredTexturesUID, enumValues.
StoredBytes InputFixture(uint32_t flags)
{
    StoredBytes b;
    b.Str("tiles").Str("Tiles").Str("Pattern").I32(7);
    b.F32(2).F32(0).F32(0).F32(0).Ref(0);
    b.I32(4).U32(1).U32(8);
    b.I32(1).Str("X");
    b.F32(1).F32(64).F32(1);
    b.U32(flags);
    b.I32(2).U32(200).U32(201);
    b.I32(2).I32(1).Str("one").I32(2).Str("two");
    return b;
}

TEST(SubstanceInputTest, StoredFormReadsWithMustPushAndWithoutCached)
{
    struct Case
    {
        uint32_t stored, read;
    };
    const Case cases[] = {{0x04, 0x08}, {0x16, 0x1A}, {0x08, 0x08}, {0x00, 0x08}};
    for (const Case& c : cases)
    {
        const StoredBytes fixture = InputFixture(c.stored);
        SubstanceInput input;
        BinaryReadTransfer reader(fixture.data.data(), fixture.data.size(), 0);
        reader.Transfer(input, "data");
        ASSERT_FALSE(reader.IsCorrupted());
        EXPECT_EQ(reader.GetPosition(), fixture.data.size());
        EXPECT_EQ(input.flags, c.read) << c.stored;
        EXPECT_EQ(input.name, "tiles");
        EXPECT_EQ(input.type, 7);
        EXPECT_EQ(input.value.scalar[0], 2);
        EXPECT_EQ(input.internalIdentifier, 8u);
        EXPECT_EQ(input.alteredTexturesUID, (std::set<uint32_t>{200, 201}));
        ASSERT_EQ(input.enumValues.size(), 2u);
        EXPECT_EQ(input.enumValues[1].text, "two");

        // Written back, only the flags differ from the file.
        input.flags = c.stored;
        BinaryWriteTransfer writer(0);
        writer.Transfer(input, "data");
        EXPECT_EQ(writer.GetBuffer(), fixture.data);
    }
    // Truncated at every byte: refused by the reader, never past the bytes.
    const StoredBytes fixture = InputFixture(0);
    for (size_t cut = 0; cut < fixture.data.size(); ++cut)
    {
        SubstanceInput input;
        BinaryReadTransfer reader(fixture.data.data(), cut, 0);
        reader.Transfer(input, "data");
        EXPECT_TRUE(reader.IsCorrupted()) << cut;
    }
}
} // namespace
