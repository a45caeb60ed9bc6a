// The tree imposter atlas and the far-tree billboards on the ES 2.0 and ES 3.0 devices: an atlas
// of test prototypes (a cone, a box, a two-material tree and one without materials) rendered
// through its hidden camera and read back from its render texture; the re-render rules and the
// pitch factors over real renders; the caller's render state kept; and 200 trees drawn as one
// leaf's billboard mesh by a camera's own render. Pictures match their goldens per device.

#include "Runtime/Terrain/Tests/Pixels/TerrainPixelFixture.h"

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

namespace TreeImposterPixelDetail
{
const ColorRGBA32 kCone{230, 40, 30, 255};
const ColorRGBA32 kBox{40, 200, 60, 255};
const ColorRGBA32 kTrunk{60, 70, 220, 255};
const ColorRGBA32 kCrown{240, 220, 40, 255};
const ColorRGBA32 kBackground{51, 51, 51, 0};

bool Near(const uint8_t* p, const ColorRGBA32& c, int tolerance = 3)
{
    return std::abs(int(p[0]) - c.r) <= tolerance && std::abs(int(p[1]) - c.g) <= tolerance &&
           std::abs(int(p[2]) - c.b) <= tolerance && std::abs(int(p[3]) - c.a) <= tolerance;
}

ColorRGBA ToColor(const ColorRGBA32& c)
{
    return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Appends a box (centre, half sizes) to the mesh arrays as one submesh's triangles.
void AddBox(std::vector<Vector3f>& v, std::vector<Vector3f>& n, std::vector<uint32_t>& t, const Vector3f& c,
            const Vector3f& e)
{
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
        for (int s = -1; s <= 1; s += 2)
        {
            const Vector3f normal = axes[a] * float(s);
            const Vector3f u = axes[(a + 1) % 3];
            const Vector3f w = axes[(a + 2) % 3];
            const uint32_t base = uint32_t(v.size());
            for (int k = 0; k < 4; ++k)
            {
                const float du = (k & 1) ? 1.0f : -1.0f;
                const float dw = (k & 2) ? 1.0f : -1.0f;
                const Vector3f offset = normal + u * du + w * dw;
                v.push_back(Vector3f(c.x + offset.x * e.x, c.y + offset.y * e.y, c.z + offset.z * e.z));
                n.push_back(normal);
            }
            const uint32_t quad[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
            t.insert(t.end(), quad, quad + 6);
        }
}
} // namespace TreeImposterPixelDetail

using namespace TreeImposterPixelDetail;

class TreeImposterPixelTest : public TerrainPixelTest
{
protected:
    void SetUp() override
    {
        TerrainPixelTest::SetUp();
        if (!Start(160, 160, 120))
            GTEST_SKIP() << "no GL ES context of level " << GetParam();
        LoadShader("Game/Data/Builtin/TreeSoftOcclusionBillboard.shader", "Hidden/Nature/Soft Occlusion Billboard");
        LoadShader("Game/Data/Builtin/TreeSoftOcclusion.shader", "Nature/Soft Occlusion");
        LoadShader("Game/Data/Builtin/TerrainBillboardTree.shader", "Hidden/TerrainEngine/BillboardTree");
        data = Keep(
            static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault)));
        data->Reset();
        data->AfterLoad(kAwakeDefault);
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(200, 50, 200));
    }
    void TearDown() override
    {
        treeRenderer.reset();
        atlas.reset();
        TerrainPixelTest::TearDown();
    }

    Material* TreeMaterial(const ColorRGBA32& color)
    {
        Material* m = Keep(Material::CreateMaterial(mapper->FindShader("Nature/Soft Occlusion"), 0));
        m->SetColor(FastPropertyName("_Color"), ToColor(color));
        m->SetTexture(FastPropertyName("_MainTex"), White());
        return m;
    }
    // A 4 x 4 opaque white texture (the trees' pictures are their material colours).
    Texture2D* White()
    {
        if (white)
            return white;
        white = Keep(NewTexture2DObject(0));
        white->Resize(4, 4, kTexFormatRGBA32, false);
        std::vector<ColorRGBA32> pixels(16, ColorRGBA32{255, 255, 255, 255});
        white->SetPixels32(0, pixels.data(), pixels.size());
        white->Apply(false, false);
        return white;
    }
    // A prefab of the mesh (one submesh per triangle list) and the materials.
    GameObject* Prefab(const std::vector<Vector3f>& v, const std::vector<Vector3f>& n,
                       const std::vector<std::vector<uint32_t>>& submeshes, const std::vector<Material*>& materials)
    {
        Mesh* mesh = Keep(NewMeshObject(kAwakeDefault, kMemBaseObject));
        mesh->SetVertices(v.data(), v.size());
        mesh->SetNormals(n.data(), n.size());
        std::vector<Vector2f> uv(v.size(), Vector2f(0.5f, 0.5f));
        mesh->SetUv(0, uv.data(), uv.size());
        std::vector<ColorRGBA32> colors(v.size(), ColorRGBA32{255, 255, 255, 255});
        mesh->SetColors32(colors.data(), colors.size());
        mesh->SetSubMeshCount(int64_t(submeshes.size()));
        for (size_t s = 0; s < submeshes.size(); ++s)
            mesh->SetIndices(submeshes[s].data(), submeshes[s].size(), s, 0);
        mesh->RecalculateBounds();
        GameObject* go =
            Keep(CreateGameObjectWithComponents("Tree Prefab", {"Transform", "MeshFilter", "MeshRenderer"}));
        static_cast<MeshFilter*>(go->QueryComponentByDerivedClass(ClassID::MeshFilter))
            ->SetSharedMesh(PPtr<Mesh>(mesh));
        Renderer* renderer = static_cast<Renderer*>(go->QueryComponentByDerivedClass(ClassID::Renderer));
        renderer->SetMaterialCount(int(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
        return go;
    }

    // A cone of radius 1 and height 4 standing on the origin.
    GameObject* Cone(Material* material)
    {
        std::vector<Vector3f> v, n;
        std::vector<uint32_t> t;
        const int sides = 16;
        for (int i = 0; i < sides; ++i)
        {
            const float a0 = 6.2831853f * float(i) / sides;
            const float a1 = 6.2831853f * float(i + 1) / sides;
            const uint32_t base = uint32_t(v.size());
            v.push_back(Vector3f(std::cos(a0), 0, std::sin(a0)));
            v.push_back(Vector3f(0, 4, 0));
            v.push_back(Vector3f(std::cos(a1), 0, std::sin(a1)));
            const Vector3f side = Normalize(Vector3f(std::cos(0.5f * (a0 + a1)), 0.25f, std::sin(0.5f * (a0 + a1))));
            n.insert(n.end(), {side, side, side});
            t.insert(t.end(), {base, base + 1, base + 2});
        }
        return Prefab(v, n, {t}, {material});
    }
    // A box 2 wide, 3 high and 2 deep standing on the origin.
    GameObject* Box(Material* material)
    {
        std::vector<Vector3f> v, n;
        std::vector<uint32_t> t;
        AddBox(v, n, t, Vector3f(0, 1.5f, 0), Vector3f(1, 1.5f, 1));
        return Prefab(v, n, {t}, {material});
    }
    // A trunk (first submesh) under a crown (second), each with its own material.
    GameObject* TwoPartTree(Material* trunk, Material* crown)
    {
        std::vector<Vector3f> v, n;
        std::vector<uint32_t> a, b;
        AddBox(v, n, a, Vector3f(0, 1, 0), Vector3f(0.3f, 1, 0.3f));
        AddBox(v, n, b, Vector3f(0, 3.5f, 0), Vector3f(1.2f, 1.5f, 1.2f));
        return Prefab(v, n, {a, b}, {trunk, crown});
    }
    // The three test prototypes and a prefab whose renderer has no material.
    void FourPrototypes()
    {
        std::vector<Vector3f> v, n;
        std::vector<uint32_t> t;
        AddBox(v, n, t, Vector3f(0, 1, 0), Vector3f(1, 1, 1));
        data->GetTreeDatabase().SetTreePrototypes({
            TreePrototype{PPtr<GameObject>(Cone(TreeMaterial(kCone))), 0},
            TreePrototype{PPtr<GameObject>(Box(TreeMaterial(kBox))), 0},
            TreePrototype{PPtr<GameObject>(TwoPartTree(TreeMaterial(kTrunk), TreeMaterial(kCrown))), 0},
            TreePrototype{PPtr<GameObject>(Prefab(v, n, {t}, {})), 0},
        });
    }
    void Turn(const Vector3f& degrees)
    {
        camera->GetTransformPtr()->SetRotation(EulerToQuaternion(degrees * (3.14159265f / 180.0f)));
    }
    // The atlas texture read back, top-down rows.
    std::vector<uint8_t> ReadAtlas()
    {
        RenderTexture* texture = atlas->GetTexture();
        RenderTexture::SetActive(texture);
        std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, texture->GetWidth(), texture->GetHeight());
        RenderTexture::SetActive(nullptr);
        return pixels;
    }

    TerrainData* data = nullptr;
    Texture2D* white = nullptr;
    std::unique_ptr<TreeImposterAtlas> atlas;
    std::unique_ptr<TreeRenderer> treeRenderer;
};

