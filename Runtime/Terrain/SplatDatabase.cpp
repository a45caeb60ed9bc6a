#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const int kBasemapHideFlags = 13;

int ClampResolution(int resolution)
{
    return std::min(std::max(resolution, SplatDatabase::kMinResolution), SplatDatabase::kMaxResolution);
}

ColorRGBAf MakeColor(float r, float g, float b, float a)
{
    ColorRGBAf color;
    color.r = r;
    color.g = g;
    color.b = b;
    color.a = a;
    return color;
}

uint8_t ChannelByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; // NaN gives 0
    return uint8_t(clamped * 255.0f + 0.5f);
}

// A float that converts to a 64-bit value within the range the fixed-point steps may take.
bool FitsFixedPoint(float value) { return std::isfinite(value) && std::fabs(value) < 1.0e15f; }

int64_t WrapPosition(int64_t value, int64_t period)
{
    const int64_t wrapped = value % period;
    return wrapped < 0 ? wrapped + period : wrapped;
}
} // namespace

SplatDatabase::~SplatDatabase()
{
    if (m_BaseMap)
        DeleteObjectAndUnpersist(m_BaseMap);
    m_BaseMap = nullptr;
}

int SplatDatabase::ContextID() const { return m_TerrainData ? m_TerrainData->GetInstanceID() : 0; }

Texture2D* SplatDatabase::ResolveTexture(const PPtr<Texture2D>& reference) const
{
    if (m_ThreadSafeLookup)
        return dynamic_cast<Texture2D*>(InstanceIDToObjectThreadSafe(reference.GetInstanceID()));
    return reference.Get();
}

Texture2D* SplatDatabase::GetAlphamapTexture(int index) const
{
    if (index < 0 || index >= int(m_AlphaTextures.size()))
        return nullptr;
    return ResolveTexture(m_AlphaTextures[index]);
}

Texture2D* SplatDatabase::AllocateAlphamapTexture(const ColorRGBAf& color) const
{
    Texture2D* texture = NewTexture2DObject(0);
    if (!texture)
        return nullptr;
    texture->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
    texture->SetWrapMode(kTexWrapClamp);
    FillAlphamapTexture(*texture, color);
    texture->SetName(FormatString("SplatAlpha %u", unsigned(m_AlphaTextures.size())).c_str());
    return texture;
}

void SplatDatabase::FillAlphamapTexture(Texture2D& texture, const ColorRGBAf& color)
{
    ImageReference image;
    if (!texture.GetImageReference(&image, 0, 0))
    {
        VOREL_ERROR("Unable to retrieve image reference");
        return;
    }
    const uint8_t argb[4] = {ChannelByte(color.a), ChannelByte(color.r), ChannelByte(color.g), ChannelByte(color.b)};
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            std::memcpy(row + x * 4, argb, 4);
    }
    texture.Apply(true, false);
}

void SplatDatabase::MakeConsistentAfterRead(const char* terrainName)
{
    struct Stored
    {
        int32_t* value;
        const char* what;
    };
    for (const Stored& stored : {Stored{&m_AlphamapResolution, "alpha map"}, Stored{&m_BaseMapResolution, "base map"}})
    {
        const int clamped = ClampResolution(*stored.value);
        if (clamped == *stored.value)
            continue;
        VOREL_WARNING(FormatString("Terrain data '%s' stores the %s resolution %d, outside %d..%d: clamped to %d",
                                   terrainName, stored.what, int(*stored.value), kMinResolution, kMaxResolution, clamped));
        *stored.value = clamped;
    }
    const size_t pixels = size_t(m_AlphamapResolution) * size_t(m_AlphamapResolution);
    const size_t layers = kMaxWeightBytes / pixels;
    if (m_Splats.size() > layers)
    {
        VOREL_ERROR(FormatString("Terrain data '%s' stores %zu splat layers, more than %zu at its alpha map resolution "
                                 "of %d: the layers past them are dropped",
                                 terrainName, m_Splats.size(), layers, int(m_AlphamapResolution)));
        m_Splats.resize(layers);
    }
}

