#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cmath>
#include <cstring>

namespace BuiltinParamsDetail
{
const char* const kVectorNames[kShaderVecCount] = {
    "vorel_LightColor0", "vorel_LightColor1", "vorel_LightColor2", "vorel_LightColor3",
    "vorel_LightColor4", "vorel_LightColor5", "vorel_LightColor6", "vorel_LightColor7",
    "vorel_LightPosition0", "vorel_LightPosition1", "vorel_LightPosition2", "vorel_LightPosition3",
    "vorel_LightPosition4", "vorel_LightPosition5", "vorel_LightPosition6", "vorel_LightPosition7",
    "vorel_SpotDirection0", "vorel_SpotDirection1", "vorel_SpotDirection2", "vorel_SpotDirection3",
    "vorel_SpotDirection4", "vorel_SpotDirection5", "vorel_SpotDirection6", "vorel_SpotDirection7",
    "vorel_LightAtten0", "vorel_LightAtten1", "vorel_LightAtten2", "vorel_LightAtten3",
    "vorel_LightAtten4", "vorel_LightAtten5", "vorel_LightAtten6", "vorel_LightAtten7",
    "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "_LightPositionRange", "vorel_Ambient",
    "vorel_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
    "_LightShadowData", "vorel_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "vorel_ShadowSplitSpheres0", "vorel_ShadowSplitSpheres1", "vorel_ShadowSplitSpheres2",
    "vorel_ShadowSplitSpheres3", "vorel_ShadowSplitSqRadii", "vorel_ShadowFadeCenterAndType",
    "vorel_SHAr", "vorel_SHAg", "vorel_SHAb", "vorel_SHBr", "vorel_SHBg", "vorel_SHBb", "vorel_SHC",
    "_Time", "_SinTime", "_CosTime", "_PiTime", "vorel_DeltaTime", "vorel_4LightPosX0",
    "vorel_4LightPosY0", "vorel_4LightPosZ0", "vorel_4LightAtten0", "vorel_LightmapST",
    "vorel_FogStart", "vorel_FogEnd", "vorel_FogDensity", "vorel_FogColor", "vorel_ColorSpaceGrey",
    "vorel_NPOTScale", "vorel_CameraWorldClipPlanes0", "vorel_CameraWorldClipPlanes1",
    "vorel_CameraWorldClipPlanes2", "vorel_CameraWorldClipPlanes3", "vorel_CameraWorldClipPlanes4",
    "vorel_CameraWorldClipPlanes5", "white_TexelSize", "black_TexelSize", "red_TexelSize",
    "gray_TexelSize", "grey_TexelSize", "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize",
    "bump_TexelSize", "lightmap_TexelSize", "vorel_Lightmap_TexelSize", "vorel_LightmapInd_TexelSize",
    "vorel_LightmapThird_TexelSize", "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize",
    "_DitherMaskLOD_TexelSize", "vorel_RandomRotation16_TexelSize", "_glesFFColor",
    "_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2", "_glesTextureEnvColor3",
    "_glesTextureEnvColor4", "_glesTextureEnvColor5", "_glesTextureEnvColor6", "_glesTextureEnvColor7",
    "_glesFrontMaterial.emission", "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse",
    "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess", "_glesAlphaTestReference",
    "_glesFogColor", "_glesFogParams"};

struct Alias
{
    const char* name;
    int index;
};

const Alias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3}, {"glstate_light0_position", 8}, {"glstate_light1_position", 9},
    {"glstate_light2_position", 10}, {"glstate_light3_position", 11},
    {"glstate_light0_attenuation", 24}, {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19}};

const char* const kMatrixNames[kShaderMatCount] = {
    "vorel_MatrixV", "glstate_matrix_projection", "vorel_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "vorel_LightmapMatrix",
    "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0"};

const Alias kMatrixAliases[] = {{"vorel_World2Shadow", 5}, {"vorel_World2Shadow0", 5},
                                {"vorel_World2Shadow1", 6}, {"vorel_World2Shadow2", 7},
                                {"vorel_World2Shadow3", 8}};

const char* const kTexEnvNames[kShaderTexEnvCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "vorel_Lightmap", "vorel_LightmapInd", "vorel_LightmapThird", "_DitherMaskLOD",
    "vorel_RandomRotation16"};

const char* const kInstanceMatrixNames[kShaderInstanceMatCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0", "glstate_matrix_texture1", "glstate_matrix_texture2",
    "glstate_matrix_texture3", "glstate_matrix_texture4", "glstate_matrix_texture5",
    "glstate_matrix_texture6", "glstate_matrix_texture7", "_glesNormalMatrix"};

const char* const kInstanceVectorNames[kShaderInstanceVecCount] = {"vorel_Scale"};

// One sorted (name, index) array per list.
struct NameLookup
{
    std::vector<Alias> entries;

