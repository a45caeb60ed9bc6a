#pragma once

// The shader that drawing uses: subshaders in preference order (the text's, then the
// fallback's), the subshader active for the device and the level of detail, the subshader per
// rendering path, the render queue, default property values, fallback and dependencies. Built by
// Tintscript::CreateShaderFromText; ChooseSubShaders may run any number of times. Main thread only.
//
// Fallbacks, dependencies and UsePass references name other shader assets. The shader assets and
// the global shader map sit above this layer, so they are reached through ShaderLookupHooks,
// which the shader asset code installs at start-up (tests install their own).

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Shader;
// The owner's list of referenced shaders, as the shader asset keeps it (opaque here).
struct ShaderReferenceList;

namespace Tintscript
{
class PropertySheet;
class SubShader;
class RuntimeShader;
} // namespace Tintscript

struct ShaderLookupHooks
{
    // The global map's shader of that name, or null.
    Shader* (*findShader)(const std::string& name);
    // The reference list: its length, the shader of one entry (null when the reference resolves
    // to nothing) and appending a shader that is not yet in it.
    size_t (*getReferenceCount)(const ShaderReferenceList* list);
    Shader* (*getReference)(const ShaderReferenceList* list, size_t index);
    void (*addReference)(ShaderReferenceList* list, Shader* shader);
    // Parses the shader's text and finishes its loading when it has not been parsed yet.
    void (*parseIfNeeded)(Shader* shader);
    // The shader's name and its runtime shader (null when it has none).
    const char* (*getName)(Shader* shader);
    Tintscript::RuntimeShader* (*getRuntimeShader)(Shader* shader);
    // The current name of a legacy shader name, or null when name is not one.
    const char* (*getCurrentNameOfLegacyName)(const std::string& name);
    // The error shader's runtime shader (null when there is none yet).
    Tintscript::RuntimeShader* (*getDefaultRuntimeShader)();
    // Puts the shader on the queue of shaders to be replaced by the default one.
    void (*queueForDefaultReplacement)(Shader* shader);
};

// Installs the hooks (a copy is kept); null removes them. Without hooks no shader is found.
void SetShaderLookupHooks(const ShaderLookupHooks* hooks);
const ShaderLookupHooks* GetShaderLookupHooks();

// Marks a shader whose build is in progress. Such a shader counts as not found for resolution,
// so that a fallback, dependency or UsePass cycle ends instead of building a shader whose parsed
// form is gone. Scoped by the build.
class ShaderBuildInProgress
{
public:
    explicit ShaderBuildInProgress(Shader* shader);
    ~ShaderBuildInProgress();
    ShaderBuildInProgress(const ShaderBuildInProgress&) = delete;
    ShaderBuildInProgress& operator=(const ShaderBuildInProgress&) = delete;
    static bool IsInProgress(const Shader* shader);

private:
    Shader* m_Shader;
};

// The shader used for fallbacks and dependencies: with searchListOnly, the first shader of the
// list whose name (or the current name of the legacy name) matches; otherwise the global map's,
// appended to the list. Either way it is parsed on demand; g_CurrentShaderName is kept.
Shader* ResolveShaderByName(const std::string& name, ShaderReferenceList* list, bool searchListOnly);
// Parses the shader when it has not been parsed yet, keeping g_CurrentShaderName.
void EnsureShaderParsed(Shader* shader);

// Queue text ("Geometry", "Transparent+1", case-insensitive prefixes) to a render queue.
bool ParseQueueName(const std::string& text, int& outQueue);

namespace Tintscript
{
class RuntimeShader
{
public:
    RuntimeShader();
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    void ReleaseDeviceObjects();
    // The active subshader's tag with activeOnly, else the first subshader's that has it; -1.
    int32_t GetTag(int32_t tag, bool activeOnly) const;
    // The shader name stored for the dependency name, or null.
    const std::string* FindDependency(const std::string& name) const;
    int GetSubShaderQueue(int index) const;
    // A new sheet copied from the defaults; the caller owns it.
    PropertySheet* CreatePropertySheet() const;
    void SetMaximumLOD(int lod);
    void ChooseSubShaders();
    void ResolveFallback(ShaderReferenceList* list, bool searchListOnly);
    void ResolveDependencies(ShaderReferenceList* list, bool searchListOnly);
    void PrepareStateObjects(int32_t stateKey, const PropertySheet* sheet);

    int GetSubShaderCount() const { return (int)m_SubShaders.size(); }
    SubShader& GetSubShader(int i) const { return *m_SubShaders[i]; }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[m_ActiveSubShader]; }

    DynamicArray<SubShader*> m_SubShaders;
    int32_t m_PathSubShaders[4];
    int32_t m_ActiveSubShader;
    int32_t m_Queue;
    int32_t m_MaximumLOD;
    bool m_IgnoreProjector;
    DynamicArray<FastPropertyName> m_StateKeyProperties;
    PropertySheet* m_DefaultProperties;
    std::string m_Name;
    std::string m_FallbackName;
    std::string m_CustomEditorName;
    std::vector<std::pair<std::string, std::string> > m_Dependencies;
};
} // namespace Tintscript
