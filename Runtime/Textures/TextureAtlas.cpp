#include "Runtime/Textures/TextureAtlas.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

PackingNode::~PackingNode() = default;

PackingNode* PackingNode::Insert(float w, float h, float padding, bool alignTo4)
{
    if (child0 || child1)
    {
        if (PackingNode* leaf = child0->Insert(w, h, padding, alignTo4))
            return leaf;
        return child1->Insert(w, h, padding, alignTo4);
    }
    if (used)
        return nullptr;
    if (width - padding + 0.5f < w || height - padding + 0.5f < h)
        return nullptr;
    const float dw = width - w, dh = height - h;
    if ((dw <= 2.0f * padding && dh <= 2.0f * padding) || (alignTo4 && dw < 4.0f && dh < 4.0f))
    {
        used = true;
        return this;
    }
    auto alignedStep = [alignTo4](float size) {
        int step = int(size);
        if (alignTo4)
            step = (step + 3) & ~3;
        return float(step);
    };
    if (dw > dh)
    {
        // side by side
        child0.reset(new PackingNode(x, y, (x + padding + w) - x, height));
        const float step = alignedStep(w + padding);
        child1.reset(new PackingNode(x + step, y, (x + width) - (x + step), height));
    }
    else
    {
        // top and bottom
        child0.reset(new PackingNode(x, y, width, (y + padding + h) - y));
        const float step = alignedStep(h + padding);
        child1.reset(new PackingNode(x, y + step, width, (y + height) - (y + step)));
    }
    return child0->Insert(w, h, padding, alignTo4);
}

