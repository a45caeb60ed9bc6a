#include "Runtime/Lighting/LightmapSettings.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>

LightmapSettings* GetLightmapSettings()
{
    Object* object = GetManagerFromContext(ManagerSlot::LightmapSettings);
    return object && object->GetClassID() == ClassID::LightmapSettings ? static_cast<LightmapSettings*>(object)
                                                                         : nullptr;
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_LightProbes = PPtr<LightProbes>();
    m_Lightmaps.clear();
    m_LightmapsMode = kDualLightmapsMode;
    m_BakedColorSpace = 0;
    m_UseDualLightmapsInForward = false;
    m_TextureIDs.clear();
}

void LightmapSettings::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    RebuildTextureIDs();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.Get();
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = PPtr<LightProbes>(probes);
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildTextureIDs();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int m = int(m_Lightmaps.size());
    int n = int(lightmaps.size());
    if (m + n > kMaxLightmaps)
    {
        const int fit = std::max(kMaxLightmaps - m, 0);
        VOREL_ERROR(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. "
                                 "Appending only %i lightmaps. Objects that use lightmaps past that limit won't get "
                                 "proper lightmaps.",
                                 n, int(kMaxLightmaps), fit));
        n = fit;
    }
    if (n <= 0)
        return;
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + n);
    RebuildTextureIDs();
}

void LightmapSettings::RebuildTextureIDs()
{
    m_TextureIDs.resize(m_Lightmaps.size());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const PPtr<Texture2D> refs[3] = {m_Lightmaps[i].m_Lightmap, m_Lightmaps[i].m_IndirectLightmap,
                                         m_Lightmaps[i].m_ThirdLightmap};
        for (int k = 0; k < 3; ++k)
        {
            Texture2D* texture = refs[k].Get();
            m_TextureIDs[i].ids[k] = texture ? texture->GetTextureID() : TextureID();
        }
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)
VOREL_IMPLEMENT_CLASS(LightmapSettings, nullptr, nullptr, nullptr)

VOREL_IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)
VOREL_IMPLEMENT_CLASS(LightProbeGroup, nullptr, nullptr, nullptr)
