// The forest scene the content builder made (its trees key placed 2,000 trees of two prefabs on the
// hill), loaded as the player loads assets and drawn for the scene's camera: near trees are handed
// to the camera as mesh-tree renderers, far ones queued as billboard meshes.

#ifdef VOREL_TERRAIN_FOREST_SCENE

#include "Runtime/Camera/Camera.h"
#include "Runtime/Rendering/CullingParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/TreeRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

class TreeForestSceneTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        m_SavedWindow = GetRenderManager().GetWindowRect();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetRenderManager().SetWindowRect(Rectf(0, 0, 320, 240));
    }
    void TearDown() override
    {
        if (m_Camera)
            m_Camera->GetIntermediateRenderers().Clear();
        if (m_Terrain)
            m_Terrain->OnDisable();
        m_Terrain.reset();
        GetGraphicsCaps() = m_SavedCaps;
        GetRenderManager().SetWindowRect(m_SavedWindow);
        TerrainTest::TearDown();
    }
    // The forest's terrain data, its prefabs, meshes and materials from the built bundle; the
    // materials' shaders from the bundle's built-in extra resources.
    TerrainData* LoadForest()
    {
        const std::string data = std::string(VOREL_TERRAIN_FOREST_SCENE) + "/Data/";
        GetPersistentManager().SetPathRemap("resources/vorel_builtin_extra", data + "Resources/vorel_builtin_extra");
        const std::string file = "forest-scene-sharedassets0.assets";
        GetPersistentManager().SetPathRemap(file, data + "sharedassets0.assets");
        const int id = GetPersistentManager().InstanceIDFromPathAndLocalID(file, 1);
        TerrainData* forest = dynamic_cast<TerrainData*>(InstanceIDToObjectOrLoad(id));
        if (forest)
            terrainData.push_back(forest->GetInstanceID());
        return forest;
    }

    GraphicsCaps m_SavedCaps;
    Rectf m_SavedWindow;
    std::unique_ptr<NativeTerrain> m_Terrain;
    Camera* m_Camera = nullptr;
};

TEST_F(TreeForestSceneTest, TheTreesKeyPlacedTwoThousandWhiteTreesOfTwoPrefabsOnTheGround)
{
    TerrainData* forest = LoadForest();
    ASSERT_NE(forest, nullptr);
    const TreeDatabase& trees = forest->GetTreeDatabase();
    ASSERT_EQ(trees.GetTreePrototypes().size(), 2u);
    ASSERT_EQ(trees.GetInstances().size(), 2000u);
    const Heightmap& map = forest->GetHeightmap();
    int perPrototype[2] = {0, 0};
    std::set<std::pair<float, float>> places;
    for (const TreeInstance& t : trees.GetInstances())
    {
        ASSERT_TRUE(t.index == 0 || t.index == 1);
        ++perPrototype[t.index];
        EXPECT_TRUE(t.position.x >= 0 && t.position.x < 1 && t.position.z >= 0 && t.position.z < 1);
        EXPECT_NEAR(t.position.y, map.GetInterpolatedHeight(t.position.x, t.position.z) / map.GetSize().y, 1e-6f)
            << "stands on the ground";
        EXPECT_EQ(t.widthScale, 1.0f);
        EXPECT_EQ(t.heightScale, 1.0f);
        for (const ColorRGBA32& c : {t.color, t.lightmapColor})
            EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) << "white";
        places.insert({t.position.x, t.position.z});
    }
    EXPECT_EQ(perPrototype[0], 1000);
    EXPECT_EQ(perPrototype[1], 1000);
    EXPECT_EQ(places.size(), 2000u) << "the two seeds draw different places";
    // Both prefabs resolve: a mesh of two submeshes (trunk and crown) and two materials.
    for (const TreeDatabase::Prototype& record : trees.GetPrototypeRecords())
    {
        ASSERT_NE(static_cast<Mesh*>(record.mesh), nullptr);
        EXPECT_EQ(static_cast<Mesh*>(record.mesh)->GetSubMeshCount(), 2u);
        EXPECT_EQ(record.materials.size(), 2u);
    }
}

TEST_F(TreeForestSceneTest, TheScenesCameraGetsMeshTreesNearAndBillboardMeshesFar)
{
    TerrainData* forest = LoadForest();
    ASSERT_NE(forest, nullptr);
    // The scene's terrain settings and camera (terrain-forest-scene.description.in).
    GameObject* go = MakeGameObject("Terrain");
    m_Terrain.reset(new NativeTerrain(go));
    m_Terrain->SetTerrainData(forest);
    m_Terrain->SetTreeDistance(400);
    m_Terrain->SetTreeBillboardDistance(40);
    m_Terrain->SetTreeCrossFadeLength(10);
    m_Terrain->OnEnable();
    GameObject* cameraObject = MakeGameObject("Camera");
    m_Camera = static_cast<Camera*>(AddComponentOfClass(*cameraObject, ClassID::Camera));
    m_Camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    cameraObject->GetTransformPtr()->SetPosition(Vector3f(128, 16, -8));
    cameraObject->GetTransformPtr()->SetRotation(Quaternionf(0.1045285f, 0, 0, 0.9945219f));

    CullResults results;
    GetRenderManager().SetCurrentCamera(m_Camera);
    m_Camera->Cull(results);
    GetRenderManager().SetCurrentCamera(nullptr);

    TreeRenderer* trees = nullptr;
    for (TerrainRendererSet& set : m_Terrain->GetRendererSets())
        if (set.cameraID == m_Camera->GetInstanceID())
            trees = set.trees;
    ASSERT_NE(trees, nullptr);
    ASSERT_NE(trees->database, nullptr);
    // Near trees: their renderers (two per tree) are culled by the camera as its own.
    int meshTreeRenderers = 0;
    for (size_t k = 0; k < results.visibleRenderers.size(); ++k)
        if (const BaseRenderer* r = dynamic_cast<const TreeMeshIntermediateRenderer*>(results.visibleRenderers[k].renderer))
        {
            ++meshTreeRenderers;
            EXPECT_EQ(results.visibleSources[k], int(kTreeRenderers));
            // A visible mesh tree stands within the fade's end (hidden groups are handed over
            // whole, but the camera culls them).
            const Vector3f p = r->GetWorldMatrix().GetPosition();
            EXPECT_LE(std::sqrt((p.x - 128) * (p.x - 128) + (p.z + 8) * (p.z + 8)), 50.0f + 1e-3f);
        }
    EXPECT_GT(meshTreeRenderers, 0);
    EXPECT_LE(meshTreeRenderers, 2 * int(trees->meshTrees.size()));
    // Far trees: leaf billboard meshes and single billboards, queued on the camera.
    int leafMeshes = 0;
    for (const TreeBinaryTree* leaf : trees->billboardLeaves)
        leafMeshes += leaf->billboardMesh != nullptr;
    EXPECT_GT(leafMeshes + int(trees->GetLastSingleBillboards().size()), 0);
    EXPECT_GT(m_Camera->GetIntermediateRenderers().GetCount(), 0u) << "the billboard draws";
    for (int i : trees->GetLastSingleBillboards())
        EXPECT_GT(trees->database->GetInstances()[size_t(i)].temporaryDistance, 40.0f * 40.0f);
}

#endif
