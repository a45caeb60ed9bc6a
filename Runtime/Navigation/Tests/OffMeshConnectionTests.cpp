// Run-time off-mesh connections over a 3 x 3 grid of flat tiles (2 x 2 quads of 2 units each):
// the links of a connection inside one tile and into each neighbour, what detaching either tile
// drops, the refusals, pool growth and allocation failures, removal, the change counter, and
// the accessors of both kinds of connection.

#include "Runtime/Navigation/Tests/NavTestSupport.h"

using namespace navtest;

namespace
{
// Landing points come from the closest-point routine: equal to a few float steps.
#define EXPECT_POINT_NEAR(expected, actual)                                                          \
    do                                                                                               \
    {                                                                                                \
        const Vector3f e_ = (expected), a_ = (actual);                                               \
        EXPECT_NEAR(e_.x, a_.x, 1e-5f);                                                              \
        EXPECT_NEAR(e_.y, a_.y, 1e-5f);                                                              \
        EXPECT_NEAR(e_.z, a_.z, 1e-5f);                                                              \
    } while (0)

NavTileWriterInput FlatGrid()
{
    NavTileWriterInput grid = Grid(4.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            grid.tiles.push_back(GridTile(grid, x, y, 2, 2));
    return grid;
}

class RuntimeConnections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Set = WriteSet(FlatGrid());
        m_Mesh = LoadSet(m_Set);
    }
    void TearDown() override { SetNavMeshAllocationHook(nullptr); }

    NavMeshTile* Tile(int x, int y) const { return m_Mesh->FindTile(x, y, 0); }
    // Polygon q (0..3: x then z) of tile (x, y).
    NavMeshPolyRef Poly(int x, int y, int q) const { return m_Mesh->PolyRefBase(Tile(x, y)) | uint32_t(q); }
    std::vector<NavPolyLink> Links(NavMeshPolyRef ref) const
    {
        return RuntimeLinks(*m_Mesh, m_Mesh->TileAtIndex(int(m_Mesh->DecodeTileIndex(ref))), ref);
    }
    int LinksTowards(NavMeshPolyRef poly, NavMeshPolyRef connection) const
    {
        int n = 0;
        for (const NavPolyLink& l : Links(poly))
            n += l.ref == connection ? 1 : 0;
        return n;
    }
    NavMeshPolyRef Add(Vector3f start, Vector3f end, uint32_t user = 5, int bidirectional = 1, uint8_t area = 3)
    {
        return AddRuntimeOffMeshConnection(m_Mesh.get(), start, end, user, bidirectional, area);
    }

    std::vector<uint8_t> m_Set;
    MeshPtr m_Mesh;
};

