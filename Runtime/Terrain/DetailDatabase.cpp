#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

namespace
{
int ClampDetail(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

const char kZeroResolution[] = "Terrain has zero detail resolution";
} // namespace

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_TerrainData(owner), m_TreeDatabase(trees) {}

void DetailDatabase::UpdateUsers(int flags)
{
    if (m_TerrainData)
        m_TerrainData->UpdateUsers(flags);
}

void DetailDatabase::SetDetailResolution(int detailResolution, int resolutionPerPatch)
{
    if (resolutionPerPatch <= 0)
    {
        VOREL_ERROR(FormatString("Detail resolution per patch must be above 0 (it is %d)", resolutionPerPatch));
        return;
    }
    int count = detailResolution / resolutionPerPatch;
    if (count > kMaxPatchCount)
    {
        VOREL_WARNING(FormatString("Detail resolution %d with %d per patch asks for %d patches per side: clamped to %d",
                                   detailResolution, resolutionPerPatch, count, kMaxPatchCount));
        count = kMaxPatchCount;
    }
    m_PatchCount = std::max(0, count);
    m_PatchSamples = ClampDetail(resolutionPerPatch, 8, 1000);
    std::vector<DetailPatch>(size_t(m_PatchCount) * m_PatchCount).swap(m_Patches);
}

template<class Visit>
void DetailDatabase::ForEachPatchInRegion(int x, int y, int width, int height, const Visit& visit) const
{
    if (width < 0 || height < 0 || m_PatchCount < 1)
        return;
    const int P = m_PatchCount, S = m_PatchSamples;
    // 64-bit ends: x + width may pass the int range for a region far outside the grid.
    const int64_t xEnd = int64_t(x) + width, yEnd = int64_t(y) + height;
    const int px0 = ClampDetail(x / S, 0, P - 1), px1 = int(std::max<int64_t>(0, std::min<int64_t>(xEnd / S, P - 1)));
    const int py0 = ClampDetail(y / S, 0, P - 1), py1 = int(std::max<int64_t>(0, std::min<int64_t>(yEnd / S, P - 1)));
    for (int py = py0; py <= py1; ++py)
        for (int px = px0; px <= px1; ++px)
        {
            PatchSpan span;
            span.px = px, span.py = py;
            // A start past the patch's last cell (a region beyond the grid's far edge) leaves the
            // patch out: clamping it to the last cell would name cells before the region.
            span.lx0 = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(x) - int64_t(px) * S, S)));
            span.lx1 = int(std::max<int64_t>(0, std::min<int64_t>(xEnd - int64_t(px) * S, S)));
            span.ly0 = int(std::max<int64_t>(0, std::min<int64_t>(int64_t(y) - int64_t(py) * S, S)));
            span.ly1 = int(std::max<int64_t>(0, std::min<int64_t>(yEnd - int64_t(py) * S, S)));
            if (span.lx0 < span.lx1 && span.ly0 < span.ly1)
                visit(span);
        }
}

int DetailDatabase::GetSupportedLayers(int x, int y, int width, int height, int* out) const
{
    if (m_PatchCount < 1)
    {
        VOREL_ERROR(kZeroResolution);
        return 0;
    }
    std::vector<bool> present(m_DetailPrototypes.size(), false);
    ForEachPatchInRegion(x, y, width, height, [&](const PatchSpan& span) {
        for (uint8_t layer : GetPatch(span.px, span.py).layerIndices)
            if (layer < present.size())
                present[layer] = true;
    });
    int count = 0;
    for (size_t i = 0; i < present.size(); ++i)
        if (present[i])
        {
            if (out)
                out[count] = int(i);
            ++count;
        }
    return count;
}

