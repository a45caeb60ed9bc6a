#include "Runtime/Materials/Material.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

namespace MaterialDetail
{
Material* g_DefaultEmptyMaterial = nullptr;
int g_DefaultDiffuseMaterialID = 0;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Turns on every bit of add in target.
void AddKeywords(ShaderKeywordSet& target, const ShaderKeywordSet& add)
{
    for (int word = 0; word < 2; ++word)
        for (uint32_t bits = add.GetWord(word); bits; bits &= bits - 1)
            target.Enable(word * 32 + __builtin_ctz(bits));
}

void MaterialStaticCleanup()
{
    g_DefaultEmptyMaterial = nullptr;
    g_DefaultDiffuseMaterialID = 0;
}
} // namespace MaterialDetail

using namespace MaterialDetail;

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Material)
VOREL_IMPLEMENT_CLASS(Material, nullptr, nullptr, &MaterialStaticCleanup)

Material::Material(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PropertySheet(nullptr), m_PassCacheDirty(false), m_CustomRenderQueue(-1),
      m_OwnerRendererID(0), m_ShadowCollectorHash(0), m_ShadowCasterHash(0), m_StateKeyHash(0)
{
}

Material::~Material()
{
    if (m_PropertySheet)
        ThreadSharedObjectRelease(m_PropertySheet);
    m_PropertySheet = nullptr;
    ReleaseCachedPasses();
    if (g_DefaultEmptyMaterial == this)
        g_DefaultEmptyMaterial = nullptr;
}

void Material::AfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    UpdateKeywordSet();
    ClearPropertySheet();
    BuildPropertySheet();
}

void Material::Reset()
{
    NamedObject::Reset();
    m_CustomRenderQueue = -1;
    ClearPropertySheet();
    m_SavedProperties.Clear();
    if (GetShader())
    {
        UpdateKeywordSet();
        BuildPropertySheet();
    }
}

size_t Material::GetRuntimeMemorySize() const
{
    return NamedObject::GetRuntimeMemorySize() + (m_PropertySheet ? (size_t)m_PropertySheet->GetMemoryUsage() : 0);
}

Shader* Material::GetShader() const
{
    if (Shader* shader = m_Shader.Get())
        return shader;
    return Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    if (!shader)
    {
        m_Shader = PPtr<Shader>();
        return;
    }
    m_Shader = PPtr<Shader>(shader);
    BuildPropertySheet();
    ReleaseCachedPasses();
}

void Material::ClearPropertySheet()
{
    if (m_PropertySheet)
        ThreadSharedObjectRelease(m_PropertySheet);
    m_PropertySheet = nullptr;
    m_PassCacheDirty = true;
}

void Material::BuildPropertySheet()
{
    if (m_PropertySheet)
        ThreadSharedObjectRelease(m_PropertySheet);
    m_PropertySheet = nullptr;
    Shader* shader = GetShader();
    if (!shader || !shader->GetRuntimeShader())
        return;
    m_PropertySheet = shader->MakeProperties();
    if (!m_PropertySheet)
        return;
    m_PropertySheet->m_OwnerMaterial = this;
    if (const Tintscript::PropertySheet* defaults = shader->GetRuntimeShader()->m_DefaultProperties)
        m_SavedProperties.AddNewPropertiesFrom(*defaults);
    m_SavedProperties.ApplyToSheet(*m_PropertySheet);
    UpdateHashes();
}

Tintscript::PropertySheet* Material::EnsurePropertySheet()
{
    if (!m_PropertySheet)
        BuildPropertySheet();
    return m_PropertySheet;
}

void Material::UpdateKeywordSet()
{
    m_ShaderKeywordSet.Reset();
    for (const std::string& keyword : m_ShaderKeywords)
        m_ShaderKeywordSet.Enable(ShaderKeywordMap::Create(keyword));
}

bool Material::IsPassCacheDirty() const
{
    return m_PassCacheDirty || (m_PropertySheet && m_PropertySheet->m_OwnerMaterialDirty);
}

// ---- properties ----

