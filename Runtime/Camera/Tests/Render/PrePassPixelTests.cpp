// The pre-pass loop on the real ES 2.0 and ES 3.0 devices (Mesa). The base pass's stencil marks of
// four objects, one per quarter of the target, are read back through equal-test fills: one
// full-screen quad per expected value, drawn in its own colour where the stencil equals it. And
// the depth texture the loop hands back (ES 2.0: a separate depth texture drawn again; ES 3.0: a
// copy of the depth buffer) holds the same depths on both devices, those of the drawn planes. And
// the light buffer over a plane: each light's volume (the built light meshes), with its stencil
// marks and depth tests, lights exactly the pixels where the plane lies inside the light; and the
// built-in lighting shader, reading the depth texture and the normals buffer, gives the light's
// Lambert term times its falloff at every pixel of a plane seen in perspective.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Shadows.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/ActiveLights.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace PrePassPixelTests
{
// The light class alone (the lighting registration would also install the culling's light step,
// which the other camera tests here go without).
void RegisterLightClass()
{
    if (!HasClassImplementation(Light::kClassID))
        RegisterClassImplementation(Light::GetClassImplementation());
}
const bool s_LightRegistered = (AddModuleClassRegistrationHook(&RegisterLightClass), true);

// A square in the plane z = depth over [x0, x1] x [y0, y1] (world units), drawn in immediate mode.
class SquareRenderer : public BaseRenderer
{
public:
    SquareRenderer(float ax0, float ay0, float ax1, float ay1, float adepth, int alayer)
        : BaseRenderer(kRendererIntermediate), x0(ax0), y0(ay0), x1(ax1), y1(ay1), depth(adepth), layer(alayer)
    {
    }
    void Render(int, const ChannelAssigns&) override
    {
        GfxDevice& device = GetGfxDevice();
        const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& c : corners)
        {
            device.ImmediateNormal(normal.x, normal.y, normal.z);
            device.ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
            device.ImmediateVertex(c[0], c[1], depth);
        }
        device.ImmediateEnd();
    }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    float x0, y0, x1, y1, depth;
    int layer;
    Vector3f normal = Vector3f(0.0f, 0.0f, -1.0f); // facing the camera (which looks down +z)
};

