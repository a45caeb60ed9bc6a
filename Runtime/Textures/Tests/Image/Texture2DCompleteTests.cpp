// The texture base's edge cases and per-format tables, the user lists under random binding, and
// Texture2D's adapted upload copies, script pixel access, read-back, resizing, and the reload paths,
// on the recording device.

#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Textures/DecompressNativeTexture.h"
#include "Runtime/Textures/ETC2Decoder.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
Texture2D* NewStandInTexture()
{
    return static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
}

int g_ColorSpaceAnswer = 0;
int AnswerColorSpace() { return g_ColorSpaceAnswer; }

// Active colour space as the player settings would answer it.
class ScopedColorSpace
{
public:
    explicit ScopedColorSpace(int space)
        : m_Previous(GetManagerPtrFromContext(ManagerSlot::PlayerSettings)), m_StandIn(NewStandInTexture())
    {
        g_ColorSpaceAnswer = space;
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, m_StandIn);
        SetActiveColorSpaceQuery(&AnswerColorSpace);
    }
    ~ScopedColorSpace()
    {
        SetActiveColorSpaceQuery(nullptr);
        SetManagerPtrInContext(ManagerSlot::PlayerSettings, m_Previous);
        DeleteObjectLocked(m_StandIn);
    }

private:
    Object* m_Previous;
    Object* m_StandIn;
};

class TextureCompleteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().npot = 2;
        SetGfxDevice(&device);
        texture = NewStandInTexture();
    }
    void TearDown() override
    {
        DeleteObjectLocked(texture);
        Texture::SetAnisoLimit(1);
        Texture::SetGlobalAnisotropicFilteringLimits(-1, -1);
        SetUserAnisoLimits(1, 16);
        Texture::SetMasterTextureLimit(0, false);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = savedCaps;
    }
    // The anisotropy of the last SetTextureParams call.
    int LastAniso()
    {
        for (auto it = device.Log().rbegin(); it != device.Log().rend(); ++it)
            if (it->compare(0, 17, "SetTextureParams(") == 0)
            {
                int id, dim, filter, wrap, aniso;
                if (std::sscanf(it->c_str(), "SetTextureParams(%d, %d, %d, %d, %d", &id, &dim, &filter, &wrap, &aniso) == 5)
                    return aniso;
            }
        return -100;
    }
    // The argument list of the first logged call of the operation on the texture ID.
    std::string FirstCall(const char* operation, TextureID id)
    {
        const std::string prefix = std::string(operation) + "(" + std::to_string(id) + ",";
        for (const std::string& entry : device.Log())
            if (entry.compare(0, prefix.size(), prefix) == 0)
                return entry;
        return std::string();
    }
    GraphicsCaps savedCaps;
    GfxDeviceRecording device;
    Texture2D* texture = nullptr;
};
} // namespace