namespace atlas_packing
{
enum AtlasKind
{
    kAtlasARGB32 = 0,
    kAtlasDXT1 = 1,
    kAtlasDXT5 = 2,
};

int NextPowerOfTwoAtLeast(int64_t v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

struct Placement
{
    int width, height; // the size placed, after halving or shrinking
    PackingNode* leaf;
};

void CopyImages(Texture2D& atlas, Texture2D* const* sources, const std::vector<int>& order,
                const std::vector<Placement>& placed, int padding)
{
    std::unique_ptr<Image> scratch;
    for (int index : order)
    {
        const Texture2D& source = *sources[index];
        const Placement& p = placed[size_t(index)];
        int x = int(p.leaf->x), y = int(p.leaf->y);
        int targetW = std::min(std::max(int(p.leaf->width) - padding, 1), p.width);
        int targetH = std::min(std::max(int(p.leaf->height) - padding, 1), p.height);
        int placedW = p.width, placedH = p.height;
        const int levels = std::min(atlas.CountMipmaps(), source.CountMipmaps());
        for (int level = 0; level < levels; ++level)
        {
            ImageReference atlasLevel;
            if (!atlas.GetImageReference(&atlasLevel, 0, level))
                break;
            ImageReference target = atlasLevel.ClipImage(x, y, targetW, targetH);
            ImageReference sourceLevel;
            const ImageReference* from = &sourceLevel;
            if (!source.GetImageReference(&sourceLevel, 0, level))
            {
                // Block formats: decoded and scaled from the source's best level.
                if (!scratch)
                    scratch.reset(new Image(placedW, placedH, kTexFormatRGBA32));
                else
                    scratch->SetImage(placedW, placedH, kTexFormatRGBA32, true);
                if (!scratch->IsValid() || !source.ExtractImage(scratch.get(), 0))
                    from = nullptr;
                else
                    from = scratch.get();
            }
            if (from && target.IsValid())
            {
                const bool sameSize = from->GetWidth() == target.GetWidth() && from->GetHeight() == target.GetHeight();
                target.BlitImage(*from, sameSize ? kBlitCopy : kBlitBilinearScale);
            }
            x /= 2;
            y /= 2;
            targetW /= 2;
            targetH /= 2;
            placedW = std::max(placedW / 2, 1);
            placedH = std::max(placedH / 2, 1);
        }
    }
}

void CopyBlocks(Texture2D& atlas, Texture2D* const* sources, const std::vector<int>& order,
                const std::vector<Placement>& placed)
{
    const TextureFormat atlasFormat = atlas.GetTextureFormat();
    const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    for (int index : order)
    {
        const Texture2D& source = *sources[index];
        const uint8_t* from = source.GetRawImageData();
        if (!from)
        {
            VOREL_ERROR_OBJECT(FormatString("Could not read texture data for texture '%s'. Make sure the texture is "
                                            "readable.\n",
                                            source.GetName()),
                               source.GetInstanceID());
            continue;
        }
        const TextureFormat sourceFormat = source.GetTextureFormat();
        const Placement& p = placed[size_t(index)];
        int x = int(p.leaf->x), y = int(p.leaf->y);
        int leafW = int(p.leaf->width), leafH = int(p.leaf->height);
        int atlasW = atlas.GetDataWidth(), atlasH = atlas.GetDataHeight();
        int w = p.width, h = p.height;
        uint8_t* level = atlas.GetRawImageData();
        const int levels = std::min(atlas.CountMipmaps(), source.CountMipmaps());
        for (int k = 0; k < levels; ++k)
        {
            uint8_t* target = level + size_t((y / 4) * atlasW / 4 + x / 4) * size_t(blockBytes);
            if (sourceFormat == atlasFormat)
                CopyCompressedImageBlocks(atlasFormat, from, w, h, target, atlasW, atlasH, false);
            else if (sourceFormat == kTexFormatDXT1 && atlasFormat == kTexFormatDXT5)
                ConvertDXT1BlocksToDXT5(from, w, h, target, atlasW);
            from += CalculateImageSize(w, h, sourceFormat);
            level += CalculateImageSize(atlasW, atlasH, atlasFormat);
            if ((x / 2) % 4 != 0 || (y / 2) % 4 != 0 || leafW < 8 || leafH < 8)
                break;
            x /= 2;
            y /= 2;
            leafW /= 2;
            leafH /= 2;
            w = std::max(w / 2, 4);
            h = std::max(h / 2, 4);
            atlasW = std::max(atlasW / 2, 4);
            atlasH = std::max(atlasH / 2, 4);
        }
    }
}
} // namespace atlas_packing

bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumAtlasSize, int uniqueCount, Texture2D* const* uniqueTextures,
                           Rectf* outRects, int padding, int extraInitFlags)
{
    using namespace atlas_packing;
    const int maxSide = std::max(maximumAtlasSize, 8);
    const size_t count = size_t(std::max(uniqueCount, 0));
    std::vector<Placement> placed(count);

    int kind = kAtlasDXT1;
    bool anyMipMaps = false, anyPlain = false;
    bool reduced = false;
    for (size_t i = 0; i < count; ++i)
    {
        const Texture2D& source = *uniqueTextures[i];
        int w = source.GetDataWidth(), h = source.GetDataHeight();
        while (w > maxSide)
        {
            w /= 2;
            reduced = true;
        }
        while (h > maxSide)
        {
            h /= 2;
            reduced = true;
        }
        placed[i] = {w, h, nullptr};
        const TextureFormat format = source.GetTextureFormat();
        if (format == kTexFormatDXT5 && kind == kAtlasDXT1)
            kind = kAtlasDXT5;
        else if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            kind = kAtlasARGB32;
        (source.HasMipMap() ? anyMipMaps : anyPlain) = true;
    }
    if (reduced || (anyMipMaps && anyPlain))
        kind = kAtlasARGB32;

    // Largest area first; equal areas keep their input order, so a layout never depends on the
    // sort's implementation.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return int64_t(placed[size_t(a)].width) * placed[size_t(a)].height >
               int64_t(placed[size_t(b)].width) * placed[size_t(b)].height;
    });

    int64_t totalArea = 0;
    for (const Placement& p : placed)
        totalArea += int64_t(p.width) * p.height;
    int atlasW = std::min(NextPowerOfTwoAtLeast(int64_t(std::sqrt(double(totalArea)))), maxSide);
    int atlasH = std::min(NextPowerOfTwoAtLeast(totalArea / atlasW), maxSide);

    PackingNode root;
    int shrinkRounds = 0;
    for (;;)
    {
        root.child0.reset();
        root.child1.reset();
        root.used = false;
        root.x = 0.0f;
        root.y = 0.0f;
        root.width = float(atlasW);
        root.height = float(atlasH);
        bool all = true;
        for (int index : order)
        {
            Placement& p = placed[size_t(index)];
            p.leaf = root.Insert(float(p.width), float(p.height), float(padding), kind != kAtlasARGB32);
            if (!p.leaf)
            {
                all = false;
                break;
            }
        }
        if (all)
            break;
        if (atlasW >= maxSide && atlasH >= maxSide)
        {
            if (shrinkRounds == 99)
                return false;
            for (Placement& p : placed)
                if (p.width > 4 && p.height > 4)
                {
                    p.width = p.width * 3 / 4;
                    p.height = p.height * 3 / 4;
                }
            kind = kAtlasARGB32;
            ++shrinkRounds;
            atlasW = atlasH = maxSide;
        }
        // Growing stops at the maximum side, also when that is not a power of two.
        else if (atlasW >= maxSide)
            atlasH = std::min(atlasH * 2, maxSide);
        else if (atlasH >= maxSide)
            atlasW = std::min(atlasW * 2, maxSide);
        else if (atlasW < atlasH)
            atlasW = std::min(atlasW * 2, maxSide);
        else
            atlasH = std::min(atlasH * 2, maxSide);
    }

    const float fw = float(atlasW), fh = float(atlasH);
    for (size_t i = 0; i < count; ++i)
    {
        const Placement& p = placed[i];
        const float x = p.leaf->x, y = p.leaf->y;
        outRects[i] = Rectf(x / fw, y / fh, (float(p.width) + x) / fw - x / fw, (float(p.height) + y) / fh - y / fh);
    }

    static const TextureFormat kKindFormats[3] = {kTexFormatARGB32, kTexFormatDXT1, kTexFormatDXT5};
    const int flags = (anyMipMaps ? Texture2D::kMipmapMask : 0) | extraInitFlags;
    if (!atlas.InitTexture(atlasW, atlasH, kKindFormats[kind], flags, 1))
        return false;
    if (uint8_t* data = atlas.GetRawImageData())
        std::memset(data, 0, size_t(atlas.GetCompleteImageSize()));
    if (kind == kAtlasARGB32)
        CopyImages(atlas, uniqueTextures, order, placed, padding);
    else
        CopyBlocks(atlas, uniqueTextures, order, placed);
    return true;
}