void SplatDatabase::AfterLoad(int mode)
{
    if (mode & kAwakeDidLoadThreaded)
        return;
    const size_t needed = (m_Splats.size() + 3) / 4;
    for (size_t t = 0; t < needed; ++t)
    {
        if (t < m_AlphaTextures.size() && m_AlphaTextures[t].Get())
            continue;
        // An inconsistent asset may list fewer maps than its layers need: the missing ones are
        // appended as new maps.
        Texture2D* texture = AllocateAlphamapTexture(t == 0 ? MakeColor(1, 0, 0, 0) : MakeColor(0, 0, 0, 0));
        if (t < m_AlphaTextures.size())
            m_AlphaTextures[t] = PPtr<Texture2D>(texture);
        else
            m_AlphaTextures.push_back(PPtr<Texture2D>(texture));
    }
    m_BasemapDirty = true;
}

void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = ClampResolution(resolution);
    for (size_t t = 0; t < m_AlphaTextures.size(); ++t)
    {
        Texture2D* texture = m_AlphaTextures[t].Get();
        if (!texture)
            continue;
        texture->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
        FillAlphamapTexture(*texture, t == 0 ? MakeColor(1, 0, 0, 0) : MakeColor(0, 0, 0, 0));
    }
    RecalculateBasemap(true);
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = ClampResolution(resolution);
    RecalculateBasemap(true);
}

bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BasemapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& splats)
{
    const size_t needed = (splats.size() + 3) / 4;
    while (m_AlphaTextures.size() < needed)
    {
        const bool first = m_AlphaTextures.empty();
        Texture2D* texture = AllocateAlphamapTexture(first ? MakeColor(1, 0, 0, 0) : MakeColor(0, 0, 0, 0));
        m_AlphaTextures.push_back(PPtr<Texture2D>(texture));
    }
    for (size_t t = needed; t < m_AlphaTextures.size(); ++t)
        if (Texture2D* texture = m_AlphaTextures[t].Get())
            DeleteObjectAndUnpersist(texture);
    m_AlphaTextures.resize(needed);
    m_Splats = splats;
    RecalculateBasemap(true);
}

void SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out) const
{
    const int layers = int(m_Splats.size());
    if (width <= 0 || height <= 0 || layers == 0)
        return;
    const size_t pixels = size_t(width) * size_t(height);
    std::vector<ColorRGBAf> colors(pixels);
    for (int t = 0; t < int(m_AlphaTextures.size()); ++t)
    {
        // Zeros whenever the read is refused: the scratch block starts cleared for every map.
        std::fill(colors.begin(), colors.end(), MakeColor(0, 0, 0, 0));
        if (Texture2D* texture = GetAlphamapTexture(t))
            texture->GetPixels(x, y, width, height, 0, colors.data());
        else
            VOREL_LOG_ENTRY(FormatString("splatdatabase alphamap %d is null", t), kLogModeEngineError, ContextID());
        const int channels = std::min(4, layers - 4 * t);
        for (size_t p = 0; p < pixels; ++p)
        {
            const float channel[4] = {colors[p].r, colors[p].g, colors[p].b, colors[p].a};
            for (int c = 0; c < channels; ++c)
                out[p * layers + 4 * t + c] = channel[c];
        }
    }
}

void SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* values)
{
    const int layers = int(m_Splats.size());
    if (width > 0 && height > 0 && layers > 0)
    {
        const size_t pixels = size_t(width) * size_t(height);
        std::vector<ColorRGBAf> colors(pixels);
        for (int t = 0; t < int(m_AlphaTextures.size()); ++t)
        {
            const int channels = std::min(4, layers - 4 * t);
            for (size_t p = 0; p < pixels; ++p)
            {
                float channel[4] = {0, 0, 0, 0};
                for (int c = 0; c < channels; ++c)
                    channel[c] = values[p * layers + 4 * t + c];
                colors[p] = MakeColor(channel[0], channel[1], channel[2], channel[3]);
            }
            Texture2D* texture = GetAlphamapTexture(t);
            if (!texture)
            {
                VOREL_LOG_ENTRY(FormatString("splatdatabase alphamap %d is null", t), kLogModeEngineError, ContextID());
                continue;
            }
            texture->SetPixels(x, y, width, height, int(pixels), colors.data());
            texture->Apply(true, false);
        }
    }
    m_BasemapDirty = true;
}

