#pragma once

// One alternative implementation of a shader: an ordered list of shared passes with tags, a
// level of detail, the rendering paths its passes serve, its shadow passes and its own queue.
// The subshader holds one reference on each pass. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Tintscript/ParserShader.h"

#include <cstdint>
#include <vector>

namespace Tintscript
{
class Pass;
class PropertySheet;

enum SubShaderPathFlags
{
    kPathVertexLit = 1,
    kPathVertexLitLightmapped = 2,
    kPathForward = 4,
    kPathDeferred = 8
};

class SubShader
{
public:
    SubShader();
    // A copy for a fallback: the same passes (retained again) and tags; the flags are recomputed
    // when the new shader is completed.
    static SubShader* Clone(const SubShader& source);
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    void ReleaseDeviceObjects();
    // Appends a built pass (the subshader takes over its reference) and counts it as valid.
    void AddPass(Pass* pass);
    // Makes the pass pass 0, retaining it, and counts it as valid.
    void InsertPass(Pass* pass);
    // Appends every pass named exactly name, retaining each.
    void CollectPassesNamed(const std::string& name, std::vector<Pass*>& out) const;
    void UpdateChannelMask(const PropertySheet* sheet);
    // Drops what the device cannot run; false when the subshader cannot run at all.
    bool RemoveUnsupportedPasses(const PropertySheet* sheet);
    // Path flags, shadow pass indices, shadow casting and queue from the passes and tags.
    void Setup();
    // Index of the first of the valid passes whose light mode tag names the mode, or -1.
    int FindPassWithLightMode(int lightMode) const;

    int GetPassCount() const { return (int)m_Passes.size(); }
    Pass* GetPass(int i) const { return m_Passes[i]; }
    // The tag's value ID, or -1.
    int32_t GetTag(int32_t tag) const
    {
        ParserTagMap::const_iterator it = m_Tags.find(tag);
        return it == m_Tags.end() ? -1 : it->second;
    }

    DynamicArray<Pass*> m_Passes;
    int32_t m_ValidPassCount;
    ParserTagMap m_Tags;
    uint32_t m_ChannelMask;
    DynamicArray<FastPropertyName> m_PropertyNames;
    int32_t m_LOD;
    uint32_t m_PathFlags;
    bool m_HasForwardAddPass;
    bool m_ForwardAddUsesShadows;
    bool m_OnlyShadowPassesLeft;
    bool m_CastsShadows;
    int32_t m_ShadowCasterPass;
    int32_t m_ShadowCollectorPass;
    int32_t m_Queue;
};

bool IsShadowPass(const Pass& pass);
} // namespace Tintscript
