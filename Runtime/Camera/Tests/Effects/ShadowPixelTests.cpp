// Shadow maps on the real ES 2.0 and ES 3.0 devices (Mesa): cubes cast the shadows of a spot
// light, a directional light (one cascade) and a point light onto a plane drawn by a receiving
// shader written here. The spot and directional receivers sample the returned map with the
// returned world-to-shadow matrix (a depth comparison in the shader for the ES 2.0 device's depth
// texture, the native comparison for the ES 3.0 device's shadow map); the point receiver compares
// the cube map's distance with its own over _LightPositionRange. Each picture equals the shadow
// traced on the CPU from the light through the cubes, (1 - strength) dark, in at least 99.5 % of
// the pixels away from the shadows' edges, and its golden PNG per device and light. Under a caster wider than the map, a single-cascade
// map keeps only its outermost texels at the clear depth 1.0.

#include "Runtime/Camera/RenderLoops/ForwardLoopShadows.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Shadows/CameraShadows.h"
#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <chrono>
#include <memory>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
// One pass program text of both levels: the vertex body and the fragment body per level.
std::string Programs(const std::string& uniforms2, const std::string& fragment2, const std::string& uniforms3,
                     const std::string& fragment3, bool clipSpace)
{
    const std::string position = clipSpace ? "gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); q = _glesVertex.xy;"
                                           : "gl_Position = glstate_matrix_mvp * _glesVertex; q = _glesVertex.xy;";
    std::string text = " Program \"vp\" {\n  SubProgram \"gles \" { Bind \"vertex\" Vertex \"!!GLES\n#ifdef VERTEX\n"
                       "attribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nvarying highp vec2 q;\n"
                       "void main () { " + position + " }\n#endif\n#ifdef FRAGMENT\n" + uniforms2 +
                       "varying highp vec2 q;\nvoid main () { " + fragment2 + " }\n#endif\n\" }\n";
    text += "  SubProgram \"gles3\" { Bind \"vertex\" Vertex \"!!GLES3#version 300 es\n#ifdef VERTEX\n"
            "in vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nout highp vec2 q;\n"
            "void main () { " + position + " }\n#endif\n#ifdef FRAGMENT\n" + uniforms3 +
            "in highp vec2 q;\nout lowp vec4 color;\nvoid main () { " + fragment3 + " }\n#endif\n\" } }\n";
    return text + " Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } SubProgram \"gles3\" { \"!!GLES3\" } }\n";
}

std::string CasterShader()
{
    return "Shader \"Test/Mesa caster\" { SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Cull Off\n" +
           Programs("", "gl_FragColor = vec4(1.0);", "", "color = vec4(1.0);", false) + "} } }";
}

// The plane z = 10 over x, y in [-4, 4], drawn as a quad over the whole target.
std::string ReceiverShader(bool native)
{
    const std::string common = "uniform highp mat4 _WorldToShadow;\nuniform highp float _Strength;\n";
    const std::string project = "highp vec4 s = _WorldToShadow * vec4(q * 4.0, 10.0, 1.0); s.xyz /= s.w;";
    const std::string shade = "color = vec4(vec3(1.0 - _Strength * (1.0 - lit)), 1.0);";
    const std::string compare = "highp float lit = texture2D(_ShadowMap, s.xy).r < s.z - 0.002 ? 0.0 : 1.0;";
    std::string uniforms2, fragment2, uniforms3, fragment3;
    if (native)
    {
        uniforms2 = "#extension GL_EXT_shadow_samplers : require\n" + common + "uniform highp sampler2DShadow _ShadowMap;\n";
        fragment2 = project + " highp float lit = shadow2DEXT(_ShadowMap, vec3(s.xy, s.z - 0.002));" +
                    " gl_FragColor = vec4(vec3(1.0 - _Strength * (1.0 - lit)), 1.0);";
        uniforms3 = common + "uniform highp sampler2DShadow _ShadowMap;\n";
        fragment3 = project + " highp float lit = texture(_ShadowMap, vec3(s.xy, s.z - 0.002)); " + shade;
    }
    else
    {
        uniforms2 = common + "uniform highp sampler2D _ShadowMap;\n";
        fragment2 = project + " " + compare + " gl_FragColor = vec4(vec3(1.0 - _Strength * (1.0 - lit)), 1.0);";
        uniforms3 = common + "uniform highp sampler2D _ShadowMap;\n#define texture2D texture\n";
        fragment3 = project + " " + compare + " " + shade;
    }
    return "Shader \"Test/Mesa receiver\" { Properties { _ShadowMap (\"m\", 2D) = \"white\" {} _Strength (\"s\", Float) = 1 }\n"
           "SubShader { Pass { ZTest Always ZWrite Off Cull Off\n" +
           Programs(uniforms2, fragment2, uniforms3, fragment3, true) + "} } }";
}