TEST_P(TreeImposterPixelTest, EachColumnShowsItsPrototypeBetweenBackgroundGaps)
{
    FourPrototypes();
    atlas.reset(new TreeImposterAtlas(data->GetTreeDatabase()));
    ASSERT_TRUE(atlas->IsSupported());
    Turn(Vector3f(20, 30, 0));
    atlas->UpdateImposters(*camera);
    ASSERT_EQ(atlas->GetRenderCount(), 1);
    const int width = atlas->GetTexture()->GetWidth();
    const int height = TreeImposterAtlas::kTextureHeight;
    const std::vector<uint8_t> pixels = ReadAtlas();
    ASSERT_EQ(pixels.size(), size_t(width) * height * 4);
    auto at = [&](int x, int y) { return &pixels[(size_t(y) * width + x) * 4]; };

    const std::vector<Rectf>& columns = atlas->GetRectangles();
    ASSERT_EQ(columns.size(), 4u);
    const std::vector<std::vector<ColorRGBA32>> colours = {{kCone}, {kBox}, {kTrunk, kCrown}, {}};
    for (size_t i = 0; i < columns.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "column " << i);
        const int x0 = int(std::ceil(columns[i].x * width));
        const int x1 = int(std::floor((columns[i].x + columns[i].width) * width));
        std::vector<int> found(colours[i].size(), 0);
        int other = 0;
        for (int y = 0; y < height; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* p = at(x, y);
                if (Near(p, kBackground))
                    continue;
                bool known = false;
                for (size_t c = 0; c < colours[i].size(); ++c)
                    if (Near(p, colours[i][c], 6))
                    {
                        ++found[c];
                        known = true;
                    }
                other += !known;
            }
        for (size_t c = 0; c < found.size(); ++c)
            EXPECT_GT(found[c], 200) << "colour " << c << ", middle pixel " << int(at((x0 + x1) / 2, 200)[0]) << " "
                                     << int(at((x0 + x1) / 2, 200)[1]) << " " << int(at((x0 + x1) / 2, 200)[2]) << " "
                                     << int(at((x0 + x1) / 2, 200)[3]);
        if (colours[i].empty())
            EXPECT_EQ(other, 0) << "a prototype without materials leaves its column cleared";
        // The pixel on each side of the column's edges belongs to the one-pixel gaps.
        const int left = int(std::floor(columns[i].x * width)) - 1;
        const int right = int(std::ceil((columns[i].x + columns[i].width) * width));
        for (int y = 0; y < height; y += 3)
        {
            if (left >= 0)
                EXPECT_TRUE(Near(at(left, y), kBackground, 0)) << "left gap, row " << y;
            if (right < width)
                EXPECT_TRUE(Near(at(right, y), kBackground, 0)) << "right gap, row " << y;
        }
    }
    EXPECT_TRUE(
        MatchesGolden(std::string("TreeImposters") + (GetParam() == 3 ? "-es3" : "-es2"), width, height, pixels));
}

