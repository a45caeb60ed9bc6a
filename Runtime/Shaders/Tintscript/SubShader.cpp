#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPass.h"

#include <cstring>

namespace Tintscript
{
namespace SubShaderDetail
{
struct SubShaderTagIDs
{
    int32_t lightMode, shadowSupport, forceNoShadowCasting, queue;
    int32_t shadowCaster, shadowCollector, vertexLMRGBM, trueValue;
};

// Looked up, never registered: the runtime adds no spelling to the registry, and a text no
// shader used matches no tag (-1 is never a tag or value ID).
SubShaderTagIDs TagIDs()
{
    const SubShaderTagIDs ids = {FindShaderTagID("LIGHTMODE"),    FindShaderTagID("SHADOWSUPPORT"),
                                 FindShaderTagID("ForceNoShadowCasting"), FindShaderTagID("QUEUE"),
                                 FindShaderTagID("SHADOWCASTER"), FindShaderTagID("SHADOWCOLLECTOR"),
                                 FindShaderTagID("VertexLMRGBM"), FindShaderTagID("true")};
    return ids;
}

int32_t PassTag(const Pass& pass, int32_t tag)
{
    ParserTagMap::const_iterator it = pass.m_Tags.find(tag);
    return it == pass.m_Tags.end() ? -1 : it->second;
}

} // namespace SubShaderDetail

using namespace SubShaderDetail;

bool IsShadowPass(const Pass& pass)
{
    const int32_t lightMode = FindShaderTagID("LIGHTMODE");
    const int32_t v = lightMode == -1 ? -1 : PassTag(pass, lightMode);
    return v != -1 && (v == FindShaderTagID("SHADOWCASTER") || v == FindShaderTagID("SHADOWCOLLECTOR"));
}

SubShader::SubShader()
    : m_Passes(kMemShader), m_ValidPassCount(0), m_ChannelMask(0), m_PropertyNames(kMemShader), m_LOD(0),
      m_PathFlags(0), m_HasForwardAddPass(false), m_ForwardAddUsesShadows(false), m_OnlyShadowPassesLeft(false),
      m_CastsShadows(true), m_ShadowCasterPass(-1), m_ShadowCollectorPass(-1), m_Queue(-1)
{
}

SubShader* SubShader::Clone(const SubShader& source)
{
    SubShader* copy = new SubShader();
    copy->m_Passes.Reserve(source.m_Passes.size());
    for (Pass* p : source.m_Passes)
    {
        p->Retain();
        copy->m_Passes.push_back(p);
    }
    copy->m_ValidPassCount = (int32_t)source.m_Passes.size();
    copy->m_Tags = source.m_Tags;
    copy->m_ChannelMask = source.m_ChannelMask;
    copy->m_LOD = source.m_LOD;
    copy->m_CastsShadows = source.m_CastsShadows;
    copy->m_ShadowCasterPass = source.m_ShadowCasterPass;
    copy->m_ShadowCollectorPass = source.m_ShadowCollectorPass;
    return copy;
}

SubShader::~SubShader()
{
    for (Pass* p : m_Passes)
        p->Release();
}

void SubShader::ReleaseDeviceObjects()
{
    for (Pass* p : m_Passes)
        p->ReleaseDeviceObjects();
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    ++m_ValidPassCount;
}

void SubShader::InsertPass(Pass* pass)
{
    pass->Retain();
    m_Passes.push_back(pass);
    memmove(m_Passes.data() + 1, m_Passes.data(), (m_Passes.size() - 1) * sizeof(Pass*));
    m_Passes[0] = pass;
    ++m_ValidPassCount;
}

void SubShader::CollectPassesNamed(const std::string& name, std::vector<Pass*>& out) const
{
    for (Pass* p : m_Passes)
        if (p->m_Name == name)
        {
            p->Retain();
            out.push_back(p);
        }
}

void SubShader::UpdateChannelMask(const PropertySheet* sheet)
{
    uint32_t mask = 0;
    for (Pass* p : m_Passes)
        mask |= p->GetChannelMask(sheet);
    m_ChannelMask = mask;
}

bool SubShader::RemoveUnsupportedPasses(const PropertySheet* sheet)
{
    if (m_Passes.empty())
        return true;
    const bool fixedFunction = GetGraphicsCaps().hasFixedFunction;
    bool removedWithMessage = false;
    size_t i = 0;
    while (i < m_Passes.size())
    {
        Pass* p = m_Passes[i];
        if (p->IsSupported(sheet))
        {
            ++i;
            continue;
        }
        if (IsShadowPass(*p))
        {
            --m_ValidPassCount;
            ++i;
            continue;
        }
        if (fixedFunction)
        {
            const int32_t rgbm = FindShaderTagID("VertexLMRGBM");
            if (rgbm == -1 || PassTag(*p, FindShaderTagID("LIGHTMODE")) != rgbm)
                return false;
        }
        else
        {
            PrintConsole("WARNING: Shader ");
            PrintConsole("Unsupported: '%s' - Pass '%s' removed.\n", g_CurrentShaderName.c_str(), p->m_Name.c_str());
            removedWithMessage = true;
        }
        p->Release();
        memmove(m_Passes.data() + i, m_Passes.data() + i + 1, (m_Passes.size() - i - 1) * sizeof(Pass*));
        m_Passes.pop_back();
        --m_ValidPassCount;
    }
    if (!removedWithMessage)
        return true;
    if (m_Passes.empty())
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - All passes removed\n", g_CurrentShaderName.c_str());
        return false;
    }
    bool onlyShadow = true;
    for (Pass* p : m_Passes)
        onlyShadow = onlyShadow && IsShadowPass(*p);
    if (onlyShadow)
    {
        m_OnlyShadowPassesLeft = true;
        return true;
    }
    PrintConsole("WARNING: Shader ");
    PrintConsole("Unsupported: '%s' - Has unsupported passes\n", g_CurrentShaderName.c_str());
    return false;
}

