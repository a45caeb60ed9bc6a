#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/GfxDevice/TexEnv.h"

#include <algorithm>
#include <map>
#include <vector>

namespace TextureDetail
{
int g_MasterTextureLimit = 0;
int g_AnisoMode = 1;
int g_GlobalMinAniso = 9;
int g_GlobalMaxAniso = 16;
int g_UserMinAniso = 1;
int g_UserMaxAniso = 16;
bool g_ScreenReadAllowed = true;

std::map<TextureID, Texture*>& IDMap()
{
    static std::map<TextureID, Texture*> map;
    return map;
}

std::vector<Texture*> LiveTextures()
{
    std::vector<Object*> objects;
    FindObjectsOfClassID(ClassID::Texture, &objects, false);
    std::vector<Texture*> textures;
    textures.reserve(objects.size());
    for (Object* object : objects)
        textures.push_back(static_cast<Texture*>(object));
    return textures;
}
} // namespace TextureDetail

using namespace TextureDetail;

void GLTextureSettings::Reset()
{
    m_FilterMode = 1;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = 0;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = m_FilterMode < 0 ? 0 : (m_FilterMode > 2 ? 2 : m_FilterMode);
    m_WrapMode = m_WrapMode < 0 ? 0 : (m_WrapMode > 1 ? 1 : m_WrapMode);
}

int GLTextureSettings::EffectiveAniso() const
{
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    // A level below the user minimum is raised to it. The user limits are stored as passed, so the
    // value sent is kept to 1..16: a limit below 1 would reach the GL as an invalid anisotropy.
    const int aniso = m_Aniso >= g_UserMinAniso ? std::min(m_Aniso, g_UserMaxAniso) : g_UserMinAniso;
    return std::max(1, std::min(aniso, 16));
}

void GLTextureSettings::Apply(TextureID textureID, int dimension, bool hasMipMap, int /*colorSpace*/) const
{
    // The device's texture parameters carry no colour space: it is chosen at upload.
    if (!IsGfxDeviceCreated())
        return;
    GetCurrentGfxDeviceForTexture().SetTextureParams(textureID, (TextureDimension)dimension, m_FilterMode, m_WrapMode,
                                                     EffectiveAniso(), hasMipMap);
}