void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    sheet->SetFloat(name, value);
    UpdateHashesOnPropertyChange(name);
}

float Material::GetFloat(FastPropertyName name)
{
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return 0.0f;
    auto it = sheet->GetFloats().find(name);
    return it == sheet->GetFloats().end() ? 0.0f : it->second;
}

void Material::SetColor(FastPropertyName name, const ColorRGBA& color)
{
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    ColorRGBA c = color;
    if (sheet->IsColorProperty(name) && IsActiveColorSpaceLinear())
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    sheet->SetVector(name, Vector4f(c.r, c.g, c.b, c.a));
    UpdateHashesOnPropertyChange(name);
}

void Material::SetColorIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    if (sheet->IsColorProperty(name) && IsActiveColorSpaceLinear())
        value = GammaToLinearSpace(value);
    sheet->SetVectorComponent(name, component, value);
    UpdateHashesOnPropertyChange(name);
}

ColorRGBA Material::GetColor(FastPropertyName name)
{
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    auto it = sheet->GetVectors().find(name);
    if (it == sheet->GetVectors().end())
        return ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    ColorRGBA c(it->second.x, it->second.y, it->second.z, it->second.w);
    if (sheet->IsColorProperty(name) && IsActiveColorSpaceLinear())
    {
        c.r = LinearToGammaSpace(c.r);
        c.g = LinearToGammaSpace(c.g);
        c.b = LinearToGammaSpace(c.b);
    }
    return c;
}

void Material::SetMatrix(FastPropertyName name, const float* matrix16)
{
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    sheet->SetMatrix(name, 16, matrix16);
    UpdateHashesOnPropertyChange(name);
}

void Material::GetMatrix(FastPropertyName name, float* outMatrix16)
{
    const float* source = kIdentity;
    if (Tintscript::PropertySheet* sheet = EnsurePropertySheet())
    {
        int count = 0;
        const float* stored = sheet->GetMatrix(name, count);
        if (stored && count == 16)
            source = stored;
    }
    std::copy(source, source + 16, outMatrix16);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    Shader* own = GetOwnShader();
    if (own && own->GetRuntimeShader())
        if (Tintscript::PropertySheet* sheet = EnsurePropertySheet())
        {
            m_PassCacheDirty = true;
            sheet->SetTexture(name, texture);
        }
    UpdateHashesOnPropertyChange(name);
}

Texture* Material::GetTexture(FastPropertyName name)
{
    EnsurePropertySheet();
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved == m_SavedProperties.m_TexEnvs.end() ? nullptr : saved->second.m_Texture.Get();
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    sheet->SetTextureOffset(name, offset.x, offset.y);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    sheet->SetTextureScale(name, scale.x, scale.y);
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        VorelTexEnv& env = saved->second;
        float* target[4] = {&env.m_Scale.x, &env.m_Scale.y, &env.m_Offset.x, &env.m_Offset.y};
        *target[component] = value;
    }
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    sheet->SetTextureScaleOffsetComponent(name, component, value);
    UpdateHashesOnPropertyChange(name);
}

Vector2f Material::Internal_GetTextureOffset(FastPropertyName name)
{
    if (Tintscript::PropertySheet* sheet = EnsurePropertySheet())
        if (Tintscript::TexEnv* env = sheet->GetTexEnv(name))
            return Vector2f(env->m_ScaleOffset[2], env->m_ScaleOffset[3]);
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return saved->second.m_Offset;
    return Vector2f(0.0f, 0.0f);
}

Vector2f Material::Internal_GetTextureScale(FastPropertyName name)
{
    if (Tintscript::PropertySheet* sheet = EnsurePropertySheet())
        if (Tintscript::TexEnv* env = sheet->GetTexEnv(name))
            return Vector2f(env->m_ScaleOffset[0], env->m_ScaleOffset[1]);
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return saved->second.m_Scale;
    return Vector2f(1.0f, 1.0f);
}

void Material::SetBuffer(FastPropertyName name, ComputeBufferID buffer)
{
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    if (!sheet)
        return;
    m_PassCacheDirty = true;
    sheet->SetComputeBuffer(name, buffer);
}