TEST_F(RuntimeConnections, AConnectionInsideItsTileLinksBothLandingPolygonsThere)
{
    const uint32_t counter = m_Mesh->GetChangeCounter();
    EXPECT_EQ(1u, counter);
    const NavMeshPolyRef ref = Add(Vector3f(5, 0.2f, 5), Vector3f(7, -0.1f, 7), 42, 1, 3);
    ASSERT_NE(0u, ref);
    EXPECT_EQ(counter + 1, m_Mesh->GetChangeCounter());
    const NavMeshTile* tile = Tile(1, 1);
    EXPECT_EQ(uint32_t(m_Mesh->SlotIndex(tile)), m_Mesh->DecodeTileIndex(ref));
    EXPECT_EQ(uint32_t(tile->header->polyCount), m_Mesh->DecodePolyIndex(ref)) << "the first index past the polygons";
    EXPECT_TRUE(IsRuntimeOffMeshConnectionReference(m_Mesh.get(), ref));
    EXPECT_FALSE(m_Mesh->IsPolygonReferenceValid(ref));

    const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(m_Mesh.get(), ref);
    ASSERT_NE(nullptr, con);
    EXPECT_EQ(0xFF, con->side);
    EXPECT_EQ(1, con->bidirectional);
    EXPECT_EQ(42u, con->userValue);
    EXPECT_FLOAT_EQ(tile->header->walkableRadius, con->radius);
    EXPECT_FLOAT_EQ(-1.0f, con->costOverride);
    EXPECT_EQ(1u << 3, con->areaMask);
    EXPECT_FLOAT_EQ(0.2f, con->startPos[1]) << "positions as requested";
    EXPECT_NEAR(0.0f, con->startLanding[1], 1e-5f) << "landing points on the surface";
    EXPECT_NEAR(7.0f, con->endLanding[0], 1e-5f);

    // The connection's own links: the end pushed last, so first.
    const NavMeshPolyRef startPoly = Poly(1, 1, 0), endPoly = Poly(1, 1, 3);
    const std::vector<NavPolyLink> own = Links(ref);
    ASSERT_EQ(2u, own.size());
    EXPECT_EQ(endPoly, own[0].ref);
    EXPECT_EQ(1, own[0].edge);
    EXPECT_EQ(startPoly, own[1].ref);
    EXPECT_EQ(0, own[1].edge);
    for (const NavPolyLink& l : own)
    {
        EXPECT_EQ(0xFF, l.side);
        EXPECT_EQ(0, l.bmin);
        EXPECT_EQ(0, l.bmax);
    }
    // The landing polygons' links, both in this tile; the way back has side 0xFF, not 3.
    ASSERT_EQ(1u, Links(startPoly).size());
    EXPECT_EQ(0, Links(startPoly)[0].edge);
    EXPECT_EQ(0xFF, Links(startPoly)[0].side);
    ASSERT_EQ(1u, Links(endPoly).size());
    EXPECT_EQ(ref, Links(endPoly)[0].ref);
    EXPECT_EQ(1, Links(endPoly)[0].edge);
    EXPECT_EQ(0xFF, Links(endPoly)[0].side);

    uint32_t user = 0;
    uint16_t type = 9;
    bool active = false;
    ASSERT_TRUE(GetOffMeshConnectionInfo(m_Mesh.get(), ref, user, type, active));
    EXPECT_EQ(42u, user);
    EXPECT_EQ(0, type);
    EXPECT_TRUE(active);
    Vector3f a, b;
    ASSERT_EQ(kNavMeshSuccess, OffMeshConnectionEndPoints(m_Mesh.get(), startPoly, ref, a, b));
    EXPECT_POINT_NEAR(Vector3f(5, 0, 5), a);
    EXPECT_POINT_NEAR(Vector3f(7, 0, 7), b);
    ASSERT_EQ(kNavMeshSuccess, OffMeshConnectionEndPoints(m_Mesh.get(), endPoly, ref, a, b));
    EXPECT_POINT_NEAR(Vector3f(7, 0, 7), a);
    EXPECT_POINT_NEAR(Vector3f(5, 0, 5), b);
    EXPECT_EQ(kNavMeshFailure, OffMeshConnectionEndPoints(m_Mesh.get(), Poly(1, 1, 1), ref, a, b));
    EXPECT_TRUE(IsLinkedToRuntimeConnection(m_Mesh.get(), startPoly, ref));
    EXPECT_TRUE(IsLinkedToRuntimeConnection(m_Mesh.get(), endPoly, ref));
    EXPECT_FALSE(IsLinkedToRuntimeConnection(m_Mesh.get(), Poly(1, 1, 1), ref));
    EXPECT_TRUE(IsLinkedToRuntimeConnection(m_Mesh.get(), Poly(1, 1, 1), Poly(1, 1, 2))) << "not a run-time connection";
}

TEST_F(RuntimeConnections, OneWayConnectionsHaveNoWayBack)
{
    const NavMeshPolyRef ref = Add(Vector3f(5, 0, 5), Vector3f(7, 0, 7), 1, 0, 0);
    ASSERT_NE(0u, ref);
    EXPECT_EQ(1, LinksTowards(Poly(1, 1, 0), ref));
    EXPECT_EQ(0, LinksTowards(Poly(1, 1, 3), ref));
    EXPECT_FALSE(IsLinkedToRuntimeConnection(m_Mesh.get(), Poly(1, 1, 3), ref));
}

class RuntimeConnectionSides : public RuntimeConnections, public ::testing::WithParamInterface<int>
{
};

