// The forward-light values on the real ES 2.0 and ES 3.0 devices (Mesa): a unit sphere, traced per
// pixel by a test shader over a full-target quad, lit with what SetupForwardBasePassLights sets
// (SH, four vertex lights, the main directional light) and, in a second picture, with the point
// light SetupForwardAddPassLight sets (its light matrix and the attenuation texture). Each picture
// equals the same formulas evaluated on the CPU from the device's values.

#include "Runtime/Lighting/Tests/LightingTestSupport.h"

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
// The sphere x² + y² + z² = 1 seen along -z under an identity camera: the fragment at (x, y)
// inside the disc has position and normal (x, y, sqrt(1 - x² - y²)).
#define VOREL_LIT_SPHERE_UNIFORMS                                                                       \
    "uniform highp vec4 vorel_SHAr;\nuniform highp vec4 vorel_SHAg;\nuniform highp vec4 vorel_SHAb;\n"  \
    "uniform highp vec4 vorel_SHBr;\nuniform highp vec4 vorel_SHBg;\nuniform highp vec4 vorel_SHBb;\n"  \
    "uniform highp vec4 vorel_SHC;\n"                                                                   \
    "uniform highp vec4 vorel_4LightPosX0;\nuniform highp vec4 vorel_4LightPosY0;\n"                     \
    "uniform highp vec4 vorel_4LightPosZ0;\nuniform highp vec4 vorel_4LightAtten0;\n"                    \
    "uniform highp vec4 vorel_LightColor0;\nuniform highp vec4 vorel_LightColor1;\n"                     \
    "uniform highp vec4 vorel_LightColor2;\nuniform highp vec4 vorel_LightColor3;\n"                     \
    "uniform highp vec4 _WorldSpaceLightPos0;\nuniform highp vec4 _LightColor0;\n"                       \
    "uniform highp mat4 _LightMatrix0;\nuniform sampler2D _LightTexture0;\nuniform highp float _AddPass;\n"

#define VOREL_LIT_SPHERE_BODY(sample)                                                                  \
    "highp vec3 Lit(highp vec2 q) {\n"                                                                  \
    "  highp float zz = 1.0 - dot(q, q);\n"                                                             \
    "  if (zz <= 0.0) return vec3(0.0);\n"                                                              \
    "  highp vec3 n = vec3(q, sqrt(zz));\n"                                                             \
    "  highp vec3 p = n;\n"                                                                             \
    "  if (_AddPass > 0.5) {\n"                                                                         \
    "    highp vec3 lc = (_LightMatrix0 * vec4(p, 1.0)).xyz;\n"                                         \
    "    highp float att = " sample "(_LightTexture0, vec2(dot(lc, lc), 0.5)).a;\n"                      \
    "    highp vec3 l = normalize(_WorldSpaceLightPos0.xyz - p);\n"                                     \
    "    return _LightColor0.rgb * max(0.0, dot(n, l)) * att;\n"                                        \
    "  }\n"                                                                                             \
    "  highp vec4 n1 = vec4(n, 1.0);\n"                                                                 \
    "  highp vec3 c = vec3(dot(vorel_SHAr, n1), dot(vorel_SHAg, n1), dot(vorel_SHAb, n1));\n"           \
    "  highp vec4 b = n.xyzz * n.yzzx;\n"                                                               \
    "  c += vec3(dot(vorel_SHBr, b), dot(vorel_SHBg, b), dot(vorel_SHBb, b));\n"                        \
    "  c += vorel_SHC.rgb * (n.x * n.x - n.y * n.y);\n"                                                 \
    "  highp vec4 tx = vorel_4LightPosX0 - p.x, ty = vorel_4LightPosY0 - p.y, tz = vorel_4LightPosZ0 - p.z;\n" \
    "  highp vec4 sq = tx * tx + ty * ty + tz * tz;\n"                                                  \
    "  highp vec4 nl = max(vec4(0.0), (tx * n.x + ty * n.y + tz * n.z) * inversesqrt(sq));\n"            \
    "  highp vec4 d = nl / (1.0 + sq * vorel_4LightAtten0);\n"                                          \
    "  c += vorel_LightColor0.rgb * d.x + vorel_LightColor1.rgb * d.y + vorel_LightColor2.rgb * d.z"     \
    " + vorel_LightColor3.rgb * d.w;\n"                                                                 \
    "  c += _LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz));\n"                            \
    "  return c;\n"                                                                                     \
    "}\n"

