// Procedural output textures: baked, placeholder and computed uploads, the stored form and its
// repairs, GetPixels32, and a copy's re-pointing of its material's properties.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"

#include <cstdio>

namespace
{
struct Upload
{
    unsigned id;
    int size, width, height, format, mips;
    unsigned flags;
    int baseLevel, usage, colorSpace;
};

std::vector<Upload> Uploads(GfxDeviceRecording& device)
{
    std::vector<Upload> out;
    for (const std::string& entry : device.Log())
    {
        Upload u;
        int dim;
        if (sscanf(entry.c_str(), "UploadTexture2D(%u, %d, %d, %d, %d, %d, %d, %u, %d, %d, %d", &u.id, &dim, &u.size,
                   &u.width, &u.height, &u.format, &u.mips, &u.flags, &u.baseLevel, &u.usage, &u.colorSpace) == 11)
            out.push_back(u);
    }
    return out;
}

// NamedObject, then the texture's fields in stored order.
StoredBytes ProceduralTextureFixture(int format, int lightmapFormat, const std::vector<uint8_t>& baked, int bakedWidth,
                               int bakedMips)
{
    StoredBytes b;
    b.Str("Out");
    b.Ref(0);                       // m_SubstanceMaterial
    b.U32(5).U32(200);              // m_SubstanceTextureUID: link half, package half
    b.I32(1).I32(0);                // Type, AlphaSource
    b.U32(0).U32(0);                // m_AlphaSourceUID
    b.U8(1).Align();                // AlphaSourceIsGrayscale
    b.I32(0).I32(format);           // m_Mipmaps, Format
    b.I32(1).I32(1).F32(0).I32(0); // m_TextureSettings
    b.I32(int32_t(baked.size()));
    for (uint8_t v : baked)
        b.U8(v);
    b.Align();
    b.I32(bakedWidth).I32(bakedWidth).I32(bakedMips).I32(4); // m_BakedParameters
    b.I32(lightmapFormat).I32(0);
    return b;
}
} // namespace

class ProceduralTextureTest : public ProceduralTest
{
protected:
    ProceduralTexture* Read(const StoredBytes& bytes)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(
            Object::Produce(ClassID::ProceduralTexture, 0, kMemBaseObject, kCreateObjectDefault));
        created.push_back(texture->GetInstanceID());
        EXPECT_TRUE(ReadObjectBytes(*texture, bytes.data));
        return texture;
    }
};

TEST_F(ProceduralTextureTest, StoredFormRoundTripsAndRepairsFormatAndLightmapFormat)
{
    const std::vector<uint8_t> baked(16, 7);
    const StoredBytes fixture = ProceduralTextureFixture(1, 0, baked, 2, 1);
    ProceduralTexture* texture = Read(fixture);
    EXPECT_EQ(texture->GetPackageUID(), 200u);
    EXPECT_EQ(texture->GetLinkUID(), 5u);
    EXPECT_EQ(texture->GetBakedData().size(), 16u);
    EXPECT_EQ(WriteObjectBytes(*texture), fixture.data);

    ProceduralTexture* repaired = Read(ProceduralTextureFixture(7, 3, {}, 0, 0));
    EXPECT_EQ(repaired->GetFormat(), 0) << "a format above 3 reads as 0";
    repaired->UpdateFormat();
    EXPECT_EQ(repaired->GetTextureFormat(), kTexFormatPVRTC_RGBA4);
    EXPECT_EQ(repaired->GetLightmapFormat(), 4);

    TypeTree tree;
    GenerateTypeTree(*texture, tree, 0);
    EXPECT_EQ(std::string(tree.type.c_str()), "ProceduralTexture");
    for (const char* path : {"m_SubstanceTextureUID", "m_AlphaSourceUID"})
        EXPECT_EQ(std::string(Node(tree, path)->type.c_str()), "UInt64") << path;
    EXPECT_EQ(std::string(Node(tree, "m_BakedParameters.textureFormat")->type.c_str()), "int");
}

