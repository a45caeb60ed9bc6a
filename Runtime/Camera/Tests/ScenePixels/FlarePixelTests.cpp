// A flare of three elements from a lens flare at a known screen position, drawn by the flare
// manager with the built-in flare shader over black, on the ES 2.0 and ES 3.0 devices of Mesa,
// against a golden picture per device.

#include "Runtime/Camera/Tests/ScenePixels/ScenePixelTest.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>

namespace
{
const bool s_FlarePixelClassesRegistered = (RegisterCameraClasses(), RegisterSceneRenderingClasses(), true);

class FlarePixelTest : public ScenePixelTest
{
protected:
    void SetUp() override
    {
        m_SavedPlaying = IsWorldPlaying();
        SetIsWorldPlaying(false); // one brightness step of a whole second: fully bright at once
        ScenePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Material = Material::CreateFromShaderText(ReadSourceFile("Game/Data/Builtin/Internal-Flare.shader"), 0);
        ASSERT_NE(nullptr, m_Material);
        ASSERT_TRUE(m_Material->GetShaderPPtr().Get()->IsSupported());
        m_SavedMaterial = GetFlareManager().GetMaterial();
        GetFlareManager().Clear();
        GetFlareManager().SetMaterial(m_Material);
        // A 2 x 2 grid of cells: a soft disc, a ring, a square and a cross.
        std::vector<ColorRGBA32> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const int cell = (y / 16) * 2 + x / 16;
                const float dx = ((x % 16) + 0.5f) / 8.0f - 1.0f, dy = ((y % 16) + 0.5f) / 8.0f - 1.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                float v = 0.0f;
                if (cell == 0)
                    v = std::max(0.0f, 1.0f - r);
                else if (cell == 1)
                    v = std::fabs(r - 0.7f) < 0.2f ? 1.0f : 0.0f;
                else if (cell == 2)
                    v = std::fabs(dx) < 0.6f && std::fabs(dy) < 0.6f ? 0.8f : 0.0f;
                else
                    v = std::fabs(dx) < 0.2f || std::fabs(dy) < 0.2f ? 1.0f : 0.0f;
                const uint8_t b = uint8_t(v * 255.0f + 0.5f);
                pixels[size_t(y * 32 + x)] = ColorRGBA32{b, b, b, 255};
            }
        m_Texture = MakeTexture(32, 32, pixels);
        ASSERT_NE(nullptr, m_Texture);
    }

    void TearDown() override
    {
        for (GameObject* go : {m_Eye, m_Light})
            if (go)
                DestroyGameObjectHierarchy(*go);
        GetFlareManager().Clear();
        GetFlareManager().SetMaterial(m_SavedMaterial);
        if (m_Flare)
            DeleteObjectLocked(m_Flare);
        if (m_Texture)
            DeleteObjectLocked(m_Texture);
        DeleteMaterialAndShader(m_Material);
        SetIsWorldPlaying(m_SavedPlaying);
        ScenePixelTest::TearDown();
    }

    bool m_SavedPlaying = false;
    Material* m_Material = nullptr;
    Material* m_SavedMaterial = nullptr;
    Texture2D* m_Texture = nullptr;
    Flare* m_Flare = nullptr;
    GameObject* m_Eye = nullptr;
    GameObject* m_Light = nullptr;
};
} // namespace

TEST_P(FlarePixelTest, AFlareOfThreeElementsMatchesItsGolden)
{
    m_Eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera", "FlareLayer"});
    ASSERT_NE(nullptr, m_Eye);
    Camera* camera = static_cast<Camera*>(m_Eye->QueryComponentExactClass(ClassID::Camera));

    m_Flare = static_cast<Flare*>(Object::Produce(ClassID::Flare, 0, kMemBaseObject, kCreateObjectDefault));
    m_Flare->Reset();
    m_Flare->SetUseFog(false);
    m_Flare->SetTexture(PPtr<Texture>(m_Texture));
    m_Flare->SetTextureLayout(3);
    FlareElement disc, ring, cross;
    disc.m_ImageIndex = 0;
    disc.m_Size = 30.0f;
    disc.m_Color = ColorRGBA{1.0f, 0.8f, 0.5f, 1.0f};
    ring.m_ImageIndex = 1;
    ring.m_Position = 1.0f;
    ring.m_Size = 20.0f;
    ring.m_UseLightColor = false;
    ring.m_Color = ColorRGBA{0.3f, 0.6f, 1.0f, 1.0f};
    cross.m_ImageIndex = 3;
    cross.m_Position = 2.0f;
    cross.m_Size = 15.0f;
    cross.m_Rotate = true;
    cross.m_Color = ColorRGBA{0.6f, 1.0f, 0.4f, 1.0f};
    m_Flare->GetElements() = {disc, ring, cross};

    // The light up and to the left of the screen centre, 10 units ahead.
    m_Light = CreateGameObjectWithComponents("Light", {"Transform", "LensFlare"});
    ASSERT_NE(nullptr, m_Light);
    m_Light->GetTransformPtr()->SetPosition(Vector3f(-1.5f, 1.0f, 10.0f));
    LensFlare* lens = static_cast<LensFlare*>(m_Light->QueryComponentExactClass(ClassID::LensFlare));
    lens->SetColor(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    lens->SetFlare(PPtr<Flare>(m_Flare));

    const float clear[4] = {0, 0, 0, 1};
    m_Device->SetViewport(0, 0, kSize, kSize);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    m_Device->SetProjectionMatrix(camera->GetProjectionMatrix().m_Data);
    m_Device->ResetFrameStats();
    {
        ScopedCurrentCamera current(camera);
        RenderCameraFlares(*camera);
    }
    EXPECT_EQ(1, m_Device->GetFrameStats().counters.drawCalls);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    const std::vector<uint8_t> picture = ReadPixelsTopDown(0, 0, kSize, kSize);
    EXPECT_TRUE(MatchesGolden(std::string("Flare") + (GetParam() == 3 ? "-es3" : "-es2"), kSize, kSize, picture, 2));
}

INSTANTIATE_TEST_SUITE_P(Devices, FlarePixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
