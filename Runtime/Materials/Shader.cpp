#include "Runtime/Materials/Shader.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/ShaderBuilder.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <strings.h>

namespace ShaderAssetDetail
{
Shader* g_ErrorShader = nullptr;
Tintscript::RuntimeShader* g_DefaultParsedShader = nullptr;
std::vector<int>* g_ShadersToReplaceWithDefault = nullptr;

std::vector<int>& ReplacementQueue()
{
    if (!g_ShadersToReplaceWithDefault)
        g_ShadersToReplaceWithDefault = new std::vector<int>();
    return *g_ShadersToReplaceWithDefault;
}

// The first pass over every subshader whose "LIGHTMODE" tag names the mode, ignoring case.
Tintscript::Pass* FindFirstPassWithLightMode(const Tintscript::RuntimeShader& shader, const char* lightMode)
{
    const int32_t lightModeTag = GetShaderTagID("LIGHTMODE");
    for (int s = 0; s < shader.GetSubShaderCount(); ++s)
    {
        const Tintscript::SubShader& sub = shader.GetSubShader(s);
        for (int p = 0; p < sub.GetPassCount(); ++p)
        {
            Tintscript::Pass* pass = sub.GetPass(p);
            auto it = pass->m_Tags.find(lightModeTag);
            if (it != pass->m_Tags.end() && strcasecmp(GetShaderTagName(it->second).c_str(), lightMode) == 0)
                return pass;
        }
    }
    return nullptr;
}

void CollectShaderIDs(std::vector<int>& ids)
{
    ids.clear();
    FindObjectIDsOfClassID(ClassID::Shader, &ids, true);
}

// ---- the lookup hooks of the runtime shaders ----

Shader* HookFindShader(const std::string& name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper ? mapper->FindShader(name) : nullptr;
}

size_t HookReferenceCount(const ShaderReferenceList* list)
{
    return list ? list->shaders.size() : 0;
}

Shader* HookReference(const ShaderReferenceList* list, size_t index)
{
    return list->shaders[index].Get();
}

void HookAddReference(ShaderReferenceList* list, Shader* shader)
{
    if (!list || !shader)
        return;
    for (const PPtr<Shader>& reference : list->shaders)
        if (reference.GetInstanceID() == shader->GetInstanceID())
            return;
    list->shaders.push_back(PPtr<Shader>(shader));
}

void HookParseIfNeeded(Shader* shader)
{
    shader->ParseIfNeeded();
}

const char* HookName(Shader* shader)
{
    return shader->GetName();
}

Tintscript::RuntimeShader* HookRuntimeShader(Shader* shader)
{
    return shader->GetRuntimeShader();
}

const char* HookLegacyName(const std::string& name)
{
    return GetLegacyShaderName(name);
}

Tintscript::RuntimeShader* HookDefaultRuntimeShader()
{
    Shader::GetDefault();
    return g_DefaultParsedShader;
}

void HookQueueForReplacement(Shader* shader)
{
    Shader::QueueForDefaultReplacement(shader);
}

void ShaderStaticInitialize()
{
    InstallShaderAssetLookupHooks();
    RegisterReloadGraphicsStep(kReloadShaders, &Shader::ReloadAllShaders);
    RegisterPerDeviceStateSteps(&Shader::ReleaseDeviceStateOfAllShaders, &Shader::RemakeShadersOnNewDevice);
}

void ShaderStaticCleanup()
{
    delete g_ShadersToReplaceWithDefault;
    g_ShadersToReplaceWithDefault = nullptr;
}
} // namespace ShaderAssetDetail

using namespace ShaderAssetDetail;

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Shader)
VOREL_IMPLEMENT_CLASS(Shader, &ShaderStaticInitialize, nullptr, &ShaderStaticCleanup)

Tintscript::RuntimeShader* GetDefaultParsedShader()
{
    return g_DefaultParsedShader;
}