#define VOREL_LIT_SPHERE_PASS(kind, stub, header, vin, vout, fin, fout, sample)                        \
    "  Pass { Cull Off ZTest Always ZWrite Off\n"                                                      \
    "    Program \"vp\" { SubProgram \"" kind " \" { Bind \"vertex\" Vertex\n"                          \
    "\"" header "\n"                                                                                   \
    "#ifdef VERTEX\n" vin " vec4 _glesVertex;\n" vout " highp vec2 q;\n"                                \
    "void main () { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); q = _glesVertex.xy; }\n"              \
    "#endif\n"                                                                                         \
    "#ifdef FRAGMENT\n" VOREL_LIT_SPHERE_UNIFORMS fin " highp vec2 q;\n" VOREL_LIT_SPHERE_BODY(sample) fout \
    "#endif\n"                                                                                         \
    "\" } }\n"                                                                                         \
    "    Program \"fp\" { SubProgram \"" kind " \" { \"" stub "\" } }\n"                              \
    "  }\n"

const char kLitSphere2[] = "Shader \"Test/Lit sphere\" {\nSubShader {\n" VOREL_LIT_SPHERE_PASS(
    "gles", "!!GLES", "!!GLES", "attribute", "varying", "varying",
    "void main () { gl_FragColor = vec4(Lit(q), 1.0); }\n", "texture2D") "}\n}\n";
const char kLitSphere3[] = "Shader \"Test/Lit sphere 3\" {\nSubShader {\n" VOREL_LIT_SPHERE_PASS(
    "gles3", "!!GLES3", "!!GLES3#version 300 es", "in", "out", "in",
    "out lowp vec4 color;\nvoid main () { color = vec4(Lit(q), 1.0); }\n", "texture") "}\n}\n";
#undef VOREL_LIT_SPHERE_PASS
#undef VOREL_LIT_SPHERE_BODY
#undef VOREL_LIT_SPHERE_UNIFORMS

struct V3
{
    double x, y, z;
};
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

class ForwardLightsPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    static const int kSize = 64;

    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        ASSERT_TRUE(GetParam() == 3 ? StartDevice30(kSize) : StartDevice(kSize));
        // The 8-bit attenuation texture, whose texels the CPU side rebuilds.
        GetGraphicsCaps().supportsTextureFormat[kTexFormatChannel16] = false;
        InitBuiltinTextures();
        m_Material = Material::CreateFromShaderText(GetParam() == 3 ? kLitSphere3 : kLitSphere2, 0);
        ASSERT_NE(m_Material, nullptr);
        ASSERT_TRUE(m_Material->GetShaderPPtr().Get()->IsSupported());
    }

    void TearDown() override
    {
        for (int id : m_GameObjects)
            if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(id))
                DestroyGameObjectHierarchy(*go);
        if (m_Material)
        {
            Object* shader = m_Material->GetShaderPPtr().Get();
            DeleteObjectLocked(m_Material);
            if (shader)
                DeleteObjectLocked(shader);
        }
        CleanupBuiltinTextures();
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }

    Light* MakeLight(int type, const Vector3f& position, const Vector3f& eulerRadians, const ColorRGBA& color,
                     float intensity, float range)
    {
        GameObject* go = GameObject::Internal_CreateGameObject("Light");
        m_GameObjects.push_back(go->GetInstanceID());
        Transform* t = go->QueryComponent<Transform>();
        t->SetPosition(position);
        t->SetRotation(EulerToQuaternion(eulerRadians));
        Light* light = static_cast<Light*>(Object::Produce(ClassID::Light, 0, kMemBaseObject, kCreateObjectDefault));
        light->Reset();
        light->ResetAfterCreate();
        go->AddComponentInternal(*light);
        light->SetType(type);
        light->SetColor(color);
        light->SetIntensity(intensity);
        light->SetRange(range);
        light->Precalc();
        return light;
    }

    // Draws the quad with the material's pass (the device's values as they stand) and reads the
    // target back, top row first.
    std::vector<uint8_t> Draw(bool addPass)
    {
        GfxDeviceGLES& d = *m_Device;
        const float clear[4] = {0, 0, 0, 1};
        d.SetViewport(0, 0, kSize, kSize);
        d.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        m_Material->SetFloat(FastPropertyName("_AddPass"), addPass ? 1.0f : 0.0f);
        EXPECT_NE(nullptr, m_Material->SetPass(0, 0));
        static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        d.ImmediateBegin(kPrimitiveQuads);
        for (const float* c : kCorners)
            d.ImmediateVertex(c[0], c[1], 0);
        d.ImmediateEnd();
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        return ReadPixelsTopDown(0, 0, kSize, kSize);
    }

    // The largest channel difference (0..255) between the picture and the CPU's colours.
    template<class Shade>
    int LargestDifference(const std::vector<uint8_t>& pixels, Shade shade, int& litPixels)
    {
        int worst = 0;
        litPixels = 0;
        for (int row = 0; row < kSize; ++row)
            for (int col = 0; col < kSize; ++col)
            {
                const double x = (col + 0.5) / kSize * 2.0 - 1.0, y = 1.0 - (row + 0.5) / kSize * 2.0;
                const double zz = 1.0 - x * x - y * y;
                // The rim, where the normal turns fastest, is left out.
                if (zz < 0.02 && zz > -0.02)
                    continue;
                double rgb[3] = {0, 0, 0};
                if (zz > 0)
                    shade(V3{x, y, std::sqrt(zz)}, rgb);
                const uint8_t* p = &pixels[(size_t(row) * kSize + col) * 4];
                bool lit = false;
                for (int c = 0; c < 3; ++c)
                {
                    const int expected = int(std::lround(std::min(std::max(rgb[c], 0.0), 1.0) * 255.0));
                    worst = std::max(worst, std::abs(expected - int(p[c])));
                    lit |= p[c] > 8;
                }
                litPixels += lit;
            }
        return worst;
    }

    GraphicsCaps m_SavedCaps;
    Material* m_Material = nullptr;
    std::vector<int> m_GameObjects;
};