TEST_P(RuntimeConnectionSides, AConnectionIntoANeighbourLinksBackFromTheOppositeSide)
{
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDz[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int side = GetParam();
    const Vector3f start(5, 0, 5);
    const Vector3f end(5 + 4.0f * kDx[side], 0, 5 + 4.0f * kDz[side]);
    const NavMeshPolyRef ref = Add(start, end);
    ASSERT_NE(0u, ref);
    const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(m_Mesh.get(), ref);
    EXPECT_EQ(side, con->side);
    NavMeshTile* neighbour = Tile(1 + kDx[side], 1 + kDz[side]);
    const NavMeshPolyRef endPoly = m_Mesh->PolyRefBase(neighbour) | 0;
    ASSERT_EQ(1, LinksTowards(endPoly, ref));
    EXPECT_EQ((side + 4) & 7, Links(endPoly)[0].side);
    EXPECT_EQ(1, Links(endPoly)[0].edge);
    EXPECT_EQ(endPoly, Links(ref)[0].ref);
    // Detaching the neighbour drops the way back; the connection stays with its start tile.
    ASSERT_EQ(kNavMeshSuccess, m_Mesh->DetachTile(m_Mesh->TileReference(neighbour), nullptr, nullptr));
    EXPECT_NE(nullptr, FindRuntimeOffMeshConnection(m_Mesh.get(), ref));
    ASSERT_EQ(kNavMeshSuccess, m_Mesh->ReloadTileFromSet(m_Set.data(), m_Set.size(), m_Mesh->SlotIndex(neighbour)));
    EXPECT_TRUE(Links(m_Mesh->PolyRefBase(neighbour) | 0).empty());
}

INSTANTIATE_TEST_SUITE_P(OffMeshConnections, RuntimeConnectionSides, ::testing::Range(0, 8));

TEST_F(RuntimeConnections, DetachingTheStartTileDropsTheConnectionAndItsWayBack)
{
    const NavMeshPolyRef ref = Add(Vector3f(5, 0, 5), Vector3f(9, 0, 5));
    ASSERT_NE(0u, ref);
    const NavMeshPolyRef endPoly = Poly(2, 1, 0);
    ASSERT_EQ(1, LinksTowards(endPoly, ref));
    ASSERT_EQ(kNavMeshSuccess, m_Mesh->DetachTile(m_Mesh->TileReference(Tile(1, 1)), nullptr, nullptr));
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(m_Mesh.get(), ref));
    EXPECT_TRUE(Links(endPoly).empty());
    uint32_t user;
    EXPECT_EQ(kNavMeshFailure, GetOffMeshConnectionUserValue(m_Mesh.get(), ref, user));
}

TEST_F(RuntimeConnections, DetachingTheMinusXPlusZNeighbourKeepsAnInTileConnectionBothWays)
{
    const NavMeshPolyRef ref = Add(Vector3f(5, 0, 5), Vector3f(7, 0, 7));
    ASSERT_NE(0u, ref);
    ASSERT_EQ(kNavMeshSuccess, m_Mesh->DetachTile(m_Mesh->TileReference(Tile(0, 2)), nullptr, nullptr));
    EXPECT_EQ(1, LinksTowards(Poly(1, 1, 3), ref));
    EXPECT_TRUE(IsLinkedToRuntimeConnection(m_Mesh.get(), Poly(1, 1, 3), ref));
    Vector3f a, b;
    EXPECT_EQ(kNavMeshSuccess, OffMeshConnectionEndPoints(m_Mesh.get(), Poly(1, 1, 3), ref, a, b));
    EXPECT_POINT_NEAR(Vector3f(7, 0, 7), a);
}

struct ConnectionRefusalCase
{
    const char* name;
    Vector3f start, end;
};

class RuntimeConnectionRefusals : public RuntimeConnections, public ::testing::WithParamInterface<ConnectionRefusalCase>
{
};

TEST_P(RuntimeConnectionRefusals, AnswersZeroAndChangesNothing)
{
    const uint32_t counter = m_Mesh->GetChangeCounter();
    EXPECT_EQ(0u, Add(GetParam().start, GetParam().end)) << GetParam().name;
    EXPECT_EQ(counter, m_Mesh->GetChangeCounter());
    for (int s = 0; s < 9; ++s)
        EXPECT_EQ(-1, m_Mesh->GetDynamicLinkTable(s).firstConnection);
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    OffMeshConnections, RuntimeConnectionRefusals,
    ::testing::Values(ConnectionRefusalCase{"StartOutsideEveryTile", Vector3f(-3, 0, 5), Vector3f(1, 0, 5)},
                      ConnectionRefusalCase{"EndInACellWithoutTile", Vector3f(11, 0, 5), Vector3f(13, 0, 5)},
                      ConnectionRefusalCase{"EndTwoCellsAway", Vector3f(5, 0, 5), Vector3f(13, 0, 5)},
                      ConnectionRefusalCase{"StartAboveTheClimb", Vector3f(5, 0.6f, 5), Vector3f(7, 0, 7)},
                      ConnectionRefusalCase{"EndBelowTheClimb", Vector3f(5, 0, 5), Vector3f(7, -0.6f, 7)},
                      ConnectionRefusalCase{"NaNStart", Vector3f(kNaN, 0, 5), Vector3f(7, 0, 7)},
                      ConnectionRefusalCase{"InfiniteEnd", Vector3f(5, 0, 5), Vector3f(7, kInf, 7)},
                      ConnectionRefusalCase{"NegativeInfiniteStart", Vector3f(5, 0, -kInf), Vector3f(7, 0, 7)}),
    [](const ::testing::TestParamInfo<ConnectionRefusalCase>& info) { return info.param.name; });