void InstallShaderAssetLookupHooks()
{
    ShaderLookupHooks hooks = {};
    hooks.findShader = &HookFindShader;
    hooks.getReferenceCount = &HookReferenceCount;
    hooks.getReference = &HookReference;
    hooks.addReference = &HookAddReference;
    hooks.parseIfNeeded = &HookParseIfNeeded;
    hooks.getName = &HookName;
    hooks.getRuntimeShader = &HookRuntimeShader;
    hooks.getCurrentNameOfLegacyName = &HookLegacyName;
    hooks.getDefaultRuntimeShader = &HookDefaultRuntimeShader;
    hooks.queueForDefaultReplacement = &HookQueueForReplacement;
    SetShaderLookupHooks(&hooks);
}

Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_TintscriptShader(nullptr), m_ShadowCasterPass(nullptr),
      m_ShadowCollectorPass(nullptr), m_ShaderIsBaked(false), m_NeedsParsing(false)
{
    if (!g_DefaultParsedShader)
        Tintscript::InitShaderRuntime();
    m_TintscriptShader = g_DefaultParsedShader;
    if (mode != kCreateObjectFromNonMainThread)
        PostLoad();
}

Shader::~Shader()
{
    DestroyOwnRuntimeShader();
    if (g_ErrorShader == this)
        g_ErrorShader = nullptr;
}

void Shader::DestroyOwnRuntimeShader()
{
    if (m_TintscriptShader != g_DefaultParsedShader)
        delete m_TintscriptShader;
    m_TintscriptShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
}

bool Shader::CleanupBeforeDestroy()
{
    if (m_TintscriptShader && m_TintscriptShader != g_DefaultParsedShader)
        m_TintscriptShader->ReleaseDeviceObjects();
    return TextAsset::CleanupBeforeDestroy();
}

void Shader::AfterLoad(AwakeFromLoadMode mode)
{
    TextAsset::AfterLoad(mode);
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
}

void Shader::AwakeOnLoadingThread()
{
    if (m_TintscriptShader == g_DefaultParsedShader)
    {
        m_TintscriptShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        m_NeedsParsing = true;
    }
}

Shader* Shader::GetDefault()
{
    if (!g_ErrorShader)
    {
        g_ErrorShader = static_cast<Shader*>(FindBuiltinResource(ClassID::Shader, "Internal-ErrorShader.shader"));
        if (g_ErrorShader)
            g_DefaultParsedShader = g_ErrorShader->m_TintscriptShader;
    }
    return g_ErrorShader;
}

void Shader::Parse(const char* text, size_t length)
{
    m_NeedsParsing = false;
    if (m_TintscriptShader != g_DefaultParsedShader)
        delete m_TintscriptShader;
    m_TintscriptShader = nullptr;

    Tintscript::ParserShader* tree = nullptr;
    ShaderErrors errors;
    const int renderer = IsGfxDeviceCreated() ? (int)GetGfxDevice().GetRenderer() : 0;
    Tintscript::RuntimeShader* built = Tintscript::CreateShaderFromText(text, length, &m_Dependencies, m_ShaderIsBaked,
                                                                         tree, errors, renderer, this);
    delete tree;
    m_TintscriptShader = built;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_ShaderName = g_CurrentShaderName;

    if (!GetGraphicsCaps().hasFixedFunction && built && g_DefaultParsedShader && built->m_ActiveSubShader >= 0)
    {
        Tintscript::SubShader& active = built->GetActiveSubShader();
        Tintscript::SubShader& fallback = g_DefaultParsedShader->GetActiveSubShader();
        if (active.m_OnlyShadowPassesLeft && fallback.GetPassCount() > 0)
        {
            PrintConsole("WARNING: Shader ");
            PrintConsole("Unsupported: '%s' - Inserting default pass.\n", m_ShaderName.c_str());
            active.InsertPass(fallback.GetPass(0));
        }
    }
    if (!built)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        m_TintscriptShader = g_DefaultParsedShader;
    }
}

void Shader::PostLoad()
{
    if (!m_TintscriptShader)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCollectorPass = nullptr;
        return;
    }
    m_TintscriptShader->ChooseSubShaders();
    m_ShadowCasterPass = FindFirstPassWithLightMode(*m_TintscriptShader, "SHADOWCASTER");
    m_ShadowCollectorPass = FindFirstPassWithLightMode(*m_TintscriptShader, "SHADOWCOLLECTOR");
}

