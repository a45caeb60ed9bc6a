#pragma once

// Class 27, the base of every texture: the sampling settings, the device texture ID, the stored
// colour space, UV scale and texel size, and the list of texture environments that point at the
// texture. It also keeps the process-wide texture quality state (master texture limit,
// anisotropic-filtering mode and the user anisotropy limits). Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/TextureFormat.h"

#include <cstddef>

class ImageReference;

// The sampling settings of a texture as stored with it.
struct GLTextureSettings
{
    int32_t m_FilterMode; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso;
    float m_MipBias;      // not sent to the device: it travels to the texture environments
    int32_t m_WrapMode;   // 0 repeat, 1 clamp

    GLTextureSettings() { Reset(); }
    void Reset();
    // Filter mode clamped to 0..2, wrap mode to 0..1.
    void CheckConsistency();
    // Sends filter, wrap and the anisotropy clamped by the user limits to the device.
    void Apply(TextureID textureID, int dimension, bool hasMipMap, int colorSpace) const;
    // The anisotropy Apply sends: 1 without filtering or anisotropy, else clamped to the user limits.
    int EffectiveAniso() const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

class Texture : public NamedObject
{
    VOREL_OBJECT_CLASS(Texture, NamedObject)

public:
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // Leaves the texture-ID map, gives the ID back to the device and detaches every user.
    bool CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    bool BooleanClassQuery() const override { return true; }

    virtual int GetDimension() const = 0;
    virtual bool ExtractImage(ImageReference* image, int imageIndex) const = 0;
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool IsNPOTSizeSupported() const { return false; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    virtual int CountUploadMipmaps() const = 0;
    // Pushes the settings to the device texture and the mip bias to every user.
    virtual void ApplySettings();
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;

    TextureID GetTextureID() const { return m_TexID; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }

    // Each setter stores the value and re-applies the settings only when it changed.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetLightmapFormat(int format);
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    // Stores the lightmap format (the texture's usage mode) without re-applying the settings.
    void SetLightmapFormatNoApply(int format) { m_LightmapFormat = format; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    int GetStoredColorSpace() const { return m_ColorSpace; }

    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    void SetUVScale(float x, float y) { m_UVScaleX = x; m_UVScaleY = y; }
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y) { m_TexelSizeX = x; m_TexelSizeY = y; }

    // The user list: an environment stores the texture and its slot; removal moves the last user
    // into the freed slot.
    static void AddTexEnvUser(Texture* texture, Tintscript::TexEnv* texEnv);
    static void RemoveTexEnvUser(Texture* texture, Tintscript::TexEnv* texEnv, int index);
    size_t GetTexEnvUserCount() const { return m_TexEnvUsers.size(); }
    Tintscript::TexEnv* GetTexEnvUser(size_t index) const { return m_TexEnvUsers[index]; }
    // Stores the mip bias into every user and marks its sheet dirty.
    void NotifyMipBiasChanged();
    // Passes the UV scale to every user.
    void NotifyUVScaleChanged();

    // Global quality state.
    static void SetMasterTextureLimit(int limit, bool reloadAll);
    static int GetMasterTextureLimit();
    static void SetAnisoLimit(int mode);
    static int GetAnisotropicFiltering();
    static void SetGlobalAnisotropicFilteringLimits(int minimum, int maximum);
    // Whether scripts may read the screen back into a texture; set at start. Cleared once the
    // player shows a texture it had no permission to read.
    static void SetScreenReadAllowed(bool allowed);
    static bool GetScreenReadAllowed();
    // Unloads (with the force flag) and/or uploads every texture, in instance-ID order; the
    // device's resource reload calls it with (true, true, false).
    static void ReloadAll(bool unload, bool load, bool forceUnload);
    // After the textures, the reload of the procedural materials (unload, reload), registered from
    // their floor: they recompute the outputs that have no baked pixels.
    static void SetProceduralReloadHook(void (*hook)(bool unload, bool reload));

    // The device's native handle and native integer name of the texture ID (0 without a device).
    NativeHandle GetNativeTexturePtr() const;
    NativeHandle GetNativeTextureID() const;

protected:
    // Deletes the device texture under m_TexID when onDevice and a device exists; onDevice becomes
    // false either way.
    void DeleteMainDeviceTexture(bool& onDevice);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    int32_t m_LightmapFormat;
    int32_t m_ColorSpace;
    float m_UVScaleX, m_UVScaleY;
    float m_TexelSizeX, m_TexelSizeY;

private:
    static void UpdateAnisoLimit(int mode, bool force);
    void DetachAllUsers();

    Tintscript::TexEnvUserList m_TexEnvUsers;
};

// The user's anisotropy clamp; the setter keeps the values as passed and reports those out of range.
void SetUserAnisoLimits(int minimum, int maximum);
void GetUserAnisoLimits(int& outMinimum, int& outMaximum);

// Device texture ID -> texture, filled by uploads and emptied by texture cleanup.
class TextureIDMap
{
public:
    static void Insert(TextureID id, Texture* texture);
    static void Remove(TextureID id);
    static Texture* Find(TextureID id);
    static size_t Count();
};

// Adds the texture classes to the object model's start-up registration and the texture step of
// the device's resource reload (once).
void RegisterTextureClasses();

// Per-format answers beside those of TextureFormat.h: the largest bytes per pixel of any format
// (16), the smallest side of a format's image (16 for PVRTC 2 bpp, 8 for PVRTC 4 bpp, 4 for the
// 4 x 4 block formats, else 1), and the render-texture formats that fall back to point filtering
// when the device cannot filter them (1, 2, 3, 13, 15).
int GetMaxBytesPerPixel();
int GetFormatMinimumSize(TextureFormat format);
bool IsPointFilteredRenderTextureFormat(int renderTextureFormat);
