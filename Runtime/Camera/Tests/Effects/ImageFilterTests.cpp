// The image-filter chain on the recording device with filters whose callbacks record what they
// were given: component order, stage sources and targets, the HDR-to-LDR switch, the copy of an
// opaque texture, the blits' passes and flip, the depth of the chain's last target, the pool, the
// refusal without non-power-of-two render textures, and filters that change the chain.

#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/Camera/CameraEffectsRegistration.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Startup/PlayerHookOwners.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <functional>

namespace
{

struct FilterCall
{
    int filter;
    RenderTexture* source;
    RenderTexture* destination;
    size_t taken;
    RenderSurfaceHandle depth;
};

std::vector<FilterCall> g_Calls;
// Per filter (by index 0-3), what to do inside its callback.
std::function<void(int)> g_Action;

template<int N>
void Callback(Object*, Object* source, Object* destination)
{
    RenderTexture* src = static_cast<RenderTexture*>(source);
    RenderTexture* dst = static_cast<RenderTexture*>(destination);
    RenderSurfaceHandle color = nullptr, depth = nullptr;
    ImageFilters::GetTargetSurfaces(dst, color, depth);
    g_Calls.push_back(FilterCall{N, src, dst, GetRenderBufferManager().GetTakenCount(), depth});
    if (g_Action)
        g_Action(N);
}
const ImageFilterCallback kCallbacks[4] = {&Callback<0>, &Callback<1>, &Callback<2>, &Callback<3>};

class ImageFilterTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotRT = 2;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        g_Calls.clear();
        g_Action = nullptr;
        ResetImageFilterRefusalMessage();
        // The components the entries stand for: Transform 0, Camera 1, then these.
        GameObject& eye = camera->GetGameObject();
        components.push_back(AddComponentOfClass(eye, ClassID::Light));
        components.push_back(AddComponentOfClass(eye, ClassID::Skybox));
        components.push_back(AddComponentOfClass(eye, ClassID::LightProbeGroup));
    }
    void TearDown() override
    {
        g_Action = nullptr;
        GetRenderBufferManager().ReleaseAll();
        EffectsTest::TearDown();
    }
    ImageFilter Entry(int component, int callback, bool toLDR = false, bool opaque = false)
    {
        return ImageFilter{components[component], kCallbacks[callback], toLDR, opaque};
    }
    RenderTexture* Destination()
    {
        RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(640, 480, 2, 0, 0, 1, 1);
        texture->Create();
        return texture;
    }

    std::vector<Component*> components;
    ImageFilters filters;
};

TEST_F(ImageFilterTest, FiltersRunInComponentOrderAndForeignComponentsGoFirst)
{
    ImageFilters::Add(filters, Entry(2, 2));
    ImageFilters::Add(filters, Entry(0, 0));
    ImageFilters::Add(filters, Entry(1, 1));
    ImageFilters::Add(filters, Entry(1, 3)); // the same component again: after its first entry
    GameObject* other = MakeGameObject("Other");
    Component* foreign = AddComponentOfClass(*other, ClassID::Light);
    ImageFilters::Add(filters, ImageFilter{foreign, kCallbacks[3], false, false});
    ImageFilters::Add(filters, Entry(2, 0, false, true));
    ASSERT_EQ(5u, filters.final.size());
    EXPECT_EQ(foreign, filters.final[0].behaviour);
    EXPECT_EQ(components[0], filters.final[1].behaviour);
    EXPECT_EQ(kCallbacks[1], filters.final[2].callback);
    EXPECT_EQ(kCallbacks[3], filters.final[3].callback);
    EXPECT_EQ(components[2], filters.final[4].behaviour);
    ASSERT_EQ(1u, filters.afterOpaque.size());

    ImageFilters::Remove(filters, Entry(1, 3));
    EXPECT_EQ(4u, filters.final.size());
    ImageFilters::Remove(filters, Entry(2, 0));
    EXPECT_EQ(4u, filters.final.size()) << "another callback: kept";
    EXPECT_EQ(0u, filters.afterOpaque.size()) << "the opaque entry of that behaviour and callback";
}