// The same receiver reading what the forward loop's receiver setup writes: "_World2Shadow",
// the global "_ShadowMapTexture" and the shadow data's 1 - strength.
std::string ForwardReceiverShader(bool native)
{
    std::string text = ReceiverShader(native);
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    // No properties: every value is global or built-in.
    replaceAll("Properties { _ShadowMap (\"m\", 2D) = \"white\" {} _Strength (\"s\", Float) = 1 }\n", "");
    replaceAll("_WorldToShadow", "_World2Shadow");
    replaceAll("_ShadowMap,", "_ShadowMapTexture,");
    replaceAll("_ShadowMap;", "_ShadowMapTexture;");
    replaceAll("uniform highp float _Strength;", "uniform highp vec4 _LightShadowData;");
    replaceAll("_Strength * (1.0 - lit)", "(1.0 - _LightShadowData.x) * (1.0 - lit)");
    replaceAll("Test/Mesa receiver", "Test/Mesa forward receiver");
    return text;
}

// A pass of both levels from texts written once: IN and OUT are the stage's inputs and outputs,
// FRAG the fragment colour and CUBE the cube-map lookup.
std::string AnyLevelPass(const std::string& state, const std::string& vertex, const std::string& fragment)
{
    const std::string v2 = "#define IN attribute\n#define OUT varying\n", v3 = "#define IN in\n#define OUT out\n";
    const std::string f2 = "#define IN varying\n#define FRAG gl_FragColor\n#define CUBE textureCube\n#define TEX2D texture2D\n";
    const std::string f3 =
        "#define IN in\nout lowp vec4 fragColor;\n#define FRAG fragColor\n#define CUBE texture\n#define TEX2D texture\n";
    auto program = [&](const std::string& header, const std::string& vs, const std::string& fs) {
        return header + "\n#ifdef VERTEX\n" + vs + vertex + "#endif\n#ifdef FRAGMENT\n" + fs + fragment + "#endif\n";
    };
    return "Pass { " + state + "\n Program \"vp\" {\n  SubProgram \"gles \" { Bind \"vertex\" Vertex \"" +
           program("!!GLES", v2, f2) + "\" }\n  SubProgram \"gles3\" { Bind \"vertex\" Vertex \"" +
           program("!!GLES3#version 300 es", v3, f3) + "\" } }\n"
           " Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } SubProgram \"gles3\" { \"!!GLES3\" } } }\n";
}

// The distance to the light over the range, packed into the four 8-bit channels.
const char kPackDistance[] =
    "highp vec4 Pack(highp float v) {\n"
    "  highp vec4 e = fract(v * vec4(1.0, 255.0, 65025.0, 16581375.0));\n"
    "  return e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n}\n"
    "highp float Unpack(highp vec4 e) { return dot(e, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0)); }\n";

std::string PointCasterShader()
{
    return "Shader \"Test/Mesa point caster\" { SubShader {\n" +
           AnyLevelPass("Tags { \"LightMode\" = \"ShadowCaster\" } Cull Off",
                        "IN vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\n"
                        "uniform highp vec4 _LightPositionRange;\nOUT highp float d;\n"
                        "void main () { gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                        "  d = length((_Object2World * _glesVertex).xyz - _LightPositionRange.xyz) * _LightPositionRange.w; }\n",
                        std::string(kPackDistance) + "IN highp float d;\nvoid main () { FRAG = Pack(d); }\n") +
           "} }";
}