void DetailDatabase::GetDetailLayer(int x, int y, int width, int height, int layer, int* out) const
{
    if (m_PatchCount < 1)
    {
        VOREL_ERROR(kZeroResolution);
        return;
    }
    if (!out || layer < 0 || layer >= int(m_DetailPrototypes.size()))
        return;
    const int S = m_PatchSamples;
    ForEachPatchInRegion(x, y, width, height, [&](const PatchSpan& span) {
        const DetailPatch& patch = GetPatch(span.px, span.py);
        for (size_t k = 0; k < patch.layerIndices.size(); ++k)
        {
            if (patch.layerIndices[k] != layer)
                continue;
            const uint8_t* block = patch.numberOfObjects.data() + k * size_t(S) * S;
            for (int ly = span.ly0; ly < span.ly1; ++ly)
                for (int lx = span.lx0; lx < span.lx1; ++lx)
                {
                    const int64_t element = (int64_t(span.py) * S + ly - y) * width + (int64_t(span.px) * S + lx - x);
                    out[element] = block[ly * S + lx];
                }
        }
    });
}

void DetailDatabase::SetLayers(int x, int y, int width, int height, int layer, const int* values)
{
    if (layer < 0 || layer >= int(m_DetailPrototypes.size()))
    {
        VOREL_ERROR("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    if (m_PatchCount < 1)
    {
        VOREL_ERROR(kZeroResolution);
        return;
    }
    const int S = m_PatchSamples;
    const size_t blockSize = size_t(S) * S;
    if (values)
        ForEachPatchInRegion(x, y, width, height, [&](const PatchSpan& span) {
            DetailPatch& patch = m_Patches[size_t(span.px) + size_t(span.py) * m_PatchCount];
            size_t k = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), uint8_t(layer)) - patch.layerIndices.begin();
            if (k == patch.layerIndices.size())
            {
                patch.layerIndices.push_back(uint8_t(layer));
                patch.numberOfObjects.resize(patch.numberOfObjects.size() + blockSize, 0);
            }
            uint8_t* block = patch.numberOfObjects.data() + k * blockSize;
            for (int ly = span.ly0; ly < span.ly1; ++ly)
                for (int lx = span.lx0; lx < span.lx1; ++lx)
                {
                    const int64_t element = (int64_t(span.py) * S + ly - y) * width + (int64_t(span.px) * S + lx - x);
                    const uint8_t v = uint8_t(ClampDetail(values[element], 0, 255));
                    if (block[ly * S + lx] != v)
                    {
                        block[ly * S + lx] = v;
                        patch.dirty = true;
                    }
                }
            if (std::all_of(block, block + blockSize, [](uint8_t c) { return c == 0; }))
            {
                patch.numberOfObjects.erase(patch.numberOfObjects.begin() + ptrdiff_t(k * blockSize),
                                            patch.numberOfObjects.begin() + ptrdiff_t((k + 1) * blockSize));
                patch.layerIndices.erase(patch.layerIndices.begin() + ptrdiff_t(k));
            }
        });
    UpdateUsers(TerrainChangedFlags::DetailsDropDirty);
    ResetDirtyDetails();
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

bool DetailDatabase::IsPatchEmpty(int px, int py) const { return GetPatch(px, py).numberOfObjects.empty(); }

bool DetailDatabase::IsPatchDirty(int px, int py) const { return GetPatch(px, py).dirty; }

void DetailDatabase::RemoveDetailPrototype(int)
{
    VOREL_ERROR("only implemented in editor");
}

void DetailDatabase::MakeConsistentAfterRead(const char* terrainName)
{
    bool consistent = m_PatchCount >= 0 && uint64_t(m_Patches.size()) == uint64_t(m_PatchCount) * uint64_t(m_PatchCount);
    if (consistent && m_PatchCount > 0)
        consistent = m_PatchSamples >= 1 && m_PatchSamples <= 1000;
    if (consistent)
        for (const DetailPatch& patch : m_Patches)
            if (uint64_t(patch.numberOfObjects.size()) !=
                uint64_t(patch.layerIndices.size()) * uint64_t(m_PatchSamples) * uint64_t(m_PatchSamples))
            {
                consistent = false;
                break;
            }
    if (consistent)
        return;
    VOREL_ERROR(FormatString("Terrain data '%s' has detail patches of inconsistent size (%zu patches for %d per side of "
                             "%d samples): its detail resolution is set to zero",
                             terrainName, m_Patches.size(), m_PatchCount, m_PatchSamples));
    m_Patches.clear();
    m_PatchCount = 0;
    m_PatchSamples = ClampDetail(m_PatchSamples, 8, 1000);
}