void SplatDatabase::GetAlphamapWeights(std::vector<uint8_t>& out)
{
    const int layers = int(m_Splats.size());
    const int count = int(m_AlphaTextures.size());
    for (int t = 0; t < count; ++t)
    {
        Texture2D* texture = GetAlphamapTexture(t);
        if (!texture)
        {
            VOREL_LOG_ENTRY(FormatString("splatdatabase alphamap %d is null", t), kLogModeEngineError, ContextID());
            continue;
        }
        if (texture->GetDataWidth() == m_AlphamapResolution)
            continue;
        if (t == 0)
        {
            VOREL_LOG_ENTRY(FormatString("splatdatabase alphamap %d texture size doesn't match alphamap resolution "
                                         "setting: please resave the terrain asset.",
                                         t),
                            kLogModeEngineWarning, ContextID());
            m_AlphamapResolution = texture->GetDataWidth();
        }
        else
            VOREL_LOG_ENTRY(
                FormatString("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", t),
                kLogModeEngineError, ContextID());
    }
    const int resolution = m_AlphamapResolution;
    const size_t pixels = size_t(resolution) * size_t(resolution);
    // The resolution may come from a map's own width: the product is bounded before anything is sized.
    if (layers > 0 && pixels > kMaxWeightBytes / size_t(layers))
    {
        VOREL_LOG_ENTRY(FormatString("splatdatabase: %d layers at an alpha map resolution of %d need more than %zu "
                                     "weight bytes: no weights are read",
                                     layers, resolution, kMaxWeightBytes),
                        kLogModeEngineError, ContextID());
        out.clear();
        return;
    }
    out.assign(pixels * size_t(layers), 0);
    std::vector<ColorRGBA32> colors;
    for (int t = 0; t < count; ++t)
    {
        Texture2D* texture = GetAlphamapTexture(t);
        const int channels = std::min(4, layers - 4 * t);
        if (channels <= 0)
            break;
        colors.resize(pixels); // every colour is written by the read, or zeroed on failure below
        if (!texture || texture->GetDataWidth() != resolution || texture->GetDataHeight() != resolution ||
            !texture->GetPixels32(0, colors.data(), colors.size()))
        {
            VOREL_LOG_ENTRY(FormatString("splatdatabase alphamap %d is invalid", t), kLogModeEngineError, ContextID());
            std::fill(colors.begin(), colors.end(), ColorRGBA32{0, 0, 0, 0});
        }
        uint8_t* target = out.data() + 4 * t;
        const uint8_t* source = reinterpret_cast<const uint8_t*>(colors.data()); // r, g, b, a per pixel
        if (channels == 4)
            for (size_t p = 0; p < pixels; ++p, target += layers, source += 4)
                std::memcpy(target, source, 4);
        else
            for (size_t p = 0; p < pixels; ++p, target += layers, source += 4)
                for (int c = 0; c < channels; ++c)
                    target[c] = source[c];
    }
}

