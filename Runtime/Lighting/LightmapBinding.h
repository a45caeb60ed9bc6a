#pragma once

// The render loops' per-object lightmap state (keywords, the three lightmap textures, the tiling
// vector and matrix) and the quality check of a pass's requirement word. Main thread only.

#include <cstdint>

class GfxDevice;
class LightmapSettings;
class Material;

// True when index addresses a lightmap whose first texture exists: "LIGHTMAP_ON", the
// directional keyword pair by the settings' mode, "vorel_Lightmap", "vorel_LightmapInd" and
// "vorel_LightmapThird" (black for a missing second or third), "vorel_LightmapST" and, when
// asked, "vorel_LightmapMatrix". Otherwise "LIGHTMAP_OFF" and "DIRLIGHTMAP_OFF", nothing bound.
bool SetupLightmaps(const LightmapSettings* settings, int index, const float tilingOffset[4], bool setMatrix,
                    GfxDevice& device);

// The keyword indices, interned on first use.
struct LightmapKeywords
{
    int lightmapOff, lightmapOn, dirLightmapOff, dirLightmapOn;
};
const LightmapKeywords& GetLightmapKeywords();

// Bits 1-15 clear, and bit 0 (soft vegetation) clear or the quality level's soft vegetation on.
bool IsPassRequirementEnabledForQuality(uint32_t requirements);
// The requirement word of pass p of the active subshader of the material's shader; false when the
// material has no shader or no such pass.
bool IsPassEnabledForQuality(int pass, const Material& material);
