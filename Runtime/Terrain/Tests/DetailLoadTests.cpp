// The bundle's "Meadow" read through the loader's threaded path: the loading thread packs the
// detail atlas from the preload list without registering it; integrated on the main thread, the
// atlas gets its instance ID, hide flags and clamp, the prototypes' uvs their rectangles, and it is
// uploaded. Eight loads in a row, so that the thread checker sees the hand-over repeatedly. (Without
// the texture in memory the loading thread prepares nothing: DetailPrototypeTests.)

#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"

#include <thread>

TEST_F(TerrainTest, AThreadedLoadPacksTheDetailAtlasThereAndTheMainThreadFinishesIt)
{
    const std::string file = "terrain-detail-sharedassets0.assets";
    GetPersistentManager().SetPathRemap(file, TerrainTestDataFolder() + "/terrain/Data/sharedassets0.assets");
    const int id = GetPersistentManager().InstanceIDFromPathAndLocalID(file, 3);
    // The preload list's texture is in memory already (the loading thread resolves only objects
    // the main thread registered).
    Texture2D* grassTexture =
        dynamic_cast<Texture2D*>(InstanceIDToObjectOrLoad(GetPersistentManager().InstanceIDFromPathAndLocalID(file, 4)));
    ASSERT_NE(grassTexture, nullptr);
    terrainData.push_back(grassTexture->GetInstanceID());
    for (int load = 0; load < 8; ++load)
    {
        SCOPED_TRACE(load);
        ASSERT_EQ(InstanceIDToObjectNoLock(id), nullptr);
        std::thread loader([id] { GetPersistentManager().LoadObjectThreaded(id); });
        loader.join();
        TerrainData* read = dynamic_cast<TerrainData*>(GetPersistentManager().FindThreadedObject(id));
        ASSERT_NE(read, nullptr);
        DetailDatabase& d = read->GetDetailDatabase();
        Texture2D* atlas = d.GetAtlasTexture();
        ASSERT_NE(atlas, nullptr) << "packed on the loading thread";
        EXPECT_EQ(atlas->GetInstanceID(), 0);
        EXPECT_FALSE(atlas->IsUploaded());
        ASSERT_EQ(d.GetAtlasRects().size(), 1u);
        const Rectf rect = d.GetAtlasRects()[0];
        EXPECT_GT(rect.width, 0.0f);

        GetPersistentManager().SetIntegrationAllowed(true);
        GetPersistentManager().IntegrateAllThreadedObjects();
        GetPersistentManager().SetIntegrationAllowed(false);
        TerrainData* data = dynamic_cast<TerrainData*>(InstanceIDToObjectNoLock(id));
        ASSERT_EQ(data, read);
        EXPECT_EQ(d.GetAtlasTexture(), atlas) << "finished, not packed again";
        EXPECT_NE(atlas->GetInstanceID(), 0);
        EXPECT_EQ(InstanceIDToObjectNoLock(atlas->GetInstanceID()), atlas);
        EXPECT_EQ(atlas->GetHideFlags(), 13);
        EXPECT_EQ(atlas->GetWrapMode(), int(kTexWrapClamp));
        EXPECT_TRUE(atlas->IsUploaded());
        EXPECT_FALSE(d.AreDetailPrototypesDirty());
        const DetailPrototype& grass = d.GetDetailPrototypes()[0];
        ASSERT_EQ(grass.uvs.size(), 4u);
        EXPECT_FLOAT_EQ(grass.uvs[2].x, rect.x + rect.width);
        EXPECT_FLOAT_EQ(grass.uvs[2].y, rect.y + rect.height);
        EXPECT_EQ(d.GetResolution(), 256);
        EXPECT_FALSE(d.IsPatchEmpty(8, 4)) << "the builder's detail layer";
        DestroyTerrainData(data);
    }
}