SplatSampler MakeSplatSampler(int textureWidth, int textureHeight, int mipCount, int minSide, Vector2f tileSize,
                              Vector2f tileOffset, float terrainX, float terrainZ, int resolution)
{
    SplatSampler sampler;
    const float tilesX = terrainX / tileSize.x;
    const float tilesZ = terrainZ / tileSize.y;
    const float R = float(resolution);
    // Tile and terrain sizes of 0 or below, or non-finite, leave no tiling to step through.
    const bool tiled = std::isfinite(tilesX) && std::isfinite(tilesZ) && tilesX > 0.0f && tilesZ > 0.0f &&
                       std::isfinite(tileOffset.x / terrainX) && std::isfinite(tileOffset.y / terrainZ);
    int mip = 0;
    if (tiled)
    {
        const float pxFloat = std::floor(R / tilesX), pzFloat = std::floor(R / tilesZ);
        const int64_t px = pxFloat >= float(resolution) ? resolution : std::max<int64_t>(1, int64_t(pxFloat));
        const int64_t pz = pzFloat >= float(resolution) ? resolution : std::max<int64_t>(1, int64_t(pzFloat));
        const int64_t quotient = int64_t(textureWidth) * int64_t(textureHeight) / (px * pz);
        if (quotient > 0)
            mip = int(std::floor(0.5 * std::log2(double(quotient))));
        mip = std::min(std::max(mip, 0), std::max(mipCount - 1, 0));
    }
    sampler.mipLevel = mip;
    sampler.width = std::max(textureWidth >> mip, minSide);
    sampler.height = std::max(textureHeight >> mip, minSide);
    sampler.xPeriod = int64_t(sampler.width) * 65536;
    sampler.yPeriod = int64_t(sampler.height) * 65536;
    if (!tiled)
        return sampler;
    const float mw = float(sampler.width), mh = float(sampler.height);
    const float xStep = tilesX * mw / R * 65536.0f;
    const float yStep = tilesZ * mh / R * 65536.0f;
    const float xStart = tilesX * (tileOffset.x / terrainX) * mw * 65536.0f;
    const float yStart = tilesZ * (tileOffset.y / terrainZ) * mh * 65536.0f;
    if (!FitsFixedPoint(xStep) || !FitsFixedPoint(yStep) || !FitsFixedPoint(xStart) || !FitsFixedPoint(yStart))
        return sampler;
    sampler.xStep = int64_t(xStep);
    sampler.yStep = int64_t(yStep);
    sampler.xStart = int64_t(xStart);
    sampler.y = WrapPosition(int64_t(yStart) + sampler.yStep / 2, sampler.yPeriod);
    return sampler;
}

void BlendSplatBasemap(std::vector<SplatSampler>& samplers, const uint8_t* weights, int alphaResolution,
                       int resolution, uint8_t* out)
{
    const int layers = int(samplers.size());
    const uint32_t aStep = uint32_t((uint64_t(alphaResolution) * 65536u) / uint64_t(resolution));
    // Per layer: the step already wrapped into one period, the period, the row's position.
    struct Walk
    {
        const ColorRGBA32* pixels;
        uint32_t step, period, x, row;
    };
    std::vector<Walk> walks(static_cast<size_t>(layers));
    for (int s = 0; s < layers; ++s)
    {
        walks[s].pixels = samplers[s].pixels.data();
        walks[s].step = uint32_t(WrapPosition(samplers[s].xStep, samplers[s].xPeriod));
        walks[s].period = uint32_t(samplers[s].xPeriod);
    }
    uint32_t* target = reinterpret_cast<uint32_t*>(out);
    uint32_t ay = 0;
    for (int j = 0; j < resolution; ++j, ay += aStep)
    {
        for (int s = 0; s < layers; ++s)
        {
            const SplatSampler& sampler = samplers[s];
            walks[s].x = uint32_t(WrapPosition(sampler.xStart + sampler.xStep / 2, sampler.xPeriod));
            walks[s].row = uint32_t(sampler.y >> 16) * uint32_t(sampler.width);
        }
        const uint8_t* weightRow = weights + size_t(ay >> 16) * size_t(alphaResolution) * size_t(layers);
        uint32_t ax = 0;
        for (int i = 0; i < resolution; ++i, ax += aStep)
        {
            const uint8_t* w = weightRow + size_t(ax >> 16) * size_t(layers);
            uint32_t r = 0, g = 0, b = 0;
            for (int s = 0; s < layers; ++s)
            {
                Walk& walk = walks[s];
                const ColorRGBA32 c = walk.pixels[walk.row + (walk.x >> 16)];
                walk.x += walk.step;
                if (walk.x >= walk.period)
                    walk.x -= walk.period;
                const uint32_t weight = w[s];
                r += (weight * c.r) >> 8;
                g += (weight * c.g) >> 8;
                b += (weight * c.b) >> 8;
            }
            // Each channel saturates: weights summing past 255 must not carry into the next byte.
            target[size_t(j) * resolution + i] = std::min(r, 255u) | (std::min(g, 255u) << 8) | (std::min(b, 255u) << 16);
        }
        for (int s = 0; s < layers; ++s)
        {
            SplatSampler& sampler = samplers[s];
            sampler.y = WrapPosition(sampler.y + WrapPosition(sampler.yStep, sampler.yPeriod), sampler.yPeriod);
        }
    }
}