// The text of a file below the source tree (empty when it cannot be read).
std::string ReadSourceFile(const char* relative)
{
    std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A new script mapper that finds the shader under the name, made the context's mapper; the caller
// puts the previous one back and deletes this one.
ScriptMapper* InstallMapperWith(Shader* shader, const char* name)
{
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    mapper->AddShader(shader, name);
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
    return mapper;
}

// Materials made from shader text own their shader: both go before the device that built them.
void DestroyMaterialAndShader(Material* material)
{
    if (!material)
        return;
    Shader* shader = material->GetShader();
    DestroyObjectImmediate(material, false);
    if (shader)
        DestroyObjectImmediate(shader, false);
}

const char kPrePassShader[] =
    "Shader \"Test/Mesa pre-pass\" { SubShader { Pass { Tags { \"LightMode\" = \"PrePassBase\" } Cull Off "
    "Color (0.5,0.5,1,0) } Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Cull Off Color (1,1,1,1) } } }";
// The fill of one stencil value: no depth test, the stencil state set by the test.
const char kFillShader[] =
    "Shader \"Test/Mesa fill\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { "
    "ZTest Always ZWrite Off Cull Off Color [_Color] } } }";
// The depth texture's value packed into RGBA8 at every pixel.
const char kDepthProbeShader[] =
    "Shader \"Test/Mesa depth probe\" { Properties { _Depth (\"d\", 2D) = \"white\" {} } SubShader { Pass { "
    "ZTest Always ZWrite Off Cull Off\n"
    " Program \"vp\" {\n"
    "  SubProgram \"gles \" { Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0 \"!!GLES\n#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "varying highp vec2 uv;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n#ifdef FRAGMENT\nuniform highp sampler2D _Depth;\nvarying highp vec2 uv;\n"
    "void main () { highp vec4 e = fract(texture2D(_Depth, uv).r * vec4(1.0, 255.0, 65025.0, 16581375.0));\n"
    "  gl_FragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0); }\n#endif\n\" }\n"
    "  SubProgram \"gles3\" { Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0 \"!!GLES3\n#version 300 es\n"
    "#ifdef VERTEX\nin vec4 _glesVertex;\nin vec4 _glesMultiTexCoord0;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "out highp vec2 uv;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n#ifdef FRAGMENT\nuniform highp sampler2D _Depth;\nin highp vec2 uv;\nout lowp vec4 _glesFragColor;\n"
    "void main () { highp vec4 e = fract(texture(_Depth, uv).r * vec4(1.0, 255.0, 65025.0, 16581375.0));\n"
    "  _glesFragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0); }\n#endif\n\" } }\n"
    " Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } SubProgram \"gles3\" { \"!!GLES3\" } } } } }";

class PrePassPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 32;

    void SetUp() override
    {
        // Pooled textures and the default shader of earlier tests hold objects of the device they
        // were made on: release them before this test's device replaces it.
        GetRenderBufferManager().ReleaseAll();
        Shader::UnloadDefaultShader();
        m_SavedCaps = GetGraphicsCaps();
        m_SavedPrePassLoop = GetCameraRenderHooks().RunPrePassLoop;
        RegisterPrePassRenderLoop(); // the loop's property names
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        GetRenderManager().SetWindowRect(Rectf(0, 0, kSize, kSize));
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, kSize, kSize)));
        GameObject* go = CreateGameObjectWithComponents("Pre-pass Camera", {"Transform", "Camera"});
        m_GameObject = go->GetInstanceID();
        camera = static_cast<Camera*>(go->QueryComponentExactClass(ClassID::Camera));
        // Orthographic, looking down +z from the origin over x, y in [-1, 1].
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetNearClipPlane(1.0f);
        camera->SetFarClipPlane(20.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        GetRenderManager().SetCurrentCamera(camera);
        target = static_cast<RenderTexture*>(Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
        target->Reset();
        target->SetWidth(kSize);
        target->SetHeight(kSize);
        target->SetDepthFormat(kDepthFormat24);
        target->AfterLoad(kAwakeInstantiateOrCreateFromCode);
        camera->SetTargetTexture(target);
        camera->SetupRender(kRenderFlagSetRenderTarget);
        loop = CameraRenderLoop::Create(*camera);
        loop->worldToCamera = camera->GetWorldToCameraMatrix();
        loop->renderRect = Rectf(0, 0, kSize, kSize);
        prePass = Material::CreateFromShaderText(kPrePassShader, 0);
        fill = Material::CreateFromShaderText(kFillShader, 0);
        probe = Material::CreateFromShaderText(kDepthProbeShader, 0);
        ASSERT_TRUE(prePass && fill && probe && target);
        // The screen-size temporaries take the current camera's viewport.
        GetRenderManager().SetCurrentCamera(camera);
    }

    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        if (loop)
        {
            CameraRenderLoop::ReleaseTemporaryTextures(*loop);
            CameraRenderLoop::Destroy(loop);
        }
        SetRenderLoopStencilEnabled(true);
        GetRenderBufferManager().ReleaseAll();
        camera->SetTargetTexture(nullptr);
        for (int which = 0; which < 3; ++which)
            SetPrePassLightMesh(which, nullptr);
        for (Mesh* mesh : lightMeshes)
            DestroyObjectImmediate(mesh, false);
        for (Material* made : {prePass, fill, probe})
            DestroyMaterialAndShader(made);
        if (target)
            DestroyObjectImmediate(target, false);
        if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(m_GameObject))
            DestroyGameObjectHierarchy(*go);
        GetRenderManager().SetCurrentCamera(nullptr);
        // The process-wide default shader (drawn by the empty material of the light-volume marks)
        // holds this device's state objects.
        Shader::UnloadDefaultShader();
        GLES20DeviceTest::TearDown();
        GetCameraRenderHooks().RunPrePassLoop = m_SavedPrePassLoop;
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    // One visible record and pre-pass queue entry per square.
    void Build(const std::vector<SquareRenderer*>& squares, const std::vector<int>& lightmapIndices)
    {
        results.visibleRenderers.clear();
        results.visibleRenderers.Reserve(squares.size());
        queue.clear();
        for (size_t i = 0; i < squares.size(); ++i)
        {
            renderers.emplace_back(squares[i]);
            const SquareRenderer& s = *squares[i];
            VisibleRenderer v;
            v.worldMatrix.SetIdentity();
            const Vector3f centre((s.x0 + s.x1) * 0.5f, (s.y0 + s.y1) * 0.5f, s.depth);
            v.localAABB = v.worldAABB = AABB(centre, Vector3f((s.x1 - s.x0) * 0.5f, (s.y1 - s.y0) * 0.5f, 0.0f));
            v.invScale = 1.0f;
            v.transformType = 0;
            v.renderer = squares[i];
            v.lodFade = 0.0f;
            results.visibleRenderers.push_back(v);
        }
        for (size_t i = 0; i < squares.size(); ++i)
        {
            RenderObjectEntry& e = *queue.Append();
            std::memset(&e, 0, sizeof(e));
            e.material = prePass;
            e.shader = prePass->GetShader();
            e.subShaderIndex = -1;
            e.renderQueue = 2000;
            e.lightmapIndex = uint16_t(lightmapIndices[i]);
            e.node = &results.visibleRenderers[i];
            e.viewDepth = squares[i]->depth;
            e.sortDistance = -float(i);
        }
        loop->cullResults = &results;
    }

    // The built light meshes standing in for the built-in ones; the largest vertex distance of each.
    void MakeLightMeshes()
    {
        const char* const shapes[3] = {"icosahedron", "icosphere", "pyramid"};
        for (int which = 0; which < 3; ++which)
        {
            Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
            lightMeshes.push_back(mesh);
            ASSERT_TRUE(BuildPrimitiveMesh(shapes[which], *mesh));
            std::vector<Vector3f> positions(mesh->GetVertexCount());
            mesh->CopyVertexPositions(positions.data());
            outerRadius[which] = 0.0f;
            for (const Vector3f& p : positions)
                outerRadius[which] = std::max(outerRadius[which], Magnitude(p));
            SetPrePassLightMesh(which, mesh);
        }
    }

    // Full-screen quads over the current target, each where the stencil equals its value.
    void FillEqual(const std::vector<std::pair<int, ColorRGBA>>& fills)
    {
        GfxDevice& device = GetGfxDevice();
        SavedDeviceMatrices saved;
        SaveDeviceMatrices(saved);
        LoadFullScreenOrthoMatrix();
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity.m_Data);
        GfxStencilState equal;
        equal.stencilEnable = 1;
        equal.stencilFuncFront = equal.stencilFuncBack = kFuncEqual;
        const DeviceStencilState* state = device.CreateStencilState(equal);
        for (const auto& f : fills)
        {
            fill->SetColor(FastPropertyName("_Color"), f.second);
            fill->SetPass(0);
            device.SetStencilState(state, f.first);
            device.ImmediateBegin(kPrimitiveQuads);
            device.ImmediateVertex(0, 0, 0.1f);
            device.ImmediateVertex(0, 1, 0.1f);
            device.ImmediateVertex(1, 1, 0.1f);
            device.ImmediateVertex(1, 0, 0.1f);
            device.ImmediateEnd();
        }
        RestoreDeviceMatrices(saved);
    }

    // The depth texture's values, drawn packed into a fresh target and unpacked per pixel.
    std::vector<double> ReadDepth(RenderTexture* depth)
    {
        RenderTexture* packed = GetRenderBufferManager().GetTempBuffer(kSize, kSize, 0, kRTFormatARGB32, 0, 1, 1);
        probe->SetTexture(FastPropertyName("_Depth"), depth);
        ImageFilters::BlitWithMaterial(nullptr, packed, *probe, 0, true);
        RenderTexture::SetActive(packed);
        const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, kSize, kSize);
        std::vector<double> out;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            out.push_back(pixels[i] / 255.0 + pixels[i + 1] / 65025.0 + pixels[i + 2] / 16581375.0 +
                          pixels[i + 3] / 4228250625.0);
        GetRenderBufferManager().ReleaseTempBuffer(packed);
        return out;
    }

    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    CameraRenderLoop* loop = nullptr;
    Material* prePass = nullptr;
    Material* fill = nullptr;
    Material* probe = nullptr;
    CullResults results;
    RenderObjectQueue queue;
    std::vector<std::unique_ptr<SquareRenderer>> renderers;
    std::vector<Mesh*> lightMeshes;
    float outerRadius[3] = {};

