#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
class GfxDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Thread::SetMainThread();
        SetGfxDevice(&device);
        device.ClearLog();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        ClearRenderEventCallbacks();
    }

    GfxDeviceRecording device;
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The operations without a default body, in the interface's order.
const char* const kAbstractOperations[] = {
    "InvalidateState", "Clear", "CreateBlendState", "CreateDepthState", "CreateStencilState", "CreateRasterState",
    "SetBlendState", "SetRasterState", "SetDepthState", "SetStencilState", "SetSRGBWrite", "GetSRGBWrite",
    "SetUserBackfaceMode", "SetWireframe", "GetWireframe", "SetWorldMatrix", "SetViewMatrix", "SetProjectionMatrix",
    "GetWorldViewMatrix", "GetWorldMatrix", "GetViewMatrix", "GetProjectionMatrix", "GetDeviceProjectionMatrix",
    "SetTransformFlags", "SetFFLighting", "SetMaterial", "SetColor", "SetViewport", "GetViewport", "SetScissorRect",
    "DisableScissor", "IsScissorEnabled", "GetScissorRect", "CreateTextureCombiners", "DeleteTextureCombiners",
    "SetTextureCombiners", "SetTexture", "SetTextureParams", "SetTextureTransform", "ReservedTextureHook",
    "HasActiveGpuProgram", "DestroySubProgram", "DisableLights", "SetLight", "SetAmbient", "EnableFog", "DisableFog",
    "CreateVBO", "DeleteVBO", "GetDynamicVBO", "CreateGPUSkinningInfo", "DeleteGPUSkinningInfo", "SkinOnGPU",
    "UpdateSkinSourceData", "UpdateSkinBonePoses", "CreateRenderColorSurface", "CreateRenderDepthSurface",
    "DestroyRenderSurface", "SetRenderTargets", "ResolveColorSurface", "DiscardContents",
    "GetActiveRenderColorSurface", "GetActiveRenderDepthSurface", "SetRenderSurfaceFlags", "UploadTexture2D",
    "UploadTextureSubData2D", "UploadTextureCube", "UploadTexture3D", "DeleteTexture", "PresentAtFrameEnd",
    "BeginFrame", "EndFrame", "PresentFrame", "IsValidState", "FinishRendering", "ImmediateVertex", "ImmediateNormal",
    "ImmediateColor", "ImmediateTexCoordAll", "ImmediateTexCoord", "ImmediateBegin", "ImmediateEnd",
    "CaptureScreenshot", "ReadbackImage", "GrabIntoRenderTexture", "BeforeDrawCall", "IsPositionRequiredForTexGen",
    "IsNormalRequiredForTexGen", "IsPositionRequiredForTexGenAny", "IsNormalRequiredForTexGenAny",
    "RecreateResources", "ReservedThreadableQuery", "SetTexturesThreadable", "SetShadersThreadable",
    "CreateShadersThreadable", "ReservedThreadableQueryB"};

std::string OperationName(const std::string& entry)
{
    return entry.substr(0, entry.find('('));
}
} // namespace

