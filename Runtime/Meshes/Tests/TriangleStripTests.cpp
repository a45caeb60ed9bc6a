#include "Runtime/Meshes/TriangleStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>

namespace
{
typedef std::array<uint32_t, 3> Triangle;

// A triangle in its rotation that starts with its smallest index: equal windings compare equal.
Triangle Canonical(uint32_t a, uint32_t b, uint32_t c)
{
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

std::multiset<Triangle> TrianglesOf(const std::vector<uint32_t>& list)
{
    std::multiset<Triangle> set;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        set.insert(Canonical(list[i], list[i + 1], list[i + 2]));
    return set;
}

void ExpectStripHolds(const std::vector<uint32_t>& triangles)
{
    std::vector<uint32_t> strip;
    ASSERT_EQ(1, Stripify(triangles.data(), triangles.size(), strip));
    std::vector<uint32_t> expanded;
    AppendStripTriangles32(strip.data(), strip.size(), expanded);
    EXPECT_EQ(TrianglesOf(triangles), TrianglesOf(expanded));
    EXPECT_EQ(triangles.size() / 3, CountTrianglesInStrip(strip.data(), strip.size()));
}

TEST(TriangleStripTest, ExpansionEdgeCases)
{
    const uint16_t strip[4] = {0, 1, 2, 3};
    uint16_t out[6];
    EXPECT_EQ(6u, Destripify(strip, 4, out));
    EXPECT_EQ(std::vector<uint16_t>({0, 1, 2, 2, 1, 3}), std::vector<uint16_t>(out, out + 6));
    const uint16_t degenerate[4] = {0, 1, 1, 2};
    EXPECT_EQ(0u, CountTrianglesInStrip(degenerate, 4));
    std::vector<uint32_t> list;
    AppendStripTriangles16(degenerate, 4, list);
    EXPECT_TRUE(list.empty());
}

TEST(TriangleStripTest, StripifyEdgeCases)
{
    std::vector<uint32_t> strip;
    const std::vector<uint32_t> shared = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(1, Stripify(shared.data(), shared.size(), strip));
    EXPECT_EQ(4u, strip.size());
    ExpectStripHolds(shared);
    ExpectStripHolds({0, 1, 2, 3, 4, 5}); // unconnected: one joined strip
    const std::vector<uint32_t> fan = {0, 1, 2, 1, 0, 3, 0, 1, 4}; // three faces on edge {0, 1}
    EXPECT_EQ(0, Stripify(fan.data(), fan.size(), strip));
    EXPECT_TRUE(strip.empty());
    EXPECT_EQ(0, Stripify(nullptr, 0, strip));
}

std::vector<uint32_t> GridTriangles(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> t;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t a = y * (width + 1) + x, b = a + 1, c = a + width + 1, d = c + 1;
            t.insert(t.end(), {a, b, c, c, b, d});
        }
    return t;
}

std::vector<uint32_t> CubeTriangles()
{
    return {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
}

std::vector<uint32_t> IcosphereTriangles()
{
    // The twenty faces of an icosahedron, subdivided once (shared midpoints): 80 faces.
    const uint32_t f[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                               {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                               {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> mid;
    uint32_t next = 12;
    auto midpoint = [&](uint32_t a, uint32_t b) {
        const auto key = std::make_pair(std::min(a, b), std::max(a, b));
        auto it = mid.find(key);
        if (it != mid.end())
            return it->second;
        mid[key] = next;
        return next++;
    };
    std::vector<uint32_t> t;
    for (const auto& face : f)
    {
        const uint32_t a = face[0], b = face[1], c = face[2];
        const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
        t.insert(t.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    return t;
}

std::vector<uint32_t> RandomSubset(const std::vector<uint32_t>& triangles, std::mt19937& random)
{
    std::vector<uint32_t> subset;
    for (size_t i = 0; i < triangles.size(); i += 3)
        if (random() % 3 != 0)
            subset.insert(subset.end(), triangles.begin() + i, triangles.begin() + i + 3);
    if (subset.empty())
        subset.assign(triangles.begin(), triangles.begin() + 3);
    return subset;
}

TEST(TriangleStripTest, StripsHoldExactlyTheInputTriangles)
{
    std::mt19937 random(5);
    const std::vector<std::vector<uint32_t>> shapes = {GridTriangles(1, 1), GridTriangles(7, 3), GridTriangles(20, 20),
                                                       CubeTriangles(), IcosphereTriangles()};
    for (size_t s = 0; s < shapes.size(); ++s)
    {
        SCOPED_TRACE(s);
        ExpectStripHolds(shapes[s]);
        for (int k = 0; k < 20; ++k)
            ExpectStripHolds(RandomSubset(shapes[s], random));
    }
}
} // namespace