TEST_F(ProceduralTextureTest, BakedDataThatDisagreesWithItsParametersIsRefused)
{
    const struct
    {
        size_t bytes;
        int width, mips;
    } cases[] = {{15, 2, 1}, {17, 2, 1}, {16, 2, 2}, {16, 0, 1}, {16, 1 << 30, 1}};
    for (const auto& c : cases)
    {
        ProceduralTexture* texture = Read(ProceduralTextureFixture(1, 0, std::vector<uint8_t>(c.bytes, 1), c.width, c.mips));
        EXPECT_TRUE(texture->GetBakedData().empty()) << c.bytes << " bytes for width " << c.width;
        EXPECT_EQ(texture->GetBakedParameters().width, 0);
    }
    EXPECT_TRUE(Logged("ProceduralTexture Out: the baked data does not match"));
}

TEST_F(ProceduralTextureTest, FormatsOfTheOutputs)
{
    const struct
    {
        int format;
        TextureFormat texture;
    } cases[] = {{0, kTexFormatPVRTC_RGBA4}, {1, kTexFormatRGBA32}, {2, kTexFormatPVRTC_RGB4}, {3, kTexFormatRGBA32},
                 {4, kTexFormatRGBA32},      {6, kTexFormatRGBA32}};
    for (const auto& c : cases)
        EXPECT_EQ(GetProceduralOutputTextureFormat(c.format), c.texture) << c.format;
}

TEST_F(ProceduralTextureTest, BakedPixelsUploadOnceAndAReloadReadsTheFileAgain)
{
    ProceduralTexture* texture = MakeTexture(300, 0, 1);
    TextureParameters p;
    p.width = p.height = 2;
    p.mipLevels = 1;
    p.textureFormat = kTexFormatRGBA32;
    const std::vector<uint8_t> pixels(16, 0x55);
    texture->SetBakedData(p, pixels.data(), pixels.size());
    ProceduralTestDevice().ClearLog();
    texture->AfterLoad(kAwakeDidLoadThreaded);
    const std::vector<Upload> uploads = Uploads(ProceduralTestDevice());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].size, 16);
    EXPECT_EQ(uploads[0].flags, 1u);
    EXPECT_EQ(texture->GetUploadState(), kProceduralUploadBaked);
    EXPECT_TRUE(texture->GetBakedData().empty()) << "no CPU copy once the device has the pixels";
    EXPECT_EQ(texture->GetDataWidth(), 2);

    // Not from a file: nothing to reload from, and nothing uploaded.
    ProceduralTestDevice().ClearLog();
    texture->UploadToGfxDevice();
    EXPECT_TRUE(Uploads(ProceduralTestDevice()).empty());
}

TEST_F(ProceduralTextureTest, PlaceholderUntilTheFirstOutputThenComputedUploads)
{
    ProceduralTexture* texture = MakeTexture(300, 0, 1);
    texture->AfterLoad(kAwakeDidLoadThreaded);
    std::vector<Upload> uploads = Uploads(ProceduralTestDevice());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].format, int(kTexFormatARGB32));
    EXPECT_EQ(uploads[0].width, 1);
    EXPECT_EQ(uploads[0].colorSpace, 0);
    ASSERT_NE(ProceduralTestDevice().FindTexture(texture->GetTextureID()), nullptr);
    EXPECT_EQ(ProceduralTestDevice().FindTexture(texture->GetTextureID())->data, (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
    EXPECT_EQ(texture->GetUploadState(), kProceduralUploadPlaceholder);
    EXPECT_EQ(texture->GetUploadedWidth(), 0) << "the first pass still selects it";

    std::vector<uint8_t> pixels(size_t(CalculateImageMipMapSize(256, 256, kTexFormatRGBA32)), 9);
    SubstanceOutputTexture output = {pixels.data(), 256, 256, 0, 0, 0, 0};
    const struct
    {
        int limit;
        int width;
        int mips;
        int base;
        unsigned flags;
    } steps[] = {{0, 256, 9, 0, 1}, {2, 256, 9, 2, 0}, {2, 1, 1, 0, 1}};
    for (const auto& step : steps)
    {
        Texture::SetMasterTextureLimit(step.limit, false);
        output.width = output.height = uint16_t(step.width);
        output.mipCount = 0;
        ProceduralTestDevice().ClearLog();
        texture->UploadSubstanceOutput(output);
        uploads = Uploads(ProceduralTestDevice());
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].mips, step.mips) << step.width;
        EXPECT_EQ(uploads[0].baseLevel, step.base) << step.width;
        EXPECT_EQ(uploads[0].flags, step.flags) << "an equal output updates in place, a new size re-creates";
        EXPECT_EQ(uploads[0].size, int(CalculateImageMipMapSize(step.width, step.width, kTexFormatRGBA32)));
        EXPECT_EQ(texture->GetUploadState(), kProceduralUploadGenerated);
    }
    Texture::SetMasterTextureLimit(0, false);
}

