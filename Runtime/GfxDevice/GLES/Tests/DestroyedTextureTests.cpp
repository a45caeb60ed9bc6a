// Destroying texture objects on the real devices (Mesa) gives their device textures back: after
// many uploaded textures of each class are destroyed, the device's texture-name table is back to
// its size before, and the GL names the textures had are no longer textures.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture3D.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
template<class T>
T* ProduceTextureObject()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
}

// Makes one texture of a class, uploaded to the device; null when the device cannot hold it.
typedef std::function<Texture*(int level)> MakeUploadedTexture;

struct DestroyedTextureCase
{
    const char* name;
    MakeUploadedTexture make;
};

Texture* MakeTexture2D(int)
{
    Texture2D* texture = ProduceTextureObject<Texture2D>();
    if (!texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1))
        return texture;
    texture->UploadTexture(false);
    return texture;
}

Texture* MakeCubemap(int)
{
    Cubemap* cube = ProduceTextureObject<Cubemap>();
    if (cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6))
        cube->UploadTexture(false);
    return cube;
}

Texture* MakeTexture3D(int level)
{
    Texture3D* volume = ProduceTextureObject<Texture3D>();
    if (level >= 3 && volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false))
        volume->UploadTexture(true);
    return volume;
}

Texture* MakeRenderTexture(int)
{
    RenderTexture* target = ProduceTextureObject<RenderTexture>();
    target->SetWidth(2);
    target->SetHeight(2);
    target->SetDepthFormat(0);
    target->Create();
    return target;
}

const DestroyedTextureCase kDestroyedTextureCases[] = {{"Texture2D", &MakeTexture2D},
                              {"Cubemap", &MakeCubemap},
                              {"Texture3D", &MakeTexture3D},
                              {"RenderTexture", &MakeRenderTexture}};

class DestroyedTextures : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P(DestroyedTextures, GiveTheirDeviceTexturesBack)
{
    const int level = GetParam();
    ASSERT_TRUE(level == 2 ? StartDevice(16) : StartDevice30(16));
    for (const DestroyedTextureCase& c : kDestroyedTextureCases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = GLTextureNameMap::Count();
        std::vector<GLuint> names;
        for (int i = 0; i < 1000; ++i)
        {
            Texture* texture = c.make(level);
            ASSERT_NE(texture, nullptr);
            if (const NativeHandle name = GLTextureNameMap::Find(texture->GetTextureID()))
                names.push_back((GLuint)name);
            DestroyObjectImmediate(texture, false);
        }
        // Every class but the volume on the ES 2.0 device reached the device.
        if (!(level == 2 && std::string(c.name) == "Texture3D"))
            EXPECT_EQ(names.size(), 1000u);
        EXPECT_EQ(GLTextureNameMap::Count(), before);
        size_t stillTextures = 0;
        for (GLuint name : names)
            stillTextures += glIsTexture(name) ? 1 : 0;
        EXPECT_EQ(stillTextures, 0u);
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

INSTANTIATE_TEST_SUITE_P(Devices, DestroyedTextures, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
