#include "Runtime/Terrain/Heightmap.h"

#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const float kNormalizeSample = 1.0f / 32766.0f;

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

int Log2(int powerOfTwo)
{
    int l = 0;
    while ((1 << l) < powerOfTwo)
        ++l;
    return l;
}

const Heightmap* NeighborHeightmap(int terrainDataID)
{
    if (terrainDataID == 0)
        return nullptr;
    TerrainData* data = dynamic_cast<TerrainData*>(InstanceIDToObjectNoLock(terrainDataID));
    return data ? &data->GetHeightmap() : nullptr;
}

Vector3f NormalizedOrAsIs(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vector3f(v.x / length, v.y / length, v.z / length) : v;
}

// wanted with each zero or non-finite component taken from kept.
Vector3f UsableScale(const Vector3f& wanted, const Vector3f& kept)
{
    Vector3f scale = wanted;
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(scale[c]) || scale[c] == 0)
            scale[c] = kept[c];
    return scale;
}

// The Sobel normal over a height lookup h(i, j).
template<class Lookup>
Vector3f SobelNormal(int x, int y, const Vector3f& scale, const Lookup& h)
{
    const float gx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1) - h(x - 1, y - 1) - 2 * h(x - 1, y) -
                      h(x - 1, y + 1)) / scale.x;
    const float gz = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1) - h(x - 1, y - 1) - 2 * h(x, y - 1) -
                      h(x + 1, y - 1)) / scale.z;
    return NormalizedOrAsIs(Vector3f(-gx, 8, -gz));
}
} // namespace

Heightmap::Heightmap(TerrainData* owner) : m_TerrainData(owner) {}

Heightmap::~Heightmap()
{
    // Colliders that are no users of the data never heard DataDestroyed: they let go of their
    // shapes before the field goes.
    const std::vector<HeightmapCollider*> colliders = m_Colliders;
    m_Colliders.clear();
    for (HeightmapCollider* collider : colliders)
        collider->HeightmapDestroyed();
    ReleaseHeightField();
}

// ---- queries -------------------------------------------------------------------------------

float Heightmap::SampleWorldHeight(int x, int y) const
{
    return float(m_Heights[size_t(x) * m_Height + y]) * m_Scale.y / float(kMaxSample);
}

float Heightmap::GetHeight(int x, int y) const
{
    if (m_Width <= 0 || m_Height <= 0 || m_Heights.empty())
        return 0;
    return SampleWorldHeight(ClampInt(x, 0, m_Width - 1), ClampInt(y, 0, m_Height - 1));
}

float Heightmap::GetHeightWithNeighbors(int x, int y, const HeightmapNeighbors& neighbors) const
{
    const Heightmap* map = this;
    if (x < 0)
    {
        if (const Heightmap* left = NeighborHeightmap(neighbors.left))
            map = left, x = x + left->m_Width - 1;
    }
    else if (x >= m_Width)
    {
        if (const Heightmap* right = NeighborHeightmap(neighbors.right))
            map = right, x = x - m_Width + 1;
    }
    if (y < 0)
    {
        if (const Heightmap* bottom = NeighborHeightmap(neighbors.bottom))
            y = y + bottom->m_Height - 1, map = bottom;
    }
    else if (y >= map->m_Height)
    {
        if (const Heightmap* top = NeighborHeightmap(neighbors.top))
            y = y - map->m_Height + 1, map = top;
    }
    return map->GetHeight(x, y);
}

Vector3f Heightmap::GetNormal(int x, int y) const
{
    return SobelNormal(x, y, m_Scale, [this](int i, int j) { return GetHeight(i, j); });
}

Vector3f Heightmap::GetNormalWithNeighbors(int x, int y, const HeightmapNeighbors& neighbors) const
{
    return SobelNormal(x, y, m_Scale, [this, &neighbors](int i, int j) { return GetHeightWithNeighbors(i, j, neighbors); });
}

