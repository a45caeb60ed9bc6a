#include "Runtime/Materials/ScriptMapper.h"

#include "Runtime/Objects/ManagerSlots.h"

namespace ScriptMapperDetail
{
struct LegacyName
{
    const char* oldName;
    const char* currentName;
};

// Searched in this order by exact comparison; several old names begin with a space.
const LegacyName kLegacyShaderNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};
static_assert(sizeof(kLegacyShaderNames) / sizeof(kLegacyShaderNames[0]) == 37, "37 legacy names");

// Hide flags 13: object flag bits 15, 17 and 18.
bool HasHideFlags13(const Object& object)
{
    return (object.GetHideFlags() & 13) == 13;
}
} // namespace ScriptMapperDetail

using namespace ScriptMapperDetail;

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)
VOREL_IMPLEMENT_CLASS(ScriptMapper, nullptr, nullptr, nullptr)

int CompareNamesLexicographic(const char* a, size_t aLength, const char* b, size_t bLength)
{
    const size_t common = aLength < bLength ? aLength : bLength;
    for (size_t i = 0; i < common; ++i)
    {
        const unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (aLength == bLength)
        return 0;
    return aLength < bLength ? -1 : 1;
}

const char* GetLegacyShaderName(const std::string& name)
{
    for (const LegacyName& entry : kLegacyShaderNames)
        if (name == entry.oldName)
            return entry.currentName;
    return nullptr;
}

void NameToObjectMap::Add(Shader* shader, const std::string& name)
{
    if (m_ObjectToName.insert(std::make_pair(PPtr<Shader>(shader), name)).second)
        RebuildNameIndex();
}

void NameToObjectMap::RebuildNameIndex()
{
    m_NameToObject.clear();
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* found = nullptr;
    auto range = m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = it->second.Get();
        if (!shader)
            continue;
        // A later entry replaces the result unless it is hidden with flags 13.
        if (!found || !HasHideFlags13(*shader))
            found = shader;
    }
    return found;
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    if (const char* current = GetLegacyShaderName(name))
        return m_Shaders.Find(current);
    return nullptr;
}

void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    m_Shaders.Add(shader, name);
}

ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerFromContext(ManagerSlot::ScriptMapper));
}