TEST(OffMeshConnections, EndsFartherThanTheRadiusFromTheSurfaceAreRefused)
{
    // One quad in the middle of its tile: the rest of the cell is off the mesh.
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile tile;
    tile.polygons.push_back(Quad(1, 1, 3, 3));
    grid.tiles.push_back(tile);
    MeshPtr mesh = LoadSet(WriteSet(grid));
    EXPECT_NE(0u, AddRuntimeOffMeshConnection(mesh.get(), Vector3f(1.5f, 0, 1.5f), Vector3f(3.4f, 0, 2), 0, 1, 0))
        << "0.4 from the quad, within the radius 0.5";
    EXPECT_EQ(0u, AddRuntimeOffMeshConnection(mesh.get(), Vector3f(1.5f, 0, 1.5f), Vector3f(3.6f, 0, 2), 0, 1, 0));
    EXPECT_EQ(0u, AddRuntimeOffMeshConnection(mesh.get(), Vector3f(0.4f, 0, 0.4f), Vector3f(2, 0, 2), 0, 1, 0));
    MeshPtr empty = LoadSet(std::vector<uint8_t>(WriteSet(Grid(4.0f))));
    EXPECT_EQ(0, empty->GetTileCount());
    EXPECT_EQ(0u, AddRuntimeOffMeshConnection(empty.get(), Vector3f(1, 0, 1), Vector3f(2, 0, 2), 0, 1, 0));
    EXPECT_EQ(0u, AddRuntimeOffMeshConnection(nullptr, Vector3f(1, 0, 1), Vector3f(2, 0, 2), 0, 1, 0));
}

TEST_F(RuntimeConnections, PoolsGrowFromZeroToFourEightAndSixteenKeepingLiveConnections)
{
    const DynamicLinkTable& table = m_Mesh->GetDynamicLinkTable(m_Mesh->SlotIndex(Tile(1, 1)));
    EXPECT_EQ(0, table.connections.capacity);
    std::vector<NavMeshPolyRef> refs;
    std::vector<int> capacities;
    for (int i = 0; i < 16; ++i)
    {
        refs.push_back(Add(Vector3f(4.5f + 0.1f * i, 0, 5), Vector3f(7, 0, 7), uint32_t(100 + i)));
        ASSERT_NE(0u, refs.back());
        capacities.push_back(table.connections.capacity);
    }
    EXPECT_EQ(4, capacities[0]);
    EXPECT_EQ(4, capacities[3]);
    EXPECT_EQ(8, capacities[4]);
    EXPECT_EQ(16, capacities[8]);
    EXPECT_EQ(16, capacities[15]);
    EXPECT_GE(table.links.capacity, 48);
    for (int i = 0; i < 16; ++i)
    {
        const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(m_Mesh.get(), refs[size_t(i)]);
        ASSERT_NE(nullptr, con) << i;
        EXPECT_EQ(uint32_t(100 + i), con->userValue);
        EXPECT_EQ(2u, Links(refs[size_t(i)]).size());
        EXPECT_EQ(1, LinksTowards(Poly(1, 1, 3), refs[size_t(i)]));
    }
}

int g_AllocationsLeft = 0;
bool CountdownHook(size_t)
{
    return g_AllocationsLeft-- > 0;
}

class RuntimeConnectionAllocationFailure : public RuntimeConnections, public ::testing::WithParamInterface<int>
{
};

