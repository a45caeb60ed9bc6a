// Texture2D on Mesa through both GL ES devices: the master texture limit choosing the level the
// GPU samples, a PNG drawn 1:1, ReadPixels from a rendered target, and the reload step bringing
// every texture back after a lost context.

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Tests/Image/ImageFixtures.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
enum { kSize = 64 };

const ColorRGBA32 kLevelColors[7] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255}, {255, 255, 0, 255},
                                     {255, 0, 255, 255}, {0, 255, 255, 255}, {80, 80, 80, 255}};

class Texture2DGLTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        ASSERT_EQ(GetGraphicsCaps().npot, 2); // Mesa: full non-power-of-two support
    }
    void TearDown() override
    {
        for (Texture2D* t : m_Owned)
            DeleteObjectLocked(t);
        m_Owned.clear();
        Texture::SetMasterTextureLimit(0, false);
        GLES20DeviceTest::TearDown();
    }
    Texture2D* NewTexture()
    {
        Texture2D* t = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
        m_Owned.push_back(t);
        return t;
    }
    // Draws the texture over the pixel rectangle (x0, y0)-(x1, y1) from the bottom left, blending off.
    void DrawTexture(Texture2D& texture, int x0, int y0, int x1, int y1)
    {
        DefaultState();
        const TextureID id = texture.GetTextureID();
        SetStages(1, &id, kTexDim2D);
        std::vector<QuadVertex> quad;
        const float fx0 = x0 * 2.0f / kSize - 1, fx1 = x1 * 2.0f / kSize - 1;
        const float fy0 = y0 * 2.0f / kSize - 1, fy1 = y1 * 2.0f / kSize - 1;
        quad.push_back(V(fx0, fy0, 0, 0xFFFFFFFF, 0, 0));
        quad.push_back(V(fx0, fy1, 0, 0xFFFFFFFF, 0, 1));
        quad.push_back(V(fx1, fy1, 0, 0xFFFFFFFF, 1, 1));
        quad.push_back(V(fx1, fy0, 0, 0xFFFFFFFF, 1, 0));
        DrawChunkQuads(quad);
    }
    uint32_t Pack(ColorRGBA32 c) { return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a; }
    std::vector<Texture2D*> m_Owned;
};
} // namespace

TEST_P(Texture2DGLTest, MasterTextureLimitChoosesTheTopLevelTheGPUSamples)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(kSize, kSize, kTexFormatRGBA32, Texture2D::kMipmapMask));
    for (int level = 0; level < texture->CountMipmaps(); ++level)
    {
        ImageReference image;
        ASSERT_TRUE(texture->GetImageReference(&image, 0, level));
        image.ClearImage(kLevelColors[level]);
    }
    texture->SetFilterMode(0);
    texture->UpdateImageDataKeepMipmaps();
    const struct
    {
        int limit, level;
    } cases[] = {{2, 2}, {0, 0}, {1, 1}};
    for (const auto& c : cases)
    {
        Texture::SetMasterTextureLimit(c.limit, true);
        DrawTexture(*texture, 0, 0, kSize, kSize);
        EXPECT_EQ(At(kSize / 2, kSize / 2), Pack(kLevelColors[c.level])) << c.limit;
    }
}

