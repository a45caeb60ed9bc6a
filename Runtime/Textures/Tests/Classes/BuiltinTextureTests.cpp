// The built-in textures on the recording device: creation order and hide flags, pixel rules, the
// random rotations against a Python reference, the dither mask, the environments and their texel
// sizes, the default texture per dimension, a second start-up and clean-up; NewTexture2DObject.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImagePixel.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class BuiltinTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().has3DTexture = true;
        SetGfxDevice(&device);
        InitBuiltinShaderParamNames();
    }
    void TearDown() override
    {
        CleanupBuiltinTextures();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = savedCaps;
    }

    const Tintscript::TexEnv& Env(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(IsBuiltinTexEnvParam(name, index)) << name;
        return device.GetBuiltinParamValues().GetTexEnvParam(index);
    }
    Texture* EnvTexture(const char* name) { return TextureIDMap::Find(Env(name).m_TextureID); }
    const Vector4f& Vector(const std::string& name)
    {
        int index = -1;
        EXPECT_TRUE(IsBuiltinVectorParam(name.c_str(), index)) << name;
        return device.GetBuiltinParamValues().GetVectorParam(index);
    }

    GraphicsCaps savedCaps;
    GfxDeviceRecording device;
};

// The uploads of the log, as "<kind> <width>x<height>x<depth> <format>" in call order.
std::vector<std::string> Uploads(GfxDeviceRecording& device)
{
    std::vector<std::string> uploads;
    for (const std::string& entry : device.Log())
    {
        const size_t open = entry.find('(');
        const std::string name = entry.substr(0, open);
        if (name != "UploadTexture2D" && name != "UploadTexture3D" && name != "UploadTextureCube")
            continue;
        std::vector<int> a;
        std::istringstream args(entry.substr(open + 1));
        std::string item;
        while (std::getline(args, item, ','))
            a.push_back(std::atoi(item.c_str()));
        if (name == "UploadTexture2D")
            uploads.push_back("2D " + std::to_string(a[3]) + "x" + std::to_string(a[4]) + " " + std::to_string(a[5]));
        else if (name == "UploadTexture3D")
            uploads.push_back("3D " + std::to_string(a[2]) + "x" + std::to_string(a[3]) + "x" + std::to_string(a[4]) +
                              " " + std::to_string(a[5]));
        else
            uploads.push_back("Cube " + std::to_string(a[3]) + " " + std::to_string(a[4]));
    }
    return uploads;
}

ColorRGBA32 Texel(const Texture2D& texture, int x, int y, int level = 0)
{
    ImageReference image;
    EXPECT_TRUE(texture.GetImageReference(&image, 0, level));
    ColorRGBA32 color;
    GetImagePixelColor(color, image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetFormat(), 1, x, y);
    return color;
}

