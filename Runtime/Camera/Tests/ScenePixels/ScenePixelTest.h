#pragma once

// The fixture of the scene pixel tests: a kSize × kSize back buffer on Mesa's ES 2.0 device
// (parameter 2) or ES 3.0 device (parameter 3), the window rectangle matching it, and the helpers
// that make and free the tests' materials and textures. The caps, the window rectangle and the
// recording device with its program factory come back at tear-down.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Texture2D.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ScenePixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 64;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        m_SavedWindow = GetRenderManager().GetWindowRect();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
    }

    void TearDown() override
    {
        GetRenderManager().SetWindowRect(m_SavedWindow);
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    // A file of the source tree, by its path below the tree's root.
    static std::string ReadSourceFile(const char* relative)
    {
        std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // A point-filtered RGBA32 texture of the given pixels (rows bottom up) with the wrap mode
    // (0 repeat, 1 clamp), uploaded; null when it cannot be made.
    static Texture2D* MakeTexture(int width, int height, const std::vector<ColorRGBA32>& pixels, int wrapMode = 0)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        texture->Reset();
        if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0))
        {
            DeleteObjectLocked(texture);
            return nullptr;
        }
        texture->SetPixels32(0, pixels.data(), pixels.size());
        texture->SetFilterMode(0);
        texture->SetWrapMode(wrapMode);
        texture->UpdateImageDataKeepMipmaps();
        return texture;
    }

    // Deletes a material made from shader text together with its shader.
    static void DeleteMaterialAndShader(Material* material)
    {
        if (!material)
            return;
        Object* shader = material->GetShaderPPtr().Get();
        DeleteObjectLocked(material);
        if (shader)
            DeleteObjectLocked(shader);
    }

    GraphicsCaps m_SavedCaps;
    Rectf m_SavedWindow;
};
