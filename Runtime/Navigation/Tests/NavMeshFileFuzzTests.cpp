// Damaged copies of one serialized file holding the layer table, a nav-mesh asset (one tile with
// an off-mesh connection and one heightmap entry), the scene settings naming the asset, an agent
// and an off-mesh link between two transforms: cut at every byte of the object data, and every
// word replaced by a boundary value (NaN, infinities, counts beyond the bytes and a name length of
// 2^20 among them). Each copy is loaded (the settings hand the asset's mesh to the manager), every
// question is asked of the asset, the game objects are made scene objects of a playing world (the
// agent joins the crowd and walks, the link connects its ends), navigation frames run, and
// everything is destroyed: nothing may read past the bytes (the sanitizer tree) or crash, and a
// repaired agent hands the crowd only finite, clamped values.

#include "Runtime/Navigation/Tests/NavComponentTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>

using namespace navcomponent;

namespace
{
const uint32_t kBoundaryValues[] = {0u,          0xFFFFFFFFu, 0x7FC00000u /* NaN */, 0x7F800000u /* +inf */,
                                    0xFF800000u /* -inf */, 1u << 20, 0xBF800000u /* -1 */};
// 1 layers, 2 asset, 3 settings; 4-6 the agent's object, transform and agent; 7-9 the link's;
// 10-13 the link's ends (object, transform).
const int kObjectCount = 13;

class NavMeshFileFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorel-navfuzz-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_OldBase = GetBaseDirectoryString();
        SetBaseDirectoryString(m_Folder);
        // The damaged files go through the environment's persistent manager (a path-name one),
        // else through one of their own.
        m_Manager = static_cast<PathNamePersistentManager*>(GetPersistentManagerIfCreated());
        if (!m_Manager)
        {
            m_Persistent.reset(new PathNamePersistentManager(0, 2));
            m_Manager = m_Persistent.get();
        }