TEST_P(RuntimeConnectionAllocationFailure, AFailedGrowthAddsNothing)
{
    // The first connection into the neighbour grows three pools: connections and links of the start
    // slot, links of the end slot.
    const Vector3f start(5, 0, 5), end(9, 0, 5);
    g_AllocationsLeft = GetParam();
    SetNavMeshAllocationHook(&CountdownHook);
    const uint32_t counter = m_Mesh->GetChangeCounter();
    EXPECT_EQ(0u, Add(start, end));
    SetNavMeshAllocationHook(nullptr);
    EXPECT_EQ(counter, m_Mesh->GetChangeCounter());
    const DynamicLinkTable& startTable = m_Mesh->GetDynamicLinkTable(m_Mesh->SlotIndex(Tile(1, 1)));
    EXPECT_EQ(-1, startTable.firstConnection);
    EXPECT_TRUE(Links(Poly(1, 1, 0)).empty());
    EXPECT_TRUE(Links(Poly(2, 1, 0)).empty());
    // With memory back, the same connection is added.
    const NavMeshPolyRef ref = Add(start, end);
    ASSERT_NE(0u, ref);
    EXPECT_EQ(1, LinksTowards(Poly(2, 1, 0), ref));
}

INSTANTIATE_TEST_SUITE_P(OffMeshConnections, RuntimeConnectionAllocationFailure, ::testing::Values(0, 1, 2));

TEST_F(RuntimeConnections, RemovingTwiceChangesNoListTheSecondTime)
{
    const NavMeshPolyRef a = Add(Vector3f(5, 0, 5), Vector3f(9, 0, 5), 1);
    const NavMeshPolyRef b = Add(Vector3f(5, 0, 5), Vector3f(7, 0, 7), 2);
    ASSERT_NE(0u, a);
    ASSERT_NE(0u, b);
    const uint32_t counter = m_Mesh->GetChangeCounter();
    RemoveRuntimeOffMeshConnection(m_Mesh.get(), a);
    EXPECT_EQ(counter + 1, m_Mesh->GetChangeCounter());
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(m_Mesh.get(), a));
    EXPECT_EQ(0, LinksTowards(Poly(1, 1, 0), a));
    EXPECT_EQ(0, LinksTowards(Poly(2, 1, 0), a));
    const std::vector<NavPolyLink> startLinks = Links(Poly(1, 1, 0));
    ASSERT_EQ(1u, startLinks.size());
    EXPECT_EQ(b, startLinks[0].ref);
    const DynamicLinkTable& table = m_Mesh->GetDynamicLinkTable(m_Mesh->SlotIndex(Tile(1, 1)));
    const int freeLinks = table.links.freeCount, freeConnections = table.connections.freeCount;
    RemoveRuntimeOffMeshConnection(m_Mesh.get(), a);
    EXPECT_EQ(counter + 2, m_Mesh->GetChangeCounter()) << "the counter still advances";
    EXPECT_EQ(freeLinks, table.links.freeCount);
    EXPECT_EQ(freeConnections, table.connections.freeCount);
    EXPECT_EQ(b, Links(Poly(1, 1, 0))[0].ref);
    EXPECT_EQ(1, LinksTowards(Poly(1, 1, 3), b));
    EXPECT_NE(nullptr, FindRuntimeOffMeshConnection(m_Mesh.get(), b));
    // A reference whose tile does not resolve changes nothing, not even the counter.
    RemoveRuntimeOffMeshConnection(m_Mesh.get(), 0);
    EXPECT_EQ(counter + 2, m_Mesh->GetChangeCounter());
}

TEST_F(RuntimeConnections, ARemovedReferenceIsRefusedByEveryAccessorAfterANewAdd)
{
    const NavMeshPolyRef a = Add(Vector3f(5, 0, 5), Vector3f(7, 0, 7), 1);
    RemoveRuntimeOffMeshConnection(m_Mesh.get(), a);
    const NavMeshPolyRef b = Add(Vector3f(5, 0, 5), Vector3f(7, 0, 7), 2);
    ASSERT_NE(0u, b);
    EXPECT_NE(a, b) << "the oldest free item is handed out first";
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(m_Mesh.get(), a));
    uint32_t user = 0;
    uint16_t type = 0;
    bool active = false;
    EXPECT_EQ(kNavMeshFailure, GetOffMeshConnectionUserValue(m_Mesh.get(), a, user));
    EXPECT_FALSE(GetOffMeshConnectionInfo(m_Mesh.get(), a, user, type, active));
    EXPECT_EQ(kNavMeshFailure, SetOffMeshConnectionCostOverride(m_Mesh.get(), a, 3.0f));
    Vector3f p, q;
    EXPECT_EQ(kNavMeshFailure, OffMeshConnectionEndPoints(m_Mesh.get(), Poly(1, 1, 0), a, p, q));
    EXPECT_EQ(nullptr, FirstRuntimeLink(m_Mesh.get(), Tile(1, 1), a));
    EXPECT_FALSE(IsLinkedToRuntimeConnection(m_Mesh.get(), Poly(1, 1, 0), a));
    ASSERT_EQ(kNavMeshSuccess, GetOffMeshConnectionUserValue(m_Mesh.get(), b, user));
    EXPECT_EQ(2u, user);
}

