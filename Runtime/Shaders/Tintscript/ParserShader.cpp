#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cstdio>
#include <cstring>

ParserColorValue::ParserColorValue()
    : r(MakeParserFloatValue(0.0f)), g(MakeParserFloatValue(0.0f)), b(MakeParserFloatValue(0.0f)),
      a(MakeParserFloatValue(0.0f)), property(-1)
{
}

ParserColorValue::ParserColorValue(float r_, float g_, float b_, float a_)
    : r(MakeParserFloatValue(r_)), g(MakeParserFloatValue(g_)), b(MakeParserFloatValue(b_)),
      a(MakeParserFloatValue(a_)), property(-1)
{
}

// ---- Channel bindings ----

void ParserChannelBindings::Clear()
{
    for (int32_t& s : source)
        s = -1;
    targetMask = 0;
    sourceMask = 0;
}

bool ValidateChannelBinding(int source, int target, ShaderErrors& errors)
{
    const bool texcoordTarget = target >= 4 && target <= 12;
    if (target == 0 || (target >= 13 && target <= 28))
        return true;
    if ((source == 0 && target == 1) || (source == 1 && target == 3) || (source == 2 && target == 2))
        return true;
    if ((source == 3 || source == 4 || source == 5) && texcoordTarget)
        return true;
    char message[64];
    std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
    errors.AddShaderError(message, 0, false);
    return false;
}

void ParserChannelBindings::Bind(int s, int t, bool validate, ShaderErrors& errors)
{
    if (validate && !ValidateChannelBinding(s, t, errors))
        return;
    // Unvalidated sub-program bindings may name any target the scanner produces (0-28).
    if (t > 0 && t < kTargetCount)
    {
        source[t] = s;
        targetMask |= 1u << t;
    }
    if (s >= 0 && s < 32)
        sourceMask |= 1u << s;
}

void ParserChannelBindings::Merge(const ParserChannelBindings& other)
{
    for (int i = 0; i < kTargetCount; ++i)
    {
        const int s = other.source[i];
        if (s == -1)
            continue;
        if (i != 0)
        {
            source[i] = s;
            targetMask |= 1u << i;
        }
        if (s >= 0 && s < 32)
            sourceMask |= 1u << s;
    }
}

// ---- Scope state ----

ParserRenderState::ParserRenderState()
    : m_Lighting(false), m_SeparateSpecular(false), m_FogMode(0), m_GpuProgramID(0), m_ColorMaterial(0)
{
    ParserFloatValue* values[] = {
        &m_ZTest, &m_ZWrite, &m_AlphaTestFunc, &m_AlphaTestRef, &m_Shininess, &m_Cull, &m_OffsetFactor,
        &m_OffsetUnits, &m_AlphaToMask, &m_SrcBlend, &m_DstBlend, &m_SrcBlendAlpha, &m_DstBlendAlpha,
        &m_BlendOp, &m_BlendOpAlpha, &m_ColorMask, &m_StencilReadMask, &m_StencilWriteMask, &m_StencilRef,
        &m_FogStart, &m_FogEnd, &m_FogDensity};
    for (ParserFloatValue* v : values)
        *v = MakeParserFloatValue(0.0f);
    for (ParserStencilFace* face : {&m_Stencil, &m_StencilFront, &m_StencilBack})
        face->passOp = face->failOp = face->zFailOp = face->compare = MakeParserFloatValue(0.0f);
}

