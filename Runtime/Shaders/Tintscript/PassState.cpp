#include "Runtime/Shaders/Tintscript/PassState.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/GraphicsHelper.h"

#include <climits>
#include <cmath>

namespace Tintscript
{
namespace PassStateDetail
{
inline ParserFloatValue CopyFloat(const ParserFloatValue& v)
{
    return v.property == -1 ? MakeParserFloatValue(v.value, -1) : MakeParserFloatValue(0.0f, v.property);
}

ParserColorValue CopyColor(const ParserColorValue& v)
{
    ParserColorValue out;
    if (v.property != -1)
    {
        out.r = out.g = out.b = out.a = MakeParserFloatValue(0.0f, -1);
        out.property = v.property;
    }
    else
    {
        out.r = CopyFloat(v.r);
        out.g = CopyFloat(v.g);
        out.b = CopyFloat(v.b);
        out.a = CopyFloat(v.a);
        out.property = -1;
    }
    return out;
}

inline PassStencilFace CopyFace(const ParserStencilFace& f)
{
    PassStencilFace out;
    out.comparison = CopyFloat(f.compare);
    out.passOp = CopyFloat(f.passOp);
    out.failOp = CopyFloat(f.failOp);
    out.zFailOp = CopyFloat(f.zFailOp);
    return out;
}

inline PassStencilFace DefaultFace()
{
    PassStencilFace f;
    f.comparison = MakeParserFloatValue((float)kFuncAlways);
    f.passOp = f.failOp = f.zFailOp = MakeParserFloatValue((float)kStencilOpKeep);
    return f;
}

inline bool IsOrdinaryName(int32_t name)
{
    return name != -1 && (uint32_t)name < kBuiltinVectorFlag;
}

void RegisterFloat(const ParserFloatValue& v, DynamicArray<FastPropertyName>& list, GpuProgramPropertySet& set)
{
    RegisterPassProperty(v.property, 4, &list, set);
}

void RegisterColor(const ParserColorValue& v, DynamicArray<FastPropertyName>& list, GpuProgramPropertySet& set)
{
    if (v.property != -1)
    {
        RegisterPassProperty(v.property, 16, &list, set);
        return;
    }
    RegisterFloat(v.r, list, set);
    RegisterFloat(v.g, list, set);
    RegisterFloat(v.b, list, set);
    RegisterFloat(v.a, list, set);
}

inline int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

inline int ReadInt(const ParserFloatValue& v, const PropertySheet* sheet)
{
    return SaturateToInt(ReadFloatValue(v, sheet));
}

inline bool IsDefaultFace(const PassStencilFace& f)
{
    return f.comparison.property == -1 && f.comparison.value == (float)kFuncAlways && f.passOp.property == -1 &&
           f.passOp.value == 0.0f && f.failOp.property == -1 && f.failOp.value == 0.0f && f.zFailOp.property == -1 &&
           f.zFailOp.value == 0.0f;
}

void AddStateName(const ParserFloatValue& v, const PropertySheet* defaults, PassState& state)
{
    if (!IsOrdinaryName(v.property))
        return;
    FastPropertyName name;
    name.index = v.property;
    bool present = false;
    for (const FastPropertyName& n : state.m_StatePropertyNames)
        present = present || n == name;
    if (!present)
        state.m_StatePropertyNames.push_back(name);
    if (defaults == nullptr || defaults->GetFloats().find(name) == defaults->GetFloats().end())
        state.m_StateUsesExternalProperties = true;
}

// Value buffers of one SetShadersWithProperties call live here when they fit.
const size_t kStackValueBytes = 2048;
} // namespace PassStateDetail

using namespace PassStateDetail;

int32_t SaturateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return (int32_t)value;
}

float ReadFloatValue(const ParserFloatValue& value, const PropertySheet* sheet)
{
    if (value.property == -1)
        return value.value;
    FastPropertyName name;
    name.index = value.property;
    return PropertySheet::GetFloatValue(sheet, name);
}