TEST_F(RuntimeConnections, TheChangeCounterSkipsZero)
{
    TiledNavMeshTestAccess::SetChangeCounter(*m_Mesh, 0xFFFFFFFFu);
    const NavMeshPolyRef ref = Add(Vector3f(5, 0, 5), Vector3f(7, 0, 7));
    ASSERT_NE(0u, ref);
    EXPECT_EQ(1u, m_Mesh->GetChangeCounter());
    TiledNavMeshTestAccess::SetChangeCounter(*m_Mesh, 0xFFFFFFFFu);
    RemoveRuntimeOffMeshConnection(m_Mesh.get(), ref);
    EXPECT_EQ(1u, m_Mesh->GetChangeCounter());
}

TEST_F(RuntimeConnections, ResettingDropsEveryConnectionAndLink)
{
    const NavMeshPolyRef a = Add(Vector3f(5, 0, 5), Vector3f(9, 0, 5));
    const NavMeshPolyRef b = Add(Vector3f(1, 0, 1), Vector3f(3, 0, 3));
    ASSERT_NE(0u, a);
    ASSERT_NE(0u, b);
    ResetRuntimeOffMeshConnections(m_Mesh.get());
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(m_Mesh.get(), a));
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(m_Mesh.get(), b));
    EXPECT_TRUE(Links(Poly(1, 1, 0)).empty());
    EXPECT_TRUE(Links(Poly(2, 1, 0)).empty());
    EXPECT_TRUE(Links(Poly(0, 0, 3)).empty());
    EXPECT_EQ(a, Add(Vector3f(5, 0, 5), Vector3f(9, 0, 5))) << "the pools start over";
}

TEST_F(RuntimeConnections, CostOverridesAndUserValuesOfRunTimeConnections)
{
    const NavMeshPolyRef ref = Add(Vector3f(5, 0, 5), Vector3f(7, 0, 7), 11);
    const RuntimeOffMeshConnection* con = FindRuntimeOffMeshConnection(m_Mesh.get(), ref);
    EXPECT_EQ(kNavMeshSuccess, SetOffMeshConnectionCostOverride(m_Mesh.get(), ref, 2.5f));
    EXPECT_FLOAT_EQ(2.5f, con->costOverride);
    EXPECT_EQ(kNavMeshSuccess, SetOffMeshConnectionCostOverride(m_Mesh.get(), ref, -0.01f));
    EXPECT_FLOAT_EQ(-1.0f, con->costOverride);
    uint32_t user = 0;
    EXPECT_EQ(kNavMeshSuccess, GetOffMeshConnectionUserValue(m_Mesh.get(), ref, user));
    EXPECT_EQ(11u, user);
    EXPECT_EQ(kNavMeshFailure, SetOffMeshConnectionUserValue(m_Mesh.get(), ref, 5)) << "baked connections only";
    EXPECT_EQ(kNavMeshFailure, SetOffMeshConnectionActive(m_Mesh.get(), ref, false)) << "baked connections only";
    EXPECT_EQ(-1, OffMeshConnectionIndex(m_Mesh.get(), ref));
    EXPECT_FALSE(FindOffMeshConnection(m_Mesh.get(), ref, nullptr, nullptr));
}