bool Shader::SetScript(const std::string& text)
{
    StoreText(text);
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
    return m_TintscriptShader != g_DefaultParsedShader;
}

void Shader::ParseIfNeeded()
{
    if (!m_NeedsParsing)
        return;
    Parse(m_Script.data(), m_Script.size());
    PostLoad();
}

Tintscript::PropertySheet* Shader::MakeProperties() const
{
    return m_TintscriptShader ? m_TintscriptShader->CreatePropertySheet() : nullptr;
}

const ChannelAssigns* Shader::SetPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                      const Tintscript::PropertySheet* properties)
{
    Tintscript::Pass* pass = m_TintscriptShader->GetSubShader(subShaderIndex).GetPass(passIndex);
    return pass->Apply(stateKey, properties, this);
}

Tintscript::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex) const
{
    if (!m_TintscriptShader)
        return nullptr;
    const Tintscript::SubShader& sub = m_TintscriptShader->GetSubShader(subShaderIndex);
    if (!sub.m_CastsShadows)
        return nullptr;
    if (sub.m_ShadowCasterPass >= 0)
        return sub.GetPass(sub.m_ShadowCasterPass);
    return m_ShadowCasterPass;
}

Tintscript::Pass* Shader::GetShadowCollectorPassToUse(int subShaderIndex) const
{
    if (!m_TintscriptShader)
        return nullptr;
    const Tintscript::SubShader& sub = m_TintscriptShader->GetSubShader(subShaderIndex);
    if (sub.m_ShadowCollectorPass >= 0)
        return sub.GetPass(sub.m_ShadowCollectorPass);
    return m_ShadowCollectorPass;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_TintscriptShader ? m_TintscriptShader->m_ActiveSubShader : -1;
}

bool Shader::IsSupported() const
{
    return m_TintscriptShader != g_DefaultParsedShader;
}

int Shader::FindSubShaderWithTagValue(int32_t tagID, int32_t valueID) const
{
    if (!m_TintscriptShader)
        return -1;
    for (int i = 0; i < m_TintscriptShader->GetSubShaderCount(); ++i)
    {
        const Tintscript::SubShader& sub = m_TintscriptShader->GetSubShader(i);
        auto it = sub.m_Tags.find(tagID);
        if (it != sub.m_Tags.end() && it->second == valueID)
            return i;
    }
    return -1;
}

Shader* Shader::GetDependency(const std::string& name)
{
    if (!m_TintscriptShader)
        return nullptr;
    const std::string* shaderName = m_TintscriptShader->FindDependency(name);
    if (!shaderName || shaderName->empty())
        return nullptr;
    return ResolveShaderByName(*shaderName, &m_Dependencies, m_ShaderIsBaked);
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_TintscriptShader && lod != m_TintscriptShader->m_MaximumLOD)
        m_TintscriptShader->SetMaximumLOD(lod);
}

int Shader::GetMaximumLOD() const
{
    return m_TintscriptShader ? m_TintscriptShader->m_MaximumLOD : -1;
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == g_GlobalMaximumLOD)
        return;
    g_GlobalMaximumLOD = lod;
    std::vector<int> ids;
    CollectShaderIDs(ids);
    for (int id : ids)
        if (Shader* shader = InstanceIDToObjectOfClass<Shader>(id))
            if (shader->m_TintscriptShader)
                shader->m_TintscriptShader->ChooseSubShaders();
}

int Shader::GetGlobalMaximumLOD()
{
    return g_GlobalMaximumLOD;
}

void Shader::ReloadAllShaders()
{
    std::vector<int> ids;
    UnloadAllParsedShaders(ids);
    ReparseShaders(ids);
}

void Shader::UnloadAllParsedShaders(std::vector<int>& ids)
{
    CollectShaderIDs(ids);
    for (int id : ids)
    {
        Shader* shader = InstanceIDToObjectOfClass<Shader>(id);
        if (!shader || shader->m_TintscriptShader == g_DefaultParsedShader)
            continue;
        shader->DestroyOwnRuntimeShader();
        shader->m_NeedsParsing = true;
    }
    ReleaseAllMaterialPassCaches();
}

