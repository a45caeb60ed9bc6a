// Render textures on the recording device with the capabilities set per case: size retries and
// every creation failure, surfaces of multisampled targets, memory estimates, setter refusals,
// activation and release, pixel grabs, the awake clamps, the mip-generation rule and the
// graphics-reload step.

#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/TexEnv.h"

#include <cstdio>
#include <functional>

namespace
{
const char* const kTooLarge = "RenderTexture.Create failed: requested size is too large.";

struct SizeRetryCase
{
    const char* name;
    int width, height;
    int sizeLimit;
    int maxRenderTextureSize;
    bool created;
    int finalWidth, finalHeight;
    std::vector<int> askedWidths;
    const char* error; // null: none
};

std::vector<SizeRetryCase> SizeRetryCases()
{
    return {
        {"accepted at once", 2048, 2048, 4096, 1 << 20, true, 2048, 2048, {2048}, nullptr},
        {"halved to the limit", 2048, 2048, 512, 1 << 20, true, 512, 512, {2048, 1024, 512}, nullptr},
        {"down to four", 2048, 2048, 4, 1 << 20, true, 4, 4, {2048, 1024, 512, 256, 128, 64, 32, 16, 8, 4}, nullptr},
        {"narrow side held at four", 16, 2, 4, 1 << 20, true, 4, 4, {16, 8, 4}, nullptr},
        {"not a power of two", 1000, 600, 512, 1 << 20, false, 1000, 600, {1000}, kTooLarge},
        {"refused even at four", 64, 64, 0, 1 << 20, false, 4, 4, {64, 32, 16, 8, 4}, kTooLarge},
        {"maximum too small", 64, 64, 0, 3, false, 64, 64, {64},
         "RenderTexture.Create failed: maxRenderTextureSize is too small"},
    };
}
} // namespace

TEST_F(RenderTextureTest, RefusedSizesAreHalvedNeverBelowFourAndOddSizesFail)
{
    for (const SizeRetryCase& c : SizeRetryCases())
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().maxRenderTextureSize = c.maxRenderTextureSize;
        device.sizeLimit = c.sizeLimit;
        device.askedSizes.clear();
        RenderTexture* texture = Make(c.width, c.height);
        RenderTextureLog log;
        EXPECT_EQ(c.created, texture->Create());
        EXPECT_EQ(c.created, texture->IsCreated());
        EXPECT_EQ(c.finalWidth, texture->GetWidth());
        EXPECT_EQ(c.finalHeight, texture->GetHeight());
        EXPECT_EQ(c.askedWidths, device.askedSizes);
        if (c.error)
        {
            EXPECT_EQ(1, log.Count(c.error));
            EXPECT_EQ(1, log.Errors());
        }
        else
            EXPECT_EQ(0, log.Errors());
        texture->Release();
    }
}

namespace
{
struct CreateFailureCase
{
    const char* name;
    std::function<void(GraphicsCaps&, SteeredRecordingDevice&, RenderTexture&)> setUp;
    const char* error; // null: refused without a message
};

std::vector<CreateFailureCase> CreateFailureCases()
{
    return {
        {"render textures unsupported", [](GraphicsCaps& c, SteeredRecordingDevice&, RenderTexture&) { c.hasRenderToTexture = false; },
         nullptr},
        {"render textures disabled", [](GraphicsCaps&, SteeredRecordingDevice&, RenderTexture&) { RenderTexture::SetEnabled(false); },
         nullptr},
        {"zero width", [](GraphicsCaps&, SteeredRecordingDevice&, RenderTexture& t) { t.SetWidth(0); },
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"negative height", [](GraphicsCaps&, SteeredRecordingDevice&, RenderTexture& t) { t.SetHeight(-4); },
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square",
         [](GraphicsCaps&, SteeredRecordingDevice&, RenderTexture& t) {
             t.SetDimension(kTexDimCube);
             t.SetHeight(128);
         },
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"cube not a power of two",
         [](GraphicsCaps&, SteeredRecordingDevice&, RenderTexture& t) {
             t.SetDimension(kTexDimCube);
             t.SetWidth(100);
             t.SetHeight(100);
         },
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"format unsupported", [](GraphicsCaps& c, SteeredRecordingDevice&, RenderTexture&) { c.supportsRenderTextureFormat[0] = false; },
         "RenderTexture.Create failed: format unsupported."},
        {"format out of range", [](GraphicsCaps&, SteeredRecordingDevice&, RenderTexture& t) { t.SetColorFormat(40); },
         "RenderTexture.Create failed: format unsupported."},
        {"non-power-of-two sizes",
         [](GraphicsCaps& c, SteeredRecordingDevice&, RenderTexture& t) {
             c.npotRT = 0;
             t.SetWidth(100);
         },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"cube targets unsupported",
         [](GraphicsCaps& c, SteeredRecordingDevice&, RenderTexture& t) {
             c.hasRenderToCubemap = false;
             t.SetDimension(kTexDimCube);
         },
         "RenderTexture.Create failed: cubemap not supported."},
        {"depth cube",
         [](GraphicsCaps&, SteeredRecordingDevice&, RenderTexture& t) {
             t.SetDimension(kTexDimCube);
             t.SetColorFormat(kRTFormatDepth);
         },
         "RenderTexture.Create failed: cubemap not supported."},
        {"volume textures unsupported",
         [](GraphicsCaps& c, SteeredRecordingDevice&, RenderTexture& t) {
             c.has3DTexture = false;
             t.SetDimension(kTexDim3D);
         },
         "RenderTexture.Create failed: volume texture not supported."},
        {"no rendering into volumes",
         [](GraphicsCaps& c, SteeredRecordingDevice&, RenderTexture& t) {
             c.hasRenderTo3D = false;
             t.SetDimension(kTexDim3D);
         },
         "RenderTexture.Create failed: volume texture not supported."},
        {"device makes no surface", [](GraphicsCaps&, SteeredRecordingDevice& d, RenderTexture&) { d.failSurfaces = true; },
         "RenderTexture.Create failed"},
    };
}
} // namespace

