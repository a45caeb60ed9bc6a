// Two linked terrains of different roughness (a hill beside gently rolling ground) drawn through
// the quad-tree renderer on the ES 2.0 and ES 3.0 devices under a camera looking straight down near
// their seam: at every height where the two sides of the seam select different levels, no pixel of
// the magenta clear shows through.

#include "Runtime/Terrain/Tests/Pixels/TerrainPixelFixture.h"

#include <cmath>

void RegisterCameraClasses();

namespace TerrainSeamDetail
{
const bool s_SeamCameraClasses = (RegisterCameraClasses(), true);
const int kSeamSize = 160;
} // namespace TerrainSeamDetail
using namespace TerrainSeamDetail;

class TerrainSeamPixelTest : public TerrainPixelTest
{
protected:
    TerrainData* MakeTerrain(float (*f)(int, int))
    {
        TerrainData* data = Keep(static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault)));
        data->Reset();
        data->AfterLoad(kAwakeDefault);
        Heightmap& map = data->GetHeightmap();
        map.SetResolution(257);
        map.SetSize(Vector3f(512, 120, 512));
        std::vector<float> values(257 * 257);
        for (int y = 0; y < 257; ++y)
            for (int x = 0; x < 257; ++x)
                values[size_t(x + y * 257)] = f(x, y);
        map.SetHeights(0, 0, 257, 257, values.data(), false);
        return data;
    }
    static float Hill(int x, int y)
    {
        // Continuous with the gentle side along the seam column (x = 256 meets x = 0).
        const float edge = 0.3f + 0.02f * std::sin(0.0f) * std::cos(y * 0.03f);
        const float dx = (x - 128) / 50.0f, dy = (y - 128) / 50.0f;
        const float fade = float(256 - x) / 256.0f;
        return edge + fade * (0.5f * std::exp(-(dx * dx + dy * dy)) + 0.25f * std::sin(x * 0.45f) * std::cos(y * 0.37f));
    }
    static float Gentle(int x, int y) { return 0.3f + 0.02f * std::sin(x * 0.02f) * std::cos(y * 0.03f); }
};

TEST_P(TerrainSeamPixelTest, TheSeamShowsNoCrackAtAnyHeight)
{
    if (!Start(kSeamSize, kSeamSize, kSeamSize))
        GTEST_SKIP() << "no GL ES context";

    TerrainData* hill = MakeTerrain(&Hill);
    TerrainData* gentle = MakeTerrain(&Gentle);
    TerrainRenderer* left = MakeRenderer(*hill, Vector3f(0, 0, 0));
    TerrainRenderer* right = MakeRenderer(*gentle, Vector3f(512, 0, 0));
    left->SetNeighbors(nullptr, nullptr, right, nullptr);
    right->SetNeighbors(left, nullptr, nullptr, nullptr);

    BuiltinShaderParamValues& values = Gles().GetBuiltinParamValues();
    values.SetVectorParamByName("_LightColor0", Vector4f(0.5f, 0.5f, 0.5f, 1));
    values.SetVectorParamByName("_WorldSpaceLightPos0", Vector4f(0.3f, 1, 0.2f, 0));

    int frames = 0;
    for (float height = 60; height < 430 && frames < 20; height += 6)
    {
        const Vector3f eye(470, height, 230);
        camera->GetTransformPtr()->SetPosition(eye);
        left->SelectLOD(*camera, 0, 6, 0);
        right->SelectLOD(*camera, 0, 6, 0);
        left->FixNeighborLevels();
        right->FixNeighborLevels();
        // Only heights where the seam's two sides differ count.
        bool differ = false;
        for (int y = 0; y < 16 && !differ; ++y)
        {
            int levelLeft = -1, levelRight = -1;
            for (int level = 0; level <= 4; ++level)
            {
                const int s = 16 >> level;
                const TerrainNode* a = left->GetNode(s - 1, y >> level, level);
                const TerrainNode* b = right->GetNode(0, y >> level, level);
                if (a && a->state == kNodeDrawn) levelLeft = level;
                if (b && b->state == kNodeDrawn) levelRight = level;
            }
            ASSERT_LE(std::abs(levelLeft - levelRight), 1);
            differ = levelLeft != levelRight;
        }
        if (!differ)
            continue;
        ++frames;

        DefaultState(true);
        Matrix4x4f view, projection;
        view.SetIdentity();
        // Straight down with +z up on screen, as a camera's world-to-view matrix (it flips the
        // left-handed world into the right-handed view): view x = x, view y = z, view z = y.
        view.Get(0, 0) = 1, view.Get(0, 1) = 0, view.Get(0, 2) = 0, view.Get(0, 3) = -eye.x;
        view.Get(1, 0) = 0, view.Get(1, 1) = 0, view.Get(1, 2) = 1, view.Get(1, 3) = -eye.z;
        view.Get(2, 0) = 0, view.Get(2, 1) = 1, view.Get(2, 2) = 0, view.Get(2, 3) = -eye.y;
        projection.SetPerspective(60, 1, 0.3f, 5000);
        Gles().SetViewMatrix(view.m_Data);
        Gles().SetProjectionMatrix(projection.m_Data);
        const float magenta[4] = {1, 0, 1, 1};
        Gles().Clear(kGfxClearColor | kGfxClearDepth, magenta, 1.0f, 0);
        camera->GetIntermediateRenderers().Clear();
        left->Render(camera, 0, false, nullptr);
        right->Render(camera, 0, false, nullptr);
        IntermediateRendererList& list = camera->GetIntermediateRenderers();
        ASSERT_GT(list.GetCount(), 0u);
        for (size_t i = 0; i < list.GetCount(); ++i)
        {
            BaseRenderer* r = list.GetNodes()[i].renderer;
            Material* material = r->GetMaterial(0).Get();
            ASSERT_NE(material, nullptr);
            const ChannelAssigns* channels = material->SetPass(0);
            ASSERT_NE(channels, nullptr);
            Gles().SetWorldMatrix(r->GetWorldMatrix().m_Data);
            r->Render(0, *channels);
        }
        list.Clear();
        const std::vector<uint8_t> picture = Capture();
        int holes = 0;
        for (size_t p = 0; p < picture.size(); p += 4)
            holes += picture[p] == 255 && picture[p + 1] == 0 && picture[p + 2] == 255;
        EXPECT_EQ(holes, 0) << "level " << GetParam() << " height " << height;
    }
    EXPECT_EQ(frames, 20);
}

INSTANTIATE_TEST_SUITE_P(Levels, TerrainSeamPixelTest, ::testing::Values(2, 3));
