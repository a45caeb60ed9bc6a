// Damaged copies of one serialized file holding the layer table, a nav-mesh asset (one tile with
// an off-mesh connection and one heightmap entry) and the scene settings naming the asset: cut at
// every byte of the object data, and every word replaced by a boundary value (NaN, infinities,
// counts beyond the bytes and a name length of 2^20 among them). Each copy is loaded (the
// settings hand the asset's mesh to the manager), every question is asked of the asset, a
// navigation frame runs, and everything is destroyed: nothing may read past the bytes (the
// sanitizer tree) or crash.

#include "Runtime/Navigation/Tests/NavModuleTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/PathNames.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdlib>
#include <memory>

using namespace navmodule;
using namespace navtest;

namespace
{
const uint32_t kBoundaryValues[] = {0u,          0xFFFFFFFFu, 0x7FC00000u /* NaN */, 0x7F800000u /* +inf */,
                                    0xFF800000u /* -inf */, 1u << 20, 0xBF800000u /* -1 */};
const int kObjectCount = 3;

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
        m_Persistent.reset(new PathNamePersistentManager(0, 2));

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
        SerializedFileWriter writer;
        writer.AddObject(1, *layers);
        writer.AddObject(2, *asset);
        writer.AddObject(3, *settings);
        ASSERT_TRUE(writer.Build(m_Valid));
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
    int LoadAndQuery(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        PathNamePersistentManager& manager = *m_Persistent;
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
        GetNavMeshManager()->Update();
        // The settings first (they empty the manager), then the asset, then the table.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (InstanceIDToObjectNoLock(*it))
                DestroyObjectByInstanceID(*it);
        SetManagerPtrInContext(ManagerSlot::NavMeshSettings, nullptr);
        EXPECT_EQ(nullptr, GetNavMeshManager()->GetCrowd()) << label;
        manager.UnloadStream(name);
        DeleteFileOrDirectory(path);
        return built;
    }

    std::string m_Folder;
    std::string m_OldBase;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};

TEST_F(NavMeshFileFuzz, DamagedFilesAreRefusedOrAnsweredWithoutReadingPastTheBytes)
{
    EXPECT_EQ(1, LoadAndQuery(m_Valid, "valid"));
    int built = 0;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) { built += LoadAndQuery(bytes, label); });
    EXPECT_GT(copies, 500u);
    EXPECT_GT(built, 0);
}
} // namespace
