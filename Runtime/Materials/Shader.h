#pragma once

// Class 48: a shader asset. Holds the Tintscript text, builds the runtime shader from it for the
// running device and falls back to the built-in error shader whenever the text cannot run here.
// Every shader that cannot run points at the one runtime shader of the error shader and never
// deletes it. Main thread only, except construction and AwakeOnLoadingThread (loading thread),
// which defer parsing to AfterLoad.

#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/PPtr.h"

#include <string>
#include <vector>

namespace Tintscript
{
class RuntimeShader;
class Pass;
class PropertySheet;
} // namespace Tintscript
class ChannelAssigns;
class Shader;

// The shaders a shader refers to (fallbacks, used passes, named dependencies); the runtime
// shader's name resolution reads and extends it through the lookup hooks.
struct ShaderReferenceList
{
    std::vector<PPtr<Shader>> shaders;
};

class Shader : public TextAsset
{
    VOREL_OBJECT_CLASS(Shader, TextAsset)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    bool CleanupBeforeDestroy() override;
    void AfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    const char* GetName() const override { return m_ShaderName.c_str(); }
    // The text setter of the text asset: SetScript.
    bool AssignCheckedText(const std::string& text) override { return SetScript(text); }
    const std::string& GetScriptClassName() const override { return m_ShaderName; }

    // The error shader, loaded from the built-in resources on first use; null when missing (a
    // later call tries again).
    static Shader* GetDefault();

    // Replaces the parsed form from the text; an unusable text gives the error shader's.
    void Parse(const char* text, size_t length);
    // Chooses the subshaders and caches the first SHADOWCASTER and SHADOWCOLLECTOR passes.
    void PostLoad();
    // Stores, parses and post-loads the text; true when it runs here.
    bool SetScript(const std::string& text);
    const std::string& GetShaderName() const { return m_ShaderName; }
    // A copy of the runtime shader's default sheet; the caller owns it. Null without a parsed form.
    Tintscript::PropertySheet* MakeProperties() const;

    // Applies one pass with the material's state key and sheet; null when nothing was applied.
    // The indices are not checked.
    const ChannelAssigns* SetPass(int subShaderIndex, int passIndex, int32_t stateKey,
                                  const Tintscript::PropertySheet* properties);
    Tintscript::Pass* GetShadowCasterPassToUse(int subShaderIndex) const;
    Tintscript::Pass* GetShadowCollectorPassToUse(int subShaderIndex) const;
    Tintscript::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Tintscript::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int GetActiveSubShaderIndex() const;
    bool IsSupported() const;
    // Index of the first subshader whose own tags hold tagID = valueID; -1 when none.
    int FindSubShaderWithTagValue(int32_t tagID, int32_t valueID) const;
    // The shader a named dependency of the text stands for, or null.
    Shader* GetDependency(const std::string& name);

    void SetMaximumLOD(int lod);
    int GetMaximumLOD() const;
    static void SetGlobalMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();

    // Drops every parsed form and parses every shader again (the graphics reload's shader step).
    static void ReloadAllShaders();
    static void UnloadAllParsedShaders(std::vector<int>& ids);
    static void ReparseShaders(const std::vector<int>& ids);
    // The per-device state steps: before a device goes, every parsed form, the error shader's too,
    // is dropped with the programs and combiners it made on that device; the next device parses
    // the error shader, then the others, again.
    static void ReleaseDeviceStateOfAllShaders();
    static void RemakeShadersOnNewDevice();
    // Shaders whose programs failed while drawing, switched to the error shader in one go.
    static void QueueForDefaultReplacement(Shader* shader);
    static void ReplaceQueuedShadersWithDefault();
    static size_t GetQueuedReplacementCount();

    // Graphics start-up: the error shader's look-up. Clean-up: the error shader's parsed form is
    // dropped, then the shader runtime's global state.
    static void InitializeClass();
    static void CleanupClass();
    static void UnloadDefaultShader();

    Tintscript::RuntimeShader* GetRuntimeShader() const { return m_TintscriptShader; }
    ShaderReferenceList& GetDependencies() { return m_Dependencies; }
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }
    bool GetNeedsParsing() const { return m_NeedsParsing; }
    // Parses and post-loads when the parsed form was dropped.
    void ParseIfNeeded();

private:
    void DestroyOwnRuntimeShader();

    Tintscript::RuntimeShader* m_TintscriptShader;
    Tintscript::Pass* m_ShadowCasterPass;
    Tintscript::Pass* m_ShadowCollectorPass;
    std::string m_ShaderName;
    ShaderReferenceList m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParsing;
};

// The error shader's runtime shader, shared by every shader that cannot run (null until loaded).
Tintscript::RuntimeShader* GetDefaultParsedShader();

// Installs the shader lookup hooks of the runtime shaders with the shader assets and the name map.
void InstallShaderAssetLookupHooks();

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
    {
        for (PPtr<Shader>& reference : m_Dependencies.shaders)
            transfer.Transfer(reference, "data");
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        transfer.Transfer(m_Dependencies.shaders, "m_Dependencies");
        // A written shader is always baked: its names resolve against its own list.
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
    }
    else
    {
        if constexpr (TransferFunction::kIsReading)
        {
            if (transfer.GetCachedReader().GetActiveResourceImage())
            {
                // Served from a resource image: the list arrives as (count, offset) and is
                // skipped; the list keeps what it holds.
                uint32_t count = 0, offset = 0;
                transfer.ReadValue(count);
                transfer.ReadValue(offset);
                transfer.GetCachedReader().SetActiveResourceImage(-1);
            }
            else
                transfer.Transfer(m_Dependencies.shaders, "m_Dependencies");
        }
        else
            transfer.Transfer(m_Dependencies.shaders, "m_Dependencies");
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }
}
