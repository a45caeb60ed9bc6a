// Three halos drawn by the halo manager with the built-in halo shader and a radial falloff texture
// over black, on the ES 2.0 and ES 3.0 devices of Mesa, against a golden picture per device.

#include "Runtime/Camera/Tests/ScenePixels/ScenePixelTest.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/SceneRenderingRegistration.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/CullResults.h"

#include <cmath>

namespace
{
const bool s_HaloPixelClassesRegistered = (RegisterCameraClasses(), RegisterSceneRenderingClasses(), true);

class HaloPixelTest : public ScenePixelTest
{
protected:
    void SetUp() override
    {
        ScenePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Material = Material::CreateFromShaderText(ReadSourceFile("Game/Data/Builtin/Internal-Halo.shader"), 0);
        ASSERT_NE(nullptr, m_Material);
        ASSERT_TRUE(m_Material->GetShaderPPtr().Get()->IsSupported());
        // A radial falloff: bright at the centre, dark at the rim.
        std::vector<ColorRGBA32> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const float dx = (x + 0.5f) / 16.0f - 1.0f, dy = (y + 0.5f) / 16.0f - 1.0f;
                const float v = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                const uint8_t b = uint8_t(v * 255.0f + 0.5f);
                pixels[size_t(y * 32 + x)] = ColorRGBA32{b, b, b, b};
            }
        m_Falloff = MakeTexture(32, 32, pixels);
        ASSERT_NE(nullptr, m_Falloff);
        Tintscript::GetGlobalProperties()->SetTexture(FastPropertyName("_HaloFalloff"), m_Falloff);
        m_Manager = static_cast<HaloManager*>(Object::Produce(ClassID::HaloManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::HaloManager, m_Manager);
        SetHaloMaterial(m_Material);
    }

    void TearDown() override
    {
        SetHaloMaterial(nullptr);
        SetManagerPtrInContext(ManagerSlot::HaloManager, nullptr);
        Tintscript::GetGlobalProperties()->SetTexture(FastPropertyName("_HaloFalloff"), nullptr);
        if (m_Eye)
            DestroyGameObjectHierarchy(*m_Eye);
        if (m_Manager)
            DeleteObjectLocked(m_Manager);
        if (m_Falloff)
            DeleteObjectLocked(m_Falloff);
        DeleteMaterialAndShader(m_Material);
        ScenePixelTest::TearDown();
    }

    Material* m_Material = nullptr;
    Texture2D* m_Falloff = nullptr;
    HaloManager* m_Manager = nullptr;
    GameObject* m_Eye = nullptr;
};
} // namespace

TEST_P(HaloPixelTest, ThreeHalosOverBlackMatchTheirGolden)
{
    m_Eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    ASSERT_NE(nullptr, m_Eye);
    Camera* camera = static_cast<Camera*>(m_Eye->QueryComponentExactClass(ClassID::Camera));
    const struct
    {
        Vector3f position;
        ColorRGBA32 color;
        float size;
    } halos[] = {{Vector3f(-2.0f, 1.0f, 12.0f), ColorRGBA32{255, 120, 40, 255}, 1.5f},
                 {Vector3f(1.5f, -1.0f, 10.0f), ColorRGBA32{60, 200, 255, 255}, 2.0f},
                 {Vector3f(0.5f, 2.0f, 8.0f), ColorRGBA32{180, 255, 90, 255}, 3.5f}}; // faded: nearer than 2 sizes
    for (const auto& h : halos)
        m_Manager->UpdateHalo(m_Manager->AddHalo(), h.position, h.color, h.size, 1u);

    const float clear[4] = {0, 0, 0, 1};
    m_Device->SetViewport(0, 0, kSize, kSize);
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    m_Device->SetProjectionMatrix(camera->GetProjectionMatrix().m_Data);
    m_Device->ResetFrameStats();
    CullResults results;
    {
        ScopedCurrentCamera current(camera);
        m_Manager->RenderRenderable(results);
    }
    EXPECT_EQ(1, m_Device->GetFrameStats().counters.drawCalls);
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    const std::vector<uint8_t> picture = ReadPixelsTopDown(0, 0, kSize, kSize);
    EXPECT_TRUE(MatchesGolden(std::string("Halos") + (GetParam() == 3 ? "-es3" : "-es2"), kSize, kSize, picture, 2));
}

INSTANTIATE_TEST_SUITE_P(Devices, HaloPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