Vector3f Heightmap::GetInterpolatedNormal(float x, float y) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return Vector3f(0, 1, 0);
    // The scaled coordinate is clamped to the grid before it becomes an int: outside answers the edge.
    const float lastX = float(std::max(0, m_Width - 1)), lastY = float(std::max(0, m_Height - 1));
    const float fx = std::min(std::max(x * lastX, 0.0f), lastX), fy = std::min(std::max(y * lastY, 0.0f), lastY);
    const int ix = int(fx), iy = int(fy);
    const float tx = fx - float(ix), ty = fy - float(iy);
    // The four normals' Sobel taps are the 4 x 4 samples around the cell, each clamped to the grid
    // as GetHeight clamps it: read once, not 48 times through GetHeight.
    float h[4][4] = {};
    if (m_Width > 0 && m_Height > 0 && !m_Heights.empty())
    {
        const int16_t* rows[4];
        int columns[4];
        for (int k = 0; k < 4; ++k)
        {
            rows[k] = m_Heights.data() + size_t(ClampInt(ix - 1 + k, 0, m_Width - 1)) * size_t(m_Height);
            columns[k] = ClampInt(iy - 1 + k, 0, m_Height - 1);
        }
        const float scale = m_Scale.y, divisor = float(kMaxSample);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                h[i][j] = float(rows[i][columns[j]]) * scale / divisor;
    }
    // SobelNormal's arithmetic at tap (cx, cy) of the block; the length is never 0 (y is 8).
    const float sx = m_Scale.x, sz = m_Scale.z;
    Vector3f n[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            const int cx = 1 + a, cy = 1 + b;
            const float gx = (h[cx + 1][cy - 1] + 2 * h[cx + 1][cy] + h[cx + 1][cy + 1] - h[cx - 1][cy - 1] -
                              2 * h[cx - 1][cy] - h[cx - 1][cy + 1]) / sx;
            const float gz = (h[cx - 1][cy + 1] + 2 * h[cx][cy + 1] + h[cx + 1][cy + 1] - h[cx - 1][cy - 1] -
                              2 * h[cx][cy - 1] - h[cx + 1][cy - 1]) / sz;
            const float length = std::sqrt(gx * gx + 64.0f + gz * gz);
            n[a][b] = Vector3f(-gx / length, 8 / length, -gz / length);
        }
    auto lerp = [](const Vector3f& p, const Vector3f& q, float t) {
        return Vector3f(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t);
    };
    // NormalizedOrAsIs written out: the call is not inlined here, and y is above 0 (a blend of
    // normals that all point up), so the length is too.
    const Vector3f blend = lerp(lerp(n[0][0], n[1][0], tx), lerp(n[0][1], n[1][1], tx), ty);
    const float length = std::sqrt(blend.x * blend.x + blend.y * blend.y + blend.z * blend.z);
    return Vector3f(blend.x / length, blend.y / length, blend.z / length);
}

float Heightmap::GetSteepness(float x, float y) const
{
    const float up = std::max(-1.0f, std::min(1.0f, GetInterpolatedNormal(x, y).y));
    return std::acos(up) * 0.5f / 3.1415927f * 360.0f;
}

Vector3f Heightmap::GetSize() const
{
    return Vector3f(m_Scale.x * float(m_Width - 1), m_Scale.y, m_Scale.z * float(m_Height - 1));
}

void Heightmap::GetHeights(int x0, int y0, int width, int height, float* out) const
{
    if (m_Heights.empty() || !out || width <= 0 || height <= 0)
        return;
    const int64_t last = int64_t(m_Heights.size()) - 1;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            int64_t index = (int64_t(x0) + i) * m_Height + y0 + j;
            index = std::max<int64_t>(0, std::min(index, last));
            out[size_t(i) + size_t(j) * width] = float(m_Heights[size_t(index)]) * kNormalizeSample;
        }
}

int Heightmap::GetAdjustedSize(int resolution)
{
    // In 64 bits: near the top of the int range 16 * n + 1 does not fit an int.
    const int64_t wanted = std::max(0, resolution) / 17;
    int64_t n = 2;
    while (n < wanted)
        n <<= 1;
    return int(std::min<int64_t>(16 * n + 1, std::numeric_limits<int>::max()));
}

