// The gradient record's key setters and evaluation: defaults, quantising, the sort that moves only
// its own kind's bytes, completion of fewer than two keys, falling ramps and keys read unsorted.

#include "Runtime/Core/Math/Gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
GradientColorKey Colour(float r, float g, float b, float time) { return GradientColorKey{ColorRGBA(r, g, b, 1.0f), time}; }

void ExpectBytes(const GradientColorByte& c, int r, int g, int b, int a, const char* what)
{
    EXPECT_EQ(c.r, r) << what;
    EXPECT_EQ(c.g, g) << what;
    EXPECT_EQ(c.b, b) << what;
    EXPECT_EQ(c.a, a) << what;
}
} // namespace

TEST(Gradient, DefaultIsTwoWhiteKeysAndZeroedSpareSlots)
{
    GradientNEW gradient;
    for (int i = 0; i < GradientNEW::kMaxKeys; ++i)
    {
        const int v = i < 2 ? 255 : 0;
        ExpectBytes(gradient.m_Keys[i], v, v, v, v, "slot");
        EXPECT_EQ(gradient.m_ColorTimes[i], i == 1 ? 65535 : 0) << i;
        EXPECT_EQ(gradient.m_AlphaTimes[i], i == 1 ? 65535 : 0) << i;
    }
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()})
        ExpectBytes(gradient.Evaluate(t), 255, 255, 255, 255, "a new gradient");
}

TEST(Gradient, SettersQuantiseClampSortAndComplete)
{
    GradientNEW gradient;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const GradientColorKey clamped[] = {Colour(-0.5f, 1.7f, nan, 2.0f), Colour(0.5f, 0.2f, 1.0f, -1.0f)};
    gradient.SetColorKeys(clamped, 2);
    // Sorted: the key given second has the earlier (clamped) time.
    ExpectBytes(gradient.m_Keys[0], 128, 51, 255, 255, "second key first");
    ExpectBytes(gradient.m_Keys[1], 0, 255, 0, 255, "clamped channels, NaN as 0");
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);

    // Equal times keep their order; the colour sort leaves the alpha bytes in their slots.
    const GradientAlphaKey alphas[] = {{0.1f, 0.0f}, {0.2f, 0.5f}, {0.3f, 1.0f}};
    gradient.SetAlphaKeys(alphas, 3);
    const GradientColorKey colours[] = {Colour(1, 0, 0, 0.75f), Colour(0, 1, 0, 0.25f), Colour(0, 0, 1, 0.25f)};
    gradient.SetColorKeys(colours, 3);
    ExpectBytes(gradient.m_Keys[0], 0, 255, 0, 26, "green: first of the two at 0.25");
    ExpectBytes(gradient.m_Keys[1], 0, 0, 255, 51, "blue");
    ExpectBytes(gradient.m_Keys[2], 255, 0, 0, 77, "red");
    EXPECT_EQ(gradient.m_ColorTimes[1], 16384);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 32768);

    // The alpha sort leaves the colour bytes.
    const GradientAlphaKey reversed[] = {{1.0f, 0.9f}, {0.0f, 0.1f}};
    gradient.SetAlphaKeys(reversed, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    ExpectBytes(gradient.m_Keys[0], 0, 255, 0, 0, "alpha 0 moved first");
    ExpectBytes(gradient.m_Keys[1], 0, 0, 255, 255, "alpha 1 second");

    // One key: two of its value at 0 and 1; none: two of the previous first.
    const GradientColorKey one[] = {Colour(0.2f, 0.4f, 0.6f, 0.3f)};
    gradient.SetColorKeys(one, 1);
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    ExpectBytes(gradient.m_Keys[1], 51, 102, 153, 255, "slot 1 copies slot 0");
    EXPECT_EQ(gradient.m_ColorTimes[0], 0);
    EXPECT_EQ(gradient.m_ColorTimes[1], 65535);
    gradient.SetAlphaKeys(nullptr, 0);
    EXPECT_EQ(gradient.m_Keys[1].a, 0);
    EXPECT_EQ(gradient.m_AlphaTimes[1], 65535);

    // More than eight: the first eight.
    GradientColorKey many[10];
    for (int i = 0; i < 10; ++i)
        many[i] = Colour(i / 9.0f, 0, 0, i / 9.0f);
    gradient.SetColorKeys(many, 10);
    EXPECT_EQ(gradient.m_NumColorKeys, 8);
    EXPECT_EQ(gradient.m_Keys[7].r, 198);
}

TEST(Gradient, RampsStayBetweenTheirKeysAndFloor)
{
    GradientNEW gradient;
    const GradientColorKey redToBlue[] = {Colour(1, 0, 0, 0), Colour(0, 0, 1, 1)};
    gradient.SetColorKeys(redToBlue, 2);
    ExpectBytes(gradient.Evaluate(0.5f), 127, 0, 127, 255, "both channels floor");
    ExpectBytes(gradient.Evaluate(0.0f), 255, 0, 0, 255, "the first key");
    ExpectBytes(gradient.Evaluate(1.0f), 0, 0, 255, 255, "the last key");
    // The falling channel never rises and never leaves 0 .. 255; the rising one mirrors it below.
    int previous = 256;
    for (int i = 0; i <= 4096; ++i)
    {
        const GradientColorByte c = gradient.Evaluate(i / 4096.0f);
        ASSERT_LE(c.r, previous) << i;
        ASSERT_GE(c.r + c.b, 254) << i;
        ASSERT_LE(c.r + c.b, 255) << i;
        previous = c.r;
    }

    // Keys as a file may hold them: unsorted times evaluate without wrapping.
    gradient.m_ColorTimes[0] = 40000;
    gradient.m_ColorTimes[1] = 10000;
    for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f})
    {
        const GradientColorByte c = gradient.Evaluate(t);
        EXPECT_TRUE((c.r == 255 && c.b == 0) || (c.r == 0 && c.b == 255)) << t;
    }
}
