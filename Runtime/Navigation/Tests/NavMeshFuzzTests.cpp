// The tile-set and tile readers fed 100,000 damaged copies (fixed seed) of the writer's output:
// truncations at every section boundary, flipped bytes, counts of -1, 0x7FFFFFFF and the blob
// size, out-of-range vertex, neighbour, link, detail and tree indices, vertex counts of 0, 7 and
// 255, areas of 32 to 63. Each load gives a status only and never reads or writes outside the
// blob (ASan); a mesh that took the bytes survives queries, run-time connections, detaching and
// reloading; no load allocates more than the stated counts of the bytes justify.

#include "Runtime/Navigation/Tests/NavTestSupport.h"

using namespace navtest;

namespace
{
size_t g_Allocated = 0;
bool CountingHook(size_t size)
{
    g_Allocated += size;
    return true;
}

// A small set: 2 x 2 random tiles (details, fans, with and without tree) with baked connections.
NavTileWriterInput FuzzInput()
{
    std::mt19937 random(99);
    NavTileWriterInput grid = Grid(8.0f);
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
        {
            NavTileWriterTile tile = RandomTile(grid, tx, ty, random, tx == 1 && ty == 0, 2 + tx + ty);
            tile.boundsTree = !(tx == 0 && ty == 1);
            NavTileWriterConnection con;
            con.start = Vector3f(tx * 8 + 1.0f, 0.2f, ty * 8 + 1.0f);
            con.end = Vector3f(tx * 8 + (tx ? -1.0f : 9.0f), 0.2f, ty * 8 + 1.0f);
            con.bidirectional = true;
            tile.connections.push_back(con);
            con.end = Vector3f(tx * 8 + 6.0f, 0.3f, ty * 8 + 6.0f);
            tile.connections.push_back(con);
            grid.tiles.push_back(tile);
        }
    return grid;
}

// Where the interesting words of a set lie: each entry's head, its tile's header fields and the
// first byte of each section.
struct SetLayout
{
    struct Tile
    {
        size_t entry;  // the entry's head
        size_t data;   // its tile data
        NavTileHeader header;
        NavTileSectionOffsets sections;
    };
    std::vector<Tile> tiles;
};

SetLayout Layout(const std::vector<uint8_t>& set)
{
    SetLayout layout;
    size_t at = sizeof(NavTileSetHeader);
    while (at + 8 <= set.size())
    {
        SetLayout::Tile t;
        t.entry = at;
        t.data = at + 8;
        int32_t size;
        std::memcpy(&size, &set[at + 4], 4);
        std::memcpy(&t.header, &set[t.data], sizeof(t.header));
        t.sections = NavTileSections(t.header);
        layout.tiles.push_back(t);
        at += 8 + size_t(size);
    }
    return layout;
}

void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width && at + size_t(i) < bytes.size(); ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

class NavMeshFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Good = WriteSet(FuzzInput());
        ASSERT_FALSE(m_Good.empty());
        m_Layout = Layout(m_Good);
        ASSERT_EQ(4u, m_Layout.tiles.size());
    }
    void TearDown() override { SetNavMeshAllocationHook(nullptr); }

    static bool IsStatus(NavMeshStatus s)
    {
        const bool failed = (s & kNavMeshFailure) != 0, succeeded = (s & kNavMeshSuccess) != 0;
        return failed != succeeded && (s & ~(kNavMeshFailure | kNavMeshSuccess | 0xFu)) == 0;
    }

    // Loads the bytes (from a block of exactly their size) and uses whatever mesh results.
    void Exercise(const std::vector<uint8_t>& bytes, const std::string& what)
    {
        AlignedBlob exact(bytes);
        MeshPtr mesh = NewMesh();
        g_Allocated = 0;
        SetNavMeshAllocationHook(&CountingHook);
        const NavMeshStatus status = mesh->LoadTileSet(exact.Data(), bytes.size());
        SetNavMeshAllocationHook(nullptr);
        ++m_Runs;
        ASSERT_TRUE(IsStatus(status)) << what << ": status 0x" << std::hex << status;
        // Tile copies (at most the bytes), the slots (at most one per 8 bytes) and link heads.
        const size_t perSlot = sizeof(NavMeshTile) + sizeof(DynamicLinkTable) + sizeof(void*);
        EXPECT_LE(g_Allocated, 2 * bytes.size() + (bytes.size() / 8 + 1) * perSlot + 64) << what;
        if (mesh->GetTileCount() == 0)
            return;
        ++m_Accepted;
        const float centre[3] = {8, 0.5f, 8}, extents[3] = {9, 2, 9};
        CollectVisitor visitor;
        EXPECT_EQ(kNavMeshSuccess, mesh->CollectPolygonsInBox(centre, extents, visitor));
        for (int s = 0; s < mesh->GetMaxTiles(); ++s)
        {
            const NavMeshTile* tile = mesh->TileAtIndex(s);
            if (tile->header == nullptr)
                continue;
            const float p[3] = {tile->header->bmin[0] + 2, 0.2f, tile->header->bmin[2] + 2}, e[3] = {3, 1, 3};
            float nearest[3];
            mesh->NearestPolygonInTile(tile, p, e, nearest);
            for (int k = 0; k < tile->header->polyCount; ++k)
                for (uint32_t l = tile->polys[k].firstLink, n = 0; l != kNavNullLink && n < 10000; l = tile->links[l].next, ++n)
                    ASSERT_LT(l, uint32_t(tile->header->maxLinkCount)) << what;
        }
        AddRuntimeOffMeshConnection(mesh.get(), Vector3f(3, 0.2f, 3), Vector3f(10, 0.2f, 3), 1, 1, 0);
        AddRuntimeOffMeshConnection(mesh.get(), Vector3f(2, 0.2f, 10), Vector3f(3, 0.2f, 12), 1, 1, 40);
        for (int s = 0; s < mesh->GetMaxTiles(); ++s)
            if (mesh->TileAtIndex(s)->header != nullptr)
                EXPECT_TRUE(IsStatus(mesh->ReloadTileFromSet(exact.Data(), bytes.size(), s))) << what;
        for (int s = 0; s < mesh->GetMaxTiles(); ++s)
            if (mesh->TileAtIndex(s)->header != nullptr)
                EXPECT_EQ(kNavMeshSuccess, mesh->DetachTile(mesh->TileReference(mesh->TileAtIndex(s)), nullptr, nullptr)) << what;
        EXPECT_EQ(0, mesh->GetTileCount());
    }

    std::vector<uint8_t> m_Good;
    SetLayout m_Layout;
    int m_Runs = 0;
    int m_Accepted = 0;
};