TEST_F(RenderTextureTest, EachCreateFailureLogsItsTextAndLeavesNoSurface)
{
    const GraphicsCaps capable = GetGraphicsCaps();
    for (const CreateFailureCase& c : CreateFailureCases())
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps() = capable;
        device.failSurfaces = false;
        RenderTexture::SetEnabled(true);
        RenderTexture* texture = Make();
        c.setUp(GetGraphicsCaps(), device, *texture);
        const size_t surfacesBefore = device.GetSurfaceCount();
        const int64_t memoryBefore = device.GetFrameStats().extraMemory;
        RenderTextureLog log;
        EXPECT_FALSE(texture->Create());
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(surfacesBefore, device.GetSurfaceCount());
        EXPECT_EQ(memoryBefore, device.GetFrameStats().extraMemory);
        if (c.error)
        {
            EXPECT_EQ(1, log.Count(c.error));
            EXPECT_EQ(1, log.Errors());
        }
        else
            EXPECT_TRUE(log.Messages().empty());
    }
}

namespace
{
struct SurfaceCase
{
    const char* name;
    int antiAliasing;
    bool multiSample, autoResolve;
    int colorFormat;
    int surfaces;
    int colorSamples;
    bool colorHasTexture, resolveHasTexture, depthHasTexture;
};
} // namespace

// The texture's own ID goes to exactly one surface; the depth surface carries the second ID when
// it can be sampled.
TEST_F(RenderTextureTest, SurfacesFollowSamplesResolveAndDepthFormats)
{
    const SurfaceCase cases[] = {
        {"4x without automatic resolve", 4, true, false, kRTFormatARGB32, 3, 4, false, true, false},
        {"4x with automatic resolve", 4, true, true, kRTFormatARGB32, 2, 4, true, false, false},
        {"4x on a device without multisampling", 4, false, false, kRTFormatARGB32, 2, 1, true, false, true},
        {"single sample", 1, true, false, kRTFormatARGB32, 2, 1, true, false, true},
        {"depth format", 1, true, false, kRTFormatDepth, 2, 1, false, false, true},
    };
    for (const SurfaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasMultiSample = c.multiSample;
        GetGraphicsCaps().hasMultiSampleAutoResolve = c.autoResolve;
        RenderTexture* texture = Make(256, 256, c.colorFormat);
        texture->SetAntiAliasing(c.antiAliasing);
        const size_t before = device.GetSurfaceCount();
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(before + size_t(c.surfaces), device.GetSurfaceCount());
        const RecordingSurface* color = Surface(texture->GetColorSurfaceHandle());
        ASSERT_NE(nullptr, color);
        EXPECT_EQ(c.colorSamples, color->samples);
        EXPECT_EQ(c.colorHasTexture, color->textureID == texture->GetTextureID());
        // A colour surface without a texture and a single sample is a placeholder.
        EXPECT_EQ(color->textureID == 0 && c.colorSamples < 2, (color->flags & 0x40) != 0);
        const RecordingSurface* resolve = Surface(texture->GetResolvedColorSurfaceHandle());
        EXPECT_EQ(c.resolveHasTexture, resolve != nullptr);
        if (resolve)
        {
            EXPECT_EQ(texture->GetTextureID(), resolve->textureID);
            EXPECT_EQ(1, resolve->samples);
        }
        const RecordingSurface* depth = Surface(texture->GetDepthSurfaceHandle());
        ASSERT_NE(nullptr, depth);
        EXPECT_EQ(c.depthHasTexture, depth->textureID != 0);
        if (c.colorFormat == kRTFormatDepth)
        {
            EXPECT_EQ(texture->GetTextureID(), depth->textureID);
        }
        else
        {
            EXPECT_EQ(c.depthHasTexture, texture->GetDepthHasTexture());
        }
        texture->Release();
        EXPECT_EQ(before, device.GetSurfaceCount());
    }
}