TEST_F(ImageFilterTest, AFinalStageOfOneFilterGetsTheStageSourceAndDestinationAndNoTemporary)
{
    ImageFilters::Add(filters, Entry(0, 0));
    RenderTexture* destination = Destination();
    ImageFilters::Prepare(filters, false, false, 1);
    ASSERT_NE(nullptr, filters.firstTexture);
    RenderTexture* source = filters.firstTexture;
    const size_t before = GetRenderBufferManager().GetTakenCount();
    ImageFilters::RenderImageFilters(filters, destination, false, false, false, false);
    ASSERT_EQ(1u, g_Calls.size());
    EXPECT_EQ(source, g_Calls[0].source);
    EXPECT_EQ(destination, g_Calls[0].destination);
    EXPECT_EQ(before, g_Calls[0].taken) << "no temporary texture";
    // The destination has the source's size: its depth is the source's.
    EXPECT_EQ(source->GetDepthSurfaceHandle(), g_Calls[0].depth);
    EXPECT_EQ(destination, ImageFilters::GetLastOutput(filters));
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount()) << "both intermediate textures returned";
    EXPECT_EQ(nullptr, filters.firstTexture);
    EXPECT_EQ(nullptr, filters.secondTexture);
    EXPECT_FALSE(GetImageFilterChainState().inFilter);
}

TEST_F(ImageFilterTest, AnHDRChainTurnsLDRWhereAFilterSaysSoAndReturnsTheHDRSourceAtOnce)
{
    ImageFilters::Add(filters, Entry(0, 0));
    ImageFilters::Add(filters, Entry(1, 1, true));
    ImageFilters::Add(filters, Entry(2, 2));
    RenderTexture* destination = Destination();
    ImageFilters::Prepare(filters, false, true, 1);
    const int hdrFormat = MaterialsTestDevice().GetDefaultHDRRTFormat();
    const int ldrFormat = MaterialsTestDevice().GetDefaultRTFormat();
    ASSERT_NE(hdrFormat, ldrFormat);
    ImageFilters::RenderImageFilters(filters, destination, false, false, false, true);
    ASSERT_EQ(3u, g_Calls.size());
    EXPECT_EQ(hdrFormat, g_Calls[0].destination->GetColorFormat()) << "the first writes an HDR temporary";
    EXPECT_EQ(g_Calls[0].destination, g_Calls[1].source);
    EXPECT_EQ(ldrFormat, g_Calls[1].destination->GetColorFormat()) << "the second a new LDR texture";
    EXPECT_EQ(g_Calls[1].destination, g_Calls[2].source);
    EXPECT_EQ(destination, g_Calls[2].destination);
    EXPECT_EQ(g_Calls[1].taken - 1, g_Calls[2].taken) << "the HDR source went back right after the second";
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFilterTest, AnOpaqueTextureWithoutFinalFiltersIsCopiedWithTheCopyMaterial)
{
    Shader* copy = MakeShader(ShaderText("Hidden/BlitCopy", "Properties { _MainTex (\"t\", 2D) = \"white\" {} }\n"
                                                            "SubShader { Pass { } }"));
    mapper->AddShader(copy, "Hidden/BlitCopy");
    RenderTexture* destination = Destination();
    ImageFilters::Prepare(filters, true, false, 1);
    RenderTexture* source = filters.firstTexture;
    ASSERT_NE(nullptr, source);
    MaterialsTestDevice().ClearLog();
    ImageFilters::RenderImageFilters(filters, destination, true, false, false, false);
    EXPECT_EQ(1, MaterialsTestDevice().CountCalls("ImmediateBegin"));
    ASSERT_NE(nullptr, GetBlitCopyMaterial());
    EXPECT_EQ(copy, GetBlitCopyMaterial()->GetShader());
    EXPECT_EQ(13, GetBlitCopyMaterial()->GetHideFlags());
    EXPECT_EQ(source, GetBlitCopyMaterial()->GetTexture(FastPropertyName("_MainTex")));
    EXPECT_EQ(destination, ImageFilters::GetLastOutput(filters));
    GetRenderBufferManager().ReleaseTempBuffer(destination);
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
    Destroy(GetBlitCopyMaterial());
}