void Shader::ReleaseDeviceStateOfAllShaders()
{
    std::vector<int> ids;
    UnloadAllParsedShaders(ids);
    if (!g_DefaultParsedShader)
        return;
    // The error shader's parsed form goes too; the shaders that share it parse again with it.
    for (int id : ids)
        if (Shader* shader = InstanceIDToObjectOfClass<Shader>(id))
            if (shader->m_TintscriptShader == g_DefaultParsedShader)
            {
                shader->m_TintscriptShader = nullptr;
                shader->m_ShadowCasterPass = nullptr;
                shader->m_ShadowCollectorPass = nullptr;
                shader->m_NeedsParsing = true;
            }
    delete g_DefaultParsedShader;
    g_DefaultParsedShader = nullptr;
}

void Shader::RemakeShadersOnNewDevice()
{
    std::vector<int> ids, reparse;
    CollectShaderIDs(ids);
    if (g_ErrorShader && g_ErrorShader->m_NeedsParsing)
    {
        g_ErrorShader->Parse(g_ErrorShader->m_Script.data(), g_ErrorShader->m_Script.size());
        g_ErrorShader->PostLoad();
        g_DefaultParsedShader = g_ErrorShader->m_TintscriptShader;
    }
    for (int id : ids)
        if (Shader* shader = InstanceIDToObjectOfClass<Shader>(id))
            if (shader->m_NeedsParsing)
                reparse.push_back(id);
    ReparseShaders(reparse);
}

void Shader::ReparseShaders(const std::vector<int>& ids)
{
    for (int id : ids)
    {
        Shader* shader = InstanceIDToObjectOfClass<Shader>(id);
        if (!shader || shader == g_ErrorShader)
            continue;
        shader->Parse(shader->m_Script.data(), shader->m_Script.size());
        shader->PostLoad();
    }
    std::vector<Object*> materials;
    FindObjectsOfClassID(ClassID::Material, &materials, false);
    for (Object* object : materials)
        static_cast<Material*>(object)->UpdateHashes();
}

void Shader::QueueForDefaultReplacement(Shader* shader)
{
    ReplacementQueue().push_back(shader ? shader->GetInstanceID() : 0);
}

size_t Shader::GetQueuedReplacementCount()
{
    return g_ShadersToReplaceWithDefault ? g_ShadersToReplaceWithDefault->size() : 0;
}

void Shader::ReplaceQueuedShadersWithDefault()
{
    if (!g_ShadersToReplaceWithDefault || g_ShadersToReplaceWithDefault->empty())
        return;
    for (int id : *g_ShadersToReplaceWithDefault)
    {
        Shader* shader = id ? InstanceIDToObjectOfClass<Shader>(id) : nullptr;
        if (!shader || shader->m_TintscriptShader == g_DefaultParsedShader)
            continue;
        shader->DestroyOwnRuntimeShader();
        shader->m_TintscriptShader = g_DefaultParsedShader;
    }
    std::vector<int>().swap(*g_ShadersToReplaceWithDefault);
    ReleaseAllMaterialPassCaches();
}

void Shader::InitializeClass()
{
    GetDefault();
}

void Shader::UnloadDefaultShader()
{
    // Shaders that still share it lose their parsed form with it; left pointing at freed memory,
    // they would delete it again on destruction.
    if (g_DefaultParsedShader && GetLiveObjectCount() > 0)
    {
        std::vector<Object*> shaders;
        FindObjectsOfClassID(ClassID::Shader, &shaders, false);
        for (Object* object : shaders)
        {
            Shader* shader = static_cast<Shader*>(object);
            if (shader->m_TintscriptShader == g_DefaultParsedShader)
            {
                shader->m_TintscriptShader = nullptr;
                shader->m_ShadowCasterPass = nullptr;
                shader->m_ShadowCollectorPass = nullptr;
            }
        }
    }
    delete g_DefaultParsedShader;
    g_DefaultParsedShader = nullptr;
    if (g_ErrorShader)
        g_ErrorShader->m_TintscriptShader = nullptr;
}

void Shader::CleanupClass()
{
    UnloadDefaultShader();
    Tintscript::CleanupShaderRuntime();
}