    void Fill(const char* const* names, int count, const Alias* aliases, int aliasCount)
    {
        entries.clear();
        entries.reserve(count + aliasCount);
        for (int i = 0; i < count; ++i)
            entries.push_back(Alias{names[i], i});
        for (int i = 0; i < aliasCount; ++i)
            entries.push_back(aliases[i]);
        std::sort(entries.begin(), entries.end(),
                  [](const Alias& a, const Alias& b) { return strcmp(a.name, b.name) < 0; });
    }

    bool Find(const char* name, int& index) const
    {
        // Sorted: a binary search finds the one equal entry (names in one list are distinct).
        size_t lo = 0, hi = entries.size();
        while (lo < hi)
        {
            const size_t mid = (lo + hi) / 2;
            const int c = strcmp(entries[mid].name, name);
            if (c == 0)
            {
                index = entries[mid].index;
                return true;
            }
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return false;
    }
};

struct NameLookups
{
    NameLookup instanceMatrices, instanceVectors, vectors, matrices, texEnvs;
};

NameLookups* g_Lookups = nullptr;

bool FindIn(NameLookup NameLookups::*which, const char* name, int& index)
{
    if (g_Lookups == nullptr || name == nullptr)
        return false;
    return (g_Lookups->*which).Find(name, index);
}
} // namespace BuiltinParamsDetail

using namespace BuiltinParamsDetail;

void InitBuiltinShaderParamNames()
{
    if (g_Lookups != nullptr)
        return;
    g_Lookups = new NameLookups();
    g_Lookups->instanceMatrices.Fill(kInstanceMatrixNames, kShaderInstanceMatCount, nullptr, 0);
    g_Lookups->instanceVectors.Fill(kInstanceVectorNames, kShaderInstanceVecCount, nullptr, 0);
    g_Lookups->vectors.Fill(kVectorNames, kShaderVecCount, kVectorAliases,
                            (int)(sizeof(kVectorAliases) / sizeof(kVectorAliases[0])));
    g_Lookups->matrices.Fill(kMatrixNames, kShaderMatCount, kMatrixAliases,
                             (int)(sizeof(kMatrixAliases) / sizeof(kMatrixAliases[0])));
    g_Lookups->texEnvs.Fill(kTexEnvNames, kShaderTexEnvCount, nullptr, 0);
}

void CleanupBuiltinShaderParamNames()
{
    delete g_Lookups;
    g_Lookups = nullptr;
}

bool IsBuiltinVectorParam(const char* name, int& index) { return FindIn(&NameLookups::vectors, name, index); }
bool IsBuiltinMatrixParam(const char* name, int& index) { return FindIn(&NameLookups::matrices, name, index); }

int FindBuiltinVectorParam(const char* name)
{
    int index = -1;
    return IsBuiltinVectorParam(name, index) ? index : -1;
}

int FindBuiltinMatrixParam(const char* name)
{
    int index = -1;
    return IsBuiltinMatrixParam(name, index) ? index : -1;
}
bool IsBuiltinTexEnvParam(const char* name, int& index) { return FindIn(&NameLookups::texEnvs, name, index); }
bool IsPerObjectMatrixParam(const char* name, int& index) { return FindIn(&NameLookups::instanceMatrices, name, index); }
bool IsPerObjectVectorParam(const char* name, int& index) { return FindIn(&NameLookups::instanceVectors, name, index); }

const char* GetBuiltinVectorParamName(int index) { return kVectorNames[index]; }
const char* GetBuiltinMatrixParamName(int index) { return kMatrixNames[index]; }
const char* GetBuiltinTexEnvParamName(int index) { return kTexEnvNames[index]; }
const char* GetPerObjectMatrixParamName(int index) { return kInstanceMatrixNames[index]; }
const char* GetPerObjectVectorParamName(int index) { return kInstanceVectorNames[index]; }

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    memset(m_Vectors, 0, sizeof(m_Vectors));
    memset(m_Matrices, 0, sizeof(m_Matrices));
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLight0Position + i].x = 1.0f;
    m_ScaleVector = Vector4f(0, 0, 0, 0);
}

void BuiltinShaderParamValues::SetVectorParamByName(const char* name, const Vector4f& v)
{
    const int index = FindBuiltinVectorParam(name);
    if (index >= 0)
        m_Vectors[index] = v;
}

void BuiltinShaderParamValues::SetMatrixParamByName(const char* name, const Matrix4x4f& m)
{
    const int index = FindBuiltinMatrixParam(name);
    if (index >= 0)
        m_Matrices[index] = m;
}

BuiltinShaderParamIndices::BuiltinShaderParamIndices()
{
    for (MatrixParamData& d : mat)
    {
        d.gpuIndex = -1;
        d.rows = 0;
        d.cols = 0;
        d.constantBuffer = -1;
    }
}

bool BuiltinShaderParamIndices::SetMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbID)
{
    int index;
    if (!IsPerObjectMatrixParam(name, index))
        return false;
    MatrixParamData& d = mat[index];
    d.gpuIndex = gpuIndex;
    d.rows = (int16_t)rows;
    d.cols = (int16_t)cols;
    d.constantBuffer = cbID;
    return true;
}