TEST_F(TextureCompleteTest, TextureBaseEdgeCases)
{
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    texture->UpdateImageData();

    // Anisotropy sent with mode 2 and global limits 9..16.
    Texture::SetAnisoLimit(2);
    const struct
    {
        int aniso, sent;
    } anisoCases[] = {{4, 9}, {12, 12}, {20, 16}};
    for (const auto& c : anisoCases)
    {
        texture->SetAnisoLevel(c.aniso);
        EXPECT_EQ(LastAniso(), c.sent) << c.aniso;
    }
    // User limits (0, 0) keep their messages but never send less than 1 (nor more than 16).
    {
        LogRecorder log;
        SetUserAnisoLimits(0, 0);
        EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
        int minimum, maximum;
        GetUserAnisoLimits(minimum, maximum);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, 0);
        texture->SetAnisoLevel(5);
        EXPECT_EQ(LastAniso(), 1);
        SetUserAnisoLimits(40, 40);
        texture->SetAnisoLevel(6);
        EXPECT_EQ(LastAniso(), 16);
    }

    // The current master limit reloads nothing, whatever the flag.
    device.ClearLog();
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 0);
    EXPECT_EQ(device.CountCalls("DeleteTexture"), 0);

    EXPECT_EQ(GetBytesPerPixel(14), 4);
    EXPECT_EQ(GetRowBytesFromWidthAndFormat(10, 14), 40);

    // The native name is the device's entry for the texture ID.
    EXPECT_EQ(texture->GetNativeTextureID(), 0);
    GLTextureNameMap::Register(texture->GetTextureID(), 42);
    EXPECT_EQ(texture->GetNativeTextureID(), 42);
    GLTextureNameMap::Remove(texture->GetTextureID());
    GetGraphicsCaps().npot = 1;
    EXPECT_FALSE(IsNPOTTextureSupported(true));
    EXPECT_TRUE(IsNPOTTextureSupported(false));
    GetGraphicsCaps().npot = 2;
    EXPECT_TRUE(IsNPOTTextureSupported(true));

    // Colour space: the stored one only in linear rendering.
    texture->SetStoredColorSpaceNoApply(1);
    const struct
    {
        int active;
        const char* sentTail;
    } spaces[] = {{0, ", 0)"}, {1, ", 1)"}};
    for (const auto& space : spaces)
    {
        ScopedColorSpace scoped(space.active);
        device.ClearLog();
        texture->UploadTexture(true);
        const std::string call = FirstCall("UploadTexture2D", texture->GetTextureID());
        ASSERT_FALSE(call.empty());
        EXPECT_EQ(call.substr(call.size() - 4), space.sentTail) << call;
    }
}

TEST(TextureFormatTables, EveryFormatFrom0To60)
{
    auto in = [](int f, std::initializer_list<std::pair<int, int>> ranges) {
        for (const auto& r : ranges)
            if (f >= r.first && f <= r.second)
                return true;
        return false;
    };
    for (int f = 0; f <= 60; ++f)
    {
        SCOPED_TRACE(f);
        const bool valid = in(f, {{1, 14}, {30, 36}, {38, 59}});
        const bool compressed = in(f, {{10, 12}, {30, 36}, {38, 59}});
        EXPECT_EQ(IsValidTextureFormat(f), valid);
        EXPECT_EQ(IsCompressedTextureFormat(f), compressed);
        EXPECT_EQ(GetFormatBlockMultiple(f), in(f, {{10, 12}, {34, 36}, {41, 47}}) ? 4 : 1);
        const int minimum = in(f, {{30, 31}}) ? 16 : in(f, {{32, 33}}) ? 8 : in(f, {{10, 12}, {34, 36}, {41, 47}}) ? 4 : 1;
        EXPECT_EQ(GetFormatMinimumSize(f), minimum);
        static const int kBytes[15] = {0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4};
        EXPECT_EQ(GetBytesPerPixel(f), f < 15 ? kBytes[f] : 0);
        // Every valid uncompressed format has a pixel size.
        if (valid && !compressed)
        {
            EXPECT_GT(GetBytesPerPixel(f), 0);
        }
        EXPECT_LE(GetBytesPerPixel(f), GetMaxBytesPerPixel());
        EXPECT_EQ(IsPointFilteredRenderTextureFormat(f), f == 1 || f == 2 || f == 3 || f == 13 || f == 15);
    }
    EXPECT_EQ(GetMaxBytesPerPixel(), 16);
}

