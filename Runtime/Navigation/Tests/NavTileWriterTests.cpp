// The tile writer: its output re-reads with every section in place (counts, polygon order, the
// bounds tree depth first with escape offsets, detail meshes, off-mesh records), the same input
// gives the same bytes, inconsistent input is refused with a message, and the text form reads
// into the same tile set.

#include "Runtime/Navigation/Tests/NavTestSupport.h"

#include <set>

using namespace navtest;

namespace
{
NavTileWriterInput SampleInput()
{
    NavTileWriterInput grid = RandomGrid(11);
    NavTileWriterConnection con;
    con.start = Vector3f(1, 0.2f, 1);
    con.end = Vector3f(9, 0.2f, 1);
    con.bidirectional = true;
    con.area = 7;
    con.userId = 1234;
    con.costOverride = 3.5f;
    con.connectionType = 9;
    grid.tiles[0].connections.push_back(con);
    con.end = Vector3f(3, 0.2f, 6);
    con.costOverride = -2.0f;
    con.bidirectional = false;
    grid.tiles[0].connections.push_back(con);
    return grid;
}

TEST(NavTileWriter, TheOutputReReadsWithEverySectionInPlace)
{
    const NavTileWriterInput input = SampleInput();
    const std::vector<uint8_t> set = WriteSet(input);
    NavTileSetHeader header;
    ASSERT_EQ(kNavMeshSuccess, ReadNavTileSetHeader(set.data(), set.size(), header));
    EXPECT_EQ(9, header.tileCount);
    EXPECT_EQ(9, header.params.maxTiles);
    MeshPtr mesh = LoadSet(set);
    for (int i = 0; i < 9; ++i)
    {
        const NavTileWriterTile& in = input.tiles[size_t(i)];
        const NavMeshTile* tile = mesh->TileAtIndex(i);
        const NavTileHeader& h = *tile->header;
        const int ground = int(in.polygons.size());
        EXPECT_EQ(in.x, h.x);
        EXPECT_EQ(in.y, h.y);
        EXPECT_EQ(ground + int(in.connections.size()), h.polyCount);
        EXPECT_EQ(ground, h.offMeshBase) << "off-mesh polygons come after the ground polygons";
        EXPECT_EQ(int(in.connections.size()), h.offMeshConCount);
        EXPECT_FLOAT_EQ(in.x * 8.0f, h.bmin[0]);
        EXPECT_FLOAT_EQ(in.y * 8.0f + 8.0f, h.bmax[2]);
        const bool fans = in.polygons[0].detailTriangles.empty();
        EXPECT_EQ(fans ? kNavTileFlagPolygonFans : 0u, h.flags);
        EXPECT_EQ(fans ? 0 : ground, h.detailMeshCount);
        // Sections back to back in stored order, the last ending the blob.
        const NavTileSectionOffsets s = NavTileSections(h);
        const uint8_t* data = tile->data;
        EXPECT_EQ(data + s.verts, reinterpret_cast<const uint8_t*>(tile->verts));
        EXPECT_EQ(data + s.polys, reinterpret_cast<const uint8_t*>(tile->polys));
        EXPECT_EQ(data + s.offMeshCons, reinterpret_cast<const uint8_t*>(tile->offMeshCons));
        EXPECT_EQ(uint64_t(tile->dataSize), s.end);
        for (int p = 0; p < ground; ++p)
        {
            const NavPolygon& poly = tile->polys[p];
            EXPECT_EQ(in.polygons[size_t(p)].vertices.size(), size_t(poly.vertCount));
            EXPECT_EQ(in.polygons[size_t(p)].area, poly.GetArea());
            if (!fans)
                EXPECT_EQ(in.polygons[size_t(p)].detailTriangles.size() / 3, size_t(tile->detailMeshes[p].triCount));
        }
        // The tree: one node per polygon and per split, depth first, leaves reached once each by
        // the escape offsets, every box holding its polygon's vertices.
        if (!in.boundsTree)
        {
            EXPECT_EQ(nullptr, tile->bvTree);
            continue;
        }
        ASSERT_EQ(2 * ground - 1, h.bvNodeCount);
        std::multiset<int> leaves;
        std::vector<std::pair<int, int>> stack;  // (first node after the subtree, parent node)
        for (int n = 0; n < h.bvNodeCount; ++n)
        {
            while (!stack.empty() && stack.back().first <= n)
                stack.pop_back();
            const NavBoundsNode& node = tile->bvTree[n];
            if (!stack.empty())
            {
                const NavBoundsNode& parent = tile->bvTree[stack.back().second];
                for (int a = 0; a < 3; ++a)
                {
                    EXPECT_LE(parent.bmin[a], node.bmin[a]);
                    EXPECT_GE(parent.bmax[a], node.bmax[a]);
                }
            }
            if (node.index >= 0)
            {
                leaves.insert(node.index);
                const NavPolygon& poly = tile->polys[node.index];
                for (int k = 0; k < poly.vertCount; ++k)
                    for (int a = 0; a < 3; ++a)
                    {
                        const float q = (Vertex(tile, poly, k)[a] - h.bmin[a]) * h.bvQuantFactor;
                        EXPECT_LE(float(node.bmin[a]), q);
                        EXPECT_GE(float(node.bmax[a]), q);
                    }
            }
            else
            {
                EXPECT_LE(n - node.index, h.bvNodeCount);
                stack.push_back(std::make_pair(n - node.index, n));
            }
        }
        std::multiset<int> all;
        for (int p = 0; p < ground; ++p)
            all.insert(p);
        EXPECT_EQ(all, leaves);
    }
    // The off-mesh records of tile 0.
    const NavMeshTile* tile = mesh->TileAtIndex(0);
    const NavOffMeshConnection& a = tile->offMeshCons[0];
    const NavOffMeshConnection& b = tile->offMeshCons[1];
    EXPECT_EQ(tile->header->offMeshBase, a.poly);
    EXPECT_EQ(tile->header->offMeshBase + 1, b.poly);
    EXPECT_EQ(0, a.side);
    EXPECT_EQ(0xFF, b.side);
    EXPECT_EQ(kNavOffMeshBidirectional, a.flags);
    EXPECT_EQ(0, b.flags);
    EXPECT_FLOAT_EQ(3.5f, a.costOverride);
    EXPECT_FLOAT_EQ(-1.0f, b.costOverride);
    EXPECT_EQ(1234u, a.userId);
    const NavPolygon& cp = tile->polys[a.poly];
    EXPECT_EQ(2, cp.vertCount);
    EXPECT_EQ(kNavPolygonOffMeshConnection, cp.GetType());
    EXPECT_EQ(7, cp.GetArea());
    EXPECT_EQ(9, cp.verts[5]);
    EXPECT_EQ(1u << 7, cp.flags);
}

TEST(NavTileWriter, TheSameInputGivesTheSameBytes)
{
    const std::vector<uint8_t> first = WriteSet(SampleInput());
    const std::vector<uint8_t> second = WriteSet(SampleInput());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

struct WriterRefusalCase
{
    const char* name;
    void (*damage)(NavTileWriterInput&);
    const char* message;
};

class NavTileWriterRefusals : public ::testing::TestWithParam<WriterRefusalCase>
{
};

TEST_P(NavTileWriterRefusals, InconsistentInputIsRefusedWithAMessage)
{
    NavTileWriterInput input = Grid(4.0f);
    input.tiles.push_back(GridTile(input, 0, 0, 2, 2));
    input.tiles.push_back(GridTile(input, 1, 0, 2, 2));
    GetParam().damage(input);
    std::vector<uint8_t> bytes(5, 1);
    std::string error;
    EXPECT_FALSE(WriteNavTileSet(input, bytes, error)) << GetParam().name;
    EXPECT_TRUE(bytes.empty());
    EXPECT_NE(std::string::npos, error.find(GetParam().message)) << GetParam().name << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(
    NavTileWriter, NavTileWriterRefusals,
    ::testing::Values(
        WriterRefusalCase{"TwoVertices", [](NavTileWriterInput& in) { in.tiles[0].polygons[0].vertices.resize(2); }, "3 to 6 vertices"},
        WriterRefusalCase{"SevenVertices",
                    [](NavTileWriterInput& in) {
                        auto& v = in.tiles[0].polygons[0].vertices;
                        while (v.size() < 7)
                            v.push_back(v.back());
                    },
                    "3 to 6 vertices"},
        WriterRefusalCase{"NotConvex",
                    [](NavTileWriterInput& in) {
                        in.tiles[0].polygons[0].vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(0.5f, 0, 0.5f),
                                                            Vector3f(2, 0, 0)};
                    },
                    "not convex"},
        WriterRefusalCase{"NoArea",
                    [](NavTileWriterInput& in) {
                        in.tiles[0].polygons[0].vertices = {Vector3f(0, 0, 0), Vector3f(1, 0, 1), Vector3f(2, 0, 2)};
                    },
                    "no area"},
        WriterRefusalCase{"Area32", [](NavTileWriterInput& in) { in.tiles[0].polygons[1].area = 32; }, "above 31"},
        WriterRefusalCase{"OutsideTheCell", [](NavTileWriterInput& in) { in.tiles[1].polygons[0].vertices[0].x = 1.0f; },
                    "outside the tile's cell"},
        WriterRefusalCase{"Overlapping", [](NavTileWriterInput& in) { in.tiles[0].polygons.push_back(in.tiles[0].polygons[0]); },
                    "same direction"},
        WriterRefusalCase{"NotFinite",
                    [](NavTileWriterInput& in) { in.tiles[0].polygons[0].vertices[1].y = std::numeric_limits<float>::infinity(); },
                    "not finite"},
        WriterRefusalCase{"SameCellTwice", [](NavTileWriterInput& in) { in.tiles[1].x = 0; }, "share the cell"},
        WriterRefusalCase{"DetailOutside",
                    [](NavTileWriterInput& in) {
                        auto& p = in.tiles[0].polygons[0];
                        p.detailTriangles = {p.vertices[0], p.vertices[1], Vector3f(3, 0, 3)};
                    },
                    "outside the polygon"},
        WriterRefusalCase{"DetailNotTriples",
                    [](NavTileWriterInput& in) {
                        auto& p = in.tiles[0].polygons[0];
                        p.detailTriangles = {p.vertices[0], p.vertices[1]};
                    },
                    "three points"},
        WriterRefusalCase{"ConnectionStartsOutside",
                    [](NavTileWriterInput& in) {
                        NavTileWriterConnection c;
                        c.start = Vector3f(5, 0, 1);
                        c.end = Vector3f(1, 0, 1);
                        in.tiles[0].connections.push_back(c);
                    },
                    "start lies outside"},
        WriterRefusalCase{"MaxTilesBelowTheTiles", [](NavTileWriterInput& in) { in.maxTiles = 1; }, "below the 2 tiles"},
        WriterRefusalCase{"FieldsTooWide",
                    [](NavTileWriterInput& in) {
                        in.maxTiles = 1 << 12;
                        in.maxPolys = 1 << 12;
                    },
                    "fewer than 10 bits"},
        WriterRefusalCase{"NoTileSize", [](NavTileWriterInput& in) { in.tileWidth = 0; }, "tile sizes above 0"}),
    [](const ::testing::TestParamInfo<WriterRefusalCase>& info) { return info.param.name; });

TEST(NavTileWriter, TheTextFormReadsIntoTheSameTileSet)
{
    const char* text =
        "# two tiles and a connection between them\n"
        "grid 0 0 0 4 4\n"
        "tile 0 0 0 2 0.5 0.5 99\n"
        "poly 0 1  0 0 0  0 0 4  4 0 4  4 0 0\n"
        "detail 0 0 0  0 0 4  2 0.25 2\n"
        "detail 0 0 4  4 0 4  2 0.25 2\n"
        "detail 4 0 4  4 0 0  2 0.25 2\n"
        "detail 4 0 0  0 0 0  2 0.25 2\n"
        "offmesh 1 0 1  5 0 1  0.5 1 3 42 2.5 7\n"
        "tile 1 0 0\n"
        "notree\n"
        "poly 2 3  4 0 0  4 0 4  8 0 4  8 0 0  # flags 3\n";
    NavTileWriterInput parsed;
    std::string error;
    ASSERT_TRUE(ParseNavTileWriterText(text, parsed, error)) << error;

    NavTileWriterInput built = Grid(4.0f);
    NavTileWriterTile a;
    a.userValue = 99;
    a.polygons.push_back(Quad(0, 0, 4, 4));
    const Vector3f c(2, 0.25f, 2);
    const std::vector<Vector3f>& v = a.polygons[0].vertices;
    a.polygons[0].detailTriangles = {v[0], v[1], c, v[1], v[2], c, v[2], v[3], c, v[3], v[0], c};
    NavTileWriterConnection con;
    con.start = Vector3f(1, 0, 1);
    con.end = Vector3f(5, 0, 1);
    con.bidirectional = true;
    con.area = 3;
    con.userId = 42;
    con.costOverride = 2.5f;
    con.connectionType = 7;
    a.connections.push_back(con);
    built.tiles.push_back(a);
    NavTileWriterTile b;
    b.x = 1;
    b.boundsTree = false;
    b.polygons.push_back(Quad(4, 0, 8, 4, 0, 2));
    b.polygons[0].flags = 3;
    built.tiles.push_back(b);
    EXPECT_EQ(WriteSet(built), WriteSet(parsed));
}

struct TextErrorCase
{
    const char* name;
    const char* text;
    const char* message;
};

class NavTileWriterTextErrors : public ::testing::TestWithParam<TextErrorCase>
{
};

TEST_P(NavTileWriterTextErrors, NameTheLine)
{
    NavTileWriterInput input;
    std::string error;
    EXPECT_FALSE(ParseNavTileWriterText(GetParam().text, input, error)) << GetParam().name;
    EXPECT_NE(std::string::npos, error.find(GetParam().message)) << GetParam().name << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(
    NavTileWriter, NavTileWriterTextErrors,
    ::testing::Values(TextErrorCase{"NoGrid", "tile 0 0 0\n", "no grid"},
                      TextErrorCase{"UnknownRecord", "grid 0 0 0 1 1\nwall 1 2\n", "line 2: unknown record"},
                      TextErrorCase{"NotANumber", "grid 0 0 0 1 x\n", "line 1: \"x\" is not"},
                      TextErrorCase{"NaN", "grid 0 0 0 1 nan\n", "not a finite number"},
                      TextErrorCase{"PolyBeforeTile", "grid 0 0 0 1 1\npoly 0 1 0 0 0 0 0 1 1 0 1\n", "after a tile"},
                      TextErrorCase{"ShortPoly", "grid 0 0 0 1 1\ntile 0 0 0\npoly 0 1 0 0 0 0 0 1\n", "line 3: poly takes"},
                      TextErrorCase{"FractionalTile", "grid 0 0 0 1 1\ntile 0.5 0 0\n", "whole numbers"},
                      TextErrorCase{"DetailBeforePoly", "grid 0 0 0 1 1\ntile 0 0 0\ndetail 0 0 0 1 0 0 0 0 1\n",
                                    "after a poly"},
                      TextErrorCase{"BadBidirectional", "grid 0 0 0 1 1\ntile 0 0 0\noffmesh 0 0 0 1 0 0 1 2 0 0\n",
                                    "bidirectional is 0 or 1"}),
    [](const ::testing::TestParamInfo<TextErrorCase>& info) { return info.param.name; });
}