// The plane z = 10 over x, y in [-4, 4]: lit unless the cube map holds a nearer distance in the
// direction from the light.
std::string PointReceiverShader()
{
    return "Shader \"Test/Mesa point receiver\" { Properties { _ShadowCube (\"c\", Cube) = \"white\" {}"
           " _Strength (\"s\", Float) = 1 }\nSubShader {\n" +
           AnyLevelPass("ZTest Always ZWrite Off Cull Off",
                        "IN vec4 _glesVertex;\nOUT highp vec2 q;\n"
                        "void main () { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); q = _glesVertex.xy; }\n",
                        std::string(kPackDistance) +
                            "uniform highp samplerCube _ShadowCube;\nuniform highp vec4 _LightPositionRange;\n"
                            "uniform highp float _Strength;\nIN highp vec2 q;\n"
                            "void main () { highp vec3 v = vec3(q * 4.0, 10.0) - _LightPositionRange.xyz;\n"
                            "  highp float lit = Unpack(CUBE(_ShadowCube, v)) < length(v) * _LightPositionRange.w - 0.005"
                            " ? 0.0 : 1.0;\n"
                            "  FRAG = vec4(vec3(1.0 - _Strength * (1.0 - lit)), 1.0); }\n") +
           "} }";
}

// Draws, along the bottom row of the target, the map sampled at texel centres on the line from
// (u0, v0) to (u1, v1): white where the depth is at least 0.9999 (the clear value), else black.
std::string FarDepthProbeShader(bool native, int pixels)
{
    const std::string along = "highp float t = (gl_FragCoord.x - 0.5) / " + std::to_string(pixels - 1) +
                              ".0; highp vec2 uv = mix(vec2(_U0, _V0), vec2(_U1, _V1), t);\n";
    const std::string uniforms = "uniform highp float _U0;\nuniform highp float _V0;\nuniform highp float _U1;\n"
                                 "uniform highp float _V1;\nIN highp vec2 q;\n";
    const std::string extension = native ? "#ifdef GL_EXT_shadow_samplers\n#extension GL_EXT_shadow_samplers : require\n"
                                           "#define texture shadow2DEXT\n#endif\n"
                                         : "";
    const std::string sampler = native ? "uniform highp sampler2DShadow _ShadowMap;\n" : "uniform highp sampler2D _ShadowMap;\n";
    const std::string far = native ? "highp float far = texture(_ShadowMap, vec3(uv, 0.9999));\n"
                                   : "highp float far = TEX2D(_ShadowMap, uv).r >= 0.9999 ? 1.0 : 0.0;\n";
    return "Shader \"Test/Mesa far-depth probe\" { Properties { _ShadowMap (\"m\", 2D) = \"white\" {} }\nSubShader {\n" +
           AnyLevelPass("ZTest Always ZWrite Off Cull Off",
                        "IN vec4 _glesVertex;\nOUT highp vec2 q;\n"
                        "void main () { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); q = _glesVertex.xy; }\n",
                        extension + sampler + uniforms + "void main () { " + along + far + "FRAG = vec4(vec3(far), 1.0); }\n") +
           "} }";
}

// Whether the segment from a to b passes through the box (centre, half size).
bool SegmentMeetsBox(const double a[3], const double b[3], const double centre[3], double half)
{
    double t0 = 0.0, t1 = 1.0;
    for (int k = 0; k < 3; ++k)
    {
        const double d = b[k] - a[k], lo = centre[k] - half - a[k], hi = centre[k] + half - a[k];
        if (std::fabs(d) < 1e-12)
        {
            if (lo > 0.0 || hi < 0.0)
                return false;
            continue;
        }
        double ta = lo / d, tb = hi / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t0 <= t1;
}

// The caster's cube (its local bounds) as six quads in immediate mode.
void DrawCube(RendererTestClasses::ClothRenderer& renderer)
{
    GfxDevice& device = GetGfxDevice();
    const Vector3f e = renderer.localBounds.GetExtent();
    device.ImmediateBegin(kPrimitiveQuads);
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f})
        {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            for (const float* c : corners)
            {
                float p[3];
                p[axis] = side * e[axis];
                p[u] = c[0] * e[u];
                p[v] = c[1] * e[v];
                device.ImmediateVertex(p[0], p[1], p[2]);
            }
        }
    device.ImmediateEnd();
}

int ShadowsAll() { return 2; }
int One() { return 1; }
int Highest() { return 3; }
float Distance() { return 50.0f; }

class ShadowPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 128;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        LightingServices& services = GetLightingServices();
        services.GetShadows = &ShadowsAll;
        services.GetShadowProjection = &One;
        services.GetShadowCascades = &One;
        services.GetShadowResolution = &Highest;
        services.GetShadowDistance = &Distance;
        GetRenderManager().SetWindowRect(Rectf(0, 0, float(kSize), float(kSize)));
        GetRenderManager().SetWindowPixelRect(RectInt(0, 0, kSize, kSize));
        GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
        m_GameObjects.push_back(eye->GetInstanceID());
        m_Camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
        GetRenderManager().SetCurrentCamera(m_Camera);
        m_Caster = Material::CreateFromShaderText(CasterShader().c_str(), 0);
        ASSERT_NE(m_Caster, nullptr);
        ASSERT_TRUE(m_Caster->GetShaderPPtr().Get()->IsSupported());
    }

    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        for (int id : m_GameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        m_Extra.push_back(m_Caster);
        m_Extra.push_back(m_Receiver);
        for (Material* material : m_Extra)
            if (material)
            {
                Object* shader = material->GetShaderPPtr().Get();
                DeleteObjectLocked(material);
                if (shader)
                    DeleteObjectLocked(shader);
            }
        GetRenderBufferManager().ReleaseAll();
        GetLightingServices() = LightingServices();
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    GameObject* MakeObject(const char* name, const Vector3f& position)
    {
        GameObject* go = GameObject::Internal_CreateGameObject(name);
        m_GameObjects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        return go;
    }

    Component* AddComponent(GameObject& go, int classID)
    {
        Component* component = static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        component->Reset();
        component->ResetAfterCreate();
        go.AddComponentInternal(*component);
        return component;
    }

    // A box caster drawn with the material: half extents `half` about `position`.
    RendererTestClasses::ClothRenderer* MakeCaster(const char* name, const Vector3f& position, const Vector3f& half,
                                                   Material* material)
    {
        RendererTestClasses::ClothRenderer* caster = static_cast<RendererTestClasses::ClothRenderer*>(
            AddComponent(*MakeObject(name, position), ClassID::ClothRenderer));
        caster->localBounds = AABB(Vector3f(0, 0, 0), half);
        caster->draw = &DrawCube;
        caster->SetMaterialCount(1);
        caster->SetMaterial(PPtr<Material>(material), 0);
        caster->UpdateTransformInfo();
        caster->ClearDirtyFlags();
        return caster;
    }

    // The shadow cull of the casters from the fixture's camera; the scene records live with it.
    struct CasterCull
    {
        std::vector<SceneNode> nodes;
        std::vector<AABB> boxes;
        CullingParameters parameters;
        ShadowCullData data;
    };
    void CullCasters(const std::vector<BaseRenderer*>& casters, CasterCull& cull)
    {
        for (BaseRenderer* caster : casters)
        {
            SceneNode node;
            node.renderer = caster;
            node.layer = 0;
            cull.nodes.push_back(node);
            cull.boxes.push_back(caster->GetWorldAABBCached());
        }
        m_Camera->FillCullingParameters(cull.parameters);
        cull.parameters.sources[kDynamicRenderers].nodes = cull.nodes.data();
        cull.parameters.sources[kDynamicRenderers].bounds = cull.boxes.data();
        cull.parameters.sources[kDynamicRenderers].count = int(cull.nodes.size());
        SetupShadowCullData(*m_Camera, m_Camera->GetPosition(), nullptr, 0, false, &cull.parameters, cull.data);
    }

    // throughForwardRows: the map comes from the forward loop's shadow-map row and the receiver
    // reads the constants of its receiver row.
    double RenderAndCompare(int lightType, bool throughForwardRows = false);

    GraphicsCaps m_SavedCaps;
    Camera* m_Camera = nullptr;
    Material* m_Caster = nullptr;
    Material* m_Receiver = nullptr;
    std::vector<Material*> m_Extra;
    std::vector<int> m_GameObjects;
};