private:
    GraphicsCaps m_SavedCaps;
    decltype(CameraRenderHooks::RunPrePassLoop) m_SavedPrePassLoop = nullptr;
    int m_GameObject = 0;
};

TEST_P(PrePassPixelTest, BaseStencilMarksReadBackThroughEqualFills)
{
    // Quarters: lightmapped, dynamic, dynamic beyond the shadow distance, dynamic on layer 5
    // (the lowest excluded layer: stencil bit 3).
    ShadowCullData cull;
    cull.shadowRange = 8.0f;
    loop->shadowCullData = &cull;
    Build({new SquareRenderer(-1, -1, 0, 0, 5, 0), new SquareRenderer(0, -1, 1, 0, 5, 0),
           new SquareRenderer(-1, 0, 0, 1, 15, 0), new SquareRenderer(0, 0, 1, 1, 5, 5)},
          {2, 255, 255, 255});
    PrePassLoopCall call(*loop, queue);
    SortPrePassObjects(call);
    LightingLayers layers;
    BuildLightingLayers(1u << 5, layers);
    PrePassReceiverBounds receivers;
    receivers.Reset();
    RenderObjectQueue leftOver;
    SetRenderLoopStencilEnabled(false);
    RenderTexture* normals = RenderPrePassBase(call, target, leftOver, layers, receivers);
    ASSERT_NE(nullptr, normals);
    EXPECT_TRUE(leftOver.empty());

    const ColorRGBA red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
    FillEqual({{0x80, red}, {0xC0, green}, {0xE0, blue}, {0xC8, white}});
    struct Probe
    {
        int x, y; // GL pixel coordinates, from the bottom left
        std::vector<uint8_t> rgba;
    } probes[] = {
        {kSize / 4, kSize / 4, {255, 0, 0, 255}},          // lightmapped: 0x80
        {3 * kSize / 4, kSize / 4, {0, 255, 0, 255}},      // dynamic: 0xC0
        {kSize / 4, 3 * kSize / 4, {0, 0, 255, 255}},      // beyond: 0xE0
        {3 * kSize / 4, 3 * kSize / 4, {255, 255, 255, 255}}, // layer 5: 0xC8
    };
    for (const Probe& p : probes)
        EXPECT_EQ(p.rgba, ReadPixelsTopDown(p.x, p.y, 1, 1)) << "at " << p.x << ", " << p.y;
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_P(PrePassPixelTest, TheDepthTextureHoldsThePlanesDepthsOnBothDevices)
{
    // Two planes, at z 5 (left half) and z 12.5 (right half).
    Build({new SquareRenderer(-1, -1, 0, 1, 5, 0), new SquareRenderer(0, -1, 1, 1, 12.5f, 0)}, {255, 255});
    RenderObjectQueue* leftOver = nullptr;
    RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
    bool separate = false;
    ActiveLights lights;
    RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
    delete leftOver;
    ASSERT_TRUE(separate) << "both devices make a separate depth texture";
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ(kRTFormatDepth, depth->GetColorFormat());
    const std::vector<double> values = ReadDepth(depth);
    ASSERT_EQ(size_t(kSize * kSize), values.size());
    // An orthographic depth is linear: (z - near) / (far - near).
    const double left = (5.0 - 1.0) / 19.0, right = (12.5 - 1.0) / 19.0;
    int wrong = 0;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
        {
            const double expected = column < kSize / 2 ? left : right;
            if (std::fabs(values[size_t(row * kSize + column)] - expected) > 5e-4)
                ++wrong;
        }
    EXPECT_EQ(0, wrong) << "left " << values[size_t(kSize / 2 * kSize + 2)] << " right "
                        << values[size_t(kSize / 2 * kSize + kSize - 3)];
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// A lighting shader multiplying the LDR light buffer by a quarter wherever a light pass draws.
const char kQuarterLightingShader[] =
    "Shader \"Test/Mesa quarter lighting\" { SubShader { Pass { Blend DstColor Zero Color (0.25,0.25,0.25,0.25) } "
    "Pass { Blend One One Color (0.25,0.25,0.25,0.25) } } }";

TEST_P(PrePassPixelTest, EachLightVolumeLightsThePixelsOfThePlaneInsideIt)
{
    MakeLightMeshes();
    Object* const savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
    Material* lighting = Material::CreateFromShaderText(kQuarterLightingShader, 0);
    ASSERT_NE(nullptr, lighting);
    ScriptMapper* mapper = InstallMapperWith(lighting->GetShader(), "Hidden/Internal-PrePassLighting");

    // Where the plane lies inside the light (1), outside it (0), or too near the volume's edge
    // for either (-1), at world (x, y) of the plane.
    enum Shape { kSphere, kSpotSquare, kEverywhere };
    struct Case
    {
        const char* what;
        int type;
        Vector3f position;
        float range, spotAngle;
        float planeDepth;
        bool leftHalfOnLayer5, lightExcludesLayer5;
        bool intersectsNear;
        Shape shape;
        bool anyLit;
    } cases[] = {
        {"sphere through its centre", kLightPoint, Vector3f(0, 0, 10), 0.8f, 0, 10.0f, false, false, false, kSphere, true},
        {"sphere off its centre", kLightPoint, Vector3f(0, 0, 10), 0.8f, 0, 10.5f, false, false, false, kSphere, true},
        {"plane in front of the sphere", kLightPoint, Vector3f(0, 0, 10), 0.8f, 0, 5.0f, false, false, false, kSphere, false},
        {"plane behind the sphere", kLightPoint, Vector3f(0, 0, 10), 0.8f, 0, 15.0f, false, false, false, kSphere, false},
        {"sphere holding the near plane", kLightPoint, Vector3f(0, 0, 1.5f), 0.8f, 0, 1.8f, false, false, true, kSphere, true},
        {"excluded layer on the left", kLightPoint, Vector3f(0, 0, 10), 0.8f, 0, 10.0f, true, true, false, kSphere, true},
        {"layer 5 lit by a light of every layer", kLightPoint, Vector3f(0, 0, 10), 0.8f, 0, 10.0f, true, false, false, kSphere, true},
        {"spot pyramid", kLightSpot, Vector3f(0, 0, 8), 4.0f, 2.0f * std::atan(0.3f) * 57.29578f, 10.0f, false, false, false,
         kSpotSquare, true},
        {"directional quad", kLightTypeDirectional, Vector3f(0, 0, 0), 1.0f, 0, 10.0f, true, false, false, kEverywhere, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = CreateGameObjectWithComponents("Light", {"Transform", "Light"});
        go->QueryComponent<Transform>()->SetPosition(c.position);
        Light* light = static_cast<Light*>(go->QueryComponentExactClass(ClassID::Light));
        light->SetType(c.type);
        light->SetRange(c.range);
        if (c.type == kLightSpot)
            light->SetSpotAngle(c.spotAngle);
        light->SetCullingMask(c.lightExcludesLayer5 ? ~(1u << 5) : 0xFFFFFFFFu);

        renderers.clear();
        if (c.leftHalfOnLayer5)
            Build({new SquareRenderer(-1, -1, 0, 1, c.planeDepth, 5), new SquareRenderer(0, -1, 1, 1, c.planeDepth, 0)},
                  {255, 255});
        else
            Build({new SquareRenderer(-1, -1, 1, 1, c.planeDepth, 0)}, {255});
        PrePassLoopCall call(*loop, queue);
        SortPrePassObjects(call);
        LightingLayers layers;
        BuildLightingLayers(1u << 5, layers);
        PrePassReceiverBounds receivers;
        receivers.Reset();
        RenderObjectQueue leftOver;
        SetRenderLoopStencilEnabled(false);
        RenderTexture* normals = RenderPrePassBase(call, target, leftOver, layers, receivers);
        ASSERT_NE(nullptr, normals);

        ActiveLights lights;
        lights.lights.push_back(ActiveLight());
        ActiveLight& active = lights.lights.back();
        active.light = light;
        active.type = c.type;
        active.onScreen = true;
        active.intersectsNear = c.intersectsNear;
        active.intersectsFar = c.type == kLightTypeDirectional;
        active.cullingMask = light->GetCullingMask();
        // Orthographic over [-1, 1]: the light's bounds in viewport units.
        const float half = c.type == kLightSpot ? 1.2f : c.range;
        active.screenRect = c.type == kLightTypeDirectional
                                ? Rectf(0, 0, 1, 1)
                                : Rectf(0.5f + (c.position.x - half) * 0.5f, 0.5f + (c.position.y - half) * 0.5f, half, half);
        if (c.type == kLightTypeDirectional)
            lights.numDirLights = 1;
        RenderTexture* lightBuffer = nullptr;
        RenderTexture* mainShadow = nullptr;
        RenderPrePassLighting(call, lights, target, TextureID(), normals, lightBuffer, Vector4f(0, 0, 0, 0), layers,
                              receivers, mainShadow);
        ASSERT_NE(nullptr, lightBuffer);
        EXPECT_EQ(nullptr, mainShadow);
        RenderTexture::SetActive(lightBuffer);
        const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, kSize, kSize);
        ASSERT_EQ(size_t(kSize * kSize * 4), pixels.size());

        int wrong = 0, lit = 0;
        const float edge = 0.05f; // within this of the volume's edge a pixel may go either way
        for (int row = 0; row < kSize; ++row)
            for (int column = 0; column < kSize; ++column)
            {
                // ReadPixelsTopDown: row 0 at the top (world y = +1).
                const float x = (column + 0.5f) * 2.0f / kSize - 1.0f, y = 1.0f - (row + 0.5f) * 2.0f / kSize;
                int inside = 1;
                if (c.shape == kSphere)
                {
                    const float dz = c.planeDepth - c.position.z;
                    const float rho = std::sqrt(x * x + y * y);
                    const float inner2 = c.range * c.range - dz * dz;
                    const float outer = c.range * outerRadius[1];
                    const float outer2 = outer * outer - dz * dz;
                    const float inner = inner2 > 0 ? std::sqrt(inner2) : -1.0f;
                    const float outerCut = outer2 > 0 ? std::sqrt(outer2) : -1.0f;
                    inside = rho < inner - edge ? 1 : rho > outerCut + edge ? 0 : -1;
                }
                else if (c.shape == kSpotSquare)
                {
                    const float h = (c.planeDepth - c.position.z) * 0.3f;
                    const float m = std::max(std::fabs(x), std::fabs(y));
                    inside = m < h - edge ? 1 : m > h + edge ? 0 : -1;
                }
                if (c.leftHalfOnLayer5 && c.lightExcludesLayer5 && x < 0)
                    inside = std::fabs(x) < edge ? -1 : 0;
                if (!c.anyLit)
                    inside = 0;
                if (inside < 0)
                    continue;
                const uint8_t value = pixels[size_t(row * kSize + column) * 4];
                lit += value < 128 ? 1 : 0;
                if (std::abs(int(value) - (inside ? 64 : 255)) > 2)
                    ++wrong;
            }
        EXPECT_EQ(0, wrong);
        if (c.anyLit)
        {
            EXPECT_GT(lit, 0);
        }
        RenderTexture::SetActive(target);
        GetRenderBufferManager().ReleaseTempBuffer(lightBuffer);
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);
        DestroyGameObjectHierarchy(*go);
        EXPECT_EQ(GL_NO_ERROR, glGetError());
    }

    SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
    DeleteObjectLocked(mapper);
    if (Material* kept = GetPrePassKeptMaterial(0))
        DestroyObjectImmediate(kept, false);
    DestroyMaterialAndShader(lighting);
}

// A plane whose normals face the camera, and a final pass showing the light buffer as it is.
const char kShowLightBufferShader[] =
    "Shader \"Test/Mesa show light buffer\" { SubShader { Pass { Tags { \"LightMode\" = \"PrePassBase\" } Cull Off "
    "Color (0.5,0.5,0,0) } Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Cull Off\n"
    " Program \"vp\" {\n"
    "  SubProgram \"gles \" { Bind \"vertex\" Vertex \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n#ifdef FRAGMENT\nuniform sampler2D _LightBuffer;\n"
    "void main () { gl_FragColor = texture2D(_LightBuffer, gl_FragCoord.xy / 32.0); }\n#endif\n\" }\n"
    "  SubProgram \"gles3\" { Bind \"vertex\" Vertex \"!!GLES3\n#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nvoid main () { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n#ifdef FRAGMENT\nuniform sampler2D _LightBuffer;\nout lowp vec4 _glesFragColor;\n"
    "void main () { _glesFragColor = texture(_LightBuffer, gl_FragCoord.xy / 32.0); }\n#endif\n\" } }\n"
    " Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } SubProgram \"gles3\" { \"!!GLES3\" } } } } }";

// The built-in lighting shader over a plane seen in perspective: its world positions come back
// from the depth texture, its normals from the normals buffer, and each pixel of the LDR light
// buffer is exp2(-colour x N.L x attenuation) of the light at that point (a point light through its
// sphere and as a screen quad, a spot through its pyramid and a white cookie, and the main
// directional light), or in HDR the light itself. Drawn with the built-in
// "Diffuse" (its pre-pass base and final passes), the plane shows its colour times that light; and
// a hundred frames of both lights leave no GL error and an empty pool.
TEST_P(PrePassPixelTest, TheBuiltInLightingShaderGivesLambertTimesTheFalloffOfTheLight)
{
    const std::string text = ReadSourceFile("Game/Data/Builtin/Internal-PrePassLighting.shader");
    ASSERT_FALSE(text.empty());
    InitBuiltinTextures();
    ASSERT_NE(nullptr, GetAttenuationTexture());
    MakeLightMeshes();
    Material* lighting = Material::CreateFromShaderText(text, 0);
    Material* show = Material::CreateFromShaderText(kShowLightBufferShader, 0);
    Material* diffuse = Material::CreateFromShaderText(ReadSourceFile("Game/Data/Builtin/Diffuse.shader"), 0);
    ASSERT_TRUE(lighting && show && diffuse && lighting->GetShader()->IsSupported());
    RenderObjectEntry probeEntry;
    std::memset(&probeEntry, 0, sizeof(probeEntry));
    probeEntry.shader = diffuse->GetShader();
    probeEntry.subShaderIndex = -1;
    ASSERT_GE(GetPrePassSubShader(probeEntry), 0) << "Diffuse has a pre-pass subshader";
    const float albedo = 0.5f;
    diffuse->SetColor(FastPropertyName("_Color"), ColorRGBA(albedo, albedo, albedo, 1.0f));
    Object* const savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
    ScriptMapper* mapper = InstallMapperWith(lighting->GetShader(), "Hidden/Internal-PrePassLighting");

    // 60 degrees of view over the plane z = 10; a point light just in front of it.
    const float fov = 60.0f, planeDepth = 10.0f;
    camera->SetOrthographic(false);
    camera->SetFieldOfView(fov);
    camera->SetAspect(1.0f);
    camera->SetupRender(kRenderFlagSetRenderTarget);
    loop->worldToCamera = camera->GetWorldToCameraMatrix();
    // A point light just in front of the plane, and a spot of 120 degrees looking at it with a white
    // cookie (so the spot lights its whole pyramid in front of it).
    struct Case
    {
        const char* what;
        bool showsBuffer; // else Diffuse
        int type;
        Vector3f position;
        float range;
        bool asQuad; // holding the near and the far plane: drawn as a screen quad
        bool hdr;    // the light buffer holds the light itself (not exp2 of minus it)
    } cases[] = {
        {"point, light buffer", true, kLightPoint, Vector3f(1.0f, -0.5f, 9.25f), 4.0f, false, false},
        {"point, Diffuse", false, kLightPoint, Vector3f(1.0f, -0.5f, 9.25f), 4.0f, false, false},
        {"spot, light buffer", true, kLightSpot, Vector3f(0.5f, -0.25f, 9.0f), 4.0f, false, false},
        {"point as a screen quad", true, kLightPoint, Vector3f(1.0f, -0.5f, 9.25f), 40.0f, true, false},
        {"point, HDR light buffer", true, kLightPoint, Vector3f(1.0f, -0.5f, 9.25f), 4.0f, false, true},
        {"point, Diffuse over an HDR buffer", false, kLightPoint, Vector3f(1.0f, -0.5f, 9.25f), 4.0f, false, true},
        {"main directional along +z", true, kLightTypeDirectional, Vector3f(0, 0, 0), 1.0f, true, false},
    };
    Material* const saved = prePass;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = CreateGameObjectWithComponents("Light", {"Transform", "Light"});
        go->QueryComponent<Transform>()->SetPosition(c.position);
        Light* light = static_cast<Light*>(go->QueryComponentExactClass(ClassID::Light));
        light->SetType(c.type);
        light->SetRange(c.range);
        light->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
        light->SetIntensity(1.0f); // a shader colour of (2, 1, 0.5)
        const float spotSlope = std::tan(60.0f * 3.14159265f / 180.0f); // of half the spot angle
        if (c.type == kLightSpot)
        {
            light->SetSpotAngle(120.0f);
            light->SetCookie(PPtr<Texture>(GetWhiteTexture()));
        }
        camera->SetHDR(c.hdr);
        camera->SetupRender(kRenderFlagSetRenderTarget);
        prePass = c.showsBuffer ? show : diffuse;
        renderers.clear();
        Build({new SquareRenderer(-8, -8, 8, 8, planeDepth, 0)}, {255});
        ActiveLights lights;
        lights.lights.push_back(ActiveLight());
        ActiveLight& active = lights.lights.back();
        active.light = light;
        active.type = c.type;
        active.onScreen = true;
        active.cullingMask = light->GetCullingMask();
        active.screenRect = c.asQuad ? Rectf(0, 0, 1, 1) : Rectf(0.1f, 0.1f, 0.8f, 0.8f);
        active.intersectsNear = active.intersectsFar = c.asQuad;
        if (c.type == kLightSpot)
            lights.numOnScreenSpotLights = 1;
        else if (c.type == kLightPoint)
            lights.numOnScreenPointLights = 1;
        else
            lights.numDirLights = 1;
        lights.hasMainDirectional = c.type == kLightTypeDirectional;
        RenderObjectQueue* leftOver = nullptr;
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
        bool separate = false;
        RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
        EXPECT_TRUE(leftOver == nullptr || leftOver->empty());
        delete leftOver;
        RenderTexture::SetActive(target);
        const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, kSize, kSize);
        ASSERT_EQ(size_t(kSize * kSize * 4), pixels.size());
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);

        const float colour[3] = {2.0f, 1.0f, 0.5f};
        const float halfHeight = std::tan(fov * 0.5f * 3.14159265f / 180.0f) * planeDepth;
        int wrong = 0, lit = 0;
        std::string first;
        for (int row = 0; row < kSize; ++row)
            for (int column = 0; column < kSize; ++column)
            {
                const Vector3f world((column + 0.5f) * 2.0f / kSize - 1.0f, 1.0f - (row + 0.5f) * 2.0f / kSize, 0.0f);
                const Vector3f p(world.x * halfHeight, world.y * halfHeight, planeDepth);
                if (c.type == kLightTypeDirectional)
                {
                    // Along +z onto a plane facing -z: N.L = 1 and no falloff.
                    for (int ch = 0; ch < 3; ++ch)
                    {
                        const int got = pixels[size_t(row * kSize + column) * 4 + ch];
                        const float expected = std::exp2(-colour[ch]) * 255.0f;
                        if (std::fabs(got - expected) > 4.0f && first.empty())
                            first = "at " + std::to_string(column) + ", " + std::to_string(row) + ": " +
                                    std::to_string(got) + " for " + std::to_string(expected);
                        wrong += std::fabs(got - expected) > 4.0f ? 1 : 0;
                        lit += ch == 0 && got < 223 ? 1 : 0;
                    }
                    continue;
                }
                const Vector3f toLight = c.position - p;
                const float distance2 = SqrMagnitude(toLight);
                // The volume's edge goes either way (the sphere's mesh circumscribes it; the
                // pyramid's sides cut through pixels).
                if (std::fabs(std::sqrt(distance2) - c.range) < 0.3f)
                    continue;
                bool inside = true;
                if (c.type == kLightSpot)
                {
                    const float half = (planeDepth - c.position.z) * spotSlope;
                    const float m = std::max(std::fabs(p.x - c.position.x), std::fabs(p.y - c.position.y));
                    if (std::fabs(m - half) < 0.4f)
                        continue;
                    inside = m < half;
                }
                const float t = distance2 / (c.range * c.range);
                float atten = 0.0f;
                if (t < 1.0f && inside)
                {
                    atten = 1.0f / (1.0f + 25.0f * t);
                    if (t >= 0.64f)
                        atten *= 1.0f - (t - 0.64f) / 0.36f;
                }
                const float lambert = std::max(0.0f, -toLight.z / std::sqrt(distance2)); // the normal is -z
                for (int ch = 0; ch < 3; ++ch)
                {
                    const float x = colour[ch] * lambert * atten;
                    const float shown = c.hdr ? std::min(1.0f, x) : std::exp2(-x);
                    const float expected = (c.showsBuffer ? shown : std::min(1.0f, albedo * x)) * 255.0f;
                    const int got = pixels[size_t(row * kSize + column) * 4 + ch];
                    if (std::fabs(got - expected) > 4.0f)
                    {
                        if (first.empty())
                            first = "at " + std::to_string(column) + ", " + std::to_string(row) + " channel " +
                                    std::to_string(ch) + ": " + std::to_string(got) + " for " + std::to_string(expected);
                        ++wrong;
                    }
                    lit += ch == 0 && std::fabs(got - (c.showsBuffer && !c.hdr ? 255.0f : 0.0f)) > 32.0f ? 1 : 0;
                }
            }
        EXPECT_EQ(0, wrong) << first;
        EXPECT_GT(lit, 10);
        EXPECT_EQ(GL_NO_ERROR, glGetError());
        DestroyGameObjectHierarchy(*go);
    }
    camera->SetHDR(false);
    camera->SetupRender(kRenderFlagSetRenderTarget);

    // A hundred frames of both lights over Diffuse: no GL error, and the pool back to empty once
    // each frame's temporaries go.
    prePass = diffuse;
    renderers.clear();
    Build({new SquareRenderer(-8, -8, 8, 8, planeDepth, 0)}, {255});
    ActiveLights lights;
    std::vector<GameObject*> lightObjects;
    for (const Case& c : cases)
    {
        if (!c.showsBuffer || c.asQuad || c.hdr)
            continue;
        GameObject* go = CreateGameObjectWithComponents("Light", {"Transform", "Light"});
        lightObjects.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(c.position);
        Light* light = static_cast<Light*>(go->QueryComponentExactClass(ClassID::Light));
        light->SetType(c.type);
        light->SetRange(c.range);
        lights.lights.push_back(ActiveLight());
        ActiveLight& active = lights.lights.back();
        active.light = light;
        active.type = c.type;
        active.onScreen = true;
        active.cullingMask = light->GetCullingMask();
        active.screenRect = Rectf(0.1f, 0.1f, 0.8f, 0.8f);
    }
    lights.numOnScreenPointLights = lights.numOnScreenSpotLights = 1;
    int framesWithErrors = 0, framesLeavingTextures = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        RenderObjectQueue* leftOver = nullptr;
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
        bool separate = false;
        RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
        delete leftOver;
        CameraRenderLoop::ReleaseTemporaryTextures(*loop);
        framesWithErrors += glGetError() != GL_NO_ERROR ? 1 : 0;
        framesLeavingTextures += GetRenderBufferManager().GetTakenCount() != 0 ? 1 : 0;
    }
    EXPECT_EQ(0, framesWithErrors);
    EXPECT_EQ(0, framesLeavingTextures);
    for (GameObject* go : lightObjects)
        DestroyGameObjectHierarchy(*go);
    prePass = saved;
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
    DeleteObjectLocked(mapper);
    if (Material* kept = GetPrePassKeptMaterial(0))
        DestroyObjectImmediate(kept, false);
    DestroyMaterialAndShader(lighting);
    DestroyMaterialAndShader(show);
    DestroyMaterialAndShader(diffuse);
    CleanupBuiltinTextures();
}

