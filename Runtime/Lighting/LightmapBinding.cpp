#include "Runtime/Lighting/LightmapBinding.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightingServices.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace LightmapBindingDetail
{
struct Builtins
{
    int textures[3];
    int st;
    int matrix;
    Builtins()
    {
        const char* const names[3] = {"vorel_Lightmap", "vorel_LightmapInd", "vorel_LightmapThird"};
        for (int i = 0; i < 3; ++i)
        {
            textures[i] = -1;
            IsBuiltinTexEnvParam(names[i], textures[i]);
        }
        st = matrix = -1;
        IsBuiltinVectorParam("vorel_LightmapST", st);
        IsBuiltinMatrixParam("vorel_LightmapMatrix", matrix);
    }
};
} // namespace LightmapBindingDetail

const LightmapKeywords& GetLightmapKeywords()
{
    static const LightmapKeywords keywords = {
        ShaderKeywordMap::Create("LIGHTMAP_OFF"), ShaderKeywordMap::Create("LIGHTMAP_ON"),
        ShaderKeywordMap::Create("DIRLIGHTMAP_OFF"), ShaderKeywordMap::Create("DIRLIGHTMAP_ON")};
    return keywords;
}

bool SetupLightmaps(const LightmapSettings* settings, int index, const float tilingOffset[4], bool setMatrix,
                    GfxDevice& device)
{
    static const LightmapBindingDetail::Builtins builtins;
    const LightmapKeywords& k = GetLightmapKeywords();
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const LightmapTextureIDs* ids = nullptr;
    if (settings && index >= 0 && size_t(index) < settings->GetLightmapTextureIDs().size())
        ids = &settings->GetLightmapTextureIDs()[size_t(index)];
    if (!ids || ids->ids[0] == 0)
    {
        keywords.Enable(k.lightmapOff);
        keywords.Disable(k.lightmapOn);
        keywords.Enable(k.dirLightmapOff);
        keywords.Disable(k.dirLightmapOn);
        return false;
    }
    keywords.Enable(k.lightmapOn);
    keywords.Disable(k.lightmapOff);
    if (settings->GetLightmapsMode() == kDirectionalLightmapsMode)
    {
        keywords.Enable(k.dirLightmapOn);
        keywords.Disable(k.dirLightmapOff);
    }
    else
    {
        keywords.Enable(k.dirLightmapOff);
        keywords.Disable(k.dirLightmapOn);
    }
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 3; ++i)
    {
        const TextureID id = ids->ids[i] != 0 ? ids->ids[i] : GetBlackTextureID();
        if (builtins.textures[i] >= 0)
            values.GetWritableTexEnvParam(builtins.textures[i]).AssignTextureID(id, kTexDim2D, nullptr);
    }
    const float x = tilingOffset[0], y = tilingOffset[1], z = tilingOffset[2], w = tilingOffset[3];
    values.SetVectorParam(builtins.st, Vector4f(x, y, z, w));
    if (setMatrix)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = x;
        m.Get(1, 1) = y;
        m.Get(0, 3) = z;
        m.Get(1, 3) = w;
        values.SetMatrixParam(builtins.matrix, m);
    }
    return true;
}

bool IsPassRequirementEnabledForQuality(uint32_t requirements)
{
    if (requirements & 0xFFFEu)
        return false;
    return (requirements & 1u) == 0 || GetSoftVegetation();
}

bool IsPassEnabledForQuality(int pass, const Material& material)
{
    Shader* shader = material.GetShader();
    Tintscript::RuntimeShader* parsed = shader ? shader->GetRuntimeShader() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return false;
    Tintscript::SubShader& sub = parsed->GetActiveSubShader();
    if (pass < 0 || pass >= sub.GetPassCount())
        return false;
    return IsPassRequirementEnabledForQuality(uint32_t(sub.GetPass(pass)->m_LightModeBits));
}