// One turn of the viewing camera and whether the atlas renders again.
struct TurnStep
{
    const char* what;
    Vector3f degrees;
    bool release;   // the texture loses its device storage first
    bool renders;
};

TEST_P(TreeImposterPixelTest, TheAtlasRendersAgainOnlyAfterATenthOfADegreeOrALostTexture)
{
    FourPrototypes();
    atlas.reset(new TreeImposterAtlas(data->GetTreeDatabase()));
    ASSERT_TRUE(atlas->IsSupported());
    const TurnStep steps[] = {
        {"the first update", Vector3f(20, 30, 0), false, true},
        {"a roll alone", Vector3f(20, 30, 40), false, false},
        {"0.05 degree of pitch", Vector3f(20.05f, 30, 40), false, false},
        {"0.05 degree of pitch and yaw", Vector3f(20.05f, 30.05f, 0), false, false},
        {"0.2 degree of pitch", Vector3f(20.2f, 30, 0), false, true},
        {"0.2 degree of yaw", Vector3f(20.2f, 30.2f, 0), false, true},
        {"the same view", Vector3f(20.2f, 30.2f, 0), false, false},
        {"a released texture", Vector3f(20.2f, 30.2f, 0), true, true},
        {"yaw near zero", Vector3f(20.2f, 0.02f, 0), false, true},
        {"0.05 degree across zero", Vector3f(20.2f, 359.97f, 0), false, false},
    };
    Matrix4x4f lastMatrix = atlas->GetCameraToWorldMatrix();
    for (const TurnStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        Turn(step.degrees);
        if (step.release)
        {
            ASSERT_TRUE(atlas->GetTexture()->IsCreated());
            atlas->GetTexture()->Release();
        }
        const int before = atlas->GetRenderCount();
        atlas->UpdateImposters(*camera);
        EXPECT_EQ(atlas->GetRenderCount() - before, step.renders ? 1 : 0);
        const Matrix4x4f now = atlas->GetCameraToWorldMatrix();
        const Matrix4x4f imposter = atlas->GetCamera()->GetCameraToWorldMatrix();
        bool changed = false;
        // The basis (the position moves with every column).
        for (int i = 0; i < 11; ++i)
        {
            EXPECT_NEAR(now.m_Data[i], imposter.m_Data[i], 1e-5) << "element " << i;
            changed |= now.m_Data[i] != lastMatrix.m_Data[i];
        }
        if (step.renders && !step.release)
            EXPECT_TRUE(changed) << "the camera-to-world matrix is refreshed by the render";
        lastMatrix = now;
    }
}