// The light and the camera at the origin looking down +z, the cube (half size 1) at (1, 0.5, 5)
// and the plane at z = 10: a point of the plane is in shadow when the segment from the light (a
// spot light) or from far back along +z (a directional light) to it passes through the cube.
// Returns the frame's milliseconds (shadow map, receiver, readback).
double ShadowPixelTest::RenderAndCompare(int lightType, bool throughForwardRows)
{
    Light* light = static_cast<Light*>(AddComponent(*MakeObject("Light", Vector3f(0, 0, 0)), ClassID::Light));
    light->SetType(lightType);
    light->SetSpotAngle(90.0f);
    light->SetRange(20.0f);
    light->SetShadows(1);
    light->GetShadowSettings().m_Strength = 0.75f;
    light->AfterLoad(0);
    RendererTestClasses::ClothRenderer* cube = MakeCaster("Cube", Vector3f(1, 0.5f, 5), Vector3f(1, 1, 1), m_Caster);
    CasterCull cull;
    CullCasters({cube}, cull);
    ShadowCullData& data = cull.data;
    ActiveLight active;
    active.light = light;
    active.screenRect = Rectf(0, 0, 1, 1);
    Matrix4x4f matrices[4];
    ShadowCascadeInfo info;
    const auto start = std::chrono::steady_clock::now();
    RenderTexture* map = nullptr;
    CameraRenderLoop* loop = nullptr;
    RenderObjectQueue queue;
    std::unique_ptr<ForwardLoopCall> call;
    if (throughForwardRows)
    {
        InitForwardShadowPropertyNames(); // as at start-up
        loop = CameraRenderLoop::Create(*m_Camera);
        loop->worldToCamera = m_Camera->GetWorldToCameraMatrix();
        call.reset(new ForwardLoopCall(*loop, queue));
        call->Init();
        ShadowingLight entry;
        entry.light = &active;
        entry.shadowTexture = nullptr;
        entry.worldToShadow.SetIdentity();
        entry.receiverMin = Vector3f(-4, -4, 9.9f);
        entry.receiverMax = Vector3f(4, 4, 10.1f);
        RenderLightShadowMap(*call, entry, data, false, false, false);
        map = entry.shadowTexture;
        matrices[0] = entry.worldToShadow;
    }
    else
        map = RenderShadowMaps(data, info, active, MinMaxAABB(Vector3f(-4, -4, 9.9f), Vector3f(4, 4, 10.1f)), matrices);
    EXPECT_NE(nullptr, map);
    if (!map)
        return 0.0;
    EXPECT_EQ(1, cube->renderCalls);

    const bool native = map->GetColorFormat() == kRTFormatShadowMap;
    // Mesa has no shadow samplers at level 2: the depth-texture path; level 3 compares natively.
    EXPECT_EQ(GetParam() == 3, native);
    // A test may render more than once: the earlier receiver is freed at tear-down too.
    if (m_Receiver)
        m_Extra.push_back(m_Receiver);
    m_Receiver = Material::CreateFromShaderText(
        (throughForwardRows ? ForwardReceiverShader(native) : ReceiverShader(native)).c_str(), 0);
    EXPECT_TRUE(m_Receiver && m_Receiver->GetShaderPPtr().Get()->IsSupported());
    if (!m_Receiver)
        return 0.0;
    if (throughForwardRows)
    {
        SetupShadowReceiverProperties(*m_Camera, *light, map, matrices[0], false);
        CameraRenderLoop::Destroy(loop);
    }
    else
    {
        m_Receiver->SetTexture(FastPropertyName("_ShadowMap"), map);
        m_Receiver->SetMatrix(FastPropertyName("_WorldToShadow"), matrices[0].m_Data);
        m_Receiver->SetFloat(FastPropertyName("_Strength"), light->GetShadowSettings().m_Strength);
    }
    RenderTexture::SetActive(nullptr);
    GfxDeviceGLES& d = Gles();
    d.SetViewport(0, 0, kSize, kSize);
    const float clear[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    EXPECT_NE(nullptr, m_Receiver->SetPass(0, 0));
    static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    d.ImmediateBegin(kPrimitiveQuads);
    for (const float* c : kCorners)
        d.ImmediateVertex(c[0], c[1], 0);
    d.ImmediateEnd();
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, kSize, kSize);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    const double centre[3] = {1.0, 0.5, 5.0};
    auto shadowed = [&](double x, double y) {
        const double from[3] = {lightType == kLightSpot ? 0.0 : x, lightType == kLightSpot ? 0.0 : y,
                                lightType == kLightSpot ? 0.0 : -100.0};
        const double to[3] = {x, y, 10.0};
        return SegmentMeetsBox(from, to, centre, 1.0);
    };
    const int dark = int(std::lround(255.0 * (1.0 - 0.75)));
    const double pixelWorld = 8.0 / kSize;
    int compared = 0, matching = 0, shadowedPixels = 0;
    for (int row = 0; row < kSize; ++row)
        for (int col = 0; col < kSize; ++col)
        {
            const double x = ((col + 0.5) / kSize * 2.0 - 1.0) * 4.0, y = (1.0 - (row + 0.5) / kSize * 2.0) * 4.0;
            const bool inside = shadowed(x, y);
            // Pixels within two of a shadow's edge are left out.
            bool edge = false;
            for (int k = 0; k < 4 && !edge; ++k)
                edge = shadowed(x + (k == 0 ? 2 : k == 1 ? -2 : 0) * pixelWorld,
                                y + (k == 2 ? 2 : k == 3 ? -2 : 0) * pixelWorld) != inside;
            if (edge)
                continue;
            const int expected = inside ? dark : 255;
            const uint8_t* p = &pixels[(size_t(row) * kSize + col) * 4];
            ++compared;
            shadowedPixels += inside;
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same &= std::abs(int(p[c]) - expected) <= 2;
            matching += same;
        }
    EXPECT_TRUE(MatchesGolden(std::string(lightType == kLightSpot ? "ShadowSpot" : "ShadowDirectional") +
                                  (GetParam() == 3 ? "-es3" : "-es2"),
                              kSize, kSize, pixels));
    EXPECT_GT(shadowedPixels, kSize * kSize / 32);
    EXPECT_GE(matching, int(compared * 0.995)) << matching << " of " << compared;
    return ms;
}