// depthTextureMode 2 on path 2: the depth-normals texture the combine blit makes from the depth
// texture and the normals buffer (the built-in combine shader over Diffuse's base pass) decodes to
// the view-space normals of two planes within 2 degrees and their depths within 1e-3.
TEST_P(PrePassPixelTest, TheDepthNormalsTextureDecodesToThePlanesNormalsAndDepths)
{
    InitBuiltinTextures();
    Material* combine = Material::CreateFromShaderText(ReadSourceFile("Game/Data/Builtin/Internal-CombineDepthNormals.shader"), 0);
    Material* diffuse = Material::CreateFromShaderText(ReadSourceFile("Game/Data/Builtin/Diffuse.shader"), 0);
    ASSERT_TRUE(combine && diffuse && combine->GetShader()->IsSupported());
    Object* const savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
    ScriptMapper* mapper = InstallMapperWith(combine->GetShader(), "Hidden/Internal-CombineDepthNormals");

    const float fov = 60.0f, farPlane = 20.0f;
    camera->SetOrthographic(false);
    camera->SetFieldOfView(fov);
    camera->SetAspect(1.0f);
    camera->SetFarClipPlane(farPlane);
    camera->SetDepthTextureMode(kDepthTextureDepthNormals);
    camera->SetupRender(kRenderFlagSetRenderTarget);
    loop->worldToCamera = camera->GetWorldToCameraMatrix();

    // The left half at z 8 turned towards +x, the right half at z 12 turned towards -y.
    struct Plane
    {
        float depth;
        Vector3f normal;
    } planes[2] = {{8.0f, Vector3f(0.6f, 0.0f, -0.8f)}, {12.0f, Vector3f(0.0f, -0.6f, -0.8f)}};
    Material* const saved = prePass;
    prePass = diffuse;
    SquareRenderer* left = new SquareRenderer(-8, -8, 0, 8, planes[0].depth, 0);
    SquareRenderer* right = new SquareRenderer(0, -8, 8, 8, planes[1].depth, 0);
    left->normal = planes[0].normal;
    right->normal = planes[1].normal;
    Build({left, right}, {255, 255});
    prePass = saved;
    RenderObjectQueue* leftOver = nullptr;
    RenderTexture *depth = nullptr, *depthNormals = nullptr, *shadow = nullptr;
    bool separate = false;
    ActiveLights lights;
    RunPrePassLoop(*loop, queue, leftOver, depth, depthNormals, shadow, lights, false, separate);
    delete leftOver;
    ASSERT_NE(nullptr, depthNormals);
    RenderTexture::SetActive(depthNormals);
    const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, kSize, kSize);
    ASSERT_EQ(size_t(kSize * kSize * 4), pixels.size());
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
    const float kScale = 1.7777f;
    int wrongNormals = 0, wrongDepths = 0;
    float worstAngle = 0.0f, worstDepth = 0.0f;
    for (int row = 0; row < kSize; ++row)
        for (int column = 0; column < kSize; ++column)
        {
            if (column == kSize / 2 - 1 || column == kSize / 2)
                continue; // the seam between the planes
            const Plane& plane = planes[column < kSize / 2 ? 0 : 1];
            const uint8_t* e = &pixels[size_t(row * kSize + column) * 4];
            // Stereographic normal in rg, depth over the far plane in ba.
            const float nx = (e[0] / 255.0f) * 2.0f * kScale - kScale, ny = (e[1] / 255.0f) * 2.0f * kScale - kScale;
            const float g = 2.0f / (nx * nx + ny * ny + 1.0f);
            const Vector3f decoded(g * nx, g * ny, g - 1.0f);
            const Vector3f expected = Normalize(view.MultiplyVector3(plane.normal));
            const float angle = std::acos(std::min(1.0f, Dot(decoded, expected))) * 57.29578f;
            const float linear = e[2] / 255.0f + e[3] / 65025.0f;
            const float depthError = std::fabs(linear - plane.depth / farPlane);
            worstAngle = std::max(worstAngle, angle);
            worstDepth = std::max(worstDepth, depthError);
            wrongNormals += angle > 2.0f ? 1 : 0;
            wrongDepths += depthError > 1e-3f ? 1 : 0;
        }
    EXPECT_EQ(0, wrongNormals) << "worst " << worstAngle << " degrees";
    EXPECT_EQ(0, wrongDepths) << "worst " << worstDepth;

    SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
    DeleteObjectLocked(mapper);
    if (Material* kept = GetPrePassKeptMaterial(2))
        DestroyObjectImmediate(kept, false);
    DestroyMaterialAndShader(combine);
    DestroyMaterialAndShader(diffuse);
    CleanupBuiltinTextures();
}

INSTANTIATE_TEST_SUITE_P(Levels, PrePassPixelTest, ::testing::Values(2, 3));
} // namespace PrePassPixelTests