void SplatDatabase::RecalculateBasemap(bool upload)
{
    const int R = m_BaseMapResolution;
    // Without upload the build may run on the loading thread: no loads, no registration.
    m_ThreadSafeLookup = !upload;
    if (m_BaseMap)
    {
        if (m_BaseMap->GetDataWidth() != R || m_BaseMap->GetDataHeight() != R ||
            m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
            m_BaseMap->Resize(R, R, kTexFormatRGBA32, true);
    }
    else
    {
        const ClassRecord* record = FindClassRecord(ClassID::Texture2D);
        m_BaseMap = record && record->factory
                        ? static_cast<Texture2D*>(record->factory(kMemTexture, kCreateObjectFromNonMainThread))
                        : nullptr;
        if (!m_BaseMap)
        {
            m_ThreadSafeLookup = false;
            return;
        }
        m_BaseMap->Reset();
        m_BaseMap->InitTexture(R, R, kTexFormatRGBA32, Texture2D::kMipmapMask | Texture2D::kNoDeleteOldMask, 1);
    }

    const Vector3f size = m_TerrainData ? m_TerrainData->GetHeightmap().GetSize() : Vector3f(0, 0, 0);
    std::vector<SplatSampler> samplers;
    samplers.reserve(m_Splats.size());
    int usageMode = 0;
    for (size_t s = 0; s < m_Splats.size(); ++s)
    {
        const SplatPrototype& splat = m_Splats[s];
        Texture2D* texture = ResolveTexture(splat.texture);
        if (!texture)
        {
            VOREL_LOG_ENTRY(FormatString("Terrain splat %d is null.", int(s)), kLogModeEngineError, ContextID());
            SplatSampler white;
            white.pixels.assign(1, ColorRGBA32{255, 255, 255, 255});
            samplers.push_back(std::move(white));
            continue;
        }
        if (texture->GetLightmapFormat() != 0)
            usageMode = 1;
        SplatSampler sampler = MakeSplatSampler(texture->GetDataWidth(), texture->GetDataHeight(),
                                                texture->CountMipmaps(),
                                                GetTextureFormatMinimumSide(texture->GetTextureFormat()),
                                                splat.tileSize, splat.tileOffset, size.x, size.z, R);
        sampler.pixels.assign(size_t(sampler.width) * size_t(sampler.height), ColorRGBA32{0, 0, 0, 0});
        if (!texture->GetPixels32(sampler.mipLevel, sampler.pixels.data(), sampler.pixels.size()))
        {
            std::fill(sampler.pixels.begin(), sampler.pixels.end(), ColorRGBA32{0, 0, 0, 0});
            VOREL_LOG_ENTRY("Failed to get pixels of splat texture", kLogModeEngineError, ContextID());
        }
        samplers.push_back(std::move(sampler));
    }
    m_BaseMap->SetLightmapFormatNoApply(usageMode);

    std::vector<uint8_t> weights;
    GetAlphamapWeights(weights);
    const int A = m_AlphamapResolution;
    uint8_t* level0 = m_BaseMap->GetRawImageData(0);
    if (level0)
    {
        // No layers, or weights refused: white, as without layers.
        if (m_Splats.empty() || weights.size() != size_t(A) * size_t(A) * m_Splats.size())
            std::memset(level0, 255, size_t(R) * size_t(R) * 4);
        else
            BlendSplatBasemap(samplers, weights.data(), A, R, level0);
        m_BaseMap->RebuildMipMap();
    }
    m_ThreadSafeLookup = false;
    if (upload)
        UploadBasemap();
    m_BasemapDirty = false;
}

void SplatDatabase::UploadBasemap()
{
    if (!m_BaseMap)
        return;
    if (m_BaseMap->GetInstanceID() == 0)
    {
        Object::AllocateInstanceID(*m_BaseMap);
        m_BaseMap->SetHideFlags(kBasemapHideFlags);
        m_BaseMap->SetWrapMode(kTexWrapClamp);
    }
    m_BaseMap->AfterLoad(0);
}