        Owned<NavMeshLayers> layers(Produce<NavMeshLayers>());
        layers->Reset();
        layers->SetLayerName(3, "Mud");
        NavTileWriterInput grid = Grid(4.0f);
        grid.tiles.push_back(GridTile(grid, 0, 0, 1, 1));
        NavTileWriterConnection link;
        link.start = Vector3f(1, 0, 1);
        link.end = Vector3f(3, 0, 3);
        grid.tiles[0].connections.push_back(link);
        Owned<NavMesh> asset(Produce<NavMesh>());
        const std::vector<uint8_t> blob = WriteSet(grid);
        asset->SetMeshData(blob.data(), blob.size());
        HeightmapData heightmap;
        heightmap.position = Vector3f(1, 2, 3);
        asset->GetHeightmaps().push_back(heightmap);
        Owned<NavMeshSettings> settings(Produce<NavMeshSettings>());
        settings->SetNavMesh(asset.object);
        // Made outside a playing world: nothing joins the crowd while the file is written.
        GameObject* agent = CreateGameObjectWithComponents("Agent", {"Transform", "NavMeshAgent"});
        agent->QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 0, 0.5f));
        agent->QueryComponent<NavMeshAgent>()->SetStoppingDistance(0.1f);
        GameObject* start = CreateGameObjectWithComponents("Start", {"Transform"});
        start->QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, 3));
        GameObject* end = CreateGameObjectWithComponents("End", {"Transform"});
        end->QueryComponent<Transform>()->SetPosition(Vector3f(3, 0, 1));
        GameObject* linked = CreateGameObjectWithComponents("Link", {"Transform", "OffMeshLink"});
        linked->QueryComponent<OffMeshLink>()->SetStartTransform(start->QueryComponent<Transform>());
        linked->QueryComponent<OffMeshLink>()->SetEndTransform(end->QueryComponent<Transform>());
        SerializedFileWriter writer;
        writer.AddObject(1, *layers);
        writer.AddObject(2, *asset);
        writer.AddObject(3, *settings);
        int32_t pathID = 4;
        for (GameObject* go : {agent, linked, start, end})
        {
            writer.AddObject(pathID++, *go);
            for (int i = 0; i < go->GetComponentCount(); ++i)
                writer.AddObject(pathID++, go->GetComponentAtIndex(i));
        }
        ASSERT_EQ(kObjectCount + 1, pathID);
        const bool written = writer.Build(m_Valid);
        for (GameObject* go : {agent, linked, start, end})
            DestroyGameObjectHierarchy(*go);
        ASSERT_TRUE(written);
        ASSERT_TRUE(m_Damage.Init(m_Valid, kObjectCount));
    }
    void TearDown() override
    {
        m_Persistent.reset();
        if (m_OldBase.empty())
            ClearBaseDirectoryString();
        else
            SetBaseDirectoryString(m_OldBase);
        DeleteFileOrDirectory(m_Folder);
    }

    // Loads the copy, asks the asset everything, runs a frame and destroys the objects. Answers
    // the number of assets that got a run-time mesh.
    int LoadAndQuery(const std::vector<uint8_t>& bytes, const std::string& label, int frames = 3)
    {
        PathNamePersistentManager& manager = *m_Manager;
        const std::string name = label + ".assets";
        const std::string path = AppendPathName(m_Folder, name);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
        std::vector<int> ids;
        for (int32_t pathID = 1; pathID <= kObjectCount; ++pathID)
            ids.push_back(manager.InstanceIDFromPathAndLocalID(name, pathID));
        int built = 0;
        for (int id : ids)
        {
            Object* object = InstanceIDToObjectOrLoad(id);
            if (NavMeshSettings* settings = dynamic_cast<NavMeshSettings*>(object))
                SetManagerPtrInContext(ManagerSlot::NavMeshSettings, settings);
            NavMesh* asset = dynamic_cast<NavMesh*>(object);
            if (!asset)
                continue;
            built += asset->GetTiledNavMesh() != nullptr;
            const NavMeshQueryFilter filter = AllFilter();
            NavMeshPath path;
            NavMeshHit hit;
            asset->CalculatePolygonPath(path, Vector3f(0.5f, 0, 0.5f), Vector3f(3.5f, 0, 3.5f), filter);
            Vector3f corners[8];
            asset->CalculatePathCorners(corners, 8, path);
            asset->Raycast(hit, Vector3f(0.5f, 0, 0.5f), Vector3f(9, 0, 3), filter);
            asset->SamplePosition(hit, Vector3f(2, 1, 2), filter, 3.0f);
            asset->FindClosestEdge(hit, Vector3f(2, 0, 2), filter);
            DynamicArray<int32_t> areas(kMemDynamicArray), indices(kMemDynamicArray);
            DynamicArray<Vector3f> vertices(kMemDynamicArray);
            asset->Triangulate(areas, indices, vertices);
        }
        // The game objects become scene objects of a playing world: the agent joins and walks
        // towards the far corner, the link connects its ends.
        const bool wasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        std::vector<int> gameObjects;
        // A second agent of the test's own joins the crowd first, when asked.
        if (m_CompanionAgent)
        {
            GameObject* companion = CreateGameObjectWithComponents("Companion", {"Transform", "NavMeshAgent"});
            companion->QueryComponent<Transform>()->SetPosition(Vector3f(3.5f, 0, 0.5f));
            companion->QueryComponent<NavMeshAgent>()->SetDestination(Vector3f(0.5f, 0, 3.5f));
            gameObjects.push_back(companion->GetInstanceID());
        }
        for (int id : ids)
            if (InstanceIDToObjectNoLock(id))
                manager.MakeObjectUnpersistent(id, 0);
        for (int id : ids)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
            {
                gameObjects.push_back(id);
                go->Activate(true);
                if (NavMeshAgent* agent = go->QueryComponent<NavMeshAgent>())
                {
                    agent->SetDestination(Vector3f(3.5f, 0, 3.5f));
                    CheckRepaired(*agent, label);
                    // As a script sets it.
                    if (m_SetRadius > 0.0f)
                        agent->SetRadius(m_SetRadius);
                }
                if (OffMeshLink* link = go->QueryComponent<OffMeshLink>())
                    link->GetOccupied();
            }
        const auto framesStart = std::chrono::steady_clock::now();
        for (int frame = 0; frame < frames; ++frame)
        {
            GetTimeManager().Update();
            GetNavMeshManager()->Update();
        }
        m_FramesSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - framesStart).count();
        m_Joined = m_Connected = 0;
        for (int id : gameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
            {
                NavMeshAgent* agent = go->QueryComponent<NavMeshAgent>();
                OffMeshLink* link = go->QueryComponent<OffMeshLink>();
                m_Joined += agent && agent->GetCrowdIndex() >= 0;
                m_Connected += link && link->GetDynamicConnection() != 0;
            }
        // The settings first (they empty the manager), then the asset, then the table; the game
        // objects with their components after them.
        for (int id : {3, 2, 1})
            if (InstanceIDToObjectNoLock(ids[size_t(id - 1)]))
                DestroyObjectByInstanceID(ids[size_t(id - 1)]);
        // A component whose game object reference was damaged got a new game object of its own
        // when it was repaired: that one goes too (named by ID, as destroying one game object
        // may take others).
        for (int id : ids)
            if (Component* component = dynamic_cast<Component*>(InstanceIDToObjectNoLock(id)))
                if (GameObject* go = component->GetGameObjectPtr())
                    gameObjects.push_back(go->GetInstanceID());
        for (int id : gameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (InstanceIDToObjectNoLock(*it))
                DestroyObjectByInstanceID(*it);
        SetIsWorldPlaying(wasPlaying);
        EXPECT_TRUE(GetNavMeshManager()->GetAgents().empty()) << label;
        EXPECT_TRUE(GetNavMeshManager()->GetOffMeshLinks().empty()) << label;
        SetManagerPtrInContext(ManagerSlot::NavMeshSettings, nullptr);
        EXPECT_EQ(nullptr, GetNavMeshManager()->GetCrowd()) << label;
        manager.UnloadStream(name);
        DeleteFileOrDirectory(path);
        return built;
    }

    // Whatever the bytes were, the agent's values are finite and within their ranges.
    static void CheckRepaired(const NavMeshAgent& agent, const std::string& label)
    {
        for (float value : {agent.GetRadius(), agent.GetHeight(), agent.GetSpeed(), agent.GetAcceleration(),
                            agent.GetAngularSpeed(), agent.GetStoppingDistance(), agent.GetBaseOffset()})
            EXPECT_TRUE(std::isfinite(value)) << label;
        EXPECT_GE(agent.GetRadius(), NavMeshAgent::kMinSize) << label;
        EXPECT_LE(agent.GetSpeed(), NavMeshAgent::kMaxSpeed) << label;
        EXPECT_GE(agent.GetObstacleAvoidanceType(), 0) << label;
        EXPECT_LE(agent.GetObstacleAvoidanceType(), int(NavMeshAgent::kMaxAvoidanceType)) << label;
        EXPECT_LE(agent.GetAvoidancePriority(), int(NavMeshAgent::kMaxPriority)) << label;
    }

    std::string m_Folder;
    std::string m_OldBase;
    bool m_CompanionAgent = false;
    float m_SetRadius = 0.0f; // given to the file's agent after it joined, when positive
    double m_FramesSeconds = 0.0; // of the last copy's navigation frames
    int m_Joined = 0;     // of the last copy: agents with a crowd slot, links with a connection
    int m_Connected = 0;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    PathNamePersistentManager* m_Manager = nullptr;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};