void ParserShaderState::SetDefaults()
{
    m_Name.clear();
    m_ZTest = MakeParserFloatValue(4);
    m_ZWrite = MakeParserFloatValue(1);
    m_AlphaTestFunc = MakeParserFloatValue(0);
    m_AlphaTestRef = MakeParserFloatValue(0);
    m_Shininess = MakeParserFloatValue(0);
    m_Cull = MakeParserFloatValue(2);
    m_OffsetFactor = m_OffsetUnits = MakeParserFloatValue(0);
    m_Lighting = false;
    m_AlphaToMask = MakeParserFloatValue(0);
    m_SrcBlend = m_SrcBlendAlpha = MakeParserFloatValue(1);
    m_DstBlend = m_DstBlendAlpha = MakeParserFloatValue(0);
    m_BlendOp = m_BlendOpAlpha = MakeParserFloatValue(0);
    m_ColorMask = MakeParserFloatValue(15);
    m_Color = m_Diffuse = m_Ambient = m_Specular = m_Emission = ParserColorValue(0, 0, 0, 1);
    m_SeparateSpecular = false;
    for (ParserStencilFace* face : {&m_Stencil, &m_StencilFront, &m_StencilBack})
    {
        face->passOp = face->failOp = face->zFailOp = MakeParserFloatValue(0);
        face->compare = MakeParserFloatValue(8);
    }
    m_StencilReadMask = m_StencilWriteMask = MakeParserFloatValue(255);
    m_StencilRef = MakeParserFloatValue(0);
    m_FogStart = MakeParserFloatValue(0, FastPropertyName("vorel_FogStart").index);
    m_FogEnd = MakeParserFloatValue(0, FastPropertyName("vorel_FogEnd").index);
    m_FogDensity = MakeParserFloatValue(0, FastPropertyName("vorel_FogDensity").index);
    m_FogColor = ParserColorValue(0, 0, 0, 0);
    m_FogColor.property = FastPropertyName("vorel_FogColor").index;
    m_FogMode = -1;
    m_GpuProgramID = -1;
    m_ColorMaterial = 0;
    m_Channels.Clear();
    m_Tags.clear();
    m_LOD = 0;
}

// ---- Sub-programs ----

ParserSubProgram::ParserSubProgram()
{
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    m_KeywordMask[0] = m_KeywordMask[1] = 0;
    for (const std::string& name : names)
    {
        const int index = ShaderKeywordMap::Create(name);
        if (index >= 0 && index < 64)
            m_KeywordMask[index >> 5] |= 1u << (index & 31);
    }
}

void ParserSubProgram::AddConstantBuffer(const std::string& name, int size)
{
    ParserConstantBuffer buffer;
    buffer.m_Name = name;
    buffer.m_Size = size;
    m_ConstantBuffers.push_back(std::move(buffer));
}

void ParserSubProgram::AddConstantBufferBinding(const std::string& name, int index)
{
    m_ConstantBufferBindings.push_back(ParserConstantBufferBinding{name, index});
}

void ParserSubProgram::AddVectorParam(int type, int index, int dimension, const std::string& name)
{
    std::vector<ParserVectorParam>& list = m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams;
    list.push_back(ParserVectorParam{name, type, index, dimension});
}

void ParserSubProgram::AddMatrixParam(int index, const std::string& name, int rows)
{
    std::vector<ParserMatrixParam>& list = m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams;
    list.push_back(ParserMatrixParam{name, index, rows});
}

void ParserSubProgram::AddTextureParam(int index, const std::string& name, int dimension, int sampler)
{
    m_TextureParams.push_back(ParserTextureParam{name, index, sampler, dimension});
}

void DeleteParserProgram(ParserProgram* program)
{
    if (!program)
        return;
    for (ParserSubProgram* sub : *program)
        delete sub;
    delete program;
}

// ---- Tree records ----

namespace Tintscript
{
ParserProperty::ParserProperty(const std::string& name, const std::string& description, ParserPropertyType type,
                               const std::vector<std::string>& attributes)
    : m_Name(name), m_Description(description), m_Type(type), m_Flags(0), m_DefaultValue{0, 0, 0, 0}
{
    for (const std::string& attribute : attributes)
    {
        if (StrICmp(attribute.c_str(), "HideInInspector") == 0)
            m_Flags |= kHideInInspector;
        else if (StrICmp(attribute.c_str(), "PerRendererData") == 0)
            m_Flags |= kPerRendererData;
        else
            m_Attributes.push_back(attribute);
    }
}

void ParserShader::AddColorProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                    const std::vector<std::string>& attributes, const float value[4])
{
    list.emplace_back(name, description, kParserPropertyColor, attributes);
    std::memcpy(list.back().m_DefaultValue, value, sizeof(float) * 4);
}