TEST_F(ProceduralTextureTest, GetPixels32WarnsRefusesAndCopiesTheReadableOutput)
{
    ProceduralMaterial* raw = MakeMaterial("Wood", kProceduralReadable, 1, 1);
    ProceduralMaterial* compressed = MakeMaterial("Wood", kProceduralReadable, 1, 3);
    ProceduralMaterial* unreadable = MakeMaterial("Wood", 0, 1, 1);
    std::vector<ColorRGBA32> colours(4);
    EXPECT_FALSE(compressed->GetResolvedTextures()[0]->GetPixels32(0, 0, 2, 2, colours.data(), colours.size()));
    EXPECT_TRUE(Logged("Procedural material Wood should be set to RAW in order to use GetPixels32"));
    EXPECT_FALSE(unreadable->GetResolvedTextures()[0]->GetPixels32(0, 0, 2, 2, colours.data(), colours.size()));
    EXPECT_TRUE(Logged("The isReadable property of procedural material Wood should be set to true"));

    ProceduralTexture* texture = raw->GetResolvedTextures()[0];
    EXPECT_FALSE(texture->GetPixels32(0, 0, 2, 2, colours.data(), colours.size())) << "no copy yet";
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
    SubstanceOutputTexture output = {pixels.data(), 2, 2, 0, 0, 2, 0};
    texture->UploadSubstanceOutput(output);
    EXPECT_EQ(texture->GetBakedData().size(), 16u) << "level 0 only";
    EXPECT_EQ(texture->GetBakedParameters().mipLevels, 1) << "the copy records the one level it holds";
    std::vector<ColorRGBA32> small(3);
    EXPECT_FALSE(texture->GetPixels32(0, 0, 1, 3, small.data(), small.size())) << "too few colours: refused";
    ASSERT_TRUE(texture->GetPixels32(0, 0, 2, 2, colours.data(), colours.size()));
    EXPECT_EQ(colours[0].r, 1);
    EXPECT_EQ(colours[3].a, 16);
}

TEST_F(ProceduralTextureTest, CopiedMaterialTextureReplacesTheSharedOneOnItsFirstUpload)
{
    ProceduralMaterial* source = MakeMaterial("Wood");
    ProceduralTexture* shared = source->GetResolvedTextures()[0];
    ProceduralTexture* copy = ProceduralTexture::Clone(*shared, source);
    created.push_back(copy->GetInstanceID());
    EXPECT_EQ(copy->GetSourceTextureID(), shared->GetTextureID());
    EXPECT_EQ(copy->GetPackageUID(), shared->GetPackageUID());
    EXPECT_EQ(copy->GetName(), std::string(shared->GetName()));
    EXPECT_EQ(copy->GetUploadState(), kProceduralUploadPlaceholder) << "nothing computed is uploaded";
    EXPECT_EQ(copy->GetResolvedMaterial(), source);
}
