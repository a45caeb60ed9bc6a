#include "Runtime/Terrain/Tests/TreeForestTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"

namespace TreeDatabaseTestsDetail
{
TreeInstance Tree(float x, float y, float z, int index)
{
    TreeInstance tree;
    tree.position = Vector3f(x, y, z);
    tree.index = index;
    tree.widthScale = tree.heightScale = 1;
    return tree;
}

std::vector<int> Indices(const TreeDatabase& trees)
{
    std::vector<int> out;
    for (const TreeInstance& t : trees.GetInstances())
        out.push_back(t.index);
    return out;
}
} // namespace TreeDatabaseTestsDetail

using namespace TreeDatabaseTestsDetail;

class TreeDatabaseTest : public TerrainTest
{
protected:
    // A terrain data with a sloped 33 x 33 map (heights 0..1 along x, size 32 x 50 x 32) and
    // prototypes without prefabs; one user.
    TreeDatabase& Trees(int prototypes = 2)
    {
        m_Data = MakeTerrainData("Forest");
        Heightmap& map = m_Data->GetHeightmap();
        map.SetResolution(33);
        std::vector<float> slope(33 * 33);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 33; ++x)
                slope[size_t(x) + size_t(y) * 33] = float(x) / 32;
        map.SetHeights(0, 0, 33, 33, slope.data(), false);
        map.SetSize(Vector3f(32, 50, 32));
        m_User = MakeUser();
        m_Data->AddUser(m_User);
        m_Data->GetTreeDatabase().GetTreePrototypes().resize(size_t(prototypes));
        TerrainNotices::Clear();
        return m_Data->GetTreeDatabase();
    }
    // A prefab with a mesh filter (mesh bounds as given) and a mesh renderer of the materials.
    GameObject* Prefab(const char* name, const AABB& bounds, const std::vector<Material*>& materials)
    {
        return MakeTreePrefab(
            MakeGameObject(name), [this](GameObject& go, int classID) { return AddComponentOfClass(go, classID); },
            bounds, materials, m_Meshes);
    }
    static size_t LiveMaterials() { return FindObjectsOfClassID(ClassID::Material, nullptr, false); }

    TerrainData* m_Data = nullptr;
    GameObject* m_User = nullptr;
    std::vector<std::unique_ptr<ScopedObjectForTest>> m_Meshes;

    void TearDown() override
    {
        TerrainTest::TearDown();
        m_Meshes.clear();
    }
};

TEST_F(TreeDatabaseTest, ValidationClampsPositionsAndRemovesInvalidPrototypesLoggingEachIndexOnce)
{
    TreeDatabase& trees = Trees(2);
    trees.GetInstances() = {Tree(0.5f, 0, 0.5f, 5), Tree(1.2f, -0.5f, 0.3f, 1), Tree(0.1f, 0, 0.1f, 7),
                            Tree(0.2f, 0, 0.2f, 5), Tree(0.3f, 0, 0.3f, -1), Tree(0.4f, 0, 0.4f, 0)};
    LogRecorder log;
    trees.UpdateTreeInstances();
    EXPECT_EQ(Indices(trees), (std::vector<int>{1, 0}));
    EXPECT_EQ(trees.GetInstances()[0].position, Vector3f(1, 0, 0.3f));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Tree removed: invalid prototype index -1",
                                                        "Tree removed: invalid prototype index 5",
                                                        "Tree removed: invalid prototype index 7"}));
    EXPECT_EQ(TerrainNotices::All(), (std::vector<TerrainNotice>{{m_User->GetInstanceID(), 2}}));
}