bool Equal(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

TEST_F(BuiltinTextureTest, TexturesAreMadeInTheirOrderAndHidden)
{
    std::vector<int> before;
    FindObjectIDsOfClassID(ClassID::Texture, &before, false);
    device.ClearLog();
    InitBuiltinTextures();
    const std::vector<std::string> expected = {
        "2D 4x4 4",  "2D 4x4 4",   "2D 4x4 4",     "2D 16x16 4", "2D 4x4 4",      "2D 4x4 4",     "2D 256x2 4",
        "2D 64x64 1", "2D 1024x1 9", "2D 16x16 4", "3D 1x1x1 4", "Cube 1 4", "3D 4x4x16 1",
    };
    EXPECT_EQ(Uploads(device), expected);

    std::vector<int> after;
    FindObjectIDsOfClassID(ClassID::Texture, &after, false);
    EXPECT_EQ(after.size(), before.size() + 13);
    for (int id : after)
        if (std::find(before.begin(), before.end(), id) == before.end())
        {
            EXPECT_EQ(InstanceIDToObjectNoLock(id)->GetHideFlags(), kBuiltinTextureHideFlags) << id;
        }

    // The order: bump, white, black, the random rotations, red, gray.
    std::vector<TextureID> ids;
    for (const std::string& entry : device.Log())
        if (entry.compare(0, 16, "UploadTexture2D(") == 0)
            ids.push_back(TextureID(std::atoi(entry.c_str() + 16)));
    ASSERT_GE(ids.size(), 6u);
    EXPECT_EQ(ids[0], Env("bump").m_TextureID);
    EXPECT_EQ(ids[1], Env("white").m_TextureID);
    EXPECT_EQ(ids[2], Env("black").m_TextureID);
    EXPECT_EQ(ids[3], Env("vorel_RandomRotation16").m_TextureID);
    EXPECT_EQ(ids[4], Env("red").m_TextureID);
    EXPECT_EQ(ids[5], Env("gray").m_TextureID);
}

namespace
{
struct PixelRule
{
    const char* texture; // environment name
    int x, y;
    ColorRGBA32 expected;
};

const PixelRule kPixelRules[] = {
    {"white", 3, 2, {255, 255, 255, 255}},
    {"black", 0, 3, {0, 0, 0, 0}},
    {"bump", 1, 1, {127, 127, 255, 127}},
    {"red", 2, 0, {255, 0, 0, 0}},
    {"gray", 3, 3, {127, 127, 127, 127}},
    {"grey", 0, 0, {127, 127, 127, 127}},
    {"grayscaleRamp", 0, 1, {0, 0, 0, 0}},
    {"grayscaleRamp", 77, 0, {77, 77, 77, 77}},
    {"greyscaleRamp", 255, 1, {255, 255, 255, 255}},
};
} // namespace

TEST_F(BuiltinTextureTest, PixelRules)
{
    InitBuiltinTextures();
    for (const PixelRule& rule : kPixelRules)
    {
        Texture2D* texture = dynamic_cast<Texture2D*>(EnvTexture(rule.texture));
        ASSERT_NE(texture, nullptr) << rule.texture;
        const ColorRGBA32 c = Texel(*texture, rule.x, rule.y);
        EXPECT_TRUE(Equal(c, rule.expected)) << rule.texture << " (" << rule.x << ", " << rule.y << ") = " << int(c.r)
                                             << " " << int(c.g) << " " << int(c.b) << " " << int(c.a);
    }
    // Red has its chain; the ramp and the halo are clamped.
    Texture2D* red = dynamic_cast<Texture2D*>(EnvTexture("red"));
    EXPECT_EQ(red->CountMipmaps(), 3);
    EXPECT_TRUE(Equal(Texel(*red, 0, 0, 2), ColorRGBA32{255, 0, 0, 0}));
    EXPECT_EQ(EnvTexture("grayscaleRamp")->GetWrapMode(), 1);
    EXPECT_EQ(EnvTexture("white")->GetWrapMode(), 0);

    Texture2D* halo = GetHaloTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(halo->GetWrapMode(), 1);
    EXPECT_EQ(halo->GetRawImageData()[32 * 64 + 32], 255);
    EXPECT_EQ(halo->GetRawImageData()[32 * 64 + 0], 0);
    EXPECT_EQ(halo->GetRawImageData()[32 * 64 + 48], uint8_t(255 * (1 - 0.25f) + 0.5f));

    // The 16-bit ramp (the capability is on by default): texel 0 is the maximum.
    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatChannel16);
    EXPECT_EQ(attenuation->GetWrapMode(), 1);
    const uint16_t* ramp = reinterpret_cast<const uint16_t*>(attenuation->GetRawImageData());
    EXPECT_EQ(ramp[0], 65535);
    EXPECT_EQ(ramp[640], uint16_t(65535.0f / 16.625f + 0.5f));
    // t = 1023 / 1024: 1 / 25.98 x (1 - 0.359 / 0.36) x 65535 = 6.8.
    EXPECT_EQ(ramp[1023], 7);

    for (int dimension : {kTexDim2D, kTexDim3D, kTexDimCube})
    {
        Texture* texture = TextureIDMap::Find(GetDefaultTextureIDForDimension(dimension));
        ASSERT_NE(texture, nullptr) << dimension;
        EXPECT_EQ(texture->GetDimension(), dimension);
        EXPECT_EQ(texture->GetHideFlags(), kBuiltinTextureHideFlags);
        const uint8_t* pixel = dimension == kTexDim2D   ? static_cast<Texture2D*>(texture)->GetRawImageData(0)
                               : dimension == kTexDim3D ? static_cast<Texture3D*>(texture)->GetImageData()
                                                        : static_cast<Cubemap*>(texture)->GetRawImageData(5);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pixel[c], 128) << dimension;
    }
    EXPECT_EQ(TextureIDMap::Find(GetDefaultTextureIDForDimension(kTexDim2D))->GetDataWidth(), 16);
    EXPECT_EQ(TextureIDMap::Find(GetDefaultTextureIDForDimension(kTexDimCube))->GetWrapMode(), 1);
}