int Heightmap::LevelOffset(int level) const
{
    int offset = 0;
    for (int l = 0; l < level; ++l)
        offset += 1 << (2 * (m_Levels - l));
    return offset;
}

int Heightmap::GetNodeIndex(int x, int y, int level) const
{
    return LevelOffset(level) + x + y * (1 << (m_Levels - level));
}

float Heightmap::GetPatchError(int x, int y, int level) const
{
    const int index = GetNodeIndex(x, y, level);
    return index >= 0 && index < int(m_PrecomputedError.size()) ? m_PrecomputedError[size_t(index)] : 0.0f;
}

AABB Heightmap::GetPatchBounds(int x, int y, int level) const
{
    const int index = GetNodeIndex(x, y, level);
    float lo = 0, hi = 0;
    if (index >= 0 && size_t(index) * 2 + 1 < m_MinMaxPatchHeights.size())
        lo = m_MinMaxPatchHeights[size_t(index) * 2], hi = m_MinMaxPatchHeights[size_t(index) * 2 + 1];
    const float span = float(16 << level);
    const Vector3f min(float(x) * span * m_Scale.x, lo * m_Scale.y, float(y) * span * m_Scale.z);
    const Vector3f max(float(x + 1) * span * m_Scale.x, hi * m_Scale.y, float(y + 1) * span * m_Scale.z);
    return AABB(Vector3f((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f),
                Vector3f((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f));
}

int Heightmap::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_DefaultPhysicMaterial.Get();
    if (!material || material->GetMaterialIndex() == PhysicMaterial::kNoMaterialIndex)
        return 0;
    return material->GetMaterialIndex() & 0x7F;
}

NxHeightField* Heightmap::GetHeightField()
{
    if (!m_HeightField)
        CreateOrReloadHeightField();
    return m_HeightField;
}

// ---- level of detail -----------------------------------------------------------------------

// The largest difference between the node's 17 x 17 level samples, interpolated bilinearly, and
// every fine sample it covers. The sub-cell position is t * 17 with t = i / (17 * 2^level) in
// single precision; heights and the interpolation are in double precision.
float Heightmap::ComputeNodeError(int x, int y, int level) const
{
    if (level == 0)
        return 0;
    const int step = 1 << level;
    const int x0 = x * 16 * step, y0 = y * 16 * step;
    const double toWorld = double(m_Scale.y) / double(kMaxSample);
    auto world = [&](int sx, int sy) {
        return double(m_Heights[size_t(ClampInt(sx, 0, m_Width - 1)) * m_Height + ClampInt(sy, 0, m_Height - 1)]) * toWorld;
    };
    double grid[17][17];
    for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j)
            grid[i][j] = world(x0 + i * step, y0 + j * step);
    const int fine = 16 * step;
    const float inverse = 1.0f / float(17 * step);
    // The position of fine index i within the level grid, per axis (the same for x and y).
    std::vector<int> cell(size_t(fine) + 1);
    std::vector<double> frac(size_t(fine) + 1);
    for (int i = 0; i <= fine; ++i)
    {
        const float u = (float(i) * inverse) * 17.0f;
        int c = int(u);
        c = ClampInt(c, 0, 16);
        cell[size_t(i)] = c;
        frac[size_t(i)] = double(u) - double(c);
    }
    double worst = 0;
    for (int i = 0; i <= fine; ++i)
    {
        const int cx = cell[size_t(i)], cx1 = std::min(cx + 1, 16);
        const double fx = frac[size_t(i)];
        const size_t column = size_t(ClampInt(x0 + i, 0, m_Width - 1)) * m_Height;
        for (int j = 0; j <= fine; ++j)
        {
            const int cy = cell[size_t(j)], cy1 = std::min(cy + 1, 16);
            const double fy = frac[size_t(j)];
            const double bottom = grid[cx][cy] + (grid[cx1][cy] - grid[cx][cy]) * fx;
            const double top = grid[cx][cy1] + (grid[cx1][cy1] - grid[cx][cy1]) * fx;
            const double value = bottom + (top - bottom) * fy;
            const double actual = double(m_Heights[column + size_t(ClampInt(y0 + j, 0, m_Height - 1))]) * toWorld;
            worst = std::max(worst, std::fabs(value - actual));
        }
    }
    return float(worst);
}

