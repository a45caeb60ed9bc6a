// The navigation manager and the scene's settings: the entry lists, loading and unloading the
// crowd, the presets, the frame (paused or not), costs forwarded from the layer table, and the
// settings' hand-over of the asset's mesh.

#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

#include "Runtime/Navigation/NavMesh/OffMeshConnections.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

using namespace navmodule;
using namespace navtest;

namespace
{
NavTileWriterInput Room()
{
    NavTileWriterInput grid = Grid(8.0f);
    grid.tiles.push_back(GridTile(grid, 0, 0, 2, 2));
    return grid;
}

// The process's manager, left without crowd, entries or carving after each test.
class NavManager : public ::testing::Test
{
protected:
    NavMeshManager& manager = *GetNavMeshManager();
    void TearDown() override
    {
        manager.UnloadNavMesh();
        manager.SetCarving(nullptr);
        SetManagerPtrInContext(ManagerSlot::NavMeshSettings, nullptr);
        Time::SetTimeScale(GetTimeManager(), 1.0f);
        GetTimeManager().SetCaptureFramerate(0);
    }
    // One frame of the time manager: a delta of 0.02 x scale.
    void Frame(float scale)
    {
        TimeManager& time = GetTimeManager();
        Time::SetTimeScale(time, scale);
        time.SetCaptureFramerate(50);
        time.Update();
        time.Update();
    }
};

TEST_F(NavManager, UnregisteringTheMiddleEntryMovesTheLastIntoItsPlace)
{
    CountingAgent a, b, c;
    manager.RegisterAgent(a, a.m_ManagerIndex);
    manager.RegisterAgent(b, b.m_ManagerIndex);
    manager.RegisterAgent(c, c.m_ManagerIndex);
    EXPECT_EQ(2, c.m_ManagerIndex);
    manager.UnregisterAgent(b.m_ManagerIndex);
    EXPECT_EQ(-1, b.m_ManagerIndex);
    EXPECT_EQ(1, c.m_ManagerIndex);
    ASSERT_EQ(2u, manager.GetAgents().size());
    EXPECT_EQ(&c, manager.GetAgents()[1]);
    manager.UnregisterAgent(c.m_ManagerIndex);
    manager.UnregisterAgent(a.m_ManagerIndex);
    EXPECT_TRUE(manager.GetAgents().empty());

    CountingLink l1, l2;
    manager.RegisterOffMeshLink(l1, l1.m_ManagerIndex);
    manager.RegisterOffMeshLink(l2, l2.m_ManagerIndex);
    manager.UnregisterOffMeshLink(l1.m_ManagerIndex);
    EXPECT_EQ(0, l2.m_ManagerIndex);
    manager.UnregisterOffMeshLink(l2.m_ManagerIndex);
    CountingObstacle o;
    manager.RegisterObstacle(o, o.m_ManagerIndex);
    manager.UnregisterObstacle(o.m_ManagerIndex);
    int stale = -1;
    manager.UnregisterObstacle(stale);
    EXPECT_TRUE(manager.GetObstacles().empty());
}

TEST_F(NavManager, LoadingKeepsTheCrowdAndReplacesEveryEntry)
{
    MeshPtr first = LoadSet(WriteSet(Room()));
    MeshPtr second = LoadSet(WriteSet(Room()));
    CountingAgent agent;
    CountingObstacle obstacle;
    CountingLink link;
    manager.RegisterAgent(agent, agent.m_ManagerIndex);
    manager.RegisterObstacle(obstacle, obstacle.m_ManagerIndex);
    manager.RegisterOffMeshLink(link, link.m_ManagerIndex);
    manager.LoadNavMesh(first.get(), nullptr);
    CrowdManager* crowd = manager.GetCrowd();
    ASSERT_NE(nullptr, crowd);
    EXPECT_EQ(first.get(), manager.GetTiledNavMesh());
    manager.LoadNavMesh(second.get(), nullptr);
    EXPECT_EQ(crowd, manager.GetCrowd());
    EXPECT_EQ(second.get(), manager.GetTiledNavMesh());
    EXPECT_EQ(2, agent.added);
    EXPECT_EQ(2, obstacle.added);
    EXPECT_EQ(2, obstacle.dirty);
    EXPECT_EQ(2, link.reset);
    // The old mesh going away changes nothing; the current one unloads navigation.
    manager.OnNavMeshDestroyed(first.get());
    EXPECT_EQ(crowd, manager.GetCrowd());
    manager.OnNavMeshDestroyed(second.get());
    EXPECT_EQ(nullptr, manager.GetCrowd());
    EXPECT_EQ(1, agent.removed);
    EXPECT_EQ(1, obstacle.removed);
    EXPECT_EQ(1, link.cleared);
    manager.UnregisterAgent(agent.m_ManagerIndex);
    manager.UnregisterObstacle(obstacle.m_ManagerIndex);
    manager.UnregisterOffMeshLink(link.m_ManagerIndex);
}

TEST_F(NavManager, AMeshWithoutUsableTilesUnloadsNavigation)
{
    MeshPtr room = LoadSet(WriteSet(Room()));
    StoredBytes empty;
    NavTileSetHeader header = {};
    header.magic = kNavTileSetMagic;
    header.version = kNavTileSetVersion;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&header);
    empty.Raw(std::vector<uint8_t>(p, p + sizeof header));
    MeshPtr none = LoadSet(empty.data);
    for (const TiledNavMesh* mesh : {static_cast<const TiledNavMesh*>(none.get()), static_cast<const TiledNavMesh*>(nullptr)})
    {
        manager.LoadNavMesh(room.get(), nullptr);
        ASSERT_NE(nullptr, manager.GetCrowd());
        manager.LoadNavMesh(mesh, nullptr);
        EXPECT_EQ(nullptr, manager.GetCrowd());
        EXPECT_EQ(nullptr, manager.GetNavQuery());
    }
}