TEST_P(ShadowPixelTest, ASpotLightsCubeShadowsThePlaneBehindIt)
{
    RecordProperty("frameMilliseconds", std::to_string(RenderAndCompare(kLightSpot)));
}

// The directional light along +z has one cascade on the ES devices.
TEST_P(ShadowPixelTest, ADirectionalLightsCubeShadowsThePlaneBehindIt)
{
    const double ms = RenderAndCompare(kLightTypeDirectional);
    RecordProperty("frameMilliseconds", std::to_string(ms));
    std::printf("directional shadow frame on ES %d.0: %.2f ms\n", GetParam(), ms);
}

// The same two pictures through the forward loop's rows: the shadow-map row renders the map (the
// ES devices keep the directional map: no screen-space collection) and the receiver row's
// constants alone place and darken the shadow.
TEST_P(ShadowPixelTest, TheForwardShadowRowsGiveTheSameSpotAndDirectionalShadows)
{
    RenderAndCompare(kLightSpot, true);
    RenderAndCompare(kLightTypeDirectional, true);
}

// A point light at (0, 0, 8) above the plane z = 10, with three cubes between them seen through
// three faces of the cube map (+z, +x and -y): each shadow is where the segment from the light
// to the plane's point passes through a cube. The caster pass writes the distance to the light
// over the range (_LightPositionRange); the receiver compares it with its own.
TEST_P(ShadowPixelTest, APointLightsCubeMapShadowsThePlaneThroughThreeFaces)
{
    const Vector3f lightPosition(0, 0, 8);
    Light* light = static_cast<Light*>(AddComponent(*MakeObject("Light", lightPosition), ClassID::Light));
    light->SetType(kLightPoint);
    light->SetRange(20.0f);
    light->SetShadows(1);
    light->GetShadowSettings().m_Strength = 0.75f;
    light->AfterLoad(0);
    Material* caster = Material::CreateFromShaderText(PointCasterShader().c_str(), 0);
    ASSERT_NE(caster, nullptr);
    m_Extra.push_back(caster);
    ASSERT_TRUE(caster->GetShaderPPtr().Get()->IsSupported());
    struct Cube
    {
        double centre[3];
        double half;
    };
    const Cube cubes[] = {{{0.4, 0.3, 9}, 0.25}, {{2.5, 0.8, 9.2}, 0.3}, {{-0.8, -2.5, 9.2}, 0.3}};
    std::vector<BaseRenderer*> casters;
    for (const Cube& c : cubes)
    {
        const float h = float(c.half);
        casters.push_back(MakeCaster("Cube", Vector3f(float(c.centre[0]), float(c.centre[1]), float(c.centre[2])),
                                     Vector3f(h, h, h), caster));
    }
    CasterCull cull;
    CullCasters(casters, cull);
    ShadowCullData& data = cull.data;
    ActiveLight active;
    active.light = light;
    active.screenRect = Rectf(0, 0, 1, 1);
    Matrix4x4f matrices[4];
    ShadowCascadeInfo info;
    RenderTexture* map =
        RenderShadowMaps(data, info, active, MinMaxAABB(Vector3f(-4, -4, 9.9f), Vector3f(4, 4, 10.1f)), matrices);
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(kTexDimCube, map->GetDimension());
    EXPECT_EQ(kRTFormatARGB32, map->GetColorFormat());

    m_Receiver = Material::CreateFromShaderText(PointReceiverShader().c_str(), 0);
    ASSERT_NE(m_Receiver, nullptr);
    ASSERT_TRUE(m_Receiver->GetShaderPPtr().Get()->IsSupported());
    m_Receiver->SetTexture(FastPropertyName("_ShadowCube"), map);
    m_Receiver->SetFloat(FastPropertyName("_Strength"), 0.75f);
    RenderTexture::SetActive(nullptr);
    GfxDeviceGLES& d = Gles();
    d.SetViewport(0, 0, kSize, kSize);
    const float clear[4] = {0, 0, 0, 1};
    d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    ASSERT_NE(nullptr, m_Receiver->SetPass(0, 0));
    static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    d.ImmediateBegin(kPrimitiveQuads);
    for (const float* c : kCorners)
        d.ImmediateVertex(c[0], c[1], 0);
    d.ImmediateEnd();
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, kSize, kSize);

    const double from[3] = {lightPosition.x, lightPosition.y, lightPosition.z};
    auto shadowed = [&](double x, double y) {
        const double to[3] = {x, y, 10.0};
        for (const Cube& c : cubes)
            if (SegmentMeetsBox(from, to, c.centre, c.half))
                return true;
        return false;
    };
    const int dark = int(std::lround(255.0 * 0.25));
    const double pixelWorld = 8.0 / kSize;
    int compared = 0, matching = 0, darkPixels = 0, shadowsSeen[3] = {0, 0, 0};
    for (int row = 0; row < kSize; ++row)
        for (int col = 0; col < kSize; ++col)
        {
            const double x = ((col + 0.5) / kSize * 2.0 - 1.0) * 4.0, y = (1.0 - (row + 0.5) / kSize * 2.0) * 4.0;
            const bool inside = shadowed(x, y);
            // Pixels whose neighbourhood (two pixels) crosses a shadow's edge are left out.
            bool edge = false;
            for (int k = 0; k < 4 && !edge; ++k)
                edge = shadowed(x + (k == 0 ? 2 : k == 1 ? -2 : 0) * pixelWorld,
                                y + (k == 2 ? 2 : k == 3 ? -2 : 0) * pixelWorld) != inside;
            if (edge)
                continue;
            const int expected = inside ? dark : 255;
            const uint8_t* p = &pixels[(size_t(row) * kSize + col) * 4];
            ++compared;
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same &= std::abs(int(p[c]) - expected) <= 2;
            matching += same;
            if (inside)
            {
                ++darkPixels;
                shadowsSeen[std::fabs(x) > 2.0 ? 1 : std::fabs(y) > 2.0 ? 2 : 0] += same;
            }
        }
    EXPECT_TRUE(MatchesGolden(std::string("ShadowPoint") + (GetParam() == 3 ? "-es3" : "-es2"), kSize, kSize, pixels));
    EXPECT_GT(darkPixels, 100);
    for (int seen : shadowsSeen)
        EXPECT_GT(seen, 20);
    EXPECT_GE(matching, int(compared * 0.995)) << matching << " of " << compared;
}