// Random binding, rebinding and destruction of textures and environments: every user list stays
// consistent with its environments' back pointers and indices (run under ASan).
TEST_F(TextureCompleteTest, UserListsStayConsistentUnderRandomBinding)
{
    std::mt19937 random(65);
    std::vector<Texture2D*> textures;
    std::vector<std::unique_ptr<Tintscript::TexEnv>> envs;
    auto check = [&]() {
        for (Texture2D* t : textures)
            for (size_t i = 0; i < t->GetTexEnvUserCount(); ++i)
            {
                Tintscript::TexEnv* env = t->GetTexEnvUser(i);
                ASSERT_EQ(env->m_Texture, t);
                ASSERT_EQ(env->m_TextureUserIndex, int(i));
            }
        size_t bound = 0;
        for (const auto& env : envs)
            if (env->m_Texture)
            {
                ++bound;
                ASSERT_LT(size_t(env->m_TextureUserIndex), env->m_Texture->GetTexEnvUserCount());
                ASSERT_EQ(env->m_Texture->GetTexEnvUser(size_t(env->m_TextureUserIndex)), env.get());
            }
        size_t listed = 0;
        for (Texture2D* t : textures)
            listed += t->GetTexEnvUserCount();
        ASSERT_EQ(bound, listed);
    };
    for (int step = 0; step < 100000; ++step)
    {
        const int action = int(random() % 6);
        if (action == 0 || textures.empty())
            textures.push_back(NewStandInTexture());
        else if (action == 1 || envs.empty())
            envs.emplace_back(new Tintscript::TexEnv);
        else if (action == 2)
        {
            Texture2D* t = textures[random() % textures.size()];
            envs[random() % envs.size()]->AssignTexture(t->GetTextureID(), kTexDim2D, t, nullptr);
        }
        else if (action == 3 && textures.size() > 1)
        {
            const size_t index = random() % textures.size();
            DeleteObjectLocked(textures[index]);
            textures.erase(textures.begin() + long(index));
        }
        else if (action == 4 && envs.size() > 1)
            envs.erase(envs.begin() + long(random() % envs.size()));
        else
            envs[random() % envs.size()]->AssignTexture(0, kTexDim2D, nullptr, nullptr);
        if (step % 97 == 0)
            check();
        if (HasFatalFailure())
            break;
    }
    check();
    envs.clear();
    for (Texture2D* t : textures)
        DeleteObjectLocked(t);
}

TEST_F(TextureCompleteTest, RestrictedNPOTUploadsAScaledAndAPaddedCopy)
{
    GetGraphicsCaps().npot = 1;
    ASSERT_TRUE(texture->InitTexture(100, 100, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ImageReference top;
    ASSERT_TRUE(texture->GetImageReference(&top, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = top.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x * 2), p[1] = uint8_t(y * 2), p[2] = uint8_t(x ^ y), p[3] = 255;
        }
    texture->UpdateImageData();
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 128);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 128);
    const RecordingTexture* scaled = device.FindTexture(texture->GetTextureID());
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width, 128);
    EXPECT_EQ(scaled->height, 128);
    EXPECT_EQ(scaled->mipCount, 8);
    ASSERT_TRUE(texture->IsUnscaledUploaded());
    EXPECT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_EQ(TextureIDMap::Find(texture->GetUnscaledTextureID()), texture);
    const RecordingTexture* padded = device.FindTexture(texture->GetUnscaledTextureID());
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->width, 128);
    EXPECT_EQ(padded->height, 128);
    EXPECT_EQ(padded->data.size(), size_t(CalculateImageMipMapSize(128, 128, kTexFormatRGBA32)));
    // Level 0 of the padded copy: the source pixels, then the last column and row repeated.
    int mismatches = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const uint8_t* expected = top.GetRowPtr(std::min(y, 99)) + std::min(x, 99) * 4;
            mismatches += std::memcmp(&padded->data[size_t(y * 128 + x) * 4], expected, 4) != 0;
        }
    EXPECT_EQ(mismatches, 0);
    // The scaled copy is the image stretched: its corners are the source's corners.
    EXPECT_EQ(scaled->data[0], 0);
    EXPECT_NEAR(scaled->data[size_t(127 * 4)], 198, 2);

    // Settings reach both device textures.
    device.ClearLog();
    texture->SetFilterMode(0);
    EXPECT_FALSE(FirstCall("SetTextureParams", texture->GetTextureID()).empty());
    EXPECT_FALSE(FirstCall("SetTextureParams", texture->GetUnscaledTextureID()).empty());

    // Without a chain, restricted support takes 100 x 60 as it is and clamps the wrap mode.
    Texture2D* plain = NewStandInTexture();
    ASSERT_TRUE(plain->InitTexture(100, 60, kTexFormatRGBA32, 0));
    plain->UpdateImageData();
    EXPECT_EQ(plain->GetWrapMode(), 1);
    EXPECT_EQ(plain->GetGLWidth(), 100);
    EXPECT_EQ(device.FindTexture(plain->GetTextureID())->width, 100);
    EXPECT_FALSE(plain->IsUnscaledUploaded());
    DeleteObjectLocked(plain);

    // A compressed format with the power-of-two-only flag: not NPOT-capable even without a chain.
    Texture2D* dxt = NewStandInTexture();
    ASSERT_TRUE(dxt->InitTexture(12, 12, kTexFormatDXT1, 0));
    EXPECT_TRUE(dxt->IsNPOTSizeSupported());
    GetGraphicsCaps().compressedNPOTRequiresPOT = true;
    EXPECT_FALSE(dxt->IsNPOTSizeSupported());
    dxt->UpdateImageData();
    const RecordingTexture* dxtScaled = device.FindTexture(dxt->GetTextureID());
    ASSERT_NE(dxtScaled, nullptr);
    EXPECT_EQ(dxtScaled->format, kTexFormatRGBA32);
    EXPECT_EQ(dxtScaled->width, 16);
    EXPECT_EQ(device.FindTexture(dxt->GetUnscaledTextureID())->format, kTexFormatDXT1);
    DeleteObjectLocked(dxt);
}