TEST_F(BuiltinTextureTest, WithoutSixteenBitTexturesTheRampIsEightBit)
{
    GetGraphicsCaps().supportsTextureFormat[kTexFormatChannel16] = false;
    InitBuiltinTextures();
    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(attenuation->GetRawImageData()[0], 255);
    EXPECT_EQ(attenuation->GetRawImageData()[640], 15);
}

// Every pixel against random_rotation_reference.py; the second start-up makes the same texture.
TEST_F(BuiltinTextureTest, RandomRotationsMatchThePythonReferenceOnEveryStartUp)
{
    std::ifstream file(std::string(VOREL_TEXTURE_REFERENCE_DIR) + "/random_rotation.txt");
    ASSERT_TRUE(file.good());
    uint32_t first = 0;
    file >> first;
    std::vector<int> expected(16 * 16 * 4);
    for (int& v : expected)
        file >> v;
    ASSERT_FALSE(file.fail());
    EXPECT_EQ(BuiltinTextureRandom(0).Get(), first);

    for (int run = 0; run < 2; ++run)
    {
        InitBuiltinTextures();
        Texture2D* rotations = dynamic_cast<Texture2D*>(EnvTexture("vorel_RandomRotation16"));
        ASSERT_NE(rotations, nullptr);
        const uint8_t* data = rotations->GetRawImageData();
        for (int i = 0; i < 16 * 16 * 4; ++i)
            ASSERT_EQ(int(data[i]), expected[size_t(i)]) << "run " << run << " byte " << i;
        CleanupBuiltinTextures();
    }
}

TEST_F(BuiltinTextureTest, DitherMaskLayersFollowThePattern)
{
    InitBuiltinTextures();
    Texture3D* mask = dynamic_cast<Texture3D*>(EnvTexture("_DitherMaskLOD"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetDataWidth(), 4);
    EXPECT_EQ(mask->GetDepth(), 16);
    EXPECT_EQ(mask->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_FALSE(mask->HasMipMap());
    EXPECT_EQ(mask->GetFilterMode(), 0);
    EXPECT_EQ(mask->GetAnisoLevel(), 0);
    EXPECT_NE(device.Log().back().find("SetTextureParams(" + std::to_string(mask->GetTextureID()) + ", 3, 0, 0, 1,"),
              std::string::npos)
        << device.Log().back();
    const int pattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    const uint8_t* data = mask->GetImageData();
    for (int i = 0; i < 8; ++i)
        for (int t = 0; t < 16; ++t)
        {
            EXPECT_EQ(data[i * 16 + t], pattern[t] < i ? 255 : 0) << "layer " << i << " texel " << t;
            EXPECT_EQ(data[(15 - i) * 16 + t], pattern[t] >= i ? 255 : 0) << "layer " << 15 - i << " texel " << t;
        }
}

TEST_F(BuiltinTextureTest, EnvironmentsHoldTheirTexturesAndTexelSizes)
{
    InitBuiltinTextures();
    const char* const names[] = {"white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump",
                                 "lightmap", "vorel_Lightmap", "vorel_LightmapInd", "vorel_LightmapThird",
                                 "_DitherMaskLOD", "vorel_RandomRotation16"};
    for (const char* name : names)
    {
        const Tintscript::TexEnv& env = Env(name);
        Texture* texture = TextureIDMap::Find(env.m_TextureID);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(env.m_Texture, texture) << name;
        const float w = float(texture->GetGLWidth()), h = float(texture->GetGLHeight());
        const Vector4f& texel = Vector(std::string(name) + "_TexelSize");
        EXPECT_FLOAT_EQ(texel.x, 1.0f / w) << name;
        EXPECT_FLOAT_EQ(texel.y, 1.0f / h) << name;
        EXPECT_EQ(texel.z, w) << name;
        EXPECT_EQ(texel.w, h) << name;
    }
    EXPECT_EQ(Vector("grayscaleRamp_TexelSize").z, 256.0f);
    for (const char* lightmap : {"lightmap", "vorel_Lightmap", "vorel_LightmapInd", "vorel_LightmapThird"})
        EXPECT_EQ(Env(lightmap).m_TextureID, GetBlackTextureID()) << lightmap;
    EXPECT_NE(GetBlackTextureID(), 0u);
    EXPECT_EQ(GetBlackTexture(), EnvTexture("black"));
    EXPECT_EQ(GetWhiteTexture(), EnvTexture("white"));
}

TEST_F(BuiltinTextureTest, DefaultTexturePerDimension)
{
    InitBuiltinTextures();
    const TextureID default2D = GetDefaultTextureIDForDimension(kTexDim2D);
    const TextureID default3D = GetDefaultTextureIDForDimension(kTexDim3D);
    const TextureID defaultCube = GetDefaultTextureIDForDimension(kTexDimCube);
    EXPECT_NE(default2D, 0u);
    EXPECT_NE(default3D, 0u);
    EXPECT_NE(defaultCube, 0u);
    EXPECT_NE(default2D, default3D);
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDimAny), default2D);
    for (int other : {-1, 0, 1, 6, 100})
        EXPECT_EQ(GetDefaultTextureIDForDimension(other), 0u) << other;

    // An environment without a texture takes the default of its dimension.
    Tintscript::TexEnv env;
    env.m_PropertyDimension = kTexDim3D;
    TexEnvData data;
    env.PrepareData(0, -1, nullptr, data);
    EXPECT_EQ(data.textureID, default3D);
}