bool Material::HasProperty(FastPropertyName name)
{
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    return sheet && sheet->HasProperty(name);
}

void Material::Lerp(Material& from, Material& to, float t)
{
    Tintscript::PropertySheet* sheet = EnsurePropertySheet();
    Tintscript::PropertySheet* a = from.EnsurePropertySheet();
    Tintscript::PropertySheet* b = to.EnsurePropertySheet();
    if (!sheet || !a || !b)
        return;
    m_PassCacheDirty = true;
    Tintscript::PropertySheet::LerpProperties(*sheet, *a, *b, std::min(1.0f, std::max(0.0f, t)));
}

// ---- keywords and copying ----

void Material::SetShaderKeywords(const std::vector<std::string>& keywords)
{
    m_ShaderKeywords = keywords;
    UpdateKeywordSet();
    UpdateHashes();
}

void Material::EnableKeyword(const std::string& name)
{
    if (std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name) != m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.push_back(name);
    UpdateKeywordSet();
    UpdateHashes();
}

void Material::DisableKeyword(const std::string& name)
{
    auto it = std::find(m_ShaderKeywords.begin(), m_ShaderKeywords.end(), name);
    if (it == m_ShaderKeywords.end())
        return;
    m_ShaderKeywords.erase(it);
    UpdateKeywordSet();
    UpdateHashes();
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    if (m_PropertySheet)
        ThreadSharedObjectRelease(m_PropertySheet);
    m_PropertySheet = nullptr;
    if (Tintscript::PropertySheet* source = other.EnsurePropertySheet())
    {
        m_PropertySheet = new Tintscript::PropertySheet(*source);
        m_PropertySheet->m_OwnerMaterial = this;
    }
    m_PassCacheDirty = true;
    if (!GetOwnShader())
        Shader::GetDefault();
    UpdateHashes();
}

// ---- drawing ----

const ChannelAssigns* Material::SetPass(int passIndex, int subShaderIndex)
{
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    const ShaderKeywordSet saved = global;
    AddKeywords(global, m_ShaderKeywordSet);
    const ChannelAssigns* channels = nullptr;
    Shader* shader = GetShader();
    if (shader && shader->GetRuntimeShader())
    {
        if (!m_PropertySheet)
            BuildPropertySheet();
        if (IsPassCacheDirty())
            ReleaseCachedPasses();
        if (m_PropertySheet)
            channels = shader->SetPass(subShaderIndex, passIndex, m_StateKeyHash, m_PropertySheet);
    }
    global = saved;
    return channels;
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    if (shader == GetShader())
        return SetPass(passIndex, subShaderIndex);
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    const ShaderKeywordSet saved = global;
    AddKeywords(global, m_ShaderKeywordSet);
    const ChannelAssigns* channels = nullptr;
    if (shader && shader->GetRuntimeShader())
    {
        if (!m_PropertySheet)
            BuildPropertySheet();
        if (m_PropertySheet)
            channels = shader->SetPass(subShaderIndex, passIndex, m_StateKeyHash, m_PropertySheet);
    }
    global = saved;
    return channels;
}

const ChannelAssigns* Material::ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster)
{
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    const ShaderKeywordSet saved = global;
    AddKeywords(global, m_ShaderKeywordSet);
    const ChannelAssigns* channels = nullptr;
    if (shader && shader->GetRuntimeShader())
    {
        if (!m_PropertySheet)
            BuildPropertySheet();
        Tintscript::Pass* pass =
            caster ? shader->GetShadowCasterPassToUse(subShaderIndex) : shader->GetShadowCollectorPassToUse(subShaderIndex);
        if (pass && m_PropertySheet)
            channels = pass->Apply(m_StateKeyHash, m_PropertySheet, shader);
    }
    global = saved;
    return channels;
}

const ChannelAssigns* Material::SetShadowCasterPass(int subShaderIndex)
{
    return ApplyShadowPass(GetShader(), subShaderIndex, true);
}