// The last rendered pitch and the billboard shader's two factors.
struct PitchCase
{
    float pitch;
    float a, b;
};

TEST_P(TreeImposterPixelTest, PitchFactorsFollowTheLastRenderedPitch)
{
    FourPrototypes();
    atlas.reset(new TreeImposterAtlas(data->GetTreeDatabase()));
    // 60: a = 1 - cos 60, t = 0.4, b = 3 x 0.16 - 2 x 0.064; 300 counts as -60; below 40: b = 0.1;
    // 80: t = 0.8, b = 1.92 - 1.024.
    const PitchCase cases[] = {{60, 0.5f, 0.352f}, {300, 0.5f, 0.352f}, {30, 0.1339746f, 0.1f},
                               {0, 0, 0.1f},       {80, 0.8263518f, 0.896f}, {330, 0.1339746f, 0.1f}};
    for (const PitchCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
        Turn(Vector3f(c.pitch, 10, 0));
        atlas->UpdateImposters(*camera);
        float a = -1, b = -1;
        atlas->GetPitchFactors(a, b);
        EXPECT_NEAR(a, c.a, 1e-4);
        EXPECT_NEAR(b, c.b, 1e-4);
    }
}

TEST_P(TreeImposterPixelTest, TheCallersRenderStateIsKept)
{
    FourPrototypes();
    atlas.reset(new TreeImposterAtlas(data->GetTreeDatabase()));
    RenderTexture* target = Keep(
        static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault)));
    target->Reset();
    target->SetWidth(96);
    target->SetHeight(48);
    target->AfterLoad(kAwakeDefault);
    camera->SetTargetTexture(target);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.5f));
    PlaceCamera(Vector3f(3, 4, -10), Vector3f(0, -0.2f, 1), Vector3f(0, 1, 0));
    camera->SetupCurrent();
    GetGfxDevice().SetWorldMatrix(Matrix4x4f().SetIdentity().m_Data);

    CameraRenderStateBackup before;
    camera->SaveRenderState(before);
    atlas->UpdateImposters(*camera);
    ASSERT_EQ(atlas->GetRenderCount(), 1);
    CameraRenderStateBackup after;
    camera->SaveRenderState(after);

    EXPECT_EQ(after.activeRenderTexture, before.activeRenderTexture);
    EXPECT_EQ(before.activeRenderTexture, target);
    EXPECT_EQ(after.currentCamera, before.currentCamera);
    EXPECT_EQ(after.currentCameraID, camera->GetInstanceID());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after.viewport[i], before.viewport[i]) << "viewport " << i;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(after.world.m_Data[i], before.world.m_Data[i]) << "world " << i;
        EXPECT_EQ(after.view.m_Data[i], before.view.m_Data[i]) << "view " << i;
        EXPECT_EQ(after.projection.m_Data[i], before.projection.m_Data[i]) << "projection " << i;
    }
    camera->SetTargetTexture(nullptr);
}