TEST_F(RenderTextureTest, MultisampledEstimateIsTheSampleCountTimesTheSingleSampleOne)
{
    RenderTexture* single = Make(256, 256);
    RenderTexture* multi = Make(256, 256);
    multi->SetAntiAliasing(4);
    EXPECT_EQ(524288, single->EstimateMemory());
    EXPECT_EQ(524288u, single->GetRuntimeMemorySize());
    EXPECT_EQ(4u * 524288u, multi->GetRuntimeMemorySize());
    ASSERT_TRUE(multi->Create());
    EXPECT_EQ(4 * 524288, multi->GetRegisteredMemory());
    EXPECT_EQ(4 * 524288, device.GetFrameStats().extraMemory);
    ASSERT_TRUE(single->Create());
    EXPECT_EQ(5 * 524288, device.GetFrameStats().extraMemory);
    multi->Release();
    single->Release();
    EXPECT_EQ(0, device.GetFrameStats().extraMemory);
    EXPECT_EQ(0, multi->GetRegisteredMemory());
}

namespace
{
struct EstimateCase
{
    const char* name;
    int width, height, colorFormat, depthFormat, dimension, volumeDepth;
    bool mipMap, nativeDepth;
    int64_t bytes;
};
} // namespace

TEST_F(RenderTextureTest, MemoryEstimateTable)
{
    const int64_t big = 8192;
    const EstimateCase cases[] = {
        {"ARGB32 with 24-bit depth", 256, 256, kRTFormatARGB32, kDepthFormat24, kTexDim2D, 1, false, true, 524288},
        {"RGB565 with 16-bit depth", 256, 128, kRTFormatRGB565, kDepthFormat16, kTexDim2D, 1, false, true, 256 * 128 * 4},
        {"half ARGB without depth", 64, 64, kRTFormatARGBHalf, kDepthFormatNone, kTexDim2D, 1, false, true, 64 * 64 * 8},
        {"R8", 64, 64, kRTFormatR8, kDepthFormatNone, kTexDim2D, 1, false, true, 64 * 64},
        {"cube", 64, 64, kRTFormatARGB32, kDepthFormatNone, kTexDimCube, 1, false, true, 64 * 64 * 4 * 6},
        {"volume", 32, 32, kRTFormatARGB32, kDepthFormatNone, kTexDim3D, 8, false, true, 32 * 32 * 4 * 8},
        {"mipmapped", 64, 64, kRTFormatARGB32, kDepthFormatNone, kTexDim2D, 1, true, true, 64 * 64 * 4 + 64 * 64 * 4 / 3},
        {"native depth texture", 64, 64, kRTFormatDepth, kDepthFormat24, kTexDim2D, 1, false, true, 64 * 64 * 4},
        {"depth format without native depth", 64, 64, kRTFormatDepth, kDepthFormat24, kTexDim2D, 1, false, false,
         64 * 64 * 8},
        // Past 32 bits: six 8192 x 8192 float faces.
        {"large float cube", 8192, 8192, kRTFormatARGBFloat, kDepthFormat24, kTexDimCube, 1, false, true,
         big * big * 16 * 6 + big * big * 4},
    };
    for (const EstimateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasNativeDepthTexture = c.nativeDepth;
        RenderTexture* texture = MakeUnawakened();
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        texture->SetColorFormat(c.colorFormat);
        texture->SetDepthFormat(c.depthFormat);
        texture->SetDimension(c.dimension);
        texture->SetVolumeDepth(c.volumeDepth);
        texture->SetMipMap(c.mipMap);
        EXPECT_EQ(c.bytes, texture->EstimateMemory());
    }
}

namespace
{
struct SetterCase
{
    const char* name;
    std::function<void(RenderTexture&)> set;
    std::function<bool(const RenderTexture&)> unchanged;
    const char* error;
};
} // namespace

