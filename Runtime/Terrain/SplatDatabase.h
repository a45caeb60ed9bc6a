#pragma once

// The texture-layer part of a terrain data: the splat layers, the alpha (splat) map textures and
// the alpha and base map resolutions, stored and loaded whole. The alpha maps' editing and the
// base map are built on this record by the splat code.

#include "Runtime/Terrain/TerrainRecords.h"

#include <cstdint>
#include <vector>

class TerrainData;

class SplatDatabase
{
public:
    explicit SplatDatabase(TerrainData* owner) : m_TerrainData(owner) {}
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    }

    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    std::vector<SplatPrototype>& GetSplatPrototypesForWriting() { return m_Splats; }
    const std::vector<PPtr<Texture2D>>& GetAlphaTextures() const { return m_AlphaTextures; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    TerrainData* GetTerrainData() const { return m_TerrainData; }

private:
    TerrainData* m_TerrainData;
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
};