TEST_F(TextureCompleteTest, PixelAccessRefusals)
{
    LogRecorder log;
    // Without data.
    texture->SetPixels(0, 0, 0, 4, 0, nullptr);
    EXPECT_TRUE(log.Messages().empty());
    const ColorRGBAf missing = texture->GetPixel(0, 0, 0);
    EXPECT_TRUE(missing.r == 1 && missing.g == 1 && missing.b == 1 && missing.a == 1);
    EXPECT_TRUE(log.Contains("has no data"));
    texture->SetIsReadable(false);
    texture->GetPixel(0, 0, 0);
    EXPECT_TRUE(log.Contains("is not readable, the texture memory can not be accessed from scripts. You can make the "
                             "texture readable in the Texture Import Settings."));
    texture->SetIsReadable(true);

    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    texture->SetPixel(1, 0, 0, ColorRGBAf{0, 0, 0, 0});
    EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
    texture->SetPixels(0, 0, 1, 1, 1, nullptr, 3);
    EXPECT_TRUE(log.Contains("Invalid mip level"));

    // Set and read back.
    texture->SetPixel(0, 1, 2, ColorRGBAf{1, 0, 0.5f, 1});
    const ColorRGBAf read = texture->GetPixel(0, 1, 2);
    EXPECT_FLOAT_EQ(read.r, 1.0f);
    EXPECT_NEAR(read.b, 0.5f, 0.003f);

    // GetPixels32 takes the array's length: a shorter one is refused untouched.
    std::vector<ColorRGBA32> colors(15, ColorRGBA32{7, 7, 7, 7});
    EXPECT_FALSE(texture->GetPixels32(0, colors.data(), colors.size()));
    EXPECT_EQ(colors[0].r, 7);
    colors.resize(16);
    EXPECT_TRUE(texture->GetPixels32(0, colors.data(), colors.size()));
    EXPECT_EQ(colors[2 * 4 + 1].r, 255);
    EXPECT_EQ(colors[2 * 4 + 1].b, 128);
    std::vector<ColorRGBA32> small(4);
    EXPECT_TRUE(texture->GetPixels32(1, small.data(), small.size()));
    texture->SetPixels32(1, small.data(), 3); // wrong count: nothing

    // DXT is decoded block by block: four red blocks whose texel (1, 2) picks the blue end point.
    Texture2D* dxt = NewStandInTexture();
    ASSERT_TRUE(dxt->InitTexture(8, 8, kTexFormatDXT1, 0));
    for (int b = 0; b < 4; ++b)
    {
        const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0x04, 0};
        std::memcpy(dxt->GetRawImageData() + b * 8, block, 8);
    }
    std::vector<ColorRGBA32> blocks(64, ColorRGBA32{9, 9, 9, 9});
    EXPECT_TRUE(dxt->GetPixels32(0, blocks.data(), blocks.size()));
    for (int i = 0; i < 64; ++i)
    {
        const bool blue = (i / 8) % 4 == 2 && (i % 8) % 4 == 1;
        EXPECT_EQ(blue ? 0 : 255, blocks[size_t(i)].r) << i;
        EXPECT_EQ(blue ? 255 : 0, blocks[size_t(i)].b) << i;
        EXPECT_EQ(255, blocks[size_t(i)].a) << i;
    }
    EXPECT_EQ(255, dxt->GetPixel(0, 5, 6).b * 255.0f);
    dxt->SetPixel(0, 0, 0, ColorRGBAf{1, 1, 1, 1});
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    DynamicArray<uint8_t> bytes;
    EXPECT_FALSE(dxt->EncodeToPNG(bytes));
    DeleteObjectLocked(dxt);

    // Resize refuses compressed formats and unreadable textures; otherwise it re-initialises.
    EXPECT_FALSE(texture->Resize(8, 8, kTexFormatDXT5, false));
    EXPECT_TRUE(log.Contains("Can't resize to a compressed texture format"));
    EXPECT_TRUE(texture->Resize(8, 2, kTexFormatRGB24, false));
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetRawImageData()[5], 205);
    texture->SetIsReadable(false);
    EXPECT_FALSE(texture->Resize(2, 2, kTexFormatRGB24, false));
    EXPECT_TRUE(log.Contains("Texture is not readable."));
    texture->Compress(true);
    EXPECT_TRUE(log.Contains("is not readable, Compress will not work. You can make the texture readable in the Texture Import Settings."));
}