TEST_F(ImageFilterTest, BlitPassesAndFlip)
{
    Material* one = MakeMaterial(MakeShader(ShaderText("Test/One", "SubShader { Pass { } }")));
    Material* three = MakeMaterial(MakeShader(ShaderText("Test/Three", "SubShader { Pass { } Pass { } Pass { } }")));
    RenderTexture* source = Destination();
    GfxDeviceRecording& device = MaterialsTestDevice();
    struct Row
    {
        Material* material;
        int pass;
        int quads;
        bool error;
    };
    const Row rows[] = {{one, 0, 1, false}, {one, 5, 0, true}, {one, -2, 0, true}, {three, -1, 3, false},
                        {three, 2, 1, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pass);
        device.ClearLog();
        TakeLoggedErrors();
        ImageFilters::BlitWithMaterial(source, nullptr, *row.material, row.pass, true);
        EXPECT_EQ(row.quads, device.CountCalls("ImmediateBegin"));
        const auto errors = TakeLoggedErrors();
        EXPECT_EQ(row.error, errors.size() == 1 && errors[0].first == "Invalid pass number for Graphics.Blit");
    }
    // The quad: z 0.1, v upright; a negative texel height flips it.
    device.ClearLog();
    ImageFilters::BlitWithMaterial(source, nullptr, *one, 0, true);
    std::vector<std::string> coords;
    for (const std::string& entry : device.Log())
        if (entry.compare(0, 15, "ImmediateVertex") == 0 || entry.compare(0, 20, "ImmediateTexCoordAll") == 0)
            coords.push_back(entry);
    EXPECT_EQ((std::vector<std::string>{"ImmediateTexCoordAll(0, 0, 0)", "ImmediateVertex(0, 0, 0.1)",
                                        "ImmediateTexCoordAll(0, 1, 0)", "ImmediateVertex(0, 1, 0.1)",
                                        "ImmediateTexCoordAll(1, 1, 0)", "ImmediateVertex(1, 1, 0.1)",
                                        "ImmediateTexCoordAll(1, 0, 0)", "ImmediateVertex(1, 0, 0.1)"}),
              coords);
    device.SetUsesGLClipSpace(false);
    source->CorrectVerticalTexelSize(false);
    ASSERT_LT(source->GetTexelSizeY(), 0.0f);
    device.ClearLog();
    ImageFilters::BlitWithMaterial(source, nullptr, *one, 0, true);
    bool flipped = false;
    for (const std::string& entry : device.Log())
        if (entry.compare(0, 20, "ImmediateTexCoordAll") == 0)
        {
            flipped = entry == "ImmediateTexCoordAll(0, 1, 0)";
            break;
        }
    EXPECT_TRUE(flipped) << "the first corner samples v = 1";

    // The multi-tap blit: per-tap offsets in texels, one unit per tap; flipped v negates y.
    const Vector2f offsets[2] = {Vector2f(1, 2), Vector2f(-3, 0.5f)};
    device.ClearLog();
    Graphics::Internal_BlitMultiTap(source, nullptr, *one, offsets, 2);
    int taps = 0;
    for (const std::string& entry : device.Log())
        taps += entry.compare(0, 18, "ImmediateTexCoord(") == 0 ? 1 : 0;
    EXPECT_EQ(8, taps);
    const ColorRGBA blur = one->GetColor(FastPropertyName("_BlurOffsets"));
    EXPECT_EQ(ColorRGBA(1, 2, 0, 1), blur) << "first offset and the bottom v of a flipped source";
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

TEST_F(ImageFilterTest, WithoutNPOTRenderTexturesFiltersAreRefusedOnce)
{
    ImageFilters::Add(filters, Entry(0, 0));
    GetGraphicsCaps().npotRT = 0;
    TakeLoggedErrors();
    ImageFilters::Prepare(filters, false, false, 1);
    ImageFilters::Prepare(filters, false, false, 1);
    const auto errors = TakeLoggedErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("can't use image filters (npot-RT are not supported or RT are disabled completely)", errors[0].first);
    EXPECT_EQ(nullptr, filters.firstTexture);
    ImageFilters::RenderImageFilters(filters, nullptr, false, false, false, false);
    EXPECT_TRUE(g_Calls.empty()) << "the camera renders without filters";
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(ImageFilterTest, AFilterThatRemovesItselfStopsFromTheNextRenderAndOneThatDestroysTheCameraEndsTheStage)
{
    ImageFilters::Add(filters, Entry(0, 0));
    ImageFilters::Add(filters, Entry(1, 1));
    ImageFilters::Add(filters, Entry(2, 2));
    g_Action = [&](int filter) {
        if (filter == 0)
            ImageFilters::Remove(filters, Entry(0, 0));
    };
    RenderTexture* destination = Destination();
    for (int render = 0; render < 2; ++render)
    {
        ImageFilters::Prepare(filters, false, false, 1);
        ImageFilters::RenderImageFilters(filters, destination, false, false, false, false);
        EXPECT_EQ(1u, GetRenderBufferManager().GetTakenCount()) << "render " << render;
    }
    ASSERT_EQ(5u, g_Calls.size());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 1, 2}),
              (std::vector<int>{g_Calls[0].filter, g_Calls[1].filter, g_Calls[2].filter, g_Calls[3].filter,
                                g_Calls[4].filter}));

    // The second filter destroys the camera: the third does not run and the stage's textures
    // (intermediate and temporary) go back to the pool.
    g_Calls.clear();
    g_Action = [&](int filter) {
        if (filter == 1)
            DestroyObjectImmediateWithRules(camera, true);
    };
    ImageFilters::Prepare(filters, false, false, 1);
    ImageFilters::RenderImageFilters(filters, destination, false, false, false, false);
    ASSERT_EQ(1u, g_Calls.size() + 0) << "filter 1 ran, filter 2 did not";
    EXPECT_EQ(1, g_Calls[0].filter);
    EXPECT_EQ(1u, GetRenderBufferManager().GetTakenCount()) << "only the destination is still taken";
    camera = nullptr;
    GetRenderManager().SetCurrentCamera(nullptr);
    GetRenderBufferManager().ReleaseTempBuffer(destination);
}

