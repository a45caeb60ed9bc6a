#include "Runtime/Terrain/Tests/TreeForestTestSupport.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexture.h"

#include <gtest/gtest.h>

// One set of prototype aspect ratios and the columns it must give.
struct LayoutCase
{
    const char* name;
    std::vector<float> aspects;
    int width;                  // 0: refused
    std::vector<float> shares;  // of the first columns: 256 x min(a, 1) / sum
};

class TreeImposterLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(TreeImposterLayoutTest, ColumnsShareTheWidthByAspectWithOnePixelGaps)
{
    const LayoutCase& c = GetParam();
    TreeImposterAtlas::Layout layout;
    const bool laidOut = TreeImposterAtlas::ComputeLayout(c.aspects, layout);
    ASSERT_EQ(laidOut, c.width != 0);
    EXPECT_EQ(layout.width, c.width);
    if (!laidOut)
    {
        EXPECT_TRUE(layout.rectangles.empty());
        return;
    }
    ASSERT_EQ(layout.rectangles.size(), c.aspects.size());
    const float texel = 1.0f / float(c.width);
    float x = 0;
    for (size_t i = 0; i < layout.rectangles.size(); ++i)
    {
        const Rectf& r = layout.rectangles[i];
        if (i < c.shares.size())
        {
            EXPECT_NEAR(r.x, x + texel, 1e-6) << "column " << i;
            EXPECT_NEAR(r.width, c.shares[i] - 2 * texel, 1e-6) << "column " << i;
        }
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.height, 1);
        EXPECT_GE(r.width, 0) << "column " << i;
        x = r.x - texel + r.width + 2 * texel;
    }
    EXPECT_LE(x, 1.0f + 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Aspects, TreeImposterLayoutTest,
    ::testing::Values(
        // 129 + 257 + 257 = 643: p 1024, 643 - 512 = 131 < 381, so 512.
        LayoutCase{"HalfOneTwo", {0.5f, 1, 2}, 512, {128.0f / 643, 256.0f / 643, 256.0f / 643}},
        // 20 x 257 = 5140: p 8192, 4096 is nearer, capped at 2048.
        LayoutCase{"TwentySquareCapped", std::vector<float>(20, 1.0f), 2048, {256.0f / 5140}},
        // 3 x (255 + 1) = 768 lies half-way between 512 and 1024: the larger wins.
        LayoutCase{"TieGoesToTheLarger", std::vector<float>(3, 255.0f / 256), 1024, {255.0f / 768}},
        // 3 x 255 = 765: 253 < 259, the smaller.
        LayoutCase{"JustBelowTheTie", std::vector<float>(3, 254.0f / 256), 512, {254.0f / 765}},
        // 1,000 square prototypes keep columns of 2,048 x 256 / 257,000 = 2.04 pixels; 1,021 would not.
        LayoutCase{"AThousandStillFit", std::vector<float>(1000, 1.0f), 2048, {}},
        LayoutCase{"TooManyAreRefused", std::vector<float>(1021, 1.0f), 0, {}},
        LayoutCase{"NoPrototypes", {}, 0, {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

class TreeImposterAtlasTest : public TreeForestTest
{
protected:
    void SetUp() override
    {
        TreeForestTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().hasMipMappedRenderTextures = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        TreeForestTest::TearDown();
    }
    static size_t Live(int classID) { return FindObjectsOfClassID(classID, nullptr, false); }
    GraphicsCaps m_SavedCaps;
};

// Databases the atlas must refuse instead of asking for a texture it cannot use.
struct RefusedCase
{
    const char* name;
    std::vector<AABB> prototypes;
    int nullPrototypes;     // prototypes without prefab (default records: height 1, aspect 1)
    bool renderTextures;
    const char* warning;    // the one warning expected, or null
};

class TreeImposterRefusedTest : public TreeImposterAtlasTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(TreeImposterRefusedTest, TheAtlasIsUnsupportedWithoutCameraOrTexture)
{
    const RefusedCase& c = GetParam();
    GetGraphicsCaps().hasRenderToTexture = c.renderTextures;
    TreeDatabase& trees = Forest(c.prototypes);
    if (c.nullPrototypes)
    {
        std::vector<TreePrototype> nulls(size_t(c.nullPrototypes));
        LogRecorder quiet;
        trees.SetTreePrototypes(nulls);
    }
    const size_t textures = Live(ClassID::RenderTexture);
    const size_t cameras = Live(ClassID::Camera);
    LogRecorder log;
    TreeImposterAtlas atlas(trees);
    EXPECT_FALSE(atlas.IsSupported());
    EXPECT_EQ(atlas.GetTexture(), nullptr);
    EXPECT_EQ(atlas.GetCamera(), nullptr);
    EXPECT_TRUE(atlas.GetRectangles().empty());
    EXPECT_EQ(Live(ClassID::RenderTexture), textures);
    EXPECT_EQ(Live(ClassID::Camera), cameras);
    const std::vector<std::string> warnings = log.Messages();
    if (c.warning)
        EXPECT_EQ(warnings, std::vector<std::string>({c.warning}));
    else
        EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Databases, TreeImposterRefusedTest,
    ::testing::Values(
        RefusedCase{"NoRenderTextures", {AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1))}, 0, false, nullptr},
        RefusedCase{"NoPrototypes", {}, 0, true, nullptr},
        RefusedCase{"OnlyFlatPrototypes",
                    {AABB(Vector3f(0, 0, 0), Vector3f(1, 0, 1)), AABB(Vector3f(0, 2, 0), Vector3f(3, 0, 1))},
                    0,
                    true,
                    nullptr},
        RefusedCase{"TooManyPrototypes", {}, 1021, true, "Too many tree prototypes for the imposter texture"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(TreeImposterAtlasTest, AFlatPrototypeCountsAsSquareBesideATallOne)
{
    TreeDatabase& trees =
        Forest({AABB(Vector3f(0, 0, 0), Vector3f(1, 0, 1)), AABB(Vector3f(0, 2, 0), Vector3f(0.5f, 2, 0.5f))});
    ASSERT_EQ(trees.GetPrototypeRecords().size(), 2u);
    EXPECT_EQ(trees.GetPrototypeRecords()[0].treeHeight, 0);
    EXPECT_EQ(trees.GetPrototypeRecords()[0].treeAspectRatio, 1);
    TreeImposterAtlas atlas(trees);
    EXPECT_TRUE(atlas.IsSupported());
    ASSERT_EQ(atlas.GetRectangles().size(), 2u);
    EXPECT_TRUE(std::isfinite(atlas.GetRectangles()[0].width));
}

TEST_F(TreeImposterAtlasTest, TheAtlasMakesItsTextureAndHiddenCameraAndDestroysBothAtOnce)
{
    TreeDatabase& trees =
        Forest({AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 1)), AABB(Vector3f(0, 1, 0), Vector3f(0.25f, 1, 0.25f))});
    const size_t textures = Live(ClassID::RenderTexture);
    const size_t cameras = Live(ClassID::Camera);
    const size_t gameObjects = Live(ClassID::GameObject);
    {
        TreeImposterAtlas atlas(trees);
        ASSERT_TRUE(atlas.IsSupported());
        RenderTexture* texture = atlas.GetTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(std::string(texture->GetName()), "Tree Imposter Texture");
        EXPECT_EQ(texture->GetHideFlags(), 4u);
        EXPECT_EQ(texture->GetHeight(), 256);
        // Aspects 0.95 and 0.2375: 244.2 + 61.8 = 306, p 512, 306 - 256 = 50 < 206: 256.
        EXPECT_EQ(texture->GetWidth(), 256);
        EXPECT_TRUE(texture->HasMipMap());
        EXPECT_EQ(texture->GetMipMapBias(), -1);
        EXPECT_FALSE(texture->IsCreated());

        Camera* camera = atlas.GetCamera();
        ASSERT_NE(camera, nullptr);
        GameObject& go = camera->GetGameObject();
        EXPECT_EQ(std::string(go.GetName()), "Imposter Camera");
        EXPECT_EQ(go.GetHideFlags(), 13u);
        EXPECT_EQ(camera->GetCullingMask(), 0u);
        EXPECT_EQ(camera->GetClearFlags(), int(kCameraClearSolidColor));
        EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBA(0.2f, 0.2f, 0.2f, 0));
        EXPECT_TRUE(camera->GetOrthographic());
        EXPECT_FALSE(camera->GetEnabled());
        EXPECT_EQ(camera->GetTargetTexture(), texture);

        EXPECT_TRUE(std::isinf(atlas.GetLastPitch()));
        EXPECT_TRUE(std::isinf(atlas.GetLastYaw()));
        Matrix4x4f identity;
        identity.SetIdentity();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(atlas.GetCameraToWorldMatrix().m_Data[i], identity.m_Data[i]);
        EXPECT_EQ(Live(ClassID::RenderTexture), textures + 1);
        EXPECT_EQ(Live(ClassID::Camera), cameras + 1);
    }
    EXPECT_EQ(Live(ClassID::RenderTexture), textures);
    EXPECT_EQ(Live(ClassID::Camera), cameras);
    EXPECT_EQ(Live(ClassID::GameObject), gameObjects);
}