void ParserShader::AddVectorProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                     const std::vector<std::string>& attributes, const float value[4])
{
    list.emplace_back(name, description, kParserPropertyVector, attributes);
    std::memcpy(list.back().m_DefaultValue, value, sizeof(float) * 4);
}

void ParserShader::AddFloatProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                    const std::vector<std::string>& attributes, float value)
{
    list.emplace_back(name, description, kParserPropertyFloat, attributes);
    list.back().m_DefaultValue[0] = value;
}

void ParserShader::AddRangeProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                    const std::vector<std::string>& attributes, float value, float minimum, float maximum)
{
    list.emplace_back(name, description, kParserPropertyRange, attributes);
    float* v = list.back().m_DefaultValue;
    v[0] = value;
    v[1] = minimum;
    v[2] = maximum;
}

void ParserShader::AddTextureProperty(ParserPropertyList& list, const std::string& name, const std::string& description,
                                      const std::vector<std::string>& attributes, const ParserTexEnvDefault& texDefault)
{
    list.emplace_back(name, description, kParserPropertyTexture, attributes);
    list.back().m_TexDefault = texDefault;
}

ParserPass::ParserPass() : ParserBasePass(kNormalPass)
{
    for (ParserProgram*& program : m_Programs)
        program = nullptr;
}

ParserPass::~ParserPass()
{
    for (ParserProgram* program : m_Programs)
        DeleteParserProgram(program);
}

ParserSubShader::~ParserSubShader()
{
    for (ParserBasePass* pass : m_Passes)
        delete pass;
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* subShader : m_SubShaders)
        delete subShader;
}

// ---- Runtime start-up and clean-up ----

namespace
{
bool g_ShaderRuntimeInitialized = false;
}

void InitShaderRuntime()
{
    if (g_ShaderRuntimeInitialized)
        return;
    g_ShaderRuntimeInitialized = true;
    g_GlobalMaximumLOD = 2147483647;
    CreateGlobalProperties();
}

void CleanupShaderRuntime()
{
    DestroyGlobalProperties();
    CleanupShaderNameTables();
    g_CurrentShaderName.clear();
    g_CurrentShaderName.shrink_to_fit();
    g_ShaderRuntimeInitialized = false;
}
} // namespace Tintscript

// ---- Tag registry and API filter ----

namespace
{
struct TagNameLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};

std::map<std::string, int32_t, TagNameLess>& TagRegistry()
{
    // Built on first use (never by a static initialiser) and emptied by the clean-up.
    static std::map<std::string, int32_t, TagNameLess>* registry = new std::map<std::string, int32_t, TagNameLess>();
    return *registry;
}
} // namespace

int32_t GetShaderTagID(const std::string& name)
{
    auto& registry = TagRegistry();
    auto it = registry.find(name);
    if (it != registry.end())
        return it->second;
    const int32_t id = static_cast<int32_t>(registry.size());
    registry.emplace(name, id);
    return id;
}

int32_t FindShaderTagID(const std::string& name)
{
    auto& registry = TagRegistry();
    auto it = registry.find(name);
    return it == registry.end() ? -1 : it->second;
}

std::string GetShaderTagName(int32_t id)
{
    for (const auto& entry : TagRegistry())
        if (entry.second == id)
            return entry.first;
    return "<unknown tag>";
}

bool IsSubProgramForOtherAPI(int apiType, const char* name)
{
    if (!name)
        return false;
    const char* marker = nullptr;
    switch (apiType)
    {
        case 0: marker = "opengl"; break;
        case 8: marker = "gles "; break;
        case 10: marker = "glesdesktop "; break;
        default: return false;
    }
    return std::strstr(name, marker) == nullptr;
}

void CleanupShaderNameTables()
{
    CleanupFastPropertyNames();
    TagRegistry().clear();
    ShaderKeywordMap::Cleanup();
}

void RegisterShaderNameTableCleanup()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddStaticInitCleanupCallbacks(nullptr, &CleanupShaderNameTables, 0);
}