TEST_F(ImageFilterTest, StartUpFillsTheCameraRenderRows)
{
    // The owners' registration that start-up runs.
    const LightingServices testQuality = GetLightingServices();
    // Start-up registers once per process; the rows it filled stay filled.
    RegisterPlayerHookOwners();
    // The quality rows stay the test's (start-up fills them with the player's).
    GetLightingServices() = testQuality;
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    EXPECT_EQ(&RenderSkybox, hooks.RenderSkybox);
    EXPECT_EQ(&ImageFilters::Prepare, hooks.ImageFiltersPrepare);
    EXPECT_EQ(&ImageFilters::RenderImageFilters, hooks.ImageFiltersRender);
    EXPECT_EQ(&SystemSupportsShadows, hooks.SystemSupportsShadows);
    EXPECT_EQ(&AreSoftShadowsAllowed, hooks.AreSoftShadowsAllowed);
    EXPECT_EQ(&IsObjectWithinShadowRange, hooks.IsObjectWithinShadowRange);
    EXPECT_EQ(&SetShadowKeywords, hooks.SetShadowKeywords);
    EXPECT_EQ(&SetNoShadowsKeywords, hooks.SetNoShadowsKeywords);
    ASSERT_NE(nullptr, hooks.GetSkyboxMaterial);
    renderSettings->SetSkybox(casterMaterial);
    EXPECT_EQ(casterMaterial, CameraRenderHook::GetSkyboxMaterial(*camera));
    // The shadow-cull row makes a filled record and the next row frees it.
    ASSERT_NE(nullptr, hooks.CreateShadowCullData);
    ASSERT_NE(nullptr, hooks.DestroyShadowCullData);
    CullingParameters& culling = Parameters();
    ShadowCullData* data = CameraRenderHook::CreateShadowCullData(*camera, camera->GetPosition(), nullptr, 0, false,
                                                                  culling);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(camera, data->camera);
    EXPECT_FLOAT_EQ(50.0f, data->shadowRange);
    // The record keeps its own copy of the cull's parameters: the camera's cull holds them on its
    // stack, gone by the time the render culls the shadow casters.
    ASSERT_NE(nullptr, data->cullingParameters);
    EXPECT_NE(&culling, data->cullingParameters);
    const CullingParameters saved = culling;
    for (int s = 0; s < kVisibleListCount; ++s)
    {
        EXPECT_EQ(saved.sources[s].bounds, data->cullingParameters->sources[s].bounds) << s;
        EXPECT_EQ(saved.sources[s].count, data->cullingParameters->sources[s].count) << s;
    }
    culling.sources[kDynamicRenderers].count += 7;
    culling.cullingMask ^= 0xFFu;
    EXPECT_EQ(saved.sources[kDynamicRenderers].count, data->cullingParameters->sources[kDynamicRenderers].count);
    EXPECT_EQ(saved.cullingMask, data->cullingParameters->cullingMask);
    culling = saved;
    CameraRenderHook::DestroyShadowCullData(data);

    // The scripting rows reach the camera's filter lists.
    ImageFilters& filters = CameraRenderLoop::GetImageFilters(camera->GetRenderLoop());
    auto callback = [](Object*, Object*, Object*) {};
    ScriptingHook::CameraAddImageFilter(*camera, ImageFilter{camera, callback, false, true});
    ASSERT_EQ(1u, filters.afterOpaque.size());
    EXPECT_EQ(camera, filters.afterOpaque[0].behaviour);
    ScriptingHook::CameraRemoveImageFilter(*camera, ImageFilter{camera, callback, false, true});
    EXPECT_TRUE(filters.afterOpaque.empty());

}
}