TEST_F(TextureCompleteTest, ApplyMakingTheTextureUnreadableKeepsOnlyTheDeviceCopy)
{
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ImageReference top;
    ASSERT_TRUE(texture->GetImageReference(&top, 0, 0));
    top.ClearImage(ColorRGBA32{50, 60, 70, 80});
    texture->Apply(true, true);
    const RecordingTexture* uploaded = device.FindTexture(texture->GetTextureID());
    ASSERT_NE(uploaded, nullptr);
    // The last level was rebuilt from level 0 before the upload.
    EXPECT_EQ(uploaded->data[uploaded->data.size() - 4], 50);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    device.ClearLog();
    texture->UploadToGfxDevice();
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(device.CountCalls("UploadTexture2D"), 0);
    EXPECT_EQ(device.CountCalls("DeleteTexture"), 0);
}

TEST_F(TextureCompleteTest, ReadPixelsChecksAndClipsItsRectangle)
{
    LogRecorder log;
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0));
    texture->ReadPixels(0, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_TRUE(log.Contains("Unsupported image format - the texture needs to be ARGB32 or RGB24"));
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatAlpha8, 0));
    texture->ReadPixels(0, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_EQ(log.Count("Unsupported image format"), 2u);
    device.SetRenderer(kGfxRendererGLES30);
    device.ClearLog();
    texture->ReadPixels(0, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_EQ(device.CountCalls("ReadbackImage"), 1); // Alpha8 on an ES device
    device.SetRenderer(kGfxRendererNull);

    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatARGB32, 0));
    const struct
    {
        int sx, sy, w, h, dx, dy;
        const char* message; // null: the expected readback
        const char* readback;
    } cases[] = {
        {-10, 0, 50, 8, 4, 2, nullptr, "ReadbackImage(0, 0, 40, 8, 4, 2)"},
        {0, -3, 8, 8, 60, 30, nullptr, "ReadbackImage(0, 0, 4, 2, 60, 30)"},
        {0, 0, 8, 8, 64, 0, "Trying to read pixels out of bounds", nullptr},
        {0, 0, 8, 8, -1, 0, "Trying to read pixels out of bounds", nullptr},
        {0, 0, -1, 8, 0, 0, "Negative read pixels rectangle width|height", nullptr},
    };
    for (const auto& c : cases)
    {
        LogRecorder caseLog;
        device.ClearLog();
        texture->ReadPixels(0, c.sx, c.sy, c.w, c.h, c.dx, c.dy, false, false);
        if (c.message)
        {
            EXPECT_TRUE(caseLog.Contains(c.message)) << c.message;
            EXPECT_EQ(device.CountCalls("ReadbackImage"), 0);
        }
        else
        {
            ASSERT_EQ(device.CountCalls("ReadbackImage"), 1) << c.readback;
            EXPECT_NE(std::find(device.Log().begin(), device.Log().end(), c.readback), device.Log().end()) << c.readback;
            // Outside a frame without a render texture the copy still runs, with the error.
            EXPECT_TRUE(caseLog.Contains("while not inside drawing frame."));
        }
    }
    LogRecorder indexLog;
    texture->ReadPixels(1, 0, 0, 8, 8, 0, 0, false, false);
    EXPECT_TRUE(indexLog.Contains("ReadPixels called on undefined image 1 (valid values are 0 - 0"));
}