TEST_F(TreeDatabaseTest, AddingSeatsTheTreeOnTheHeightsAndRefusesInvalidPrototypes)
{
    TreeDatabase& trees = Trees(2);
    struct Row
    {
        int index;
        bool added;
    };
    for (const Row& row : {Row{-1, false}, Row{2, false}, Row{1, true}})
    {
        TerrainNotices::Clear();
        LogRecorder log;
        EXPECT_EQ(trees.AddTree(Tree(0.25f, 0.9f, 0.5f, row.index)), row.added) << row.index;
        EXPECT_EQ(TerrainNotices::All().size(), row.added ? 1u : 0u) << row.index;
        if (!row.added)
            EXPECT_EQ(log.CountExact("Cannot add tree instance: invalid prototype index " + std::to_string(row.index)), 1u);
    }
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    // Height at x 0.25 of a 0..1 ramp along x: a quarter of the height range.
    EXPECT_NEAR(trees.GetInstances()[0].position.y, 0.25f, 1e-4f);
    EXPECT_EQ(TerrainNotices::All(), (std::vector<TerrainNotice>{{m_User->GetInstanceID(), 2}}));
    trees.GetInstances()[0].position.y = 0.8f;
    trees.RecalculateTreePositions();
    EXPECT_NEAR(trees.GetInstances()[0].position.y, 0.25f, 1e-4f);
}

TEST_F(TreeDatabaseTest, RemovingTakesTheCircleInclusiveByPrototypeAndAnEmptyCircleChangesNothing)
{
    TreeDatabase& trees = Trees(2);
    const std::vector<TreeInstance> forest = {Tree(0.5f, 0, 0.5f, 0), Tree(0.75f, 0, 0.5f, 1),  // exactly 0.25 away
                                              Tree(0.5f, 0, 0.8f, 0), Tree(0.9f, 0, 0.9f, 1)};
    struct Row
    {
        float radius;
        int prototype;
        std::vector<int> kept;  // indices of the forest kept
    };
    const Row rows[] = {{0.25f, -1, {2, 3}}, {0.25f, 1, {0, 2, 3}}, {0.25f, 0, {1, 2, 3}}, {0.01f, 1, {0, 1, 2, 3}},
                        {0.05f, -1, {1, 2, 3}}};
    for (const Row& row : rows)
    {
        trees.GetInstances() = forest;
        TerrainNotices::Clear();
        const int removed = trees.RemoveTrees(Vector2f(0.5f, 0.5f), row.radius, row.prototype);
        EXPECT_EQ(removed, int(forest.size() - row.kept.size())) << row.radius << " " << row.prototype;
        ASSERT_EQ(trees.GetInstances().size(), row.kept.size());
        for (size_t i = 0; i < row.kept.size(); ++i)
            EXPECT_EQ(trees.GetInstances()[i].position, forest[size_t(row.kept[i])].position);
        EXPECT_EQ(TerrainNotices::All().size(), removed ? 1u : 0u) << "no notice without a removal";
    }
    LogRecorder log;
    trees.RemoveTreePrototype(0);
    EXPECT_EQ(log.CountExact("only implemented in editor"), 1u);
    EXPECT_EQ(trees.GetTreePrototypes().size(), 2u);
}