TEST_F(NavMeshFuzz, TheGoodSetLoadsWhole)
{
    Exercise(m_Good, "good");
    EXPECT_EQ(1, m_Accepted);
}

TEST_F(NavMeshFuzz, TruncationsAtEverySectionBoundary)
{
    std::vector<size_t> cuts = {0, 4, 8, 12, 39, 40, 44};
    for (const SetLayout::Tile& t : m_Layout.tiles)
    {
        const uint64_t* s = &t.sections.verts;
        for (size_t k = 0; k < sizeof(NavTileSectionOffsets) / sizeof(uint64_t); ++k)
            for (int delta : {-1, 0, 1})
                cuts.push_back(size_t(int64_t(t.data + s[k]) + delta));
        cuts.push_back(t.entry + 4);
        cuts.push_back(t.data + 52);
    }
    for (size_t cut : cuts)
        if (cut < m_Good.size())
        {
            // The set cut short, and the same cut with its entry sizes left pointing past the end.
            std::vector<uint8_t> bytes(m_Good.begin(), m_Good.begin() + long(cut));
            Exercise(bytes, "cut at " + std::to_string(cut));
        }
    EXPECT_GT(m_Runs, 40);
}

TEST_F(NavMeshFuzz, TheHundredThousandDamagedCopies)
{
    std::mt19937 random(20261230u);
    const int kMutations = 100000;
    // Header fields that count (offsets in the tile header) and the values they are set to.
    const size_t countFields[] = {24, 28, 32, 36, 40, 44, 48, 52, 56};
    for (int i = 0; i < kMutations; ++i)
    {
        std::vector<uint8_t> bytes = m_Good;
        const SetLayout::Tile& t = m_Layout.tiles[random() % m_Layout.tiles.size()];
        const NavTileHeader& h = t.header;
        const NavTileSectionOffsets& s = t.sections;
        std::string what;
        const int kind = int(random() % 10);
        const uint32_t specials[] = {0xFFFFFFFFu, 0x7FFFFFFFu, uint32_t(bytes.size()), 0x80000000u, 0u, 1u};
        const uint32_t special = specials[random() % 6];
        switch (kind)
        {
            case 0:  // flipped bytes
            {
                const int flips = 1 + int(random() % 3);
                for (int f = 0; f < flips; ++f)
                    bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
                what = "flipped bytes";
                break;
            }
            case 1:  // a count of the tile, the set or an entry
            {
                const int which = int(random() % 11);
                if (which < 9)
                    Put(bytes, t.data + countFields[which], special, 4);
                else if (which == 9)
                    Put(bytes, 8, special, 4);
                else
                    Put(bytes, t.entry + 4, special, 4);
                what = "count " + std::to_string(which) + " = " + std::to_string(special);
                break;
            }
            case 2:  // a polygon's vertex index
            {
                const size_t at = t.data + s.polys + (random() % uint32_t(h.polyCount)) * 36 + 4 + 2 * (random() % 6);
                Put(bytes, at, random() % 2 ? uint32_t(h.vertCount + int(random() % 4)) : uint32_t(random()), 2);
                what = "vertex index";
                break;
            }
            case 3:  // a neighbour code
            {
                const size_t at = t.data + s.polys + (random() % uint32_t(h.polyCount)) * 36 + 16 + 2 * (random() % 6);
                const uint32_t codes[] = {uint32_t(h.polyCount + 1), uint32_t(h.polyCount), 0x7FFF, 0x8008, 0x80FF,
                                          uint32_t(0x8100 | (random() % 8)), uint32_t(random())};
                Put(bytes, at, codes[random() % 7], 2);
                what = "neighbour code";
                break;
            }
            case 4:  // vertex count or area
            {
                const size_t poly = t.data + s.polys + (random() % uint32_t(h.polyCount)) * 36;
                if (random() % 2)
                {
                    const uint32_t counts[] = {0, 7, 255, 1, 2};
                    Put(bytes, poly + 32, counts[random() % 5], 1);
                    what = "vertex count";
                }
                else
                {
                    Put(bytes, poly + 33, uint32_t(32 + random() % 32) | (bytes[poly + 33] & 0xC0), 1);
                    what = "area";
                }
                break;
            }
            case 5:  // links: the stored pool and the polygons' first links, which the mesh rebuilds
            {
                if (h.maxLinkCount > 0)
                    Put(bytes, t.data + s.links + (random() % uint32_t(h.maxLinkCount)) * 12 + 4 * (random() % 3), uint32_t(random()), 4);
                Put(bytes, t.data + s.polys + (random() % uint32_t(h.polyCount)) * 36, uint32_t(random()), 4);
                what = "links";
                break;
            }
            case 6:  // detail meshes and triangles
            {
                if (h.detailMeshCount > 0 && random() % 2)
                {
                    const size_t dm = t.data + s.detailMeshes + (random() % uint32_t(h.detailMeshCount)) * 12;
                    const size_t field = random() % 4;
                    Put(bytes, dm + (field < 2 ? field * 4 : 8 + (field - 2) * 2),
                        random() % 2 ? special : uint32_t(random() % 64), field < 2 ? 4 : 2);
                }
                else if (h.detailTriCount > 0)
                    Put(bytes, t.data + s.detailTris + (random() % uint32_t(h.detailTriCount)) * 8 + 2 * (random() % 3),
                        uint32_t(random() % 16), 2);
                what = "detail";
                break;
            }
            case 7:  // the bounds tree
            {
                if (h.bvNodeCount > 0)
                {
                    const size_t node = t.data + s.bvTree + (random() % uint32_t(h.bvNodeCount)) * 16;
                    if (random() % 2)
                        Put(bytes, node + 12, random() % 2 ? special : uint32_t(-int32_t(random() % 64)), 4);
                    else
                        Put(bytes, node + 2 * (random() % 6), uint32_t(random()), 2);
                }
                what = "tree";
                break;
            }
            case 8:  // off-mesh records
            {
                const size_t con = t.data + s.offMeshCons + (random() % uint32_t(h.offMeshConCount)) * 40;
                const size_t fields[] = {24, 28, 32, 34, 35, 0, 16};
                const size_t f = fields[random() % 7];
                Put(bytes, con + f, random() % 2 ? special : uint32_t(random()), f == 32 ? 2 : f >= 34 ? 1 : 4);
                what = "off-mesh record";
                break;
            }
            default:  // a truncation anywhere
            {
                bytes.resize(random() % bytes.size());
                what = "truncated";
                break;
            }
        }
        Exercise(bytes, "mutation " + std::to_string(i) + " (" + what + ")");
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(kMutations, m_Runs);
    EXPECT_GT(m_Accepted, kMutations / 20) << "enough mutations pass validation to exercise the mesh";
}

TEST_F(NavMeshFuzz, DamagedTilesAttachedAlone)
{
    std::mt19937 random(7);
    const SetLayout::Tile& t = m_Layout.tiles[0];
    int32_t size;
    std::memcpy(&size, &m_Good[t.entry + 4], 4);
    const std::vector<uint8_t> good(m_Good.begin() + long(t.data), m_Good.begin() + long(t.data) + size);
    for (int i = 0; i < 2000; ++i)
    {
        std::vector<uint8_t> bytes = good;
        for (int f = 0; f < 4; ++f)
            bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
        if (i % 3 == 0)
            bytes.resize(random() % bytes.size());
        AlignedBlob blob(bytes);
        MeshPtr mesh = NewMesh();
        NavGridParams params = {{0, 0, 0}, 8.0f, 8.0f, 4, 256};
        ASSERT_EQ(kNavMeshSuccess, mesh->InitGrid(params, 4));
        NavMeshPolyRef ref = 0;
        const NavMeshStatus status = mesh->AttachTile(blob.Data(), blob.Size(), 0, 0, &ref);
        ASSERT_TRUE(IsStatus(status));
        if (NavMeshStatusFailed(status))
        {
            EXPECT_EQ(0, mesh->GetTileCount());
            continue;
        }
        EXPECT_EQ(kNavMeshSuccess, mesh->DetachTile(ref, nullptr, nullptr));
    }
}
}