void Heightmap::ComputeNode(int x, int y, int level)
{
    m_PrecomputedError[size_t(GetNodeIndex(x, y, level))] = ComputeNodeError(x, y, level);
    ComputeNodeRange(x, y, level);
}

void Heightmap::ComputeNodeRange(int x, int y, int level)
{
    const int index = GetNodeIndex(x, y, level);
    const int step = 1 << level;
    int lo = kMaxSample, hi = 0;
    for (int i = 0; i < 17; ++i)
    {
        const size_t column = size_t(ClampInt(x * 16 * step + i * step, 0, m_Width - 1)) * m_Height;
        for (int j = 0; j < 17; ++j)
        {
            const int s = m_Heights[column + size_t(ClampInt(y * 16 * step + j * step, 0, m_Height - 1))];
            lo = std::min(lo, s);
            hi = std::max(hi, s);
        }
    }
    m_MinMaxPatchHeights[size_t(index) * 2] = float(lo) * kNormalizeSample;
    m_MinMaxPatchHeights[size_t(index) * 2 + 1] = float(hi) * kNormalizeSample;
}

void Heightmap::RecomputeAllNodes()
{
    if (m_Width <= 0)
        return;
    m_PrecomputedError.assign(size_t(GetNodeCountForLevels(m_Levels)), 0.0f);
    m_MinMaxPatchHeights.assign(m_PrecomputedError.size() * 2, 0.0f);
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int side = 1 << (m_Levels - level);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ComputeNode(x, y, level);
    }
}

void Heightmap::UpdateRegion(int x0, int y0, int width, int height, bool delay)
{
    const float infinity = std::numeric_limits<float>::infinity();
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int side = 1 << (m_Levels - level);
        const int span = 16 << level, reach = 17 << level;
        for (int y = 0; y < side; ++y)
        {
            const int ny = y * span;
            if (ny > y0 + height || ny + reach < y0)
                continue;
            for (int x = 0; x < side; ++x)
            {
                const int nx = x * span;
                if (nx > x0 + width || nx + reach < x0)
                    continue;
                if (delay)
                {
                    // The range is always current; only the error waits.
                    ComputeNodeRange(x, y, level);
                    m_PrecomputedError[size_t(GetNodeIndex(x, y, level))] = infinity;
                }
                else
                    ComputeNode(x, y, level);
            }
        }
    }
}

void Heightmap::RecomputeDelayedLOD(std::vector<int>& out)
{
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int side = 1 << (m_Levels - level);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int index = GetNodeIndex(x, y, level);
                if (std::isinf(m_PrecomputedError[size_t(index)]))
                {
                    ComputeNode(x, y, level);
                    out.push_back(index);
                }
            }
    }
}

// ---- edits ---------------------------------------------------------------------------------

void Heightmap::SetResolution(int resolution)
{
    int size = GetAdjustedSize(resolution);
    if (size > kMaxResolution)
    {
        VOREL_WARNING(FormatString("Heightmap resolution %d is above %d: clamped to %d", resolution, kMaxResolution,
                                   kMaxResolution));
        size = kMaxResolution;
    }
    m_Levels = std::max(1, Log2((size - 1) / 16));
    m_Width = m_Height = 16 * (1 << m_Levels) + 1;
    m_Heights.assign(size_t(m_Width) * m_Height, 0);
    m_PrecomputedError.assign(size_t(GetNodeCountForLevels(m_Levels)), 0.0f);
    m_MinMaxPatchHeights.assign(m_PrecomputedError.size() * 2, 0.0f);
    CreateOrReloadHeightField();
    TellColliders();
    UpdateUsers(TerrainChangedFlags::HeightsChanged);
}

const char* Heightmap::TerrainName() const { return m_TerrainData ? m_TerrainData->GetName() : ""; }