Vector4f Value(const char* name) { return BuiltinVector(GetGfxDevice(), name); }
} // namespace

TEST_P(ForwardLightsPixelTest, BaseAndAddPassLightsShadeAsTheCPUFormulas)
{
    // The main directional light, four vertex point lights and the add pass's point light.
    Light* sun = MakeLight(kLightTypeDirectional, Vector3f(0, 0, 0), Vector3f(-0.5f, 0.6f, 0.0f),
                           ColorRGBA(1.0f, 0.8f, 0.6f, 1), 0.3f, 10);
    const Vector3f vertexPositions[4] = {Vector3f(2, 0, 1), Vector3f(-2, 1, 1.5f), Vector3f(0, -2, 2),
                                         Vector3f(0.5f, 2, 0.5f)};
    const ColorRGBA vertexColors[4] = {ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1), ColorRGBA(0, 0, 1, 1),
                                       ColorRGBA(1, 1, 0, 1)};
    std::vector<ActiveLight> actives(6);
    actives[0].light = sun;
    actives[0].type = kLightTypeDirectional;
    for (int i = 0; i < 4; ++i)
    {
        actives[1 + i].light = MakeLight(kLightPoint, vertexPositions[i], Vector3f(0, 0, 0), vertexColors[i], 0.2f, 6);
        actives[1 + i].type = kLightPoint;
    }
    Light* lamp = MakeLight(kLightPoint, Vector3f(0.8f, 0.6f, 1.6f), Vector3f(0, 0, 0), ColorRGBA(0.9f, 0.7f, 1, 1),
                            0.4f, 3.0f);
    actives[5].light = lamp;
    actives[5].type = kLightPoint;

    // The block: SH of a sky-coloured ambient plus one baked directional term, the main light,
    // no add lights in the block, the four vertex lights.
    std::vector<uint8_t> storage(sizeof(ForwardLightsBlock) + 4 * sizeof(const ActiveLight*));
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(storage.data());
    std::fill(block.sh, block.sh + 27, 0.0f);
    const float ambient[3] = {0.15f, 0.2f, 0.3f};
    for (int c = 0; c < 3; ++c)
        block.sh[c] = ambient[c] * 3.5449077f; // ambient × 2 sqrt(pi)
    block.sh[3 * 1 + 0] = 0.1f;                // a y term in red
    block.sh[3 * 4 + 2] = 0.05f;               // an xy term in blue
    block.sh[3 * 8 + 1] = 0.04f;               // an x² - y² term in green
    block.mainLight = &actives[0];
    block.addLightCount = 0;
    block.vertexLightCount = 4;
    block.lastAddLightBlend = 1.0f;
    block.lastVertexLightBlend = 1.0f;
    const ActiveLight** lights = reinterpret_cast<const ActiveLight**>(storage.data() + sizeof(ForwardLightsBlock));
    for (int i = 0; i < 4; ++i)
        lights[i] = &actives[1 + i];
    SetupForwardBasePassLights(block, GetGfxDevice());

    const char* const sh[7] = {"vorel_SHAr", "vorel_SHAg", "vorel_SHAb", "vorel_SHBr", "vorel_SHBg", "vorel_SHBb",
                               "vorel_SHC"};
    Vector4f shv[7];
    for (int i = 0; i < 7; ++i)
        shv[i] = Value(sh[i]);
    const Vector4f px = Value("vorel_4LightPosX0"), py = Value("vorel_4LightPosY0"), pz = Value("vorel_4LightPosZ0"),
                   at = Value("vorel_4LightAtten0");
    Vector4f colors[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = Value(("vorel_LightColor" + std::to_string(i)).c_str());
    const Vector4f sunDir = Value("_WorldSpaceLightPos0"), sunColor = Value("_LightColor0");
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(vertexPositions[i], Vector3f(px[i], py[i], pz[i])) << i;
        EXPECT_FLOAT_EQ(LightQuadraticAttenuation(6.0f), at[i]) << i;
    }
    EXPECT_GT(colors[3].x, 0.0f);
    EXPECT_GT(sunColor.x, 0.0f);

    int lit = 0;
    const std::vector<uint8_t> base = Draw(false);
    const int baseDifference = LargestDifference(
        base,
        [&](const V3& n, double rgb[3]) {
            const double vb[4] = {n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x};
            for (int c = 0; c < 3; ++c)
            {
                const Vector4f& a = shv[c];
                const Vector4f& b = shv[3 + c];
                rgb[c] = a.x * n.x + a.y * n.y + a.z * n.z + a.w + b.x * vb[0] + b.y * vb[1] + b.z * vb[2] +
                         b.w * vb[3] + shv[6][c] * (n.x * n.x - n.y * n.y);
            }
            for (int i = 0; i < 4; ++i)
            {
                const V3 t{px[i] - n.x, py[i] - n.y, pz[i] - n.z};
                const double sq = Dot(t, t);
                const double nl = std::max(0.0, Dot(t, n) / std::sqrt(sq));
                const double d = nl / (1.0 + sq * at[i]);
                for (int c = 0; c < 3; ++c)
                    rgb[c] += colors[i][c] * d;
            }
            const double s = std::max(0.0, Dot(n, V3{sunDir.x, sunDir.y, sunDir.z}));
            for (int c = 0; c < 3; ++c)
                rgb[c] += sunColor[c] * s;
        },
        lit);
    EXPECT_LE(baseDifference, 2);
    EXPECT_GT(lit, kSize * kSize / 2);

    // The add pass: the point light through its light matrix and the attenuation texture.
    SetupForwardAddPassLight(actives[5], 1.0f, GetGfxDevice());
    // A point light's matrix takes a world point to its offset from the light over the range.
    const Matrix4x4f m = BuiltinMatrix(GetGfxDevice(), "_LightMatrix0");
    const Vector3f probe = m.MultiplyPoint3(Vector3f(0.8f + 1.5f, 0.6f - 0.75f, 1.6f + 3.0f));
    EXPECT_NEAR(0.5f, probe.x, 1e-5f);
    EXPECT_NEAR(-0.25f, probe.y, 1e-5f);
    EXPECT_NEAR(1.0f, probe.z, 1e-5f);
    const Vector4f lampPos = Value("_WorldSpaceLightPos0"), lampColor = Value("_LightColor0");
    EXPECT_EQ(Vector4f(0.8f, 0.6f, 1.6f, 1.0f), lampPos);
    // The texels of the 8-bit attenuation texture, sampled linearly with clamping.
    std::vector<double> texels(1024);
    for (int x = 0; x < 1024; ++x)
    {
        const double t = double(x) / 1024.0;
        double f = 1.0 / (1.0 + 25.0 * t);
        if (t >= 0.64)
            f *= 1.0 - (t - 0.64) / 0.36;
        texels[size_t(x)] = double(uint8_t(std::min(std::max(float(f), 0.0f), 1.0f) * 255.0f + 0.5f)) / 255.0;
    }
    auto attenuation = [&](double u) {
        const double s = std::min(std::max(u, 0.0), 1.0) * 1024.0 - 0.5;
        const int i0 = std::max(0, std::min(1023, int(std::floor(s))));
        const int i1 = std::min(1023, i0 + 1);
        const double f = std::min(std::max(s - std::floor(s), 0.0), 1.0);
        return s < 0 ? texels[0] : texels[size_t(i0)] * (1.0 - f) + texels[size_t(i1)] * f;
    };
    const std::vector<uint8_t> add = Draw(true);
    const int addDifference = LargestDifference(
        add,
        [&](const V3& n, double rgb[3]) {
            const Vector3f lc = m.MultiplyPoint3(Vector3f(float(n.x), float(n.y), float(n.z)));
            const double a = attenuation(double(lc.x) * lc.x + double(lc.y) * lc.y + double(lc.z) * lc.z);
            V3 l{lampPos.x - n.x, lampPos.y - n.y, lampPos.z - n.z};
            const double len = std::sqrt(Dot(l, l));
            l = V3{l.x / len, l.y / len, l.z / len};
            const double s = std::max(0.0, Dot(n, l)) * a;
            for (int c = 0; c < 3; ++c)
                rgb[c] = lampColor[c] * s;
        },
        lit);
    EXPECT_LE(addDifference, 2);
    EXPECT_GT(lit, kSize * kSize / 8);
}

INSTANTIATE_TEST_SUITE_P(Levels, ForwardLightsPixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