bool BuiltinShaderParamIndices::SetVectorParam(const char* name, int gpuIndex, int dim, int cbID)
{
    int index;
    if (!IsPerObjectVectorParam(name, index))
        return false;
    MatrixParamData& d = mat[kShaderInstanceVecScale];
    d.gpuIndex = gpuIndex;
    d.rows = (int16_t)dim;
    d.constantBuffer = cbID;
    return true;
}

namespace BuiltinParamsDetail
{
// The natural target of each source channel.
const int kNaturalTarget[kShaderChannelCount] = {1, 3, 2, 5, 6, 7};

bool IsNaturalPair(int source, int target)
{
    return source >= 0 && source < kShaderChannelCount && kNaturalTarget[source] == target;
}
} // namespace BuiltinParamsDetail

ChannelAssigns::ChannelAssigns() : m_TargetMap(0), m_SourceMap(0), m_DirectlyWired(true)
{
    memset(m_Channels, 255, sizeof(m_Channels));
}

void ChannelAssigns::Bind(int source, int target)
{
    if (target != 0 && target >= 0 && target < kVertexCompCount)
    {
        m_Channels[target] = (uint8_t)source;
        if (target < 32)
            m_TargetMap |= 1u << target;
    }
    if (source >= 0 && source < 32)
        m_SourceMap |= 1u << source;
    if (m_DirectlyWired)
        m_DirectlyWired = IsNaturalPair(source, target);
}

void ChannelAssigns::Unbind(int target)
{
    if (target < 0 || target >= kVertexCompCount)
        return;
    m_TargetMap &= ~(1u << target);
    m_Channels[target] = 255;
    RecalculateIsDirect();
}

void ChannelAssigns::RecalculateIsDirect()
{
    m_DirectlyWired = true;
    for (int t = 0; t < kVertexCompCount; ++t)
    {
        if (m_Channels[t] == 255)
            continue;
        if (!IsNaturalPair(m_Channels[t], t))
            m_DirectlyWired = false;
    }
}

bool ChannelAssigns::operator==(const ChannelAssigns& other) const
{
    return m_TargetMap == other.m_TargetMap && m_SourceMap == other.m_SourceMap &&
           memcmp(m_Channels, other.m_Channels, sizeof(m_Channels)) == 0;
}

int GetShaderChannelFromName(const std::string& name)
{
    static const char* const kChannelNames[kShaderChannelCount] = {"VERTEX", "NORMAL", "COLOR",
                                                                  "TEXCOORD", "TEXCOORD1", "TANGENT"};
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (upper == kChannelNames[i])
            return i;
    return -1;
}

void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesGLClipSpace, bool invertY)
{
    if (usesGLClipSpace)
        return;
    if (invertY)
    {
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    m[2] = 0.5f * m[2] + 0.5f * m[3];
    m[6] = 0.5f * m[6] + 0.5f * m[7];
    m[10] = 0.5f * m[10] + 0.5f * m[11];
    m[14] = 0.5f * m[14] + 0.5f * m[15];
}

void ComputeVertexLightValues(GfxDevice& device, int light, const GfxVertexLight& data)
{
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    const Matrix4x4f& view = params.GetMatrixParam(kShaderMatView);

    params.SetVectorParam(kShaderVecLight0Diffuse + light,
                          Vector4f(data.color[0], data.color[1], data.color[2], data.color[3]));

    const Vector3f pos(data.position[0], data.position[1], data.position[2]);
    if (data.type == kLightDirectional)
    {
        const Vector3f d = view.MultiplyVector3(pos);
        params.SetVectorParam(kShaderVecLight0Position + light, Vector4f(-d.x, -d.y, -d.z, 0.0f));
    }
    else
    {
        const Vector3f p = view.MultiplyPoint3(pos);
        params.SetVectorParam(kShaderVecLight0Position + light, Vector4f(p.x, p.y, p.z, 1.0f));
    }

    const float rangeSq = data.range * data.range;
    if (data.spotAngle > 0.0f)
    {
        const Vector3f s = view.MultiplyVector3(
            Vector3f(data.spotDirection[0], data.spotDirection[1], data.spotDirection[2]));
        params.SetVectorParam(kShaderVecLight0SpotDirection + light, Vector4f(-s.x, -s.y, -s.z, 0.0f));
        const float radians = data.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
        const float cosHalf = cosf(radians * 0.5f);
        const float cosQuarter = cosf(radians * 0.25f);
        const float diff = cosQuarter - cosHalf;
        params.SetVectorParam(kShaderVecLight0Atten + light,
                              Vector4f(cosHalf, diff == 0.0f ? 1.0f : 1.0f / diff, data.quadAtten, rangeSq));
    }
    else
    {
        params.SetVectorParam(kShaderVecLight0SpotDirection + light, Vector4f(0, 0, 1, 0));
        params.SetVectorParam(kShaderVecLight0Atten + light, Vector4f(-1.0f, 1.0f, data.quadAtten, rangeSq));
    }
}