const ChannelAssigns* Material::SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex)
{
    return ApplyShadowPass(shader, subShaderIndex, true);
}

const ChannelAssigns* Material::SetShadowCollectorPass(int subShaderIndex)
{
    return ApplyShadowPass(GetShader(), subShaderIndex, false);
}

const ChannelAssigns* Material::SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex)
{
    return ApplyShadowPass(shader, subShaderIndex, false);
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    if (!shader || !shader->GetRuntimeShader() || shader->GetRuntimeShader()->m_ActiveSubShader < 0)
        return 0;
    return shader->GetRuntimeShader()->GetActiveSubShader().GetPassCount();
}

int Material::GetRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    if (shader && shader->GetRuntimeShader())
        return shader->GetRuntimeShader()->m_Queue;
    return 2000;
}

std::string Material::GetTag(const std::string& tag, bool activeSubShaderOnly, const std::string& defaultValue) const
{
    Shader* shader = GetOwnShader();
    if (!shader || !shader->GetRuntimeShader())
        return defaultValue;
    const int32_t value = shader->GetRuntimeShader()->GetTag(GetShaderTagID(tag), activeSubShaderOnly);
    return value >= 0 ? GetShaderTagName(value) : defaultValue;
}

// ---- hashes and cached passes ----

void Material::ComputeStateKeyAndPrepare(Shader& shader)
{
    Tintscript::RuntimeShader* runtime = shader.GetRuntimeShader();
    if (!runtime)
        return;
    m_StateKeyHash = ComputeShaderStateKey(runtime->m_StateKeyProperties, m_PropertySheet);
    runtime->PrepareStateObjects((int32_t)m_StateKeyHash, m_PropertySheet);
}

void Material::UpdateHashes()
{
    m_ShadowCasterHash = m_ShadowCollectorHash = m_StateKeyHash = 0;
    Shader* shader = GetOwnShader();
    if (!shader || !m_PropertySheet)
        return;
    if (Tintscript::Pass* caster = shader->GetShadowCasterPass())
        m_ShadowCasterHash = caster->ComputeValuesHash(m_ShaderKeywordSet, m_PropertySheet);
    if (Tintscript::Pass* collector = shader->GetShadowCollectorPass())
        m_ShadowCollectorHash = collector->ComputeValuesHash(m_ShaderKeywordSet, m_PropertySheet);
    ComputeStateKeyAndPrepare(*shader);
}

void Material::UpdateHashesOnPropertyChange(FastPropertyName name)
{
    Shader* shader = GetOwnShader();
    if (!shader || !m_PropertySheet)
        return;
    if (Tintscript::Pass* caster = shader->GetShadowCasterPass())
        if (caster->m_PropertySet.names.count(name.index))
            m_ShadowCasterHash = caster->ComputeValuesHash(m_ShaderKeywordSet, m_PropertySheet);
    if (Tintscript::Pass* collector = shader->GetShadowCollectorPass())
        if (collector->m_PropertySet.names.count(name.index))
            m_ShadowCollectorHash = collector->ComputeValuesHash(m_ShaderKeywordSet, m_PropertySheet);
    if (Tintscript::RuntimeShader* runtime = shader->GetRuntimeShader())
    {
        const DynamicArray<FastPropertyName>& keys = runtime->m_StateKeyProperties;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == name)
            {
                ComputeStateKeyAndPrepare(*shader);
                break;
            }
    }
}

void Material::ReleaseCachedPasses()
{
    for (MaterialCachedPass& record : m_CachedPasses)
    {
        for (ThreadSharedObject*& entry : record.entries)
        {
            ThreadSharedObjectRelease(entry);
            entry = nullptr;
        }
        for (ThreadSharedObject*& extra : record.extra)
        {
            ThreadSharedObjectRelease(extra);
            extra = nullptr;
        }
    }
    m_PassCacheDirty = false;
    if (m_PropertySheet)
        m_PropertySheet->m_OwnerMaterialDirty = false;
}