void Heightmap::KeepUsableScale(const Vector3f& previous)
{
    const Vector3f kept = UsableScale(m_Scale, previous);
    if (kept == m_Scale)
        return;
    VOREL_WARNING(FormatString("Terrain data '%s' stores a heightmap scale of (%g, %g, %g): zero and non-finite "
                               "components keep (%g, %g, %g)",
                               TerrainName(), double(m_Scale.x), double(m_Scale.y), double(m_Scale.z), double(kept.x),
                               double(kept.y), double(kept.z)));
    m_Scale = kept;
}

void Heightmap::SetSize(const Vector3f& size)
{
    const Vector3f wanted(size.x / float(std::max(1, m_Width - 1)), size.y, size.z / float(std::max(1, m_Height - 1)));
    const Vector3f scale = UsableScale(wanted, m_Scale);
    if (!(scale == wanted))
        VOREL_WARNING(FormatString("Terrain data '%s': the size (%g, %g, %g) has zero or non-finite components: "
                                   "they keep their old value",
                                   TerrainName(), double(size.x), double(size.y), double(size.z)));
    m_Scale = scale;
    RecomputeAllNodes();
    CreateOrReloadHeightField();
    TellColliders();
    UpdateUsers(TerrainChangedFlags::HeightsChanged);
}

void Heightmap::SetHeights(int x0, int y0, int width, int height, const float* values, bool delay)
{
    if (m_Heights.empty() || !values || width <= 0 || height <= 0)
        return;
    // The part of the block inside the grid; values outside it are dropped.
    const int bx0 = std::max(0, x0), by0 = std::max(0, y0);
    const int bx1 = std::min(m_Width, int(std::min<int64_t>(int64_t(x0) + width, m_Width)));
    const int by1 = std::min(m_Height, int(std::min<int64_t>(int64_t(y0) + height, m_Height)));
    if (bx0 >= bx1 || by0 >= by1)
        return;
    for (int x = bx0; x < bx1; ++x)
        for (int y = by0; y < by1; ++y)
        {
            const float v = values[size_t(x - x0) + size_t(y - y0) * width];
            const float scaled = std::floor(v * float(kMaxSample) + 0.5f);
            const int sample = scaled >= float(kMaxSample) ? kMaxSample : (scaled > 0 ? int(scaled) : 0);
            m_Heights[size_t(x) * m_Height + y] = int16_t(sample);
        }
    if (m_HeightField)
    {
        // The block as rows x (x0..) and columns y (y0..), packed.
        const int rows = bx1 - bx0, columns = by1 - by0;
        std::vector<uint32_t> block(size_t(rows) * columns);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j)
                block[size_t(i) * columns + j] = MakeSample(m_Heights[size_t(bx0 + i) * m_Height + by0 + j]);
        NxHeightFieldDesc desc;
        desc.nbRows = NxU32(rows);
        desc.nbColumns = NxU32(columns);
        desc.format = NX_HF_S16_TM;
        desc.sampleStride = 4;
        desc.samples = block.data();
        m_HeightField->modifySamples(NxU32(by0), NxU32(bx0), desc);
        TellColliders();
    }
    UpdateRegion(bx0, by0, bx1 - bx0, by1 - by0, delay);
    UpdateUsers(delay ? TerrainChangedFlags::HeightsChangedDelayLOD : TerrainChangedFlags::HeightsChanged);
}

void Heightmap::SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material)
{
    m_DefaultPhysicMaterial = material;
    CreateOrReloadHeightField();
    TellColliders();
}

void Heightmap::AfterLoad()
{
    CreateOrReloadHeightField();
    TellColliders();
}

void Heightmap::AddCollider(HeightmapCollider& collider)
{
    if (std::find(m_Colliders.begin(), m_Colliders.end(), &collider) == m_Colliders.end())
        m_Colliders.push_back(&collider);
}

void Heightmap::RemoveCollider(HeightmapCollider& collider)
{
    m_Colliders.erase(std::remove(m_Colliders.begin(), m_Colliders.end(), &collider), m_Colliders.end());
}