TEST_F(TextureCompleteTest, ReloadAllWalksTexturesInInstanceIDOrderAndIsTheDeviceReloadStep)
{
    std::vector<Texture2D*> textures = {texture, NewStandInTexture(), NewStandInTexture()};
    for (Texture2D* t : textures)
    {
        ASSERT_TRUE(t->InitTexture(2, 2, kTexFormatRGBA32, 0));
        t->UpdateImageData();
    }
    std::vector<TextureID> expected;
    std::vector<int> ids;
    for (Texture2D* t : textures)
        ids.push_back(t->GetInstanceID());
    std::sort(ids.begin(), ids.end());
    for (int id : ids)
        expected.push_back(static_cast<Texture2D*>(InstanceIDToObjectNoLock(id))->GetTextureID());

    for (int way = 0; way < 2; ++way)
    {
        device.ClearLog();
        if (way == 0)
            Texture::ReloadAll(true, true, false);
        else
            ReloadGraphicsResources(kReloadTextures);
        std::vector<TextureID> order;
        for (const std::string& entry : device.Log())
            if (entry.compare(0, 16, "UploadTexture2D(") == 0)
            {
                unsigned id = 0;
                std::sscanf(entry.c_str(), "UploadTexture2D(%u", &id);
                if (std::find(expected.begin(), expected.end(), TextureID(id)) != expected.end())
                    order.push_back(TextureID(id));
            }
        EXPECT_EQ(order, expected) << way;
        EXPECT_GE(device.CountCalls("DeleteTexture"), 3) << way;
    }
    // The master limit reloads through the same walk and skips top levels.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_GE(device.CountCalls("UploadTexture2D"), 3);
    DeleteObjectLocked(textures[1]);
    DeleteObjectLocked(textures[2]);
}

// A non-readable texture read from a file gives its pixels up after the upload; a later upload
// reads the file again and keeps the settings changed at run time.
TEST_F(TextureCompleteTest, NonReadableTexturesReloadFromDiskKeepingRunTimeSettings)
{
    TemporaryDataFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(0, 2));
    {
        Texture2D* source = NewStandInTexture();
        ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGBA32, 0));
        for (int i = 0; i < 64; ++i)
            source->GetRawImageData()[i] = uint8_t(i * 3);
        source->SetIsReadable(false);
        SerializedFileWriter writer;
        writer.AddObject(1, *source);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(writer.Build(bytes));
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder.File("tex.assets")));
        DeleteObjectLocked(source);
    }
    Texture2D* loaded =
        dynamic_cast<Texture2D*>(InstanceIDToObjectOrLoad(manager->InstanceIDFromPathAndLocalID("tex.assets", 1)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsUploaded());
    EXPECT_EQ(loaded->GetRawImageData(), nullptr);
    loaded->SetFilterMode(2);
    loaded->SetWrapMode(1);
    loaded->UnloadFromGfxDevice(false);
    EXPECT_FALSE(loaded->IsUploaded());
    device.ClearLog();
    loaded->UploadToGfxDevice();
    EXPECT_TRUE(loaded->IsUploaded());
    const RecordingTexture* uploaded = device.FindTexture(loaded->GetTextureID());
    ASSERT_NE(uploaded, nullptr);
    ASSERT_EQ(uploaded->data.size(), 64u);
    EXPECT_EQ(uploaded->data[63], uint8_t(63 * 3));
    EXPECT_EQ(loaded->GetFilterMode(), 2);
    EXPECT_EQ(loaded->GetWrapMode(), 1);
    // The kept settings were sent after the reload.
    const std::string& last = [&]() -> const std::string& {
        for (auto it = device.Log().rbegin(); it != device.Log().rend(); ++it)
            if (it->compare(0, 17, "SetTextureParams(") == 0)
                return *it;
        static const std::string none;
        return none;
    }();
    EXPECT_NE(last.find(std::to_string(loaded->GetTextureID()) + ", 2, 2, 1,"), std::string::npos) << last;
    EXPECT_EQ(loaded->GetRawImageData(), nullptr);
    DeleteObjectLocked(loaded);
    manager.reset();
}