TEST_F(TreeDatabaseTest, RecordsCopyThePrefabMaterialsAndMeasureTheMesh)
{
    TreeDatabase& trees = Trees(0);
    Shader* billboard = MakeShader(ShaderText("Test/TreeBillboard", "SubShader { Pass { } }"));
    ASSERT_NE(mapper, nullptr);
    mapper->AddShader(billboard, "Test/TreeBillboard");  // dependencies resolve by name through the map
    Shader* leaves = MakeShader(ShaderText("Test/TreeLeaves",
                                           "Properties { _Color (\"c\", Color) = (1,1,1,1) _Cutoff (\"a\", Range(0,1)) = 0.5 }\n"
                                           "SubShader { Pass { } }\nDependency \"BillboardShader\" = \"Test/TreeBillboard\""));
    Shader* bark = MakeShader(ShaderText("Test/TreeBark", "SubShader { Pass { } }"));
    Material* leafMaterial = MakeMaterial(leaves);
    leafMaterial->SetColor(FastPropertyName("_Color"), ColorRGBA(0.5f, 0.25f, 1, 1));
    leafMaterial->SetFloat(FastPropertyName("_Cutoff"), 0.25f);
    Material* barkMaterial = MakeMaterial(bark);
    GameObject* prefab = Prefab("Oak", AABB(Vector3f(0, 5, 0), Vector3f(2, 5, 1)), {leafMaterial, barkMaterial});
    trees.GetTreePrototypes() = {TreePrototype{PPtr<GameObject>(prefab), 0.75f}};

    const size_t before = LiveMaterials();
    LogRecorder log;
    trees.RefreshPrototypes();
    ASSERT_EQ(trees.GetPrototypeRecords().size(), 1u);
    const TreeDatabase::Prototype& record = trees.GetPrototypeRecords()[0];
    EXPECT_EQ(log.Size(), 1u) << log.Text();
    EXPECT_EQ(log.CountExact("The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                             "not work correctly."),
              1u);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].instanceID, prefab->GetInstanceID());
    EXPECT_EQ(LiveMaterials(), before + 4) << "two copies per material";
    ASSERT_EQ(record.materials.size(), 2u);
    for (int j = 0; j < 2; ++j)
    {
        EXPECT_EQ(record.materials[size_t(j)]->GetHideFlags(), 13);
        EXPECT_EQ(record.imposterMaterials[size_t(j)]->GetHideFlags(), 13);
        EXPECT_NE(record.materials[size_t(j)], j == 0 ? leafMaterial : barkMaterial);
    }
    EXPECT_EQ(record.imposterMaterials[0]->GetShader(), billboard);
    EXPECT_EQ(record.imposterMaterials[1]->GetShader(), bark) << "no billboard: the material's own shader";
    EXPECT_EQ(record.materialColors[0], ColorRGBA(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(record.materialColors[1], ColorRGBA(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(record.inverseAlphaCutoff[0], 2.0f);
    EXPECT_EQ(record.inverseAlphaCutoff[1], 1.0f);
    EXPECT_EQ(record.mesh.Get(), static_cast<MeshFilter*>(prefab->QueryComponentByDerivedClass(ClassID::MeshFilter))->GetSharedMesh().Get());
    EXPECT_FLOAT_EQ(record.treeHeight, 10);
    EXPECT_FLOAT_EQ(record.treeVisibleHeight, 10);
    EXPECT_FLOAT_EQ(record.treeWidth, 3.8f);
    EXPECT_FLOAT_EQ(record.treeAspectRatio, 0.38f);
    EXPECT_EQ(record.bendFactor, 0.75f);
    EXPECT_EQ(TerrainNotices::All(), (std::vector<TerrainNotice>{{m_User->GetInstanceID(), 8}}));

    // A refresh destroys the previous copies before it makes new ones.
    trees.RefreshPrototypes();
    EXPECT_EQ(LiveMaterials(), before + 4);
    trees.SetTreePrototypes({});
    EXPECT_EQ(LiveMaterials(), before);
}

TEST_F(TreeDatabaseTest, PrototypesWithMissingPartsKeepDefaultRecordsAndSayWhy)
{
    TreeDatabase& trees = Trees(0);
    Shader* bark = MakeShader(ShaderText("Test/TreeBark2", "SubShader { Pass { } }"));
    Material* barkMaterial = MakeMaterial(bark);
    GameObject* bare = MakeGameObject("Bare");
    GameObject* holes = Prefab("Holes", AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)), {barkMaterial, nullptr});
    struct Row
    {
        int prefab;
        std::string message;
        int object;
    };
    const Row rows[] = {
        {0,
         "A tree couldn't be loaded because the prefab is missing.\nPlease select any instance of the Forest asset in a scene "
         "and make it reference only tree prefabs that exist.",
         m_Data->GetInstanceID()},
        {bare->GetInstanceID(), "The tree Bare couldn't be instanced because the prefab contains no valid mesh renderer",
         bare->GetInstanceID()},
        {holes->GetInstanceID(), "The tree Holes couldn't be instanced because one of the materials is missing",
         holes->GetInstanceID()},
    };
    for (const Row& row : rows)
    {
        trees.GetTreePrototypes() = {TreePrototype{PPtr<GameObject>(row.prefab), 1}};
        LogRecorder log;
        trees.RefreshPrototypes();
        ASSERT_EQ(log.Entries().size(), 1u) << row.message << log.Text();
        EXPECT_EQ(log.Entries()[0].message, row.message);
        EXPECT_EQ(log.Entries()[0].instanceID, row.object);
        const TreeDatabase::Prototype& record = trees.GetPrototypeRecords()[0];
        EXPECT_TRUE(record.materials.empty());
        EXPECT_EQ(record.treeHeight, 1);
        EXPECT_EQ(record.treeAspectRatio, 1);
        EXPECT_EQ(record.prefab.GetInstanceID(), row.prefab);
    }
}