TEST_P(TreeImposterPixelTest, TwoHundredTreesAsLeafBillboardsMatchTheirGolden)
{
    data->GetTreeDatabase().SetTreePrototypes({TreePrototype{PPtr<GameObject>(Cone(TreeMaterial(kCone))), 0}});
    std::vector<TreeInstance>& trees = data->GetTreeDatabase().GetInstances();
    for (int i = 0; i < 200; ++i)
    {
        TreeInstance t;
        // A 20 x 10 grid over the middle of the terrain, every other row shifted, scales 8 to 11.
        t.position =
            Vector3f(0.2f + 0.03f * float(i % 20) + 0.015f * float((i / 20) % 2), 0, 0.3f + 0.04f * float(i / 20));
        t.widthScale = 8 + float(i % 4);
        t.heightScale = 8 + float((i / 3) % 4);
        t.color = ColorRGBA32{255, uint8_t(200 + i % 56), 255, 255};
        t.lightmapColor = ColorRGBA32{255, 255, uint8_t(180 + i % 76), 255};
        t.index = 0;
        trees.push_back(t);
    }
    treeRenderer.reset(new TreeRenderer());
    TreeRenderer& r = *treeRenderer;
    r.database = &data->GetTreeDatabase();
    r.terrainPosition = Vector3f(-100, 0, -100);
    r.terrainSize = Vector3f(200, 50, 200);
    r.imposterAtlas.reset(new TreeImposterAtlas(*r.database));
    ASSERT_TRUE(r.imposterAtlas->IsSupported());
    r.billboardMaterial = Material::CreateMaterial(mapper->FindShader("Hidden/TerrainEngine/BillboardTree"), 13);
    r.billboardMaterial->SetTexture(FastPropertyName("_MainTex"), r.imposterAtlas->GetTexture());
    r.sqrTreeDistance = 2000.0f * 2000.0f;
    r.root = TreeBinaryTree::Build(*r.database, r.terrainPosition, r.terrainSize, TreeRenderer::kMaxTreesPerLeaf);
    ASSERT_TRUE(r.root->IsLeaf());

    const Vector3f eye(-20, 120, -280);  // about 300 units from the forest's middle
    PlaceCamera(eye, Vector3f(20, -110, 300), Vector3f(0, 1, 0));
    r.imposterAtlas->UpdateImposters(*camera);
    TreeBinaryTree& leaf = *r.root;
    leaf.viewSector = TreeRenderer::ComputeViewSector(eye, leaf.bounds);
    EXPECT_EQ(leaf.viewSector, 7);
    r.UseLeafBillboardMesh(leaf);
    r.SortLeafBillboards(leaf);
    const float stale[4] = {9, 9, 9, 9};
    r.propertyBlock.AddVector(FastPropertyName("_Stale").index, stale);
    r.SetBillboardCameraParameters(*camera);
    {
        // The block holds exactly the five vectors: the imposter camera's right, up and front
        // with b and a in the w lanes of up and position, and the squared tree distance.
        const Matrix4x4f& m = r.imposterAtlas->GetCameraToWorldMatrix();
        float a = 0, b = 0;
        r.imposterAtlas->GetPitchFactors(a, b);
        struct Expected
        {
            const char* name;
            float v[4];
        };
        const Expected expected[5] = {
            {"_TreeBillboardCameraRight", {m.m_Data[0], m.m_Data[1], m.m_Data[2], 0}},
            {"_TreeBillboardCameraUp", {m.m_Data[4], m.m_Data[5], m.m_Data[6], b}},
            {"_TreeBillboardCameraFront", {m.m_Data[8], m.m_Data[9], m.m_Data[10], 0}},
            {"_TreeBillboardCameraPos", {eye.x, eye.y, eye.z, a}},
            {"_TreeBillboardDistances", {2000.0f * 2000.0f, 0, 0, 0}}};
        ASSERT_EQ(r.propertyBlock.properties.size(), 5u);
        for (const Expected& e : expected)
        {
            const float* v = r.propertyBlock.GetVector(FastPropertyName(e.name).index);
            ASSERT_NE(v, nullptr) << e.name;
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(v[i], e.v[i], 1e-3) << e.name << " lane " << i;
        }
        // A pitch of about 20 degrees: a = 1 - cos 20.1, b = 0.1 (below 40).
        EXPECT_NEAR(a, 0.0609f, 2e-3);
        EXPECT_FLOAT_EQ(b, 0.1f);
    }
    r.DrawBillboardMesh(*leaf.billboardMesh, *camera, 0);
    const std::vector<uint8_t> picture = RenderFrame();
    int tree = 0;
    for (size_t p = 0; p + 3 < picture.size(); p += 4)
        tree += picture[p] > 150 && picture[p + 1] < 120 && picture[p + 2] < 120;
    EXPECT_GT(tree, 300) << "the billboards show the cone's colour";
    EXPECT_TRUE(MatchesGolden(std::string("TreeBillboards") + (GetParam() == 3 ? "-es3" : "-es2"), 160, 120, picture));
}