TEST(OffMeshConnections, BakedConnectionsThroughTheAccessors)
{
    NavTileWriterInput grid = Grid(4.0f);
    NavTileWriterTile tile = GridTile(grid, 0, 0, 2, 2);
    NavTileWriterConnection con;
    con.start = Vector3f(1, 0, 1);
    con.end = Vector3f(3, 0, 3);
    con.area = 5;
    con.userId = 900;
    con.connectionType = 17;
    con.bidirectional = true;
    tile.connections.push_back(con);
    grid.tiles.push_back(tile);
    MeshPtr mesh = LoadSet(WriteSet(grid));
    const NavMeshTile* t = mesh->TileAtIndex(0);
    const NavMeshPolyRef ref = OffMeshConnectionReference(mesh.get(), 0, 0);
    EXPECT_EQ(mesh->PolyRefBase(t) | 4, ref);
    EXPECT_EQ(0u, OffMeshConnectionReference(mesh.get(), 0, 1));
    EXPECT_EQ(0u, OffMeshConnectionReference(mesh.get(), 3, 0));
    EXPECT_EQ(0, OffMeshConnectionIndex(mesh.get(), ref));
    EXPECT_EQ(-1, OffMeshConnectionIndex(mesh.get(), mesh->PolyRefBase(t) | 1));
    const NavOffMeshConnection* record = nullptr;
    const NavPolygon* poly = nullptr;
    ASSERT_TRUE(FindOffMeshConnection(mesh.get(), ref, &record, &poly));
    EXPECT_EQ(&t->offMeshCons[0], record);
    EXPECT_EQ(&t->polys[4], poly);
    EXPECT_EQ(1u << 5, poly->flags);

    uint32_t user = 0;
    uint16_t type = 0;
    bool active = false;
    ASSERT_TRUE(GetOffMeshConnectionInfo(mesh.get(), ref, user, type, active));
    EXPECT_EQ(900u, user);
    EXPECT_EQ(17, type);
    EXPECT_TRUE(active);
    EXPECT_EQ(kNavMeshSuccess, SetOffMeshConnectionUserValue(mesh.get(), ref, 901));
    EXPECT_EQ(kNavMeshSuccess, GetOffMeshConnectionUserValue(mesh.get(), ref, user));
    EXPECT_EQ(901u, user);

    const uint32_t counter = mesh->GetChangeCounter();
    EXPECT_EQ(kNavMeshSuccess, SetOffMeshConnectionActive(mesh.get(), ref, false));
    EXPECT_EQ(0u, poly->flags);
    ASSERT_TRUE(GetOffMeshConnectionInfo(mesh.get(), ref, user, type, active));
    EXPECT_FALSE(active);
    EXPECT_EQ(kNavMeshSuccess, SetOffMeshConnectionActive(mesh.get(), ref, true));
    EXPECT_EQ(1u << 5, poly->flags);
    EXPECT_EQ(kNavMeshSuccess, SetOffMeshConnectionCostOverride(mesh.get(), ref, -7.0f));
    EXPECT_FLOAT_EQ(-1.0f, record->costOverride);
    EXPECT_EQ(kNavMeshSuccess, SetOffMeshConnectionCostOverride(mesh.get(), ref, 4.0f));
    EXPECT_FLOAT_EQ(4.0f, record->costOverride);
    EXPECT_EQ(counter + 4, mesh->GetChangeCounter());

    // End points follow the direction of travel from either landing polygon.
    const NavMeshPolyRef startPoly = mesh->PolyRefBase(t) | 0, endPoly = mesh->PolyRefBase(t) | 3;
    Vector3f a, b;
    ASSERT_EQ(kNavMeshSuccess, OffMeshConnectionEndPoints(mesh.get(), startPoly, ref, a, b));
    EXPECT_POINT_NEAR(Vector3f(1, 0, 1), a);
    EXPECT_POINT_NEAR(Vector3f(3, 0, 3), b);
    ASSERT_EQ(kNavMeshSuccess, OffMeshConnectionEndPoints(mesh.get(), endPoly, ref, a, b));
    EXPECT_POINT_NEAR(Vector3f(3, 0, 3), a);
    EXPECT_POINT_NEAR(Vector3f(1, 0, 1), b);
    EXPECT_EQ(kNavMeshFailure, OffMeshConnectionEndPoints(mesh.get(), startPoly, startPoly, a, b)) << "a ground polygon";
    EXPECT_FALSE(FindOffMeshConnection(mesh.get(), mesh->PolyRefBase(t) | 2, nullptr, nullptr));
    EXPECT_EQ(kNavMeshFailure, SetOffMeshConnectionUserValue(mesh.get(), startPoly, 1));
}
}