Texture::Texture(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_TexID(0), m_LightmapFormat(0), m_ColorSpace(0), m_UVScaleX(1.0f), m_UVScaleY(1.0f),
      m_TexelSizeX(1.0f), m_TexelSizeY(1.0f), m_TexEnvUsers(kMemDynamicArray)
{
    m_TextureSettings.Reset();
    if (IsGfxDeviceCreated())
        m_TexID = GetCurrentGfxDeviceForTexture().CreateTextureID();
}

Texture::~Texture()
{
    CleanupBeforeDestroy();
}

void Texture::DetachAllUsers() { m_TexEnvUsers.DetachAll(); }

void Texture::DeleteMainDeviceTexture(bool& onDevice)
{
    if (onDevice && IsGfxDeviceCreated())
        GetCurrentGfxDeviceForTexture().DeleteTexture(m_TexID);
    onDevice = false;
}

bool Texture::CleanupBeforeDestroy()
{
    if (m_TexID != 0)
    {
        TextureIDMap::Remove(m_TexID);
        if (IsGfxDeviceCreated())
            GetCurrentGfxDeviceForTexture().FreeTextureID(m_TexID);
        m_TexID = 0;
    }
    DetachAllUsers();
    return true;
}

void Texture::CheckConsistency()
{
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::ApplySettings()
{
    const int colorSpace = GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace);
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::AddTexEnvUser(Texture* texture, Tintscript::TexEnv* texEnv) { texture->m_TexEnvUsers.Add(texEnv, texture); }

void Texture::RemoveTexEnvUser(Texture* texture, Tintscript::TexEnv* texEnv, int index)
{
    texture->m_TexEnvUsers.Remove(texEnv, index);
}

void Texture::NotifyMipBiasChanged()
{
    for (Tintscript::TexEnv* env : m_TexEnvUsers)
        env->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (Tintscript::TexEnv* env : m_TexEnvUsers)
        env->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::SetMasterTextureLimit(int limit, bool reloadAll)
{
    if (limit == g_MasterTextureLimit)
        return;
    g_MasterTextureLimit = limit;
    if (reloadAll)
        ReloadAll(true, true, false);
}

namespace
{
void (*g_ProceduralReloadHook)(bool unload, bool reload) = nullptr;
}

void Texture::SetProceduralReloadHook(void (*hook)(bool unload, bool reload)) { g_ProceduralReloadHook = hook; }

void Texture::ReloadAll(bool unload, bool load, bool forceUnload)
{
    std::vector<int> ids;
    FindObjectIDsOfClassID(ClassID::Texture, &ids, false);
    std::sort(ids.begin(), ids.end());
    for (int id : ids)
    {
        // An ID that no longer resolves is skipped.
        Texture* texture = InstanceIDToObjectOfClass<Texture>(id);
        if (texture == nullptr)
            continue;
        if (unload)
            texture->UnloadFromGfxDevice(forceUnload);
        if (load)
            texture->UploadToGfxDevice();
    }
    if (g_ProceduralReloadHook)
        g_ProceduralReloadHook(unload, load);
}

NativeHandle Texture::GetNativeTexturePtr() const
{
    return IsGfxDeviceCreated() ? GetCurrentGfxDeviceForTexture().GetNativeTexturePointer(m_TexID) : 0;
}

NativeHandle Texture::GetNativeTextureID() const
{
    return IsGfxDeviceCreated() ? GetCurrentGfxDeviceForTexture().GetNativeTextureID(m_TexID) : 0;
}

int Texture::GetMasterTextureLimit()
{
    return g_MasterTextureLimit;
}

void Texture::SetScreenReadAllowed(bool allowed)
{
    g_ScreenReadAllowed = allowed;
}

bool Texture::GetScreenReadAllowed()
{
    return g_ScreenReadAllowed;
}

void Texture::SetAnisoLimit(int mode)
{
    UpdateAnisoLimit(mode, false);
}

int Texture::GetAnisotropicFiltering()
{
    return g_AnisoMode;
}

void Texture::UpdateAnisoLimit(int mode, bool force)
{
    if (mode == g_AnisoMode && !force)
        return;
    g_AnisoMode = mode;
    if (mode == 2)
        SetUserAnisoLimits(g_GlobalMinAniso, g_GlobalMaxAniso);
    else if (mode == 0)
        SetUserAnisoLimits(1, 1);
    else
        SetUserAnisoLimits(1, g_GlobalMaxAniso);
    for (Texture* texture : LiveTextures())
        texture->ApplySettings();
}

void Texture::SetGlobalAnisotropicFilteringLimits(int minimum, int maximum)
{
    if (minimum == -1)
        minimum = 9;
    if (maximum == -1)
        maximum = 16;
    if (minimum == g_GlobalMinAniso && maximum == g_GlobalMaxAniso)
        return;
    g_GlobalMinAniso = minimum;
    g_GlobalMaxAniso = maximum;
    UpdateAnisoLimit(g_AnisoMode, true);
}

void SetUserAnisoLimits(int minimum, int maximum)
{
    g_UserMinAniso = minimum;
    g_UserMaxAniso = maximum;
    if (minimum <= 0)
        VOREL_ERROR("gUserMinAniso < 1");
    if (maximum > 16)
        VOREL_ERROR("gUserMaxAniso > 16");
}

void GetUserAnisoLimits(int& outMinimum, int& outMaximum)
{
    outMinimum = g_UserMinAniso;
    outMaximum = g_UserMaxAniso;
}

void TextureIDMap::Insert(TextureID id, Texture* texture)
{
    IDMap()[id] = texture;
}

void TextureIDMap::Remove(TextureID id)
{
    IDMap().erase(id);
}

Texture* TextureIDMap::Find(TextureID id)
{
    auto it = IDMap().find(id);
    return it == IDMap().end() ? nullptr : it->second;
}

size_t TextureIDMap::Count()
{
    return IDMap().size();
}

VOREL_IMPLEMENT_ABSTRACT_CLASS(Texture, nullptr, nullptr, nullptr)

// The classes this folder implements. A texture class added here is named once.
#define VOREL_TEXTURES_IMPLEMENTED_CLASSES(X)                                                                          \
    X(Texture) X(Texture2D) X(RenderTexture) X(Cubemap) X(Texture3D) X(SparseTexture) X(Sprite)

namespace TextureDetail
{
void RegisterTextureClassImplementations()
{
#define VOREL_REGISTER_TEXTURE_IMPLEMENTATION(name) RegisterClassImplementation(name::GetClassImplementation());
    VOREL_TEXTURES_IMPLEMENTED_CLASSES(VOREL_REGISTER_TEXTURE_IMPLEMENTATION)
#undef VOREL_REGISTER_TEXTURE_IMPLEMENTATION
}
} // namespace TextureDetail

namespace TextureDetail
{
void ReloadTexturesStep() { Texture::ReloadAll(true, true, false); }
} // namespace TextureDetail

void RegisterTextureClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterTextureClassImplementations);
    RegisterReloadGraphicsStep(kReloadTextures, &ReloadTexturesStep);
}

int GetMaxBytesPerPixel() { return 16; }

int GetFormatMinimumSize(TextureFormat format) { return GetTextureFormatMinimumSide(format); }

bool IsPointFilteredRenderTextureFormat(int format)
{
    return format == 1 || format == 2 || format == 3 || format == 13 || format == 15;
}