TEST_F(NavManager, PresetsOneToFourDeriveFromPresetZero)
{
    MeshPtr room = LoadSet(WriteSet(Room()));
    manager.LoadNavMesh(room.get(), nullptr);
    CrowdManager& crowd = *manager.GetCrowd();
    const AvoidancePreset base = *crowd.GetAvoidancePreset(0);
    const int sampling[5][3] = {{base.divisions, base.rings, base.depth}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 1; i < 5; ++i)
    {
        const AvoidancePreset& preset = *crowd.GetAvoidancePreset(i);
        EXPECT_EQ(sampling[i][0], preset.divisions) << i;
        EXPECT_EQ(sampling[i][1], preset.rings) << i;
        EXPECT_EQ(sampling[i][2], preset.depth) << i;
        EXPECT_EQ(base.velocityBias, preset.velocityBias) << i;
        EXPECT_EQ(base.horizon, preset.horizon) << i;
        EXPECT_EQ(base.impactWeight, preset.impactWeight) << i;
    }
}

TEST_F(NavManager, APausedFrameRefreshesCarvingAndLinksButRunsNoCrowd)
{
    MeshPtr room = LoadSet(WriteSet(Room()));
    manager.LoadNavMesh(room.get(), nullptr);
    CountingAgent agent;
    CountingLink link;
    CountingCarving carving;
    carving.recarve = true;
    manager.RegisterAgent(agent, agent.m_ManagerIndex);
    manager.RegisterOffMeshLink(link, link.m_ManagerIndex);
    manager.SetCarving(&carving);
    const int before = manager.GetCrowdUpdateCount();

    Frame(0.0f);
    ASSERT_EQ(0.0f, GetTimeManager().GetDeltaTime());
    GetPlayerLoopCallbacks().NavigationUpdate();
    EXPECT_EQ(before, manager.GetCrowdUpdateCount());
    EXPECT_EQ(1, carving.updates);
    EXPECT_EQ(1, link.updates + link.positions);
    EXPECT_EQ(1, link.reset);   // re-carved tiles re-create the links
    EXPECT_EQ(1, agent.added);  // and re-place the agents
    EXPECT_EQ(1, agent.remembered);
    EXPECT_EQ(1, agent.renewed);
    EXPECT_EQ(0, agent.afterCrowd);
    EXPECT_EQ(0, agent.writeBacks);

    Frame(1.0f);
    ASSERT_GT(GetTimeManager().GetDeltaTime(), 0.0f);
    GetPlayerLoopCallbacks().NavigationUpdate();
    EXPECT_EQ(before + 1, manager.GetCrowdUpdateCount());
    EXPECT_EQ(1, agent.afterCrowd);
    EXPECT_EQ(1, agent.writeBacks);
    EXPECT_EQ(2, carving.updates);
    manager.UnregisterAgent(agent.m_ManagerIndex);
    manager.UnregisterOffMeshLink(link.m_ManagerIndex);
}

TEST_F(NavManager, LinksRunTheirFullUpdateOnlyWhileTheWorldPlays)
{
    MeshPtr room = LoadSet(WriteSet(Room()));
    manager.LoadNavMesh(room.get(), nullptr);
    CountingLink link;
    manager.RegisterOffMeshLink(link, link.m_ManagerIndex);
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(true);
    manager.Update();
    SetIsWorldPlaying(false);
    manager.Update();
    SetIsWorldPlaying(playing);
    EXPECT_EQ(1, link.updates);
    EXPECT_EQ(1, link.positions);
    manager.UnregisterOffMeshLink(link.m_ManagerIndex);
}

TEST_F(NavManager, WithoutCrowdTheFrameDoesNothing)
{
    CountingLink link;
    manager.RegisterOffMeshLink(link, link.m_ManagerIndex);
    manager.Update();
    EXPECT_EQ(0, link.updates + link.positions);
    manager.UnregisterOffMeshLink(link.m_ManagerIndex);
}

