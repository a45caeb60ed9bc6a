#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>

namespace PropertyNameDetail
{
struct ByteLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, ByteLess> NameMap;

NameMap* g_Names = nullptr;
int32_t g_NextOrdinaryIndex = 0; // never reset: indices of cleaned-up names are not reused

std::map<std::string, int>* g_Keywords = nullptr;
ShaderKeywordSet g_GlobalKeywords;

const char* const kBuiltinKeywords[ShaderKeywordMap::kBuiltinKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
    "LIGHTMAP_OFF", "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON"};

// Standard reflected CRC-32 table.
struct CrcTable
{
    uint32_t entries[256];
    CrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};
const CrcTable& GetCrcTable()
{
    static const CrcTable table;
    return table;
}
} // namespace PropertyNameDetail

using namespace PropertyNameDetail;

void FastPropertyName::Init(const char* name)
{
    if (g_Names == nullptr)
    {
        InitBuiltinShaderParamNames();
        g_Names = new NameMap();
    }
    NameMap::const_iterator it = g_Names->find(name);
    if (it != g_Names->end())
    {
        index = it->second;
        return;
    }
    int i;
    if (IsBuiltinVectorParam(name, i))
        index = (int32_t)(kBuiltinVectorFlag | (uint32_t)i);
    else if (IsBuiltinMatrixParam(name, i))
        index = (int32_t)(kBuiltinMatrixFlag | (uint32_t)i);
    else if (IsBuiltinTexEnvParam(name, i))
        index = (int32_t)(kBuiltinTexEnvFlag | (uint32_t)i);
    else
        index = g_NextOrdinaryIndex++;
    const size_t length = strlen(name);
    char* copy = new char[length + 1];
    memcpy(copy, name, length + 1);
    g_Names->insert(std::make_pair((const char*)copy, index));
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return "<noninit>";
    switch ((uint32_t)index & kBuiltinKindMask)
    {
    case kBuiltinTexEnvFlag: return GetBuiltinTexEnvParamName(BuiltinIndex());
    case kBuiltinMatrixFlag: return GetBuiltinMatrixParamName(BuiltinIndex());
    case kBuiltinVectorFlag: return GetBuiltinVectorParamName(BuiltinIndex());
    default: break;
    }
    if (g_Names != nullptr)
        for (const auto& entry : *g_Names)
            if (entry.second == index)
                return entry.first;
    return "<noninit>";
}

uint32_t ComputePropertyNameHash(const char* name)
{
    const uint32_t* table = GetCrcTable().entries;
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p)
        crc = table[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return (crc ^ 0xFFFFFFFFu) & 0x0FFFFFFFu;
}

FastPropertyName FindPropertyNameByHash(uint32_t hash)
{
    FastPropertyName result;
    if (g_Names == nullptr)
        return result;
    for (const auto& entry : *g_Names)
        if (ComputePropertyNameHash(entry.first) == hash)
            result.index = entry.second;
    return result;
}

void CleanupFastPropertyNames()
{
    if (g_Names != nullptr)
    {
        for (auto& entry : *g_Names)
            delete[] entry.first;
        delete g_Names;
        g_Names = nullptr;
    }
    CleanupBuiltinShaderParamNames();
}

int ShaderKeywordMap::Create(const std::string& name)
{
    if (g_Keywords == nullptr)
        Initialize();
    auto it = g_Keywords->find(name);
    if (it != g_Keywords->end())
        return it->second;
    const int n = (int)g_Keywords->size();
    if (n >= kMaxKeywords)
        return n;
    g_Keywords->insert(std::make_pair(name, n));
    return n;
}

void ShaderKeywordMap::Initialize()
{
    delete g_Keywords;
    g_Keywords = new std::map<std::string, int>();
    for (int i = 0; i < kBuiltinKeywordCount; ++i)
        g_Keywords->insert(std::make_pair(std::string(kBuiltinKeywords[i]), i));
}

void ShaderKeywordMap::Cleanup()
{
    delete g_Keywords;
    g_Keywords = nullptr;
}

int ShaderKeywordMap::Count()
{
    return g_Keywords ? (int)g_Keywords->size() : 0;
}

ShaderKeywordSet& GetGlobalShaderKeywords()
{
    return g_GlobalKeywords;
}