// A single-cascade directional map under a caster wider than everything it covers: the caster's
// depth fills every texel but the outermost ring, which the one-pixel inset keeps at the clear
// depth 1.0.
TEST_P(ShadowPixelTest, ASingleCascadeMapKeepsItsBorderTexelsAtDepthOne)
{
    Light* light = static_cast<Light*>(AddComponent(*MakeObject("Light", Vector3f(0, 0, 0)), ClassID::Light));
    light->SetType(kLightTypeDirectional);
    light->SetShadows(1);
    light->AfterLoad(0);
    RendererTestClasses::ClothRenderer* slab = MakeCaster("Slab", Vector3f(0, 0, 5), Vector3f(200, 200, 0.5f), m_Caster);
    CasterCull cull;
    CullCasters({slab}, cull);
    ShadowCullData& data = cull.data;
    ActiveLight active;
    active.light = light;
    active.screenRect = Rectf(0, 0, 1, 1);
    Matrix4x4f matrices[4];
    ShadowCascadeInfo info;
    RenderTexture* map =
        RenderShadowMaps(data, info, active, MinMaxAABB(Vector3f(-4, -4, 9.9f), Vector3f(4, 4, 10.1f)), matrices);
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(1, info.cascadeCount);
    const bool native = map->GetColorFormat() == kRTFormatShadowMap;
    m_Receiver = Material::CreateFromShaderText(FarDepthProbeShader(native, kSize).c_str(), 0);
    ASSERT_NE(m_Receiver, nullptr);
    ASSERT_TRUE(m_Receiver->GetShaderPPtr().Get()->IsSupported());
    m_Receiver->SetTexture(FastPropertyName("_ShadowMap"), map);
    RenderTexture::SetActive(nullptr);
    const float w = float(map->GetWidth()), h = float(map->GetHeight());
    struct Line
    {
        float u0, v0, u1, v1;
        bool far;
    };
    // Each side of the outer ring, then of the ring inside it.
    const Line lines[] = {{0.5f / w, 0.5f / h, 1 - 0.5f / w, 0.5f / h, true},
                          {0.5f / w, 1 - 0.5f / h, 1 - 0.5f / w, 1 - 0.5f / h, true},
                          {0.5f / w, 0.5f / h, 0.5f / w, 1 - 0.5f / h, true},
                          {1 - 0.5f / w, 0.5f / h, 1 - 0.5f / w, 1 - 0.5f / h, true},
                          {1.5f / w, 1.5f / h, 1 - 1.5f / w, 1.5f / h, false},
                          {1.5f / w, 1 - 1.5f / h, 1 - 1.5f / w, 1 - 1.5f / h, false},
                          {1.5f / w, 1.5f / h, 1.5f / w, 1 - 1.5f / h, false},
                          {1 - 1.5f / w, 1.5f / h, 1 - 1.5f / w, 1 - 1.5f / h, false}};
    GfxDeviceGLES& d = Gles();
    for (const Line& line : lines)
    {
        SCOPED_TRACE(testing::Message() << line.u0 << ", " << line.v0 << " to " << line.u1 << ", " << line.v1);
        m_Receiver->SetFloat(FastPropertyName("_U0"), line.u0);
        m_Receiver->SetFloat(FastPropertyName("_V0"), line.v0);
        m_Receiver->SetFloat(FastPropertyName("_U1"), line.u1);
        m_Receiver->SetFloat(FastPropertyName("_V1"), line.v1);
        d.SetViewport(0, 0, kSize, kSize);
        const float clear[4] = {0.5f, 0.5f, 0.5f, 1};
        d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        ASSERT_NE(nullptr, m_Receiver->SetPass(0, 0));
        static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        d.ImmediateBegin(kPrimitiveQuads);
        for (const float* c : kCorners)
            d.ImmediateVertex(c[0], c[1], 0);
        d.ImmediateEnd();
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        std::vector<uint8_t> row(size_t(kSize) * 4);
        glReadPixels(0, 0, kSize, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        int wrong = 0;
        for (int i = 0; i < kSize; ++i)
            wrong += row[size_t(i) * 4] != (line.far ? 255 : 0);
        EXPECT_EQ(0, wrong);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ShadowPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 3 ? std::string("ES3") : std::string("ES2");
                         });
} // namespace