TEST_F(GfxDeviceTest, EveryAbstractOperationLogsItsNameInInterfaceOrder)
{
    GfxDevice& d = device;
    GfxDeviceRecording& r = device;
    float f16[16];
    int i4[4];
    uint8_t pixels[16];
    alignas(16) uint8_t opaque[256] = {}; // stands for records this test does not build
    const float c4[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    GfxVertexLight light = {};
    GfxFogParams fog;
    TextureCombinersHandle* combiners = nullptr;
    RenderSurfaceHandle rs = nullptr;
    TextureStageSet stages = {0, nullptr, nullptr, nullptr};
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};

    d.InvalidateState();
    d.Clear(kGfxClearColor, c4, 1.0f, 0);
    const DeviceBlendState* blend = d.CreateBlendState(GfxBlendState());
    const DeviceDepthState* depth = d.CreateDepthState(GfxDepthState());
    const DeviceStencilState* stencil = d.CreateStencilState(GfxStencilState());
    const DeviceRasterState* raster = d.CreateRasterState(GfxRasterState());
    d.SetBlendState(blend, 0.5f);
    d.SetRasterState(raster);
    d.SetDepthState(depth);
    d.SetStencilState(stencil, 1);
    d.SetSRGBWrite(false);
    d.GetSRGBWrite();
    d.SetUserBackfaceMode(true);
    d.SetWireframe(false);
    d.GetWireframe();
    d.SetWorldMatrix(kIdentity);
    d.SetViewMatrix(kIdentity);
    d.SetProjectionMatrix(kIdentity);
    d.GetWorldViewMatrix(f16);
    d.GetWorldMatrix();
    d.GetViewMatrix();
    d.GetProjectionMatrix();
    d.GetDeviceProjectionMatrix();
    d.SetTransformFlags(0, false);
    d.SetFFLighting(false, false, 0);
    d.SetMaterial(c4, c4, c4, c4, 0.5f);
    d.SetColor(c4);
    d.SetViewport(0, 0, 64, 64);
    d.GetViewport(i4);
    d.SetScissorRect(0, 0, 8, 8);
    d.DisableScissor();
    d.IsScissorEnabled();
    d.GetScissorRect(i4);
    combiners = d.CreateTextureCombiners(1, nullptr);
    d.DeleteTextureCombiners(combiners);
    d.SetTextureCombiners(nullptr, nullptr);
    d.SetTexture(kShaderFragment, 0, 0, 11, kTexDim2D, INFINITY);
    d.SetTextureParams(11, kTexDim2D, 1, 0, 1, false);
    d.SetTextureTransform(0, kTexDim2D, 0, true, kIdentity);
    d.ReservedTextureHook(11, 0);
    d.HasActiveGpuProgram();
    d.DestroySubProgram(nullptr);
    d.DisableLights(0);
    d.SetLight(0, light);
    d.SetAmbient(c4);
    d.EnableFog(fog);
    d.DisableFog();
    VBO* vbo = d.CreateVBO();
    d.DeleteVBO(vbo);
    d.GetDynamicVBO();
    GPUSkinningInfo* skin = d.CreateGPUSkinningInfo();
    d.DeleteGPUSkinningInfo(skin);
    d.SkinOnGPU(nullptr, true);
    d.UpdateSkinSourceData(nullptr, nullptr, nullptr, false);
    d.UpdateSkinBonePoses(nullptr, 0, nullptr);
    rs = d.CreateRenderColorSurface(12, 8, 8, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle ds = d.CreateRenderDepthSurface(12, 8, 8, 1, kTexDim2D, 2, 0);
    d.DestroyRenderSurface(ds);
    d.SetRenderTargets(1, &rs, nullptr, 0, 0);
    d.ResolveColorSurface(rs, rs);
    d.DiscardContents(rs);
    d.GetActiveRenderColorSurface(0);
    d.GetActiveRenderDepthSurface();
    d.SetRenderSurfaceFlags(rs, 0, 0);
    d.UploadTexture2D(11, kTexDim2D, pixels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    d.UploadTextureSubData2D(11, pixels, 4, 0, 0, 0, 1, 1, 4, 0);
    d.UploadTextureCube(13, pixels, 16, 4, 1, 4, 1, 0, 0);
    d.UploadTexture3D(14, pixels, 8, 1, 2, 1, 4, 1, 0);
    d.DeleteTexture(11);
    d.PresentAtFrameEnd();
    d.BeginFrame();
    d.EndFrame();
    d.PresentFrame();
    d.IsValidState();
    d.FinishRendering();
    d.ImmediateVertex(0, 0, 0);
    d.ImmediateNormal(0, 0, 1);
    d.ImmediateColor(1, 1, 1, 1);
    d.ImmediateTexCoordAll(0, 0, 0);
    d.ImmediateTexCoord(0, 0, 0, 0);
    d.ImmediateBegin(kPrimitiveTriangles);
    d.ImmediateEnd();
    d.CaptureScreenshot(0, 0, 2, 2, pixels);
    d.ReadbackImage(*reinterpret_cast<ImageReference*>(opaque), 0, 0, 1, 1, 0, 0);
    d.GrabIntoRenderTexture(rs, nullptr, 0, 0, 1, 1);
    d.BeforeDrawCall(false);
    d.IsPositionRequiredForTexGen(0);
    d.IsNormalRequiredForTexGen(0);
    d.IsPositionRequiredForTexGenAny();
    d.IsNormalRequiredForTexGenAny();
    d.RecreateResources();
    r.Log().pop_back(); // RecreateResources invalidates the state after reloading
    r.ReservedThreadableQuery();
    r.SetTexturesThreadable(stages);
    r.SetShadersThreadable(programs, params, buffers);
    r.CreateShadersThreadable(*reinterpret_cast<ShaderProgramVariants*>(opaque), 0);
    r.ReservedThreadableQueryB();

    std::vector<std::string> names;
    for (const std::string& e : r.Log())
        if (e.compare(0, 5, "VBO::") != 0)
            names.push_back(OperationName(e));
    const std::vector<std::string> expected(std::begin(kAbstractOperations), std::end(kAbstractOperations));
    EXPECT_EQ(expected, names);
}

TEST_F(GfxDeviceTest, DefaultBodies)
{
    // IDs start at 11 and 1 for the first call of the process.
    static bool first = true;
    if (first)
    {
        first = false;
        EXPECT_EQ(11u, device.CreateTextureID());
        EXPECT_EQ(1u, device.CreateComputeBufferID());
    }

    device.SetWorldMatrixAndType(kIdentity, 6);
    ASSERT_EQ(2u, device.Log().size());
    EXPECT_EQ("SetWorldMatrix()", device.Log()[0]);
    EXPECT_EQ("SetTransformFlags(2, true)", device.Log()[1]);

    EXPECT_EQ(&GetGfxDevice(), &GetCurrentGfxDevice());
    EXPECT_EQ(&GetGfxDevice(), &GetCurrentGfxDeviceForTexture());
    EXPECT_EQ(&GetGfxDevice(), &GetRealGfxDevice());

    device.ClearLog();
    device.DestroyGpuProgram(nullptr);
    EXPECT_TRUE(device.Log().empty());

    device.SetInverseScale(0.5f);
    EXPECT_EQ(Vector4f(0, 0, 0, 0.5f), device.GetBuiltinParamValues().GetInstanceVectorParam());

    device.SetMaxBufferedFrames(3);
    EXPECT_EQ(3, device.GetMaxBufferedFrames());
    EXPECT_EQ(0, device.GetStereoMode());
    EXPECT_EQ(0, device.GetDefaultRTFormat());
    EXPECT_EQ(2, device.GetDefaultHDRRTFormat());
    // The base body (the recording device answers a tile size of its own).
    const SparseTextureInfo tiles = device.GfxDevice::CreateSparseTexture(1, 8, 8, 4, 1, 0);
    EXPECT_EQ(1, tiles.tileWidth);
    EXPECT_EQ(1, tiles.tileHeight);
    EXPECT_TRUE(device.HandleInvalidState());
}

struct RenderTargetCase
{
    int width, height, colorFormat, depthFormat;
    bool expected;
};

class CanCreateRenderTargetTest : public GfxDeviceTest, public ::testing::WithParamInterface<RenderTargetCase>
{
};

TEST_P(CanCreateRenderTargetTest, LimitsEitherSideWhateverTheFormats)
{
    const RenderTargetCase& c = GetParam();
    const int saved = GetGraphicsCaps().maxRenderTextureSize;
    GetGraphicsCaps().maxRenderTextureSize = 128;
    EXPECT_EQ(c.expected, device.CanCreateRenderTarget(c.width, c.height, c.colorFormat, c.depthFormat));
    GetGraphicsCaps().maxRenderTextureSize = saved;
}

INSTANTIATE_TEST_SUITE_P(Sizes, CanCreateRenderTargetTest,
                         ::testing::Values(RenderTargetCase{128, 128, 0, 0, true}, RenderTargetCase{129, 64, 0, 0, false},
                                           RenderTargetCase{64, 129, 7, 2, false}, RenderTargetCase{1, 1, 99, 99, true},
                                           RenderTargetCase{4096, 1, 0, 0, false}));

namespace
{
GfxDeviceRecording* g_EventDevice = nullptr;
void EventCallbackA(int id)
{
    g_EventDevice->Log().push_back("A(" + std::to_string(id) + ")");
}
void EventCallbackB(int id)
{
    g_EventDevice->Log().push_back("B(" + std::to_string(id) + ")");
}
} // namespace

TEST_F(GfxDeviceTest, IssuePluginEventBracketsEachCallbackWithInvalidation)
{
    g_EventDevice = &device;
    RegisterRenderEventCallback(EventCallbackA);
    RegisterRenderEventCallback(EventCallbackB);

    SetGfxDevice(nullptr);
    device.IssuePluginEvent(5);
    EXPECT_TRUE(device.Log().empty());

    SetGfxDevice(&device);
    device.IssuePluginEvent(7);
    const std::vector<std::string> expected = {"InvalidateState()", "A(7)", "InvalidateState()",
                                               "InvalidateState()", "B(7)", "InvalidateState()"};
    EXPECT_EQ(expected, device.Log());
}

TEST_F(GfxDeviceTest, RecordingOperationsLogTheirError)
{
    LogRecorder log(LogRecorder::kScriptLog);
    const float c4[4] = {1, 1, 1, 1};
    device.RecordSetBlendState(nullptr, 0.0f, nullptr);
    device.RecordSetMaterial(c4, c4, c4, c4, 0.0f, nullptr);
    device.RecordSetColor(c4, nullptr);
    device.RecordEnableFog(GfxFogParams(), nullptr);
    EXPECT_EQ(4, log.CountExact("GfxDevice does not support recording"));
    EXPECT_TRUE(device.Log().empty());
}

TEST_F(GfxDeviceTest, SetShadersMainThreadOnThreadableDeviceBindsNothing)
{
    LogRecorder log(LogRecorder::kScriptLog);
    ShaderSubProgram* programs[kShaderTypeCount] = {};
    device.SetShadersMainThread(programs, nullptr);
    EXPECT_EQ(1, log.CountExact("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    EXPECT_TRUE(device.Log().empty());
}

TEST_F(GfxDeviceTest, StateObjectsAreDeduplicatedByDescription)
{
    GfxBlendState a, b;
    b.srcBlend = kBlendSrcAlpha;
    EXPECT_EQ(device.CreateBlendState(a), device.CreateBlendState(GfxBlendState()));
    EXPECT_NE(device.CreateBlendState(a), device.CreateBlendState(b));
    GfxDepthState d;
    EXPECT_EQ(device.CreateDepthState(d), device.CreateDepthState(d));
    GfxRasterState r1, r2;
    r2.depthBias = 1;
    EXPECT_NE(device.CreateRasterState(r1), device.CreateRasterState(r2));
    EXPECT_EQ(device.CreateStencilState(GfxStencilState()), device.CreateStencilState(GfxStencilState()));
    EXPECT_EQ(6u, device.GetStateObjectCount());
}

TEST_F(GfxDeviceTest, VertexBuffersStayListedUntilDeleted)
{
    VBO* a = device.CreateVBO();
    VBO* b = device.CreateVBO();
    std::vector<VBO*> listed;
    device.ForEachVBO([&](VBO* v) { listed.push_back(v); });
    EXPECT_EQ((std::vector<VBO*>{a, b}), listed);
    device.DeleteVBO(a);
    listed.clear();
    device.ForEachVBO([&](VBO* v) { listed.push_back(v); });
    EXPECT_EQ((std::vector<VBO*>{b}), listed);

    // A buffer that outlives its device is unlinked by the device's destructor.
    GfxDeviceRecording* shortLived = new GfxDeviceRecording();
    VBO* orphan = shortLived->CreateVBO();
    delete shortLived;
    delete orphan;
    device.DeleteVBO(b);
}

TEST_F(GfxDeviceTest, NativeTextureNamesGoThroughTheTextureIDMap)
{
    const TextureID id = device.CreateTextureID();
    EXPECT_EQ(0, device.GetNativeTextureName(id));
    device.RegisterNativeTexture(id, 42);
    EXPECT_EQ(42, device.GetNativeTextureName(id));
    device.RegisterNativeTexture(id, 43);
    EXPECT_EQ(43, device.GetNativeTextureName(id));
    device.DeleteTexture(id);
    EXPECT_EQ(0, device.GetNativeTextureName(id));
    EXPECT_EQ(7, device.ResolveNativeTexture(7));
}

TEST(GfxDeviceIDs, ConcurrentTextureIDsAreDistinctAndIncreasing)
{
    GfxDeviceRecording device;
    const int kThreads = 8, kPerThread = 100000;
    std::vector<std::vector<TextureID>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ids[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(device.CreateTextureID());
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<TextureID> all;
    for (const auto& list : ids)
    {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        EXPECT_EQ(list.end(), std::adjacent_find(list.begin(), list.end()));
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all.end(), std::unique(all.begin(), all.end()));
    EXPECT_EQ((size_t)kThreads * kPerThread, all.size());
}

namespace
{
std::vector<int> g_ReloadOrder;
void ReloadTextures() { g_ReloadOrder.push_back(4); }
void ReloadShaders() { g_ReloadOrder.push_back(2); }
void ReloadRenderTextures() { g_ReloadOrder.push_back(1); }
GfxDevice* MakeRecordingDevice() { return new GfxDeviceRecording(); }
} // namespace

TEST(GfxDeviceStartup, ReloadStepsRunInTheOrderTexturesShadersRenderTextures)
{
    RegisterReloadGraphicsStep(kReloadRenderTextures, ReloadRenderTextures);
    RegisterReloadGraphicsStep(kReloadShaders, ReloadShaders);
    RegisterReloadGraphicsStep(kReloadTextures, ReloadTextures);
    g_ReloadOrder.clear();
    ReloadGraphicsResources(kReloadAll);
    EXPECT_EQ((std::vector<int>{4, 2, 1}), g_ReloadOrder);
    g_ReloadOrder.clear();
    ReloadGraphicsResources(kReloadRenderTextures | kReloadTextures);
    EXPECT_EQ((std::vector<int>{4, 1}), g_ReloadOrder);
    RegisterReloadGraphicsStep(kReloadRenderTextures, nullptr);
    RegisterReloadGraphicsStep(kReloadShaders, nullptr);
    RegisterReloadGraphicsStep(kReloadTextures, nullptr);
}

TEST(GfxDeviceStartup, InitializeThroughTheInstalledFactory)
{
    SetGfxDeviceFactory(nullptr);
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_FALSE(IsGfxDeviceCreated());

    SetGfxDeviceFactory(MakeRecordingDevice);
    EXPECT_TRUE(InitializeGfxDevice());
    ASSERT_TRUE(IsGfxDeviceCreated());
    EXPECT_EQ(kGfxRendererNull, GetGfxDevice().GetRenderer());
    EXPECT_TRUE(GetGfxDevice().IsThreadable());
    EXPECT_TRUE(GetGfxDevice().UsesGLClipSpace());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    SetGfxDeviceFactory(nullptr);
}

TEST(GraphicsCapsDefaults, ConstructorDefaults)
{
    GraphicsCaps caps;
    EXPECT_EQ(20, caps.shaderCaps);
    EXPECT_EQ(8, caps.maxLights);
    EXPECT_EQ(1, caps.maxAnisoLevel);
    EXPECT_EQ(8, caps.maxTexImageUnits);
    EXPECT_EQ(1, caps.maxTexUnits);
    EXPECT_EQ(256, caps.maxTextureSize);
    EXPECT_EQ(128, caps.maxRenderTextureSize);
    EXPECT_TRUE(caps.supportsTextureFormat[14]);
    EXPECT_FALSE(caps.supportsTextureFormat[15]);
    EXPECT_FALSE(caps.has3DTexture);
    EXPECT_FALSE(caps.hasInstancing);
    EXPECT_FALSE(caps.hasComputeShaders);
    EXPECT_TRUE(caps.rendererString.empty());
    EXPECT_EQ("", GetGpuUnsupportedReason(caps));

    UpdateDerivedGraphicsCaps(caps);
    EXPECT_FALSE(caps.hasPrePassRenderLoop);
    caps.shaderCaps = 30;
    caps.hasRenderToTexture = caps.hasNativeDepthTexture = caps.hasRenderTargetStencil = true;
    caps.supportsRenderTextureFormat[0] = true;
    UpdateDerivedGraphicsCaps(caps); // memory unknown (0) counts as enough
    EXPECT_TRUE(caps.hasPrePassRenderLoop);
}