TEST_P(Texture2DGLTest, APNGDrawnOneToOneEqualsItsPixels)
{
    const FixtureEntry fixture = FindFixture("png_rgba");
    const std::vector<uint8_t> file = ReadFixture(fixture.file);
    const std::vector<uint8_t> expectedARGB = ReadFixture(fixture.expectedFile);
    ASSERT_EQ(expectedARGB.size(), size_t(fixture.width * fixture.height * 4));
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(LoadPNGIntoTexture(*texture, file.data(), int(file.size())));
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->UpdateImageDataKeepMipmaps();
    DrawTexture(*texture, 0, 0, fixture.width, fixture.height);
    const std::vector<uint8_t> shown = Capture(); // top row first
    int mismatches = 0;
    for (int y = 0; y < fixture.height; ++y)
        for (int x = 0; x < fixture.width; ++x)
        {
            // Expected rows bottom first, the capture's top first.
            const uint8_t* want = &expectedARGB[size_t((fixture.height - 1 - y) * fixture.width + x) * 4];
            const uint8_t* got = &shown[(size_t(kSize - fixture.height + y) * kSize + x) * 4];
            mismatches += got[0] != want[1] || got[1] != want[2] || got[2] != want[3] || got[3] != want[0];
        }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(Texture2DGLTest, ReadPixelsCopiesFromTheRenderedTarget)
{
    // Left half red, right half blue.
    DefaultState();
    std::vector<QuadVertex> quads;
    AppendQuad(quads, -1, -1, 0, 1, 0, 0xFF0000FF);
    AppendQuad(quads, 0, -1, 1, 1, 0, 0x0000FFFF);
    DrawChunkQuads(quads);

    const struct
    {
        TextureFormat format;
        bool accepted;
    } formats[] = {{kTexFormatRGB24, true}, {kTexFormatARGB32, true}, {kTexFormatAlpha8, true},
                   {kTexFormatRGBA32, false}, {kTexFormatRGB565, false}};
    for (const auto& f : formats)
    {
        Texture2D* texture = NewTexture();
        ASSERT_TRUE(texture->InitTexture(64, 8, f.format, 0));
        LogRecorder log;
        texture->ReadPixels(0, 0, 0, 64, 8, 0, 0, false, false);
        EXPECT_EQ(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"), !f.accepted)
            << f.format;
        if (f.accepted && f.format != kTexFormatAlpha8)
        {
            const ColorRGBAf left = texture->GetPixel(0, 5, 3), right = texture->GetPixel(0, 40, 3);
            EXPECT_EQ(left.r, 1.0f) << f.format;
            EXPECT_EQ(left.b, 0.0f) << f.format;
            EXPECT_EQ(right.b, 1.0f) << f.format;
        }
    }

    // A source rectangle from x = -10, 50 wide: 40 columns land at the destination x.
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(64, 4, kTexFormatARGB32, 0));
    ImageReference image;
    ASSERT_TRUE(texture->GetImageReference(&image, 0, 0));
    image.ClearImage(ColorRGBA32{0, 255, 0, 255});
    LogRecorder log;
    texture->ReadPixels(0, -10, 0, 50, 4, 10, 0, false, false);
    for (int x = 0; x < 64; ++x)
    {
        const ColorRGBAf c = texture->GetPixel(0, x, 1);
        const bool written = x >= 10 && x < 50;
        EXPECT_EQ(c.g == 1.0f, !written) << x;
        if (written)
        {
            EXPECT_EQ(c.r, x < 10 + 32 ? 1.0f : 0.0f) << x; // red up to the target's middle
        }
    }
}

TEST_P(Texture2DGLTest, TheReloadStepBringsEveryTextureBackAfterALostContext)
{
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 3; ++i)
    {
        Texture2D* t = NewTexture();
        ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, 0));
        ImageReference image;
        ASSERT_TRUE(t->GetImageReference(&image, 0, 0));
        image.ClearImage(kLevelColors[i + 3]);
        t->SetFilterMode(0);
        t->UpdateImageDataKeepMipmaps();
        textures.push_back(t);
    }
    ASSERT_TRUE(LoseContext());
    Gles().RecreateResources(); // runs the reload steps, the texture step among them
    ASSERT_TRUE(GetParam() == 3 ? CreateBackBuffer30(kSize) : CreateBackBuffer(kSize));
    for (int i = 0; i < 3; ++i)
    {
        DrawTexture(*textures[i], 0, 0, kSize, kSize);
        EXPECT_EQ(At(kSize / 2, kSize / 2), Pack(kLevelColors[i + 3])) << i;
    }
}


// The caller's flip turns the written rows upside down; the chain is rebuilt when asked.
TEST_P(Texture2DGLTest, ReadPixelsFlipsAndRebuildsTheChainWhenAsked)
{
    DefaultState();
    std::vector<QuadVertex> quads;
    AppendQuad(quads, -1, -1, 1, 0, 0, 0xFF0000FF); // bottom half red
    AppendQuad(quads, -1, 0, 1, 1, 0, 0x0000FFFF);  // top half blue
    DrawChunkQuads(quads);
    for (int flip = 0; flip < 2; ++flip)
    {
        Texture2D* texture = NewTexture();
        ASSERT_TRUE(texture->InitTexture(kSize, kSize, kTexFormatARGB32, Texture2D::kMipmapMask));
        LogRecorder log;
        texture->ReadPixels(0, 0, 0, kSize, kSize, 0, 0, flip != 0, true);
        const ColorRGBAf bottom = texture->GetPixel(0, 5, 2), top = texture->GetPixel(0, 5, kSize - 3);
        EXPECT_EQ(bottom.r, flip ? 0.0f : 1.0f) << flip;
        EXPECT_EQ(top.b, flip ? 0.0f : 1.0f) << flip;
        // The last level is the average of the halves.
        std::vector<ColorRGBA32> last(1);
        ASSERT_TRUE(texture->GetPixels32(texture->CountMipmaps() - 1, last.data(), last.size()));
        EXPECT_NEAR(last[0].r, 128, 2) << flip;
        EXPECT_NEAR(last[0].b, 128, 2) << flip;
    }
}

INSTANTIATE_TEST_SUITE_P(BothDevices, Texture2DGLTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