INSTANTIATE_TEST_SUITE_P(Levels, TreeImposterPixelTest, ::testing::Values(2, 3));

TEST_P(TreeImposterPixelTest, TheTreeShaderDrawsAPrefabLitByATreeLight)
{
    Material* material = TreeMaterial(kCone);
    material->SetColor(FastPropertyName("_TerrainTreeLightDirections0"), ColorRGBA(0, 0, -1, 0));
    material->SetColor(FastPropertyName("_TerrainTreeLightColors0"), ColorRGBA(1, 1, 1, 1));
    GameObject* cone = Cone(material);
    Mesh* mesh =
        static_cast<MeshFilter*>(cone->QueryComponentByDerivedClass(ClassID::MeshFilter))->GetSharedMesh().Get();
    PlaceCamera(Vector3f(0, 2, -8), Vector3f(0, 0, 1), Vector3f(0, 1, 0));
    // Drawn as the mesh trees are: an intermediate renderer of the camera.
    Matrix4x4f identity;
    identity.SetIdentity();
    DrawMeshIntermediate(identity, mesh, PPtr<Material>(material), 0, false, false, 0,
                         &camera->GetIntermediateRenderers());
    const std::vector<uint8_t> picture = RenderFrame();
    int lit = 0;
    for (size_t p = 0; p + 3 < picture.size(); p += 4)
        lit += picture[p] > 100 && picture[p + 1] < 60 && picture[p + 2] < 60;
    // The cone covers about a tenth of the 160 x 120 view.
    EXPECT_GT(lit, 500) << "drawn pixels " << int(picture.size() / 4) - CountMagenta(picture);
}

namespace TreeImposterPixelDetail
{
// The terrain slot of a camera's cull, filled by the test: the pass updates the atlas as the tree
// renderer's pass does, and records the render state around it. Everything else is the real
// manager's.
class ImposterCullingTerrains : public ITerrainManager
{
public:
    ImposterCullingTerrains(ITerrainManager* real, TreeImposterAtlas& atlas, Camera& camera)
        : m_Real(real), m_Atlas(atlas), m_Camera(camera)
    {
    }
    NxHeightField* GetHeightField(Heightmap* h) override { return m_Real->GetHeightField(h); }
    int GetMaterialIndex(Heightmap* h) override { return m_Real->GetMaterialIndex(h); }
    Vector3f GetTerrainSize(Heightmap* h) override { return m_Real->GetTerrainSize(h); }
    bool GetInterpolatedHeight(const Object* o, const Vector3f& p, const Vector3f& w, float& height) override
    {
        return m_Real->GetInterpolatedHeight(o, p, w, height);
    }
    void CullAllTerrains(uint32_t mask) override
    {
        m_Real->CullAllTerrains(mask);
        m_Camera.SaveRenderState(before);
        m_Atlas.UpdateImposters(m_Camera);
        m_Camera.SaveRenderState(after);
        ++passes;
    }
    void SetLightmapIndexOnAllTerrains(int index) override { m_Real->SetLightmapIndexOnAllTerrains(index); }
    void AddTerrain(NativeTerrain* t) override { m_Real->AddTerrain(t); }
    void RemoveTerrain(NativeTerrain* t) override { m_Real->RemoveTerrain(t); }
    NativeTerrain* GetActiveTerrain() override { return m_Real->GetActiveTerrain(); }
    const std::list<NativeTerrain*>& GetTerrainList() override { return m_Real->GetTerrainList(); }
    void ReleaseTerrainVertexBuffers() override { m_Real->ReleaseTerrainVertexBuffers(); }
    void RestoreTerrainVertexBuffers() override { m_Real->RestoreTerrainVertexBuffers(); }
    void CollectTreeRenderers(DynamicArray<SceneNode>& nodes, DynamicArray<AABB>& bounds) override
    {
        m_Real->CollectTreeRenderers(nodes, bounds);
    }