TEST_F(NavMeshFileFuzz, DamagedFilesAreRefusedOrAnsweredWithoutReadingPastTheBytes)
{
    EXPECT_EQ(1, LoadAndQuery(m_Valid, "valid"));
    EXPECT_EQ(1, m_Joined) << "the valid file's agent joins the crowd";
    EXPECT_EQ(1, m_Connected) << "the valid file's link connects its ends";
    int built = 0;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) { built += LoadAndQuery(bytes, label); });
    EXPECT_GT(copies, 500u);
    EXPECT_GT(built, 0);
}
// The file's agent with a stored radius of 3.4e38 (one word), or given it as a script would,
// kept as given, in a crowd with a second agent: the neighbour grid's bounds then span 10^9 rows of cells, and the navigation
// frames take their usual time.
TEST_F(NavMeshFileFuzz, AHugeStoredAgentRadiusKeepsTheNavigationFramesShort)
{
    SerializedFile file;
    uint8_t* block = m_Valid.data();
    ASSERT_TRUE(file.InitializeReadFromMemory(&block, m_Valid.size(), 0, 0));
    const ObjectEntry* entry = file.FindEntry(6);
    ASSERT_NE(entry, nullptr);
    // The radius is the agent's first float; nothing before it in the object holds 0.5.
    const uint32_t half = 0x3F000000u;
    size_t radiusAt = 0;
    for (size_t at = entry->byteStart; at + 4 <= size_t(entry->byteStart) + entry->byteSize && !radiusAt; at += 4)
        if (std::memcmp(&m_Valid[at], &half, 4) == 0)
            radiusAt = at;
    ASSERT_NE(radiusAt, 0u) << "the agent's stored radius";
    m_CompanionAgent = true;
    EXPECT_EQ(1, LoadAndQuery(m_Valid, "valid", 60));
    EXPECT_EQ(2, m_Joined) << "the file's agent and the companion";
    const double valid = m_FramesSeconds;
    EXPECT_EQ(1, LoadAndQuery(m_Damage.WithWord(radiusAt, 0x7F7FFFFFu), "huge-radius", 60));
    EXPECT_EQ(2, m_Joined) << "the agent with the huge radius joined the crowd";
    EXPECT_LT(m_FramesSeconds, 2.0) << "60 frames (valid file: " << valid << " s)";
    m_SetRadius = 3.4e38f;
    EXPECT_EQ(1, LoadAndQuery(m_Valid, "set-radius", 60));
    EXPECT_EQ(2, m_Joined);
    EXPECT_LT(m_FramesSeconds, 2.0) << "60 frames with the radius set (valid file: " << valid << " s)";
}
} // namespace