TEST_F(BuiltinTextureTest, WithoutVolumeTexturesThereIsNoMaskAndNoDefault3D)
{
    GetGraphicsCaps().has3DTexture = false;
    device.ClearLog();
    InitBuiltinTextures();
    EXPECT_EQ(device.CountCalls("UploadTexture3D"), 0);
    EXPECT_EQ(Env("_DitherMaskLOD").m_TextureID, 0u);
    EXPECT_EQ(Env("_DitherMaskLOD").m_Texture, nullptr);
    EXPECT_EQ(GetDefaultTextureIDForDimension(kTexDim3D), 0u);
    EXPECT_NE(GetDefaultTextureIDForDimension(kTexDimCube), 0u);
}

// A second start-up makes nothing; clean-up destroys everything, clears the table and the bindings
// and gives the memory back, so a start-up after it works again.
TEST_F(BuiltinTextureTest, SecondStartUpMakesNothingAndCleanUpUndoesEverything)
{
    const size_t memoryBefore = GetTotalAllocatedMemory();
    const size_t objectsBefore = GetLiveObjectCount();
    InitBuiltinTextures();
    const size_t logSize = device.Log().size();
    const size_t objects = GetLiveObjectCount();
    InitBuiltinTextures();
    EXPECT_EQ(device.Log().size(), logSize);
    EXPECT_EQ(GetLiveObjectCount(), objects);

    CleanupBuiltinTextures();
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetBlackTexture(), nullptr);
    EXPECT_EQ(GetAttenuationTexture(), nullptr);
    EXPECT_EQ(GetHaloTexture(), nullptr);
    EXPECT_EQ(GetBlackTextureID(), 0u);
    for (int dimension = 0; dimension < 6; ++dimension)
        EXPECT_EQ(GetDefaultTextureIDForDimension(dimension), 0u) << dimension;
    EXPECT_EQ(Env("white").m_TextureID, 0u);
    EXPECT_EQ(Env("white").m_Texture, nullptr);
    EXPECT_EQ(GetLiveObjectCount(), objectsBefore);
    EXPECT_EQ(GetTotalAllocatedMemory(), memoryBefore);

    InitBuiltinTextures();
    EXPECT_NE(GetWhiteTexture(), nullptr);
    EXPECT_NE(Env("white").m_TextureID, 0u);
}

TEST(NewTexture2DObject, MakesARegisteredTextureAsAScriptDoes)
{
    GfxDeviceRecording device;
    SetGfxDevice(&device);
    Texture2D* texture = NewTexture2DObject();
    ASSERT_NE(texture, nullptr);
    EXPECT_LT(texture->GetInstanceID(), 0);
    EXPECT_EQ(InstanceIDToObjectNoLock(texture->GetInstanceID()), texture);
    EXPECT_EQ(texture->GetClassID(), ClassID::Texture2D);
    EXPECT_EQ(texture->GetFilterMode(), 1);
    // Created from code without data: the after-load step uploads nothing.
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 0);
    EXPECT_FALSE(texture->IsUploaded());
    DeleteObjectLocked(texture);

    // With the mode of a load the after-load step runs as for a loaded texture.
    Texture2D* loaded = NewTexture2DObject(kAwakeDidLoadFromDisk, kMemTexture);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetMemoryLabel(), kMemTexture);
    DeleteObjectLocked(loaded);
    SetGfxDevice(nullptr);
}