void SubShader::Setup()
{
    const SubShaderTagIDs ids = TagIDs();
    m_PathFlags = 0;
    m_ForwardAddUsesShadows = false;
    bool sawAlways = false;
    for (Pass* p : m_Passes)
    {
        switch (p->ComputeLightMode())
        {
        case kLightModeVertex: m_PathFlags |= kPathVertexLit; break;
        case kLightModeVertexLM:
        case kLightModeVertexLMRGBM: m_PathFlags |= kPathVertexLitLightmapped; break;
        case kLightModeForwardBase: m_PathFlags |= kPathForward; break;
        case kLightModePrePassBase:
        case kLightModePrePassFinal: m_PathFlags |= kPathDeferred; break;
        case kLightModeForwardAdd:
            m_HasForwardAddPass = true;
            if (p->m_State.UsesShadowKeywords() || (ids.shadowSupport != -1 && PassTag(*p, ids.shadowSupport) != -1))
                m_ForwardAddUsesShadows = true;
            break;
        case kLightModeAlways: sawAlways = true; break;
        default: break;
        }
    }
    if (m_PathFlags == 0 && sawAlways)
        m_PathFlags = kPathVertexLit | kPathForward;
    m_ShadowCasterPass = FindPassWithLightMode(kLightModeShadowCaster);
    m_ShadowCollectorPass = FindPassWithLightMode(kLightModeShadowCollector);
    if (GetTag(ids.forceNoShadowCasting) == ids.trueValue && ids.trueValue != -1)
        m_CastsShadows = false;
    m_Queue = -1;
    const int32_t queue = ids.queue == -1 ? -1 : GetTag(ids.queue);
    if (queue != -1)
    {
        const std::string text = GetShaderTagName(queue);
        int value;
        if (ParseQueueName(text, value))
            m_Queue = value;
        else
            VOREL_ERROR("Undefined Queue: '" + text + "'");
    }
}

int SubShader::FindPassWithLightMode(int lightMode) const
{
    if (m_ValidPassCount <= 0)
        return -1;
    if (lightMode < 0 || lightMode >= kLightModeCount)
        return -1;
    // Tag values are interned without regard to case, so the name's ID matches every spelling.
    const int32_t wanted = FindShaderTagID(GetPassLightModeName(lightMode));
    const int32_t tag = FindShaderTagID("LIGHTMODE");
    if (wanted == -1 || tag == -1)
        return -1;
    const int count = m_ValidPassCount < (int)m_Passes.size() ? m_ValidPassCount : (int)m_Passes.size();
    for (int i = 0; i < count; ++i)
        if (PassTag(*m_Passes[i], tag) == wanted)
            return i;
    return -1;
}
} // namespace Tintscript
