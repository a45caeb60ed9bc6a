#pragma once

// Class 21: a shader with values for its properties. Two copies of the values: the saved record
// that the file stores, and the run-time sheet built from the shader's defaults plus the saved
// values, which drawing reads. Setters write the sheet (and the saved entry when there is one)
// and keep the three hashes current; the SetPass family makes a pass current on the device.
// Without any parsed shader no sheet exists: setters then do nothing and reads give defaults.
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/SavedProperties.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <string>
#include <vector>

class Texture;
class ChannelAssigns;

// Device state kept per pass for one material; filled by device recording, released here.
struct MaterialCachedPass
{
    std::vector<ThreadSharedObject*> entries;
    ThreadSharedObject* extra[2] = {nullptr, nullptr};
};

class Material : public NamedObject
{
    VOREL_OBJECT_CLASS(Material, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override;

    // The own shader, else the error shader (possibly null).
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    void SetShader(Shader* shader);
    void ClearPropertySheet();
    void BuildPropertySheet();
    void UpdateKeywordSet();

    void SetFloat(FastPropertyName name, float value);
    float GetFloat(FastPropertyName name);
    void SetColor(FastPropertyName name, const ColorRGBA& color);
    void SetColorIndexed(FastPropertyName name, int component, float value);
    ColorRGBA GetColor(FastPropertyName name);
    void SetMatrix(FastPropertyName name, const float* matrix16);
    // Identity when absent or not 16 values.
    void GetMatrix(FastPropertyName name, float* outMatrix16);
    void SetTexture(FastPropertyName name, Texture* texture);
    Texture* GetTexture(FastPropertyName name);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int component, float value);
    Vector2f Internal_GetTextureOffset(FastPropertyName name);
    Vector2f Internal_GetTextureScale(FastPropertyName name);
    void SetBuffer(FastPropertyName name, ComputeBufferID buffer);
    bool HasProperty(FastPropertyName name);
    // Interpolates the sheet between two materials' sheets (t clamped to 0..1).
    void Lerp(Material& from, Material& to, float t);

    void SetShaderKeywords(const std::vector<std::string>& keywords);
    const std::vector<std::string>& GetShaderKeywords() const { return m_ShaderKeywords; }
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
    void CopyPropertiesFromMaterial(Material& other);

    // Drawing.
    const ChannelAssigns* SetPass(int passIndex, int subShaderIndex = 0);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPass(int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPassWithShader(Shader* shader, int subShaderIndex);
    const ChannelAssigns* SetShadowCollectorPass(int subShaderIndex);
    const ChannelAssigns* SetShadowCollectorPassWithShader(Shader* shader, int subShaderIndex);
    int GetPassCount() const;
    int GetRenderQueue() const;
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    std::string GetTag(const std::string& tag, bool activeSubShaderOnly, const std::string& defaultValue) const;

    void UpdateHashes();
    void UpdateHashesOnPropertyChange(FastPropertyName name);
    void ReleaseCachedPasses();
    uint32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    uint32_t GetShadowCollectorHash() const { return m_ShadowCollectorHash; }
    uint32_t GetStateKeyHash() const { return m_StateKeyHash; }

    // Creation (all with a run-time instance ID).
    static Material* CreateMaterialObject(int mode, MemoryLabel label);
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    static Material* CreateMaterialCopy(const Material& source, int hideFlags);
    static Material* CreateFromShaderText(const std::string& text, int hideFlags);
    // The renderer's own copy of a material (" (Instance)" appended to its name).
    static Material* GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode);
    void OnCreatedByScript() {}

    Tintscript::PropertySheet* GetPropertySheet() const { return m_PropertySheet; }
    // Builds the sheet when missing; null when no shader has a parsed form.
    Tintscript::PropertySheet* EnsurePropertySheet();
    VorelPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const VorelPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    bool IsPassCacheDirty() const;
    std::vector<MaterialCachedPass>& GetCachedPasses() { return m_CachedPasses; }
    int GetOwnerRendererID() const { return m_OwnerRendererID; }

private:
    Shader* GetOwnShader() const { return m_Shader.Get(); }
    void ComputeStateKeyAndPrepare(Shader& shader);
    const ChannelAssigns* ApplyShadowPass(Shader* shader, int subShaderIndex, bool caster);

    PPtr<Shader> m_Shader;
    Tintscript::PropertySheet* m_PropertySheet;
    bool m_PassCacheDirty;
    std::vector<MaterialCachedPass> m_CachedPasses;
    int32_t m_CustomRenderQueue;
    int32_t m_OwnerRendererID;
    VorelPropertySheet m_SavedProperties;
    std::vector<std::string> m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    uint32_t m_ShadowCollectorHash;
    uint32_t m_ShadowCasterHash;
    uint32_t m_StateKeyHash;
};

// The copy of a material of a derived class that has its own copy rules (class 185, procedural
// materials, registered from their floor); GetInstantiatedMaterial names it and copies the
// Material part. Null: such materials are copied as plain materials.
typedef Material* (*MaterialCloneHook)(Material& source);
void SetProceduralMaterialCloneHook(MaterialCloneHook hook);

// Every live material's pass cache released (after shaders were unloaded or replaced).
void ReleaseAllMaterialPassCaches();
// Every live material's sheet dropped (engine shut-down, before the shader runtime goes).
void ClearAllMaterialPropertySheets();
// Created once, hide flags 13, no shader.
Material* GetDefaultEmptyMaterial();
// "Diffuse" from the name map, else the error shader; re-created when its ID no longer resolves.
Material* GetDefaultDiffuseMaterial();

template<class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}