void ReleaseAllMaterialPassCaches()
{
    std::vector<Object*> materials;
    FindObjectsOfClassID(ClassID::Material, &materials, false);
    for (Object* object : materials)
        static_cast<Material*>(object)->ReleaseCachedPasses();
}

void ClearAllMaterialPropertySheets()
{
    if (GetLiveObjectCount() == 0)
        return;
    std::vector<Object*> materials;
    FindObjectsOfClassID(ClassID::Material, &materials, false);
    for (Object* object : materials)
        static_cast<Material*>(object)->ClearPropertySheet();
}

// ---- creation ----

Material* Material::CreateMaterialObject(int mode, MemoryLabel label)
{
    Material* material =
        static_cast<Material*>(Object::Produce(ClassID::Material, 0, label, kCreateObjectDefault));
    if (!material)
        return nullptr;
    material->Reset();
    material->AfterLoad(mode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = CreateMaterialObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader)
    {
        material->SetName(shader->GetName());
        material->m_Shader = PPtr<Shader>(shader);
    }
    material->BuildPropertySheet();
    return material;
}

Material* Material::CreateMaterialCopy(const Material& source, int hideFlags)
{
    Material* material = CreateMaterialObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.AddMissingFrom(source.m_SavedProperties);
    material->BuildPropertySheet();
    return material;
}

Material* Material::CreateFromShaderText(const std::string& text, int hideFlags)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
    if (!shader)
        return nullptr;
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(text);
    shader->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    return CreateMaterial(shader, hideFlags);
}

namespace
{
MaterialCloneHook g_ProceduralMaterialClone = nullptr;
}

void SetProceduralMaterialCloneHook(MaterialCloneHook hook) { g_ProceduralMaterialClone = hook; }

Material* Material::GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode)
{
    if (!material)
        material = GetDefaultDiffuseMaterial();
    if (!material)
        return nullptr;
    const int rendererID = renderer ? renderer->GetInstanceID() : 0;
    if (rendererID == material->m_OwnerRendererID)
        return material;
    if (!allowInEditMode && !IsWorldPlaying())
        VOREL_ERROR_OBJECT("Instantiating material due to calling renderer.material while the world is not playing. "
                           "This makes a new material each time; use renderer.sharedMaterial instead.",
                           rendererID);
    Material* copy = material->GetClassID() == ClassID::ProceduralMaterial && g_ProceduralMaterialClone
                         ? g_ProceduralMaterialClone(*material)
                         : CreateMaterialObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    if (!copy)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRendererID = rendererID;
    if (material->m_PropertySheet)
    {
        if (copy->m_PropertySheet)
            ThreadSharedObjectRelease(copy->m_PropertySheet);
        copy->m_PropertySheet = new Tintscript::PropertySheet(*material->m_PropertySheet);
        copy->m_PropertySheet->m_OwnerMaterial = copy;
    }
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties = material->m_SavedProperties;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_ShaderKeywordSet = material->m_ShaderKeywordSet;
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_ShadowCollectorHash = material->m_ShadowCollectorHash;
    copy->m_StateKeyHash = material->m_StateKeyHash;
    return copy;
}

Material* GetDefaultEmptyMaterial()
{
    if (!g_DefaultEmptyMaterial)
    {
        g_DefaultEmptyMaterial = Material::CreateMaterialObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
        if (g_DefaultEmptyMaterial)
            g_DefaultEmptyMaterial->SetHideFlags(13);
    }
    return g_DefaultEmptyMaterial;
}

Material* GetDefaultDiffuseMaterial()
{
    if (Material* existing = InstanceIDToObjectOfClass<Material>(g_DefaultDiffuseMaterialID))
        return existing;
    Shader* shader = nullptr;
    if (ScriptMapper* mapper = GetScriptMapperPtr())
        shader = mapper->FindShader("Diffuse");
    if (!shader)
        shader = Shader::GetDefault();
    // Without any shader the material has none: no sheet, nothing to draw.
    Material* material = Material::CreateMaterial(shader, 13);
    g_DefaultDiffuseMaterialID = material ? material->GetInstanceID() : 0;
    return material;
}