void ReadColorValue(const ParserColorValue& value, const PropertySheet* sheet, float out[4])
{
    if (value.property != -1)
    {
        FastPropertyName name;
        name.index = value.property;
        const Vector4f& v = PropertySheet::GetVectorValue(sheet, name);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        out[3] = v.w;
        return;
    }
    out[0] = ReadFloatValue(value.r, sheet);
    out[1] = ReadFloatValue(value.g, sheet);
    out[2] = ReadFloatValue(value.b, sheet);
    out[3] = ReadFloatValue(value.a, sheet);
}

void RegisterPassProperty(int32_t name, uint32_t size, DynamicArray<FastPropertyName>* list, GpuProgramPropertySet& set)
{
    if (!IsOrdinaryName(name))
        return;
    if (set.names.insert(name).second)
        set.byteTotal += size;
    if (list == nullptr)
        return;
    for (const FastPropertyName& n : *list)
        if (n.index == name)
            return;
    FastPropertyName n;
    n.index = name;
    list->push_back(n);
}

PassState::PassState()
    : m_StateObjects(kMemShader), m_Lighting(false), m_SeparateSpecular(false), m_FogMode(0), m_ColorMaterial(0),
      m_Programs{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, m_HasUnsupportedProgram(false),
      m_StatePropertyNames(kMemShader), m_StateUsesExternalProperties(false)
{
    const ParserFloatValue zero = MakeParserFloatValue(0.0f, -1);
    m_AlphaTestRef = m_Shininess = m_StencilRef = zero;
    m_FogStart = zero;
    m_FogEnd = m_FogDensity = MakeParserFloatValue(1.0f, -1);
    m_Color = m_Diffuse = m_Ambient = m_Specular = m_Emission = m_FogColor = ParserColorValue(0, 0, 0, 1);
    m_SrcBlend = m_DstBlend = m_SrcBlendAlpha = m_DstBlendAlpha = m_BlendOp = m_BlendOpAlpha = zero;
    m_ColorMask = m_AlphaTestFunc = m_AlphaToMask = m_ZWrite = m_ZTest = m_Cull = zero;
    m_OffsetUnits = m_OffsetFactor = zero;
    m_StencilReadMask = m_StencilWriteMask = MakeParserFloatValue(255.0f, -1);
    m_Stencil = m_StencilFront = m_StencilBack = DefaultFace();
}

PassState::~PassState()
{
    ReleasePrograms();
}

void PassState::CopyFrom(const ParserRenderState& s, DynamicArray<FastPropertyName>& list, GpuProgramPropertySet& set)
{
    m_Shininess = CopyFloat(s.m_Shininess);
    RegisterFloat(m_Shininess, list, set);
    m_Lighting = s.m_Lighting;
    m_Color = CopyColor(s.m_Color);
    m_Diffuse = CopyColor(s.m_Diffuse);
    m_Ambient = CopyColor(s.m_Ambient);
    m_Specular = CopyColor(s.m_Specular);
    m_Emission = CopyColor(s.m_Emission);
    RegisterColor(m_Color, list, set);
    RegisterColor(m_Diffuse, list, set);
    RegisterColor(m_Ambient, list, set);
    RegisterColor(m_Specular, list, set);
    RegisterColor(m_Emission, list, set);
    m_SeparateSpecular = s.m_SeparateSpecular;
    m_FogStart = CopyFloat(s.m_FogStart);
    m_FogEnd = CopyFloat(s.m_FogEnd);
    m_FogDensity = CopyFloat(s.m_FogDensity);
    RegisterFloat(m_FogStart, list, set);
    RegisterFloat(m_FogEnd, list, set);
    RegisterFloat(m_FogDensity, list, set);
    m_FogColor = CopyColor(s.m_FogColor);
    RegisterColor(m_FogColor, list, set);
    m_FogMode = s.m_FogMode;
    m_ColorMaterial = s.m_ColorMaterial;
    m_AlphaTestRef = CopyFloat(s.m_AlphaTestRef);
    RegisterFloat(m_AlphaTestRef, list, set);

    m_Cull = CopyFloat(s.m_Cull);
    m_OffsetUnits = CopyFloat(s.m_OffsetUnits);
    m_OffsetFactor = CopyFloat(s.m_OffsetFactor);
    m_AlphaTestFunc = CopyFloat(s.m_AlphaTestFunc);
    m_SrcBlend = CopyFloat(s.m_SrcBlend);
    m_DstBlend = CopyFloat(s.m_DstBlend);
    m_SrcBlendAlpha = CopyFloat(s.m_SrcBlendAlpha);
    m_DstBlendAlpha = CopyFloat(s.m_DstBlendAlpha);
    m_BlendOp = CopyFloat(s.m_BlendOp);
    m_BlendOpAlpha = CopyFloat(s.m_BlendOpAlpha);
    m_ColorMask = CopyFloat(s.m_ColorMask);
    m_AlphaToMask = CopyFloat(s.m_AlphaToMask);
    m_ZWrite = CopyFloat(s.m_ZWrite);
    m_ZTest = CopyFloat(s.m_ZTest);
    m_StencilRef = CopyFloat(s.m_StencilRef);
    RegisterFloat(m_StencilRef, list, set);
    m_StencilReadMask = CopyFloat(s.m_StencilReadMask);
    m_StencilWriteMask = CopyFloat(s.m_StencilWriteMask);
    m_Stencil = CopyFace(s.m_Stencil);
    m_StencilFront = CopyFace(s.m_StencilFront);
    m_StencilBack = CopyFace(s.m_StencilBack);

    GetStateObjects(0, GetGlobalProperties());
}

uint32_t PassState::SetProgram(int kind, Program* program, Shader*)
{
    if (program == nullptr || kind < 0 || kind >= kPassProgramSlots)
        return 0;
    if (!program->IsSupported())
    {
        m_HasUnsupportedProgram = true;
        return 0;
    }
    if (m_Programs[kind])
        ThreadSharedObjectRelease(m_Programs[kind]);
    m_Programs[kind] = program;
    ThreadSharedObjectRetain(program);
    return program->GetSourceChannels();
}

void MakeBlendState(const PassState& s, const PropertySheet* sheet, GfxBlendState& out)
{
    out = GfxBlendState();
    out.srcBlend = (uint8_t)ClampInt(ReadInt(s.m_SrcBlend, sheet), 0, 10);
    out.dstBlend = (uint8_t)ClampInt(ReadInt(s.m_DstBlend, sheet), 0, 10);
    out.srcBlendAlpha = (uint8_t)ClampInt(ReadInt(s.m_SrcBlendAlpha, sheet), 0, 10);
    out.dstBlendAlpha = (uint8_t)ClampInt(ReadInt(s.m_DstBlendAlpha, sheet), 0, 10);
    out.blendOp = (uint8_t)ClampInt(ReadInt(s.m_BlendOp, sheet), 0, 20);
    out.blendOpAlpha = (uint8_t)ClampInt(ReadInt(s.m_BlendOpAlpha, sheet), 0, 20);
    out.renderTargetWriteMask = (uint8_t)ClampInt(ReadInt(s.m_ColorMask, sheet), 0, 15);
    out.alphaTest = (uint8_t)ClampInt(ReadInt(s.m_AlphaTestFunc, sheet), 0, 8);
    out.alphaToMask = ReadFloatValue(s.m_AlphaToMask, sheet) != 0.0f ? 1 : 0;
}

void MakeDepthState(const PassState& s, const PropertySheet* sheet, GfxDepthState& out)
{
    out = GfxDepthState();
    out.depthWrite = ReadFloatValue(s.m_ZWrite, sheet) != 0.0f ? 1 : 0;
    out.depthFunc = ClampInt(ReadInt(s.m_ZTest, sheet), 0, 8);
}

void MakeRasterState(const PassState& s, const PropertySheet* sheet, GfxRasterState& out)
{
    out = GfxRasterState();
    out.cullMode = ClampInt(ReadInt(s.m_Cull, sheet), 0, 2);
    out.depthBias = ReadInt(s.m_OffsetUnits, sheet);
    out.slopeScaledDepthBias = ReadFloatValue(s.m_OffsetFactor, sheet);
}

void MakeStencilState(const PassState& s, const PropertySheet* sheet, GfxStencilState& out)
{
    out = GfxStencilState();
    out.readMask = (uint8_t)(ReadInt(s.m_StencilReadMask, sheet) & 0xFF);
    out.writeMask = (uint8_t)(ReadInt(s.m_StencilWriteMask, sheet) & 0xFF);
    PassStencilFace front = s.m_StencilFront, back = s.m_StencilBack;
    if (!IsDefaultFace(s.m_Stencil))
    {
        if (ClampInt(ReadInt(s.m_Cull, sheet), 0, 2) != kCullFront)
            front = s.m_Stencil;
        else
            back = s.m_Stencil;
    }
    if (!IsDefaultFace(front))
    {
        out.stencilFuncFront = (uint8_t)ClampInt(ReadInt(front.comparison, sheet), 0, 8);
        out.stencilPassOpFront = (uint8_t)ClampInt(ReadInt(front.passOp, sheet), 0, 7);
        out.stencilFailOpFront = (uint8_t)ClampInt(ReadInt(front.failOp, sheet), 0, 7);
        out.stencilZFailOpFront = (uint8_t)ClampInt(ReadInt(front.zFailOp, sheet), 0, 7);
        out.stencilEnable = 1;
    }
    if (!IsDefaultFace(back))
    {
        out.stencilFuncBack = (uint8_t)ClampInt(ReadInt(back.comparison, sheet), 0, 8);
        out.stencilPassOpBack = (uint8_t)ClampInt(ReadInt(back.passOp, sheet), 0, 7);
        out.stencilFailOpBack = (uint8_t)ClampInt(ReadInt(back.failOp, sheet), 0, 7);
        out.stencilZFailOpBack = (uint8_t)ClampInt(ReadInt(back.zFailOp, sheet), 0, 7);
        out.stencilEnable = 1;
    }
}

PassStateObjects& PassState::GetStateObjects(int32_t key, const PropertySheet* sheet)
{
    for (PassStateObjects& entry : m_StateObjects)
        if (entry.stateKey == key)
            return entry;
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    MakeBlendState(*this, sheet, blend);
    MakeDepthState(*this, sheet, depth);
    MakeRasterState(*this, sheet, raster);
    MakeStencilState(*this, sheet, stencil);
    GfxDevice& device = GetGfxDevice();
    PassStateObjects entry;
    entry.stateKey = key;
    entry.blendState = device.CreateBlendState(blend);
    entry.depthState = device.CreateDepthState(depth);
    entry.rasterState = device.CreateRasterState(raster);
    entry.stencilState = device.CreateStencilState(stencil);
    m_StateObjects.push_back(entry);
    return m_StateObjects.back();
}

void PassState::CollectPropertyReferences(const PropertySheet* defaults, DynamicArray<FastPropertyName>& keys)
{
    m_StatePropertyNames.clear();
    m_StateUsesExternalProperties = false;
    const ParserFloatValue* values[] = {&m_AlphaTestFunc, &m_SrcBlend,   &m_DstBlend,        &m_SrcBlendAlpha,
                                        &m_DstBlendAlpha, &m_ColorMask,  &m_AlphaToMask,     &m_BlendOp,
                                        &m_BlendOpAlpha,  &m_ZWrite,     &m_ZTest,           &m_Cull,
                                        &m_OffsetUnits,   &m_OffsetFactor, &m_StencilReadMask, &m_StencilWriteMask};
    for (const ParserFloatValue* v : values)
        AddStateName(*v, defaults, *this);
    const PassStencilFace* faces[] = {&m_Stencil, &m_StencilFront, &m_StencilBack};
    for (const PassStencilFace* f : faces)
    {
        AddStateName(f->comparison, defaults, *this);
        AddStateName(f->passOp, defaults, *this);
        AddStateName(f->failOp, defaults, *this);
        AddStateName(f->zFailOp, defaults, *this);
    }
    for (const FastPropertyName& name : m_StatePropertyNames)
    {
        bool present = false;
        for (const FastPropertyName& k : keys)
            present = present || k == name;
        if (!present)
            keys.push_back(name);
    }
}

void PassState::ResolvePrograms(Shader* owner, SubProgram* out[kPassProgramSlots])
{
    const ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    for (int kind = 0; kind < kPassProgramSlots; ++kind)
    {
        int flag;
        out[kind] = m_Programs[kind] ? m_Programs[kind]->GetSubProgram(keywords, flag) : nullptr;
    }
    if (out[kShaderVertex] != nullptr || out[kShaderFragment] == nullptr)
        return;
    GpuProgram* fragment = out[kShaderFragment]->GetGpuProgram();
    if (fragment == nullptr || fragment->GetType() != kShaderProgramGLSLES)
        return;
    const ShaderLookupHooks* hooks = GetShaderLookupHooks();
    RuntimeShader* error = hooks && hooks->getDefaultRuntimeShader ? hooks->getDefaultRuntimeShader() : nullptr;
    Pass* errorPass = nullptr;
    if (error && error->GetSubShaderCount() > 0 && error->GetActiveSubShader().GetPassCount() > 0)
        errorPass = error->GetActiveSubShader().GetPass(0);
    for (int kind = 0; kind < kPassProgramSlots; ++kind)
    {
        Program* p = errorPass ? errorPass->m_State.m_Programs[kind] : nullptr;
        out[kind] = p && p->GetSubProgramCount() > 0 ? p->GetSubProgramAt(0) : nullptr;
    }
    if (hooks && hooks->queueForDefaultReplacement)
        hooks->queueForDefaultReplacement(owner);
}

void SetShadersWithProperties(GfxDevice& device, SubProgram* programs[kPassProgramSlots], const PropertySheet* sheet)
{
    if (!device.IsThreadable())
    {
        device.SetShadersMainThread(programs, sheet);
        return;
    }
    GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
    int fog = 0;
    const int renderer = device.GetRenderer();
    if (renderer == 0 || renderer == 8 || renderer == 10 || renderer == 11)
        fog = device.GetFogParams().mode;
    if (fog < 0 || fog >= SubProgram::kFogModeCount)
        fog = 0;

    GpuProgram* gpuPrograms[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    uint8_t* heapBuffers[kShaderTypeCount] = {};
    alignas(16) uint8_t stackBytes[kStackValueBytes];
    size_t stackUsed = 0;
    for (int kind = 0; kind < kPassProgramSlots; ++kind)
    {
        SubProgram* sub = programs[kind];
        if (sub == nullptr)
            continue;
        GpuProgramParameters* p = sub->GetParameters(fog);
        if (p && p->GetStatus() != GpuProgramParameters::kStatusFinished)
            threadable.CreateShadersThreadable(*reinterpret_cast<ShaderProgramVariants*>(sub), fog);
        gpuPrograms[kind] = sub->GetGpuProgram();
        params[kind] = p;
        const size_t size = p ? p->GetValuesSize() : 0;
        if (size == 0)
            continue;
        uint8_t* buffer;
        const size_t rounded = (size + 15) & ~(size_t)15;
        if (stackUsed + rounded <= kStackValueBytes)
        {
            buffer = stackBytes + stackUsed;
            stackUsed += rounded;
        }
        else
        {
            buffer = static_cast<uint8_t*>(VOREL_MALLOC_ALIGNED(kMemTempAlloc, size, 16));
            heapBuffers[kind] = buffer;
        }
        p->PrepareValues(sheet, buffer, buffer, nullptr, nullptr);
        buffers[kind] = buffer;
    }
    threadable.SetShadersThreadable(gpuPrograms, params, buffers);
    for (int kind = 0; kind < kPassProgramSlots; ++kind)
        if (heapBuffers[kind])
            VOREL_FREE(kMemTempAlloc, heapBuffers[kind]);
}

const ChannelAssigns* PassState::Apply(int32_t key, const PropertySheet* sheet, Shader* owner)
{
    GfxDevice& device = GetGfxDevice();
    const int fogMode = m_FogMode == -1 ? GetRenderSettingsFogMode() : m_FogMode;
    if (fogMode != 0)
        EnableFogWithProperties(fogMode, m_FogStart, m_FogEnd, m_FogDensity, m_FogColor, sheet);
    else
        device.DisableFog();

    SubProgram* programs[kPassProgramSlots];
    ResolvePrograms(owner, programs);
    SetShadersWithProperties(device, programs, sheet);

    device.SetFFLighting(m_Lighting, m_SeparateSpecular, m_ColorMaterial);
    if (m_Lighting || m_Programs[kShaderVertex] != nullptr)
        SetMaterialWithProperties(m_Ambient, m_Diffuse, m_Specular, m_Emission, m_Shininess, sheet);
    SetColorWithProperties(m_Color, sheet);

    if (m_StateUsesExternalProperties)
    {
        key = (int32_t)ComputeShaderStateKey(m_StatePropertyNames, sheet);
        GetStateObjects(key, sheet);
    }
    const PassStateObjects* entry = &m_StateObjects[0];
    for (const PassStateObjects& e : m_StateObjects)
        if (e.stateKey == key)
        {
            entry = &e;
            break;
        }
    SetBlendStateWithProperties(entry->blendState, m_AlphaTestRef, sheet);
    device.SetDepthState(entry->depthState);
    device.SetRasterState(entry->rasterState);
    if (GetRenderLoopStencilEnabled())
        device.SetStencilState(entry->stencilState, ReadInt(m_StencilRef, sheet));
    return programs[kShaderVertex] ? &programs[kShaderVertex]->GetChannels() : nullptr;
}

bool PassState::IsSupported() const
{
    if (m_HasUnsupportedProgram)
        return false;
    if (m_StateObjects.empty())
        return true;
    const GfxBlendState& b = m_StateObjects[0].blendState->sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((b.srcBlend == 3 || b.srcBlend == 6 || b.dstBlend == 2 || b.dstBlend == 4) && !caps.hasBlendSrcDstColor)
        return false;
    if (!caps.hasSeparateAlphaBlend &&
        (b.srcBlendAlpha != b.srcBlend || b.dstBlendAlpha != b.dstBlend || b.blendOpAlpha != b.blendOp))
        return false;
    const int ops[2] = {b.blendOp, b.blendOpAlpha};
    for (int op : ops)
    {
        if ((op == 1 || op == 2) && !caps.hasBlendSub)
            return false;
        if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
            return false;
    }
    if (b.blendOp >= 5 && b.blendOp <= 20 && !caps.hasBlendLogicOps)
        return false;
    return true;
}

bool PassState::UsesShadowKeywords() const
{
    for (Program* p : m_Programs)
        if (p && p->UsesShadowKeywords())
            return true;
    return false;
}

void PassState::ReleasePrograms()
{
    for (Program*& p : m_Programs)
    {
        if (p)
            ThreadSharedObjectRelease(p);
        p = nullptr;
    }
}
} // namespace Tintscript