// EncodeToPNG and EncodeToJPG read back with Pillow: the PNG holds the texture's pixels exactly,
// the JPG comes within 30 dB.
TEST_F(TextureCompleteTest, EncodedFilesReadBackWithPillow)
{
    TemporaryDataFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_TRUE(texture->InitTexture(40, 24, kTexFormatRGBA32, 0));
    ImageReference image;
    ASSERT_TRUE(texture->GetImageReference(&image, 0, 0));
    std::vector<uint8_t> topFirst;
    for (int y = 23; y >= 0; --y)
        for (int x = 0; x < 40; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            // A smooth picture, so the JPG's quality is measured on what it is made for.
            p[0] = uint8_t(x * 6), p[1] = uint8_t(y * 10), p[2] = uint8_t(128 + (x - y)), p[3] = uint8_t(255 - x);
            topFirst.insert(topFirst.end(), p, p + 4);
        }
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < topFirst.size(); i += 4)
        rgb.insert(rgb.end(), topFirst.begin() + long(i), topFirst.begin() + long(i) + 3);
    DynamicArray<uint8_t> png, jpg;
    ASSERT_TRUE(texture->EncodeToPNG(png));
    ASSERT_TRUE(texture->EncodeToJPG(jpg));
    ASSERT_TRUE(WriteBytesToFile(png.data(), png.size(), folder.File("t.png")));
    ASSERT_TRUE(WriteBytesToFile(jpg.data(), jpg.size(), folder.File("t.jpg")));
    ASSERT_TRUE(WriteBytesToFile(topFirst.data(), topFirst.size(), folder.File("t.raw")));
    ASSERT_TRUE(WriteBytesToFile(rgb.data(), rgb.size(), folder.File("t.rgb")));
    const std::string manifest = "png t.png t.raw RGBA\njpgpsnr t.jpg t.rgb 30\n";
    ASSERT_TRUE(WriteBytesToFile(manifest.data(), manifest.size(), folder.File("manifest.txt")));
    const std::string command = std::string(VOREL_PYTHON) + " " + VOREL_IMAGE_SCRIPT_DIR +
                                "/check_encoded_images.py " + folder.File("manifest.txt");
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// GetPixels32 of the ETC formats gives what the block decoders give, also for sides that are not
// whole blocks.
TEST_F(TextureCompleteTest, GetPixels32OfETCTexturesEqualsTheDecoders)
{
    std::mt19937 random(34);
    for (TextureFormat format : {kTexFormatETC_RGB4, kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8})
        for (int side : {8, 6})
        {
            SCOPED_TRACE(format * 100 + side);
            ASSERT_TRUE(texture->InitTexture(side, side, format, 0));
            uint8_t* data = texture->GetRawImageData();
            for (int i = 0; i < texture->GetCompleteImageSize(); ++i)
                data[i] = uint8_t(random());
            const int whole = (side + 3) & ~3;
            std::vector<uint8_t> decoded(size_t(whole) * whole * 4);
            if (format == kTexFormatETC_RGB4)
                DecompressETC2RGB(decoded.data(), data, whole, whole, whole, whole);
            else
                ASSERT_TRUE(DecompressNativeTextureFormat(format, whole, whole, data, whole, whole, decoded.data()));
            std::vector<ColorRGBA32> colors(size_t(side) * side);
            ASSERT_TRUE(texture->GetPixels32(0, colors.data(), colors.size()));
            int mismatches = 0;
            for (int y = 0; y < side; ++y)
                mismatches += std::memcmp(&colors[size_t(y) * side], &decoded[size_t(y) * whole * 4], size_t(side) * 4) != 0;
            EXPECT_EQ(mismatches, 0);
        }
}
