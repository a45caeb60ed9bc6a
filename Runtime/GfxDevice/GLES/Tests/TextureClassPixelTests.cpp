// The texture classes on the real devices (Mesa): a Cubemap uploaded by the class and sampled along
// the six axes on both devices, a Texture3D sampled at three depths on the ES 3.0 device and
// refused by the ES 2.0 device, and SparseTexture creation refused by both.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture3D.h"

#include <string>
#include <vector>

namespace
{
const char* const kPositionAttribute[] = {"position"};

const char* kVertex100 = "attribute vec2 position;\nvarying vec2 uv;\n"
                         "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kFragmentCube100 = "precision mediump float;\nuniform samplerCube t;\nuniform vec3 axis;\n"
                               "void main() { gl_FragColor = textureCube(t, axis); }\n";
const char* kVertex300 = "#version 300 es\nin vec2 position;\nout vec2 uv;\n"
                         "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* kFragment3D300 = "#version 300 es\nprecision highp float;\nprecision highp sampler3D;\nin vec2 uv;\n"
                             "uniform sampler3D t;\nuniform float depth;\nout vec4 c;\n"
                             "void main() { c = texture(t, vec3(uv, depth)); }\n";

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemTexture, kCreateObjectDefault));
}

class TextureClassPixelTest : public GLES20DeviceTest
{
protected:
    bool Start(int level) { return level == 2 ? StartDevice(16) : StartDevice30(16); }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObjectLocked(object);
        if (m_Program)
            glDeleteProgram(m_Program);
        GLES20DeviceTest::TearDown();
    }

    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    bool Compile(const char* vertex, const char* fragment)
    {
        std::string error;
        m_Program = CompileTestProgram(vertex, fragment, error, kPositionAttribute, 1);
        EXPECT_NE(0u, m_Program) << error;
        return m_Program != 0;
    }

    // Draws the whole target with the program, the texture's device name bound to unit 0, and
    // answers the centre pixel. The device's state is marked unknown afterwards.
    uint32_t Sample(GLenum kind, TextureID texture, const char* uniform, const float* value, int count)
    {
        static const float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glViewport(0, 0, m_Size, m_Size);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        if (Level() >= 3)
            glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(m_Program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(kind, (GLuint)GLTextureNameMap::Find(texture));
        glUniform1i(glGetUniformLocation(m_Program, "t"), 0);
        if (count == 3)
            glUniform3fv(glGetUniformLocation(m_Program, uniform), 1, value);
        else
            glUniform1f(glGetUniformLocation(m_Program, uniform), *value);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        glBindTexture(kind, 0);
        uint8_t p[4];
        glReadPixels(m_Size / 2, m_Size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        glUseProgram(0);
        Gles().InvalidateState();
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    }

    std::vector<Object*> m_Objects;
    GLuint m_Program = 0;
};

const uint32_t kFaceColors[6] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFF00FFu, 0x00FFFFFFu, 0xFF00FFFFu};

ColorRGBAf ToColor(uint32_t rgba)
{
    return ColorRGBAf{(rgba >> 24) / 255.0f, ((rgba >> 16) & 0xFF) / 255.0f, ((rgba >> 8) & 0xFF) / 255.0f,
                      (rgba & 0xFF) / 255.0f};
}
} // namespace

class TextureClassPixels : public TextureClassPixelTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(TextureClassPixels, CubeFacesShowAlongTheSixAxes)
{
    ASSERT_TRUE(Start(GetParam()));
    ASSERT_TRUE(Compile(kVertex100, kFragmentCube100));
    Cubemap* cube = Keep(Produce<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < cube->CountMipmaps(); ++level)
        {
            ImageReference image;
            ASSERT_TRUE(cube->GetImageReference(&image, face, level));
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetWidth(); ++x)
                    SetImagePixel(image, x, y, 1, ToColor(kFaceColors[face]));
        }
    cube->UploadTexture(false);
    ASSERT_NE(GLTextureNameMap::Find(cube->GetTextureID()), 0u);
    EXPECT_EQ(cube->GetWrapMode(), 1);
    // +X, -X, +Y, -Y, +Z, -Z.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Sample(GL_TEXTURE_CUBE_MAP, cube->GetTextureID(), "axis", axes[face], 3), kFaceColors[face])
            << "face " << face;
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_P(TextureClassPixels, VolumesSampleAtThreeDepthsOnlyOnTheES3Device)
{
    ASSERT_TRUE(Start(GetParam()));
    Texture3D* volume = Keep(Produce<Texture3D>());
    ASSERT_TRUE(volume->InitTexture(2, 2, 4, kTexFormatRGBA32, false));
    const uint32_t slices[4] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu};
    std::vector<ColorRGBAf> colors;
    for (uint32_t slice : slices)
        colors.insert(colors.end(), 4, ToColor(slice));
    volume->SetPixels(int(colors.size()), colors.data(), 0);
    if (GetParam() == 2)
    {
        EXPECT_FALSE(GetGraphicsCaps().has3DTexture);
        LogRecorder log(LogRecorder::kScriptLog);
        EXPECT_FALSE(volume->UploadTexture(true));
        EXPECT_EQ(GLTextureNameMap::Find(volume->GetTextureID()), 0u);
        // The device itself refuses a volume when one reaches it.
        Gles().UploadTexture3D(volume->GetTextureID(), volume->GetImageData(), int(volume->GetDataSize()), 2, 2, 4,
                               kTexFormatRGBA32, 1, 1);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("3D textures are not supported by OpenGLES!"), std::string::npos);
        EXPECT_EQ(GLTextureNameMap::Find(volume->GetTextureID()), 0u);
        return;
    }
    ASSERT_TRUE(Compile(kVertex300, kFragment3D300));
    volume->GetSettings().m_FilterMode = 0;
    ASSERT_TRUE(volume->UploadTexture(true));
    for (int slice : {0, 1, 3})
    {
        const float depth = (slice + 0.5f) / 4.0f;
        EXPECT_EQ(Sample(GL_TEXTURE_3D, volume->GetTextureID(), "depth", &depth, 1), slices[slice]) << slice;
    }
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_P(TextureClassPixels, SparseTexturesAreRefused)
{
    ASSERT_TRUE(Start(GetParam()));
    SparseTexture* sparse = Keep(Produce<SparseTexture>());
    LogRecorder log(LogRecorder::kScriptLog);
    EXPECT_FALSE(sparse->Create(256, 256, kTexFormatRGBA32, -1, false));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Sparse textures are not supported"), std::string::npos);
    EXPECT_FALSE(sparse->IsCreated());
}

INSTANTIATE_TEST_SUITE_P(Devices, TextureClassPixels, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