void Heightmap::TellColliders()
{
    // A collider may unlink itself while it rebuilds.
    const std::vector<HeightmapCollider*> colliders = m_Colliders;
    for (HeightmapCollider* collider : colliders)
        if (std::find(m_Colliders.begin(), m_Colliders.end(), collider) != m_Colliders.end())
            collider->RebuildHeightfieldGeometry(0);
}

void Heightmap::UpdateUsers(int flags)
{
    if (m_TerrainData)
        m_TerrainData->UpdateUsers(flags);
}

// ---- the physics height field --------------------------------------------------------------

uint32_t Heightmap::MakeSample(int16_t height) const
{
    const uint32_t material = uint32_t(GetMaterialIndex()) & 0x7F;
    return uint32_t(uint16_t(height)) | material << 16 | 1u << 23 | material << 24;
}

void Heightmap::FillDescription(NxHeightFieldDesc& desc, std::vector<uint32_t>& samples) const
{
    samples.resize(m_Heights.size());
    const uint32_t material = uint32_t(GetMaterialIndex()) & 0x7F;
    const uint32_t high = material << 16 | 1u << 23 | material << 24;
    for (size_t i = 0; i < m_Heights.size(); ++i)
        samples[i] = uint32_t(uint16_t(m_Heights[i])) | high;
    desc.setToDefault();
    desc.nbRows = NxU32(m_Width);
    desc.nbColumns = NxU32(m_Height);
    desc.format = NX_HF_S16_TM;
    desc.sampleStride = 4;
    desc.samples = samples.data();
    desc.verticalExtent = 0;
    desc.thickness = 0;
    desc.convexEdgeThreshold = 4.0f;
    desc.flags = 0;
}

void Heightmap::CreateOrReloadHeightField()
{
    if (m_Width < 2 || m_Height < 2 || m_Heights.size() != size_t(m_Width) * m_Height)
        return;
    IPhysics* physics = GetPhysicsModule();
    if (!physics)
        return;
    std::vector<uint32_t> samples;
    NxHeightFieldDesc desc;
    FillDescription(desc, samples);
    if (m_HeightField)
        m_HeightField->loadFromDesc(desc);
    else
        m_HeightField = static_cast<NxHeightField*>(physics->CreateNxHeightField(&desc));
}

void Heightmap::ReleaseHeightField()
{
    if (!m_HeightField)
        return;
    if (IPhysics* physics = GetPhysicsModule())
        physics->ReleaseNxHeightField(m_HeightField);
    m_HeightField = nullptr;
}

// ---- consistency after a read --------------------------------------------------------------

void Heightmap::MakeConsistentAfterRead(const char* terrainName)
{
    const bool empty = m_Width == 0 && m_Height == 0 && m_Levels == 0 && m_Heights.empty();
    if (!empty)
    {
        const bool levelsOk = m_Levels >= 0 && m_Levels <= kMaxLevels;
        const bool sizeOk = levelsOk && m_Width == 16 * (1 << m_Levels) + 1 && m_Height == m_Width &&
                            m_Heights.size() == size_t(m_Width) * size_t(m_Height);
        if (!sizeOk)
        {
            VOREL_ERROR(FormatString("Terrain data '%s' has a heightmap of inconsistent size (%d x %d samples, %d levels, "
                                     "%zu stored): it is loaded empty",
                                     terrainName, m_Width, m_Height, m_Levels, m_Heights.size()));
            m_Width = m_Height = m_Levels = 0;
            m_Heights.clear();
            m_PrecomputedError.clear();
            m_MinMaxPatchHeights.clear();
            return;
        }
    }
    else
    {
        m_PrecomputedError.clear();
        m_MinMaxPatchHeights.clear();
        return;
    }
    // Samples keep to the sample range every query assumes.
    for (int16_t& s : m_Heights)
        s = int16_t(ClampInt(s, 0, kMaxSample));
    const size_t nodes = size_t(GetNodeCountForLevels(m_Levels));
    if (m_PrecomputedError.size() != nodes || m_MinMaxPatchHeights.size() != nodes * 2)
        RecomputeAllNodes();
}