TEST_F(RenderTextureTest, SettersRefuseOnACreatedTextureWithTheirTexts)
{
    const SetterCase cases[] = {
        {"width", [](RenderTexture& t) { t.SetWidth(128); }, [](const RenderTexture& t) { return t.GetWidth() == 256; },
         "Resizing of render texture that is loaded not supported!"},
        {"height", [](RenderTexture& t) { t.SetHeight(128); }, [](const RenderTexture& t) { return t.GetHeight() == 256; },
         "Resizing of render texture that is loaded not supported!"},
        {"depth format", [](RenderTexture& t) { t.SetDepthFormat(kDepthFormat16); },
         [](const RenderTexture& t) { return t.GetDepthFormat() == kDepthFormat24; },
         "Setting depth of render texture that is loaded not supported!"},
        {"colour format", [](RenderTexture& t) { t.SetColorFormat(kRTFormatRGB565); },
         [](const RenderTexture& t) { return t.GetColorFormat() == kRTFormatARGB32; },
         "Changing format of render texture that is loaded not supported!"},
        {"dimension", [](RenderTexture& t) { t.SetDimension(kTexDimCube); },
         [](const RenderTexture& t) { return t.GetDimension() == kTexDim2D; },
         "Setting dimension of already created render texture is not supported!"},
        {"volume depth", [](RenderTexture& t) { t.SetVolumeDepth(4); },
         [](const RenderTexture& t) { return t.GetVolumeDepth() == 1; },
         "Setting volume depth of already created render texture is not supported!"},
        {"anti-aliasing", [](RenderTexture& t) { t.SetAntiAliasing(4); },
         [](const RenderTexture& t) { return t.GetAntiAliasing() == 1; },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {"mipmap", [](RenderTexture& t) { t.SetMipMap(true); }, [](const RenderTexture& t) { return !t.GetMipMap(); },
         "Setting mipmap mode of render texture that is loaded not supported!"},
        {"mip generation", [](RenderTexture& t) { t.SetGenerateMips(false); },
         [](const RenderTexture& t) { return t.GetGenerateMips(); },
         "Can't change mipmap generation of already created RenderTexture"},
        {"sRGB", [](RenderTexture& t) { t.SetSRGBReadWrite(true); },
         [](const RenderTexture& t) { return !t.GetSRGBReadWrite(); },
         "Changing srgb mode of render texture that is loaded not supported!"},
        {"random write", [](RenderTexture& t) { t.SetEnableRandomWrite(true); },
         [](const RenderTexture& t) { return !t.GetEnableRandomWrite(); },
         "Can't change random write mode of already created render texture!"},
    };
    ScopedLinearColorSpace linear; // sRGB is stored only in linear colour space
    for (const SetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture* texture = Make();
        ASSERT_TRUE(texture->Create());
        RenderTextureLog log;
        c.set(*texture);
        EXPECT_TRUE(c.unchanged(*texture));
        EXPECT_EQ(1, log.Count(c.error));
        EXPECT_EQ(1, log.Errors());
        EXPECT_TRUE(texture->IsCreated());
        // Once released the same setter takes the value.
        texture->Release();
        RenderTextureLog quiet;
        c.set(*texture);
        EXPECT_FALSE(c.unchanged(*texture));
        EXPECT_EQ(0, quiet.Errors());
    }
}

TEST_F(RenderTextureTest, SRGBNeedsLinearColorSpaceAndANonHDRFormat)
{
    struct Case
    {
        bool linear;
        int colorFormat;
        bool stored;
    } cases[] = {
        {true, kRTFormatARGB32, true},
        {false, kRTFormatARGB32, false},
        {true, kRTFormatARGBHalf, false}, // the device's default HDR format
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = Make(64, 64, c.colorFormat);
        if (c.linear)
        {
            ScopedLinearColorSpace linear;
            texture->SetSRGBReadWrite(true);
        }
        else
            texture->SetSRGBReadWrite(true);
        EXPECT_EQ(c.stored, texture->GetSRGBReadWrite()) << c.linear << " " << c.colorFormat;
    }
    // Write through sRGB only in linear space and only for sRGB textures.
    RenderTexture* plain = Make();
    RenderTexture::SetSRGBWriteForActive(nullptr);
    EXPECT_EQ("SetSRGBWrite(false)", CallsNamed("SetSRGBWrite").back());
    ScopedLinearColorSpace linear;
    RenderTexture::SetSRGBWriteForActive(nullptr);
    EXPECT_EQ("SetSRGBWrite(true)", CallsNamed("SetSRGBWrite").back());
    RenderTexture::SetSRGBWriteForActive(plain);
    EXPECT_EQ("SetSRGBWrite(false)", CallsNamed("SetSRGBWrite").back());
}

TEST_F(RenderTextureTest, InvalidAntiAliasingIsReportedEvenOnACreatedTexture)
{
    const char* const invalid = "Invalid antiAliasing value (must be 1, 2, 4 or 8)";
    const char* const refused = "Setting anti-aliasing of already created render texture is not supported!";
    RenderTexture* created = Make();
    ASSERT_TRUE(created->Create());
    {
        RenderTextureLog log;
        created->SetAntiAliasing(3);
        EXPECT_EQ(1, log.Count(invalid));
        EXPECT_EQ(1, log.Count(refused));
        EXPECT_EQ(1, created->GetAntiAliasing());
    }
    {
        // Unchanged values are no-ops, but the value check comes first.
        RenderTextureLog log;
        created->SetAntiAliasing(1);
        EXPECT_TRUE(log.Messages().empty());
    }
    RenderTexture* fresh = Make();
    RenderTextureLog log;
    fresh->SetAntiAliasing(3);
    EXPECT_EQ(1, log.Count(invalid));
    EXPECT_EQ(0, log.Count(refused));
}

TEST_F(RenderTextureTest, MipMapRequestFollowsTheDeviceRestrictions)
{
    struct Case
    {
        int dimension;
        bool mipmapped, noCube, noVolume;
        bool result;
    } cases[] = {
        {kTexDim2D, true, false, false, true},  {kTexDim2D, false, false, false, false},
        {kTexDimCube, true, true, false, false}, {kTexDimCube, true, false, true, true},
        {kTexDim3D, true, false, true, false},   {kTexDim3D, true, true, false, true},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasMipMappedRenderTextures = c.mipmapped;
        GetGraphicsCaps().noMipMappedCubeRenderTextures = c.noCube;
        GetGraphicsCaps().noMipMappedVolumeRenderTextures = c.noVolume;
        RenderTexture* texture = MakeUnawakened();
        texture->SetDimension(c.dimension);
        texture->SetMipMap(true);
        EXPECT_EQ(c.result, texture->GetMipMap()) << c.dimension << " " << c.mipmapped;
    }
}

TEST_F(RenderTextureTest, SetActiveNullWithoutRenderTextureSupportActivatesTheBackBuffer)
{
    GetGraphicsCaps().hasRenderToTexture = false;
    RenderTexture* texture = Make();
    device.SetViewport(1, 2, 3, 4);
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(device.GetBackBufferColorSurface(), device.GetActiveRenderColorSurface(0));
    EXPECT_EQ(device.GetBackBufferDepthSurface(), device.GetActiveRenderDepthSurface());
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(640, viewport[2]);
    EXPECT_EQ(480, viewport[3]);
    // A texture cannot be activated either: the back buffer stays.
    RenderTexture::SetActive(texture);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(device.GetBackBufferColorSurface(), device.GetActiveRenderColorSurface(0));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(RenderTextureTest, ActivationCreatesBindsSetsTheViewportAndReactivationReturnsFalse)
{
    RenderTexture* texture = Make(256, 128);
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(texture, RenderTexture::GetActive());
    EXPECT_EQ(texture->GetColorSurfaceHandle(), device.GetActiveRenderColorSurface(0));
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(256, viewport[2]);
    EXPECT_EQ(128, viewport[3]);

    device.SetViewport(1, 2, 3, 4);
    const size_t binds = CallsNamed("SetRenderTargets").size();
    EXPECT_FALSE(RenderTexture::SetActive(texture));
    EXPECT_EQ(binds + 1, CallsNamed("SetRenderTargets").size());
    device.GetViewport(viewport);
    EXPECT_EQ(1, viewport[0]);
    EXPECT_EQ(4, viewport[3]);

    // Back to the screen: the window rectangle.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    device.GetViewport(viewport);
    EXPECT_EQ(640, viewport[2]);
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
}

TEST_F(RenderTextureTest, TheBackBufferViewportIsTheWindowPixelRectangle)
{
    // The pixel rectangle differs from the window rectangle's own rounding: the viewport follows it.
    GetRenderManager().SetWindowRect(Rectf(0.4f, 0.6f, 300.7f, 200.2f));
    GetRenderManager().SetWindowPixelRect(RectInt(3, 4, 50, 60));
    RenderTexture* texture = Make(64, 32);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    texture->Release();
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(3, viewport[0]);
    EXPECT_EQ(4, viewport[1]);
    EXPECT_EQ(50, viewport[2]);
    EXPECT_EQ(60, viewport[3]);
}

TEST_F(RenderTextureTest, MipLevelsClampToTheChainAndShrinkTheViewport)
{
    RenderTexture* texture = MakeUnawakened();
    texture->SetWidth(64);
    texture->SetHeight(32);
    texture->SetMipMap(true);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    struct Case
    {
        int mip;
        int used;
    } cases[] = {{2, 2}, {-3, 0}, {20, 6}};
    for (const Case& c : cases)
    {
        RenderTexture::SetActive(nullptr);
        ASSERT_TRUE(RenderTexture::SetActive(texture, c.mip));
        const std::vector<std::string> binds = CallsNamed("SetRenderTargets");
        int count, mip, face;
        ASSERT_EQ(3, sscanf(binds.back().c_str(), "SetRenderTargets(%d, %d, %d)", &count, &mip, &face));
        EXPECT_EQ(c.used, mip) << c.mip;
        int viewport[4];
        device.GetViewport(viewport);
        EXPECT_EQ(64 >> c.used, viewport[2]) << c.mip;
    }
    // Without a mip chain the level is always 0.
    RenderTexture* plain = Make(64, 32);
    RenderTexture::SetActive(plain, 3);
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(64, viewport[2]);
}

TEST_F(RenderTextureTest, LeavingAMultisampledTargetResolvesIt)
{
    RenderTexture* multi = Make();
    multi->SetAntiAliasing(4);
    RenderTexture* other = Make();
    ASSERT_TRUE(RenderTexture::SetActive(multi));
    EXPECT_EQ(0, device.CountCalls("ResolveColorSurface"));
    RenderTexture::SetActive(other);
    EXPECT_EQ(1, device.CountCalls("ResolveColorSurface"));
}

TEST_F(RenderTextureTest, ProjectionIsInvertedOnlyForTexturesOnDevicesWithoutGLClipSpace)
{
    struct Case
    {
        bool glClipSpace, invertWhenActive, texture;
        bool inverted;
    } cases[] = {
        {true, true, true, false}, {false, true, true, true}, {false, false, true, false}, {false, true, false, false},
    };
    RenderTexture* texture = Make();
    for (const Case& c : cases)
    {
        device.SetUsesGLClipSpace(c.glClipSpace);
        texture->SetInvertProjectionWhenActive(c.invertWhenActive);
        RenderTexture::SetActive(c.texture ? nullptr : texture);
        RenderTexture::SetActive(c.texture ? texture : nullptr);
        EXPECT_EQ(c.inverted, device.GetInvertProjectionMatrix())
            << c.glClipSpace << c.invertWhenActive << c.texture;
    }
}

TEST_F(RenderTextureTest, VerticalTexelSizeSignIsCorrectedOnlyWithoutGLClipSpace)
{
    RenderTexture* texture = Make(64, 32);
    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(1.0f / 32.0f, texture->GetTexelSizeY());
    device.SetUsesGLClipSpace(false);
    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(-1.0f / 32.0f, texture->GetTexelSizeY());
    texture->CorrectVerticalTexelSize(false);
    EXPECT_FLOAT_EQ(-1.0f / 32.0f, texture->GetTexelSizeY());
    texture->CorrectVerticalTexelSize(true);
    EXPECT_FLOAT_EQ(1.0f / 32.0f, texture->GetTexelSizeY());
}

TEST_F(RenderTextureTest, ActivationFlagsKeepTheViewportForceTheResolveAndReachTheDevice)
{
    RenderTexture* multi = Make();
    multi->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(multi));
    EXPECT_EQ(0u, device.lastTargetFlags);
    // Rebinding the same target resolves only when asked.
    RenderTexture::SetActive(multi);
    EXPECT_EQ(0, device.CountCalls("ResolveColorSurface"));
    RenderTexture::SetActive(multi, 0, -1, kRTActiveResolve);
    EXPECT_EQ(1, device.CountCalls("ResolveColorSurface"));
    EXPECT_EQ(8u, device.lastTargetFlags);
    RenderTexture::SetActive(multi, 0, -1, 3u << kRTActiveDeviceFlagsShift);
    EXPECT_EQ(3u, device.lastTargetFlags);
    device.SetViewport(5, 6, 7, 8);
    EXPECT_TRUE(RenderTexture::SetActive(nullptr, 0, -1, kRTActiveKeepViewport));
    int viewport[4];
    device.GetViewport(viewport);
    EXPECT_EQ(5, viewport[0]);
    EXPECT_EQ(8, viewport[3]);
}

TEST_F(RenderTextureTest, GlobalShaderPropertyBindsTheTextureWithAnIdentityMatrix)
{
    const bool made = Tintscript::GetGlobalProperties() == nullptr;
    if (made)
        Tintscript::CreateGlobalProperties();
    RenderTexture* texture = Make(64, 32);
    const FastPropertyName name("_GrabTexture");
    Tintscript::TexEnv* env = Tintscript::GetGlobalProperties()->GetTexEnv(name);
    if (env)
    {
        env->m_MatrixName = 7;
        env->m_IsIdentity = 0;
    }
    texture->SetGlobalShaderProperty("_GrabTexture");
    env = Tintscript::GetGlobalProperties()->GetTexEnv(name);
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(texture, env->m_Texture);
    EXPECT_EQ(texture->GetTextureID(), env->m_TextureID);
    EXPECT_EQ(-1, env->m_MatrixName);
    EXPECT_EQ(1, env->m_IsIdentity);
    EXPECT_EQ(1.0f, env->m_ScaleOffset[0]);
    EXPECT_EQ(0.0f, env->m_ScaleOffset[2]);
    Tintscript::GetGlobalProperties()->SetTexture(name, nullptr);
    if (made)
        Tintscript::DestroyGlobalProperties();
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureLogsAndClearsIt)
{
    RenderTexture* texture = Make();
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    const size_t before = device.GetSurfaceCount();
    RenderTextureLog log;
    texture->Release();
    EXPECT_EQ(1, log.Count("Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(before - 2, device.GetSurfaceCount());
    EXPECT_EQ(0, device.GetFrameStats().extraMemory);
    // A texture that is not active releases silently.
    RenderTexture* quiet = Make();
    ASSERT_TRUE(quiet->Create());
    RenderTextureLog none;
    quiet->Release();
    EXPECT_TRUE(none.Messages().empty());
}

TEST_F(RenderTextureTest, GrabPixelsClampsItsRectangle)
{
    struct Case
    {
        int x, y, width, height;
        int gx, gy, gw, gh;
    } cases[] = {
        {0, 0, 64, 32, 0, 0, 64, 32},    {-10, 5, 100, 20, 0, 5, 64, 20}, {3, -7, 20, 50, 3, 0, 20, 32},
        {10, 10, 500, 500, 10, 10, 64, 32}, {-5, -5, 30, 30, 0, 0, 25, 25},
    };
    RenderTexture* texture = Make(64, 32);
    for (const Case& c : cases)
    {
        const int changes = device.GetFrameStats().counters.renderTargetChanges;
        texture->GrabPixels(c.x, c.y, c.width, c.height);
        const std::vector<std::string> grabs = CallsNamed("GrabIntoRenderTexture");
        ASSERT_FALSE(grabs.empty());
        char expected[96];
        snprintf(expected, sizeof(expected), "GrabIntoRenderTexture(%d, %d, %d, %d)", c.gx, c.gy, c.gw, c.gh);
        EXPECT_EQ(expected, grabs.back());
        EXPECT_EQ(changes + 1, device.GetFrameStats().counters.renderTargetChanges);
    }
    EXPECT_TRUE(texture->IsCreated());
    // Nothing to grab into when the texture cannot be created.
    GetGraphicsCaps().hasRenderToTexture = false;
    RenderTexture* none = Make(64, 32);
    const size_t grabs = CallsNamed("GrabIntoRenderTexture").size();
    none->GrabPixels(0, 0, 8, 8);
    EXPECT_EQ(grabs, CallsNamed("GrabIntoRenderTexture").size());
}

TEST_F(RenderTextureTest, GenerateMipsOffWithDepthOnAMipmappedTextureStaysOnAndWarns)
{
    struct Case
    {
        bool mipMap;
        int depthFormat;
        bool generate;
        int warnings;
    } cases[] = {
        {true, kDepthFormat24, true, 1},
        {true, kDepthFormat16, true, 1},
        {true, kDepthFormatNone, false, 0},
        {false, kDepthFormat24, false, 0},
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = MakeUnawakened();
        texture->SetMipMap(c.mipMap);
        texture->SetDepthFormat(c.depthFormat);
        RenderTextureLog log;
        texture->SetGenerateMips(false);
        EXPECT_EQ(c.generate, texture->GetGenerateMips());
        const char* const warning = "Mipmapped RenderTextures with manual mip generation can't have depth buffer";
        EXPECT_EQ(c.warnings, log.Count(warning));
        EXPECT_EQ(c.warnings ? texture->GetInstanceID() : 0, log.ContextOf(warning));
        EXPECT_EQ(c.warnings, log.Warnings());
        EXPECT_EQ(0, log.Errors());
    }
}

TEST_F(RenderTextureTest, CreationFlagsCarryTheSettingsAndThePoolHints)
{
    RenderTexture* texture = MakeUnawakened();
    texture->SetMipMap(true);
    texture->SetEnableRandomWrite(true);
    texture->SetColorFormat(kRTFormatShadowMap);
    texture->SetDepthSurfaceHint(true);
    texture->SetSurfaceFlagHint(true);
    texture->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    // A shadow map turns the mip chain off at awake.
    EXPECT_FALSE(texture->GetMipMap());
    ASSERT_TRUE(texture->Create());
    const RecordingSurface* color = Surface(texture->GetColorSurfaceHandle());
    const RecordingSurface* depth = Surface(texture->GetDepthSurfaceHandle());
    EXPECT_EQ(0x80u | 0x10u | 0x40u, color->flags);
    EXPECT_EQ(8u | 0x20u, depth->flags);
    EXPECT_EQ(texture->GetTextureID(), depth->textureID);
    EXPECT_EQ(2, device.CountCalls("SetRenderSurfaceFlags"));
}

TEST_F(RenderTextureTest, AwakeClampsTheStoredSettings)
{
    struct Case
    {
        const char* name;
        int width, height, antiAliasing, colorFormat, dimension, wrap;
        bool halfFiltering;
        int outWidth, outHeight, outAntiAliasing, outWrap, outFilter;
    } cases[] = {
        {"zero sizes", 0, -3, 1, kRTFormatARGB32, kTexDim2D, 0, false, 1, 1, 1, 0, 1},
        {"anti-aliasing below one", 64, 64, 0, kRTFormatARGB32, kTexDim2D, 0, false, 64, 64, 1, 0, 1},
        {"anti-aliasing above eight", 64, 64, 16, kRTFormatARGB32, kTexDim2D, 0, false, 64, 64, 8, 0, 1},
        {"cube takes its width", 64, 32, 1, kRTFormatARGB32, kTexDimCube, 0, false, 64, 64, 1, 0, 1},
        {"non-power-of-two repeat", 100, 64, 1, kRTFormatARGB32, kTexDim2D, 0, false, 100, 64, 1, 1, 1},
        {"depth format clamps", 64, 64, 1, kRTFormatDepth, kTexDim2D, 0, false, 64, 64, 1, 1, 0},
        {"half format without filtering", 64, 64, 1, kRTFormatARGBHalf, kTexDim2D, 0, false, 64, 64, 1, 0, 0},
        {"half format with filtering", 64, 64, 1, kRTFormatRHalf, kTexDim2D, 0, true, 64, 64, 1, 0, 1},
        {"float format keeps filtering", 64, 64, 1, kRTFormatARGBFloat, kTexDim2D, 0, false, 64, 64, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().hasHalfFloatFiltering = c.halfFiltering;
        RenderTexture* texture = MakeUnawakened();
        texture->SetDimension(c.dimension);
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        {
            RenderTextureLog quiet; // out-of-range anti-aliasing values are reported by the setter
            texture->SetAntiAliasing(c.antiAliasing);
        }
        texture->SetColorFormat(c.colorFormat);
        texture->GetSettings().m_WrapMode = c.wrap;
        texture->AfterLoad(kAwakeDidLoadFromDisk);
        EXPECT_EQ(c.outWidth, texture->GetWidth());
        EXPECT_EQ(c.outHeight, texture->GetHeight());
        EXPECT_EQ(c.outAntiAliasing, texture->GetAntiAliasing());
        EXPECT_EQ(c.outWrap, texture->GetWrapMode());
        EXPECT_EQ(c.outFilter, texture->GetFilterMode());
        EXPECT_FLOAT_EQ(1.0f / float(c.outWidth), texture->GetTexelSizeX());
        EXPECT_FLOAT_EQ(1.0f / float(c.outHeight), texture->GetTexelSizeY());
    }
}

TEST_F(RenderTextureTest, NewTextureDefaults)
{
    RenderTexture* texture = MakeUnawakened();
    EXPECT_EQ(256, texture->GetWidth());
    EXPECT_EQ(256, texture->GetHeight());
    EXPECT_EQ(1, texture->GetAntiAliasing());
    EXPECT_EQ(1, texture->GetVolumeDepth());
    EXPECT_EQ(kRTFormatARGB32, texture->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, texture->GetDepthFormat());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    EXPECT_FALSE(texture->GetMipMap());
    EXPECT_TRUE(texture->GetGenerateMips());
    EXPECT_EQ(kTexWrapClamp, texture->GetWrapMode());
    EXPECT_NE(0u, texture->GetSecondaryTextureID());
    EXPECT_NE(texture->GetTextureID(), texture->GetSecondaryTextureID());
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(ClassID::RenderTexture, texture->GetClassID());
}

TEST_F(RenderTextureTest, ReleaseAllAndTheGraphicsReloadStepReleaseEveryTexture)
{
    RenderTexture* a = Make();
    RenderTexture* b = Make(128, 128);
    RenderTexture* unawakened = MakeUnawakened();
    ASSERT_TRUE(RenderTexture::SetActive(a));
    ASSERT_TRUE(b->Create());
    ASSERT_TRUE(unawakened->Create());
    {
        RenderTextureLog log;
        ReloadGraphicsResources(kReloadRenderTextures);
        // The back buffer is made active first, so no texture is released while active.
        EXPECT_EQ(0, log.Errors());
    }
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_TRUE(unawakened->IsCreated()); // never awakened, so not in the list
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(device.GetBackBufferColorSurface(), device.GetActiveRenderColorSurface(0));

    ASSERT_TRUE(a->Create());
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(RenderTexture::IsSupported());
    EXPECT_EQ(nullptr, RenderTexture::CreateIfNeeded(a));
    RenderTexture::SetEnabled(true);
    EXPECT_EQ(a, RenderTexture::CreateIfNeeded(a));
    unawakened->Release();
}

TEST_F(RenderTextureTest, GlobalListFollowsAwakeAndDestruction)
{
    const size_t before = RenderTexture::GetLiveCount();
    RenderTexture* texture = Make();
    EXPECT_EQ(before + 1, RenderTexture::GetLiveCount());
    texture->AfterLoad(kAwakeDidLoadFromDisk); // a second awake does not join twice
    EXPECT_EQ(before + 1, RenderTexture::GetLiveCount());
    ASSERT_TRUE(texture->Create());
    const size_t surfaces = device.GetSurfaceCount();
    const TextureID secondary = texture->GetSecondaryTextureID();
    TextureIDMap::Insert(secondary, texture);
    DeleteObjectLocked(texture);
    EXPECT_EQ(before, RenderTexture::GetLiveCount());
    EXPECT_EQ(surfaces - 2, device.GetSurfaceCount());
    EXPECT_EQ(nullptr, TextureIDMap::Find(secondary));
}

TEST_F(RenderTextureTest, StencilSupportNeedsTheDeviceAndA24BitDepth)
{
    RenderTexture* with = Make(64, 64, kRTFormatARGB32, kDepthFormat24);
    RenderTexture* without = Make(64, 64, kRTFormatARGB32, kDepthFormat16);
    EXPECT_TRUE(RenderTexture::SupportsStencil(with));
    EXPECT_FALSE(RenderTexture::SupportsStencil(without));
    EXPECT_FALSE(RenderTexture::SupportsStencil(nullptr)); // the back buffer's depth kind is 0
    GetGraphicsCaps().hasStencil = false;
    EXPECT_FALSE(RenderTexture::SupportsStencil(with));
}

TEST_F(RenderTextureTest, DiscardAndRestoreReachEverySurface)
{
    RenderTexture* multi = Make();
    multi->SetAntiAliasing(2);
    ASSERT_TRUE(multi->Create());
    RenderTexture::DiscardContents(multi, true, false);
    EXPECT_EQ(2, device.CountCalls("DiscardContents"));
    RenderTexture::DiscardContents(multi, false, true);
    EXPECT_EQ(3, device.CountCalls("DiscardContents"));
    RenderTexture::DiscardContents(nullptr, true, true);
    EXPECT_EQ(5, device.CountCalls("DiscardContents"));
    multi->Release();
    multi->DiscardContentsAll();
    EXPECT_EQ(5, device.CountCalls("DiscardContents"));
}