TEST_F(NavManager, ALayerCostReachesTheCrowdAfterTheTable)
{
    LayersInSlot slot;
    MeshPtr room = LoadSet(WriteSet(Room()));
    manager.LoadNavMesh(room.get(), nullptr);
    slot.layers->SetLayerCost(4, 7.5f);
    EXPECT_EQ(7.5f, manager.GetCrowd()->GetFilter(0)->areaCost[4]);
    LogRecorder log;
    slot.layers->SetLayerCost(5, -3.0f);
    EXPECT_EQ(NavMeshLayers::kMinimumSearchCost, manager.GetCrowd()->GetFilter(0)->areaCost[5]);
    EXPECT_EQ(1u, log.Size());
}

// Settings in slot 21 naming an asset (or none).
struct SettingsScene
{
    Owned<NavMeshSettings> settings{Produce<NavMeshSettings>()};
    explicit SettingsScene(NavMesh* asset)
    {
        settings->SetNavMesh(asset);
        SetManagerPtrInContext(ManagerSlot::NavMeshSettings, settings.object);
        settings->AfterLoad(kAwakeDefault);
    }
};

TEST_F(NavManager, SettingsHandTheAssetsMeshToTheManagerAndRebuildItOnEveryLoad)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(Room())));
    {
        SettingsScene scene(asset.object);
        const TiledNavMesh* firstMesh = asset->GetTiledNavMesh();
        ASSERT_NE(nullptr, firstMesh);
        EXPECT_EQ(firstMesh, manager.GetTiledNavMesh());
        EXPECT_EQ(asset->GetTiledNavMesh(), scene.settings->GetTiledNavMesh());
        CountingAgent agent;
        manager.RegisterAgent(agent, agent.m_ManagerIndex);
        // The same scene again: a new run-time mesh; the state on the old one is unloaded first.
        scene.settings->AfterLoad(kAwakeDefault);
        EXPECT_EQ(1, agent.removed);
        EXPECT_EQ(1, agent.added);
        EXPECT_EQ(asset->GetTiledNavMesh(), manager.GetTiledNavMesh());
        EXPECT_NE(nullptr, manager.GetCrowd());
        manager.UnregisterAgent(agent.m_ManagerIndex);
    }
    // The settings' destruction empties the manager.
    EXPECT_EQ(nullptr, manager.GetCrowd());
    {
        SettingsScene scene(asset.object);
        ASSERT_NE(nullptr, manager.GetCrowd());
    }
    SettingsScene previous(asset.object);
    SettingsScene none(nullptr);
    EXPECT_EQ(nullptr, manager.GetCrowd());
}

TEST_F(NavManager, DestroyingTheAssetUnloadsTheCrowdFirst)
{
    NavMesh* asset = NewAsset(WriteSet(Room()));
    SettingsScene scene(asset);
    ASSERT_NE(nullptr, manager.GetCrowd());
    DeleteObjectLocked(asset);
    EXPECT_EQ(nullptr, manager.GetCrowd());
    EXPECT_EQ(nullptr, scene.settings->GetTiledNavMesh());
    manager.Update();
}

TEST_F(NavManager, ReCarvedTilesDropTheSceneMeshsRuntimeConnections)
{
    Owned<NavMesh> asset(NewAsset(WriteSet(Room())));
    SettingsScene scene(asset.object);
    TiledNavMesh* mesh = asset->GetTiledNavMesh();
    const NavMeshPolyRef added = AddRuntimeOffMeshConnection(mesh, Vector3f(1, 0, 1), Vector3f(6, 0, 6), 0, 1, 0);
    ASSERT_NE(0u, added);
    CountingCarving carving;
    manager.SetCarving(&carving);
    manager.Update();
    EXPECT_NE(nullptr, FindRuntimeOffMeshConnection(mesh, added)) << "nothing re-carved";
    carving.recarve = true;
    manager.Update();
    EXPECT_EQ(nullptr, FindRuntimeOffMeshConnection(mesh, added));
}

TEST_F(NavManager, OffMeshSettersWithoutAnAssetAnswerZeroSilently)
{
    LogRecorder log;
    SettingsScene none(nullptr);
    EXPECT_FALSE(none.settings->SetOffMeshConnectionUserValue(1u << 20, 5));
    EXPECT_EQ(0u, none.settings->SetOffMeshConnectionCostModifier(1u << 20, 2.0f));
    EXPECT_EQ(0u, none.settings->SetOffMeshConnectionActive(1u << 20, false));
    EXPECT_TRUE(log.Empty()) << log.Text();

    NavTileWriterInput grid = Room();
    NavTileWriterConnection link;
    link.start = Vector3f(1, 0, 1);
    link.end = Vector3f(6, 0, 6);
    grid.tiles[0].connections.push_back(link);
    Owned<NavMesh> asset(NewAsset(WriteSet(grid)));
    SettingsScene scene(asset.object);
    const TiledNavMesh& mesh = *asset->GetTiledNavMesh();
    const NavMeshTile* tile = mesh.TileAtIndex(0);
    const NavMeshPolyRef ground = mesh.PolyRefBase(tile);
    const NavMeshPolyRef connection = ground | NavMeshPolyRef(tile->header->offMeshBase);
    EXPECT_FALSE(scene.settings->SetOffMeshConnectionUserValue(ground, 5));
    EXPECT_TRUE(scene.settings->SetOffMeshConnectionUserValue(connection, 5));
}
} // namespace
