#pragma once

// The materials a terrain renderer draws a terrain data's splat layers with: one pass material per
// four layers (the first pass opaque, the later ones added over it, one render queue later each),
// each with its control map (the alpha map of its four layers), layer textures and tiling, and one
// base-map material for distant patches. The shaders come from the terrain's material template
// (its shader and that shader's "AddPassShader" and "BaseMapShader" dependencies) or else the
// built-in terrain shaders; missing ones fall back to "Diffuse". Main thread only.

class Material;
class Shader;
class TerrainData;

class SplatMaterialSet
{
public:
    static constexpr int kMaxPasses = 32;
    static constexpr int kMaxLayers = kMaxPasses * 4;

    explicit SplatMaterialSet(int terrainDataInstanceID) : m_TerrainData(terrainDataInstanceID) {}
    ~SplatMaterialSet() { Cleanup(); }
    SplatMaterialSet(const SplatMaterialSet&) = delete;
    SplatMaterialSet& operator=(const SplatMaterialSet&) = delete;

    // Forgets the shaders and the template and destroys every material.
    void Cleanup();
    void UpdateShaders(Material* templateMaterial);
    Material* GetSplatBaseMaterial(Material* templateMaterial);
    // The pass materials, the first passCount of them valid. Layer textures and tiling are written
    // on every call. Only the first 128 layers are drawn (a warning once per call above that).
    Material** GetSplatMaterials(Material* templateMaterial, int& passCount);
    // Layer i's texture, scale and offset into channel c of the material ("_Splat<c>", and
    // "_Normal<c>" when withNormals and the shader declares it); null textures for i past the layers.
    void SetupSplat(Material& material, int channel, int layer, bool withNormals);

    Shader* GetBaseMapShader() const { return m_BaseMapShader; }
    Shader* GetFirstPassShader() const { return m_FirstPassShader; }
    Shader* GetAddPassShader() const { return m_AddPassShader; }
    Material* GetPassMaterial(int index) const { return index >= 0 && index < kMaxPasses ? m_Materials[index] : nullptr; }
    Material* GetBaseMaterial() const { return m_BaseMaterial; }

private:
    TerrainData* ResolveTerrainData() const;
    // What a pass material's shader declares, read once when the material is made (its shader
    // stays until the set is cleaned up).
    struct PassShape
    {
        bool fourSplats = false; // tag "SplatCount" = "4"
        bool hasMainTex = false;
        bool hasSplat[4] = {};
        bool hasNormal[4] = {};
    };
    static PassShape ReadPassShape(Material& material);
    // SetupSplat over the terrain data already resolved (once per request) and the shape read.
    void SetupSplat(Material& material, int channel, int layer, bool hasSplat, bool hasNormal, TerrainData* data);

    int m_TerrainData;
    Shader* m_BaseMapShader = nullptr;
    Shader* m_FirstPassShader = nullptr;
    Shader* m_AddPassShader = nullptr;
    Material* m_Materials[kMaxPasses] = {};
    PassShape m_Shapes[kMaxPasses];
    Material* m_BaseMaterial = nullptr;
    Material* m_Template = nullptr;
};