    CameraRenderStateBackup before{};
    CameraRenderStateBackup after{};
    int passes = 0;

private:
    ITerrainManager* m_Real;
    TreeImposterAtlas& m_Atlas;
    Camera& m_Camera;
};

// A visible record, by what it draws (the renderers are queued anew for each cull).
struct CulledRenderer
{
    const Mesh* mesh;
    Vector3f center;
    bool operator==(const CulledRenderer& o) const
    {
        return mesh == o.mesh && center.x == o.center.x && center.y == o.center.y && center.z == o.center.z;
    }
};
} // namespace TreeImposterPixelDetail

TEST_P(TreeImposterPixelTest, InsideACameraCullTheAtlasKeepsTheStateAndTheCameraCullsTheSame)
{
    FourPrototypes();
    atlas.reset(new TreeImposterAtlas(data->GetTreeDatabase()));
    ASSERT_NE(GetTerrainManager(), nullptr);
    PlaceCamera(Vector3f(0, 1, -12), Vector3f(0, 0, 1), Vector3f(0, 1, 0));
    // Three cubes before the camera, queued for it as the terrain queues its draws.
    std::vector<Vector3f> v, n;
    std::vector<uint32_t> t;
    AddBox(v, n, t, Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    GameObject* cube = Prefab(v, n, {t}, {TreeMaterial(kBox)});
    Mesh* mesh =
        static_cast<MeshFilter*>(cube->QueryComponentByDerivedClass(ClassID::MeshFilter))->GetSharedMesh().Get();
    Material* diffuse = Keep(Material::CreateMaterial(mapper->FindShader("Diffuse"), 0));
    auto cull = [&]() {
        camera->GetIntermediateRenderers().Clear();
        for (int i = 0; i < 3; ++i)
        {
            Matrix4x4f m;
            m.SetIdentity();
            m.Get(0, 3) = float(i - 1) * 2.5f;
            DrawMeshIntermediate(m, mesh, PPtr<Material>(diffuse), 0, false, false, 0,
                                 &camera->GetIntermediateRenderers());
        }
        CullResults results;
        GetRenderManager().SetCurrentCamera(camera);
        camera->Cull(results);
        std::vector<CulledRenderer> out;
        for (const VisibleRenderer& r : results.visibleRenderers)
            out.push_back(CulledRenderer{
                r.renderer ? static_cast<const MeshIntermediateRenderer*>(r.renderer)->GetMesh() : nullptr,
                r.worldAABB.m_Center});
        return out;
    };
    ITerrainManager* real = GetTerrainManager();
    SetTerrainManager(nullptr);
    const std::vector<CulledRenderer> withoutTerrain = cull();
    ImposterCullingTerrains terrains(real, *atlas, *camera);
    SetTerrainManager(&terrains);
    const std::vector<CulledRenderer> withAtlas = cull();
    SetTerrainManager(real);

    ASSERT_EQ(terrains.passes, 1);
    EXPECT_EQ(atlas->GetRenderCount(), 1);
    EXPECT_EQ(withoutTerrain.size(), 3u);
    EXPECT_TRUE(withAtlas == withoutTerrain) << withAtlas.size() << " visible with the atlas";
    const CameraRenderStateBackup& a = terrains.before;
    const CameraRenderStateBackup& b = terrains.after;
    EXPECT_EQ(b.activeRenderTexture, a.activeRenderTexture);
    EXPECT_EQ(b.currentCamera, a.currentCamera);
    EXPECT_EQ(b.currentCameraID, a.currentCameraID);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b.viewport[i], a.viewport[i]) << "viewport " << i;
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(b.world.m_Data[i], a.world.m_Data[i]) << "world " << i;
        EXPECT_EQ(b.view.m_Data[i], a.view.m_Data[i]) << "view " << i;
        EXPECT_EQ(b.projection.m_Data[i], a.projection.m_Data[i]) << "projection " << i;
    }
    camera->GetIntermediateRenderers().Clear();
}
