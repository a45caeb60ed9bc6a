#include "Runtime/Terrain/SplatMaterialSet.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

namespace
{
const int kSplatHideFlags = 13;

struct SplatPropertyNames
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName control{"_Control"};
    FastPropertyName splat[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"), FastPropertyName("_Splat2"),
                                 FastPropertyName("_Splat3")};
    FastPropertyName normal[4] = {FastPropertyName("_Normal0"), FastPropertyName("_Normal1"),
                                  FastPropertyName("_Normal2"), FastPropertyName("_Normal3")};
};

const SplatPropertyNames& Names()
{
    static const SplatPropertyNames names;
    return names;
}

Shader* FindShaderByName(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper ? mapper->FindShader(name) : nullptr;
}
} // namespace

TerrainData* SplatMaterialSet::ResolveTerrainData() const { return PPtr<TerrainData>(m_TerrainData).Get(); }

void SplatMaterialSet::Cleanup()
{
    m_BaseMapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    m_Template = nullptr;
    for (Material*& material : m_Materials)
    {
        if (material)
            DeleteObjectAndUnpersist(material);
        material = nullptr;
    }
    for (PassShape& shape : m_Shapes)
        shape = PassShape();
    if (m_BaseMaterial)
        DeleteObjectAndUnpersist(m_BaseMaterial);
    m_BaseMaterial = nullptr;
}

void SplatMaterialSet::UpdateShaders(Material* templateMaterial)
{
    if (m_BaseMapShader && templateMaterial == m_Template)
        return;
    if (templateMaterial != m_Template)
    {
        Cleanup();
        m_Template = templateMaterial;
    }
    if (templateMaterial)
    {
        m_FirstPassShader = templateMaterial->GetShader();
        if (m_FirstPassShader)
        {
            m_AddPassShader = m_FirstPassShader->GetDependency("AddPassShader");
            m_BaseMapShader = m_FirstPassShader->GetDependency("BaseMapShader");
        }
    }
    if (!m_BaseMapShader)
        m_BaseMapShader = FindShaderByName("Diffuse");
    if (!m_FirstPassShader)
        m_FirstPassShader = FindShaderByName("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    if (!m_AddPassShader)
        m_AddPassShader = FindShaderByName("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    if (!m_FirstPassShader || !m_AddPassShader)
    {
        Shader* diffuse = FindShaderByName("Diffuse");
        if (!m_FirstPassShader)
            m_FirstPassShader = diffuse;
        if (!m_AddPassShader)
            m_AddPassShader = diffuse;
        VOREL_ERROR("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
    }
}

Material* SplatMaterialSet::GetSplatBaseMaterial(Material* templateMaterial)
{
    UpdateShaders(templateMaterial);
    TerrainData* data = ResolveTerrainData();
    Texture* basemap = data ? data->GetSplatDatabase().GetBasemap() : nullptr;
    if (!m_BaseMaterial || !m_BaseMaterial->GetTexture(Names().mainTex))
    {
        if (m_BaseMaterial)
            DeleteObjectAndUnpersist(m_BaseMaterial);
        m_BaseMaterial = Material::CreateMaterial(m_BaseMapShader, kSplatHideFlags);
        if (m_BaseMaterial)
            m_BaseMaterial->SetTexture(Names().mainTex, basemap);
    }
    if (templateMaterial && m_BaseMaterial)
    {
        m_BaseMaterial->CopyPropertiesFromMaterial(*templateMaterial);
        m_BaseMaterial->SetTexture(Names().mainTex, basemap);
    }
    return m_BaseMaterial;
}

Material** SplatMaterialSet::GetSplatMaterials(Material* templateMaterial, int& passCount)
{
    UpdateShaders(templateMaterial);
    TerrainData* data = ResolveTerrainData();
    SplatDatabase* splats = data ? &data->GetSplatDatabase() : nullptr;
    const int layers = splats ? splats->GetSplatCount() : 0;
    if (layers > kMaxLayers)
        VOREL_WARNING("Terrain has more than 128 splat layers; only the first 128 are drawn");
    const int count = std::min(std::max(layers, 1), kMaxLayers);
    Texture* basemap = splats ? splats->GetBasemap() : nullptr;
    passCount = 0;
    int previousPass = -1;
    for (int i = 0; i < count; ++i)
    {
        const int pass = i / 4;
        Material* material = m_Materials[pass];
        if (pass != previousPass)
        {
            previousPass = pass;
            if (!material)
            {
                material = Material::CreateMaterial(i <= 3 ? m_FirstPassShader : m_AddPassShader, kSplatHideFlags);
                if (!material)
                    break;
                material->SetCustomRenderQueue(material->GetRenderQueue() + pass);
                m_Materials[pass] = material;
                m_Shapes[pass] = ReadPassShape(*material);
            }
            if (templateMaterial)
                material->CopyPropertiesFromMaterial(*templateMaterial);
            if (m_Shapes[pass].hasMainTex)
                material->SetTexture(Names().mainTex, basemap);
            passCount = pass + 1;
            if (!m_Shapes[pass].fourSplats)
                break;
            material->SetTexture(Names().control, layers > 0 ? splats->GetAlphamapTexture(pass) : nullptr);
        }
        SetupSplat(*material, i % 4, i, m_Shapes[pass].hasSplat[i % 4], m_Shapes[pass].hasNormal[i % 4], data);
    }
    return m_Materials;
}

SplatMaterialSet::PassShape SplatMaterialSet::ReadPassShape(Material& material)
{
    const SplatPropertyNames& names = Names();
    PassShape shape;
    shape.fourSplats = material.GetTag("SplatCount", false, "") == "4";
    shape.hasMainTex = material.HasProperty(names.mainTex);
    for (int c = 0; c < 4; ++c)
    {
        shape.hasSplat[c] = material.HasProperty(names.splat[c]);
        shape.hasNormal[c] = material.HasProperty(names.normal[c]);
    }
    return shape;
}

void SplatMaterialSet::SetupSplat(Material& material, int channel, int layer, bool withNormals)
{
    const SplatPropertyNames& names = Names();
    SetupSplat(material, channel, layer, material.HasProperty(names.splat[channel]),
               withNormals && material.HasProperty(names.normal[channel]), ResolveTerrainData());
}

void SplatMaterialSet::SetupSplat(Material& material, int channel, int layer, bool hasSplat, bool hasNormal,
                                  TerrainData* data)
{
    const SplatPropertyNames& names = Names();
    const std::vector<SplatPrototype>* splats = data ? &data->GetSplatDatabase().GetSplatPrototypes() : nullptr;
    if (splats && layer < int(splats->size()))
    {
        const SplatPrototype& splat = (*splats)[layer];
        const Vector3f size = data->GetHeightmap().GetSize();
        const Vector2f scale(size.x / splat.tileSize.x, size.z / splat.tileSize.y);
        const Vector2f offset(scale.x * (splat.tileOffset.x / size.x), scale.y * (splat.tileOffset.y / size.z));
        if (hasSplat)
        {
            material.SetTexture(names.splat[channel], splat.texture.Get());
            material.SetTextureScale(names.splat[channel], scale);
            material.SetTextureOffset(names.splat[channel], offset);
        }
        if (hasNormal)
            material.SetTexture(names.normal[channel], splat.normalMap.Get());
        return;
    }
    if (hasSplat)
        material.SetTexture(names.splat[channel], nullptr);
    if (hasNormal)
        material.SetTexture(names.normal[channel], nullptr);
}