bool Texture2D::PackTextures(Texture2D* atlas, int maximumAtlasSize, int count, Texture2D* const* textures,
                             Rectf* outRects, int padding, bool apply, bool makeNoLongerReadable)
{
    if (!atlas)
        return false;
    const int maxSide = std::min(maximumAtlasSize, GetGraphicsCaps().maxTextureSize);
    std::vector<Texture2D*> unique;
    std::vector<int> uniqueIndex(size_t(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        if (!textures[i])
        {
            outRects[i] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        auto found = std::find(unique.begin(), unique.end(), textures[i]);
        uniqueIndex[size_t(i)] = int(found - unique.begin());
        if (found == unique.end())
            unique.push_back(textures[i]);
    }
    if (!unique.empty())
    {
        std::vector<Rectf> rects(unique.size());
        if (!PackTexturesIntoAtlas(*atlas, maxSide, int(unique.size()), unique.data(), rects.data(), padding,
                                   apply ? 0 : 4))
            return false;
        for (int i = 0; i < count; ++i)
            if (uniqueIndex[size_t(i)] >= 0)
                outRects[i] = rects[size_t(uniqueIndex[size_t(i)])];
    }
    if (apply)
    {
        if (!IsCompressedTextureFormat(atlas->GetTextureFormat()))
            atlas->RebuildMipMap();
        if (makeNoLongerReadable)
        {
            atlas->SetIsReadable(false);
            atlas->SetIsUnreloadable(false);
        }
        atlas->AfterLoad(0);
    }
    return true;
}
