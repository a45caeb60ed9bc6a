#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <atomic>
#include <climits>
#include <cstring>

namespace Tintscript
{
namespace ShaderProgramDetail
{
// Program inputs of ChannelAssigns: 3 the normal, 5 + i texture coordinate i.
const int kNormalInput = 3;
const int kFirstTexCoordInput = 5;
const size_t kInitialCacheBuckets = 32;
std::atomic<int> g_LiveSubPrograms(0);
std::atomic<int> g_LivePrograms(0);

// Bit count without the library call the baseline x86-64 target makes of the builtin.
inline int PopCount64(uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (int)((v * 0x0101010101010101ull) >> 56);
}
} // namespace ShaderProgramDetail

using namespace ShaderProgramDetail;

// ---------------------------------------------------------------------------------------------
// SubProgram

SubProgram::SubProgram(const std::string& source, ShaderErrors& errors, GpuProgramPropertySet* /*buildList*/)
    : m_Parameters{nullptr, nullptr, nullptr, nullptr}, m_GpuProgram(nullptr)
{
    ++g_LiveSubPrograms;
    CreateGpuProgramOutput output;
    m_GpuProgram = GetGfxDevice().CreateGpuProgram(source, output);
    AllocateParameters(output.perFogModeParameters != 0);
    if (output.parameters)
        *m_Parameters[0] = *output.parameters;
    if (output.channelAssigns)
        m_Channels = *output.channelAssigns;
    if (output.errors && !output.errors->empty())
    {
        errors.Clear();
        for (const GpuProgramError& e : *output.errors)
            errors.AddShaderError(e.message, e.line, e.warning);
    }
}

SubProgram::~SubProgram()
{
    DeleteSubProgram(this);
    --g_LiveSubPrograms;
}

int SubProgram::GetLiveCount()
{
    return g_LiveSubPrograms.load();
}

int Program::GetLiveCount()
{
    return g_LivePrograms.load();
}

void SubProgram::DestroyParameters()
{
    for (int i = 0; i < kFogModeCount; ++i)
    {
        GpuProgramParameters* p = m_Parameters[i];
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = m_Parameters[j] == p;
        if (!seen)
            delete p;
    }
    for (int i = 0; i < kFogModeCount; ++i)
        m_Parameters[i] = nullptr;
}

void SubProgram::AllocateParameters(bool separatePerFogMode)
{
    DestroyParameters();
    if (separatePerFogMode)
    {
        for (int i = 0; i < kFogModeCount; ++i)
            m_Parameters[i] = new GpuProgramParameters();
    }
    else
    {
        GpuProgramParameters* shared = new GpuProgramParameters();
        for (int i = 0; i < kFogModeCount; ++i)
            m_Parameters[i] = shared;
    }
}

void SubProgram::BindTextureChannels(ChannelAssigns& channels, const PropertySheet* sheet) const
{
    const GpuProgramParameters* params = m_Parameters[0];
    if (params == nullptr)
        return;
    const std::vector<GpuProgramParameters::TextureParameter>& textures = params->GetTextureParams();
    for (size_t i = 0; i < textures.size(); ++i)
    {
        FastPropertyName name;
        name.index = textures[i].nameIndex;
        int dimension, texGen;
        PropertySheet::GetTexEnvInfo(sheet, name, dimension, texGen);
        switch (texGen)
        {
        case 1: // sphere map
        case 4: // cube reflection
        case 5: // cube normal
            channels.Bind(kShaderChannelNormal, kNormalInput);
            break;
        case 2: // object linear: generated from the position alone
            break;
        default:
            channels.Bind(kShaderChannelTexCoord0, kFirstTexCoordInput + (int)i);
            break;
        }
    }
}

void DeleteSubProgram(SubProgram* subprogram)
{
    if (subprogram == nullptr)
        return;
    if (subprogram->m_GpuProgram)
    {
        GetRealGfxDevice().DestroyGpuProgram(subprogram->m_GpuProgram);
        subprogram->m_GpuProgram = nullptr;
    }
    subprogram->DestroyParameters();
}

// ---------------------------------------------------------------------------------------------
// Program's variant cache

Program::VariantCache::VariantCache(MemoryLabel label)
    : m_Buckets(nullptr), m_Mask(0), m_Count(0), m_FullSetValue(nullptr), m_HasFullSet(false), m_Label(label)
{
    Rehash(kInitialCacheBuckets);
}

Program::VariantCache::~VariantCache()
{
    VOREL_FREE(m_Label, m_Buckets);
}

void Program::VariantCache::Rehash(size_t bucketCount)
{
    Bucket* fresh = static_cast<Bucket*>(VOREL_MALLOC(m_Label, bucketCount * sizeof(Bucket)));
    for (size_t i = 0; i < bucketCount; ++i)
    {
        fresh[i].key = kEmptyKey;
        fresh[i].value = nullptr;
    }
    const size_t mask = bucketCount - 1;
    if (m_Buckets)
    {
        for (size_t i = 0; i <= m_Mask; ++i)
        {
            if (m_Buckets[i].key == kEmptyKey)
                continue;
            size_t j = Hash(m_Buckets[i].key) & mask;
            while (fresh[j].key != kEmptyKey)
                j = (j + 1) & mask;
            fresh[j] = m_Buckets[i];
        }
        VOREL_FREE(m_Label, m_Buckets);
    }
    m_Buckets = fresh;
    m_Mask = mask;
}

void Program::VariantCache::Insert(uint64_t key, SubProgram* value)
{
    if (key == kEmptyKey)
    {
        m_FullSetValue = value;
        m_HasFullSet = true;
        return;
    }
    if ((m_Count + 1) * 2 > m_Mask + 1)
        Rehash((m_Mask + 1) * 2);
    size_t i = Hash(key) & m_Mask;
    while (m_Buckets[i].key != kEmptyKey)
        i = (i + 1) & m_Mask;
    m_Buckets[i].key = key;
    m_Buckets[i].value = value;
    ++m_Count;
}

// ---------------------------------------------------------------------------------------------
// Program

Program::Program(int variantCount, int programKind, MemoryLabel label)
    : m_SubPrograms(label), m_KeywordMasks(label), m_VariantCache(label), m_ProgramID(-1),
      m_ProgramKind(programKind), m_HasSubPrograms(0), m_HasUnsupportedVariant(0), m_UsesShadowKeywords(0)
{
    ++g_LivePrograms;
    if (variantCount > 0)
    {
        m_SubPrograms.Reserve((size_t)variantCount);
        m_KeywordMasks.Reserve((size_t)variantCount);
    }
}

Program::~Program()
{
    if (!m_SubPrograms.empty())
    {
        GfxDevice& device = GetGfxDevice();
        for (SubProgram* subprogram : m_SubPrograms)
            device.DestroySubProgram(subprogram);
    }
    --g_LivePrograms;
}

void Program::AddSubProgram(SubProgram* subprogram, const ShaderKeywordSet& keywords)
{
    m_HasSubPrograms = 1;
    if (subprogram == nullptr)
        return;
    const GpuProgram* gpu = subprogram->GetGpuProgram();
    const bool usable = (gpu != nullptr && gpu->IsSupported()) || GetGfxDevice().GetRenderer() == kGfxRendererNull;
    if (usable)
    {
        m_SubPrograms.push_back(subprogram);
        m_KeywordMasks.push_back(keywords);
        return;
    }
    m_HasUnsupportedVariant = 1;
    DeleteSubProgram(subprogram);
    delete subprogram;
}

SubProgram* Program::FindBestMatch(uint64_t keywords) const
{
    SubProgram* best = nullptr;
    int bestScore = INT_MIN;
    const size_t count = m_SubPrograms.size();
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t compiled = KeywordSetBits(m_KeywordMasks[i]);
        const int score = PopCount64(keywords & compiled) - 16 * PopCount64(compiled & ~keywords);
        if (score > bestScore)
        {
            bestScore = score;
            best = m_SubPrograms[i];
        }
    }
    return best;
}

SubProgram* Program::ChooseAndCache(uint64_t key)
{
    SubProgram* chosen = FindBestMatch(key);
    m_VariantCache.Insert(key, chosen);
    return chosen;
}

uint32_t Program::GetSourceChannels()
{
    static const int kShadowKeywords[3] = {ShaderKeywordMap::Create("SHADOWS_DEPTH"),
                                           ShaderKeywordMap::Create("SHADOWS_CUBE"),
                                           ShaderKeywordMap::Create("SHADOWS_SCREEN")};
    m_UsesShadowKeywords = 0;
    uint32_t sources = 0;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        sources |= m_SubPrograms[i]->GetChannels().GetSourceMap();
        for (int keyword : kShadowKeywords)
            if (m_KeywordMasks[i].IsEnabled(keyword))
                m_UsesShadowKeywords = 1;
    }
    return sources;
}

void Program::BindTextureChannels(ChannelAssigns& channels, const PropertySheet* sheet) const
{
    for (SubProgram* subprogram : m_SubPrograms)
        subprogram->BindTextureChannels(channels, sheet);
}
} // namespace Tintscript
