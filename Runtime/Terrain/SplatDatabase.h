#pragma once

// The texture-layer part of a terrain data: the splat layers, the alpha (splat) map textures that
// hold four layers' weights each (red, green, blue, alpha of texture t are layers 4t..4t+3), and
// the base map, the layers pre-blended by their weights for distant terrain. The base map is built
// with 16.16 fixed-point nearest sampling: on the loading thread when terrain data loads (left
// unregistered until the main thread uploads it) and on the main thread after every change.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Terrain/TerrainRecords.h"

#include <cstdint>
#include <vector>

class TerrainData;

class SplatDatabase
{
public:
    static constexpr int kMinResolution = 16;
    static constexpr int kMaxResolution = 2048;

    // The most weight bytes (layers x alpha-map pixels) a terrain's layers may need: 16 layers at
    // the largest resolution, 256 at 512. Stored layers past it are dropped after a read.
    static constexpr size_t kMaxWeightBytes = size_t(1) << 26;

    explicit SplatDatabase(TerrainData* owner) : m_TerrainData(owner) {}
    // Destroys the base map; the alpha maps are assets of their own and stay.
    ~SplatDatabase();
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
    int GetSplatCount() const { return int(m_Splats.size()); }
    int GetAlphamapCount() const { return int(m_AlphaTextures.size()); }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    TerrainData* GetTerrainData() const { return m_TerrainData; }

    // The alpha map at the index, resolved; null outside the list or when it does not resolve.
    Texture2D* GetAlphamapTexture(int index) const;
    Texture2D* GetBasemap() const { return m_BaseMap; }
    bool IsBasemapDirty() const { return m_BasemapDirty; }
    void SetBasemapDirty(bool dirty) { m_BasemapDirty = dirty; }

    // A new alpha map (resolution squared, ARGB32 with mip maps, clamped) filled with the colour
    // and named "SplatAlpha <count>"; the caller stores its reference.
    Texture2D* AllocateAlphamapTexture(const ColorRGBAf& color) const;
    // Writes the colour into every pixel of level 0 and applies the texture.
    static void FillAlphamapTexture(Texture2D& texture, const ColorRGBAf& color);

    // Called once after a read: stored resolutions outside 16..2048 are clamped as the setters clamp
    // them, and layers past the weight budget dropped (one message each, naming the terrain data).
    void MakeConsistentAfterRead(const char* terrainName);
    // Nothing for data read on the loading thread; otherwise replaces the alpha maps that do not
    // resolve (and appends missing ones) by filled new ones, and marks the base map dirty.
    void AfterLoad(int mode);
    // Clamped to 16..2048; every alpha map is resized and refilled (layer 0 everywhere).
    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);
    bool RecalculateBasemapIfDirty();
    // Adds or destroys alpha maps to ceil(count / 4), replaces the layers, rebuilds the base map.
    void SetSplatPrototypes(const std::vector<SplatPrototype>& splats);

    // Blocks of height x width x layers floats, element (row j, column i, layer s) at
    // (j * width + i) * layers + s. Unresolvable maps read zeros and are not written.
    void GetAlphamaps(int x, int y, int width, int height, float* out) const;
    void SetAlphamaps(int x, int y, int width, int height, const float* values);
    // The whole alpha map's weights as bytes, pixel p = y * resolution + x at p * layers; may
    // correct the resolution to the first map's width. Empty (with an error) when the layers and
    // pixels would need more than kMaxWeightBytes.
    void GetAlphamapWeights(std::vector<uint8_t>& out);

    // Rebuilds the base map; upload registers and uploads it (main thread only). Without upload
    // the call may run on the loading thread.
    void RecalculateBasemap(bool upload);
    // Gives a base map built on the loading thread its instance ID, hide flags 13 and clamp, then
    // uploads it.
    void UploadBasemap();

private:
    Texture2D* ResolveTexture(const PPtr<Texture2D>& reference) const;
    int ContextID() const;

    TerrainData* m_TerrainData;
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    Texture2D* m_BaseMap = nullptr;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    bool m_BasemapDirty = true;
    // Set while the base map is built off the main thread: references resolve without loading.
    bool m_ThreadSafeLookup = false;
};

// One layer's 16.16 fixed-point nearest sampler over a chosen mip level of its texture. Positions
// wrap with the period of the level (a mask for power-of-two sides, a modulo otherwise); a layer
// whose tiling cannot be expressed (tile size or terrain size 0, non-finite or out of range) has
// all steps 0 and reads its texel (0, 0) everywhere.
struct SplatSampler
{
    std::vector<ColorRGBA32> pixels;
    int width = 1, height = 1; // mw, mh
    int64_t xPeriod = 65536, yPeriod = 65536;
    int64_t xStep = 0, yStep = 0, xStart = 0, y = 0;
    int mipLevel = 0;
};

// The sampler values of one layer of a base map of the resolution over a terrain of the size
// (x, z); mipCount and minSide of the layer texture. Pixels are not read.
SplatSampler MakeSplatSampler(int textureWidth, int textureHeight, int mipCount, int minSide, Vector2f tileSize,
                              Vector2f tileOffset, float terrainX, float terrainZ, int resolution);

// The pixel loop: resolution^2 RGBA pixels (alpha 0) from the samplers and the weights
// (alphaResolution^2 pixels of samplers.size() bytes). Each channel saturates at 255.
void BlendSplatBasemap(std::vector<SplatSampler>& samplers, const uint8_t* weights, int alphaResolution,
                       int resolution, uint8_t* out);
