#include "Runtime/Terrain/TerrainPatch.h"

#include "Runtime/Meshes/TriangleStrip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace TerrainPatchTestsDetail
{
typedef std::array<int, 3> Triangle;

// Rotated so that the smallest index comes first: the winding is kept.
Triangle Normalize(int a, int b, int c)
{
    Triangle t = {a, b, c};
    while (t[0] > t[1] || t[0] > t[2])
        t = {t[1], t[2], t[0]};
    return t;
}

std::multiset<Triangle> StripTriangles(int flags)
{
    int count = 0;
    const uint16_t* strip = GetPatchIndexStrip(flags, count);
    std::vector<uint16_t> list(size_t(CountTrianglesInStrip(strip, size_t(count))) * 3);
    list.resize(Destripify(strip, size_t(count), list.data()));
    std::multiset<Triangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        out.insert(Normalize(list[i], list[i + 1], list[i + 2]));
    return out;
}

// The reference triangles of every flag value, from the Python script.
const std::map<int, std::multiset<Triangle>>& StripOracle()
{
    static std::map<int, std::multiset<Triangle>> table;
    if (!table.empty())
        return table;
    FILE* pipe = popen("python3 '" VOREL_PATCH_STRIP_ORACLE "'", "r");
    if (pipe == nullptr)
        return table;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        int flags;
        char colon;
        words >> flags >> colon;
        std::string word;
        while (words >> word)
        {
            int a, b, c;
            if (std::sscanf(word.c_str(), "%d,%d,%d", &a, &b, &c) == 3)
                table[flags].insert(Triangle{a, b, c});
        }
    }
    return table;
}

double SignedArea(const Triangle& t)
{
    const double ax = t[0] / 17, az = t[0] % 17, bx = t[1] / 17, bz = t[1] % 17, cx = t[2] / 17, cz = t[2] % 17;
    return 0.5 * ((bx - ax) * (cz - az) - (bz - az) * (cx - ax));
}

bool Inside(const Triangle& t, double px, double pz)
{
    auto side = [&](int i, int j) {
        const double ax = t[i] / 17, az = t[i] % 17, bx = t[j] / 17, bz = t[j] % 17;
        return (bx - ax) * (pz - az) - (bz - az) * (px - ax);
    };
    const double a = side(0, 1), b = side(1, 2), c = side(2, 0);
    return (a < 0 && b < 0 && c < 0) || (a > 0 && b > 0 && c > 0);
}
} // namespace TerrainPatchTestsDetail

using namespace TerrainPatchTestsDetail;

class PatchStripTest : public ::testing::TestWithParam<int>
{
};

TEST_P(PatchStripTest, TheStripHoldsExactlyTheStitchedTrianglesWithOneWindingAndTilesThePatch)
{
    const int flags = GetParam();
    const std::multiset<Triangle> triangles = StripTriangles(flags);
    ASSERT_EQ(StripOracle().count(flags), 1u) << "the reference script gave no line for " << flags;
    EXPECT_EQ(triangles, StripOracle().at(flags));

    int stitched = 0;
    for (int e = 0; e < 4; ++e)
        stitched += (flags >> e & 1) ? 0 : 1;
    EXPECT_EQ(triangles.size(), size_t(512 - 8 * stitched));

    // One winding, no degenerate triangle, the areas sum to the patch.
    double area = 0;
    for (const Triangle& t : triangles)
    {
        EXPECT_LT(SignedArea(t), 0) << t[0] << "," << t[1] << "," << t[2];
        area -= SignedArea(t);
    }
    EXPECT_DOUBLE_EQ(area, 256.0);

    // Odd vertices of stitched edges are never used.
    std::set<int> used;
    for (const Triangle& t : triangles)
        used.insert(t.begin(), t.end());
    for (int s = 1; s < 16; s += 2)
    {
        if (!(flags & kPatchEdgeLeft)) EXPECT_EQ(used.count(17 * 0 + s), 0u) << "left " << s;
        if (!(flags & kPatchEdgeRight)) EXPECT_EQ(used.count(17 * 16 + s), 0u) << "right " << s;
        if (!(flags & kPatchEdgeTop)) EXPECT_EQ(used.count(17 * s + 16), 0u) << "top " << s;
        if (!(flags & kPatchEdgeBottom)) EXPECT_EQ(used.count(17 * s + 0), 0u) << "bottom " << s;
    }

    // Points off every grid line and diagonal are covered exactly once: no gap, no overlap.
    std::vector<Triangle> list(triangles.begin(), triangles.end());
    for (int i = 0; i < 64; ++i)
        for (int k = 0; k < 64; ++k)
        {
            const double px = i * 0.25 + 0.0137, pz = k * 0.25 + 0.0291;
            int covering = 0;
            for (const Triangle& t : list)
                covering += Inside(t, px, pz) ? 1 : 0;
            ASSERT_EQ(covering, 1) << "point " << px << ", " << pz;
        }
}

INSTANTIATE_TEST_SUITE_P(EveryFlagValue, PatchStripTest, ::testing::Range(0, 16));

TEST(PatchStripCacheTest, AStripIsBuiltOnceAndSharedForItsFlagsOnly)
{
    int a = 0, b = 0, c = 0;
    const uint16_t* first = GetPatchIndexStrip(5, a);
    const uint16_t* again = GetPatchIndexStrip(5 | 16, b); // only the low four bits count
    const uint16_t* other = GetPatchIndexStrip(6, c);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(a, b);
    EXPECT_NE(first, other);
}
